// A fresh directory per test and small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Makes a uniquely named directory on construction, resolves and writes files inside it, and
// deletes the whole tree on destruction. Copying is disabled because two owners would remove the
// same tree. The free function at the end supplies predictable contents for such files.
class scratch_dir {
  public:
    scratch_dir() {
        std::string pattern = testing::TempDir() + "skelwyn_host_XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer that ends in a null.
        buffer.push_back('\0');
        const char* made = mkdtemp(buffer.data());
        EXPECT_NE(made, nullptr);
        path_ = made ? made : "";
    }
    ~scratch_dir() {
        // With an error_code, a failed removal does not throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        // An ofstream creates no directories, so a name such as "a/b" needs its parent made first.
        std::filesystem::create_directories(std::filesystem::path(file(name)).parent_path());
        std::ofstream out(file(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void write_text(const std::string& name, const std::string& text) const {
        write(name, std::vector<uint8_t>(text.begin(), text.end()));
    }

  private:
    std::string path_;
};

// Bytes 0, 1, 2 ... offset by a seed, so that every file's content is distinct.
inline std::vector<uint8_t> pattern_bytes(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    // Steps by 7 modulo 256: seed 250 gives 250, 1, 8.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}
