// The PE version reader against images from our writer (round trips, every malformation that
// the bounds checks must catch, truncations), against an independent reader (objdump) and
// against windres-made files whose versions the Windows API gave.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include <gtest/gtest.h>

#include "platform/pe_version.h"
#include "platform/pe_writer.h"
#include "pe_cases.h"
#include "scratch_dir.h"

#include <filesystem>
#include "transfer/file_version.h"

namespace vx::platform {
namespace {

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
        {"two_languages.exe", "9.0.0.9"}, // German sorts first, US English is taken
        {"neutral_and_english.exe", "1.0.0.1"}, // the neutral language before all others
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileVersionText(std::string(VX_PE_FIXTURES) + "/" + c.file), c.want) << c.file;
}

TEST(PeVersion, ReadsFileVersionNotProductVersion) {
    std::string img = BuildPeImage(FileVersion{4, 5, 0, 12});
    const test::PeLayout at(img);
    test::Put32(img, at.fixed + 16, 0x00090008); // product version 9.8.7.6
    test::Put32(img, at.fixed + 20, 0x00070006);
    EXPECT_EQ(Version(ParsePeFileVersion(img)), "4.5.0.12");
}

TEST(PeVersion, MalformedImagesGiveNoVersion) {
    const std::string good = BuildPeImage(FileVersion{4, 5, 0, 12});
    const test::PeLayout at(good);
    ASSERT_EQ(test::Get32(good, at.fixed), 0xFEEF04BDu) << "layout walk is off";
    for (const auto& c : test::kPeMalformations) {
        SCOPED_TRACE(c.what);
        std::string img = good;
        c.patch(img, at);
        EXPECT_EQ(Version(ParsePeFileVersion(img)), "none");
    }
}

TEST(PeVersion, TruncatedImageNeverGivesAWrongVersion) {
    for (const PeFormat format : {PeFormat::Pe32, PeFormat::Pe32Plus}) {
        const std::string img = BuildPeImage(FileVersion{4, 5, 0, 12}, format);
        const std::size_t needed = test::PeLayout(img).fixed + 52;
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

std::string Slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PeResource, FindsResourceByTypeAndNumber) {
    // with_manifest.exe (windres, pe_fixtures/make.sh) carries manifests 1 and 2 (type 24) in
    // German only, and a version; the writer's image carries only a version.
    const std::string fixtures = std::string(VX_PE_FIXTURES) + "/";
    const std::string windres = Slurp(fixtures + "with_manifest.exe");
    const std::string written = BuildPeImage(FileVersion{4, 5, 0, 12}, PeFormat::Pe32Plus);
    ASSERT_FALSE(windres.empty());
    const std::string truncated = windres.substr(0, windres.size() / 2);
    struct Case {
        const char* what;
        const std::string& image;
        std::uint32_t type, id;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {"manifest 1", windres, 24, 1, Slurp(fixtures + "with_manifest_1.xml")},
        {"manifest 2", windres, 24, 2, Slurp(fixtures + "with_manifest_2.xml")},
        {"no manifest 3", windres, 24, 3, std::nullopt},
        {"no icon type", windres, 14, 1, std::nullopt},
        {"no manifest in the writer's image", written, 24, 1, std::nullopt},
        {"nothing in a truncated image", truncated, 24, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ParsePeResource(c.image, c.type, c.id), c.want);
    }
    // The version block found the same way is the one the version reader reads.
    const auto block = ParsePeResource(written, 16, 1);
    ASSERT_TRUE(block);
    EXPECT_EQ(test::Get32(*block, 40), 0xFEEF04BDu);
    EXPECT_EQ(Version(ParsePeFileVersion(windres)), "1.26.0.0");
}

} // namespace
} // namespace vx::platform
