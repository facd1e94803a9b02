// The interpreter kit's ten memory callbacks. A set page pointer is touched
// directly, as generated code does; only null pages reach the slow paths.
// During a verify replay, data accesses are answered from the access log.
#include "exec/cpu_state.h"
#include "exec/verify_mode.h"
#include "kits/m68k/m68k.h"
#include "machine/slow_paths.h"

namespace {

// The mask drops the top address byte, so $FF100001 becomes page $10, offset 1, and the page index
// stays below 256.
inline unsigned read8(unsigned address) {
    const uint32_t a = address & 0xFFFFFF;
    const uint8_t* page = cpu_state.read_pages[a >> 16];
    if (page) [[likely]]
        return page[a & 0xFFFF];
    return slow_read8(a);
}

// Clearing bit 0 keeps both bytes in one page: the highest offset is $FFFE, so the second byte
// lies at $FFFF at most. The bytes are joined high first, so $12 $34 reads as $1234 whatever the
// host's byte order.
inline unsigned read16(unsigned address) {
    const uint32_t a = address & 0xFFFFFE;
    const uint8_t* page = cpu_state.read_pages[a >> 16];
    if (page) [[likely]]
        return static_cast<unsigned>(page[a & 0xFFFF] << 8 | page[(a & 0xFFFF) + 1]);
    return slow_read16(a);
}

inline void write8(unsigned address, unsigned value) {
    const uint32_t a = address & 0xFFFFFF;
    uint8_t* page = cpu_state.write_pages[a >> 16];
    if (page) [[likely]] {
        page[a & 0xFFFF] = static_cast<uint8_t>(value);
        return;
    }
    slow_write8(a, static_cast<uint8_t>(value));
}

// Stored high byte first, to match read16. The casts drop the bits above 15, which lets
// m68k_write_memory_32 pass its whole value for the low word.
inline void write16(unsigned address, unsigned value) {
    const uint32_t a = address & 0xFFFFFE;
    uint8_t* page = cpu_state.write_pages[a >> 16];
    if (page) [[likely]] {
        page[a & 0xFFFF] = static_cast<uint8_t>(value >> 8);
        page[(a & 0xFFFF) + 1] = static_cast<uint8_t>(value);
        return;
    }
    slow_write16(a, static_cast<uint16_t>(value));
}

} // namespace

unsigned int m68k_read_memory_8(unsigned int address) {
    // Tested before the page lookup, because the interpreter must get the value the native block
    // got, not what memory holds now.
    if (verify_replay_active) [[unlikely]]
        return replay_check_read(address, 1);
    return read8(address);
}

unsigned int m68k_read_memory_16(unsigned int address) {
    if (verify_replay_active) [[unlikely]]
        return replay_check_read(address, 2);
    return read16(address);
}

// Split into two word accesses, each with its own page lookup: a read at $10FFFE takes its high
// word from page $10 and its low word from page $11. The high word has a statement of its own
// because C++ leaves the evaluation order of the operands of | open, and the replay matches the
// log in order.
unsigned int m68k_read_memory_32(unsigned int address) {
    if (verify_replay_active) [[unlikely]] {
        const unsigned high = replay_check_read(address, 2);
        return high << 16 | replay_check_read(address + 2, 2);
    }
    const unsigned high = read16(address);
    return high << 16 | read16(address + 2);
}

void m68k_write_memory_8(unsigned int address, unsigned int value) {
    if (verify_replay_active) [[unlikely]] {
        // The log check compares the whole value, so bits above the access size must be cut first
        // or they would count as a difference.
        replay_check_write(address, 1, value & 0xFF);
        return;
    }
    write8(address, value);
}

void m68k_write_memory_16(unsigned int address, unsigned int value) {
    if (verify_replay_active) [[unlikely]] {
        replay_check_write(address, 2, value & 0xFFFF);
        return;
    }
    write16(address, value);
}

void m68k_write_memory_32(unsigned int address, unsigned int value) {
    if (verify_replay_active) [[unlikely]] {
        replay_check_write(address, 2, value >> 16);
        replay_check_write(address + 2, 2, value & 0xFFFF);
        return;
    }
    write16(address, value >> 16);
    write16(address + 2, value);
}

// Instruction fetches are never logged: generated code makes no bus access
// for its instruction stream.
unsigned int m68k_read_immediate_16(unsigned int address) {
    if (verify_replay_active) [[unlikely]]
        return replay_fetch16(address);
    return read16(address);
}

unsigned int m68k_read_immediate_32(unsigned int address) {
    if (verify_replay_active) [[unlikely]] {
        const unsigned high = replay_fetch16(address);
        return high << 16 | replay_fetch16(address + 2);
    }
    const unsigned high = read16(address);
    return high << 16 | read16(address + 2);
}

// No replay check here, so disassembling uses up no record of the access log.
unsigned int m68k_read_disassembler_16(unsigned int address) { return read16(address); }
unsigned int m68k_read_disassembler_32(unsigned int address) { return cpu_read32(address); }
