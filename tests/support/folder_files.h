// Whole folders of small files for tests: write a set, read back what a folder holds.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace korvane::testing {

using Files = std::map<std::string, std::string>;

// Creates `dir` (with parents) and writes each file of `files` into it.
inline void write_files(const std::filesystem::path& dir, const Files& files) {
    std::filesystem::create_directories(dir);
    for (const auto& [name, bytes] : files) std::ofstream(dir / name, std::ios::binary) << bytes;
}

// Every entry of `dir` with its bytes ("<folder>" for a folder, "<link>" for a link); empty
// when `dir` does not exist.
inline Files files_in(const std::filesystem::path& dir) {
    Files files;
    if (!std::filesystem::exists(dir)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_symlink()) {
            files[name] = "<link>";
        } else if (entry.is_directory()) {
            files[name] = "<folder>";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            files[name] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return files;
}

}  // namespace korvane::testing
