/*
 * Fakes of the devices behind the I/O ports: each appends its name and any argument, in decimal,
 * to device_calls, so that a test can compare the calls and their order. The machine globals
 * defined here keep their values from test to test unless a fixture resets them.
 */
#include "tests/machine_io/io_fakes.h"

#include "exec/cpu_state.h"
#include "exec/scheduler.h"
#include "machine/memory_map.h"
#include "machine/video/palette.h"
#include "machine/video/tiles.h"
#include "sound/sound_side.h"

std::vector<std::string> device_calls;
unsigned char fake_sound_reply;

cpu_state_record cpu_state;
int64_t watchdog_deadline;
int64_t frame_start_cycle;

namespace {
void record(const std::string& call) { device_calls.push_back(call); }
} // namespace

void select_vector_page(int32_t on) { record("select_vector_page(" + std::to_string(on) + ")"); }
void set_backup_ram_lock(int32_t locked) { record("set_backup_ram_lock(" + std::to_string(locked) + ")"); }
void set_fix_source(int32_t on) { record("set_fix_source(" + std::to_string(on) + ")"); }
void set_palette_bank(int32_t bank) { record("set_palette_bank(" + std::to_string(bank) + ")"); }
void select_sound_rom(int32_t system) { record("select_sound_rom(" + std::to_string(system) + ")"); }
// The byte is promoted to int, so 0x12 is recorded as 18 and not as a character.
void sound_command_write(uint8_t value) { record("sound_command_write(" + std::to_string(value) + ")"); }
uint8_t sound_reply_read() {
    record("sound_reply_read");
    return fake_sound_reply;
}
