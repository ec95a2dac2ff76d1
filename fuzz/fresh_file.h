#pragma once
// Writes a harness's input file as a new file. Truncating and rewriting the same file makes
// ext4 flush it on close, which slows every execution down to disk speed.
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <ios>

namespace vx::fuzz {

inline void WriteFreshFile(const std::filesystem::path& path, const char* data, std::size_t size) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::ofstream(path, std::ios::binary).write(data, static_cast<std::streamsize>(size));
}

} // namespace vx::fuzz
