// How the system names the folder of a path.
#pragma once

#include <string>

// The folder that holds `path`'s last name: "." for a bare name, "/" for a
// name just under the root.
std::string directory_of(const std::string& path);
