// Byte-wide ports in 0x300000-0x3BFFFF: controls, sound latches, calendar
// pins, watchdog kick and the system latches.
#pragma once

#include <cstdint>

#include "machine/input_state.h"

extern input_state input_latch;
extern int32_t arcade_model;

uint8_t io_read8(uint32_t address);
void io_write8(uint32_t address, uint8_t value);
void io_init(int32_t model);
void set_input_state(const input_state& state);
void watchdog_kick();
