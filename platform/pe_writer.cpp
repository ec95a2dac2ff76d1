#include "platform/pe_writer.h"

#include "platform/unique_fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace vx::platform {

namespace {

constexpr std::uint32_t kFileAlign = 0x200;
constexpr std::uint32_t kSectionAlign = 0x1000;
constexpr std::uint32_t kTextRva = 0x1000;
constexpr std::uint32_t kRsrcRva = 0x2000;

std::uint32_t AlignUp(std::uint32_t v, std::uint32_t a) { return (v + a - 1) / a * a; }

class Bytes {
public:
    void U8(std::uint8_t v) { b_.push_back(static_cast<char>(v)); }
    void U16(std::uint16_t v) {
        U8(static_cast<std::uint8_t>(v));
        U8(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        U16(static_cast<std::uint16_t>(v));
        U16(static_cast<std::uint16_t>(v >> 16));
    }
    void U64(std::uint64_t v) {
        U32(static_cast<std::uint32_t>(v));
        U32(static_cast<std::uint32_t>(v >> 32));
    }
    void Raw(const std::string& s) { b_ += s; }
    void Name8(const char* n) {
        std::string s(n);
        s.resize(8, '\0');
        b_ += s;
    }
    void PadTo(std::size_t size) { b_.resize(size, '\0'); }
    void Align(std::size_t a) { PadTo((b_.size() + a - 1) / a * a); }
    void Put16(std::size_t at, std::uint16_t v) {
        b_[at] = static_cast<char>(v & 0xFF);
        b_[at + 1] = static_cast<char>(v >> 8);
    }
    std::size_t Size() const { return b_.size(); }
    std::string& Str() { return b_; }

private:
    std::string b_;
};

std::string Utf16z(const std::string& ascii) {
    Bytes b;
    for (char c : ascii)
        b.U16(static_cast<unsigned char>(c));
    b.U16(0);
    return b.Str();
}

// One node of a version resource: header, key, value, children, each on 32-bit boundaries.
struct VersionBlock {
    std::string key;
    std::string value; // raw bytes (binary) or UTF-16 with its zero (text)
    bool text = false;
    std::vector<VersionBlock> children;

    std::string Serialize() const {
        Bytes b;
        b.U16(0); // wLength, filled in below
        const std::size_t valueUnits = text ? value.size() / 2 : value.size();
        b.U16(static_cast<std::uint16_t>(valueUnits));
        b.U16(text ? 1 : 0);
        b.Raw(Utf16z(key));
        b.Align(4);
        b.Raw(value);
        for (const auto& child : children) {
            b.Align(4);
            b.Raw(child.Serialize());
        }
        b.Put16(0, static_cast<std::uint16_t>(b.Size()));
        return b.Str();
    }
};

std::string VersionResource(const FileVersion& v) {
    const std::uint32_t ms = static_cast<std::uint32_t>(v[0]) << 16 | v[1];
    const std::uint32_t ls = static_cast<std::uint32_t>(v[2]) << 16 | v[3];
    Bytes fixed;
    fixed.U32(0xFEEF04BDu); // signature
    fixed.U32(0x00010000u); // structure version 1.0
    fixed.U32(ms);          // file version
    fixed.U32(ls);
    fixed.U32(ms); // product version
    fixed.U32(ls);
    fixed.U32(0x3F);     // flags mask
    fixed.U32(0);        // flags
    fixed.U32(0x40004u); // VOS_NT_WINDOWS32
    fixed.U32(1);        // VFT_APP
    fixed.U32(0);        // subtype
    fixed.U32(0);        // date
    fixed.U32(0);

    const std::string text = std::to_string(v[0]) + "." + std::to_string(v[1]) + "." +
                             std::to_string(v[2]) + "." + std::to_string(v[3]);
    auto str = [](const char* key, const std::string& value) {
        return VersionBlock{key, Utf16z(value), true, {}};
    };
    VersionBlock table{"040704B0", {}, true, {}}; // German, Unicode
    table.children = {str("ProductName", "Vextorin"), str("FileDescription", "Vextorin"),
                      str("FileVersion", text), str("ProductVersion", text)};
    Bytes translation;
    translation.U16(0x0407);
    translation.U16(0x04B0);
    VersionBlock root{"VS_VERSION_INFO", fixed.Str(), false, {}};
    root.children = {VersionBlock{"StringFileInfo", {}, true, {table}},
                     VersionBlock{"VarFileInfo", {}, true,
                                  {VersionBlock{"Translation", translation.Str(), false, {}}}}};
    return root.Serialize();
}

// The .rsrc section: type 16 -> name 1 -> language 0x0407 -> data entry -> version block.
std::string ResourceSection(const FileVersion& v) {
    const std::string data = VersionResource(v);
    Bytes b;
    auto directory = [&b](std::uint32_t id, std::uint32_t target) {
        b.U32(0); // characteristics
        b.U32(0); // time stamp
        b.U16(0); // major, minor version
        b.U16(0);
        b.U16(0); // named entries
        b.U16(1); // id entries
        b.U32(id);
        b.U32(target);
    };
    directory(16, 0x80000000u | 0x18);
    directory(1, 0x80000000u | 0x30);
    directory(0x0407, 0x48);
    const std::uint32_t dataOffset = 0x58;
    b.U32(kRsrcRva + dataOffset);
    b.U32(static_cast<std::uint32_t>(data.size()));
    b.U32(0); // code page
    b.U32(0);
    b.Raw(data);
    return b.Str();
}

} // namespace

std::string BuildPeImage(const std::optional<FileVersion>& version, PeFormat format) {
    const bool plus = format == PeFormat::Pe32Plus;
    const std::string rsrc = version ? ResourceSection(*version) : std::string();
    const std::uint16_t sectionCount = version ? 2 : 1;
    const std::uint32_t rsrcRaw = AlignUp(static_cast<std::uint32_t>(rsrc.size()), kFileAlign);
    const std::uint32_t imageSize =
        version ? kRsrcRva + AlignUp(static_cast<std::uint32_t>(rsrc.size()), kSectionAlign)
                : kTextRva + kSectionAlign;

    Bytes b;
    // DOS header: only the magic and the offset of the PE header matter.
    b.Raw("MZ");
    b.PadTo(0x3C);
    b.U32(0x40);

    b.Raw(std::string("PE\0\0", 4));
    b.U16(plus ? 0x8664 : 0x014C);   // machine
    b.U16(sectionCount);
    b.U32(0);                        // time stamp
    b.U32(0);                        // symbol table
    b.U32(0);                        // symbols
    b.U16(plus ? 240 : 224);         // optional header size
    b.U16(plus ? 0x0023 : 0x0103);   // executable, relocations stripped, 32-bit / large-address

    b.U16(plus ? 0x20B : 0x10B);
    b.U8(14); // linker version
    b.U8(0);
    b.U32(kFileAlign); // size of code
    b.U32(rsrcRaw);    // initialised data
    b.U32(0);
    b.U32(kTextRva); // entry point
    b.U32(kTextRva); // base of code
    if (plus) {
        b.U64(0x140000000ull);
    } else {
        b.U32(kRsrcRva); // base of data
        b.U32(0x400000);
    }
    b.U32(kSectionAlign);
    b.U32(kFileAlign);
    b.U16(6); // OS version
    b.U16(0);
    b.U16(0); // image version
    b.U16(0);
    b.U16(6); // subsystem version
    b.U16(0);
    b.U32(0); // Win32 version value
    b.U32(imageSize);
    b.U32(kFileAlign); // size of headers
    b.U32(0);          // checksum
    b.U16(2);          // Windows GUI
    b.U16(0x0100);     // NX compatible
    for (int i = 0; i < 4; ++i) { // stack and heap reserve / commit
        const std::uint32_t v = (i % 2 == 0) ? 0x100000 : 0x1000;
        plus ? b.U64(v) : b.U32(v);
    }
    b.U32(0);  // loader flags
    b.U32(16); // data directories
    for (int i = 0; i < 16; ++i) {
        const bool resource = i == 2 && version;
        b.U32(resource ? kRsrcRva : 0);
        b.U32(resource ? static_cast<std::uint32_t>(rsrc.size()) : 0);
    }

    b.Name8(".text");
    b.U32(3);          // virtual size
    b.U32(kTextRva);
    b.U32(kFileAlign); // raw size
    b.U32(kFileAlign); // raw offset
    b.U32(0);
    b.U32(0);
    b.U16(0);
    b.U16(0);
    b.U32(0x60000020u); // code, execute, read
    if (version) {
        b.Name8(".rsrc");
        b.U32(static_cast<std::uint32_t>(rsrc.size()));
        b.U32(kRsrcRva);
        b.U32(rsrcRaw);
        b.U32(2 * kFileAlign);
        b.U32(0);
        b.U32(0);
        b.U16(0);
        b.U16(0);
        b.U32(0x40000040u); // initialised data, read
    }
    b.PadTo(kFileAlign);

    // xor eax, eax; ret: the same bytes on both machines.
    b.U8(0x31);
    b.U8(0xC0);
    b.U8(0xC3);
    b.PadTo(2 * kFileAlign);

    if (version) {
        b.Raw(rsrc);
        b.PadTo(2 * kFileAlign + rsrcRaw);
    }
    return b.Str();
}

bool WritePeFile(const std::string& path, const std::optional<FileVersion>& version,
                 PeFormat format) {
    const std::string image = BuildPeImage(version, format);
    UniqueFd fd(::openat(AT_FDCWD, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    std::size_t done = 0;
    while (fd && done < image.size()) {
        const auto n = ::write(fd.Get(), image.data() + done, static_cast<unsigned>(image.size() - done));
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return fd.Close();
}

} // namespace vx::platform
