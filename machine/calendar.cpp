#include "machine/calendar.h"

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <initializer_list>

#include "exec/cpu_state.h"

uint32_t rtc_data_in;
uint32_t rtc_clock;
int32_t rtc_strobe;
uint8_t rtc_command_shift;
uint8_t rtc_command;
uint64_t rtc_register;
int64_t rtc_pulse_half_period = 93750;

namespace {

constexpr int64_t cpu_hz = 12000000;
constexpr int64_t one_hz_half_period = 6000000;

// Pulse rates (Hz) for commands 4-7, interval lengths (s) for commands 8-11.
constexpr int32_t rtc_rate_table[12] = {0, 0, 0, 0, 64, 256, 2048, 4096, 1, 10, 30, 60};
constexpr int32_t weekday_month_offsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};

uint64_t bcd(int value) { return static_cast<uint64_t>(((value / 10) << 4) | (value % 10)) & 0xFF; }

// Floor modulo: years before 1 still give two BCD digits.
int year_in_century(int year) { return (year % 100 + 100) % 100; }

uint64_t pack_time(int year, int month, int day, int weekday, int hour, int minute, int second) {
    return bcd(second) | bcd(minute) << 8 | bcd(hour) << 16 | bcd(day) << 24 |
           static_cast<uint64_t>(weekday & 0xF) << 32 | static_cast<uint64_t>(month & 0xF) << 36 |
           bcd(year_in_century(year)) << 40;
}

// Rounds toward minus infinity: leap days before year 1 are counted like
// those after it, so the weekdays run on without a seam at year 0.
int64_t floor_div(int64_t value, int64_t divisor) {
    const int64_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// Sunday = 0. In 64 bits: for years near the ends of int the sum, and the
// year before January and February of the smallest, do not fit an int.
int weekday_of(int year, int month, int day) {
    const int64_t y = month < 3 ? int64_t{year} - 1 : year;
    const int64_t sum =
        y + floor_div(y, 4) - floor_div(y, 100) + floor_div(y, 400) + weekday_month_offsets[month - 1] + day;
    // Floor modulo keeps the weekday in 0-6 for years before 1 too.
    return static_cast<int>((sum % 7 + 7) % 7);
}

// An hour, minute or second out of range would put non-BCD bytes on the
// game's clock; such a value is refused like a bad date.
bool fixed_time_in_range(int month, int day, int hour, int minute, int second) {
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 && hour <= 23 && minute >= 0 &&
           minute <= 59 && second >= 0 && second <= 59;
}

struct fixed_time {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// As "%d" reads a number (blanks, a sign, digits), but a value outside int is
// refused instead of wrapping.
bool read_int(const char*& text, int* out) {
    const char* p = text;
    while (is_blank(*p)) ++p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    if (*p < '0' || *p > '9') return false;
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        if (value > int64_t{INT32_MAX} + 1) return false;
    }
    value = negative ? -value : value;
    if (value > INT32_MAX) return false;
    *out = static_cast<int>(value);
    text = p;
    return true;
}

// YEAR-MONTH-DAY, then blanks or "T" and HOUR[:MINUTE[:SECOND]], then only
// blanks. Anything else left over means the value was not what it seems.
bool parse_fixed_time(const char* text, fixed_time* out) {
    fixed_time t;
    const char* p = text;
    if (!read_int(p, &t.year) || *p++ != '-' || !read_int(p, &t.month) || *p++ != '-' || !read_int(p, &t.day))
        return false;
    const char* rest = p;
    while (is_blank(*rest)) ++rest;
    if (*rest != '\0') {
        if (*p == 'T')
            ++p;
        else if (!is_blank(*p))
            return false;
        if (!read_int(p, &t.hour)) return false;
        for (int* field : {&t.minute, &t.second}) {
            if (*p != ':') break;
            ++p;
            if (!read_int(p, field)) return false;
        }
        while (is_blank(*p)) ++p;
        if (*p != '\0') return false;
    }
    *out = t;
    return true;
}

void run_command() {
    switch (rtc_command) {
    case 3: rtc_register = rtc_read_clock(); break;
    case 4:
    case 5:
    case 6:
    case 7: rtc_pulse_half_period = (cpu_hz / rtc_rate_table[rtc_command]) / 2; break;
    case 8:
    case 9:
    case 10:
    case 11:
        rtc_pulse_half_period = static_cast<int64_t>(rtc_rate_table[rtc_command]) * one_hz_half_period;
        break;
    default: break; // latched only
    }
}

} // namespace

void rtc_init() {
    rtc_data_in = 0;
    rtc_clock = 0;
    rtc_strobe = 0;
    rtc_command_shift = 0;
    rtc_command = 0;
    rtc_pulse_half_period = 93750;
    rtc_register = rtc_read_clock();
}

void rtc_pin_write(uint8_t value) {
    const uint32_t data = value & 1;
    const uint32_t clock = (value >> 1) & 1;
    const int32_t strobe = (value >> 2) & 1;
    rtc_data_in = data;
    if (clock && !rtc_clock) {
        // The first bit sent becomes the command's bit 0.
        rtc_command_shift = static_cast<uint8_t>((data << 3) | (rtc_command_shift >> 1));
        if (rtc_command == 1) rtc_register = (static_cast<uint64_t>(data) << 47) | (rtc_register >> 1);
    }
    if (strobe && !rtc_strobe) {
        rtc_command = rtc_command_shift & 0xF;
        run_command();
    }
    rtc_clock = clock;
    rtc_strobe = strobe;
}

uint8_t rtc_output_bits() {
    const int64_t now = cpu_state.cycle_count;
    const uint8_t pulse = static_cast<uint8_t>((now / rtc_pulse_half_period) & 1);
    const uint8_t data = rtc_command == 1 ? static_cast<uint8_t>(rtc_register & 1)
                                          : static_cast<uint8_t>((now / one_hz_half_period) & 1);
    return static_cast<uint8_t>(pulse << 6 | data << 7);
}

uint64_t rtc_read_clock() {
    const char* fixed = std::getenv("VT_RTC");
    if (fixed && *fixed) {
        fixed_time t;
        if (parse_fixed_time(fixed, &t) && fixed_time_in_range(t.month, t.day, t.hour, t.minute, t.second)) {
            return pack_time(t.year, t.month, t.day, weekday_of(t.year, t.month, t.day), t.hour, t.minute,
                             t.second);
        }
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return pack_time(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday, local.tm_hour,
                     local.tm_min, local.tm_sec);
}
