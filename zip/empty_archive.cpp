#include "zip/empty_archive.h"

#include <fstream>

namespace vx::zip {
namespace {

constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kMaxComment = 0xFFFF;

unsigned Le16(std::string_view s, std::size_t at) {
    return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8;
}

} // namespace

bool IsEmptyArchive(std::string_view bytes) {
    if (bytes.size() < kEndRecordSize || bytes.substr(0, 4) != std::string_view("PK\x05\x06", 4))
        return false;
    // Disk numbers, both entry counts, directory size and offset: all zero.
    for (std::size_t at = 4; at < 20; ++at)
        if (bytes[at] != 0)
            return false;
    return Le16(bytes, 20) == bytes.size() - kEndRecordSize;
}

bool IsEmptyArchiveFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(kEndRecordSize + kMaxComment + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return IsEmptyArchive(bytes);
}

} // namespace vx::zip
