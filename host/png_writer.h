// PNG screenshots: 8-bit RGB, stored deflate blocks, no compression library.
#pragma once

#include <cstdint>
#include <cstdio>

// 0, or -1 when the file could not be created or written completely.
int write_png(const char* path, const uint32_t* pixels, int width, int height);
void png_write_chunk(FILE* file, const char type[4], const uint8_t* data, uint32_t length);
uint32_t crc32_update(uint32_t crc, const uint8_t* data, uint64_t length);
