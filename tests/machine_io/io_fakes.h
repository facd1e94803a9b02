// Records what the ports ask of the other devices.
#pragma once

#include <string>
#include <vector>

extern std::vector<std::string> device_calls;
extern unsigned char fake_sound_reply;
