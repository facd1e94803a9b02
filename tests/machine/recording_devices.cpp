/*
 * Implements the I/O, video register and palette functions so that each call leaves one record in
 * device_calls. Reads work out their answer first, because the record carries it. The observers
 * run once the record is stored. All state is global, so reset_recording_devices has to run
 * between tests.
 */
#include "recording_devices.h"

#include <cstring>

#include "machine/io_ports.h"
#include "machine/video/palette.h"
#include "machine/video/video_controller.h"

std::vector<device_call> device_calls;
uint16_t fake_palette_words[0x2000];
std::function<void(uint32_t, uint16_t)> on_video_reg_write;
std::function<void(const device_call&)> on_device_call;

namespace {

void log_call(const char* op, uint32_t address, uint32_t value) {
    device_calls.push_back({op, address, value});
    // The observer's reference points into device_calls and is good only until the next call is
    // logged or the log is cleared.
    if (on_device_call) on_device_call(device_calls.back());
}

} // namespace

// Neighbouring addresses answer differently, so swapped bytes show: 0x300000 gives 3 and 0x300001
// gives 10.
uint8_t fake_io_byte(uint32_t address) { return static_cast<uint8_t>(address * 7 + 3); }
uint16_t fake_video_word(uint32_t address) { return static_cast<uint16_t>(0x9000 | (address & 0xFFF)); }

void reset_recording_devices() {
    device_calls.clear();
    std::memset(fake_palette_words, 0, sizeof fake_palette_words);
    // The callbacks may refer to locals of a finished test.
    on_video_reg_write = nullptr;
    on_device_call = nullptr;
}

uint8_t io_read8(uint32_t address) {
    const uint8_t value = fake_io_byte(address);
    log_call("io_read8", address, value);
    return value;
}

void io_write8(uint32_t address, uint8_t value) { log_call("io_write8", address, value); }

uint16_t video_reg_read(uint32_t address) {
    const uint16_t value = fake_video_word(address);
    log_call("video_reg_read", address, value);
    return value;
}

void video_reg_write(uint32_t address, uint16_t value) {
    log_call("video_reg_write", address, value);
    if (on_video_reg_write) on_video_reg_write(address, value);
}

uint16_t palette_read(uint32_t address) {
    // The index wraps at 0x2000 words: 0x7FFFFE reaches entry 0x1FFF.
    const uint16_t value = fake_palette_words[(address >> 1) & 0x1FFF];
    log_call("palette_read", address, value);
    return value;
}

void palette_write(uint32_t address, uint16_t value) {
    fake_palette_words[(address >> 1) & 0x1FFF] = value;
    log_call("palette_write", address, value);
}
