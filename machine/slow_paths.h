// Bus accesses whose page has no pointer: devices, bank register, ROM writes,
// unmapped space. Callers mask the address (0xFFFFFF bytes, 0xFFFFFE words).
#pragma once

#include <cstdint>

uint16_t slow_read16(uint32_t address);
uint8_t slow_read8(uint32_t address);
void slow_write16(uint32_t address, uint16_t value);
void slow_write8(uint32_t address, uint8_t value);

uint16_t unmapped_read16(uint32_t address);
uint8_t unmapped_read8(uint32_t address);
void unmapped_write16(uint32_t address, uint16_t value);
void unmapped_write8(uint32_t address, uint8_t value);
