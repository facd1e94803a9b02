#include "host/path_names.h"

#include <climits>
#include <unistd.h>

namespace {

// As many links as the system follows in one name.
constexpr int links_followed = 40;

} // namespace

std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string link_end(const std::string& path) {
    std::string name = path;
    for (int links = 0;; ++links) {
        char target[PATH_MAX];
        const ssize_t length = readlink(name.c_str(), target, sizeof target);
        // Not a link (or not there): the chain ends here.
        if (length < 0) return name;
        // A loop, or more links than the system follows: it refuses `path` itself.
        if (links == links_followed || static_cast<size_t>(length) == sizeof target) return path;
        const std::string next(target, static_cast<size_t>(length));
        name = next.starts_with('/') ? next : directory_of(name) + "/" + next;
    }
}
