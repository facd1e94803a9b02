#include "host/input_script.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

script_item* script_items = nullptr;
uint64_t script_item_count = 0;

namespace {

enum button_kind : uint8_t {
    kind_p1 = 1,
    kind_p2,
    kind_start,
    kind_start2,
    kind_select,
    kind_coin,
    kind_coin2,
    kind_service,
    kind_test,
};

struct script_button {
    const char* word;
    button_kind kind;
    uint8_t mask;
};

// Searched first row first; no word reaches select2.
// clang-format off
constexpr script_button script_button_table[] = {
    // word        kind          mask
    {"up",         kind_p1,      0x01},
    {"down",       kind_p1,      0x02},
    {"left",       kind_p1,      0x04},
    {"right",      kind_p1,      0x08},
    {"a",          kind_p1,      0x10},
    {"b",          kind_p1,      0x20},
    {"c",          kind_p1,      0x40},
    {"d",          kind_p1,      0x80},
    {"p2up",       kind_p2,      0x01},
    {"p2down",     kind_p2,      0x02},
    {"p2left",     kind_p2,      0x04},
    {"p2right",    kind_p2,      0x08},
    {"p2a",        kind_p2,      0x10},
    {"p2b",        kind_p2,      0x20},
    {"p2c",        kind_p2,      0x40},
    {"p2d",        kind_p2,      0x80},
    {"start",      kind_start,   0},
    {"start2",     kind_start2,  0},
    {"select",     kind_select,  0},
    {"coin",       kind_coin,    0},
    {"coin2",      kind_coin2,   0},
    {"service",    kind_service, 0},
    {"test",       kind_test,    0},
};
// clang-format on

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A "%ld" conversion: blanks, an optional sign, at least one digit. The value
// saturates at the 32-bit range of the frame fields instead of wrapping.
bool scan_number(const char*& text, int64_t* out) {
    const char* p = text;
    while (is_blank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;
    }
    value = negative ? -value : value;
    *out = value > INT32_MAX ? INT32_MAX : value;
    text = p;
    return true;
}

// A "%s" conversion: blanks, then every character up to the next blank, so a
// word may run to the end of its piece.
bool scan_word(const char* text, char* out) {
    while (is_blank(*text)) ++text;
    size_t length = 0;
    while (text[length] && !is_blank(text[length])) ++length;
    if (length == 0) return false;
    std::memcpy(out, text, length);
    out[length] = '\0';
    return true;
}

// "first-last word", else "first word" lasting six frames; false for any other line.
bool scan_line(const char* line, int64_t* first, int64_t* last, char* word) {
    const char* p = line;
    if (scan_number(p, first) && *p == '-') {
        const char* after_dash = p + 1;
        if (scan_number(after_dash, last) && scan_word(after_dash, word)) return true;
    }
    p = line;
    if (scan_number(p, first) && scan_word(p, word)) {
        *last = *first + 5;
        if (*last > INT32_MAX) *last = INT32_MAX;
        return true;
    }
    return false;
}

const script_button* find_button(const char* name) {
    for (const script_button& button : script_button_table) {
        if (std::strcmp(button.word, name) == 0) return &button;
    }
    return nullptr;
}

void apply_button(const script_button& button, input_state* input) {
    switch (button.kind) {
    case kind_p1: input->p1 |= button.mask; break;
    case kind_p2: input->p2 |= button.mask; break;
    case kind_start: input->start = 1; break;
    case kind_start2: input->start2 = 1; break;
    case kind_select: input->select = 1; break;
    case kind_coin: input->coin = 1; break;
    case kind_coin2: input->coin2 = 1; break;
    case kind_service: input->service = 1; break;
    case kind_test: input->test = 1; break;
    }
}

// Buttons are joined by "+"; empty names between plus signs are skipped.
// Returns the first unknown name (cut in place), or null when all are known.
const char* apply_button_word(char* word, input_state* input) {
    char* name = word;
    while (*name) {
        char* plus = std::strchr(name, '+');
        char* next = plus ? plus + 1 : name + std::strlen(name);
        if (plus) *plus = '\0';
        if (*name) {
            const script_button* button = find_button(name);
            if (!button) return name;
            apply_button(*button, input);
        }
        name = next;
    }
    return nullptr;
}

// A pipe or a device may be endless: past this the script is refused.
constexpr uint64_t max_script_bytes = uint64_t{256} << 20;
// A line longer than this arrives in pieces, each counted as a line.
constexpr size_t piece_chars = 255;

// The script's bytes with a count of how many were read, and where they
// stopped being UTF-8 text, if they did.
struct script_source {
    FILE* file = nullptr;
    uint64_t bytes_read = 0;
    size_t length = 0;
    size_t position = 0;
    unsigned char buffer[16384];
    // The UTF-8 sequence under way: continuation bytes still due, the range
    // of the next one, and its first byte with the line that holds it.
    int utf8_due = 0;
    unsigned char utf8_low = 0x80;
    unsigned char utf8_high = 0xBF;
    unsigned char utf8_lead = 0;
    int utf8_lead_line = 0;
    // Set once the bytes are no text: the line and what was found there.
    int fault_line = 0;
    char fault[48] = "";

    int next() {
        if (position == length) {
            length = std::fread(buffer, 1, sizeof buffer, file);
            position = 0;
            bytes_read += length;
            if (length == 0) return EOF;
        }
        return buffer[position++];
    }
    // The byte after a carriage return, kept unless it is a line feed.
    void skip_line_feed() {
        const int after = next();
        if (after != EOF && after != '\n') --position;
    }

    bool refuse(int line, const char* what) {
        fault_line = line;
        std::snprintf(fault, sizeof fault, "%s", what);
        return false;
    }
    bool refuse_utf8(int line, unsigned char byte) {
        char what[32];
        std::snprintf(what, sizeof what, "invalid UTF-8 (byte %02X)", byte);
        return refuse(line, what);
    }
    // False once the byte cannot belong to UTF-8 text: a NUL byte, a byte that
    // starts no sequence, or a sequence cut short or overlong.
    bool take_text_byte(unsigned char c, int line) {
        if (utf8_due > 0) {
            if (c < utf8_low || c > utf8_high) return refuse_utf8(utf8_lead_line, utf8_lead);
            --utf8_due;
            utf8_low = 0x80;
            utf8_high = 0xBF;
            return true;
        }
        if (c == 0) return refuse(line, "a NUL byte");
        if (c < 0x80) return true;
        // The second byte's range excludes overlong forms, surrogates and
        // code points past U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            utf8_due = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            utf8_due = 2;
            utf8_low = c == 0xE0 ? 0xA0 : 0x80;
            utf8_high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            utf8_due = 3;
            utf8_low = c == 0xF0 ? 0x90 : 0x80;
            utf8_high = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return refuse_utf8(line, c);
        }
        utf8_lead = c;
        utf8_lead_line = line;
        return true;
    }
    // At the end of the input a sequence may not be left open.
    bool text_ended() { return utf8_due == 0 || refuse_utf8(utf8_lead_line, utf8_lead); }
};

// fread fills the buffer to the end of the file or 16 KB, so a byte-order
// mark at the start is whole in it. A UTF-16 one is refused: read byte by
// byte, such a script would be nothing but unknown words and NUL bytes.
void skip_byte_order_mark(script_source& source) {
    if (source.next() == EOF) return;
    const unsigned char* b = source.buffer;
    source.position = 0;
    if (source.length >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) source.position = 3;
    if (source.length >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        std::snprintf(source.fault, sizeof source.fault, "a UTF-16 byte-order mark (%02X %02X)", b[0], b[1]);
        source.fault_line = 1;
    }
}

// The next piece, number `line`, without its line end: up to 255 characters,
// ended early by LF, CR or CR LF. A line end right after a full piece is a
// piece of its own. False at the end of the input, or at a byte that is no
// text (the source then holds the fault).
bool read_piece(script_source& source, char* piece, int line) {
    size_t length = 0;
    while (length < piece_chars) {
        const int c = source.next();
        if (c == EOF) {
            if (!source.text_ended() || length == 0) return false;
            break;
        }
        if (!source.take_text_byte(static_cast<unsigned char>(c), line)) return false;
        if (c == '\n') break;
        if (c == '\r') {
            source.skip_line_feed();
            break;
        }
        piece[length++] = static_cast<char>(c);
    }
    piece[length] = '\0';
    return true;
}

bool append_item(const script_item& item) {
    auto* grown =
        static_cast<script_item*>(std::realloc(script_items, (script_item_count + 1) * sizeof item));
    if (!grown) return false;
    script_items = grown;
    script_items[script_item_count++] = item;
    return true;
}

} // namespace

int load_input_script(const char* path) {
    FILE* file = std::fopen(path, "r");
    if (!file) {
        std::fprintf(stderr, "error: cannot open %s\n", path);
        return -1;
    }
    // A regular file too large is refused before it is read.
    struct stat info {};
    const bool too_large_file = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) &&
                                static_cast<uint64_t>(info.st_size) > max_script_bytes;
    script_source source;
    source.file = file;
    skip_byte_order_mark(source);
    char line[piece_chars + 1];
    int line_number = 0;
    while (!too_large_file && source.fault_line == 0 && read_piece(source, line, line_number + 1)) {
        if (source.bytes_read > max_script_bytes) break;
        ++line_number;
        if (char* comment = std::strchr(line, '#')) *comment = '\0';
        int64_t first = 0;
        int64_t last = 0;
        char word[piece_chars + 1];
        if (!scan_line(line, &first, &last, word)) continue;

        script_item item{};
        item.first_frame = static_cast<int32_t>(first);
        item.last_frame = static_cast<int32_t>(last);
        if (const char* unknown = apply_button_word(word, &item.input)) {
            std::fprintf(stderr, "%s:%d: unknown button '%s'\n", path, line_number, unknown);
            std::fclose(file);
            return -1;
        }
        if (!append_item(item)) {
            std::fprintf(stderr, "error: out of memory reading %s\n", path);
            std::fclose(file);
            return -1;
        }
    }
    // fopen accepts a directory and the first read fails; that is no empty script.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (source.fault_line != 0) {
        std::fprintf(stderr, "error: %s:%d: %s; the script must be UTF-8 or ASCII text\n", path,
                     source.fault_line, source.fault);
        return -1;
    }
    if (too_large_file || source.bytes_read > max_script_bytes) {
        std::fprintf(stderr, "error: %s is too large\n", path);
        return -1;
    }
    if (failed) {
        std::fprintf(stderr, "error: cannot read %s\n", path);
        return -1;
    }
    return 0;
}

void apply_input_script(int64_t frame, input_state* state) {
    for (uint64_t i = 0; i < script_item_count; ++i) {
        const script_item& item = script_items[i];
        if (frame < item.first_frame || frame > item.last_frame) continue;
        state->p1 |= item.input.p1;
        state->p2 |= item.input.p2;
        state->start |= item.input.start;
        state->start2 |= item.input.start2;
        state->select |= item.input.select;
        state->coin |= item.input.coin;
        state->coin2 |= item.input.coin2;
        state->service |= item.input.service;
        state->test |= item.input.test;
    }
}
