// The host side of the chip: the chip calls these operations, the host
// overrides the ones it serves. Slot order is part of the contract.
#pragma once

#include <cstdint>

class fm_engine;

// What an external read or write is for.
enum class access_class : uint8_t {
    io = 0,      // the SSG's I/O ports
    adpcm_a = 1, // ADPCM-A sample memory
    adpcm_b = 2, // ADPCM-B sample memory
};

class ymfm_interface {
  public:
    virtual ~ymfm_interface();
    // The chip wrote the mode register (timers, voice-2 mode); the host may
    // synchronise first. The default hands it straight back to the engine.
    virtual void sync_mode_write(uint8_t data);
    // The chip's interrupt inputs changed; the default re-evaluates at once.
    virtual void sync_check_interrupts();
    // Timer `which` (0 = A, 1 = B) should fire after this many master clocks;
    // a negative duration stops it. The host calls fm_engine::timer_expired.
    virtual void set_timer(uint32_t which, int32_t duration_in_clocks);
    // The chip is busy for this many master clocks from now.
    virtual void set_busy_end(uint32_t clocks);
    virtual bool is_busy();
    virtual void update_irq(bool asserted);
    virtual uint8_t external_read(access_class type, uint32_t address);
    virtual void external_write(access_class type, uint32_t address, uint8_t data);

    // Set by the chip when it is built on this interface.
    fm_engine* engine = nullptr;
};
