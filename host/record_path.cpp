#include "host/record_path.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/path_names.h"

int check_record_path(const char* path) {
    int error = 0;
    struct stat info;
    if (stat(path, &info) == 0) {
        if (S_ISDIR(info.st_mode))
            error = EISDIR;
        else if (faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0)
            error = errno;
    } else if (errno != ENOENT) {
        error = errno;
    } else if (faccessat(AT_FDCWD, directory_of(link_end(path)).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        // A new file: its folder must be there and take it; through a link,
        // the folder of the file that ffmpeg creates.
        error = errno;
    }
    if (error == 0) return 0;
    std::fprintf(stderr, "error: cannot write %s: %s\n", path, std::strerror(error));
    return -1;
}
