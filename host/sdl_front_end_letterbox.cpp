#include "host/sdl_front_end_letterbox.h"

SDL_Rect sdl_destination(int32_t fullscreen, int w, int h) {
    if (!fullscreen || w <= 0 || h <= 0) return {0, 0, w, h};
    // The game's monitor is 4:3 whatever the pixel count; bars go on the long side.
    int box_w = 4 * h / 3;
    int box_h = h;
    if (box_w > w) {
        box_w = w;
        box_h = 3 * w / 4;
    }
    return {(w - box_w) / 2, (h - box_h) / 2, box_w, box_h};
}
