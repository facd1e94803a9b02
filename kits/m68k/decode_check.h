// Building the decode table and checking it (used by m68k_init and the tests).
#pragma once

namespace m68k_kit {

void build_decode_table();
// Builds the table on first use only.
void ensure_decode_table();
// Opcode words claimed by more than one registration (0 in a correct table).
int decode_conflicts();
// Opcode words that decode to an instruction rather than an exception.
int decoded_opcode_count();

} // namespace m68k_kit
