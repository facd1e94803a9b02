#include "host/wav_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host_outputs.h"

uint32_t wav_data_limit = wav_data_max;

namespace {

FILE* wav_file;
char* wav_path; // for the message at the end
uint32_t wav_data_bytes;
bool wav_full;

constexpr uint32_t wav_sample_rate = 55555;
constexpr uint64_t wav_chunk_frames = 4096;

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

void wav_write_frames(const stereo_frame* samples, uint64_t count) {
    uint8_t bytes[wav_chunk_frames * 4];
    while (count > 0) {
        uint64_t chunk = count < wav_chunk_frames ? count : wav_chunk_frames;
        for (uint64_t i = 0; i < chunk; i++) {
            put_le16(bytes + 4 * i, static_cast<uint16_t>(samples[i].left));
            put_le16(bytes + 4 * i + 2, static_cast<uint16_t>(samples[i].right));
        }
        std::fwrite(bytes, 1, chunk * 4, wav_file);
        samples += chunk;
        count -= chunk;
    }
}

} // namespace

void wav_write_header(FILE* file, uint32_t data_bytes) {
    uint8_t header[44];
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
    std::fwrite(header, 1, sizeof header, file);
}

int wav_open(const char* path) {
    wav_file = std::fopen(path, "wb");
    if (!wav_file) {
        std::fprintf(stderr, "error: cannot write %s\n", path);
        return -1;
    }
    wav_path = strdup(path);
    wav_data_bytes = 0;
    wav_full = false;
    wav_write_header(wav_file, 0);
    return 0;
}

void wav_append(const stereo_frame* samples, uint64_t count) {
    // After a failed write the file is lost anyway; the end of the run says so.
    if (!wav_file || wav_full || std::ferror(wav_file)) return;
    // Past the limit the header's sizes would wrap: keep the whole frames that
    // still fit and drop the rest of the run's sound.
    uint64_t room = wav_data_limit > wav_data_bytes ? (wav_data_limit - wav_data_bytes) / 4 : 0;
    if (count > room) {
        count = room;
        wav_full = true;
        std::fprintf(stderr, "warning: the WAV file reached the 4 GiB limit of its header; "
                             "the rest of the sound is not written\n");
    }
    wav_write_frames(samples, count);
    wav_data_bytes += static_cast<uint32_t>(count * 4);
}

int wav_close() {
    if (!wav_file) return 0;
    bool written = std::fseek(wav_file, 0, SEEK_SET) == 0;
    if (written) wav_write_header(wav_file, wav_data_bytes);
    written = std::fflush(wav_file) == 0 && !std::ferror(wav_file) && written;
    written = std::fclose(wav_file) == 0 && written;
    wav_file = nullptr;
    if (!written) std::fprintf(stderr, "error: cannot write %s\n", wav_path ? wav_path : "the WAV file");
    std::free(wav_path);
    wav_path = nullptr;
    return written ? 0 : -1;
}
