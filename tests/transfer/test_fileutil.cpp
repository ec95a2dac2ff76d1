/*
 * Checks the file helpers against real files in a scratch folder under the system temp directory,
 * and against fixed inputs. The helpers covered are file sizes, replacing and stripping
 * extensions, the temp folder taken from TMPDIR, turning "<br>" into CRLF, and the colour scheme
 * after a reset.
 */
#include "transfer/colors.h"
#include "transfer/fileutil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace vx;
namespace fs = std::filesystem;

TEST(FileUtil, FileSizeOf) {
    const fs::path dir = fs::temp_directory_path() / "vx_fileutil_test";
    fs::create_directories(dir);
    std::ofstream(dir / "empty").close();
    std::ofstream(dir / "five") << "12345";
    // A missing file reports -1, while a directory (checked below) reports 0 rather than an error.
    EXPECT_EQ(FileSizeOf((dir / "missing").string()), -1);
    EXPECT_EQ(FileSizeOf((dir / "empty").string()), 0);
    EXPECT_EQ(FileSizeOf((dir / "five").string()), 5);
    EXPECT_EQ(FileSizeOf(dir.string()), 0);
    fs::remove_all(dir);
}

TEST(FileUtil, Extensions) {
    struct Case { std::string name, ext, want; };
    const Case cases[] = {
        {"/a/b.zip", "exe", "/a/b.exe"}, {"/a/b.zip", ".exe", "/a/b.exe"},
        {"C:\\a\\b.zip", "exe", "C:\\a\\b.exe"}, {"/a.d/b", "exe", "/a.d/b.exe"},
        {"/a/b.zip", "", "/a/b"}, {"/a/.x", "exe", "/a/.exe"}, {"x.tar.gz", "zip", "x.tar.zip"},
    };
    // Only the text after the last dot of the last path component is replaced. A dot in a folder
    // name is skipped, a leading dot as in "/a/.x" counts as the extension, and an empty extension
    // also drops the dot.
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceFileExt(c.name, c.ext), c.want) << c.name;
    EXPECT_EQ(StripFileExt("abc"), "abc");
    EXPECT_EQ(StripFileExt("a.b.c"), "a.b");
    // StripFileExt differs from ReplaceFileExt: it cuts at the last dot anywhere, so "/x.d/file"
    // becomes "/x".
    EXPECT_EQ(StripFileExt("/x.d/file"), "/x");
}

TEST(FileUtil, TempFolderAndBr) {
    // TempFolder always ends in one slash, adding it when TMPDIR lacks it, and falls back to
    // "/tmp/" when TMPDIR is unset.
    setenv("TMPDIR", "/var/tmp/", 1);
    EXPECT_EQ(TempFolder(), "/var/tmp/");
    setenv("TMPDIR", "/var/tmp", 1);
    EXPECT_EQ(TempFolder(), "/var/tmp/");
    unsetenv("TMPDIR");
    EXPECT_EQ(TempFolder(), "/tmp/");
    EXPECT_EQ(BrToLineBreaks("a<br>b<br>"), "a\r\nb\r\n");
    // Only the lowercase tag is replaced.
    EXPECT_EQ(BrToLineBreaks("a<BR>b"), "a<BR>b");
}

TEST(FileUtil, ColorScheme) {
    ResetColors();
    SetColorScheme("anything");
    EXPECT_EQ(Colors().WindowBackground, Rgb(234, 232, 232));
    EXPECT_EQ(Colors().SheetBackground, Rgb(234, 232, 232));
    EXPECT_EQ(Colors().ButtonBar, Rgb(208, 208, 208));
    EXPECT_EQ(Colors().DecorationStrip, Rgb(232, 232, 232));
}
