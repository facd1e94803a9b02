// The program given inputs that are not what it expects: too little memory,
// a FIFO or an endless device where a file belongs, system files too small.
// Each ends with an "error: " line and exit code 1, or, for the missed-entry
// list, a warning; never a crash or a hang.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host/sanitizer/address_sanitizer.h"
#include "tests/runtime/minimal_rom_set.h"
#include "tests/runtime/program_process.h"
#include "tests/runtime/rom_dir_fixture.h"

namespace {

namespace fs = std::filesystem;

const char* const startup_line = "[skelwyn] tarrow: 0 recompiled entry points, interpreter only\n";
const char* const missing_line = "error: missing ROM files; see docs/running.md for the expected set\n";

class OddInputs : public rom_dir_fixture {
  protected:
    std::string rom(const std::string& name) const { return (dir / name).string(); }
};

// The program under "ulimit -v", as a user would run it.
program_result run_with_memory_limit(uint64_t kib, const std::vector<std::string>& args) {
    std::vector<std::string> shell = {"-c", "ulimit -v " + std::to_string(kib) + " && exec \"$0\" \"$@\"",
                                      SKELWYN_PROGRAM};
    shell.insert(shell.end(), args.begin(), args.end());
    return run_program("sh", shell);
}

TEST_F(OddInputs, OutOfMemoryIsAnErrorNotACrash) {
#ifdef SKELWYN_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer reserves more address space than any limit here allows";
#endif
    // The set again with a sparse fix ROM of 128 MB, whose tiles take 256 MB more.
    const fs::path big_fix = dir / "big-fix";
    fs::create_directory(big_fix);
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), big_fix / entry.path().filename());
    ASSERT_EQ(truncate((big_fix / "563-s1.s1").c_str(), 128 << 20), 0);
    const struct {
        const char* name;
        uint64_t kib;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        // Whichever image fails first: at this size the sprite tiles.
        {"ulimit -v 100000", 100000, base({"--frames", "1"}), "error: out of memory "},
        // Room for the files but not the 32 MB sprite image: the load step
        // itself runs out, and says so alone.
        {"ulimit -v 60000", 60000, base({"--frames", "1"}), "error: out of memory for the sprite image\n"},
        // Room for the images and the sprite tiles, not for the fix tiles.
        {"a large fix ROM",
         400000,
         {"--rom-path", big_fix.string(), "--headless", "--frames", "1"},
         "error: out of memory converting the fix tiles\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const program_result r = run_with_memory_limit(c.kib, c.args);
        EXPECT_EQ(r.signal, 0) << r.err;
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(startup_line), std::string::npos) << r.err;
        // Memory, not the files, is what is missing.
        EXPECT_EQ(r.err.find(missing_line), std::string::npos) << r.err;
    }
}

TEST_F(OddInputs, StartUpRefusalsEndWithAnError) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string damaged; // a ROM file replaced by a FIFO, or empty
        std::vector<std::pair<const char*, size_t>> resized;
        std::string expected; // the whole of standard error
    } cases[] = {
        {"a ROM file that is a FIFO",
         base({"--frames", "1"}),
         "563-s1.s1",
         {},
         "error: " + rom("563-s1.s1") + " is not a regular file\n" + missing_line},
        // Ends at its first byte, which is no text.
        {"an endless input script",
         base({"--frames", "1", "--input", "/dev/zero"}),
         "",
         {},
         "error: /dev/zero:1: a NUL byte; the script must be UTF-8 or ASCII text\n"},
        {"two system files too small",
         base({"--frames", "1"}),
         "",
         {{"vttext.rom", 0x1FFFF}, {"vtzoom.rom", 0x8000}},
         "error: " + rom("vttext.rom") + " is too small\nerror: " + rom("vtzoom.rom") + " is too small\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_minimal_rom_set(dir.string(), idle_system_program());
        if (!c.damaged.empty()) {
            fs::remove(rom(c.damaged));
            ASSERT_EQ(mkfifo(rom(c.damaged).c_str(), 0600), 0);
        }
        for (const auto& [name, size] : c.resized) fs::resize_file(rom(name), size);
        const program_result r = run_program(SKELWYN_PROGRAM, c.args);
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_EQ(r.err, c.expected);
        if (!c.damaged.empty()) fs::remove(rom(c.damaged));
    }
}

// The run ends as usual; the FIFO is neither read, nor written, nor replaced.
TEST_F(OddInputs, MissedEntryListThatIsAFifoIsLeftAlone) {
    const std::string fifo = rom("misses.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const program_result r = run_program(SKELWYN_PROGRAM, base({"--frames", "1", "--dump-misses", fifo}));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(
        r.err.find("warning: " + fifo + " is not a regular file; the missed-entry list was not written\n"),
        std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_fifo(fifo));
}

} // namespace
