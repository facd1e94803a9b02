// A recording stand-in for the devices behind the slow paths: every call is
// logged, reads answer from small tables the test can set.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct device_call {
    std::string op; // "io_read8", "io_write8", "video_reg_read", ...
    uint32_t address;
    uint32_t value; // value written, or value answered to a read

    bool operator==(const device_call&) const = default;
};

extern std::vector<device_call> device_calls;
extern uint16_t fake_palette_words[0x2000]; // palette_read/write at (address >> 1) & 0x1FFF

// The answer of io_read8 and video_reg_read when no override is set.
uint8_t fake_io_byte(uint32_t address);
uint16_t fake_video_word(uint32_t address);

// Optional behaviour on a video register write (the dispatch tests use it for
// the interrupt acknowledge), and an observer of every call.
extern std::function<void(uint32_t address, uint16_t value)> on_video_reg_write;
extern std::function<void(const device_call&)> on_device_call;

void reset_recording_devices();
