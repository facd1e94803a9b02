// The serial calendar chip: three input pins, two output bits, a 48-bit
// time/shift register loaded from the host clock or VT_RTC.
#pragma once

#include <cstdint>

extern uint32_t rtc_data_in;
extern uint32_t rtc_clock;
extern int32_t rtc_strobe;
extern uint8_t rtc_command_shift;
extern uint8_t rtc_command;
extern uint64_t rtc_register;
extern int64_t rtc_pulse_half_period;

void rtc_init();
void rtc_pin_write(uint8_t value);
// Bits 6 (pulse) and 7 (data out) of the status byte at 0x320001.
uint8_t rtc_output_bits();
uint64_t rtc_read_clock();
