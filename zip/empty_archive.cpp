/*
 * Recognises an archive with no entries by its bytes alone. IsEmptyArchive checks for an end
 * record at offset 0 that declares nothing. IsEmptyArchiveFile opens the file, either by path or
 * below an open folder, reads its start and passes those bytes to IsEmptyArchive.
 */
#include "zip/empty_archive.h"

#include "platform/beneath.h"
#include "platform/read_start.h"

#include <fcntl.h>
#include <unistd.h>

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
    // The comment length at bytes 20-21 must account for every byte after the 22-byte record. For
    // example, a 25-byte file matches only with comment length 3, so any other trailing bytes make
    // it not empty.
    return Le16(bytes, 20) == bytes.size() - kEndRecordSize;
}

bool IsEmptyArchiveFile(int folder, const std::string& name) {
    const platform::UniqueFd fd(folder < 0 ? ::openat(AT_FDCWD, name.c_str(), O_RDONLY | O_CLOEXEC)
                                           : platform::OpenFileBeneath(folder, name, O_RDONLY | O_NONBLOCK)
                                                 .Release());
    if (!fd)
        return false;
    // This is one byte more than a record with the longest comment. A longer file therefore yields
    // 65558 bytes, and 65558 - 22 = 65536 can never equal a 16-bit length.
    const std::string bytes = platform::ReadStart(fd.Get(), kEndRecordSize + kMaxComment + 1);
    return IsEmptyArchive(bytes);
}

} // namespace vx::zip
