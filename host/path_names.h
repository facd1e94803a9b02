// How the system names the folder of a path, and the file that a write reaches.
#pragma once

#include <string>

// The folder that holds `path`'s last name: "." for a bare name, "/" for a
// name just under the root.
std::string directory_of(const std::string& path);

// The name that a write to `path` creates or opens: `path` itself, or, when
// its last name is a symbolic link, the end of its chain of links (a file, or
// a name not yet there, which the write creates). A relative link names a
// file beside the link. A loop, or a chain longer than the system follows,
// gives `path`, which the system then refuses (ELOOP).
std::string link_end(const std::string& path);
