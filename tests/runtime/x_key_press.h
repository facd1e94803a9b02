// A key pressed in another program's window, as the X server would deliver
// it, through an Xlib connection of the test's own (Xlib loaded at run time).
#pragma once

#include <string>

// Sends a key press of `keysym` (such as 0xFF1B, Escape) to the top-level
// window titled `title` on `display`. Empty on success, else what failed.
std::string x_press_key(const std::string& display, const std::string& title, unsigned long keysym);
