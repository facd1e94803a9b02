// Prints the fault and a symbolised stack on a fatal signal, then lets the
// process die of it.
#pragma once

void install_crash_handler();
