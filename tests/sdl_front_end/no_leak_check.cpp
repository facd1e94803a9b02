// The X and D-Bus client libraries under SDL keep memory until the process
// ends; in a sanitized build the leak check would report theirs, not ours.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
