#include "host/output_paths.h"

#include "host/path_names.h"
#include "host/rom_loading.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct named_file {
    const char* option;
    const char* path;
};

struct file_identity {
    bool exists;
    bool device;
    dev_t device_number;
    ino_t inode;
    std::string name; // of a file not yet there: absolute, through the directories' links
};

std::string resolved(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return "";
    std::string name = real;
    std::free(real);
    return name;
}

// The file that a write to `path` reaches: an existing one by its device and
// inode; a new one by its resolved directory and name, after the links that
// name a file not yet there (a write through them creates that file).
file_identity identify(const char* path) {
    file_identity identity{};
    struct stat info;
    if (stat(path, &info) == 0) {
        identity.exists = true;
        identity.device = S_ISCHR(info.st_mode);
        identity.device_number = info.st_dev;
        identity.inode = info.st_ino;
        return identity;
    }
    const std::string name = link_end(path);
    const size_t slash = name.rfind('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    std::string directory = resolved(directory_of(name));
    if (directory.empty()) {
        // A directory that is not there: the run fails to write anyway; the names still count.
        char here[PATH_MAX];
        directory = name[0] == '/'
                        ? directory_of(name)
                        : std::string(getcwd(here, sizeof here) ? here : ".") + "/" + directory_of(name);
    }
    identity.name = (directory == "/" ? "" : directory) + "/" + last;
    return identity;
}

bool same_file(const file_identity& a, const file_identity& b) {
    if (a.exists != b.exists) return false;
    if (a.exists) return a.device_number == b.device_number && a.inode == b.inode && !a.device;
    return a.name == b.name;
}

// The outputs in the order in which they are reported.
std::vector<named_file> output_files(const options& opts) {
    std::vector<named_file> files;
    if (opts.wav_path) files.push_back({"--wav", opts.wav_path});
    if (opts.record_path) files.push_back({"--record", opts.record_path});
    if (opts.dump_misses_path) files.push_back({"--dump-misses", opts.dump_misses_path});
    for (int i = 0; i < opts.screenshot_count; ++i)
        files.push_back({"--screenshot", opts.screenshots[i].path});
    return files;
}

} // namespace

int check_output_paths(const options& opts, const game_descriptor* descriptor) {
    std::vector<named_file> files;
    if (opts.input_path) files.push_back({"--input", opts.input_path});
    const std::vector<named_file> outputs = output_files(opts);
    files.insert(files.end(), outputs.begin(), outputs.end());

    std::vector<file_identity> identities;
    for (const named_file& file : files) identities.push_back(identify(file.path));
    for (size_t i = 0; i < files.size(); ++i) {
        for (size_t j = i + 1; j < files.size(); ++j) {
            // The last of several screenshots of one file wins.
            if (std::strcmp(files[i].option, files[j].option) == 0) continue;
            if (!same_file(identities[i], identities[j])) continue;
            std::fprintf(stderr, "error: %s %s and %s %s name the same file\n", files[i].option,
                         files[i].path, files[j].option, files[j].path);
            return -1;
        }
    }

    // Every ROM file is read before any output is opened: an output over one
    // would leave the next run without its ROM set.
    const size_t first_output = files.size() - outputs.size();
    std::vector<file_identity> roms;
    const std::vector<std::string> rom_paths =
        rom_set_paths(opts.rom_path, opts.bios_path, opts.bios_file, descriptor);
    for (const std::string& rom : rom_paths) roms.push_back(identify(rom.c_str()));
    for (size_t i = first_output; i < files.size(); ++i) {
        for (size_t r = 0; r < roms.size(); ++r) {
            if (!same_file(identities[i], roms[r])) continue;
            std::fprintf(stderr, "error: %s %s names the ROM file %s\n", files[i].option, files[i].path,
                         rom_paths[r].c_str());
            return -1;
        }
    }
    return 0;
}

int check_output_kinds(const options& opts) {
    for (const named_file& file : output_files(opts)) {
        // The missed-entry list leaves such a file alone, and a video may stream into one.
        if (std::strcmp(file.option, "--wav") != 0 && std::strcmp(file.option, "--screenshot") != 0) continue;
        struct stat info;
        if (stat(file.path, &info) != 0 || !(S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))) continue;
        // Opening one for writing would wait for a reader; the WAV file is also sought in.
        std::fprintf(stderr, "error: %s %s is a FIFO or a socket, not a file\n", file.option, file.path);
        return -1;
    }
    return 0;
}
