// The PE version reader against images from our writer (round trips, every malformation that
// the bounds checks must catch, truncations), against an independent reader (objdump) and
// against windres-made files whose versions the Windows API gave.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "platform/pe_version.h"
#include "platform/pe_writer.h"
#include "scratch_dir.h"

#include <filesystem>
#include "transfer/file_version.h"

namespace vx::platform {
namespace {

std::uint32_t Get32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(s.at(at + static_cast<std::size_t>(i)));
    return v;
}
void Put32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s.at(at + static_cast<std::size_t>(i)) = static_cast<char>(v >> (8 * i));
}
void Put16(std::string& s, std::size_t at, std::uint16_t v) {
    s.at(at) = static_cast<char>(v);
    s.at(at + 1) = static_cast<char>(v >> 8);
}

// File offsets of the places the malformation cases patch, found by following the image's
// own fields from the DOS header down to the version block.
struct Layout {
    std::size_t pe, optSize, opt, resourceDir, rsrcHeader, rsrc, typeEntry, nameEntry,
        languageEntry, dataEntry, block, fixed;

    explicit Layout(const std::string& img) {
        pe = Get32(img, 0x3C);
        optSize = pe + 20;
        opt = pe + 24;
        const bool plus = static_cast<unsigned char>(img.at(opt + 1)) == 0x02;
        resourceDir = opt + (plus ? 112 : 96) + 2 * 8;
        const std::size_t table = opt + (Get32(img, optSize) & 0xFFFF);
        rsrcHeader = table + 40; // .text, then .rsrc
        rsrc = Get32(img, rsrcHeader + 20);
        typeEntry = rsrc + 16;
        nameEntry = rsrc + (Get32(img, typeEntry + 4) & 0x7FFFFFFF) + 16;
        languageEntry = rsrc + (Get32(img, nameEntry + 4) & 0x7FFFFFFF) + 16;
        dataEntry = rsrc + Get32(img, languageEntry + 4);
        block = rsrc + (Get32(img, dataEntry) - Get32(img, rsrcHeader + 12));
        fixed = block + 40;
    }
};

std::string Version(const std::optional<FileVersion>& v) {
    if (!v)
        return "none";
    return std::to_string((*v)[0]) + "." + std::to_string((*v)[1]) + "." +
           std::to_string((*v)[2]) + "." + std::to_string((*v)[3]);
}

TEST(PeVersion, RoundTripsThroughImageAndFile) {
    const FileVersion versions[] = {
        {4, 5, 0, 12}, {4, 49, 0, 0}, {4, 1000, 0, 0}, {0, 0, 0, 0}, {65535, 65535, 65535, 65535}};
    test::ScratchDir dir;
    for (const PeFormat format : {PeFormat::Pe32, PeFormat::Pe32Plus}) {
        for (const auto& v : versions) {
            SCOPED_TRACE(Version(v) + (format == PeFormat::Pe32 ? " PE32" : " PE32+"));
            EXPECT_EQ(Version(ParsePeFileVersion(BuildPeImage(v, format))), Version(v));
            const std::string file = dir / "vextorin4.exe";
            ASSERT_TRUE(WritePeFile(file, v, format));
            EXPECT_EQ(FileVersionText(file), Version(v));
        }
    }
}

TEST(PeVersion, FileVersionTextIsQuestionMarkWithoutVersion) {
    test::ScratchDir dir;
    ASSERT_TRUE(WritePeFile(dir / "plain.exe", std::nullopt));
    std::ofstream(dir / "empty.exe").flush();
    std::ofstream(dir / "text.exe") << "MZ but nothing else";
    ASSERT_EQ(::mkfifo((dir / "fifo.exe").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.exe");
    const std::string full = BuildPeImage(FileVersion{4, 5, 0, 12});
    std::ofstream(dir / "half.exe", std::ios::binary) << full.substr(0, full.size() / 2);

    // The FIFO has no writer: a reader that opened it blocking would hang here.
    for (const char* name :
         {"plain.exe", "missing.exe", "empty.exe", "text.exe", "fifo.exe", "folder.exe", "half.exe"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FileVersionText(dir / name), "?");
    }
}

TEST(PeVersion, FindsTheVersionResourceAsTheWindowsApiDoes) {
    // Files made with windres (pe_fixtures/make.sh); the expected values are what
    // GetFileVersionInfoW and VerQueryValueW report for them (checked under wine).
    struct Case { const char* file; const char* want; };
    const Case cases[] = {
        {"named_and_id1.exe", "4.6.0.3"}, // "VERINFO" (9.8.7.6) sorts first but is not ID 1
        {"only_id2.exe", "?"},            // a version resource, but not with ID 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileVersionText(std::string(VX_PE_FIXTURES) + "/" + c.file), c.want) << c.file;
}

TEST(PeVersion, ReadsFileVersionNotProductVersion) {
    std::string img = BuildPeImage(FileVersion{4, 5, 0, 12});
    const Layout at(img);
    Put32(img, at.fixed + 16, 0x00090008); // product version 9.8.7.6
    Put32(img, at.fixed + 20, 0x00070006);
    EXPECT_EQ(Version(ParsePeFileVersion(img)), "4.5.0.12");
}

TEST(PeVersion, MalformedImagesGiveNoVersion) {
    struct Case {
        const char* what;
        std::function<void(std::string&, const Layout&)> patch;
    };
    const Case cases[] = {
        {"no MZ", [](std::string& s, const Layout&) { s[0] = 'X'; }},
        {"PE header beyond the end", [](std::string& s, const Layout&) { Put32(s, 0x3C, 0xFFFFFFF0); }},
        {"PE signature wrong", [](std::string& s, const Layout& at) { s[at.pe] = 'Q'; }},
        {"unknown optional header", [](std::string& s, const Layout& at) { Put16(s, at.opt, 0x999); }},
        {"optional header too short for the resource entry",
         [](std::string& s, const Layout& at) { Put16(s, at.optSize, 100); }},
        {"section count beyond the file",
         [](std::string& s, const Layout& at) { Put16(s, at.pe + 6, 0xFFFF); }},
        {"too few data directories",
         [](std::string& s, const Layout& at) { Put32(s, at.opt + 92, 2); }},
        {"resource RVA outside every section",
         [](std::string& s, const Layout& at) { Put32(s, at.resourceDir, 0x9000); }},
        {"resource raw data beyond the file",
         [](std::string& s, const Layout& at) { Put32(s, at.rsrcHeader + 20, 0x7FFFFFFF); }},
        {"no version type, huge entry count",
         [](std::string& s, const Layout& at) {
             Put32(s, at.typeEntry, 3);
             Put16(s, at.rsrc + 12, 0xFFFF);
             Put16(s, at.rsrc + 14, 0xFFFF);
         }},
        {"version type is a leaf",
         [](std::string& s, const Layout& at) { Put32(s, at.typeEntry + 4, 0x18); }},
        {"subdirectory outside the section",
         [](std::string& s, const Layout& at) { Put32(s, at.typeEntry + 4, 0xFFFFFFF0); }},
        {"name directory pointing at itself",
         [](std::string& s, const Layout& at) {
             Put32(s, at.nameEntry + 4, 0x80000000u | static_cast<std::uint32_t>(at.nameEntry - 16 - at.rsrc));
         }},
        {"language entry is a directory",
         [](std::string& s, const Layout& at) {
             Put32(s, at.languageEntry + 4, 0x80000000u | Get32(s, at.languageEntry + 4));
         }},
        {"data RVA outside every section",
         [](std::string& s, const Layout& at) { Put32(s, at.dataEntry, 0xFFFFFFF0); }},
        {"data size beyond the section",
         [](std::string& s, const Layout& at) { Put32(s, at.dataEntry + 4, 0x10000); }},
        {"data too small for the fixed info",
         [](std::string& s, const Layout& at) { Put32(s, at.dataEntry + 4, 60); }},
        {"block length beyond the data",
         [](std::string& s, const Layout& at) { Put16(s, at.block, 0xFFFF); }},
        {"value too short for the fixed info",
         [](std::string& s, const Layout& at) { Put16(s, at.block + 2, 20); }},
        {"wrong key", [](std::string& s, const Layout& at) { s[at.block + 6] = 'X'; }},
        {"wrong signature", [](std::string& s, const Layout& at) { s[at.fixed] = 0; }},
    };
    const std::string good = BuildPeImage(FileVersion{4, 5, 0, 12});
    const Layout at(good);
    ASSERT_EQ(Get32(good, at.fixed), 0xFEEF04BDu) << "layout walk is off";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string img = good;
        c.patch(img, at);
        EXPECT_EQ(Version(ParsePeFileVersion(img)), "none");
    }
}

TEST(PeVersion, TruncatedImageNeverGivesAWrongVersion) {
    for (const PeFormat format : {PeFormat::Pe32, PeFormat::Pe32Plus}) {
        const std::string img = BuildPeImage(FileVersion{4, 5, 0, 12}, format);
        const std::size_t needed = Layout(img).fixed + 52;
        for (std::size_t n = 0; n < img.size(); ++n) {
            const auto v = ParsePeFileVersion(std::string_view(img).substr(0, n));
            if (n < needed) {
                ASSERT_FALSE(v) << n;
            } else if (v) {
                ASSERT_EQ(Version(v), "4.5.0.12") << n;
            }
        }
    }
}

// An independent reader must see the same structure, so the writer is not only self-consistent.
TEST(PeVersion, ObjdumpRecognisesTheImage) {
    if (std::system("command -v objdump >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "objdump not installed";
    test::ScratchDir dir;
    for (const auto& [format, name] : {std::pair{PeFormat::Pe32, "pei-i386"},
                                       std::pair{PeFormat::Pe32Plus, "pei-x86-64"}}) {
        const std::string file = dir / "v.exe";
        ASSERT_TRUE(WritePeFile(file, FileVersion{4, 5, 0, 12}, format));
        std::string out;
        FILE* p = ::popen(("objdump -p '" + file + "' 2>&1").c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        ::pclose(p);
        EXPECT_NE(out.find(std::string("file format ") + name), std::string::npos) << out;
        EXPECT_NE(out.find("Entry: ID: 0x000010"), std::string::npos) << out; // RT_VERSION
        EXPECT_NE(out.find("Resource Directory [.rsrc]"), std::string::npos) << out;
    }
}

} // namespace
} // namespace vx::platform
