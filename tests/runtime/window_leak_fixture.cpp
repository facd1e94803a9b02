// A window run of our own: opens the program's window, shows two frames and
// closes it as the program does. With the argument "leak" it first loses a
// block of its own, for the sanitizer build's leak check to find.
#include <cstdlib>
#include <cstring>

#include "host/host_outputs.h"
#include "machine/video/line_renderer.h"

namespace {

void* volatile lost_block;

__attribute__((noinline)) void window_fixture_lose_block() {
    lost_block = std::malloc(4096);
    lost_block = nullptr; // the only pointer to it is gone
}

uint32_t pixels[screen_width * screen_height];

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && !std::strcmp(argv[1], "leak")) window_fixture_lose_block();
    if (host_open("window leak fixture", 1, 0, 0, nullptr) != 0) return 2;
    input_state input{};
    host_frame(nullptr, &input);
    host_frame(pixels, &input);
    host_close();
    return 0;
}
