// Temporary directories, stand-in programs on the search path and whole-file reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A fresh directory under the system's temporary directory, removed with its
// files when the object goes.
struct temp_dir {
    std::string path;
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    std::string file(const std::string& name) const { return path + "/" + name; }
};

// PATH set to `value` for as long as the object lives.
struct search_path {
    std::string saved;
    explicit search_path(const std::string& value);
    ~search_path();
    search_path(const search_path&) = delete;
    search_path& operator=(const search_path&) = delete;
};

// PATH with `dir` searched first, for a stand-in program placed there.
std::string path_with_first(const std::string& dir);

// An executable shell script `name` in `dir`; returns its path.
std::string write_script(const temp_dir& dir, const std::string& name, const std::string& body);

// `text` with every `word` in it replaced by `value`.
std::string replace_all(std::string text, const std::string& word, const std::string& value);

std::vector<uint8_t> read_file(const std::string& path);
bool file_exists(const std::string& path);
std::vector<std::string> list_dir(const std::string& path);
