// The file helpers on Windows with names that the ANSI code page cannot carry as UTF-8: each
// helper finds, makes, reads and lists exactly the file named, and no second folder with the
// name misread ("GrÃ¼n") ever appears beside it.
#include "app/download_folder.h"
#include "platform/pe_version.h"
#include "platform/pe_writer.h"
#include "signature/publisher_key.h"
#include "transfer/fileutil.h"
#include "zip/folder.h"
#include "zip/mini_zip.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <set>

#include "scratch_win.h"
#include "tests/zip/archive_builder.h"

namespace vx {
namespace {

using test::W;

// "ü" and "ß" are in code page 1252 (as other bytes than their UTF-8), "€" is there at 0x80,
// "Ω" is in no Western code page at all.
const char* const kNames[] = {"J\xC3\xBCrgen", "Stra\xC3\x9F" "e", "Preis \xE2\x82\xAC",
                              "\xCE\xA9mega"};

const char kKeyText[] = "untrusted comment: minisign public key 0807060504030201\r\n"
                        "RWQBAgMEBQYHCGRlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKD\r\n";

bool IsFolder(const std::string& path) {
    const DWORD a = GetFileAttributesW(W(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Every name below `root`, as UTF-8 paths relative to it, read with the wide API.
std::set<std::string> Tree(const std::wstring& root, const std::string& prefix = "") {
    std::set<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileW((root + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring leaf = found.cFileName;
        if (leaf == L"." || leaf == L"..")
            continue;
        const std::string rel = prefix + test::U8(leaf);
        names.insert(rel);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            names.merge(Tree(root + L"\\" + leaf, rel + "\\"));
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return names;
}

TEST(WideNames, EveryFileHelperNamesTheFileItWasGiven) {
    // With UTF-8 as the ANSI code page a narrow call would pass by luck (scripts/wine-locale).
    ASSERT_EQ(GetACP(), 1252u) << "run in a German or Western prefix";
    for (const std::string name : kNames) {
        SCOPED_TRACE(name);
        test::WinScratch scratch;
        const std::string folder = scratch / ("Gr\xC3\xBCn " + name);

        // Folders with their parents, as unpacking and the download folder make them.
        ASSERT_TRUE(zip::CreateFolderPath(folder + "\\" + name + "\\"));
        EXPECT_TRUE(IsFolder(folder + "\\" + name));
        EXPECT_TRUE(zip::CreateFolderPath(folder)) << "an existing folder counts as made";

        // The publisher key beside the program: found and read.
        scratch.Write("Gr\xC3\xBCn " + name + "\\vextupdate.pub", kKeyText);
        const PublisherKey key = LoadPublisherKey(folder, "");
        EXPECT_EQ(key.source, KeySource::File);
        EXPECT_EQ(key.origin, folder + "\\vextupdate.pub");
        EXPECT_TRUE(key.key);
        EXPECT_EQ(FileSizeOf(folder + "\\vextupdate.pub"), static_cast<std::int64_t>(sizeof kKeyText - 1));

        // The download folder below a TEMP with that name, emptied through its own listing.
        {
            DownloadFolder download = PrepareDownloadFolder(folder + "\\Temp " + name + "\\");
            EXPECT_EQ(download.path, folder + "\\Temp " + name + "\\vextorin\\");
            scratch.Write("Gr\xC3\xBCn " + name + "\\Temp " + name + "\\vextorin\\" + name + ".zip", "x");
            CreateDirectoryW(W(download.path + name).c_str(), nullptr);
            scratch.Write("Gr\xC3\xBCn " + name + "\\Temp " + name + "\\vextorin\\" + name + "\\" + name, "y");
            EXPECT_TRUE(EmptyFolder(download.fd.Get()));
            EXPECT_EQ(Tree(W(download.path)), std::set<std::string>{});
        }

        // An archive of that name unpacked into a folder of that name.
        const std::string archive = folder + "\\" + name + ".zip";
        test::WriteZip(W(archive), {{name + "/liesmich.txt", "Inhalt"}});
        {
            TMiniZip zip;
            zip.ZipFileName(archive);
            EXPECT_TRUE(zip.UnzipAll(folder + "\\Ziel " + name + "\\"));
        }
        EXPECT_EQ(test::ReadAll(W(folder + "\\Ziel " + name + "\\" + name + "\\liesmich.txt")), "Inhalt");

        // A program file written and its version read back by our reader and the system's.
        const std::string program = folder + "\\" + name + ".exe";
        ASSERT_TRUE(platform::WritePeFile(program, platform::FileVersion{4, 6, 0, 3}));
        EXPECT_EQ(platform::ReadPeFileVersion(program), (platform::FileVersion{4, 6, 0, 3}));

        // Nothing landed anywhere else: the scratch folder holds exactly what was named.
        const std::string top = "Gr\xC3\xBCn " + name;
        const std::string temp = top + "\\Temp " + name;
        const std::set<std::string> expected = {
            top, top + "\\" + name, top + "\\vextupdate.pub", temp, temp + "\\vextorin",
            top + "\\" + name + ".zip", top + "\\Ziel " + name, top + "\\Ziel " + name + "\\" + name,
            top + "\\Ziel " + name + "\\" + name + "\\liesmich.txt", top + "\\" + name + ".exe"};
        EXPECT_EQ(Tree(scratch.Path().wstring()), expected);
    }
}

// A key file that is there but cannot be read (here: another program holds it without read
// sharing) refuses updates; it never counts as absent.
TEST(WideNames, KeyFileThatCannotBeReadRefusesUpdates) {
    test::WinScratch scratch;
    const std::string folder = scratch / "Gr\xC3\xBCn";
    ASSERT_TRUE(zip::CreateFolderPath(folder));
    scratch.Write("Gr\xC3\xBCn\\vextupdate.pub", kKeyText);
    const HANDLE held = CreateFileW(W(folder + "\\vextupdate.pub").c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const PublisherKey key = LoadPublisherKey(folder, "");
    CloseHandle(held);
    EXPECT_EQ(key.source, KeySource::File);
    EXPECT_TRUE(key.Unusable());
    EXPECT_TRUE(LoadPublisherKey(folder, "").key) << "readable again once it is let go";
}

} // namespace
} // namespace vx
