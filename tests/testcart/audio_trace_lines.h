// The sound side's trace lines (VT_AUDIO_TRACE) read back into their fields.
// A line is taken only when printing its fields again gives the line itself,
// so a field out of form (a lower-case or short hex number, a stray word)
// rejects the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace testcart {

// "[audio] select BIOS|cart frame N"
struct traced_select {
    bool cart = false;
    int64_t frame = 0;
};
std::optional<traced_select> parse_select_line(const std::string& line);

// "[audio] cmd XX frame N bios=B"
struct traced_command {
    int value = 0;
    int64_t frame = 0;
    int bios = 0;
    bool operator==(const traced_command&) const = default;
};
std::optional<traced_command> parse_command_line(const std::string& line);

// "[audio] f=... nmi=...", the line printed every 60 frames.
struct traced_periodic {
    long long frame = 0;
    unsigned pc = 0;
    int bios = 0;
    unsigned banks[4] = {};
    unsigned command = 0, reply = 0;
    size_t ring = 0;
    long long rendered = 0;
    unsigned ym_status = 0, ym_control = 0;
    int irq_line = 0;
    long long chip_writes = 0, key_writes = 0, irq_entries = 0, nmi_entries = 0;
};
std::optional<traced_periodic> parse_periodic_line(const std::string& line);

} // namespace testcart
