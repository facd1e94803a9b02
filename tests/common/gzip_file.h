// A whole gzip file, decompressed. Tests that use it link ZLIB::ZLIB.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

// Returns false, with the reason in `error`, when the file cannot be opened or
// its data does not decompress.
inline bool read_gzip_file(const std::string& path, std::vector<uint8_t>& data, std::string& error) {
    data.clear();
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    uint8_t chunk[1 << 16];
    int n;
    while ((n = gzread(file, chunk, sizeof chunk)) > 0) data.insert(data.end(), chunk, chunk + n);
    gzclose(file);
    if (n < 0) {
        error = "cannot decompress " + path;
        return false;
    }
    return true;
}
