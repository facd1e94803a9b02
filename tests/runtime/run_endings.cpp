/*
 * Judges what a run left behind: the sizes in its WAV header against the file's length, the frames
 * in its video, and processes that are still alive. The WAV checks read the header once through
 * read_wav_sizes, compare it with the data in the file and end in riff_agrees, which tests the two
 * stated sizes against each other. The process checks read /proc through one filter,
 * live_processes, and encoder_processes_left repeats them until nothing is found or the time is
 * up. Processes can end during a listing, so a /proc file that cannot be read counts as a process
 * that has gone.
 */
#include "tests/runtime/run_endings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/runtime/program_process.h"

namespace {

uint32_t le32(const unsigned char* bytes) {
    // The bytes are promoted to int, in which a top byte of 0x80 or more shifted by 24 would not
    // fit; the cast makes that shift and the whole sum unsigned.
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

::testing::AssertionResult riff_agrees(const wav_sizes& sizes) {
    // The RIFF size leaves out its own 8 leading bytes, so it is the data plus 44 - 8 = 36 bytes:
    // 100 bytes of data give 136.
    if (sizes.riff_stated != sizes.data_stated + 36)
        return ::testing::AssertionFailure()
               << "RIFF size " << sizes.riff_stated << " for data size " << sizes.data_stated;
    if (sizes.data_stated % 4 != 0)
        return ::testing::AssertionFailure()
               << "data size " << sizes.data_stated << " is no whole stereo frames";
    return ::testing::AssertionSuccess();
}

// A file of /proc, read as far as it can be: "" for a process that has gone
// (it may end between the open and the read).
std::string proc_file(const std::string& path) {
    std::string content;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return content;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<size_t>(got));
    close(fd);
    return content;
}

} // namespace

bool read_wav_sizes(const std::string& path, wav_sizes* sizes) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[44];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
    sizes->data_in_file = std::filesystem::file_size(path) - sizeof header;
    sizes->riff_stated = le32(header + 4);
    sizes->data_stated = le32(header + 40);
    return true;
}

int64_t frames_of_sound(uint64_t sample_bytes) {
    // The added one makes up for the rounding down in sound_bytes_of_frames. One frame has 938
    // stereo frames, 3,752 bytes: 939 x 216 / 202,752 gives 1, where 938 would give 0.
    return static_cast<int64_t>((sample_bytes / 4 + 1) * 216 / 202752);
}

// Multiplying before dividing drops the fraction once for the whole run: 3 frames give 2,816
// stereo frames, not 3 x 938 = 2,814. The factor 4 comes last, so the result is whole stereo
// frames.
uint64_t sound_bytes_of_frames(int64_t frames) { return static_cast<uint64_t>(frames) * 202752 / 216 * 4; }

bool wait_for_sound(const std::string& path, uint64_t sample_bytes) {
    std::error_code ignored;
    for (int i = 0; i < 3000; ++i) {
        // On an error, such as a file not yet there, file_size returns the largest value, which
        // passes the comparison; the error code must be looked at too.
        if (std::filesystem::file_size(path, ignored) >= 44 + sample_bytes && !ignored) return true;
        usleep(10000);
    }
    return false;
}

::testing::AssertionResult wav_states_all_its_sound(const std::string& path) {
    wav_sizes sizes;
    if (!read_wav_sizes(path, &sizes)) return ::testing::AssertionFailure() << path << " has no header";
    if (sizes.data_stated != sizes.data_in_file)
        return ::testing::AssertionFailure() << "the header states " << sizes.data_stated
                                             << " bytes; the file holds " << sizes.data_in_file;
    // Converting to frames and back leaves only the sound of whole frames unchanged: 3,752 bytes
    // come back as 3,752, but 3,756 also come back as 3,752 and fail.
    const uint64_t whole = sound_bytes_of_frames(frames_of_sound(sizes.data_in_file));
    if (sizes.data_in_file != whole)
        return ::testing::AssertionFailure()
               << sizes.data_in_file << " bytes are not the sound of whole frames (" << whole << ")";
    return riff_agrees(sizes);
}

::testing::AssertionResult wav_states_all_but_the_last_second(const std::string& path) {
    wav_sizes sizes;
    if (!read_wav_sizes(path, &sizes)) return ::testing::AssertionFailure() << path << " has no header";
    // This has to come before the next check, whose unsigned subtraction would wrap if the header
    // stated more than the file holds.
    if (sizes.data_stated > sizes.data_in_file)
        return ::testing::AssertionFailure() << "the header states " << sizes.data_stated
                                             << " bytes; the file holds only " << sizes.data_in_file;
    if (sizes.data_in_file - sizes.data_stated >= second_of_sound_bytes)
        return ::testing::AssertionFailure() << "the header states " << sizes.data_stated
                                             << " bytes, a second or more short of " << sizes.data_in_file;
    return riff_agrees(sizes);
}

::testing::AssertionResult video_frames(const std::string& path, int64_t* frames) {
    const program_result probe =
        run_program("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                "stream=nb_read_frames", "-of", "csv=p=0", path});
    // With "-v error" ffprobe writes only errors to its standard error, so any text there fails
    // the check even when the exit code is 0.
    if (probe.exit_code != 0 || !probe.err.empty())
        return ::testing::AssertionFailure() << "ffprobe: " << probe.err;
    // stoll stops at the newline after the number and throws when the output does not begin with
    // one; *frames is then left as it was.
    try {
        *frames = std::stoll(probe.out);
    } catch (const std::exception&) {
        return ::testing::AssertionFailure() << "ffprobe counted no frames: " << probe.out;
    }
    return ::testing::AssertionSuccess();
}

std::string real_ffmpeg() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    // Each pass takes the text up to the next ':' or the end. For "/a:/b" the start goes from 0 to
    // 3 to 6, past the length of 5, which ends the loop. An unset PATH still makes one pass,
    // trying "/ffmpeg".
    for (size_t at = 0; at <= dirs.size();) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(at, end - at) + "/ffmpeg";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return "ffmpeg";
}

pid_t encoder_child(pid_t program) {
    const std::string children =
        proc_file("/proc/" + std::to_string(program) + "/task/" + std::to_string(program) + "/children");
    // The file lists the children of the program's main thread, separated by spaces. atol takes
    // the first and makes 0 of an empty text, so a program already gone also gives 0.
    return static_cast<pid_t>(std::atol(children.c_str()));
}

namespace {

// Every process, zombies aside, whose command line and "PID (COMMAND) STATE
// PPID PGRP ..." line pass `keep`. One that has ended since the listing was
// not left behind.
template <typename Keep> std::vector<pid_t> live_processes(Keep keep) {
    std::vector<pid_t> found;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = proc_file(entry.path() / "stat");
        // The command's name may itself hold ") ", so the last one is taken: "12 (a) b) S 1 7" is
        // cut to "S 1 7". An empty text, from a process that has gone, has none and is skipped.
        const size_t state = stat.rfind(") ");
        if (state == std::string::npos || stat[state + 2] == 'Z') continue;
        // The arguments in cmdline are separated by NUL bytes, so a text searched for there must
        // lie within one argument.
        if (!keep(proc_file(entry.path() / "cmdline"), stat.substr(state + 2))) continue;
        found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

} // namespace

std::vector<pid_t> live_processes_naming(const std::string& text) {
    return live_processes([&](const std::string& command, const std::string&) {
        return command.find(text) != std::string::npos;
    });
}

std::vector<pid_t> live_processes_in_group(pid_t group) {
    return live_processes([&](const std::string&, const std::string& fields) {
        char state;
        long parent, process_group;
        return std::sscanf(fields.c_str(), "%c %ld %ld", &state, &parent, &process_group) == 3 &&
               process_group == group;
    });
}

std::vector<pid_t> encoder_processes_left(const std::string& video, pid_t group, int milliseconds) {
    for (int waited = 0;; waited += 10) {
        std::vector<pid_t> left = live_processes_naming(video);
        // Kernel threads have process group 0, so looking for an unknown group would report them
        // as left behind.
        if (group > 0) {
            const std::vector<pid_t> members = live_processes_in_group(group);
            left.insert(left.end(), members.begin(), members.end());
        }
        // An empty list means that all are gone; otherwise it holds those alive at the last look.
        // A process found by its command line and by its group is in it twice, so its length is no
        // count.
        if (left.empty() || waited >= milliseconds) return left;
        usleep(10000);
    }
}
