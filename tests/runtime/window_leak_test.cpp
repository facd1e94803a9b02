// The sanitizer build's leak check in a window run: quiet about the client
// libraries under SDL, still failing the run on a leak of ours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/sanitizer/address_sanitizer.h"
#include "tests/runtime/program_process.h"

namespace {

#ifdef SKELWYN_ADDRESS_SANITIZER
constexpr bool leak_checked = true;
#else
constexpr bool leak_checked = false;
#endif

struct window_run_case {
    const char* mode; // the fixture's argument
    bool leaks;
};

TEST(window_leak_check, reports_our_leaks_and_only_ours) {
    if (system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    // The program's own settings, not the caller's, and SDL's dummy sound driver.
    const std::vector<std::string> environment = {"ASAN_OPTIONS", "LSAN_OPTIONS", "SDL_VIDEODRIVER",
                                                  "WAYLAND_DISPLAY", "SDL_AUDIODRIVER=dummy"};
    const window_run_case cases[] = {{"quiet", false}, {"leak", true}};
    for (const window_run_case& c : cases) {
        SCOPED_TRACE(c.mode);
        if (c.leaks && !leak_checked) continue; // nothing checks leaks in the plain build
        const program_result run = run_program("xvfb-run", {"-a", WINDOW_LEAK_FIXTURE, c.mode}, environment);
        ASSERT_EQ(run.signal, 0) << run.err;
        const bool reported = run.err.find("LeakSanitizer: detected memory leaks") != std::string::npos;
        EXPECT_EQ(reported, c.leaks) << run.err;
        EXPECT_EQ(run.exit_code, c.leaks ? 1 : 0) << run.err;
        if (c.leaks) {
            // Only the fixture's own block, named by the function that lost it.
            EXPECT_NE(run.err.find("window_fixture_lose_block"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("SUMMARY: AddressSanitizer: 4096 byte(s) leaked in 1 allocation(s)."),
                      std::string::npos)
                << run.err;
        }
    }
}

} // namespace
