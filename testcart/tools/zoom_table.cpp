/*
 * Tabulates zoom_entry for each shrink and line, storing line u at vs * 256 + u.
 */
#include "testcart/tools/zoom_table.h"

namespace testcart {

std::vector<uint8_t> build_zoom_table() {
    std::vector<uint8_t> table(zoom_table_bytes);
    for (int vs = 0; vs < 256; ++vs)
        for (int u = 0; u < 256; ++u) table[vs * 256 + u] = zoom_entry(vs, u);
    return table;
}

} // namespace testcart
