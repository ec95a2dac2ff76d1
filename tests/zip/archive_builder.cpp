/*
 * Builds zip archives for tests from in-memory members and lists a folder's entries. WriteZip
 * opens the archive through OpenZipForWriting, which on Windows swaps minizip's open hook for a
 * wide-character one, then opens, writes and closes each member in turn. On any failed step the
 * archive is closed and a runtime_error is thrown. ListDir returns sorted leaf names.
 */
#include "tests/zip/archive_builder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vx::test {
namespace {

#ifdef _WIN32
// minizip opens with the narrow fopen, which reads the name in the ANSI code page; the archive's
// own name goes through the wide call instead, so names like "Jürgen.zip" work.
voidpf OpenWide(voidpf, const void* name, int mode) {
    // Create gives "wb", an existing file "r+b", anything else plain reading "rb".
    const wchar_t* how = (mode & ZLIB_FILEFUNC_MODE_CREATE) ? L"wb"
                         : (mode & ZLIB_FILEFUNC_MODE_EXISTING) ? L"r+b"
                                                                : L"rb";
    return _wfopen(static_cast<const wchar_t*>(name), how);
}
#endif

zipFile OpenZipForWriting(const std::filesystem::path& path) {
#ifdef _WIN32
    zlib_filefunc64_def io;
    fill_fopen64_filefunc(&io);
    // Only the open hook changes; reading, writing and seeking keep minizip's fopen64 functions,
    // and path.c_str() is a wchar_t string here.
    io.zopen64_file = OpenWide;
    return zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &io);
#else
    return zipOpen(path.c_str(), APPEND_STATUS_CREATE);
#endif
}

} // namespace

void WriteZip(const std::filesystem::path& path, const std::vector<ZipMember>& members) {
    zipFile zf = OpenZipForWriting(path);
    if (!zf)
        throw std::runtime_error("cannot create " + path.string());
    for (const auto& m : members) {
        zip_fileinfo info{};
        info.tmz_date = m.date;
        // The low byte 20 is zip version 2.0 and the high byte 0 the FAT host; 3<<8 gives 788, a
        // Unix host whose external attributes carry S_IFLNK|0777 in their upper 16 bits.
        uLong madeBy = 20; // FAT
        if (m.symlink) {
            madeBy = (3u << 8) | 20; // Unix
            info.external_fa = static_cast<uLong>(S_IFLNK | 0777) << 16;
        }
        // Bit 11 marks the member's name as UTF-8.
        const uLong flags = m.utf8 ? (1u << 11) : 0;
        int err = zipOpenNewFileInZip4(zf, m.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                       m.method, m.method ? Z_DEFAULT_COMPRESSION : 0, 0,
                                       -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                       madeBy, flags);
        // Empty data skips the write, but the member is still opened and closed, so an empty entry
        // is stored.
        if (err == ZIP_OK && !m.data.empty())
            err = zipWriteInFileInZip(zf, m.data.data(), static_cast<unsigned>(m.data.size()));
        if (err == ZIP_OK)
            err = zipCloseFileInZip(zf);
        if (err != ZIP_OK) {
            zipClose(zf, nullptr);
            throw std::runtime_error("cannot add " + m.name);
        }
    }
    if (zipClose(zf, nullptr) != ZIP_OK)
        throw std::runtime_error("cannot finish " + path.string());
}

std::vector<std::string> ListDir(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error-code overload, a missing folder gives an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace vx::test
