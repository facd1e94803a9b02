/*
 * Runs the crash fixture as a child process, once for each way of failing, and checks the signal
 * that ends it and the crash report it leaves on standard error. A test passes the mode to
 * run_fixture, and parse_report splits the captured text into what came before the report, the
 * crash line and the frames, innermost first. The line numbers expected in the frames are not
 * written here: marked_line looks up the markers in the fixture's source at run time, so that
 * source must be the one the executable was built from. The parameterised suites cover plain
 * faults, inlined code and aborts; the single tests cover long stacks, a build without an address
 * index and code outside any module.
 */
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "tests/runtime/program_process.h"

namespace {

// 1 MiB is used up after fewer than 256 calls of fixture_overflow, which holds a 4096-byte block
// in each frame, and is still ample for the 40 levels of deep_recursion.
constexpr uint64_t fixture_stack_bytes = 1 << 20;

// The fixture faulting in the way `mode` names, on a small stack.
program_result run_fixture(const std::string& mode, const char* fixture = CRASH_FIXTURE_PATH) {
    // The mode must be the only argument: the fixture exits with 2 for any other number of them
    // and with 3 when no mode matches.
    return run_program(fixture, {mode}, {}, {.stack = fixture_stack_bytes});
}

// Holds either form of a frame: file and line when the report could place the address in a source,
// displacement when it could only give an offset from a name.
struct frame_line {
    std::string function;
    std::string file;
    int line = 0; // 0 when the frame has no line information
    // The hex digits without their "0x", kept as text.
    std::string displacement;
};

struct crash_report {
    std::string crash_line;
    std::vector<frame_line> frames;
    std::string before; // whatever the program printed before the report
};

// Empty text is refused, so a line ending in a bare ":" or "+0x" does not pass as a frame.
bool all_of_class(const std::string& text, const char* digits) {
    return !text.empty() && text.find_first_not_of(digits) == std::string::npos;
}

// "  name  file:line" or "  name+0xdisplacement"; false for anything else.
bool parse_frame_line(const std::string& line, frame_line* frame) {
    if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ') return false;
    std::string body = line.substr(2);
    // Both searches run from the end because C++ names can contain colons themselves. For "main
    // a.cpp:12" the gap is at 4 and the colon at 11, which gives "main", "a.cpp" and 12.
    size_t gap = body.rfind("  ");
    size_t colon = body.rfind(':');
    // The colon has to lie beyond the gap by more than the two spaces, so the file name cannot be
    // empty, and only digits may follow it, so std::stoi gets a number.
    if (gap != std::string::npos && colon != std::string::npos && colon > gap + 2 &&
        all_of_class(body.substr(colon + 1), "0123456789")) {
        frame->function = body.substr(0, gap);
        frame->file = body.substr(gap + 2, colon - gap - 2);
        frame->line = std::stoi(body.substr(colon + 1));
        return !frame->function.empty();
    }
    // A name such as "ns::f+0x1a" has a colon but no gap, so it arrives here and splits into
    // "ns::f" and "1a".
    size_t plus = body.rfind("+0x");
    if (plus == std::string::npos || plus == 0 || !all_of_class(body.substr(plus + 3), "0123456789abcdef"))
        return false;
    frame->function = body.substr(0, plus);
    frame->displacement = body.substr(plus + 3);
    return true;
}

// Splits the fixture's standard error at the report and checks that every
// line after the crash line is a frame line and that the text ends with one.
crash_report parse_report(const std::string& err) {
    crash_report report;
    // The newline in front belongs to the report, which thus starts on a line of its own even
    // after unfinished output. It is left out of before, so a program that printed nothing gives
    // an empty string.
    size_t start = err.find("\n*** crash: ");
    EXPECT_NE(std::string::npos, start) << err;
    // EXPECT does not leave the function, and ASSERT cannot be used in one that returns a value,
    // so the return is explicit. Without it, back() could be called on an empty string.
    if (start == std::string::npos) return report;
    report.before = err.substr(0, start);
    EXPECT_EQ('\n', err.back()) << "the report ends with a whole line";
    std::istringstream lines(err.substr(start + 1));
    std::getline(lines, report.crash_line);
    for (std::string line; std::getline(lines, line);) {
        frame_line frame;
        if (!parse_frame_line(line, &frame)) ADD_FAILURE() << "not a frame line: '" << line << "'";
        // A line that fails to parse is still added, so the later frames keep their positions.
        report.frames.push_back(frame);
    }
    return report;
}

// The line of the fixture's statement marked "<kind>: <mode>".
int marked_line(const std::string& kind, const std::string& mode) {
    std::ifstream source(CRASH_FIXTURE_SOURCE);
    std::string text;
    // Lines count from 1, as in debug information. The slashes are part of the search so that
    // "call" does not match an "inline call" marker, whose comment starts with another word.
    for (int number = 1; std::getline(source, text); number++)
        if (text.find("// " + kind + ": " + mode) != std::string::npos) return number;
    ADD_FAILURE() << "no marker " << kind << ": " << mode;
    // No frame has a negative line, so the comparison that uses this fails as well.
    return -1;
}

// The bracket ends the name, so a longer name that merely starts the same is not accepted. Text in
// front is allowed, since the fixture's functions are printed with their enclosing namespace.
bool names(const frame_line& frame, const std::string& function) {
    return frame.function.find(function + "(") != std::string::npos;
}

bool ends_with(const std::string& text, const std::string& tail) {
    // The length is tested first because the unsigned subtraction would wrap for a text shorter
    // than the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// "*** crash: exception <signal as eight hex digits> at 0x<address>".
bool is_crash_line(const std::string& line, int signal_number) {
    char prefix[64];
    // SIGSEGV, 11 on Linux, appears as 0000000B.
    std::snprintf(prefix, sizeof prefix, "*** crash: exception %08X at 0x", signal_number);
    std::string head(prefix);
    // The order of the two conditions matters: substr throws when it starts past the end of the
    // text, and a matching head rules that out.
    return line.compare(0, head.size(), head) == 0 &&
           all_of_class(line.substr(head.size()), "0123456789abcdef");
}

void expect_killed_by(const program_result& run, int signal_number) {
    EXPECT_EQ(signal_number, run.signal) << "exit code " << run.exit_code;
}

struct fault_case {
    const char* mode;
    int signal_number;
    const char* function;
};

// GoogleTest finds this by argument lookup and prints the mode in its messages instead of the
// bytes of the struct.
void PrintTo(const fault_case& c, std::ostream* out) { *out << c.mode; }

class crash_faults : public ::testing::TestWithParam<fault_case> {};

TEST_P(crash_faults, names_the_faulting_function_and_line_then_dies_of_the_signal) {
    const fault_case& c = GetParam();
    program_result run = run_fixture(c.mode);
    expect_killed_by(run, c.signal_number);
    crash_report report = parse_report(run.err);
    EXPECT_TRUE(is_crash_line(report.crash_line, c.signal_number)) << report.crash_line;
    EXPECT_EQ("", report.before);
    // The faulting function, main, and at least one frame of the startup code that called main.
    ASSERT_GE(report.frames.size(), 3u) << run.err;
    EXPECT_LE(report.frames.size(), 32u);

    const frame_line& first = report.frames[0];
    EXPECT_TRUE(names(first, c.function)) << run.err;
    EXPECT_TRUE(ends_with(first.file, "crash_fixture.cpp")) << run.err;
    EXPECT_EQ(marked_line("fault", c.mode), first.line) << run.err;
    // The walk goes on into the caller, which is named at its call.
    EXPECT_EQ("main", report.frames[1].function) << run.err;
    EXPECT_TRUE(ends_with(report.frames[1].file, "crash_fixture.cpp")) << run.err;
    // A caller's frame holds the address after its call, which can already belong to the next
    // line; the report has to name the line of the call itself.
    EXPECT_EQ(marked_line("call", c.mode), report.frames[1].line) << run.err;
}

// The mode does three jobs: it is the fixture's argument, the name in both its markers and the
// name of the test, so it has to be spelt alike in all of them.
INSTANTIATE_TEST_SUITE_P(host_outputs, crash_faults,
                         ::testing::Values(fault_case{"null_write", SIGSEGV, "fixture_null_write"},
                                           fault_case{"divide", SIGFPE, "fixture_divide"},
                                           fault_case{"illegal", SIGILL, "fixture_illegal"},
                                           fault_case{"bus_error", SIGBUS, "fixture_bus_error"}),
                         [](const auto& info) { return std::string(info.param.mode); });

// main is printed without a parameter list, so the search for a name and a bracket would never
// find it.
bool is_function(const frame_line& frame, const std::string& function) {
    return function == "main" ? frame.function == "main" : names(frame, function);
}

// The marker's mode is separate from the case's because functions are shared: the inlined_call
// case faults in fixture_null_write, whose line is marked null_write.
struct expected_frame {
    const char* function;
    const char* marker_kind; // the frame names the fixture line marked "<kind>: <mode>"
    const char* marker_mode;
};

struct inlined_case {
    const char* mode;
    std::vector<expected_frame> frames; // the innermost frames, in order
};

void PrintTo(const inlined_case& c, std::ostream* out) { *out << c.mode; }

class crash_inlined : public ::testing::TestWithParam<inlined_case> {};

// Code inlined into a function is named by that function, at the line where
// the inlined code is called: never one function's name with another's line.
TEST_P(crash_inlined, names_the_function_it_was_inlined_into_at_the_call) {
    const inlined_case& c = GetParam();
    program_result run = run_fixture(c.mode);
    expect_killed_by(run, SIGSEGV);
    crash_report report = parse_report(run.err);
    // Only the innermost frames are listed in the case; those of the startup code below main are
    // not compared.
    ASSERT_GE(report.frames.size(), c.frames.size()) << run.err;
    for (size_t i = 0; i < c.frames.size(); i++) {
        const expected_frame& expected = c.frames[i];
        EXPECT_TRUE(is_function(report.frames[i], expected.function)) << "frame " << i << "\n" << run.err;
        EXPECT_TRUE(ends_with(report.frames[i].file, "crash_fixture.cpp")) << "frame " << i << "\n"
                                                                           << run.err;
        EXPECT_EQ(marked_line(expected.marker_kind, expected.marker_mode), report.frames[i].line)
            << "frame " << i << "\n"
            << run.err;
    }
}

// The first case has two inlined levels between the caller and the store, yet expects one frame,
// at the outer call. In the second a real call is made from inlined code, so fixture_null_write
// has its own frame and the inlined function between it and its host has none.
INSTANTIATE_TEST_SUITE_P(
    host_outputs, crash_inlined,
    ::testing::Values(inlined_case{"inlined_fault",
                                   {{"fixture_inlining_caller", "inline call", "inlined_fault"},
                                    {"main", "call", "inlined_fault"}}},
                      inlined_case{"inlined_call",
                                   {{"fixture_null_write", "fault", "null_write"},
                                    {"fixture_calling_through_inline", "inline call", "inlined_call"},
                                    {"main", "call", "inlined_call"}}}),
    [](const auto& info) { return std::string(info.param.mode); });

struct abort_case {
    const char* mode;
    const char* function;
    const char* file;         // where the function is defined
    // False for fatal_bad_entry, which is defined outside the fixture, where marked_line does not
    // look.
    bool marked;              // its aborting line carries a "fault:" marker
    const char* printed_tail; // how what the program printed before the report ends
};

void PrintTo(const abort_case& c, std::ostream* out) { *out << c.mode; }

class crash_aborts : public ::testing::TestWithParam<abort_case> {};

// Whatever aborts is reported like a fault, after its own message, and the
// process still dies of SIGABRT.
TEST_P(crash_aborts, are_reported_after_their_own_message_then_die_of_sigabrt) {
    const abort_case& c = GetParam();
    program_result run = run_fixture(c.mode);
    expect_killed_by(run, SIGABRT);
    crash_report report = parse_report(run.err);
    EXPECT_TRUE(is_crash_line(report.crash_line, SIGABRT)) << report.crash_line;
    // Only the end is compared, because what comes first can vary: an assertion message starts
    // with the program's name and the source position.
    EXPECT_TRUE(ends_with(report.before, c.printed_tail)) << report.before;
    // Every text ends with an empty tail, so the check above proves nothing for a case that should
    // print nothing.
    if (*c.printed_tail == '\0') {
        EXPECT_EQ("", report.before);
    }
    EXPECT_LE(report.frames.size(), 32u);
    // The walk starts in the C library's abort; the caller of abort follows.
    size_t at = 0;
    while (at < report.frames.size() && !names(report.frames[at], c.function)) at++;
    // Covers both a function that was not found, where at equals the number of frames, and one
    // with no caller after it; the frames at and at + 1 are read below.
    ASSERT_LT(at + 1, report.frames.size()) << run.err;
    // At least one C library frame must come before the function, as abort itself raises the
    // signal.
    EXPECT_GE(at, 1u) << run.err;
    EXPECT_TRUE(ends_with(report.frames[at].file, c.file)) << run.err;
    if (c.marked) {
        EXPECT_EQ(marked_line("fault", c.mode), report.frames[at].line) << run.err;
    } else {
        // Without a marker the exact line is unknown here; the frame must still have one.
        EXPECT_GT(report.frames[at].line, 0) << run.err;
    }
    EXPECT_EQ("main", report.frames[at + 1].function) << run.err;
    EXPECT_EQ(marked_line("call", c.mode), report.frames[at + 1].line) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    host_outputs, crash_aborts,
    ::testing::Values(
        abort_case{"abort", "fixture_abort", "crash_fixture.cpp", true, ""},
        abort_case{"assert", "fixture_assert", "crash_fixture.cpp", true, "Assertion `value == 0' failed.\n"},
        abort_case{"uncaught", "fixture_throw", "crash_fixture.cpp", true, "what():  nobody catches this\n"},
        abort_case{"bad_entry", "fatal_bad_entry", "exec/cpu_state.cpp", false,
                   "fatal: recompiled routine entered at $C0044C, which it does not contain\n"}),
    [](const auto& info) { return std::string(info.param.mode); });

TEST(crash_report, deep_stack_prints_the_32_innermost_frames) {
    // A depth of 40 makes 41 frames of fixture_recurse above main, more than the report prints:
    // frame 0 is the store's function, the other 31 are the recursion, and main is cut off.
    program_result run = run_fixture("deep_recursion");
    expect_killed_by(run, SIGSEGV);
    crash_report report = parse_report(run.err);
    EXPECT_TRUE(is_crash_line(report.crash_line, SIGSEGV)) << report.crash_line;
    ASSERT_EQ(32u, report.frames.size()) << run.err;
    EXPECT_TRUE(names(report.frames[0], "fixture_null_write")) << run.err;
    EXPECT_EQ(marked_line("fault", "null_write"), report.frames[0].line);
    for (size_t i = 1; i < 32; i++) {
        EXPECT_TRUE(names(report.frames[i], "fixture_recurse")) << "frame " << i;
        EXPECT_TRUE(ends_with(report.frames[i].file, "crash_fixture.cpp")) << "frame " << i;
    }
}

TEST(crash_report, stack_overflow_is_reported) {
    program_result run = run_fixture("overflow");
    // A handler cannot run on a stack that is used up, so getting a report at all shows that it
    // runs on another one.
    expect_killed_by(run, SIGSEGV);
    crash_report report = parse_report(run.err);
    EXPECT_TRUE(is_crash_line(report.crash_line, SIGSEGV)) << report.crash_line;
    ASSERT_EQ(32u, report.frames.size()) << run.err;
    // Only names are checked: the stack may run out at the call, in the prologue or at the store,
    // so the line is not fixed.
    for (size_t i = 0; i < 32; i++)
        EXPECT_TRUE(names(report.frames[i], "fixture_overflow")) << "frame " << i << "\n" << run.err;
}

// Units are found by their own ranges where the file has no address index:
// the copy without one gives the fixture's report, frame for frame.
TEST(crash_report, places_frames_without_an_address_index) {
    // For inlined_call the three are fixture_null_write, fixture_calling_through_inline and main;
    // for bad_entry they are fatal_bad_entry and main.
    const struct {
        const char* mode;
        size_t placed; // frames in the fixture's own sources, each with a line
    } cases[] = {{"inlined_call", 3}, {"bad_entry", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        program_result indexed = run_fixture(c.mode);
        program_result unindexed = run_fixture(c.mode, CRASH_FIXTURE_UNINDEXED_PATH);
        EXPECT_EQ(indexed.signal, unindexed.signal);
        crash_report expected = parse_report(indexed.err);
        crash_report report = parse_report(unindexed.err);
        // Stops here on different lengths, since the loop reads both lists with one index.
        ASSERT_EQ(expected.frames.size(), report.frames.size()) << indexed.err << unindexed.err;
        size_t placed = 0;
        for (size_t i = 0; i < report.frames.size(); i++) {
            const frame_line& want = expected.frames[i];
            const frame_line& got = report.frames[i];
            EXPECT_EQ(want.function, got.function) << "frame " << i << "\n" << unindexed.err;
            EXPECT_EQ(want.file, got.file) << "frame " << i << "\n" << unindexed.err;
            EXPECT_EQ(want.line, got.line) << "frame " << i << "\n" << unindexed.err;
            EXPECT_EQ(want.displacement, got.displacement) << "frame " << i << "\n" << unindexed.err;
            if (got.line > 0 &&
                (ends_with(got.file, "crash_fixture.cpp") || ends_with(got.file, "exec/cpu_state.cpp")))
                placed++;
        }
        // Two reports that both lacked line information would agree frame for frame, so the number
        // of placed frames is checked as well.
        EXPECT_EQ(c.placed, placed) << unindexed.err;
    }
}

TEST(crash_report, code_outside_any_module_prints_a_question_mark) {
    program_result run = run_fixture("anonymous_code");
    expect_killed_by(run, SIGSEGV);
    crash_report report = parse_report(run.err);
    unsigned long long page = 0;
    // The fixture prints the page address with %p; %llx accepts the leading "0x" when reading it
    // back.
    ASSERT_EQ(1, std::sscanf(report.before.c_str(), "anonymous code at %llx", &page)) << run.err;
    // The faulting instruction is the store after the four bytes of the prologue.
    char expected[64];
    // push rbp takes one byte and mov rbp, rsp three, so the store starts at page + 4. The address
    // changes from run to run, which is why the expected line is built here.
    std::snprintf(expected, sizeof expected, "*** crash: exception %08X at %p", SIGSEGV,
                  reinterpret_cast<void*>(page + 4));
    EXPECT_EQ(expected, report.crash_line);
    ASSERT_GE(report.frames.size(), 1u) << run.err;
    // The frame line is "?+0x0", which parse_frame_line splits like any name with a displacement.
    // Only this first frame is checked.
    EXPECT_EQ("?", report.frames[0].function);
    EXPECT_EQ("0", report.frames[0].displacement);
    EXPECT_EQ(0, report.frames[0].line);
}

} // namespace
