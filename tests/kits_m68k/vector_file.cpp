/*
 * Turns a decompressed vector file into test records by walking one cursor forward through nested,
 * size-prefixed blocks. A failed read marks the cursor as bad for good, so the parsers can read
 * several fields and check once afterwards. Magic numbers confirm the position at each block, and
 * the first mismatch ends the whole read.
 */
#include "tests/kits_m68k/vector_file.h"

#include "tests/common/gzip_file.h"

namespace {

// Little-endian fields of a decompressed buffer, with bounds checks.
struct cursor {
    // A reference, so the buffer must outlive the cursor.
    const std::vector<uint8_t>& data;
    size_t pos = 0;
    bool ok = true;

    // Takes 1 to 4 bytes, lowest first: 71 5D 3F 1A gives 0x1A3F5D71. Past the end it returns 0
    // and leaves the position alone.
    uint32_t u(int bytes) {
        if (!ok || pos + bytes > data.size()) {
            ok = false;
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(data[pos + i]) << (8 * i);
        pos += bytes;
        return v;
    }
    uint32_t u32() { return u(4); }
    // A block header: its byte size (not needed) and its magic number.
    bool expect(uint32_t magic) {
        u32();
        return u32() == magic && ok;
    }
};

bool read_state(cursor& c, vector_state& s) {
    if (!c.expect(0x01234567)) return false;
    for (uint32_t& r : s.regs) r = c.u32();
    s.prefetch[0] = c.u32();
    s.prefetch[1] = c.u32();
    uint32_t count = c.u32();
    // Each entry takes six bytes, so a count above the file size must be damage; refusing it here
    // avoids a huge allocation.
    if (!c.ok || count > c.data.size()) return false;
    s.ram.resize(count);
    for (auto& [address, word] : s.ram) {
        address = c.u32();
        word = static_cast<uint16_t>(c.u(2));
    }
    return c.ok;
}

bool read_test(cursor& c, vector_test& t) {
    size_t start = c.pos;
    uint32_t size = c.u32();
    if (c.u32() != 0xABC12367 || !c.ok) return false;
    if (!c.expect(0x89ABCDEF)) return false;
    uint32_t length = c.u32();
    if (!c.ok || c.pos + length > c.data.size()) return false;
    t.name.assign(reinterpret_cast<const char*>(c.data.data() + c.pos), length);
    c.pos += length;
    if (!read_state(c, t.initial) || !read_state(c, t.final)) return false;
    if (!c.expect(0x456789AB)) return false;
    t.cycles = c.u32();
    uint32_t count = c.u32();
    if (!c.ok || count > c.data.size()) return false;
    t.transactions.clear();
    for (uint32_t i = 0; i < count; ++i) {
        vector_transaction tr{};
        tr.kind = static_cast<uint8_t>(c.u(1));
        c.u32(); // cycles of this transaction
        // An idle entry is 5 bytes long, any other 25; reading the wrong length would shift all
        // that follows.
        if (tr.kind != 0) {
            c.u32(); // function code
            tr.address = c.u32();
            c.u32(); // data
            c.u32(); // uds
            c.u32(); // lds
        }
        t.transactions.push_back(tr);
    }
    // The size counts from its own field: a test at offset 8 with size 100 ends at 108. Parsing
    // may stop short of that end but not pass it.
    if (!c.ok || start + size > c.data.size() || c.pos > start + size) return false;
    c.pos = start + size;
    return true;
}

} // namespace

bool read_vector_file(const std::string& path, std::vector<vector_test>& tests, std::string& error) {
    std::vector<uint8_t> data;
    if (!read_gzip_file(path, data, error)) return false;
    cursor c{data};
    if (c.u32() != 0x1A3F5D71 || !c.ok) {
        error = "bad magic in " + path;
        return false;
    }
    uint32_t count = c.u32();
    // Cleared only once the header is accepted; after a damaged test, the ones read before it
    // remain in the vector.
    tests.clear();
    for (uint32_t i = 0; i < count; ++i) {
        vector_test t;
        if (!read_test(c, t)) {
            error = "damaged test " + std::to_string(i) + " in " + path;
            return false;
        }
        tests.push_back(std::move(t));
    }
    return true;
}
