// The --record check on a name just under the root: its folder is "/", judged
// as a write into "/" would be, never as a folder that is missing. Nothing is
// made in "/".
#include "host/record_path.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(record_path, name_just_under_the_root_is_judged_by_the_root) {
    const std::string name = "/skelwyn-record-check-" + std::to_string(getpid()) + "-absent.mp4";
    struct stat info;
    ASSERT_NE(0, lstat(name.c_str(), &info)) << name << " is there";
    // What a write into "/" meets for the user running the test.
    const int root_error = faccessat(AT_FDCWD, "/", W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
    testing::internal::CaptureStderr();
    const int checked = check_record_path(name.c_str());
    const std::string told = testing::internal::GetCapturedStderr();
    if (root_error == 0) {
        EXPECT_EQ(0, checked);
        EXPECT_EQ("", told);
    } else {
        EXPECT_EQ(-1, checked);
        EXPECT_EQ("error: cannot write " + name + ": " + std::strerror(root_error) + "\n", told);
    }
    EXPECT_EQ(std::string::npos, told.find(std::strerror(ENOENT))) << told;
}

} // namespace
