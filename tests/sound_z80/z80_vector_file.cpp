/*
 * Turns one gzip file into a list of test vectors, all or nothing for damaged content. A
 * bounds-checked cursor walks the decompressed bytes strictly front to back, and the body is
 * stored by column: one field for all the tests, then the next field. Final registers and final
 * memory bytes are stored as differences, so the initial state has to be decoded before them. A
 * short read in the body yields zeros instead of stopping, and the check at the end of decoding
 * rejects the file.
 */
#include "tests/sound_z80/z80_vector_file.h"

#include "tests/common/gzip_file.h"

#include <cstdio>

namespace {

// The register fields in file order, with their width in bytes.
struct field {
    uint16_t z80_vector_regs::*member;
    int width;
};
// The order here is the file layout. Both register passes walk this table, so a moved entry or a
// wrong width shifts everything read after it.
constexpr field fields[] = {
    {&z80_vector_regs::pc, 2},     {&z80_vector_regs::sp, 2},     {&z80_vector_regs::a, 1},
    {&z80_vector_regs::b, 1},      {&z80_vector_regs::c, 1},      {&z80_vector_regs::d, 1},
    {&z80_vector_regs::e, 1},      {&z80_vector_regs::f, 1},      {&z80_vector_regs::h, 1},
    {&z80_vector_regs::l, 1},      {&z80_vector_regs::i, 1},      {&z80_vector_regs::r, 1},
    {&z80_vector_regs::wz, 2},     {&z80_vector_regs::ix, 2},     {&z80_vector_regs::iy, 2},
    {&z80_vector_regs::af_alt, 2}, {&z80_vector_regs::bc_alt, 2}, {&z80_vector_regs::de_alt, 2},
    {&z80_vector_regs::hl_alt, 2}, {&z80_vector_regs::im, 1},     {&z80_vector_regs::iff1, 1},
    {&z80_vector_regs::iff2, 1},
};

constexpr uint8_t format_version = 1;

// Bytes of a decompressed file, with bounds checks: once a read runs past the
// end, `ok` stays false and every read gives 0.
struct cursor {
    // Held by reference: the bytes must outlive the cursor and the pointers that take() returns.
    const std::vector<uint8_t>& data;
    size_t pos = 0;
    bool ok = true;

    const uint8_t* take(size_t n) {
        // pos never passes the size, so the subtraction cannot wrap, while pos + n could for a
        // huge n. Testing ok first keeps a later, smaller read from succeeding after a failed one.
        if (!ok || n > data.size() - pos) {
            ok = false;
            return nullptr;
        }
        pos += n;
        return data.data() + pos - n;
    }
    uint8_t u8() {
        const uint8_t* p = take(1);
        return p ? *p : 0;
    }
    // `n` values of `width` bytes stored as byte planes: every low byte, then every high byte.
    std::vector<uint16_t> planes(size_t n, int width) {
        std::vector<uint16_t> values(n, 0);
        // With n = 2 and width = 2, the bytes 34 78 12 56 give 0x1234 and 0x5678.
        for (int plane = 0; plane < width; ++plane) {
            const uint8_t* p = take(n);
            if (!p) return values;
            for (size_t k = 0; k < n; ++k) values[k] |= uint16_t(p[k] << (8 * plane));
        }
        return values;
    }
    std::vector<uint8_t> bytes(size_t n) {
        const uint8_t* p = take(n);
        return p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>(n, 0);
    }
};

// Differences are added modulo the field's width: 0xFF + 0x01 is 0x00 for one byte, and 0xFFFF +
// 0x0002 is 0x0001 for two.
uint16_t wrap(int value, int width) { return uint16_t(value & (width == 1 ? 0xFF : 0xFFFF)); }

size_t sum(const std::vector<uint8_t>& counts) {
    size_t total = 0;
    for (uint8_t count : counts) total += count;
    return total;
}

// The initial or final memory lists. Addresses are stored as offsets from the
// initial PC; final bytes as the change from the initial byte at the same
// address (0 when the initial list lacks it).
void read_ram(cursor& c, std::vector<z80_vector>& tests, bool final_side) {
    std::vector<uint8_t> counts = c.bytes(tests.size());
    size_t total = sum(counts);
    std::vector<uint16_t> offsets = c.planes(total, 2);
    std::vector<uint8_t> values = c.bytes(total);
    size_t k = 0;
    // k runs on across the tests, because the lists of all tests lie end to end. After a short
    // read the loop is skipped, so no half-read list is stored.
    for (size_t t = 0; t < tests.size() && c.ok; ++t) {
        z80_vector& test = tests[t];
        auto& ram = final_side ? test.final.ram : test.initial.ram;
        for (int n = 0; n < counts[t]; ++n, ++k) {
            // An offset may wrap past the top of memory: PC 0xFFFE + 3 is address 0x0001.
            uint16_t address = wrap(offsets[k] + test.initial.regs.pc, 2);
            uint8_t value = values[k];
            if (final_side)
                for (const auto& [a, before] : test.initial.ram)
                    if (a == address) {
                        // Modulo 256: a byte of 0xFE before and a stored change of 0x03 give 0x01.
                        value = uint8_t(value + before);
                        break;
                    }
            ram.emplace_back(address, value);
        }
    }
}

bool decode(const std::vector<uint8_t>& data, std::vector<z80_vector>& tests) {
    cursor c{data};
    const uint8_t* magic = c.take(4);
    if (!magic || std::string(magic, magic + 4) != "Z80V" || c.u8() != format_version) return false;
    size_t prefix_length = c.u8();
    const uint8_t* prefix = c.take(prefix_length);
    size_t n = c.u8();
    n |= size_t(c.u8()) << 8;
    // The prefix pointer may be null until this check has passed.
    if (!c.ok || n == 0) return false;

    tests.assign(n, z80_vector{});
    char index[24];
    for (size_t k = 0; k < n; ++k) {
        std::snprintf(index, sizeof index, " %04zX", k);
        tests[k].name = std::string(prefix, prefix + prefix_length) + index;
    }
    for (const field& f : fields) {
        std::vector<uint16_t> values = c.planes(n, f.width);
        for (size_t k = 0; k < n; ++k) tests[k].initial.regs.*f.member = values[k];
    }
    for (const field& f : fields) {
        std::vector<uint16_t> deltas = c.planes(n, f.width);
        for (size_t k = 0; k < n; ++k)
            tests[k].final.regs.*f.member = wrap(tests[k].initial.regs.*f.member + deltas[k], f.width);
    }
    std::vector<uint8_t> tstates = c.bytes(n);
    for (size_t k = 0; k < n; ++k) tests[k].tstates = tstates[k];
    // The initial side goes first, since the final side looks up its bytes.
    read_ram(c, tests, false);
    read_ram(c, tests, true);

    std::vector<uint8_t> counts = c.bytes(n);
    size_t total = sum(counts);
    std::vector<uint16_t> addresses = c.planes(total, 2);
    std::vector<uint8_t> values = c.bytes(total), writes = c.bytes(total);
    size_t k = 0;
    for (size_t t = 0; t < n && c.ok; ++t)
        for (int j = 0; j < counts[t]; ++j, ++k)
            tests[t].ports.push_back({addresses[k], values[k], writes[k] != 0});
    // Leftover bytes count as damage too, so a layout mismatch that happens to stay in bounds is
    // still caught.
    return c.ok && c.pos == data.size();
}

} // namespace

bool read_z80_vector_file(const std::string& path, std::vector<z80_vector>& tests, std::string& error) {
    std::vector<uint8_t> data;
    if (!read_gzip_file(path, data, error)) return false;
    if (!decode(data, tests)) {
        error = "damaged vector file " + path;
        // Drops the partly filled tests that decoding leaves behind.
        tests.clear();
        return false;
    }
    return true;
}
