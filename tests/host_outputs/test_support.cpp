/*
 * Gives each test a private directory, and a PATH of its own where it needs one, undoing both in
 * destructors so that a failed assertion leaves nothing behind. The free functions fill and
 * inspect such directories.
 */
#include "test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>

temp_dir::temp_dir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/skelwyn-hostout-XXXXXX";
    // mkdtemp writes the chosen name over the X's in `pattern` itself, so `path` is taken from it
    // only after success.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

temp_dir::~temp_dir() {
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing, since a destructor must
    // not throw.
    std::filesystem::remove_all(path, ignored);
}

search_path::search_path(const std::string& value) {
    const char* old = std::getenv("PATH");
    saved = old ? old : "";
    setenv("PATH", value.c_str(), 1);
}

search_path::~search_path() { setenv("PATH", saved.c_str(), 1); }

std::string path_with_first(const std::string& dir) {
    const char* old = std::getenv("PATH");
    return old && *old ? dir + ":" + old : dir;
}

std::string write_script(const temp_dir& dir, const std::string& name, const std::string& body) {
    const std::string path = dir.file(name);
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it becomes executable.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    if (chmod(path.c_str(), 0755) != 0) throw std::runtime_error("chmod failed");
    return path;
}

std::string replace_all(std::string text, const std::string& word, const std::string& value) {
    // Stepping over the inserted text keeps a `value` that contains `word` from being replaced
    // again: "a" to "aa" in "aba" gives "aabaa".
    for (size_t at = 0; (at = text.find(word, at)) != std::string::npos; at += value.size())
        text.replace(at, word.size(), value);
    return text;
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool file_exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::vector<std::string> list_dir(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    return names;
}
