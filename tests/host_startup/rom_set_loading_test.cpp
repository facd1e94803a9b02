/*
 * Runs load_rom_set on generated ROM files in a scratch directory and checks the status, the exact
 * stderr text and chosen bytes of the images. The expected messages fix three stages: the program,
 * system, sprite, fix and sound images are loaded first, then the size checks run, then the
 * samples are read, and a failure in one stage keeps the next from starting. Tests on the
 * miniature game call the loader with their own paths. The real_rom_set tests take theirs from
 * parse_options, relative to a working directory that the fixture changes and restores. Expected
 * bytes are generated again with pattern_bytes.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "generated/game_data.h"
#include "host/options.h"
#include "host/rom_loading.h"
#include "host/sanitizer/address_sanitizer.h"
#include "tests/common/address_space_limit.h"
#include "tests/host_startup/scratch_dir.h"

namespace {

// Expected as the last line when an image of the first stage cannot be opened or filled. The tests
// compare the whole captured text, so the line end belongs to it.
const char* const missing_line = "error: missing ROM files; see docs/running.md for the expected set\n";

// A miniature game: a 16-byte program, one 16-byte sprite pair, two samples.
game_descriptor tiny_game() {
    // The empty braces zero each slot not set below, so the tables hold null names after their
    // last used entry.
    game_descriptor d{};
    d.short_name = "tiny";
    d.title = "Tiny";
    // Exactly the size of p1.rom in write_tiny_game, so a file of 15 bytes is already too short.
    d.program_rom_size = 16;
    d.program_roms[0] = {"p1.rom", 0, 0, 16, 1};
    // The two sprite files give 8 bytes each, and 8 + 8 fills this image.
    d.sprite_rom_size = 16;
    d.sprite_rom_pairs[0] = {"c1.rom", "c2.rom"};
    d.fix_rom = "s1.rom";
    d.sound_program_rom = "m1.rom";
    d.sample_roms[0] = "v1.rom";
    d.sample_roms[1] = "v2.rom";
    return d;
}

// The system program gets 0x20004 bytes, four more than 128 KB, so that a test can see where the
// byte swap stops. The other three files have exactly the smallest size that the loader accepts.
// The name of the system program is a parameter because callers also load it under another name,
// such as custom.rom.
void write_system_files(const scratch_dir& dir, const std::string& sub, const std::string& bios_file) {
    dir.write(sub + "/" + bios_file, pattern_bytes(0x20004, 1));
    dir.write(sub + "/vttext.rom", pattern_bytes(0x20000, 2));
    dir.write(sub + "/vtsnd.rom", pattern_bytes(0x20000, 3));
    dir.write(sub + "/vtzoom.rom", pattern_bytes(0x10000, 4));
}

// Sizes follow tiny_game: 16 program bytes and two sprite files of 8. The fix, sound and sample
// files have lengths that all differ, so a size stored for the wrong image shows up.
void write_tiny_game(const scratch_dir& dir, const std::string& sub) {
    dir.write(sub + "/p1.rom", pattern_bytes(16, 5));
    dir.write(sub + "/c1.rom", pattern_bytes(8, 6));
    dir.write(sub + "/c2.rom", pattern_bytes(8, 7));
    dir.write(sub + "/s1.rom", pattern_bytes(64, 8));
    dir.write(sub + "/m1.rom", pattern_bytes(32, 9));
    dir.write(sub + "/v1.rom", pattern_bytes(24, 10));
    dir.write(sub + "/v2.rom", pattern_bytes(40, 11));
}

// Owns one loaded set. The destructor hands it to free_rom_set however the test ends, also after a
// refused load or an early return from a failed ASSERT. The functions here fill it through a
// pointer, so there is no copy whose destructor would free the same set again.
struct load_result {
    int status = 0;
    std::string err;
    rom_set set{};
    ~load_result() { free_rom_set(&set); }
};

// Keeps everything that the loader writes to stderr during this one call. GoogleTest allows one
// stderr capture at a time, so the capture must be ended before the next load starts, and nothing
// between the two calls may return early.
void load(load_result* out, const std::string& rom_path, const std::string& bios_path,
          const std::string& bios_file, const game_descriptor& d) {
    testing::internal::CaptureStderr();
    out->status = load_rom_set(rom_path.c_str(), bios_path.c_str(), bios_file.c_str(), &d, &out->set);
    out->err = testing::internal::GetCapturedStderr();
}

// Puts the scratch path in place of each DIR, so expected messages can be written before the
// directory exists. The search starts again from the front after each replacement and ends when no
// DIR is left, so the path itself must not contain those three letters.
std::string with_dirs(std::string text, const scratch_dir& dir) {
    for (size_t at; (at = text.find("DIR")) != std::string::npos;) text.replace(at, 3, dir.path());
    return text;
}

TEST(load_rom_set, loads_every_image_with_its_size) {
    scratch_dir dir;
    write_system_files(dir, "sys", "vtsys-e.rom");
    write_tiny_game(dir, "game");
    load_result r;
    load(&r, dir.file("game"), dir.file("sys"), "vtsys-e.rom", tiny_game());
    // A fatal check, because the lines below read through the image pointers, which a refused load
    // need not have set.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const rom_set& s = r.set;

    const auto p1 = pattern_bytes(16, 5);
    // The program is stored with the two bytes of each 16-bit word exchanged. i ^ 1 flips the
    // lowest bit of the index: byte 0 comes from file byte 1, byte 1 from 0, and byte 14 from 15.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(s.program[i], p1[i ^ 1]) << "program byte " << i;

    // Only the first 128 KB of the system program are swapped.
    const auto bios = pattern_bytes(0x20004, 1);
    EXPECT_EQ(s.system_rom_size, 0x20004u);
    EXPECT_EQ(s.system_rom[0], bios[1]);
    EXPECT_EQ(s.system_rom[1], bios[0]);
    // The last word inside the first 128 KB is still swapped: offsets 0x1FFFE and 0x1FFFF trade
    // places.
    EXPECT_EQ(s.system_rom[0x1FFFE], bios[0x1FFFF]);
    EXPECT_EQ(s.system_rom[0x1FFFF], bios[0x1FFFE]);
    // The four bytes from 0x20000 to 0x20003 lie past the swapped range and keep their file order.
    for (int i = 0x20000; i < 0x20004; ++i) EXPECT_EQ(s.system_rom[i], bios[i]) << "byte " << i;

    EXPECT_EQ(s.system_text_size, 0x20000u);
    // Six bytes are enough to know byte 5, since a pattern begins the same whatever its length.
    // The checks below use the same shortcut.
    EXPECT_EQ(s.system_text[5], pattern_bytes(6, 2)[5]);
    EXPECT_EQ(s.system_sound_size, 0x20000u);
    EXPECT_EQ(s.zoom_size, 0x10000u);
    // A pair is interleaved byte by byte: c1.rom supplies the even offsets and c2.rom the odd
    // ones.
    EXPECT_EQ(s.sprites[0], pattern_bytes(1, 6)[0]);
    EXPECT_EQ(s.sprites[1], pattern_bytes(1, 7)[0]);
    EXPECT_EQ(s.fix_size, 64u);
    EXPECT_EQ(s.sound_program_size, 32u);
    ASSERT_EQ(s.sample_count, 2);
    EXPECT_EQ(s.sample_sizes[0], 24u);
    EXPECT_EQ(s.sample_sizes[1], 40u);
    EXPECT_EQ(s.samples[1][3], pattern_bytes(4, 11)[3]);
    // The slot after the last sample stays null, in step with a sample_count of 2.
    EXPECT_EQ(s.samples[2], nullptr);
}

// Nothing is written to the scratch directory, so each open fails. Nine files are named in load
// order, and the hint comes once, at the end. The samples v1.rom and v2.rom do not appear, because
// they are not tried after a failure among the images.
TEST(load_rom_set, every_load_is_attempted_before_the_missing_line) {
    scratch_dir dir;
    load_result r;
    load(&r, dir.file("game"), dir.file("sys"), "vtsys-e.rom", tiny_game());
    EXPECT_EQ(r.status, -1);
    // c2.rom is named as well as c1.rom: a missing first file of a pair does not stop the second
    // from being tried.
    EXPECT_EQ(r.err, with_dirs("error: cannot open DIR/game/p1.rom\n"
                               "error: cannot open DIR/sys/vtsys-e.rom\n"
                               "error: cannot open DIR/sys/vttext.rom\n"
                               "error: cannot open DIR/sys/vtsnd.rom\n"
                               "error: cannot open DIR/sys/vtzoom.rom\n"
                               "error: cannot open DIR/game/c1.rom\n"
                               "error: cannot open DIR/game/c2.rom\n"
                               "error: cannot open DIR/game/s1.rom\n"
                               "error: cannot open DIR/game/m1.rom\n",
                               dir) +
                         missing_line);
}

// One way to spoil a complete tiny set, and the whole stderr text that must follow. The damage
// runs after all files are written, so a case changes only what it is about.
struct broken_set_case {
    const char* name;
    std::function<void(const scratch_dir&)> damage;
    std::string expected_err; // DIR stands for the scratch directory
};

// The table covers the three stages in turn. A failed image gives its own message, if it has one,
// and then the hint. Failed size checks are all reported, without the hint. A failed sample prints
// its own line and ends the load.
TEST(load_rom_set, refusals_and_their_messages) {
    // Returns a function to be run later, when the scratch directory of the case exists. It
    // captures only the pointer, so the name must outlive the table, as string literals do.
    const auto remove = [](const char* name) {
        return [name](const scratch_dir& dir) { std::filesystem::remove(dir.file(name)); };
    };
    // Writes the file anew with other content instead of cutting it. That is enough here, since
    // these cases look only at messages and not at bytes.
    const auto resize = [](const char* name, size_t size) {
        return [name, size](const scratch_dir& dir) { dir.write(name, pattern_bytes(size, 0x33)); };
    };
    const std::string missing = missing_line;
    const std::vector<broken_set_case> cases = {
        {"program ROM missing", remove("game/p1.rom"), "error: cannot open DIR/game/p1.rom\n" + missing},
        {"program ROM short", resize("game/p1.rom", 15),
         "error: p1.rom is smaller than the layout expects\n" + missing},
        {"system program missing", remove("sys/custom.rom"),
         "error: cannot open DIR/sys/custom.rom\n" + missing},
        {"system text missing", remove("sys/vttext.rom"),
         "error: cannot open DIR/sys/vttext.rom\n" + missing},
        {"system sound missing", remove("sys/vtsnd.rom"), "error: cannot open DIR/sys/vtsnd.rom\n" + missing},
        {"zoom missing", remove("sys/vtzoom.rom"), "error: cannot open DIR/sys/vtzoom.rom\n" + missing},
        {"sprite file missing", remove("game/c2.rom"), "error: cannot open DIR/game/c2.rom\n" + missing},
        {"sprite pair sizes differ", resize("game/c2.rom", 6), missing},
        {"fix ROM missing", remove("game/s1.rom"), "error: cannot open DIR/game/s1.rom\n" + missing},
        {"sound program missing", remove("game/m1.rom"), "error: cannot open DIR/game/m1.rom\n" + missing},
        {"system program one byte short", resize("sys/custom.rom", 0x1FFFF),
         "error: custom.rom is not a 128 KB system ROM\n"},
        {"system program short and text missing",
         [](const scratch_dir& dir) {
             // An empty file still opens, so only its size check could object. With vttext.rom
             // gone the size checks are not reached, and the text file is the only one named.
             dir.write("sys/custom.rom", {});
             std::filesystem::remove(dir.file("sys/vttext.rom"));
         },
         "error: cannot open DIR/sys/vttext.rom\n" + missing},
        {"system text short", resize("sys/vttext.rom", 0x1FFFF), "error: DIR/sys/vttext.rom is too small\n"},
        {"system sound short", resize("sys/vtsnd.rom", 0x1FFFF), "error: DIR/sys/vtsnd.rom is too small\n"},
        {"zoom short", resize("sys/vtzoom.rom", 0xFFFF), "error: DIR/sys/vtzoom.rom is too small\n"},
        {"sound program empty", resize("game/m1.rom", 0), "error: DIR/game/m1.rom is too small\n"},
        {"system text and zoom short",
         [](const scratch_dir& dir) {
             // Both files are one byte under their minimum. The first failed check does not hide
             // the second.
             dir.write("sys/vttext.rom", pattern_bytes(0x1FFFF, 1));
             dir.write("sys/vtzoom.rom", pattern_bytes(0xFFFF, 1));
         },
         "error: DIR/sys/vttext.rom is too small\nerror: DIR/sys/vtzoom.rom is too small\n"},
        {"every size check fails",
         [](const scratch_dir& dir) {
             // Fails the five size checks in a single load, which fixes the order of their lines:
             // system program, text, sound, zoom, then sound program.
             dir.write("sys/custom.rom", pattern_bytes(0x1FFFF, 1));
             dir.write("sys/vttext.rom", {});
             dir.write("sys/vtsnd.rom", pattern_bytes(0x1FFFF, 1));
             dir.write("sys/vtzoom.rom", pattern_bytes(0xFFFF, 1));
             dir.write("game/m1.rom", {});
         },
         "error: custom.rom is not a 128 KB system ROM\n"
         "error: DIR/sys/vttext.rom is too small\n"
         "error: DIR/sys/vtsnd.rom is too small\n"
         "error: DIR/sys/vtzoom.rom is too small\n"
         "error: DIR/game/m1.rom is too small\n"},
        {"second sample missing", remove("game/v2.rom"), "error: cannot open DIR/game/v2.rom\n"},
        {"first sample missing", remove("game/v1.rom"), "error: cannot open DIR/game/v1.rom\n"},
        // The size checks wait for a whole program image and sprite image, and
        // the samples for the size checks.
        {"program ROM short and system text short",
         [](const scratch_dir& dir) {
             // 15 bytes cannot fill the 16-byte program image, so the load ends with the hint and
             // vttext.rom goes unmentioned, though it is short too.
             dir.write("game/p1.rom", pattern_bytes(15, 1));
             dir.write("sys/vttext.rom", pattern_bytes(0x1FFFF, 1));
         },
         "error: p1.rom is smaller than the layout expects\n" + missing},
        {"sprite pair sizes differ and zoom short",
         [](const scratch_dir& dir) {
             // Files of 8 and 6 bytes cannot be interleaved. This refusal has no line of its own,
             // so only the hint is expected, and the short zoom file is not reported.
             dir.write("game/c2.rom", pattern_bytes(6, 1));
             dir.write("sys/vtzoom.rom", pattern_bytes(0xFFFF, 1));
         },
         missing},
        {"system sound short and a sample missing",
         [](const scratch_dir& dir) {
             // The failed size check ends the load before the samples, so the missing v1.rom is
             // not named.
             dir.write("sys/vtsnd.rom", pattern_bytes(0x1FFFF, 1));
             std::filesystem::remove(dir.file("game/v1.rom"));
         },
         "error: DIR/sys/vtsnd.rom is too small\n"},
        {"both samples missing",
         [](const scratch_dir& dir) {
             // Samples are read in order and the first failure ends the load, so v2.rom is never
             // reached and only v1.rom is named.
             std::filesystem::remove(dir.file("game/v1.rom"));
             std::filesystem::remove(dir.file("game/v2.rom"));
         },
         "error: cannot open DIR/game/v1.rom\n"},
    };
    // Each case gets its own directory and a complete set, so the damage of one cannot reach the
    // next.
    for (const broken_set_case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        write_system_files(dir, "sys", "custom.rom");
        write_tiny_game(dir, "game");
        // Must come between writing the set and loading it: earlier, the files to remove would not
        // exist yet.
        c.damage(dir);
        load_result r;
        load(&r, dir.file("game"), dir.file("sys"), "custom.rom", tiny_game());
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(r.err, with_dirs(c.expected_err, dir));
    }
}

// Memory that runs out is told by its own line, not as missing files: in a
// child whose address space may grow by only 4 MB, a 16 MB image fails.
TEST(load_rom_set, out_of_memory_is_not_missing_files) {
#ifdef SKELWYN_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer's allocator stops the process on a failed allocation";
#endif
    // 16 of these are 16,777,216 bytes, four times the room that the child gets, while the images
    // of tiny_game need only a few hundred KB.
    constexpr uint32_t mib = 1 << 20;
    // Only the size of the image grows; p1.rom stays at 16 bytes. The expected text has no
    // complaint about a short file, so the failed allocation has to be reported instead of it.
    game_descriptor big_program = tiny_game();
    big_program.program_rom_size = 16 * mib;
    game_descriptor big_sprites = tiny_game();
    big_sprites.sprite_rom_size = 16 * mib;
    // Starts from the big sprite image and enlarges the program as well. Two lines are expected,
    // so a failed program image must not stop the sprite image from being tried.
    game_descriptor both_big = big_sprites;
    both_big.program_rom_size = 16 * mib;
    const struct {
        const char* name;
        const game_descriptor* game;
        const char* removed; // a file also missing, or null
        std::string expected_err;
    } cases[] = {
        {"program image", &big_program, nullptr, "error: out of memory for the program image\n"},
        {"sprite image", &big_sprites, nullptr, "error: out of memory for the sprite image\n"},
        {"both images", &both_big, nullptr,
         "error: out of memory for the program image\nerror: out of memory for the sprite image\n"},
        // The missing file is still named; the hint is left out all the same.
        {"a file missing besides", &big_sprites, "game/s1.rom",
         "error: out of memory for the sprite image\nerror: cannot open DIR/game/s1.rom\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        write_system_files(dir, "sys", "vtsys-e.rom");
        write_tiny_game(dir, "game");
        if (c.removed) std::filesystem::remove(dir.file(c.removed));
        // Both paths are built before the limited run, so the function run in the child has only
        // the load itself to do.
        const std::string game = dir.file("game");
        const std::string sys = dir.file("sys");
        const limited_run run = run_with_address_space_room(4 * mib, [&] {
            rom_set set{};
            // A GoogleTest failure recorded in a child process would not reach the parent, so the
            // result travels as the exit code: 0 when the load was refused as expected, 1 when it
            // was not.
            return load_rom_set(game.c_str(), sys.c_str(), "vtsys-e.rom", c.game, &set) == -1 ? 0 : 1;
        });
        // A signal here would mean that the child was killed, for instance by using an image whose
        // allocation had failed, and did not return from the load.
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.err, with_dirs(c.expected_err, dir));
    }
}

// The other side of the limits in the refusals above: 0x1FFFF bytes of system text are refused and
// 0x20000 load. The sound program needs at least one byte, while the fix ROM and a sample may be
// empty. The system program may also be longer than 128 KB, even by an odd byte.
TEST(load_rom_set, smallest_accepted_sizes) {
    const struct {
        const char* name;
        size_t size;
    } cases[] = {
        {"sys/vtsys-e.rom", 0x20000}, {"sys/vtsys-e.rom", 0x20001}, {"sys/vttext.rom", 0x20000},
        {"sys/vtsnd.rom", 0x20000},   {"sys/vtzoom.rom", 0x10000},  {"game/m1.rom", 1},
        {"game/s1.rom", 0},           {"game/v2.rom", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.size));
        scratch_dir dir;
        write_system_files(dir, "sys", "vtsys-e.rom");
        write_tiny_game(dir, "game");
        const auto content = pattern_bytes(c.size, 0x44);
        // Replaces the file of normal size that the helpers have just written.
        dir.write(c.name, content);
        load_result r;
        load(&r, dir.file("game"), dir.file("sys"), "vtsys-e.rom", tiny_game());
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        // Applies to the one row with an odd byte past 128 KB. EXPECT_EQ does not end the test, so
        // the status is tested again before the image is read.
        if (c.size == 0x20001 && r.status == 0) {
            EXPECT_EQ(r.set.system_rom[0x1FFFF], content[0x1FFFE]);
            EXPECT_EQ(r.set.system_rom[0x20000], content[0x20000]); // past 128 KB: untouched
        }
    }
}

// The list is what the load step reads: without any one of its files the set
// does not load, and with only its files it does.
TEST(rom_set_paths, lists_every_file_that_the_load_step_reads) {
    scratch_dir dir;
    write_system_files(dir, "sys", "custom.rom");
    write_tiny_game(dir, "game");
    const game_descriptor game = tiny_game();
    // The expected order is the one in which the loader names missing files, with the samples
    // last.
    const std::vector<std::string> paths =
        rom_set_paths(dir.file("game").c_str(), dir.file("sys").c_str(), "custom.rom", &game);
    EXPECT_EQ(paths, (std::vector<std::string>{
                         dir.file("game/p1.rom"), dir.file("sys/custom.rom"), dir.file("sys/vttext.rom"),
                         dir.file("sys/vtsnd.rom"), dir.file("sys/vtzoom.rom"), dir.file("game/c1.rom"),
                         dir.file("game/c2.rom"), dir.file("game/s1.rom"), dir.file("game/m1.rom"),
                         dir.file("game/v1.rom"), dir.file("game/v2.rom")}));

    // Collects what is really on disk, to compare with the list in both directions: a file that
    // was written but not listed fails the check, and so does a listed file that was not written.
    std::vector<std::string> present;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (entry.is_regular_file()) present.push_back(entry.path().string());
    }
    // A sorted copy is needed because a directory is walked in no fixed order, while paths must
    // keep its own order for the loop below.
    std::vector<std::string> listed = paths;
    std::sort(present.begin(), present.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(present, listed);
    {
        load_result whole;
        load(&whole, dir.file("game"), dir.file("sys"), "custom.rom", game);
        EXPECT_EQ(whole.status, 0) << whole.err;
    }
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // Moves one file aside and puts it back at the end of the pass, so each load lacks exactly
        // one file. The status check in between is not fatal, so the file is returned even when
        // the check fails.
        std::filesystem::rename(path, path + ".away");
        load_result r;
        load(&r, dir.file("game"), dir.file("sys"), "custom.rom", game);
        EXPECT_EQ(r.status, -1);
        std::filesystem::rename(path + ".away", path);
    }
}

// The real descriptor, read from the default "roms" directory of the working directory.
class real_rom_set : public testing::Test {
  protected:
    // Makes the scratch directory the working directory, so that the relative default "roms" leads
    // to the files written here. The working directory belongs to the whole process, so the old
    // one is saved first. The file names and sizes suit tarrow_descriptor: program files of 1 MB
    // and 2 MB, eight sprite files and three samples.
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        write_system_files(dir_, "roms", "vtsys-e.rom");
        dir_.write("roms/563-p1.p1", pattern_bytes(0x100000, 1));
        dir_.write("roms/563-p2.sp2", pattern_bytes(0x200000, 2));
        for (int i = 1; i <= 8; ++i) {
            // For i = 3 this gives roms/563-c3.c3. All eight files have the same content, so tests
            // that must tell them apart write their own.
            dir_.write("roms/563-c" + std::to_string(i) + ".c" + std::to_string(i), pattern_bytes(256, 3));
        }
        dir_.write("roms/563-s1.s1", pattern_bytes(0x20000, 4));
        dir_.write("roms/563-m1.m1", pattern_bytes(0x20000, 5));
        for (int i = 1; i <= 3; ++i) {
            dir_.write("roms/563-v" + std::to_string(i) + ".v" + std::to_string(i), pattern_bytes(512, 6));
        }
    }
    // GoogleTest calls this even after a fatal failure in the test, and before dir_ is destroyed,
    // so the process does not stay in the scratch directory.
    void TearDown() override { std::filesystem::current_path(previous_); }

    // Goes through parse_options, so paths that a test does not give get the program's real
    // defaults. An ASSERT can only return from a function without a result, which is why the
    // result goes out through a pointer.
    void load_with(std::vector<std::string> words, load_result* out) {
        words.insert(words.begin(), "prog");
        std::vector<char*> argv;
        // The pointers are taken after "prog" is inserted, because the insertion may move the
        // strings. They point into words, which lives until the load is over.
        for (std::string& word : words) argv.push_back(word.data());
        options o;
        ASSERT_EQ(parse_options(static_cast<int>(argv.size()), argv.data(), &o), 0);
        load(out, o.rom_path, o.bios_path, o.bios_file, tarrow_descriptor);
    }

    scratch_dir dir_;
    std::filesystem::path previous_;
};

TEST_F(real_rom_set, default_directories_load_the_whole_set) {
    load_result r;
    load_with({}, &r);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.set.sample_count, 3);
    // The two program files, byte-swapped, back to back in the 3 MB image.
    EXPECT_EQ(r.set.program[0], pattern_bytes(2, 1)[1]);
    // The first file fills 1 MB, so the second starts at 0x100000. After the swap its first byte
    // stands at the odd offset 0x100001.
    EXPECT_EQ(r.set.program[0x100001], pattern_bytes(1, 2)[0]);
    // 8 x 256 bytes of sprites fill 2 KB of the 32 MB image; the rest is zero.
    EXPECT_EQ(r.set.sprites[0x7FF], pattern_bytes(256, 3)[255]);
    EXPECT_EQ(r.set.sprites[0x800], 0);
    // 0x1FFFFFF is the last byte of the 32 MB image.
    EXPECT_EQ(r.set.sprites[0x1FFFFFF], 0);
}

// A pair's two files may have any size they share, 4 MB or more, while all the
// pairs fit the 32 MB image; each pair follows the one before it.
TEST_F(real_rom_set, sprite_pairs_of_any_shared_size_load_while_the_image_holds_them) {
    // In the second case the sizes add up to 5 + 5 + 3 + 3 = 16 MB on each side of the pairs, and
    // twice that is exactly 32 MB. One more byte in each file of the last pair goes two bytes past
    // the end.
    constexpr size_t mib = size_t{1} << 20;
    const struct {
        const char* name;
        size_t sizes[4]; // of each file of pairs 1 to 4
        bool loads;
    } cases[] = {
        {"a pair of 5 MB files", {5 * mib, 256, 256, 256}, true},
        {"uneven pairs that fill the image", {5 * mib, 5 * mib, 3 * mib, 3 * mib}, true},
        {"a byte a file past the image", {5 * mib, 5 * mib, 3 * mib, 3 * mib + 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes all eight files in each case, so no size is left over from the one before. Pair 0
        // covers files 1 and 2, pair 3 files 7 and 8. The second pattern argument runs from 0x10
        // to 0x80, a different one for each file.
        for (int pair = 0; pair < 4; ++pair) {
            for (int file = 1; file <= 2; ++file) {
                const std::string n = std::to_string(2 * pair + file);
                dir_.write("roms/563-c" + n + ".c" + n,
                           pattern_bytes(c.sizes[pair], uint8_t(0x10 * (2 * pair + file))));
            }
        }
        load_result r;
        load_with({}, &r);
        // The files are all there and match in size, so no single file is named and only the hint
        // appears.
        if (!c.loads) {
            EXPECT_EQ(r.status, -1);
            EXPECT_EQ(r.err, missing_line);
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        // Offset of the current pair in the image. It grows by both files: after a first pair of 5
        // MB files it is 10 MB.
        size_t start = 0;
        for (int pair = 0; pair < 4; ++pair) {
            const size_t size = c.sizes[pair];
            const auto even = pattern_bytes(size, uint8_t(0x10 * (2 * pair + 1)));
            const auto odd = pattern_bytes(size, uint8_t(0x10 * (2 * pair + 2)));
            EXPECT_EQ(r.set.sprites[start], even[0]) << "pair " << pair + 1;
            EXPECT_EQ(r.set.sprites[start + 1], odd[0]) << "pair " << pair + 1;
            // The last two bytes of a pair are the final bytes of its even and odd files. With
            // files of 256 bytes these are offsets 510 and 511 from start.
            EXPECT_EQ(r.set.sprites[start + 2 * size - 2], even[size - 1]) << "pair " << pair + 1;
            EXPECT_EQ(r.set.sprites[start + 2 * size - 1], odd[size - 1]) << "pair " << pair + 1;
            start += 2 * size;
        }
        // When the pairs fill the image, start equals its size, and reading there would run past
        // the end.
        if (start < tarrow_descriptor.sprite_rom_size) {
            EXPECT_EQ(r.set.sprites[start], 0) << "the rest is empty";
        }
    }
}

// The message repeats the path as the program was given it, here the relative default, and not the
// full scratch path. The hint is absent because samples come after the image stage.
TEST_F(real_rom_set, missing_second_sample_names_its_default_path) {
    std::filesystem::remove(dir_.file("roms/563-v2.v2"));
    load_result r;
    load_with({}, &r);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.err, "error: cannot open roms/563-v2.v2\n");
}

// Without --bios-path the system files are looked for in the ROM directory. Once they have moved
// to b, the first load finds them through the option. The second names the four under a/, and only
// those, since the game files are still there.
TEST_F(real_rom_set, system_files_come_from_the_bios_path) {
    std::filesystem::rename(dir_.file("roms"), dir_.file("a"));
    std::filesystem::create_directory(dir_.file("b"));
    for (const char* name : {"vtsys-e.rom", "vttext.rom", "vtsnd.rom", "vtzoom.rom"}) {
        std::filesystem::rename(dir_.file(std::string("a/") + name), dir_.file(std::string("b/") + name));
    }
    {
        load_result r;
        load_with({"--rom-path", "a", "--bios-path", "b"}, &r);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    load_result r;
    load_with({"--rom-path", "a"}, &r);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.err, std::string("error: cannot open a/vtsys-e.rom\n"
                                 "error: cannot open a/vttext.rom\n"
                                 "error: cannot open a/vtsnd.rom\n"
                                 "error: cannot open a/vtzoom.rom\n") +
                         missing_line);
}

// `base` extended by nested directories to exactly `length` characters; one
// name may hold at most 255 of them.
std::string nested_path(std::string path, size_t length) {
    // A path already at or over the length is returned unchanged. Otherwise it must be at least
    // two characters short, to leave room for a "/" and a name.
    while (path.size() < length) {
        const size_t left = length - path.size(); // a "/" and at least one character each
        size_t name = std::min<size_t>(left - 1, 200);
        // A single character left over would have to be a "/" without a name. With 202 to go, a
        // name of 200 would leave 1, so it is cut to 199 and the next round adds "/d".
        if (left - 1 - name == 1) --name;
        path += "/" + std::string(name, 'd');
    }
    return path;
}

TEST_F(real_rom_set, directories_of_any_path_length_load) {
    // 1,013 characters already put "/563-p2.sp2" past a 1,024-byte buffer.
    for (const size_t length : {size_t{1013}, size_t{1500}, size_t{3000}}) {
        SCOPED_TRACE(length);
        const std::string roms = nested_path(dir_.path(), length);
        ASSERT_EQ(roms.size(), length);
        // Only the parents are created. The rename below supplies the last directory by moving the
        // whole set there.
        std::filesystem::create_directories(std::filesystem::path(roms).parent_path());
        std::filesystem::rename(dir_.file("roms"), roms);
        load_result r;
        load_with({"--rom-path", roms}, &r);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.set.sample_count, 3);
        // A refusal names the whole path too.
        std::filesystem::resize_file(roms + "/vtzoom.rom", 0xFFFF);
        // The zoom file is now one byte under its minimum. No --bios-path is given, so the message
        // shows the long ROM directory for a system file too.
        load_result short_zoom;
        load_with({"--rom-path", roms}, &short_zoom);
        EXPECT_EQ(short_zoom.status, -1);
        EXPECT_EQ(short_zoom.err, "error: " + roms + "/vtzoom.rom is too small\n");
        // Growing a file fills it with zeros, so the last byte may differ from the first round.
        // These tests check only the size of this file.
        std::filesystem::resize_file(roms + "/vtzoom.rom", 0x10000);
        // The next length starts again from the directory "roms", so the set has to be moved back.
        std::filesystem::rename(roms, dir_.file("roms"));
    }
}

} // namespace
