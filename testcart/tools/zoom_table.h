// The system zoom table: how a sprite column's lines pick their source rows.
#pragma once

#include <cstdint>
#include <vector>

namespace testcart {

inline constexpr int zoom_table_bytes = 0x10000;

// For vertical shrink vs, the 256 lines u of a column's upper half map evenly
// onto its first vs + 1 source lines; the entry is tile index << 4 | row.
constexpr uint8_t zoom_entry(int vs, int u) {
    const int source_line = u * (vs + 1) / 256;
    return static_cast<uint8_t>((source_line >> 4) << 4 | (source_line & 15));
}

std::vector<uint8_t> build_zoom_table();

} // namespace testcart
