// The test cartridge's two sound programs through the machine: commands and
// replies over the 68000's I/O ports, the program switch on the system
// latch, and a whole run of the real program with the sound trace and a WAV.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "exec/cpu_state.h"
#include "exec/scheduler.h"
#include "machine/io_ports.h"
#include "sound/chip_timers.h"
#include "sound/sound_bus.h"
#include "sound/sound_schedule.h"
#include "testcart/tools/sound_layout.h"
#include "tests/sound/sound_fixture.h"
#include "tests/testcart/audio_trace_lines.h"
#include "tests/testcart/skelwyn_run.h"
#include "tests/testcart/wav_analysis.h"

namespace {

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

// The cartridge's sound program with its sample ROMs, selected from the start.
void start_cartridge_program() {
    const auto roms_dir = testcart::cart_rom_dir();
    static sound_fixture_roms roms;
    roms.system = read_file(roms_dir / "vtsnd.rom");
    roms.cart = read_file(roms_dir / "563-m1.m1");
    roms.samples.clear();
    for (const char* name : {"563-v1.v1", "563-v2.v2", "563-v3.v3"})
        roms.samples.push_back(read_file(roms_dir / name));
    ASSERT_GE(roms.cart.size(), testcart::tune_rom_offset + 0x4000);
    sound_start(roms, 0);
    io_init(1);
}

// The 68000 writes a command at Z80 time t and reads the reply 1,000 Z80 cycles later.
uint8_t command_at(int64_t t, uint8_t command) {
    run_z80_until(t);
    io_write8(port_sound, command);
    run_z80_until(t + 1000);
    return io_read8(port_sound);
}

uint8_t part_a(uint8_t reg) { return ym_shadow[ym_shadow_part_a + reg]; }
uint8_t adpcm_end_flags() { return sound_port_read(sound_cpu, 0x06); }

TEST(sound_testcart, cartridge_program_ticks_on_timer_b_and_resets_its_flag_each_tick) {
    start_cartridge_program();
    run_z80_until(20000);
    EXPECT_EQ(nmi_enabled, 1);
    EXPECT_EQ(part_a(0x26), testcart::timer_b_value);
    EXPECT_EQ(ym_shadow[ym_shadow_control], 0x2A) << "timer B running with its flag enabled";
    const int64_t period = (256 - testcart::timer_b_value) * 1152;
    EXPECT_EQ(ym_timer_b_period(), period);
    EXPECT_EQ(period, testcart::tick_frames * 72);
    ASSERT_LT(timer_b_deadline, 20000 + period);

    // Ten overflows, each taken through the interrupt at 0x0038 and its flag
    // reset there, so none of them is taken twice.
    const int64_t first = timer_b_deadline;
    run_z80_until(first + 9 * period + 2000);
    EXPECT_EQ(z80_irq_entries, 10);
    EXPECT_EQ(ym_shadow[ym_shadow_status], 0);
    EXPECT_EQ(timer_b_deadline, first + 10 * period);
    EXPECT_EQ(ym_key_writes, 4) << "only the set-up's key-offs: no tune without its command";
}

TEST(sound_testcart, tune_command_starts_the_tune_from_its_bank_at_the_next_tick) {
    start_cartridge_program();
    const uint8_t reply = command_at(100000, testcart::cmd_tune);
    EXPECT_EQ(reply, testcart::sound_reply_to(testcart::cmd_tune));
    EXPECT_EQ(z80_nmi_entries, 1);
    EXPECT_EQ(z80_bank_offsets[3], 0x8000u) << "nothing switched before the tick";

    const int64_t period = ym_timer_b_period();
    const int64_t tick0 = timer_b_deadline;
    run_z80_until(tick0 + 3000);
    EXPECT_EQ(z80_bank_offsets[3], testcart::tune_rom_offset);
    // The first event: the FM note on voice 1 with all four operators keyed.
    EXPECT_EQ(part_a(0xA1), testcart::fm_solo_note.fnumber & 0xFF);
    EXPECT_EQ(part_a(0xA5), testcart::fm_solo_note.block << 3 | testcart::fm_solo_note.fnumber >> 8);
    EXPECT_EQ(part_a(0x28), 0xF0 | testcart::fm_voice_1);

    // Key off when the solo ends, then the SSG tone.
    run_z80_until(tick0 + testcart::fm_solo_ticks * period + 3000);
    EXPECT_EQ(part_a(0x28), testcart::fm_voice_1);
    run_z80_until(tick0 + testcart::ssg_solo_tick * period + 3000);
    const uint16_t period_ssg = testcart::ssg_period_of(testcart::ssg_solo_hz);
    EXPECT_EQ(part_a(0x00) | part_a(0x01) << 8, period_ssg);
    EXPECT_EQ(part_a(0x08), testcart::ssg_solo_level);

    // ADPCM-B raises its end flag once its sample has played out, not before.
    const int64_t b_start = tick0 + testcart::adpcm_b_tick * period;
    run_z80_until(b_start + (testcart::adpcm_b_frames - 200) * 72);
    EXPECT_EQ(adpcm_end_flags() & 0x80, 0);
    run_z80_until(b_start + (testcart::adpcm_b_frames + 200) * 72);
    EXPECT_EQ(adpcm_end_flags() & 0x80, 0x80);
}

TEST(sound_testcart, effect_command_plays_the_adpcm_a_sample_to_its_end) {
    start_cartridge_program();
    EXPECT_EQ(command_at(100000, testcart::cmd_effect), testcart::sound_reply_to(testcart::cmd_effect));
    const int64_t tick = timer_b_deadline;
    run_z80_until(tick + 3000);
    EXPECT_EQ(ym_shadow[ym_shadow_part_b + 0x00], testcart::effect_adpcm_a_voice) << "keyed on";
    EXPECT_EQ(z80_bank_offsets[3], 0x8000u) << "the effect needs no tune";
    run_z80_until(tick + (testcart::adpcm_a_frames - 100) * 72);
    EXPECT_EQ(adpcm_end_flags() & testcart::effect_adpcm_a_voice, 0);
    run_z80_until(tick + (testcart::adpcm_a_frames + 100) * 72);
    EXPECT_EQ(adpcm_end_flags() & testcart::effect_adpcm_a_voice, testcart::effect_adpcm_a_voice);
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
    request.environment = {"VT_AUDIO_TRACE=1"};
    const testcart::run_result result = testcart::run_skelwyn(request, out_dir);
    ASSERT_EQ(result.exit_code, 0) << result.stderr_text;

    // Boot on the system program, the cartridge's after the boot screen, the
    // system's again at the watchdog reset, then the cartridge's once more.
    const auto selects = lines_starting(result.stderr_text, "[audio] select ");
    std::vector<std::string> programs;
    int64_t last_frame = -1;
    for (const auto& line : selects) {
        const auto select = testcart::parse_select_line(line);
        ASSERT_TRUE(select) << line;
        programs.push_back(select->cart ? "cart" : "BIOS");
        EXPECT_GT(select->frame, last_frame);
        last_frame = select->frame;
    }
    EXPECT_EQ(programs, (std::vector<std::string>{"cart", "BIOS", "cart"}));

    // The periodic lines at the pulls that see frames 60 and 120 (the first
    // pull already sees frame 1).
    const auto periodic = lines_starting(result.stderr_text, "[audio] f=");
    ASSERT_EQ(periodic.size(), 2u) << result.stderr_text;
    // At frame 60 the cartridge has not sent the tune's command yet; by 120
    // the sound program has answered it and shows the tune's bank.
    const unsigned window_3[2] = {0x08000, 0x18000};
    const unsigned command[2] = {0x00, 0x01};
    const unsigned reply[2] = {0x00, 0xFE};
    int64_t chip_writes = 0;
    int64_t ticks[2] = {};
    for (size_t k = 0; k < periodic.size(); ++k) {
        const auto p = testcart::parse_periodic_line(periodic[k]);
        ASSERT_TRUE(p) << periodic[k];
        EXPECT_EQ(p->frame, 60 * int64_t(k + 1));
        EXPECT_EQ(p->bios, 0) << "the cartridge's program runs at frames 60 and 120";
        EXPECT_EQ(p->banks[0], 0x0F000u);
        EXPECT_EQ(p->banks[1], 0x0E000u);
        EXPECT_EQ(p->banks[2], 0x0C000u);
        EXPECT_EQ(p->banks[3], window_3[k]);
        EXPECT_EQ(p->command, command[k]);
        EXPECT_EQ(p->reply, reply[k]);
        EXPECT_TRUE(p->ring == 938 || p->ring == 939) << "one frame's sound waits for the pull";
        EXPECT_EQ(p->rendered, int64_t(60 * (k + 1) * 67584 / 72)) << "rendered up to the frame's end";
        EXPECT_TRUE(p->ym_status == 0x00 || p->ym_status == 0x02) << periodic[k];
        EXPECT_EQ(p->ym_control, 0x2Au);
        EXPECT_TRUE(p->irq_line == 0 || p->irq_line == 1) << periodic[k];
        chip_writes = p->chip_writes;
        ticks[k] = p->irq_entries;
        EXPECT_EQ(p->nmi_entries, int64_t(k)) << "one command by frame 120";
    }
    // Timer B ticks 67,584 / 66,816 times a frame: 60 or 61 ticks in 60 frames.
    EXPECT_GE(ticks[1] - ticks[0], 60);
    EXPECT_LE(ticks[1] - ticks[0], 61);
    EXPECT_GT(chip_writes, 0);

    // One sound frame per 72 Z80 cycles of the run, across the watchdog reset
    // and the three program switches.
    const testcart::stereo_wav wav = testcart::read_wav(wav_path);
    EXPECT_EQ(wav.declared_bytes, wav.frames() * 4);
    EXPECT_EQ(int64_t(wav.frames()), int64_t(frames) * 67584 / 72);
    // The programs set the chip up without a sound until the cartridge sends
    // the tune's command; after it the tune plays.
    const auto commands = lines_starting(result.stderr_text, "[audio] cmd ");
    ASSERT_FALSE(commands.empty());
    const auto first = testcart::parse_command_line(commands[0]);
    ASSERT_TRUE(first) << commands[0];
    EXPECT_EQ(first->value, 0x01) << commands[0];
    EXPECT_EQ(first->bios, 0) << commands[0];
    const size_t quiet = size_t(first->frame * 67584 / 72);
    ASSERT_LT(quiet, wav.frames());
    EXPECT_FALSE(testcart::sounding_stretch(wav, 0, quiet));
    EXPECT_TRUE(testcart::sounding_stretch(wav, quiet, wav.frames()));
    std::filesystem::remove_all(out_dir);
}

} // namespace
