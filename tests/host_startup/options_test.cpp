/*
 * Checks parse_options and print_usage of the host program: which argument lists are accepted and
 * what record results, which are refused with -1 and the usage text on stderr, and which end the
 * process with exit code 0. Accepted lists are tested from a table whose rows state how the result
 * departs from a record of defaults. A command_line object owns the words and must outlive the
 * parsed record, because the record's texts point into its argument vector. The help cases do not
 * return to the caller, so they run as death tests in a child process.
 */
#include "host/options.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Compared character by character with stderr, so a change to the wording or spacing of the
// printed usage has to be made here as well. It holds for the program name "prog", which
// command_line puts in front of the arguments.
const char* const usage_text =
    "usage: prog [options]\n"
    "  --rom-path DIR        game ROM files (default: roms)\n"
    "  --bios-path DIR       system ROM files (default: the ROM path)\n"
    "  --bios FILE           system ROM (default: vtsys-e.rom, KVR Asia/Europe)\n"
    "  --headless            no window; run as fast as possible\n"
    "  --record FILE.mp4     pipe frames to ffmpeg\n"
    "  --frames N            stop after N frames\n"
    "  --screenshot N:FILE   save frame N as PNG (repeatable)\n"
    "  --input FILE          scripted input (see docs/running.md)\n"
    "  --interp              run everything in the interpreter\n"
    "  --verify              re-run every recompiled block in the interpreter and compare\n"
    "  --dump-misses FILE    write interpreted entry points for the recompiler\n"
    "  --scale N             window scale (default 3)\n"
    "  --fullscreen          fullscreen, 4:3 letterboxed\n"
    "  --wav FILE            write the audio to a WAV file\n"
    "  --mute                no sound from the window\n";

// Owns the words so that argv can point at them for the whole test.
struct command_line {
    std::vector<std::string> words;
    std::vector<char*> argv;

    explicit command_line(std::vector<std::string> arguments) : words(std::move(arguments)) {
        words.insert(words.begin(), "prog");
        // Addresses are taken only after the insert above: growing the vector can move the
        // strings, and short ones keep their characters inside the string object. For the same
        // reason words must not change later, and a copy of the whole object would still point at
        // the original's words.
        for (std::string& word : words) argv.push_back(word.data());
        // Ends the vector as main's argv ends. argc() leaves it out: {"--mute"} gives argc 2 and
        // three pointers.
        argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words.size()); }
};

// Replaces err with just what this one call printed. It suits only argument lists for which the
// parser returns; the help cases go through parse_and_report.
int parse(command_line& line, options* out, std::string* err) {
    testing::internal::CaptureStderr();
    const int result = parse_options(line.argc(), line.argv.data(), out);
    *err = testing::internal::GetCapturedStderr();
    return result;
}

// The quotes keep a null pointer apart from a text that reads null, and an empty text apart from
// both. As strings are compared, the expected record may use literals while the parsed one points
// into argv.
std::string text_or_null(const char* text) { return text ? std::string("\"") + text + "\"" : "null"; }

// Compares member by member, so screenshot slots past the count are ignored. A field added to
// options needs its own line here, or its value goes unchecked.
void expect_same_options(const options& actual, const options& expected) {
    EXPECT_EQ(text_or_null(actual.rom_path), text_or_null(expected.rom_path));
    EXPECT_EQ(text_or_null(actual.bios_path), text_or_null(expected.bios_path));
    EXPECT_EQ(text_or_null(actual.record_path), text_or_null(expected.record_path));
    EXPECT_EQ(text_or_null(actual.input_path), text_or_null(expected.input_path));
    EXPECT_EQ(text_or_null(actual.dump_misses_path), text_or_null(expected.dump_misses_path));
    EXPECT_EQ(text_or_null(actual.bios_file), text_or_null(expected.bios_file));
    EXPECT_EQ(text_or_null(actual.wav_path), text_or_null(expected.wav_path));
    EXPECT_EQ(actual.headless, expected.headless);
    EXPECT_EQ(actual.interpreter_only, expected.interpreter_only);
    EXPECT_EQ(actual.verify, expected.verify);
    EXPECT_EQ(actual.scale, expected.scale);
    EXPECT_EQ(actual.mute, expected.mute);
    EXPECT_EQ(actual.fullscreen, expected.fullscreen);
    EXPECT_EQ(actual.frames, expected.frames);
    // A wrong count returns from this function, so the loop below does not read slots the parser
    // never filled. The calling test goes on with its next row.
    ASSERT_EQ(actual.screenshot_count, expected.screenshot_count);
    for (int i = 0; i < expected.screenshot_count; ++i) {
        EXPECT_EQ(actual.screenshots[i].frame, expected.screenshots[i].frame) << "request " << i;
        EXPECT_EQ(text_or_null(actual.screenshots[i].path), text_or_null(expected.screenshots[i].path))
            << "request " << i;
    }
}

// What an empty command line gives. frames is -1 here, which keeps an explicit --frames 0
// distinguishable from no option at all.
options defaults() {
    options o{};
    o.rom_path = "roms";
    o.bios_path = "roms";
    o.bios_file = "vtsys-e.rom";
    o.scale = 3;
    o.frames = -1;
    return o;
}

struct accepted_case {
    const char* name;
    std::vector<std::string> arguments;
    std::function<void(options&)> change; // applied to the defaults
};

// Options that take a value consume the next word whatever it looks like, so --rom-path --headless
// sets a path and leaves the flag at 0. Numbers are read leniently: 7x2 gives 7, abc gives 0, and
// 99999999999 stops at the 32-bit maximum instead of being refused.
TEST(parse_options, accepted_command_lines_fill_the_record) {
    const std::vector<accepted_case> cases = {
        {"no arguments", {}, [](options&) {}},
        {"rom path also names the system directory",
         {"--rom-path", "a"},
         [](options& o) { o.rom_path = o.bios_path = "a"; }},
        {"separate system directory",
         {"--rom-path", "a", "--bios-path", "b"},
         [](options& o) {
             o.rom_path = "a";
             // An explicit system directory wins. Without one, as in the row before, --rom-path
             // sets both fields; --bios-path alone leaves the ROM path at its default.
             o.bios_path = "b";
         }},
        {"system directory alone", {"--bios-path", "b"}, [](options& o) { o.bios_path = "b"; }},
        {"every text option",
         {"--bios", "x.rom", "--record", "v.mp4", "--input", "s.txt", "--dump-misses", "m.txt", "--wav",
          "o.wav"},
         [](options& o) {
             o.bios_file = "x.rom";
             o.record_path = "v.mp4";
             o.input_path = "s.txt";
             o.dump_misses_path = "m.txt";
             o.wav_path = "o.wav";
         }},
        {"every flag",
         {"--headless", "--interp", "--verify", "--fullscreen", "--mute"},
         [](options& o) { o.headless = o.interpreter_only = o.verify = o.fullscreen = o.mute = 1; }},
        {"repeated flag changes nothing", {"--mute", "--mute"}, [](options& o) { o.mute = 1; }},
        {"frames 0", {"--frames", "0"}, [](options& o) { o.frames = 0; }},
        {"frames negative", {"--frames", "-3"}, [](options& o) { o.frames = -3; }},
        {"number with blanks and plus sign", {"--frames", "  +42"}, [](options& o) { o.frames = 42; }},
        {"digits up to the first other character", {"--scale", "7x2"}, [](options& o) { o.scale = 7; }},
        {"no digits read as 0", {"--scale", "abc"}, [](options& o) { o.scale = 0; }},
        {"huge number saturates", {"--frames", "99999999999"}, [](options& o) { o.frames = INT32_MAX; }},
        {"huge negative number saturates",
         {"--frames", "-99999999999"},
         [](options& o) { o.frames = INT32_MIN; }},
        {"later value replaces earlier", {"--scale", "2", "--scale", "4"}, [](options& o) { o.scale = 4; }},
        {"value taken even when it looks like an option",
         {"--rom-path", "--headless"},
         [](options& o) { o.rom_path = o.bios_path = "--headless"; }},
        {"help as a value is no help", {"--input", "--help"}, [](options& o) { o.input_path = "--help"; }},
        {"screenshot",
         {"--screenshot", "120:shot.png"},
         [](options& o) {
             o.screenshot_count = 1;
             o.screenshots[0] = {120, "shot.png"};
         }},
        {"screenshot path after the first colon",
         {"--screenshot", "5:a:b.png"},
         [](options& o) {
             o.screenshot_count = 1;
             // Only the first colon separates, so a path may itself hold colons.
             o.screenshots[0] = {5, "a:b.png"};
         }},
        {"screenshot without a number",
         {"--screenshot", "x.png:1"},
         [](options& o) {
             o.screenshot_count = 1;
             // The part before the colon, x.png, has no leading digits and counts as frame 0; the
             // 1 after it becomes the path.
             o.screenshots[0] = {0, "1"};
         }},
        {"screenshots keep their order",
         {"--screenshot", "3:a.png", "--screenshot", "3:b.png"},
         [](options& o) {
             o.screenshot_count = 2;
             o.screenshots[0] = {3, "a.png"};
             // A second request for frame 3 is kept next to the first, unlike --scale, where the
             // later value replaces the earlier.
             o.screenshots[1] = {3, "b.png"};
         }},
    };
    for (const accepted_case& c : cases) {
        SCOPED_TRACE(c.name);
        command_line line(c.arguments);
        options parsed;
        std::memset(&parsed, 0xAB, sizeof parsed); // parsing must clear what it does not set
        std::string err;
        EXPECT_EQ(parse(line, &parsed, &err), 0);
        EXPECT_EQ(err, "");
        // Built anew for each row, since change edits the record in place.
        options expected = defaults();
        c.change(expected);
        expect_same_options(parsed, expected);
    }
}

TEST(parse_options, texts_point_into_the_argument_vector) {
    command_line line({"--rom-path", "dir"});
    options parsed;
    std::string err;
    ASSERT_EQ(parse(line, &parsed, &err), 0);
    // Both sides are char pointers, so this compares addresses, not characters: the parser must
    // store the argument's own pointer. argv[2] is "dir", after "prog" and the option.
    EXPECT_EQ(parsed.rom_path, line.argv[2]);
    EXPECT_EQ(parsed.bios_path, line.argv[2]);
}

// Words are matched exactly and handled from left to right, so --bogus is refused before the -h
// behind it is seen. An option that needs a value is refused when it is the last word.
TEST(parse_options, refused_command_lines_print_the_usage) {
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"unknown word", {"--bogus"}},
        {"bare word", {"roms"}},
        {"-H is no option", {"-H"}},
        {"--Help is no option", {"--Help"}},
        {"--help=1 is no option", {"--help=1"}},
        {"equals form", {"--scale=2"}},
        {"combined short options", {"-hv"}},
        {"input as the last argument", {"--input"}},
        {"rom path as the last argument", {"--headless", "--rom-path"}},
        {"frames as the last argument", {"--frames"}},
        {"screenshot as the last argument", {"--screenshot"}},
        {"screenshot without a colon", {"--screenshot", "120"}},
        {"unknown word before -h", {"--bogus", "-h"}},
    };
    for (const auto& [name, arguments] : cases) {
        SCOPED_TRACE(name);
        command_line line(arguments);
        options parsed;
        std::string err;
        EXPECT_EQ(parse(line, &parsed, &err), -1);
        // An exact match: a refusal prints the usage alone, without a line naming the wrong word.
        EXPECT_EQ(err, usage_text);
    }
}

TEST(parse_options, sixty_four_screenshots_fit_and_a_sixty_fifth_is_refused) {
    std::vector<std::string> arguments;
    for (int i = 0; i < max_screenshots; ++i) {
        arguments.push_back("--screenshot");
        // Frame and path both follow from the index, so a slot that is swapped or overwritten
        // shows up: i = 7 gives 70:shot7.png.
        arguments.push_back(std::to_string(i * 10) + ":shot" + std::to_string(i) + ".png");
    }
    {
        command_line line(arguments);
        options parsed;
        std::string err;
        ASSERT_EQ(parse(line, &parsed, &err), 0);
        ASSERT_EQ(parsed.screenshot_count, max_screenshots);
        for (int i = 0; i < max_screenshots; ++i) {
            EXPECT_EQ(parsed.screenshots[i].frame, i * 10);
            EXPECT_STREQ(parsed.screenshots[i].path, ("shot" + std::to_string(i) + ".png").c_str());
        }
    }
    arguments.push_back("--screenshot");
    arguments.push_back("1000:last.png");
    command_line line(arguments);
    options parsed;
    std::string err;
    // One request too many refuses the whole command line; the extra one is not silently dropped.
    EXPECT_EQ(parse(line, &parsed, &err), -1);
    EXPECT_EQ(err, usage_text);
}

TEST(print_usage, prints_the_sixteen_lines_with_the_program_name) {
    testing::internal::CaptureStderr();
    print_usage("prog");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, usage_text);
    size_t lines = 0;
    for (char c : err) lines += c == '\n';
    // One usage line and fifteen options, each ended by a newline, the last one too.
    EXPECT_EQ(lines, 16u);
    // Every description starts in column 25.
    size_t start = err.find('\n') + 1;
    while (start < err.size()) {
        const size_t end = err.find('\n', start);
        const std::string option_line = err.substr(start, end - start);
        EXPECT_EQ(option_line.substr(0, 2), "  ") << option_line;
        // Index 24 is column 25 counted from 1. With the blank at index 23 it fixes where the
        // description begins: "  --scale N" has 11 characters, so 13 blanks follow.
        EXPECT_NE(option_line[24], ' ') << option_line;
        EXPECT_EQ(option_line[23], ' ') << option_line;
        start = end + 1;
    }
}

// Runs in the death test's child. It calls parse_options directly, because the capture in parse
// would take away the stderr text that EXPECT_EXIT matches. Exit code 3 differs from the expected
// 0, so a parser that returns cannot pass for one that exited.
void parse_and_report(std::vector<std::string> arguments) {
    command_line line(std::move(arguments));
    options parsed;
    parse_options(line.argc(), line.argv.data(), &parsed);
    std::exit(3); // reached only when the parser returned
}

TEST(parse_options_death, help_prints_the_usage_and_exits_with_0) {
    // In this style the child starts the test program afresh instead of continuing from a plain
    // fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string usage_start = "^usage: prog \\[options\\]\n  --rom-path DIR ";
    const std::vector<std::vector<std::string>> cases = {
        {"--help"},
        {"-h"},
        {"--verify", "-h"},
        {"--rom-path", "x", "--help", "--bogus"},
    };
    // In the last row --bogus comes after --help and is never reached, so the exit code is still
    // 0.
    for (const auto& arguments : cases) {
        EXPECT_EXIT(parse_and_report(arguments), testing::ExitedWithCode(0), usage_start);
    }
}

TEST(parse_options_death, help_output_is_the_whole_usage_text) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string pattern;
    // The usage text as a regular expression: escape its few special characters.
    for (const char* p = usage_text; *p; ++p) {
        // Turns [options] into \[options\]. The loop stops before the terminating zero, which
        // strchr would otherwise report as found.
        if (std::strchr("[](){}.*+?|^$\\", *p)) pattern += '\\';
        pattern += *p;
    }
    // The anchors make output before or after the usage text fail the match.
    EXPECT_EXIT(parse_and_report({"--help"}), testing::ExitedWithCode(0), "^" + pattern + "$");
}

} // namespace
