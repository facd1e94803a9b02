/*
 * Turns the command line into an options record: defaults first, then one pass over the words from
 * left to right, then the one default that depends on another option. Tables pair a word with the
 * field it fills, for switches, texts and numbers; --screenshot and the help words are matched
 * after them. Text fields point into argv or at string literals, so argv must outlive the record.
 * The first word that fits nowhere, or lacks its value, ends the pass with the usage text and -1,
 * and the record stays partly filled.
 */
#include "host/options.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Leading blanks, an optional sign, then digits up to the first other
// character; no digits read as 0. Values beyond 32 bits saturate instead of
// wrapping, so a huge "--frames" stays a huge positive count.
int32_t read_decimal(const char* text) {
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    bool negative = false;
    // Either sign is consumed, but just '-' sets the flag. A second sign is not a digit, so "--5"
    // reads as 0.
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    int64_t value = 0;
    while (*text >= '0' && *text <= '9') {
        value = value * 10 + (*text++ - '0');
        // The cap is 2147483648, the magnitude of INT32_MIN, so "-9999999999" gives -2147483648
        // and "9999999999" gives 2147483647. Capping at each digit also keeps the 64-bit product
        // from overflowing, however long the text.
        if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;
    }
    if (negative) return static_cast<int32_t>(-value);
    return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

int refuse(char** argv) {
    print_usage(argv[0]);
    return -1;
}

} // namespace

void print_usage(const char* program_name) {
    std::fprintf(stderr,
                 "usage: %s [options]\n"
                 "  --rom-path DIR        game ROM files (default: roms)\n"
                 "  --bios-path DIR       system ROM files (default: the ROM path)\n"
                 "  --bios FILE           system ROM (default: vtsys-e.rom, KVR Asia/Europe)\n"
                 "  --headless            no window; run as fast as possible\n"
                 "  --record FILE.mp4     pipe frames to ffmpeg\n"
                 "  --frames N            stop after N frames\n"
                 "  --screenshot N:FILE   save frame N as PNG (repeatable)\n"
                 "  --input FILE          scripted input (see docs/running.md)\n"
                 "  --interp              run everything in the interpreter\n"
                 "  --verify              re-run every recompiled block in the interpreter and compare\n"
                 "  --dump-misses FILE    write interpreted entry points for the recompiler\n"
                 "  --scale N             window scale (default 3)\n"
                 "  --fullscreen          fullscreen, 4:3 letterboxed\n"
                 "  --wav FILE            write the audio to a WAV file\n"
                 "  --mute                no sound from the window\n",
                 program_name ? program_name : "skelwyn");
}

int parse_options(int argc, char** argv, options* out) {
    *out = options{};
    // The clearing above leaves the other paths null and the switches 0; these defaults must
    // follow it.
    out->scale = 3;
    out->rom_path = "roms";
    out->frames = -1;
    out->bios_file = "vtsys-e.rom";

    struct text_option {
        const char* word;
        const char** field;
    };
    // Rebuilt on each call, since the entries hold addresses inside the caller's record.
    const text_option text_options[] = {
        {"--rom-path", &out->rom_path}, {"--bios-path", &out->bios_path},
        {"--bios", &out->bios_file},    {"--record", &out->record_path},
        {"--input", &out->input_path},  {"--dump-misses", &out->dump_misses_path},
        {"--wav", &out->wav_path},
    };
    struct flag_option {
        const char* word;
        int32_t* field;
    };
    const flag_option flag_options[] = {
        {"--headless", &out->headless}, {"--interp", &out->interpreter_only},
        {"--verify", &out->verify},     {"--fullscreen", &out->fullscreen},
        {"--mute", &out->mute},
    };
    struct number_option {
        const char* word;
        int32_t* field;
    };
    const number_option number_options[] = {{"--frames", &out->frames}, {"--scale", &out->scale}};

    for (int i = 1; i < argc;) {
        const char* word = argv[i];
        // Null when the option is the last word. The next word is taken whatever it looks like:
        // "--wav --mute" names a file "--mute" and mutes nothing.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool matched = false;

        for (const flag_option& flag : flag_options) {
            if (std::strcmp(word, flag.word) == 0) {
                *flag.field = 1;
                i += 1;
                matched = true;
                break;
            }
        }
        // The break above leaves just the table loop; this moves on to the next word, with i
        // already advanced.
        if (matched) continue;

        for (const text_option& text : text_options) {
            if (std::strcmp(word, text.word) == 0) {
                if (!value) return refuse(argv);
                *text.field = value;
                i += 2;
                matched = true;
                break;
            }
        }
        if (matched) continue;

        for (const number_option& number : number_options) {
            if (std::strcmp(word, number.word) == 0) {
                if (!value) return refuse(argv);
                *number.field = read_decimal(value);
                i += 2;
                matched = true;
                break;
            }
        }
        if (matched) continue;

        if (std::strcmp(word, "--screenshot") == 0) {
            if (!value) return refuse(argv);
            const char* colon = std::strchr(value, ':');
            // Tested before the count grows, so request 65 is refused rather than written past the
            // array.
            if (!colon || out->screenshot_count >= max_screenshots) return refuse(argv);
            screenshot_request& request = out->screenshots[out->screenshot_count++];
            // The number ends at the first colon by itself, and later colons belong to the path:
            // "120:a:b.png" is frame 120 and "a:b.png".
            request.frame = read_decimal(value);
            request.path = colon + 1;
            i += 2;
            continue;
        }

        if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0) {
            print_usage(argv[0]);
            std::exit(0);
        }

        return refuse(argv);
    }

    // Waits for the end of the pass, because --rom-path may come after any other option.
    if (!out->bios_path) out->bios_path = out->rom_path;
    return 0;
}
