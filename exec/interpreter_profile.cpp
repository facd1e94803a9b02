// Instructions interpreted per stepped stretch, keyed by the stretch's first
// address, in a fixed open-addressing table.
#include "exec/run_statistics.h"

interpret_profile_slot interpret_profile[interpret_profile_slots];

// When every slot holds another address the credit is lost.
void profile_credit(uint32_t entry, uint64_t count) {
    uint32_t index = (entry * static_cast<uint32_t>(-1615)) & 0xFFF;
    for (uint32_t probe = 0; probe < interpret_profile_slots; ++probe) {
        interpret_profile_slot& slot = interpret_profile[index];
        if (slot.instructions == 0 || slot.address == entry) {
            slot.address = entry;
            slot.instructions += count;
            return;
        }
        index = (index + 1) % interpret_profile_slots;
    }
}
