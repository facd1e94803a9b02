// Leak-check settings of the sanitizer build, compiled into the program and
// into the programs that open its window. The leak check still fails a run on
// a leak of ours; what it must not report is memory that the client libraries
// under SDL keep until the process ends.
#include "host/sanitizer/address_sanitizer.h"

#ifdef SKELWYN_ADDRESS_SANITIZER

// The D-Bus client library keeps its connection buffers to the end.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

// A window run prints what it prints in the plain build.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

// Libraries stay loaded until the leak check. SDL_Quit unloads the display
// driver, and with its globals gone the blocks they held would be reported
// as leaks, from code that is no longer mapped and so has no name to
// suppress by.
extern "C" int dlclose(void*) { return 0; }

#endif
