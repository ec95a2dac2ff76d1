#include "platform/pe_version.h"

#include <cstring>
#include <vector>

namespace vx::platform {

namespace {

// The reader works over any random-access byte source so that a file is never read whole:
// only the headers, the resource directory and the version block are fetched.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills `out` with `n` bytes at `offset`; false when any of them lies outside the source.
    virtual bool Read(std::uint64_t offset, void* out, std::size_t n) const = 0;
    virtual std::uint64_t Size() const = 0;
};

class ViewSource final : public ByteSource {
public:
    explicit ViewSource(std::string_view v) : view_(v) {}
    bool Read(std::uint64_t offset, void* out, std::size_t n) const override {
        if (offset > view_.size() || n > view_.size() - offset)
            return false;
        if (n)
            std::memcpy(out, view_.data() + offset, n);
        return true;
    }
    std::uint64_t Size() const override { return view_.size(); }

private:
    std::string_view view_;
};

class FnSource final : public ByteSource {
public:
    FnSource(const PeByteReader& read, std::uint64_t size) : read_(read), size_(size) {}
    bool Read(std::uint64_t offset, void* out, std::size_t n) const override {
        if (offset > size_ || n > size_ - offset)
            return false;
        return read_(offset, out, n);
    }
    std::uint64_t Size() const override { return size_; }

private:
    const PeByteReader& read_;
    std::uint64_t size_;
};

std::uint16_t Le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool Read16(const ByteSource& s, std::uint64_t off, std::uint16_t& v) {
    unsigned char b[2];
    if (!s.Read(off, b, 2))
        return false;
    v = Le16(b);
    return true;
}
bool Read32(const ByteSource& s, std::uint64_t off, std::uint32_t& v) {
    unsigned char b[4];
    if (!s.Read(off, b, 4))
        return false;
    v = Le32(b);
    return true;
}

struct Section {
    std::uint32_t virtualAddress;
    std::uint32_t virtualSize;
    std::uint32_t rawSize;
    std::uint32_t rawOffset;
};

// Where `size` bytes at `rva` lie in the file, when they all lie in one section's raw data.
struct Span {
    std::uint64_t offset; // file offset of the rva
    std::uint64_t avail;  // bytes readable from there to the end of the section's raw data
};

class Image {
public:
    explicit Image(const ByteSource& src) : src_(src) {}

    bool LoadHeaders(std::uint32_t& rsrcRva) {
        unsigned char dos[64];
        if (!src_.Read(0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
            return false;
        const std::uint64_t pe = Le32(dos + 0x3C);
        unsigned char coff[24];
        if (!src_.Read(pe, coff, sizeof coff) || std::memcmp(coff, "PE\0\0", 4) != 0)
            return false;
        const std::uint16_t sectionCount = Le16(coff + 6);
        const std::uint16_t optSize = Le16(coff + 20);
        const std::uint64_t opt = pe + 24;

        std::uint16_t magic = 0;
        if (optSize < 2 || !Read16(src_, opt, magic))
            return false;
        std::uint32_t countField = 0; // offset of NumberOfRvaAndSizes in the optional header
        if (magic == 0x10B)
            countField = 92;
        else if (magic == 0x20B)
            countField = 108;
        else
            return false;
        constexpr std::uint32_t kResourceDir = 2;
        const std::uint32_t dirEntry = countField + 4 + kResourceDir * 8;
        std::uint32_t dirCount = 0;
        if (dirEntry + 8u > optSize || !Read32(src_, opt + countField, dirCount) ||
            dirCount <= kResourceDir || !Read32(src_, opt + dirEntry, rsrcRva))
            return false;
        if (rsrcRva == 0)
            return false;

        const std::uint64_t table = opt + optSize;
        // Each section header is checked against the source before it is kept, so a forged
        // count cannot make us read or allocate beyond the file.
        if (static_cast<std::uint64_t>(sectionCount) * 40u > src_.Size())
            return false;
        sections_.reserve(sectionCount);
        for (std::uint16_t i = 0; i < sectionCount; ++i) {
            unsigned char h[40];
            if (!src_.Read(table + 40u * i, h, sizeof h))
                return false;
            sections_.push_back({Le32(h + 12), Le32(h + 8), Le32(h + 16), Le32(h + 20)});
        }
        return true;
    }

    bool Locate(std::uint32_t rva, Span& span) const {
        for (const auto& s : sections_) {
            if (rva < s.virtualAddress)
                continue;
            const std::uint64_t delta = rva - s.virtualAddress;
            if (delta >= s.rawSize)
                continue;
            span.offset = static_cast<std::uint64_t>(s.rawOffset) + delta;
            span.avail = s.rawSize - delta;
            if (span.offset > src_.Size())
                return false;
            if (span.avail > src_.Size() - span.offset)
                span.avail = src_.Size() - span.offset;
            return true;
        }
        return false;
    }

    const ByteSource& Source() const { return src_; }

private:
    const ByteSource& src_;
    std::vector<Section> sections_;
};

// The resource tree, read strictly within the resource section.
class ResourceTree {
public:
    ResourceTree(const ByteSource& src, Span root) : src_(src), root_(root) {}

    // Offset (relative to the section) of what the entry with number `id` (or, for `id` < 0,
    // the first entry) of directory `dir` points to; `wantDirectory` says which kind it must be.
    // String-named entries never match a number.
    bool Enter(std::uint32_t dir, long id, bool wantDirectory, std::uint32_t& next) const {
        unsigned char h[16];
        if (!ReadRel(dir, h, sizeof h))
            return false;
        const std::uint32_t count = static_cast<std::uint32_t>(Le16(h + 12)) + Le16(h + 14);
        for (std::uint32_t i = 0; i < count; ++i) {
            unsigned char e[8];
            if (!ReadRel(static_cast<std::uint64_t>(dir) + 16u + 8u * i, e, sizeof e))
                return false;
            const std::uint32_t name = Le32(e);
            const std::uint32_t target = Le32(e + 4);
            if (id >= 0 && ((name & 0x80000000u) || name != static_cast<std::uint32_t>(id)))
                continue;
            const bool isDirectory = (target & 0x80000000u) != 0;
            if (isDirectory != wantDirectory)
                return false;
            // The walk has a fixed depth of three, so a link back up cannot make it loop.
            next = target & 0x7FFFFFFFu;
            return true;
        }
        return false;
    }

    bool ReadRel(std::uint64_t off, void* out, std::size_t n) const {
        if (off > root_.avail || n > root_.avail - off)
            return false;
        return src_.Read(root_.offset + off, out, n);
    }

private:
    const ByteSource& src_;
    Span root_;
};

constexpr std::uint32_t kRtVersion = 16;
constexpr std::uint32_t kVersionInfoId = 1;
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BDu;
constexpr std::size_t kFixedInfoSize = 52;

// Where the data of resource `type`/`id` lie, found as the system's resource lookup finds them:
// the entry with that number only (a string-named entry sorts before it but is never taken); of
// its languages the neutral one, else US English, else the first (the system's order for a user
// language the file does not carry). The data lie wholly within one section's raw data.
bool LocateResource(const ByteSource& src, std::uint32_t type, std::uint32_t id, Span& data,
                  std::uint32_t& dataSize) {
    Image image(src);
    std::uint32_t rsrcRva = 0;
    if (!image.LoadHeaders(rsrcRva))
        return false;
    Span root{};
    if (!image.Locate(rsrcRva, root))
        return false;
    const ResourceTree tree(src, root);

    std::uint32_t names = 0, languages = 0, dataEntry = 0;
    if (!tree.Enter(0, type, true, names) || !tree.Enter(names, id, true, languages))
        return false;
    bool found = false;
    for (const long language : {0x0000L, 0x0400L, 0x0409L, -1L})
        if ((found = tree.Enter(languages, language, false, dataEntry)))
            break;
    if (!found)
        return false;
    unsigned char entry[16];
    if (!tree.ReadRel(dataEntry, entry, sizeof entry))
        return false;
    const std::uint32_t dataRva = Le32(entry);
    dataSize = Le32(entry + 4);
    return image.Locate(dataRva, data) && dataSize <= data.avail;
}

std::optional<FileVersion> Parse(const ByteSource& src) {
    Span data{};
    std::uint32_t dataSize = 0;
    if (!LocateResource(src, kRtVersion, kVersionInfoId, data, dataSize))
        return std::nullopt;

    // VS_VERSIONINFO: wLength, wValueLength, wType, L"VS_VERSION_INFO\0", padding to a
    // 32-bit boundary (offset 40), then VS_FIXEDFILEINFO.
    static constexpr char kKey[] = "VS_VERSION_INFO";
    constexpr std::size_t kKeyChars = sizeof kKey; // with the terminating zero
    constexpr std::size_t kValueAt = (6 + 2 * kKeyChars + 3) & ~std::size_t{3};
    unsigned char block[kValueAt + kFixedInfoSize];
    if (dataSize < sizeof block || !src.Read(data.offset, block, sizeof block))
        return std::nullopt;
    const std::uint16_t length = Le16(block);
    const std::uint16_t valueLength = Le16(block + 2);
    if (length < sizeof block || length > dataSize || valueLength < kFixedInfoSize)
        return std::nullopt;
    for (std::size_t i = 0; i < kKeyChars; ++i)
        if (Le16(block + 6 + 2 * i) != static_cast<unsigned char>(kKey[i]))
            return std::nullopt;
    const unsigned char* fixed = block + kValueAt;
    if (Le32(fixed) != kFixedInfoSignature)
        return std::nullopt;
    const std::uint32_t ms = Le32(fixed + 8);
    const std::uint32_t ls = Le32(fixed + 12);
    return FileVersion{static_cast<std::uint16_t>(ms >> 16), static_cast<std::uint16_t>(ms),
                       static_cast<std::uint16_t>(ls >> 16), static_cast<std::uint16_t>(ls)};
}

} // namespace

std::optional<FileVersion> ParsePeFileVersion(std::string_view image) {
    return Parse(ViewSource(image));
}

std::optional<FileVersion> ParsePeFileVersion(const PeByteReader& read, std::uint64_t size) {
    return Parse(FnSource(read, size));
}

std::optional<std::string> ParsePeResource(std::string_view image, std::uint32_t type,
                                           std::uint32_t id) {
    const ViewSource src(image);
    Span data{};
    std::uint32_t dataSize = 0;
    if (!LocateResource(src, type, id, data, dataSize))
        return std::nullopt;
    return std::string(image.substr(data.offset, dataSize));
}

} // namespace vx::platform
