// What a run's WAV file and video hold after it ended, however it ended: the
// checks shared by the tests of endings, headless and in a window.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// One second of the run's sound: 55,555 stereo frames of 4 bytes.
constexpr uint64_t second_of_sound_bytes = 55555 * 4;

struct wav_sizes {
    uint64_t data_in_file = 0; // bytes past the 44-byte header
    uint32_t data_stated = 0;  // offset 40
    uint32_t riff_stated = 0;  // offset 4
};

// False when the file is shorter than its header.
bool read_wav_sizes(const std::string& path, wav_sizes* sizes);
// The frames that ran whose sound is whole in `sample_bytes`: the sound of n
// frames is n x 202,752 / 216 stereo frames, rounded down.
int64_t frames_of_sound(uint64_t sample_bytes);
uint64_t sound_bytes_of_frames(int64_t frames);

// Waits (at most half a minute) until the file holds `sample_bytes` of sound.
bool wait_for_sound(const std::string& path, uint64_t sample_bytes);

// The header states exactly the data that follows it, the sound of whole frames.
::testing::AssertionResult wav_states_all_its_sound(const std::string& path);
// The header states whole stereo frames that are all there, less than one
// second short of what the file holds.
::testing::AssertionResult wav_states_all_but_the_last_second(const std::string& path);

// The video frames that ffprobe decodes; a failure when it reports any error.
::testing::AssertionResult video_frames(const std::string& path, int64_t* frames);

// ffmpeg as found on the search path, by its full name.
std::string real_ffmpeg();
// The encoder that the program started, while both run; 0 when there is none.
pid_t encoder_child(pid_t program);
// The processes, zombies aside, whose command line holds `text` (a video's
// unique path): an encoder, or anything that it started, left behind.
std::vector<pid_t> live_processes_naming(const std::string& text);
// The processes, zombies aside, of a process group: an encoder started by the
// program leads one, with everything it started.
std::vector<pid_t> live_processes_in_group(pid_t group);
// Both of the above, for a video and its encoder's group (0: none known),
// once they are gone or `milliseconds` have passed.
std::vector<pid_t> encoder_processes_left(const std::string& video, pid_t group, int milliseconds);
