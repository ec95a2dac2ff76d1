/*
 * Makes one-field breakages of a version-carrying PE image from the writer. PeLayout walks the
 * unbroken image from the DOS header through the section table and the first entry of each
 * resource directory level to the version block, and keeps file offsets. Build it from the good
 * image before patching a copy: the patches take their offsets from it, and they may break fields
 * that the walk reads.
 */
#pragma once
// PE images from our writer with one field broken each, and the way to find those fields: our
// reader must refuse every one (and on Windows the system's version call is compared with it).
#include <cstdint>
#include <functional>
#include <string>

namespace vx::test {

// Assembles the value from the highest byte down, so bytes 78 56 34 12 give 0x12345678; at()
// throws on an offset past the end.
inline std::uint32_t Get32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(s.at(at + static_cast<std::size_t>(i)));
    return v;
}
inline void Put32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s.at(at + static_cast<std::size_t>(i)) = static_cast<char>(v >> (8 * i));
}
inline void Put16(std::string& s, std::size_t at, std::uint16_t v) {
    s.at(at) = static_cast<char>(v);
    s.at(at + 1) = static_cast<char>(v >> 8);
}

// File offsets of the places the malformation cases patch, found by following the image's
// own fields from the DOS header down to the version block.
struct PeLayout {
    std::size_t pe, optSize, opt, resourceDir, rsrcHeader, rsrc, typeEntry, nameEntry,
        languageEntry, dataEntry, block, fixed;

    explicit PeLayout(const std::string& img) {
        pe = Get32(img, 0x3C);
        optSize = pe + 20;
        opt = pe + 24;
        // PE32+ has the magic 0x20B, so its high byte is 0x02; PE32 has 0x10B.
        const bool plus = static_cast<unsigned char>(img.at(opt + 1)) == 0x02;
        // Data directories begin 96 bytes (PE32) or 112 bytes (PE32+) into the optional header,
        // and the resource directory is entry 2 of 8 bytes each.
        resourceDir = opt + (plus ? 112 : 96) + 2 * 8;
        // SizeOfOptionalHeader is 16 bits, so the high half of the read, Characteristics, is
        // masked off.
        const std::size_t table = opt + (Get32(img, optSize) & 0xFFFF);
        rsrcHeader = table + 40; // .text, then .rsrc
        rsrc = Get32(img, rsrcHeader + 20);
        typeEntry = rsrc + 16;
        // The high bit of an entry's offset marks a subdirectory. The rest is relative to the
        // resource section, and the 16 skips that directory's header to its first entry.
        nameEntry = rsrc + (Get32(img, typeEntry + 4) & 0x7FFFFFFF) + 16;
        languageEntry = rsrc + (Get32(img, nameEntry + 4) & 0x7FFFFFFF) + 16;
        dataEntry = rsrc + Get32(img, languageEntry + 4);
        // The data entry holds an RVA. Subtracting .rsrc's VirtualAddress makes it
        // section-relative: RVA 0x2080 with address 0x2000 gives rsrc + 0x80.
        block = rsrc + (Get32(img, dataEntry) - Get32(img, rsrcHeader + 12));
        // VS_VERSIONINFO's three WORDs and the key L"VS_VERSION_INFO" with its terminator take 38
        // bytes, padded to 40.
        fixed = block + 40;
    }
};

struct PeMalformation {
    const char* what;
    std::function<void(std::string&, const PeLayout&)> patch;
};

inline const PeMalformation kPeMalformations[] = {
    {"no MZ", [](std::string& s, const PeLayout&) { s[0] = 'X'; }},
    {"PE header beyond the end",
     [](std::string& s, const PeLayout&) { Put32(s, 0x3C, 0xFFFFFFF0); }},
    {"PE signature wrong", [](std::string& s, const PeLayout& at) { s[at.pe] = 'Q'; }},
    {"unknown optional header",
     [](std::string& s, const PeLayout& at) { Put16(s, at.opt, 0x999); }},
    {"optional header too short for the resource entry",
     [](std::string& s, const PeLayout& at) { Put16(s, at.optSize, 100); }},
    {"section count beyond the file",
     [](std::string& s, const PeLayout& at) { Put16(s, at.pe + 6, 0xFFFF); }},
    {"too few data directories",
     [](std::string& s, const PeLayout& at) { Put32(s, at.opt + 92, 2); }},
    {"resource RVA outside every section",
     [](std::string& s, const PeLayout& at) { Put32(s, at.resourceDir, 0x9000); }},
    {"resource raw data beyond the file",
     [](std::string& s, const PeLayout& at) { Put32(s, at.rsrcHeader + 20, 0x7FFFFFFF); }},
    {"no version type, huge entry count",
     [](std::string& s, const PeLayout& at) {
         // Type 3 is not RT_VERSION, and both entry counts of the root directory become 0xFFFF,
         // which reach far past the section.
         Put32(s, at.typeEntry, 3);
         Put16(s, at.rsrc + 12, 0xFFFF);
         Put16(s, at.rsrc + 14, 0xFFFF);
     }},
    {"version type is a leaf",
     [](std::string& s, const PeLayout& at) { Put32(s, at.typeEntry + 4, 0x18); }},
    {"subdirectory outside the section",
     [](std::string& s, const PeLayout& at) { Put32(s, at.typeEntry + 4, 0xFFFFFFF0); }},
    {"name directory pointing at itself",
     [](std::string& s, const PeLayout& at) {
         // The offset names the name directory's own header, so a walk that follows it without a
         // limit never ends.
         Put32(s, at.nameEntry + 4,
               0x80000000u | static_cast<std::uint32_t>(at.nameEntry - 16 - at.rsrc));
     }},
    {"language entry is a directory",
     [](std::string& s, const PeLayout& at) {
         // Turns the leaf offset into a subdirectory offset.
         Put32(s, at.languageEntry + 4, 0x80000000u | Get32(s, at.languageEntry + 4));
     }},
    {"data RVA outside every section",
     [](std::string& s, const PeLayout& at) { Put32(s, at.dataEntry, 0xFFFFFFF0); }},
    {"data size beyond the section",
     [](std::string& s, const PeLayout& at) { Put32(s, at.dataEntry + 4, 0x10000); }},
    {"data too small for the fixed info",
     [](std::string& s, const PeLayout& at) { Put32(s, at.dataEntry + 4, 60); }},
    {"block length beyond the data",
     [](std::string& s, const PeLayout& at) { Put16(s, at.block, 0xFFFF); }},
    {"value too short for the fixed info",
     [](std::string& s, const PeLayout& at) { Put16(s, at.block + 2, 20); }},
    {"wrong key", [](std::string& s, const PeLayout& at) { s[at.block + 6] = 'X'; }},
    {"wrong signature", [](std::string& s, const PeLayout& at) { s[at.fixed] = 0; }},
};

} // namespace vx::test
