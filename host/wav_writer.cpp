#include "host/wav_writer.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host_outputs.h"
#include "host/path_names.h"

uint32_t wav_data_limit = wav_data_max;

namespace {

// The descriptor and the count of sample bytes that reached the file are
// read by wav_write_sizes_now from signal handlers: lock-free atomics.
std::atomic<int> wav_fd{-1};
std::atomic<uint32_t> wav_data_bytes{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free);

int wav_opened_fd = -1;    // opened by wav_open, not yet begun
char* wav_path;            // for the messages
uint32_t wav_sizes_stated; // data bytes that the header states
bool wav_failed;           // a write failed: the file is lost, the end of the run says so
bool wav_full;             // the sound outgrew the header's limit
bool wav_created;          // the run made the file: a failed start-up may remove it

constexpr uint32_t wav_sample_rate = 55555;
constexpr uint64_t wav_chunk_frames = 4096;
constexpr int wav_header_size = 44;
// A frame's sound (at most one chunk) past a rewrite still leaves the header
// less than a second behind.
static_assert(wav_header_interval_bytes + wav_chunk_frames * 4 < wav_sample_rate * 4);

void put_le16(uint8_t* out, uint16_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

void put_le32(uint8_t* out, uint32_t value) {
    put_le16(out, static_cast<uint16_t>(value));
    put_le16(out + 2, static_cast<uint16_t>(value >> 16));
}

void put_tag(uint8_t* out, const char tag[4]) {
    for (int i = 0; i < 4; i++) out[i] = static_cast<uint8_t>(tag[i]);
}

void wav_header_bytes(uint8_t header[wav_header_size], uint32_t data_bytes) {
    put_tag(header, "RIFF");
    put_le32(header + 4, data_bytes + 36);
    put_tag(header + 8, "WAVE");
    put_tag(header + 12, "fmt ");
    put_le32(header + 16, 16);                  // format block length
    put_le16(header + 20, 1);                   // PCM
    put_le16(header + 22, 2);                   // channels
    put_le32(header + 24, wav_sample_rate);     // frames per second
    put_le32(header + 28, wav_sample_rate * 4); // bytes per second
    put_le16(header + 32, 4);                   // bytes per frame
    put_le16(header + 34, 16);                  // bits per sample
    put_tag(header + 36, "data");
    put_le32(header + 40, data_bytes);
}

// Everything or false; a regular file does not stop part-way but for an error.
bool write_all(int fd, const uint8_t* bytes, size_t length, uint32_t* written) {
    while (length > 0) {
        const ssize_t done = write(fd, bytes, length);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        *written += static_cast<uint32_t>(done);
        bytes += done;
        length -= static_cast<size_t>(done);
    }
    return true;
}

// The two sizes only, each at its place: two small positioned writes.
bool wav_write_sizes(int fd, uint32_t data_bytes) {
    uint8_t riff[4];
    uint8_t data[4];
    put_le32(riff, data_bytes + 36);
    put_le32(data, data_bytes);
    return pwrite(fd, riff, sizeof riff, 4) == sizeof riff &&
           pwrite(fd, data, sizeof data, 40) == sizeof data;
}

void wav_write_frames(const stereo_frame* samples, uint64_t count) {
    uint8_t bytes[wav_chunk_frames * 4];
    while (count > 0 && !wav_failed) {
        const uint64_t chunk = count < wav_chunk_frames ? count : wav_chunk_frames;
        for (uint64_t i = 0; i < chunk; i++) {
            put_le16(bytes + 4 * i, static_cast<uint16_t>(samples[i].left));
            put_le16(bytes + 4 * i + 2, static_cast<uint16_t>(samples[i].right));
        }
        uint32_t written = 0;
        if (!write_all(wav_fd.load(), bytes, chunk * 4, &written)) wav_failed = true;
        // Only what reached the file, in whole stereo frames.
        wav_data_bytes.store(wav_data_bytes.load() + (written & ~3u));
        samples += chunk;
        count -= chunk;
    }
}

void wav_forget() {
    wav_fd.store(-1);
    std::free(wav_path);
    wav_path = nullptr;
}

// "H:MM:SS.mmm" of a number of sample bytes.
void wav_duration(uint32_t data_bytes, char* out, size_t size) {
    const uint64_t ms = uint64_t{data_bytes} / 4 * 1000 / wav_sample_rate;
    std::snprintf(out, size, "%llu:%02llu:%02llu.%03llu", static_cast<unsigned long long>(ms / 3600000),
                  static_cast<unsigned long long>(ms / 60000 % 60),
                  static_cast<unsigned long long>(ms / 1000 % 60),
                  static_cast<unsigned long long>(ms % 1000));
}

} // namespace

bool wav_write_header(int fd, uint32_t data_bytes) {
    uint8_t header[wav_header_size];
    wav_header_bytes(header, data_bytes);
    uint32_t written = 0;
    return write_all(fd, header, sizeof header, &written);
}

int wav_open(const char* path) {
    // Opened, not yet emptied: a start-up that fails after this leaves an
    // existing file as it was (wav_begin empties it). O_EXCL creates no file
    // through a link, so the file that a link names is created by its own name.
    const std::string file = link_end(path);
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    wav_created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "error: cannot write %s\n", path);
        return -1;
    }
    wav_path = strdup(path);
    wav_opened_fd = fd;
    return 0;
}

void wav_begin() {
    const int fd = wav_opened_fd;
    if (fd < 0) return;
    wav_opened_fd = -1;
    wav_data_bytes.store(0);
    wav_sizes_stated = 0;
    wav_full = false;
    // A device such as /dev/null cannot be truncated and needs not be.
    struct stat info;
    wav_failed = fstat(fd, &info) != 0 || (S_ISREG(info.st_mode) && ftruncate(fd, 0) != 0);
    wav_failed = !wav_write_header(fd, 0) || wav_failed;
    wav_fd.store(fd);
}

void wav_append(const stereo_frame* samples, uint64_t count) {
    wav_begin();
    if (wav_fd.load() < 0 || wav_full || wav_failed) return;
    // Past the limit the header's sizes would wrap: keep the whole frames that
    // still fit and drop the rest of the run's sound; the end of the run says so.
    const uint32_t bytes = wav_data_bytes.load();
    const uint64_t room = wav_data_limit > bytes ? (wav_data_limit - bytes) / 4 : 0;
    if (count > room) {
        count = room;
        wav_full = true;
    }
    wav_write_frames(samples, count);
    const uint32_t now = wav_data_bytes.load();
    if (!wav_failed && now - wav_sizes_stated >= wav_header_interval_bytes) {
        if (wav_write_sizes(wav_fd.load(), now))
            wav_sizes_stated = now;
        else
            wav_failed = true;
    }
}

void wav_write_sizes_now() {
    const int fd = wav_fd.load();
    if (fd < 0) return;
    // The handler may have come between a write and its count: the file's own
    // size tells what reached it, in whole stereo frames.
    uint32_t bytes = wav_data_bytes.load();
    struct stat info;
    if (fstat(fd, &info) == 0 && info.st_size >= wav_header_size &&
        static_cast<uint64_t>(info.st_size) - wav_header_size <= wav_data_limit)
        bytes = static_cast<uint32_t>(info.st_size - wav_header_size) & ~3u;
    wav_write_sizes(fd, bytes);
}

int wav_close() {
    wav_begin();
    const int fd = wav_fd.load();
    if (fd < 0) return 0;
    const uint32_t bytes = wav_data_bytes.load();
    // Also after a failed write: the count holds the whole stereo frames that
    // reached the file, and the header is kept true to them.
    bool written = wav_write_sizes(fd, bytes) && !wav_failed;
    // The handlers no longer touch the descriptor once it is closed.
    wav_fd.store(-1);
    written = close(fd) == 0 && written;
    const char* name = wav_path ? wav_path : "the WAV file";
    if (!written) {
        std::fprintf(stderr, "error: cannot write %s\n", name);
    } else if (wav_full) {
        char kept[32];
        wav_duration(bytes, kept, sizeof kept);
        std::fprintf(stderr,
                     "error: cannot write all of %s: a WAV file holds at most 4 GiB of sound; "
                     "it keeps the first %s\n",
                     name, kept);
    }
    wav_forget();
    return written && !wav_full ? 0 : -1;
}

void wav_discard() {
    const int fd = wav_opened_fd >= 0 ? wav_opened_fd : wav_fd.load();
    if (fd < 0) return;
    wav_opened_fd = -1;
    wav_fd.store(-1);
    close(fd);
    // The file that the run created, not a link that names it.
    if (wav_created && wav_path) unlink(link_end(wav_path).c_str());
    wav_forget();
}
