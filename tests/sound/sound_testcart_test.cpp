// The test cartridge's two sound programs through the machine: commands and
// replies over the 68000's I/O ports, the program switch on the system
// latch, and a whole run of the real program with the sound trace and a WAV.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "exec/cpu_state.h"
#include "machine/io_ports.h"
#include "sound/sound_bus.h"
#include "sound/sound_schedule.h"
#include "tests/sound/sound_fixture.h"
#include "tests/testcart/skelwyn_run.h"

namespace {

constexpr int64_t frame_cycles = 202752;
constexpr uint32_t port_sound = 0x320000;
constexpr uint32_t latch_system_sound = 0x3A000B;
constexpr uint32_t latch_cart_sound = 0x3A001B;

std::vector<uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The command written after a frame of running, the reply read 1,000 Z80 cycles later.
uint8_t exchange(uint8_t command) {
    cpu_state.cycle_count += frame_cycles;
    io_write8(port_sound, command);
    cpu_state.cycle_count += 3000;
    return io_read8(port_sound);
}

TEST(sound_testcart, system_program_echoes_and_cartridge_program_complements) {
    const auto roms_dir = testcart::cart_rom_dir();
    sound_fixture_roms roms;
    roms.system = read_file(roms_dir / "vtsnd.rom");
    roms.cart = read_file(roms_dir / "563-m1.m1");
    ASSERT_GE(roms.system.size(), 0x20000u);
    ASSERT_FALSE(roms.cart.empty());
    sound_start(roms);
    io_init(1);

    EXPECT_EQ(exchange(0x5A), 0x5A);
    EXPECT_EQ(exchange(0x01), 0x01);
    EXPECT_EQ(z80_nmi_entries, 2);

    io_write8(latch_cart_sound, 0);
    EXPECT_EQ(sound_rom_is_system, 0);
    EXPECT_EQ(io_read8(port_sound), 0x01) << "the reply latch survives the switch";
    EXPECT_EQ(sound_command, 0x01);
    EXPECT_EQ(exchange(0x5A), 0xA5);
    EXPECT_EQ(exchange(0xFF), 0x00);

    io_write8(latch_system_sound, 0);
    EXPECT_EQ(sound_rom_is_system, 1);
    EXPECT_EQ(exchange(0x3C), 0x3C);
    EXPECT_EQ(z80_nmi_entries, 5);
}

struct wav_data {
    uint32_t declared_bytes = 0;
    std::vector<int16_t> samples;
};

wav_data read_wav(const std::filesystem::path& path) {
    const std::vector<uint8_t> bytes = read_file(path);
    wav_data wav;
    if (bytes.size() < 44) return wav;
    wav.declared_bytes = uint32_t(bytes[40] | bytes[41] << 8 | bytes[42] << 16 | uint32_t(bytes[43]) << 24);
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
        wav.samples.push_back(int16_t(bytes[i] | bytes[i + 1] << 8));
    return wav;
}

TEST(sound_testcart, whole_run_with_watchdog_restart_traces_the_switches_and_writes_the_sound) {
    constexpr int frames = 170;
    const auto out_dir =
        std::filesystem::temp_directory_path() / ("skelwyn_sound_" + std::to_string(::getpid()));
    const auto wav_path = out_dir / "run.wav";
    testcart::run_request request;
    request.input_script = testcart::test_source_dir() / "watchdog.input";
    request.frames = frames;
    request.extra_args = {"--wav", wav_path.string()};
    setenv("VT_AUDIO_TRACE", "1", 1);
    const testcart::run_result result = testcart::run_skelwyn(request, out_dir);
    unsetenv("VT_AUDIO_TRACE");
    ASSERT_EQ(result.exit_code, 0) << result.stderr_text;

    // Boot on the system program, the cartridge's after the boot screen, the
    // system's again at the watchdog reset, then the cartridge's once more.
    const auto selects = lines_starting(result.stderr_text, "[audio] select ");
    const std::regex select_line(R"(\[audio\] select (BIOS|cart) frame (\d+))");
    std::vector<std::string> programs;
    int64_t last_frame = -1;
    for (const auto& line : selects) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, select_line)) << line;
        programs.push_back(m[1]);
        EXPECT_GT(std::stoll(m[2]), last_frame);
        last_frame = std::stoll(m[2]);
    }
    EXPECT_EQ(programs, (std::vector<std::string>{"cart", "BIOS", "cart"}));

    // The periodic lines at the pulls that see frames 60 and 120 (the first
    // pull already sees frame 1).
    const auto periodic = lines_starting(result.stderr_text, "[audio] f=");
    ASSERT_EQ(periodic.size(), 2u) << result.stderr_text;
    const std::regex periodic_line(
        R"(\[audio\] f=(\d+) pc=[0-9A-F]{4} bios=([01]) banks=0F000/0E000/0C000/08000 cmd=[0-9A-F]{2} )"
        R"(rpy=[0-9A-F]{2} ring=(\d+) n=(\d+) ym=00 ctrl=00 ip=0 w=(\d+) key=\d+ irq=\d+ nmi=\d+)");
    int64_t chip_writes = 0;
    for (size_t k = 0; k < periodic.size(); ++k) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(periodic[k], m, periodic_line)) << periodic[k];
        EXPECT_EQ(std::stoll(m[1]), 60 * int64_t(k + 1));
        EXPECT_EQ(m[2], "0") << "the cartridge's program runs at frames 60 and 120";
        const int64_t ring = std::stoll(m[3]);
        EXPECT_TRUE(ring == 938 || ring == 939) << "one frame's sound waits for the pull";
        EXPECT_EQ(std::stoll(m[4]), 60 * (k + 1) * 67584 / 72) << "rendered up to the frame's end";
        chip_writes += std::stoll(m[5]);
    }

    // One frame's sound a frame, less what each program switch skips (under a
    // frame's worth: nothing owed from before a reset is rendered).
    const wav_data wav = read_wav(wav_path);
    const int64_t full = int64_t(frames) * 67584 / 72;
    const int64_t written = int64_t(wav.samples.size() / 2);
    EXPECT_EQ(wav.declared_bytes, wav.samples.size() * 2);
    EXPECT_LE(written, full);
    EXPECT_GT(written, full - 3 * 939);
    if (chip_writes == 0) {
        // Neither sound program writes the chip: the chip plays exact silence.
        size_t nonzero = 0;
        for (int16_t s : wav.samples) nonzero += s != 0;
        EXPECT_EQ(nonzero, 0u);
    }
    std::filesystem::remove_all(out_dir);
}

} // namespace
