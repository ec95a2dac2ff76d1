#include "platform/pe_version.h"

#include "platform/utf16_win.h"

#include <vector>

namespace vx::platform {
namespace {

// Our bounds-checked reader over the file, read in place (never whole).
std::optional<FileVersion> OwnReader(const std::wstring& name) {
    const HANDLE file =
        ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::optional<FileVersion> result;
    LARGE_INTEGER size{};
    if (::GetFileType(file) == FILE_TYPE_DISK && ::GetFileSizeEx(file, &size)) {
        const PeByteReader read = [file](std::uint64_t offset, void* out, std::size_t n) {
            auto* p = static_cast<char*>(out);
            while (n > 0) {
                OVERLAPPED at{};
                at.Offset = static_cast<DWORD>(offset);
                at.OffsetHigh = static_cast<DWORD>(offset >> 32);
                DWORD got = 0;
                const DWORD want = n > 0x10000000 ? 0x10000000 : static_cast<DWORD>(n);
                if (!::ReadFile(file, p, want, &got, &at) || got == 0)
                    return false; // error, or the file shrank under us
                p += got;
                offset += got;
                n -= got;
            }
            return true;
        };
        result = ParsePeFileVersion(read, static_cast<std::uint64_t>(size.QuadPart));
    }
    ::CloseHandle(file);
    return result;
}

std::optional<FileVersion> SystemReader(const std::wstring& name) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(name.c_str(), &ignored);
    if (size == 0)
        return std::nullopt;
    std::vector<unsigned char> block(size);
    if (!::GetFileVersionInfoW(name.c_str(), 0, size, block.data()))
        return std::nullopt;
    void* value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(block.data(), L"\\", &value, &length) || !value ||
        length < sizeof(VS_FIXEDFILEINFO))
        return std::nullopt;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    return FileVersion{HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                       HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS)};
}

} // namespace

std::optional<FileVersion> ReadPeFileVersion(const std::string& path) {
    const std::wstring name = FullPath(Widen(path));
    if (name.empty())
        return std::nullopt;
    // The system's version call trusts the resource directory: a resource whose data lie
    // outside the image makes it read beyond the mapped file and end the process. Only a file
    // our bounds-checked reader finds a version in is handed to it; its answer then counts.
    if (!OwnReader(name))
        return std::nullopt;
    return SystemReader(name);
}

} // namespace vx::platform
