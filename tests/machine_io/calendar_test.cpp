#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "exec/cpu_state.h"
#include "machine/calendar.h"

namespace {

void clock_bit(int bit) {
    rtc_pin_write(static_cast<uint8_t>(bit));
    rtc_pin_write(static_cast<uint8_t>(bit | 2));
}

void send_command(int command) {
    for (int i = 0; i < 4; ++i) clock_bit((command >> i) & 1);
    rtc_pin_write(4); // strobe edge with the clock low
    rtc_pin_write(0);
}

uint8_t data_out() { return (rtc_output_bits() >> 7) & 1; }
uint8_t pulse_out() { return (rtc_output_bits() >> 6) & 1; }

class Calendar : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("VT_RTC", "2026-12-16 11:30:05", 1);
        cpu_state.cycle_count = 0;
        rtc_init();
    }
    void TearDown() override { unsetenv("VT_RTC"); }
};

TEST_F(Calendar, FixedTimeFromEnvironment) {
    struct Case {
        const char* text;
        uint64_t value;
    };
    const Case cases[] = {
        {"2026-12-16 11:30:05", 0x26C316113005ull}, // Wednesday
        {"2026-2-30", 0x262130000000ull},           // unchecked day, weekday by formula
        {"2000-1-1 0:0:0", 0x001601000000ull},      // Saturday
        {"1999-12-31 23:59:59", 0x99C531235959ull}, // Friday
        // Years at the ends of int: the weekday sum needs more than 32 bits.
        {"1800000000-6-15", 0x006415000000ull},
        {"2147483647-1-1", 0x471201000000ull},
        {"2147483647-2-28", 0x472428000000ull},
        {"2147483647-12-31", 0x47C231000000ull},
        {"-2147483648-1-1", 0x521201000000ull}, // the year before it is no int
        {"-2147483648-2-1", 0x522501000000ull},
        {"-2147483648-3-1", 0x523601000000ull},
        {"-1-12-31", 0x99C531000000ull}, // year modulo 100 counted down from 0
        {"0-1-1", 0x001601000000ull},    // a Saturday, as 2000-1-1 four centuries later
        {"-400-3-1", 0x003301000000ull}, // as 0-3-1 and 2000-3-1: a Wednesday
        {"2026-1-1 23:59:59", 0x261401235959ull},
        // The ISO form, a time cut short, and blanks around the value.
        {"2026-01-01T08:00:00", 0x261401080000ull},
        {"2026-12-16T11:30:05", 0x26C316113005ull},
        {"2026-1-1 8", 0x261401080000ull},
        {"2026-1-1T8:30", 0x261401083000ull},
        {" 2026-1-1\t8:30:01 \n", 0x261401083001ull},
        {"2026-1-1 ", 0x261401000000ull},
    };
    for (const Case& c : cases) {
        setenv("VT_RTC", c.text, 1);
        EXPECT_EQ(rtc_read_clock(), c.value) << c.text;
    }
}

uint64_t local_now_packed_minutes() {
    // Compare everything above the seconds so a tick between the calls rarely matters.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    auto bcd = [](int v) { return static_cast<uint64_t>(((v / 10) << 4) | (v % 10)); };
    return bcd(local.tm_min) << 8 | bcd(local.tm_hour) << 16 | bcd(local.tm_mday) << 24 |
           static_cast<uint64_t>(local.tm_wday) << 32 | static_cast<uint64_t>(local.tm_mon + 1) << 36 |
           bcd(local.tm_year % 100) << 40;
}

TEST_F(Calendar, RejectedValuesFallBackToLocalTime) {
    const char* const rejected[] = {
        "2026-13-1", "2026-5", "", "2026-0-1", "2026-1-32", "garbage",
        // A time of day out of range is refused like a bad date.
        "2026-1-1 25:61:-5", "2026-1-1 24:0:0", "2026-1-1 23:60:0", "2026-1-1 23:59:60", "2026-1-1 -1:0:0",
        "2026-1-1 0:-1:0", "2026-1-1 0:0:-1", "2026-12-16 2147483647:-1:99", "2026-1-1 24",
        // Something left unread: the value is not what it seems.
        "2026-1-1x", "2026-1-1 8:00:00 pm", "2026-1-1 8:00:00:00", "2026-1-1 8:", "2026-1-1T", "2026-1-1+8",
        "2026-1-1 T8", "2026-1-1t8:00:00",
        // Numbers past int: the year wrapped to another century before.
        "99999999999-1-1", "2147483648-1-1", "-2147483649-1-1", "2026-4294967297-1", "2026-1-4294967297",
        "2026-1-1 4294967304:0:0"};
    for (const char* text : rejected) {
        setenv("VT_RTC", text, 1);
        const uint64_t expected = local_now_packed_minutes();
        const uint64_t got = rtc_read_clock() & ~0xFFull;
        EXPECT_EQ(got, expected) << "'" << text << "'";
    }
    unsetenv("VT_RTC");
    EXPECT_EQ(rtc_read_clock() & ~0xFFull, local_now_packed_minutes());
}

// Walking day by day across year 0 and the century years around it, each
// date's weekday is the one after the day before's: no seam where the
// divisions of the weekday formula change sign.
TEST_F(Calendar, WeekdaysRunOnAcrossYearZero) {
    const auto leap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
    const int month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    char text[40];
    int previous = -1;
    int checked = 0;
    for (int year = -402; year <= 402; ++year) {
        for (int month = 1; month <= 12; ++month) {
            const int days = month_days[month - 1] + (month == 2 && leap(year) ? 1 : 0);
            for (int day = 1; day <= days; ++day) {
                std::snprintf(text, sizeof text, "%d-%d-%d", year, month, day);
                setenv("VT_RTC", text, 1);
                const int weekday = static_cast<int>((rtc_read_clock() >> 32) & 0xF);
                if (previous >= 0 && weekday != (previous + 1) % 7) {
                    ADD_FAILURE() << text << " has weekday " << weekday << " after " << previous;
                    return;
                }
                previous = weekday;
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 805 * 365 + 195); // the leap days of years -402 to 402
}

TEST_F(Calendar, LoadThenShiftOutSeconds) {
    setenv("VT_RTC", "2026-12-16 11:30:07", 1);
    send_command(3); // bits 1,1,0,0: reload the time
    EXPECT_EQ(rtc_command, 3);
    EXPECT_EQ(rtc_register, 0x26C316113007ull);
    send_command(1); // shift mode
    EXPECT_EQ(rtc_command, 1);
    // Seconds 0x07 come out bit 0 first; each edge brings the next bit.
    const int expected[] = {1, 1, 1, 0, 0, 0, 0, 0};
    for (int bit : expected) {
        EXPECT_EQ(data_out(), bit);
        clock_bit(0);
    }
}

TEST_F(Calendar, ShiftModeTakesDataInAtBit47) {
    send_command(1);
    const uint64_t before = rtc_register;
    clock_bit(1);
    EXPECT_EQ(rtc_register, (1ull << 47) | (before >> 1));
}

TEST_F(Calendar, ClockAndStrobeTogetherShiftFirst) {
    for (int bit : {1, 0, 0}) clock_bit(bit);
    rtc_pin_write(0);
    rtc_pin_write(2 | 4); // clocks in a 0, then latches 0,0,0,1 -> ... bits 1,0,0,0 = command 1
    EXPECT_EQ(rtc_command, 1);
}

TEST_F(Calendar, ClockEdgeOutsideShiftModeOnlyShiftsCommand) {
    const uint64_t before = rtc_register;
    clock_bit(1);
    EXPECT_EQ(rtc_register, before);
    EXPECT_EQ(rtc_command_shift, 0x8);
}

TEST_F(Calendar, OneHertzDataOutsideShiftMode) {
    struct Case {
        int64_t cycle;
        int bit;
    };
    for (const Case c :
         {Case{0, 0}, Case{5999999, 0}, Case{6000000, 1}, Case{11999999, 1}, Case{12000000, 0}}) {
        cpu_state.cycle_count = c.cycle;
        EXPECT_EQ(data_out(), c.bit) << c.cycle;
    }
}

TEST_F(Calendar, PulseRates) {
    struct Case {
        int command;
        int64_t half_period;
    };
    const Case cases[] = {{4, 93750},   {5, 23437},    {6, 2929},       {7, 1464},
                          {8, 6000000}, {9, 60000000}, {10, 180000000}, {11, 360000000}};
    for (const Case& c : cases) {
        send_command(c.command);
        EXPECT_EQ(rtc_pulse_half_period, c.half_period) << c.command;
        cpu_state.cycle_count = c.half_period - 1;
        EXPECT_EQ(pulse_out(), 0);
        cpu_state.cycle_count = c.half_period;
        EXPECT_EQ(pulse_out(), 1);
        cpu_state.cycle_count = 2 * c.half_period;
        EXPECT_EQ(pulse_out(), 0);
    }
}

TEST_F(Calendar, LatchOnlyCommandsChangeNothing) {
    for (int command : {0, 2, 12, 15}) {
        const uint64_t before = rtc_register;
        send_command(command);
        EXPECT_EQ(rtc_command, command);
        EXPECT_EQ(rtc_register, before);
        EXPECT_EQ(rtc_pulse_half_period, 93750);
    }
}

} // namespace
