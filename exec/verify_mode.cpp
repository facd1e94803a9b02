/*
 * Checks translated code against the interpreter, one block at a time. The native routine runs
 * first under capture, which logs its bus accesses; then the registers are rewound and the
 * interpreter steps the same number of instructions, with its data accesses checked against that
 * log in order. Replayed writes are compared but not stored, so memory changes once. A differing
 * access or final register leads to a report on stderr, after which the native registers and cycle
 * count are put back. The replay state is global because the kit's memory callbacks reach it
 * without a context argument.
 */
#include "exec/verify_mode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "exec/interpreter_bridge.h"
#include "kits/m68k/m68k.h"

int32_t verify_replay_active;
// Borrowed from the capture buffer, which the next capture overwrites and may move.
const bus_access* replay_log;
uint64_t replay_length;
// Index of the next record to match. It moves on only when an access matches.
uint64_t replay_position;
// Counts past the 64 accesses that are kept, so the report must bound its index.
uint64_t replay_access_total;
int32_t replay_diverged;
char replay_message[256];
bus_access interpreter_accesses[64];
// Ring of the latest instruction addresses: step 50 overwrites the entry of step 2.
uint32_t replay_pcs[48];
uint64_t verify_block_total;
uint64_t verify_mismatch_total;

namespace {

// Later mismatches are still counted, but not printed.
constexpr uint64_t reported_mismatch_limit = 20;

uint8_t* register_block() { return reinterpret_cast<uint8_t*>(&cpu_state) + cpu_register_block_offset; }

// S set, interrupt mask 7 and Z set give $2000 + $0700 + $0004 = $2704.
uint16_t registers_sr(const cpu_registers& r) {
    return static_cast<uint16_t>(r.t_flag << 15 | r.s_flag << 13 | r.int_mask << 8 | r.x_flag << 4 |
                                 r.n_flag << 3 | r.z_flag << 2 | r.v_flag << 1 | r.c_flag);
}

// The PC is compared in 24 bits, so $01001000 matches $00001000.
bool registers_match(const cpu_registers& a, const cpu_registers& b) {
    return std::memcmp(a.d_regs, b.d_regs, sizeof a.d_regs) == 0 &&
           std::memcmp(a.a_regs, b.a_regs, sizeof a.a_regs) == 0 && (a.pc & 0xFFFFFF) == (b.pc & 0xFFFFFF) &&
           a.other_sp == b.other_sp && a.x_flag == b.x_flag && a.n_flag == b.n_flag && a.z_flag == b.z_flag &&
           a.v_flag == b.v_flag && a.c_flag == b.c_flag && a.s_flag == b.s_flag && a.int_mask == b.int_mask;
}

const char* access_kind(const bus_access& r) { return r.is_write ? "write" : "read"; }

void note_interpreter_access(uint8_t is_write, uint32_t size, uint32_t address, uint32_t value) {
    if (replay_access_total < 64)
        interpreter_accesses[replay_access_total] =
            bus_access{is_write, static_cast<uint8_t>(size), address, value};
    replay_access_total += 1;
}

// A word write of $1234 to $100000 becomes "W16 $100000=1234".
void format_access(char* text, size_t room, const bus_access& r) {
    std::snprintf(text, room, "%s%d $%06X=%X", r.is_write ? "W" : "R", r.size * 8, r.address, r.value);
}

} // namespace

// Copies raw bytes, so cpu_registers must keep the layout of the register block inside cpu_state.
cpu_registers cpu_registers_snapshot() {
    cpu_registers r;
    std::memcpy(&r, register_block(), cpu_register_block_size);
    return r;
}

void cpu_registers_restore(const cpu_registers& registers) {
    std::memcpy(register_block(), &registers, cpu_register_block_size);
}

// Native results stay in force: the replay only reports.
void verify_native_block(native_routine routine) {
    const cpu_registers start = cpu_registers_snapshot();
    // The difference after the run tells how many instructions the interpreter has to step.
    const uint64_t instructions_before = cpu_state.instruction_count;

    verify_capture_begin();
    routine();
    bus_access* log = nullptr;
    const uint64_t log_length = verify_capture_end(&log);

    // Must be saved here: both the rewind and the interpreter's hand-back overwrite cpu_state.
    const cpu_registers native = cpu_registers_snapshot();
    const int64_t native_cycles = cpu_state.cycle_count;
    const uint64_t n = cpu_state.instruction_count - instructions_before;

    // The rewind comes first because the hand-over copies the registers out of cpu_state.
    cpu_registers_restore(start);
    cpu_state_to_interpreter();
    // The hand-over has just raised the highest pending level, so this has to follow it.
    m68k_set_irq(0); // no interrupt during the replay
    replay_log = log;
    replay_length = log_length;
    replay_position = 0;
    replay_diverged = 0;
    replay_access_total = 0;
    verify_replay_active = 1;

    uint64_t i = 0;
    while (i < n) {
        if (m68k_is_stopped()) break;
        replay_pcs[i % 48] = m68k_get_reg(nullptr, M68K_REG_PC);
        i += 1;
        // A budget of one cycle is used up by the first instruction, so each call makes a single
        // step.
        m68k_execute(1);
    }

    verify_replay_active = 0;
    cpu_state_from_interpreter();
    const cpu_registers interp = cpu_registers_snapshot();

    // Catches an interpreter that made too few accesses. Without a divergence so far, each access
    // matched one record, so the position is also the number made: 3 against a log of 5, for
    // example.
    if (!replay_diverged && replay_position != replay_length) {
        replay_diverged = 1;
        std::snprintf(replay_message, sizeof replay_message, "interpreter made %zu accesses, native %zu",
                      static_cast<size_t>(replay_position), static_cast<size_t>(replay_length));
    }
    if (replay_diverged || !registers_match(native, interp))
        report_verify_mismatch(start.pc, n, native, interp, i);

    verify_block_total += 1;
    // The interpreter's results are dropped here, so the run continues as if only the native block
    // had run.
    cpu_registers_restore(native);
    cpu_state.cycle_count = native_cycles;
}

// Fetches read the memory as the native block left it; never logged.
uint16_t replay_fetch16(uint32_t address) {
    const uint32_t a = address & 0xFFFFFE;
    uint8_t* const* pages = verify_capture_active ? saved_read_pages : cpu_state.read_pages;
    const uint8_t* page = pages[a >> 16];
    // No slow path is called for an unmapped page; the fetch gives $FFFF.
    if (!page) return 0xFFFF;
    return static_cast<uint16_t>(page[a & 0xFFFF] << 8 | page[(a & 0xFFFF) + 1]);
}

// A word access ignores address bit 0, as the native side logs it.
uint32_t replay_check_read(uint32_t address, uint32_t size) {
    address &= size == 2 ? 0xFFFFFE : 0xFFFFFF;
    // Noted before the lookup, so the report lists interpreter reads with value 0.
    note_interpreter_access(0, size, address, 0);
    if (replay_position < replay_length) {
        const bus_access& r = replay_log[replay_position];
        if (!r.is_write && r.address == address && r.size == size) {
            replay_position += 1;
            return r.value;
        }
    }
    // Only the first divergence is described, as later ones may just follow from it.
    if (!replay_diverged) {
        replay_diverged = 1;
        if (replay_position < replay_length) {
            const bus_access& r = replay_log[replay_position];
            std::snprintf(replay_message, sizeof replay_message,
                          "interpreter read%d $%06X where native did %s%d $%06X", size * 8, address,
                          access_kind(r), r.size * 8, r.address);
        } else {
            std::snprintf(replay_message, sizeof replay_message,
                          "interpreter read%d $%06X after native's last access", size * 8, address);
        }
    }
    // The position has not moved, so the next access is tried against the same record. Register
    // differences reported after this may come from the 0.
    return 0;
}

void replay_check_write(uint32_t address, uint32_t size, uint32_t value) {
    address &= size == 2 ? 0xFFFFFE : 0xFFFFFF;
    note_interpreter_access(1, size, address, value);
    if (replay_position < replay_length) {
        const bus_access& r = replay_log[replay_position];
        // Unlike a read, a write must also agree in value.
        if (r.is_write && r.address == address && r.size == size && r.value == value) {
            replay_position += 1;
            return;
        }
    }
    if (!replay_diverged) {
        replay_diverged = 1;
        if (replay_position < replay_length) {
            const bus_access& r = replay_log[replay_position];
            std::snprintf(replay_message, sizeof replay_message,
                          "interpreter write%d $%06X=%X where native did %s%d $%06X=%X", size * 8, address,
                          value, access_kind(r), r.size * 8, r.address, r.value);
        } else {
            std::snprintf(replay_message, sizeof replay_message,
                          "interpreter write%d $%06X=%X after native's last access", size * 8, address,
                          value);
        }
    }
}

void report_verify_mismatch(uint32_t entry, uint64_t native_instructions, const cpu_registers& native,
                            const cpu_registers& interp, uint64_t replayed) {
    verify_mismatch_total += 1;
    if (verify_mismatch_total > reported_mismatch_limit) return;
    std::fprintf(stderr, "[verify] MISMATCH in block entered at $%06X (%llu instructions)\n", entry,
                 static_cast<unsigned long long>(native_instructions));
    if (replay_diverged) {
        std::fprintf(stderr, "  bus: %s\n", replay_message);
        // With 5 native and 7 interpreter accesses there are 7 rows, the last two with an empty
        // native column. The cap of 64 keeps the index inside interpreter_accesses.
        const uint64_t rows = std::min<uint64_t>(std::max(replay_length, replay_access_total), 64);
        for (uint64_t i = 0; i < rows; ++i) {
            char native_text[48] = "";
            char interp_text[48] = "";
            if (i < replay_length) format_access(native_text, sizeof native_text, replay_log[i]);
            if (i < replay_access_total)
                format_access(interp_text, sizeof interp_text, interpreter_accesses[i]);
            std::fprintf(stderr, "    native %-24s interp %s\n", native_text, interp_text);
        }
    }
    for (int r = 0; r < 8; ++r) {
        if (native.d_regs[r] != interp.d_regs[r])
            std::fprintf(stderr, "  D%d native %08X interp %08X\n", r, native.d_regs[r], interp.d_regs[r]);
        if (native.a_regs[r] != interp.a_regs[r])
            std::fprintf(stderr, "  A%d native %08X interp %08X\n", r, native.a_regs[r], interp.a_regs[r]);
    }
    if (native.pc != interp.pc) std::fprintf(stderr, "  PC native %06X interp %06X\n", native.pc, interp.pc);
    if (native.other_sp != interp.other_sp)
        std::fprintf(stderr, "  other SP native %08X interp %08X\n", native.other_sp, interp.other_sp);
    const uint16_t native_sr = registers_sr(native);
    const uint16_t interp_sr = registers_sr(interp);
    if (native_sr != interp_sr)
        std::fprintf(stderr, "  SR native %04X interp %04X (XNZVC)\n", native_sr, interp_sr);
    // Lists the latest steps, oldest first. After 100 steps k runs from 52 to 99, which reads ring
    // entries 4 to 47 and then 0 to 3.
    const uint64_t listed = std::min<uint64_t>(replayed, 48);
    for (uint64_t k = replayed - listed; k < replayed; ++k) {
        char text[256];
        const uint32_t address = replay_pcs[k % 48];
        m68k_disassemble(text, address, M68K_CPU_TYPE_68000);
        std::fprintf(stderr, "    %06X  %s\n", address, text);
    }
}
