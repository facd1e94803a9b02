// The running guide must keep up with the ROM set, the options and the script words.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "generated/game_data.h"

namespace {

// Reads the guide from the source tree, whose path is compiled in as a macro. A file that cannot
// be opened gives an empty string and no error, so a test that could pass on empty text must check
// for that itself.
std::string read_guide() {
    std::ifstream in(SKELWYN_SOURCE_DIR "/docs/running.md");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Takes the game's file names from the descriptor, so a file added there fails this test until the
// guide names it.
TEST(running_guide, names_every_rom_file_of_the_set) {
    const std::string guide = read_guide();
    ASSERT_FALSE(guide.empty());
    // The system files are not part of the game descriptor, so their names are listed here.
    std::vector<std::string> names = {"vtsys-e.rom", "vttext.rom", "vtsnd.rom", "vtzoom.rom"};
    const game_descriptor& d = tarrow_descriptor;
    for (const rom_load_entry& row : d.program_roms) {
        // Empty program slots are passed over, while the sprite pairs below end at the first one
        // without an even file.
        if (row.file_name) names.push_back(row.file_name);
    }
    for (const sprite_rom_pair& pair : d.sprite_rom_pairs) {
        if (!pair.even_file) break;
        names.push_back(pair.even_file);
        // Not tested for null: a pair with an even file must have an odd one, since a std::string
        // cannot be built from a null pointer.
        names.push_back(pair.odd_file);
    }
    names.push_back(d.fix_rom);
    names.push_back(d.sound_program_rom);
    for (const char* name : d.sample_roms) {
        if (name) names.push_back(name);
    }
    // Both backticks are required, so the name must stand alone as code in the guide.
    for (const std::string& name : names) EXPECT_NE(guide.find("`" + name + "`"), std::string::npos) << name;
}

TEST(running_guide, describes_every_option_button_and_variable) {
    const std::string guide = read_guide();
    // Kept by hand and not taken from the option parser: a new option, button or variable has to
    // be added here before the test can ask for it.
    const char* const words[] = {
        "--rom-path",
        "--bios-path",
        "--bios",
        "--headless",
        "--record",
        "--frames",
        "--screenshot",
        "--input",
        "--interp",
        "--verify",
        "--dump-misses",
        "--scale",
        "--fullscreen",
        "--wav",
        "--mute",
        "--help",
        "-h",
        "VT_PROFILE",
        "VT_RTC",
        "VT_AUDIO_TRACE",
        "up",
        "down",
        "left",
        "right",
        "a",
        "b",
        "c",
        "d",
        "p2up",
        "p2down",
        "p2left",
        "p2right",
        "p2a",
        "p2b",
        "p2c",
        "p2d",
        "start",
        "start2",
        "select",
        "coin",
        "coin2",
        "service",
        "test",
    };
    for (const char* word : words) {
        // Only the opening backtick is matched, so an option may be followed by its value inside
        // the same code span.
        EXPECT_NE(guide.find(std::string("`") + word), std::string::npos) << word;
    }
}

// The guide with each run of blanks and line ends as one space, so that a
// phrase may cross a line end.
std::string read_guide_as_one_line() {
    std::string text;
    for (const char c : read_guide()) {
        // The cast is needed because std::isspace is undefined for negative values, which bytes of
        // non-ASCII text can have where char is signed.
        const bool blank = std::isspace(static_cast<unsigned char>(c));
        // A blank is added only after a character that is not one, so "a", two spaces, a line end
        // and "b" become "a b". Blanks at the very start are dropped; one may remain at the end.
        if (!blank)
            text += c;
        else if (!text.empty() && text.back() != ' ')
            text += ' ';
    }
    return text;
}

// The cases where the program does what a reader would not guess.
TEST(running_guide, tells_the_limits_a_user_meets) {
    const std::string guide = read_guide_as_one_line();
    // Numbers and file names in some phrases come from the descriptor, so the guide must follow
    // when it changes. Shifting a size right by 20 turns bytes into MB: 33,554,432 becomes 32.
    const game_descriptor& d = tarrow_descriptor;
    const std::string second_program_file = std::string("`") + d.program_roms[1].file_name + "`";
    // A phrase must use single spaces, as the joined text does, and match it letter for letter.
    // The reason is printed when the phrase is not found.
    const struct {
        std::string phrase;
        const char* why;
    } cases[] = {
        {"pieces of at most 255 characters", "the script reader's buffer"},
        {"the rest of a longer comment is read as a line of its own", "a comment ends with its piece"},
        {"a line of exactly 255 characters fills one piece", "its line end counts as a line"},
        {"Only a build that carries translated routines has anything to list",
         "VT_PROFILE in the shipped build"},
        {"YEAR may be any number from -2147483648 to 2147483647", "VT_RTC years"},
        {"`unknown ED opcode: XX`", "the sound CPU's line for an undefined ED opcode"},
        {"paths of any length", "ROM directories"},
        {"`error: no display for the window; use --headless to run without one`",
         "a window run without a display"},
        {"they are set but empty, or the display they name cannot be opened",
         "the no-display line for an empty or unreachable DISPLAY"},
        {"all the pairs together fit the " + std::to_string(d.sprite_rom_size >> 20) + " MB sprite image",
         "sprite pairs: any size shared by both files, while the image holds them"},
        {"a short " + second_program_file + " and a short `vttext.rom` name only " + second_program_file,
         "the size checks wait for the program image"},
        {"the first one that fails prints only its own line (`error: cannot open PATH` for a missing one), "
         "without the `missing ROM files` line, and the ones after it are not tried",
         "the samples stop at the first that fails"},
        {"`--record /dev/null` is not refused but does not work", "ffmpeg finds no container for /dev/null"},
        {"is finishing its files (ffmpeg can take a while) is a first request too",
         "a stop while the run waits for ffmpeg gives ffmpeg half a second without progress"},
        {"Without a stop request the run waits for ffmpeg for as long as it takes",
         "no limit on the wait for a working ffmpeg"},
        {"A symbolic link is judged by the file it names", "the --record check follows links"},
    };
    for (const auto& c : cases) EXPECT_NE(guide.find(c.phrase), std::string::npos) << c.why;
}

TEST(running_guide, describes_the_program_in_its_own_terms) {
    const std::string guide = read_guide();
    // Without this check an empty guide would pass, since the loop below would find nothing to
    // object to.
    ASSERT_FALSE(guide.empty());
    // Searches on from one character past each hit, so each occurrence is looked at.
    for (size_t at = guide.find("Part "); at != std::string::npos; at = guide.find("Part ", at + 1)) {
        // "Part " has five characters, so at + 5 is the one after it. "Part 3" counts as numbered
        // and "Part of" does not. The length is tested first because the guide could end right
        // there.
        const bool numbered =
            at + 5 < guide.size() && std::isdigit(static_cast<unsigned char>(guide[at + 5]));
        EXPECT_FALSE(numbered) << "cites a numbered section: " << guide.substr(at, 12);
    }
}

} // namespace
