/*
 * Defaults for a host that overrides nothing: mode writes and interrupt checks re-enter the engine
 * at once; the rest do nothing or return zero.
 */
#include "kits/ym2610/ymfm_interface.h"

#include "kits/ym2610/fm_engine.h"

ymfm_interface::~ymfm_interface() = default;

// `engine` must be set before this runs; it is dereferenced without a null check.
void ymfm_interface::sync_mode_write(uint8_t data) { engine->mode_write(data); }
void ymfm_interface::sync_check_interrupts() { engine->check_interrupts(); }
void ymfm_interface::set_timer(uint32_t, int32_t) {}
void ymfm_interface::set_busy_end(uint32_t) {}
// With false, a status read never adds the busy bit 0x80.
bool ymfm_interface::is_busy() { return false; }
void ymfm_interface::update_irq(bool) {}
uint8_t ymfm_interface::external_read(access_class, uint32_t) { return 0; }
void ymfm_interface::external_write(access_class, uint32_t, uint8_t) {}
