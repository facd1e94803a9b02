// The missed-entry file is replaced only by a wholly written list: a failed
// write leaves the old file as it was and says so; a good one keeps the
// file's permissions and writes through a symbolic link.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "fake_kit_fixture.h"
#include "tests/common/file_size_limit.h"

namespace {

namespace fs = std::filesystem;

class missed_entry_file : public fake_kit_test {
  protected:
    std::string dir;
    std::string path;
    void SetUp() override {
        fake_kit_test::SetUp();
        std::string pattern = fs::temp_directory_path().string() + "/skelwyn-missed-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        path = dir + "/missed.txt";
    }
    void TearDown() override { fs::remove_all(dir); }
    void write_text(const std::string& file, const std::string& text) { std::ofstream(file) << text; }
    std::string read_text(const std::string& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static mode_t mode_of(const std::string& file) {
        struct stat info {};
        stat(file.c_str(), &info);
        return info.st_mode & 07777;
    }
    int write_quietly(const std::string& file, std::string* err = nullptr) {
        testing::internal::CaptureStderr();
        const int result = write_missed_entries(file.c_str());
        const std::string text = testing::internal::GetCapturedStderr();
        if (err) *err = text;
        return result;
    }
};

TEST_F(missed_entry_file, disk_full_midway_leaves_the_old_file_and_warns) {
    write_text(path, "000800\n");
    for (uint32_t a = 0x1000; a < 0x1000 + 2 * 400; a += 2) record_missed_entry(a);
    std::string err;
    int result = 0;
    {
        // The new list (2,807 bytes) does not fit; the old one and the warning do.
        file_size_limit disk(512);
        result = write_quietly(path, &err);
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(err, "warning: cannot write the missed-entry list " + path + "\n");
    EXPECT_EQ(read_text(path), "000800\n");
    // No half-written file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(missed_entry_file, replacement_keeps_the_permissions_a_file_has_or_would_get) {
    record_missed_entry(0x000800);
    const mode_t saved_mask = umask(022);
    const std::string fresh = dir + "/fresh.txt";
    EXPECT_EQ(write_quietly(fresh), 0);
    write_text(path, "000900\n");
    ASSERT_EQ(chmod(path.c_str(), 0604), 0);
    EXPECT_EQ(write_quietly(path), 0);
    umask(saved_mask);
    EXPECT_EQ(mode_of(fresh), 0644u);
    EXPECT_EQ(mode_of(path), 0604u);
    EXPECT_EQ(read_text(path), "000800\n000900\n");
}

TEST_F(missed_entry_file, a_symbolic_link_is_written_through) {
    record_missed_entry(0x000800);
    const std::string link = dir + "/link.txt";
    write_text(path, "000700\n");
    fs::create_symlink(path, link);
    EXPECT_EQ(write_quietly(link), 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_text(path), "000700\n000800\n");
}

// A list that could not be written before is not replaced behind its back
// now: checked as an ordinary user, for whom the permissions hold.
TEST_F(missed_entry_file, a_read_only_file_is_not_replaced) {
    record_missed_entry(0x000800);
    write_text(path, "000700\n");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        _exit(write_missed_entries(path.c_str()) == -1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_text(path), "000700\n");
}

// A symbolic link whose file does not exist yet is written through too: the
// file it names is created and the link stays. A chain that cannot end in a
// file is refused and left as it was.
TEST_F(missed_entry_file, a_dangling_link_creates_the_file_it_names) {
    record_missed_entry(0x000800);
    fs::create_directory(dir + "/sub");
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links; // link, what it names
        std::string written;                                    // empty: nothing may be written
    } cases[] = {
        {"relative", {{"link.txt", "new.txt"}}, "new.txt"},
        {"absolute", {{"link.txt", dir + "/new.txt"}}, "new.txt"},
        {"relative from another directory", {{"link.txt", "sub/new.txt"}}, "sub/new.txt"},
        {"relative inside its own directory", {{"sub/link.txt", "new.txt"}}, "sub/new.txt"},
        {"chain of two", {{"link.txt", "sub/middle.txt"}, {"sub/middle.txt", "../new.txt"}}, "new.txt"},
        {"into a missing directory", {{"link.txt", "nodir/new.txt"}}, ""},
        {"loop", {{"link.txt", "other.txt"}, {"other.txt", "link.txt"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [link, named] : c.links) fs::create_symlink(named, dir + "/" + link);
        std::string err;
        const int result = write_quietly(dir + "/" + c.links[0].first, &err);
        for (const auto& [link, named] : c.links) {
            if (fs::is_symlink(dir + "/" + link))
                EXPECT_EQ(fs::read_symlink(dir + "/" + link).string(), named);
            else
                ADD_FAILURE() << link << " was replaced";
        }
        if (c.written.empty()) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(err,
                      "warning: cannot write the missed-entry list " + dir + "/" + c.links[0].first + "\n");
        } else {
            EXPECT_EQ(result, 0) << err;
            EXPECT_EQ(read_text(dir + "/" + c.written), "000800\n");
        }
        for (const auto& [link, named] : c.links) fs::remove(dir + "/" + link);
        fs::remove(dir + "/new.txt");
        fs::remove(dir + "/sub/new.txt");
        // Nothing else is left: no half-written file beside any of them.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
        EXPECT_TRUE(fs::is_empty(dir + "/sub"));
    }
}

// A FIFO would be waited on and a device has no list to merge: both are left
// alone, never replaced by a file, and the warning says why.
TEST_F(missed_entry_file, fifos_and_devices_are_left_alone) {
    record_missed_entry(0x000800);
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = dir + "/null-link";
    fs::create_symlink("/dev/null", link);
    const struct {
        std::string path;
        fs::file_type type;
    } cases[] = {
        {"/dev/null", fs::file_type::character},
        {"/dev/full", fs::file_type::character},
        {link, fs::file_type::character},
        {fifo, fs::file_type::fifo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string err;
        EXPECT_EQ(write_quietly(c.path, &err), -1);
        EXPECT_EQ(err,
                  "warning: " + c.path + " is not a regular file; the missed-entry list was not written\n");
        EXPECT_EQ(fs::status(c.path).type(), c.type);
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

} // namespace
