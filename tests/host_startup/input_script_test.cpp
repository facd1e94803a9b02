/*
 * Checks a loader that turns lines such as "10-20 a+b" into items of a first frame, a last frame
 * and an input state, and the function that merges those items into the input of one frame. Most
 * tests write a script into a scratch directory, load it with stderr captured, and compare the
 * result, the message and the items with a table. The items live in the globals script_items and
 * script_item_count, and a load appends to them. They therefore have to be emptied between cases
 * as well as between tests. The later tests use other sources, such as pipes and endless streams,
 * and then apply loaded items frame by frame.
 */
#include "host/input_script.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/sanitizer/address_sanitizer.h"
#include "tests/common/address_space_limit.h"
#include "tests/host_startup/scratch_dir.h"

namespace {

using namespace std::string_literals;

// Both ends belong to the range. `last` may lie below `first`, because the loader keeps such an
// item and it then applies to no frame.
struct expected_item {
    int32_t first;
    int32_t last;
    input_state input;
};

// `text` is a std::string so that its length is explicit; `name` only labels failures through
// SCOPED_TRACE.
struct script_case {
    const char* name;
    std::string text;
    std::vector<expected_item> items;
};

// `items_kept` counts the items of the lines before the refused one. That line itself adds
// nothing, even when it begins with a good button.
struct refused_case {
    const char* name;
    std::string text;
    std::string expected_err; // PATH stands for the script path
    size_t items_kept;
};

input_state p1(uint8_t bits) { return input_state{bits, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }
input_state p2(uint8_t bits) { return input_state{0, bits, 0, 0, 0, 0, 0, 0, 0, 0}; }
// Sets one field by its position in the struct: 2 is start, 3 start2, 4 select, 5 select2, 6 coin,
// 7 coin2, 8 service and 9 test. This relies on input_state being ten single bytes in that order,
// so a change of its layout must be followed here.
input_state byte_at(int index) {
    input_state state{};
    reinterpret_cast<uint8_t*>(&state)[index] = 1;
    return state;
}

// Compares field by field, so a field added to input_state has to be added here and in describe()
// as well, or a difference in it goes unnoticed.
bool same_input(const input_state& a, const input_state& b) {
    return a.p1 == b.p1 && a.p2 == b.p2 && a.start == b.start && a.start2 == b.start2 &&
           a.select == b.select && a.select2 == b.select2 && a.coin == b.coin && a.coin2 == b.coin2 &&
           a.service == b.service && a.test == b.test;
}

// Comparing these texts instead of the structs makes a failed expectation print both states in
// readable form, for example "p1=38 p2=00 00000000" for a+b+right.
std::string describe(const input_state& s) {
    char text[80];
    std::snprintf(text, sizeof text, "p1=%02X p2=%02X %d%d%d%d%d%d%d%d", s.p1, s.p2, s.start, s.start2,
                  s.select, s.select2, s.coin, s.coin2, s.service, s.test);
    return text;
}

// Empties the global items on both sides of each test: before, so that nothing left over is
// counted, and after, so that tests outside this fixture also start with none.
class input_script : public testing::Test {
  protected:
    void SetUp() override { forget_items(); }
    void TearDown() override { forget_items(); }
    // The pointer and the count must be reset together, since a count without its array would send
    // the next reader through a null pointer. std::free accepts the null pointer of an empty list,
    // so calling this twice in a row is harmless.
    static void forget_items() {
        std::free(script_items);
        script_items = nullptr;
        script_item_count = 0;
    }

    // Writes `text` to script.txt, loads it and hands back what the load printed. It leaves
    // earlier items in place, so a caller that wants only the new ones calls forget_items() first.
    int load_text(const std::string& text, std::string* err) {
        dir_.write_text("script.txt", text);
        testing::internal::CaptureStderr();
        const int result = load_input_script(dir_.file("script.txt").c_str());
        *err = testing::internal::GetCapturedStderr();
        return result;
    }

    void expect_items(const std::vector<expected_item>& expected) {
        // A wrong count ends this function before the loop can index past the loaded items. It
        // does not end the calling test, so the remaining cases of a table still run.
        ASSERT_EQ(script_item_count, expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(script_items[i].first_frame, expected[i].first) << "item " << i;
            EXPECT_EQ(script_items[i].last_frame, expected[i].last) << "item " << i;
            EXPECT_EQ(describe(script_items[i].input), describe(expected[i].input)) << "item " << i;
        }
    }

    // Each script loads without a word and gives exactly its items.
    void expect_loads(const std::vector<script_case>& cases) {
        for (const script_case& c : cases) {
            SCOPED_TRACE(c.name);
            // Without this the items of the previous case would still stand in front of those of
            // this one.
            forget_items();
            std::string err;
            EXPECT_EQ(load_text(c.text, &err), 0);
            EXPECT_EQ(err, "");
            expect_items(c.items);
        }
    }

    // Each script is refused with exactly its line; the items of earlier lines stay.
    void expect_refused(const std::vector<refused_case>& cases) {
        for (const refused_case& c : cases) {
            SCOPED_TRACE(c.name);
            forget_items();
            std::string err;
            EXPECT_EQ(load_text(c.text, &err), -1);
            std::string expected = c.expected_err;
            // The real path is known only at run time. Each expected line must contain PATH: if
            // find() returned npos, replace() would throw std::out_of_range. Only the first
            // occurrence is replaced.
            expected.replace(expected.find("PATH"), 4, dir_.file("script.txt"));
            EXPECT_EQ(err, expected);
            EXPECT_EQ(script_item_count, c.items_kept);
        }
    }

    scratch_dir dir_;
};

// Puts each name on a line and a frame of its own, so a wrong bit is reported with the index of
// its row. select2 has no row, because the loader refuses it as a name.
TEST_F(input_script, every_button_name_sets_its_bit) {
    const struct {
        const char* word;
        input_state input;
    } table[] = {
        {"up", p1(0x01)},      {"down", p1(0x02)},      {"left", p1(0x04)},     {"right", p1(0x08)},
        {"a", p1(0x10)},       {"b", p1(0x20)},         {"c", p1(0x40)},        {"d", p1(0x80)},
        {"p2up", p2(0x01)},    {"p2down", p2(0x02)},    {"p2left", p2(0x04)},   {"p2right", p2(0x08)},
        {"p2a", p2(0x10)},     {"p2b", p2(0x20)},       {"p2c", p2(0x40)},      {"p2d", p2(0x80)},
        {"start", byte_at(2)}, {"start2", byte_at(3)},  {"select", byte_at(4)}, {"coin", byte_at(6)},
        {"coin2", byte_at(7)}, {"service", byte_at(8)}, {"test", byte_at(9)},
    };
    std::string text;
    std::vector<expected_item> expected;
    int frame = 0;
    for (const auto& row : table) {
        // The range form gives an item of exactly one frame: row 0 becomes "0-0 up" and is
        // expected as {0, 0}. A lone number would last six frames and overlap the following rows.
        text += std::to_string(frame) + "-" + std::to_string(frame) + " " + row.word + "\n";
        expected.push_back({frame, frame, row.input});
        ++frame;
    }
    std::string err;
    EXPECT_EQ(load_text(text, &err), 0);
    EXPECT_EQ(err, "");
    expect_items(expected);
}

TEST_F(input_script, line_forms) {
    // Built before the table: GCC 12 warns falsely about string sums inside a long initializer.
    // The line is read in pieces of 255 characters and "#" cuts only its own piece.
    const std::string comment_into_next_piece = "#" + std::string(254, 'x') + " 7 up\n";
    // The comment has 301 characters. Its first piece holds 255 of them, and the 46 left over are
    // read as a line without a frame number, which gives no item and no error.
    const std::string long_comment_of_text = "#" + std::string(300, 'x') + "\n1 d\n";
    // "coin" from character 250 to the end of the 255-character piece.
    std::string word_to_piece_end = "1 ";
    while (word_to_piece_end.size() < 251) word_to_piece_end += "up+";
    // The loop stops at 2 + 83 * 3 = 251 characters, and "coin" brings the line to exactly 255.
    // The last word thus touches the end of the piece, where a reader that is off by one would
    // lose its final letter.
    word_to_piece_end += "coin\n";
    // The 83 repeated "up" words set the same bit, so the expected state is just up and coin.
    input_state up_and_coin = byte_at(6);
    up_and_coin.p1 = 0x01;
    // A lone frame number N covers N to N + 5, so "100 start" ends at 105; near INT32_MAX that sum
    // saturates instead of wrapping to a negative frame. Joined buttons are ORed: a+b+right is
    // 0x10 | 0x20 | 0x08 = 0x38. In "-2-+3 d" the first minus is a sign and the second separates
    // the ends, giving -2 to 3. Empty parts around a plus are skipped, and a line without a
    // leading number or without a word is passed over silently.
    const std::vector<script_case> cases = {
        {"single frame lasts six frames", "100 start\n", {{100, 105, byte_at(2)}}},
        {"range of one frame", "200-200 coin\n", {{200, 200, byte_at(6)}}},
        {"buttons joined by plus", "10-20 a+b+right\n", {{10, 20, p1(0x38)}}},
        {"comment after the word", "50 up # hold up\n", {{50, 55, p1(0x01)}}},
        {"comment glued to the word", "50 up#down\n", {{50, 55, p1(0x01)}}},
        {"whole-line comment", "# 50 up\n", {}},
        {"trailing plus", "1 a+\n", {{1, 6, p1(0x10)}}},
        {"leading plus", "1 +a\n", {{1, 6, p1(0x10)}}},
        {"doubled plus", "1 a++b\n", {{1, 6, p1(0x30)}}},
        {"second word ignored", "5 up down\n", {{5, 10, p1(0x01)}}},
        {"blank, comment and word-only lines", "\n# nothing\nup\n   \n", {}},
        {"a number alone", "42\n", {}},
        {"carriage return before the line feed",
         "100 start\r\n3-4 p2a\r\n",
         {{100, 105, byte_at(2)}, {3, 4, p2(0x10)}}},
        {"leading blanks and signs", "  -2-+3 d\n\t+7 c\n", {{-2, 3, p1(0x80)}, {7, 12, p1(0x40)}}},
        {"word straight after the range", "10-20a\n", {{10, 20, p1(0x10)}}},
        {"last line without a line feed", "1 up\n2 down", {{1, 6, p1(0x01)}, {2, 7, p1(0x02)}}},
        {"last below first is kept", "30-10 b\n", {{30, 10, p1(0x20)}}},
        {"frame numbers saturate at 32 bits",
         "99999999999-99999999999 coin\n2147483647 test\n",
         {{INT32_MAX, INT32_MAX, byte_at(6)}, {INT32_MAX, INT32_MAX, byte_at(9)}}},
        {"negative frame numbers saturate at 32 bits", "-99999999999-0 a\n", {{INT32_MIN, 0, p1(0x10)}}},
        {"same item twice", "1 a+a\n", {{1, 6, p1(0x10)}}},
        {"comment past 255 characters goes on as a line", comment_into_next_piece, {{7, 12, p1(0x01)}}},
        {"comment past 255 characters of text only", long_comment_of_text, {{1, 6, p1(0x80)}}},
        {"a word runs to the end of its piece", word_to_piece_end, {{1, 6, up_and_coin}}},
    };
    expect_loads(cases);
}

// A byte-order mark is skipped only at the very start; LF, CR and CR LF each
// end one line.
TEST_F(input_script, byte_order_mark_and_line_ends) {
    // Kept as a separate string because a hex escape takes in every hex digit that follows:
    // written in one literal, "\xBF" before "1 up" would swallow the 1.
    const std::string bom = "\xEF\xBB\xBF";
    // 4 + 250 = 254 characters, the longest line whose end still belongs to the same piece. If CR
    // LF counted as two characters there, the following line would be disturbed.
    const std::string piece_254 = "1 up" + std::string(250, ' ');
    // A mark that is not at the start makes its line begin with something other than a number, so
    // "2 down" behind it gives no item, just as a line holding only a word does.
    const std::vector<script_case> cases = {
        {"mark before the first item", bom + "1 up\n2 down\n", {{1, 6, p1(0x01)}, {2, 7, p1(0x02)}}},
        {"mark alone", bom, {}},
        {"mark before a range", bom + "3-4 coin", {{3, 4, byte_at(6)}}},
        {"mark inside the file is text", "1 up\n" + bom + "2 down\n", {{1, 6, p1(0x01)}}},
        {"lone carriage returns",
         "1 up\r2 down\r3-3 a\r",
         {{1, 6, p1(0x01)}, {2, 7, p1(0x02)}, {3, 3, p1(0x10)}}},
        {"mixed line ends",
         "1 up\r\n2 down\r3 a\n4 b",
         {{1, 6, p1(0x01)}, {2, 7, p1(0x02)}, {3, 8, p1(0x10)}, {4, 9, p1(0x20)}}},
        {"mark and carriage returns", bom + "5 c\r6 d\r", {{5, 10, p1(0x40)}, {6, 11, p1(0x80)}}},
        {"carriage return ends a comment", "# note\r7 start\r", {{7, 12, byte_at(2)}}},
        {"254 characters and CR LF fit one piece",
         piece_254 + "\r\n2 down\r\n",
         {{1, 6, p1(0x01)}, {2, 7, p1(0x02)}}},
    };
    expect_loads(cases);
}

// Comments may hold any UTF-8 text, also a character that the 255-character
// pieces cut in two.
TEST_F(input_script, utf8_text_loads) {
    // "#" and 253 letters make 254 characters, so the first byte of the three-byte character is
    // the 255th and the other two open the next piece. The UTF-8 check has to carry its state
    // across that cut, or valid text would be refused.
    const std::string euro_across_pieces = "#" + std::string(253, 'x') + "\xE2\x82\xAC\n3 b\n";
    const std::vector<script_case> cases = {
        {"accents and symbols in comments",
         "1 up # caf\xC3\xA9 \xE2\x98\x95 \xF0\x9F\x8E\xAE\n2 a\n",
         {{1, 6, p1(0x01)}, {2, 7, p1(0x10)}}},
        // The first and last character of each length, and those beside the surrogates.
        {"every length of sequence at its ends",
         "# \xC2\x80 \xDF\xBF \xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBF \xF0\x90\x80\x80 "
         "\xF4\x8F\xBF\xBF\n1 up\n",
         {{1, 6, p1(0x01)}}},
        {"a character across the end of a piece", euro_across_pieces, {{3, 8, p1(0x20)}}},
        {"control characters are text", "1 up \x01\n\x7F\n", {{1, 6, p1(0x01)}}},
    };
    expect_loads(cases);
}

// Bytes that are no UTF-8 text stop the load with the line that holds them:
// before, a UTF-16 script was read as nothing, and a NUL byte cut its line
// short in silence.
TEST_F(input_script, text_that_is_not_utf8_is_refused) {
    // The s suffix keeps the NUL bytes; a plain literal converted to std::string would end at the
    // first one.
    const std::string utf16_le = std::string("\xFF\xFE") + "1\0 \0u\0p\0\n\0"s;
    // An octal escape takes up to three digits, so "\0001" is a NUL byte followed by the character
    // 1, the big-endian form of that digit.
    const std::string utf16_be = std::string("\xFE\xFF") + "\0001\0 \0u\0p\0\n"s;
    const std::string nul_in_word = "1 up\n2 coin\0+start\n"s;
    // The lead byte is the 255th character and the A that breaks its sequence comes first in the
    // next piece. The literals are split because A is a hex digit and would otherwise join the
    // escape.
    const std::string lead_at_piece_end = "#" + std::string(253, 'x') + "\xE2" + "A\n1 up\n";
    const std::string must = "; the script must be UTF-8 or ASCII text\n";
    // The message names the lead byte of a bad sequence, not the byte that broke it: E0 9F BF is
    // reported as E0, since after E0 the second byte must be at least A0. A line is checked as a
    // whole before its item is kept, so "1 up" followed by a NUL byte in its comment leaves 0
    // items, while a bad second line leaves the 1 item of the first.
    const std::vector<refused_case> cases = {
        {"UTF-16 little-endian", utf16_le, "error: PATH:1: a UTF-16 byte-order mark (FF FE)" + must, 0},
        {"UTF-16 big-endian", utf16_be, "error: PATH:1: a UTF-16 byte-order mark (FE FF)" + must, 0},
        {"UTF-16 without a mark", utf16_le.substr(2), "error: PATH:1: a NUL byte" + must, 0},
        {"a NUL byte in a word", nul_in_word, "error: PATH:2: a NUL byte" + must, 1},
        {"a NUL byte in a comment", "1 up # \0\n"s, "error: PATH:1: a NUL byte" + must, 0},
        {"Latin-1 in a comment", "1 up\n2 a # caf\xE9\n", "error: PATH:2: invalid UTF-8 (byte E9)" + must, 1},
        {"a continuation byte alone", "1 up\n\n3 \x80\n", "error: PATH:3: invalid UTF-8 (byte 80)" + must, 1},
        {"an overlong form", "# \xC0\xAF\n", "error: PATH:1: invalid UTF-8 (byte C0)" + must, 0},
        {"an overlong three-byte form", "# \xE0\x9F\xBF\n", "error: PATH:1: invalid UTF-8 (byte E0)" + must,
         0},
        {"an overlong four-byte form", "# \xF0\x8F\xBF\xBF\n",
         "error: PATH:1: invalid UTF-8 (byte F0)" + must, 0},
        {"a surrogate", "# \xED\xA0\x80\n", "error: PATH:1: invalid UTF-8 (byte ED)" + must, 0},
        {"past U+10FFFF", "# \xF4\x90\x80\x80\n", "error: PATH:1: invalid UTF-8 (byte F4)" + must, 0},
        {"a byte that starts nothing", "# \xF5\x80\x80\x80\n",
         "error: PATH:1: invalid UTF-8 (byte F5)" + must, 0},
        {"a sequence cut by the line end", "# \xE2\x82\n1 up\n",
         "error: PATH:1: invalid UTF-8 (byte E2)" + must, 0},
        {"a sequence cut by the end of the file", "1 up\n# \xE2\x82",
         "error: PATH:2: invalid UTF-8 (byte E2)" + must, 1},
        // Named at the line of its first byte, though the next piece breaks it.
        {"a sequence broken after the end of a piece", lead_at_piece_end,
         "error: PATH:1: invalid UTF-8 (byte E2)" + must, 0},
        // Only a whole mark is skipped; half of one is broken text.
        {"half a byte-order mark", "\xEF\xBB" + "1 up\n2 a\n"s,
         "error: PATH:1: invalid UTF-8 (byte EF)" + must, 0},
    };
    expect_refused(cases);
}

TEST_F(input_script, unknown_buttons_name_the_line) {
    // Built before the table: GCC 12 warns falsely about string sums inside a long initializer.
    const std::string long_word(250, 'a');
    // 2 + 250 = 252 characters fit in one piece, so the word reaches the message whole.
    const std::string long_word_line = "1 " + long_word + "\n";
    const std::string long_word_err = "PATH:1: unknown button '" + long_word + "'\n";
    const std::string long_line = std::string(255, ' ') + "7 bogus\n";
    // A line of exactly 255 characters fills a piece; its line end is a second, empty one.
    const std::string line_of_255 = "1 up" + std::string(251, ' ') + "\n2 Start\n";
    const std::string line_of_254 = "1 up" + std::string(250, ' ') + "\n2 Start\n";
    const std::string line_of_255_crlf = "1 up" + std::string(251, ' ') + "\r\n2 Start\r\n";
    const std::string line_of_254_crlf = "1 up" + std::string(250, ' ') + "\r\n2 Start\r\n";
    const std::vector<refused_case> cases = {
        {"range without a word", "100-200\n", "PATH:1: unknown button '-200'\n", 0},
        {"case-sensitive", "1 up\n2 Start\n", "PATH:2: unknown button 'Start'\n", 1},
        {"case-sensitive button", "1 A\n", "PATH:1: unknown button 'A'\n", 0},
        {"bad name after good ones", "1 up\n\n# c\n7 a+x+b\n", "PATH:4: unknown button 'x'\n", 1},
        {"select2 is no name", "1 select2\n", "PATH:1: unknown button 'select2'\n", 0},
        {"a word of 250 characters is named whole", long_word_line, long_word_err, 0},
        {"long line read in pieces", long_line, "PATH:2: unknown button 'bogus'\n", 0},
        {"line of 255 characters counts twice", line_of_255, "PATH:3: unknown button 'Start'\n", 1},
        {"line of 254 characters counts once", line_of_254, "PATH:2: unknown button 'Start'\n", 1},
        // Line numbers follow every kind of line end, after a byte-order mark too.
        {"counted after a byte-order mark",
         "\xEF\xBB\xBF"
         "1 Up\n",
         "PATH:1: unknown button 'Up'\n", 0},
        {"counted by lone carriage returns", "1 up\r\r2 down\r3 Start\r", "PATH:4: unknown button 'Start'\n",
         2},
        {"CR CR LF is two line ends", "1 up\r\r\n2 Start\n", "PATH:3: unknown button 'Start'\n", 1},
        {"CR LF after 255 characters is a piece of its own", line_of_255_crlf,
         "PATH:3: unknown button 'Start'\n", 1},
        {"CR LF after 254 characters is not", line_of_254_crlf, "PATH:2: unknown button 'Start'\n", 1},
        {"a name outside ASCII", "1 \xC3\xA9\n", "PATH:1: unknown button '\xC3\xA9'\n", 0},
    };
    expect_refused(cases);
}

TEST_F(input_script, unreadable_files) {
    // A directory can be opened for reading but not read, which reaches the second message instead
    // of "cannot open".
    std::filesystem::create_directory(dir_.file("folder"));
    const struct {
        std::string path;
        std::string expected_err;
    } cases[] = {
        {dir_.file("missing.txt"), "error: cannot open " + dir_.file("missing.txt") + "\n"},
        {dir_.file("folder"), "error: cannot read " + dir_.file("folder") + "\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(load_input_script(c.path.c_str()), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected_err);
        EXPECT_EQ(script_item_count, 0u);
    }
}

// A pipe is read like a file.
TEST_F(input_script, a_pipe_is_read_to_its_end) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string text = "1 up\r\n2-3 coin\n";
    // The load runs later on this same thread, so the text must fit in the pipe's buffer without a
    // reader; these few bytes do.
    ASSERT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // The reader sees the end of the pipe only once no writing end is open. Left open, this one
    // would make the load wait forever.
    close(ends[1]);
    // The loader takes a path, and /dev/fd/N names the open descriptor N. The test still owns that
    // descriptor and closes it after the load.
    const std::string path = "/dev/fd/" + std::to_string(ends[0]);
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_input_script(path.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    close(ends[0]);
    expect_items({{1, 6, p1(0x01)}, {2, 3, byte_at(6)}});
}

// Past 256 MB a script is refused: a regular file before it is read, an
// endless source once that much has come.
TEST_F(input_script, more_than_256_mb_is_too_large) {
    // 256 << 20 is 268435456 bytes. Exactly that many are accepted, and one more is refused.
    constexpr off_t limit = off_t{256} << 20;
    const std::string at_limit = dir_.file("at_limit.txt");
    const std::string past_limit = dir_.file("past_limit.txt");
    // The one at the limit is read whole: comment lines, since NUL bytes are
    // no text; the last one is cut short.
    const std::string comment_line = "#" + std::string(253, ' ') + "\n";
    {
        std::ofstream out(at_limit, std::ios::binary);
        const std::string first = "1 up\n";
        out << first;
        std::string lines;
        while (lines.size() < (1u << 20)) lines += comment_line;
        // `lines` holds whole comment lines, a little over 1 MB, so one block joins the next at a
        // line start. The last write takes only what is left, which makes the file exactly `limit`
        // bytes long.
        for (off_t left = limit - static_cast<off_t>(first.size()); left > 0;) {
            const off_t n = std::min<off_t>(left, static_cast<off_t>(lines.size()));
            out.write(lines.data(), n);
            left -= n;
        }
    }
    ASSERT_EQ(std::filesystem::file_size(at_limit), static_cast<uintmax_t>(limit));
    // Sparse, and never read.
    dir_.write_text("past_limit.txt", "1 up\n");
    // truncate() lengthens the file without writing data, so it is one byte past the limit at
    // almost no cost in disk space.
    ASSERT_EQ(truncate(past_limit.c_str(), limit + 1), 0);
    // `yes` adds the line feed itself, so substr drops the one in comment_line, and the quotes
    // keep the shell from treating "#" as its own comment. The stream is valid text without items,
    // so only its size can end the load.
    FILE* endless = popen(("yes '" + comment_line.substr(0, 254) + "'").c_str(), "r");
    ASSERT_NE(endless, nullptr);
    const std::string endless_path = "/dev/fd/" + std::to_string(fileno(endless));
    const struct {
        std::string path;
        int result;
        std::string expected_err;
        uint64_t items;
    } cases[] = {
        {at_limit, 0, "", 1},
        {past_limit, -1, "error: " + past_limit + " is too large\n", 0},
        {endless_path, -1, "error: " + endless_path + " is too large\n", 0},
        // An endless source of NUL bytes ends at the first.
        {"/dev/zero", -1, "error: /dev/zero:1: a NUL byte; the script must be UTF-8 or ASCII text\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The file at the limit leaves one item, which would otherwise be counted in the cases
        // after it.
        forget_items();
        testing::internal::CaptureStderr();
        EXPECT_EQ(load_input_script(c.path.c_str()), c.result);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected_err);
        EXPECT_EQ(script_item_count, c.items);
    }
    pclose(endless); // tr ends on the closed pipe
}

// Items that do not fit in memory end the load with an "error: " line, in a
// child whose address space may grow by only 4 MB: a million items take 12 MB.
TEST_F(input_script, items_that_do_not_fit_in_memory) {
#ifdef SKELWYN_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer's allocator stops the process on a failed allocation";
#endif
    std::string text;
    for (int i = 0; i < 1 << 20; ++i) text += "0 a\n";
    dir_.write_text("many.txt", text);
    const std::string path = dir_.file("many.txt");
    // The globals that the load fills belong to the child and are lost when it ends, so the lambda
    // checks them there and passes the verdict back as an exit code.
    const limited_run run = run_with_address_space_room(4 << 20, [&path] {
        const int result = load_input_script(path.c_str());
        // A count strictly between 0 and 1048576 shows that the load failed while storing items,
        // not before the first or after the last, and that the earlier ones were kept.
        return result == -1 && script_item_count > 0 && script_item_count < (1u << 20) ? 0 : 1;
    });
    // Zero means that the child ended by itself and was not killed by a signal, as it would be
    // after writing through a failed allocation.
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "error: out of memory reading " + path + "\n");
}

// load_text() replaces the script file but leaves the items alone, so both lines appear, in the
// order in which they were loaded.
TEST_F(input_script, loading_twice_appends) {
    std::string err;
    ASSERT_EQ(load_text("1 up\n", &err), 0);
    ASSERT_EQ(load_text("2 down\n", &err), 0);
    expect_items({{1, 6, p1(0x01)}, {2, 7, p1(0x02)}});
}

// Items may overlap, and each one whose range holds the frame adds its bits. Both ends count, and
// negative frames are ordinary ones: "-5--1" runs from -5 to -1.
TEST_F(input_script, frames_or_the_items_whose_range_holds_them) {
    std::string err;
    ASSERT_EQ(load_text("10-20 a\n"
                        "15-25 b+p2up\n"
                        "20 start+coin2\n"
                        "30-29 test\n"
                        "-5--1 service\n",
                        &err),
              0);
    // Frame 20 lies in three ranges, 10-20, 15-25 and 20-25, so p1 is 0x10 | 0x20 = 0x30, with p2
    // up, start and coin2 added. At 21 the first range is over and p1 drops to 0x20; at 26 nothing
    // is left.
    const struct {
        int64_t frame;
        input_state expected;
    } cases[] = {
        {-6, {}},
        {-1, byte_at(8)},
        {0, {}},
        {9, {}},
        {10, p1(0x10)},
        {14, p1(0x10)},
        {15, {0x30, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}},
        {20, {0x30, 0x01, 1, 0, 0, 0, 0, 1, 0, 0}},
        {21, {0x20, 0x01, 1, 0, 0, 0, 0, 1, 0, 0}},
        {25, {0x20, 0x01, 1, 0, 0, 0, 0, 1, 0, 0}},
        {26, {}},
        {29, {}}, // last frame below first: never applies
        {30, {}},
    };
    for (const auto& c : cases) {
        // A fresh state for each row is needed because applying only adds bits, and those of the
        // previous frame would stay.
        input_state state{};
        apply_input_script(c.frame, &state);
        EXPECT_EQ(describe(state), describe(c.expected)) << "frame " << c.frame;
    }
}

// The script adds to what the player holds: 0x80 | 0x01 gives 0x81, start comes from the script
// and the live coin remains. select2 is set directly in the item because no script word can set
// it.
TEST_F(input_script, live_input_stays_and_select2_is_never_touched) {
    std::string err;
    ASSERT_EQ(load_text("0-9 up+start\n", &err), 0);
    script_items[0].input.select2 = 1; // even a stray byte must not reach select2
    input_state state{};
    state.p1 = 0x80;
    state.coin = 1;
    apply_input_script(5, &state);
    EXPECT_TRUE(same_input(state, {0x81, 0, 1, 0, 0, 0, 1, 0, 0, 0})) << describe(state);
}

// A plain TEST, since it needs no scratch directory. It relies on the fixture's TearDown for an
// empty list, which the first assertion confirms, and on a state with mixed values, so that both a
// cleared and a newly set field would show.
TEST(input_script_empty, no_items_change_nothing) {
    ASSERT_EQ(script_item_count, 0u);
    input_state state{0x12, 0x34, 1, 0, 1, 1, 0, 1, 0, 1};
    const input_state before = state;
    apply_input_script(0, &state);
    EXPECT_TRUE(same_input(state, before));
}

} // namespace
