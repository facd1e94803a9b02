/*
 * Turns a trace line into its fields in two passes: sscanf pulls the values out, then the same
 * values are printed again and compared with the input. The first pass alone would let through
 * extra blanks, missing leading zeros and trailing text, which sscanf does not count. The three
 * parsers share one printing helper and no state, and each gives nullopt at the first mismatch.
 */
#include "tests/testcart/audio_trace_lines.h"

#include <cstdio>

namespace testcart {

namespace {

// As the program prints it, and the same fields to read.
constexpr const char* periodic_format =
    "[audio] f=%lld pc=%04X bios=%d banks=%05X/%05X/%05X/%05X cmd=%02X rpy=%02X ring=%zu n=%lld "
    "ym=%02X ctrl=%02X ip=%d w=%lld key=%lld irq=%lld nmi=%lld";
// The widths are dropped for reading because in scanf a width is a maximum: %02X would stop after
// two digits. The fields must keep the order of periodic_format, as both are handed the same list.
constexpr const char* periodic_fields =
    "[audio] f=%lld pc=%X bios=%d banks=%X/%X/%X/%X cmd=%X rpy=%X ring=%zu n=%lld "
    "ym=%X ctrl=%X ip=%d w=%lld key=%lld irq=%lld nmi=%lld";

// The line as the program prints those fields; lines are short.
template <typename... fields> std::string printed(const char* format, fields... values) {
    char text[512];
    const int length = std::snprintf(text, sizeof text, format, values...);
    // snprintf returns the length the full text needs, so 512 or more means it was cut. The empty
    // string then differs from the line being parsed, which is rejected.
    return length < 0 || size_t(length) >= sizeof text ? std::string() : std::string(text, size_t(length));
}

} // namespace

std::optional<traced_select> parse_select_line(const std::string& line) {
    char program[8] = {};
    long long frame = 0;
    // At most 7 characters plus the terminator fit in program; a longer word leaves characters
    // that do not match " frame", so fewer than two fields are read.
    if (std::sscanf(line.c_str(), "[audio] select %7s frame %lld", program, &frame) != 2) return std::nullopt;
    const std::string name = program;
    if (name != "BIOS" && name != "cart") return std::nullopt;
    if (line != printed("[audio] select %s frame %lld", program, frame)) return std::nullopt;
    return traced_select{name == "cart", frame};
}

std::optional<traced_command> parse_command_line(const std::string& line) {
    unsigned value = 0;
    long long frame = 0;
    int bios = 0;
    if (std::sscanf(line.c_str(), "[audio] cmd %X frame %lld bios=%d", &value, &frame, &bios) != 3)
        return std::nullopt;
    if (bios != 0 && bios != 1) return std::nullopt;
    if (line != printed("[audio] cmd %02X frame %lld bios=%d", value, frame, bios)) return std::nullopt;
    return traced_command{int(value), frame, bios};
}

std::optional<traced_periodic> parse_periodic_line(const std::string& line) {
    traced_periodic p;
    const int read = std::sscanf(line.c_str(), periodic_fields, &p.frame, &p.pc, &p.bios, &p.banks[0],
                                 &p.banks[1], &p.banks[2], &p.banks[3], &p.command, &p.reply, &p.ring,
                                 &p.rendered, &p.ym_status, &p.ym_control, &p.irq_line, &p.chip_writes,
                                 &p.key_writes, &p.irq_entries, &p.nmi_entries);
    // Three leading fields, four banks and eleven more make 18; a lower count means the line
    // stopped matching partway.
    if (read != 18) return std::nullopt;
    if (line != printed(periodic_format, p.frame, p.pc, p.bios, p.banks[0], p.banks[1], p.banks[2],
                        p.banks[3], p.command, p.reply, p.ring, p.rendered, p.ym_status, p.ym_control,
                        p.irq_line, p.chip_writes, p.key_writes, p.irq_entries, p.nmi_entries))
        return std::nullopt;
    return p;
}

} // namespace testcart
