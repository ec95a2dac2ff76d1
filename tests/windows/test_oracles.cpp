// The Windows API and our own readers on the same inputs: GetPrivateProfileStringW against our
// ini reader, GetFileVersionInfoW/VerQueryValueW against our PE reader. Each table row holds
// both sides to the expected answer, so a fault on either side shows as a disagreement.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <vector>

#include "../platform/ini_cases.h"
#include "../platform/pe_cases.h"
#include "platform/folders.h"
#include "platform/ini.h"
#include "platform/pe_version.h"
#include "platform/pe_writer.h"
#include "scratch_win.h"

namespace vx::platform {
namespace {

using test::WinScratch;

std::string Version(const std::optional<FileVersion>& v) {
    if (!v)
        return "none";
    return std::to_string((*v)[0]) + "." + std::to_string((*v)[1]) + "." + std::to_string((*v)[2]) +
           "." + std::to_string((*v)[3]);
}

// Our reader over the bytes of the file the system reads.
std::string OwnIni(const std::string& file, const char* section, const char* key,
                   const std::string& fallback) {
    const std::string bytes = test::ReadAll(test::W(file));
    return ParseIniString(bytes, section, key, fallback);
}

std::string OwnPe(const std::string& file) {
    return Version(ParsePeFileVersion(test::ReadAll(test::W(file))));
}

// What the system's version call alone reports for `file`, asked in a process of its own
// (verquery, built beside this program), as a malformed image may crash it: "a.b.c.d", "none",
// or "crash" when that process does not end normally.
std::string SystemVersionInChild(const std::string& file, const WinScratch& dir) {
    static int calls = 0;
    const std::wstring out = test::W(dir / ("verquery" + std::to_string(calls++) + ".out"));
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE sink = ::CreateFileW(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (sink == INVALID_HANDLE_VALUE)
        return "no output file";
    std::wstring cmd =
        L"\"" + test::W(ProgramFolder() + "verquery.exe") + L"\" \"" + test::W(file) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = sink;
    si.hStdError = sink;
    PROCESS_INFORMATION pi{};
    const bool started = ::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          nullptr, &si, &pi);
    ::CloseHandle(sink);
    if (!started)
        return "not started";
    DWORD code = 1;
    const bool ended = ::WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0;
    if (!ended)
        ::TerminateProcess(pi.hProcess, 1);
    ::GetExitCodeProcess(pi.hProcess, &code);
    ::CloseHandle(pi.hProcess);
    ::CloseHandle(pi.hThread);
    if (!ended || code != 0)
        return "crash";
    // "<file> a.b.c.d" or "<file> ? (error N)"
    std::string text = test::ReadAll(out);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    const std::string answer = text.substr(text.rfind(' ') + 1);
    return text.find(" ? (error") != std::string::npos ? "none" : answer;
}

TEST(IniOracle, TrickyFiles) {
    WinScratch dir;
    const std::string fallback = "\x01 fallback";
    int n = 0;
    for (const auto& c : test::kIniCases) {
        SCOPED_TRACE(c.what);
        // A file name per row: the system keeps recently read ini files cached by name and time.
        const std::string file = dir.Write("case" + std::to_string(n++) + ".ini", c.bytes);
        const std::string want = c.want ? c.want : fallback;
        EXPECT_EQ(ReadIniString(file, c.section, c.key, fallback), want) << "Windows";
        EXPECT_EQ(OwnIni(file, c.section, c.key, fallback), want) << "ours";
    }
}

TEST(IniOracle, TextEncodings) {
    // Host settings are Windows-1252; an editor may have saved them as UTF-8 with a mark. The
    // system decodes either (the first in the ANSI code page) and we return its text as UTF-8;
    // our reader returns the bytes as stored, which the settings code decodes the same way.
    if (::GetACP() != 1252)
        GTEST_SKIP() << "ANSI code page " << ::GetACP() << ", not Windows-1252";
    WinScratch dir;
    struct Case {
        const char* what;
        std::string value; // as stored in the file
    };
    const Case cases[] = {
        {"Windows-1252", "Gr\xFC\xDF \x80 5"},
        {"UTF-8 with mark", "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string mark = c.value[2] == '\xC3' ? "\xEF\xBB\xBF" : "";
        const std::string file =
            dir.Write(std::string(c.what) + ".ini", mark + "[s]\r\nk=" + c.value + "\r\n");
        EXPECT_EQ(ReadIniString(file, "s", "k", ""), "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC 5");
        EXPECT_EQ(OwnIni(file, "s", "k", ""), c.value);
    }
}

TEST(IniOracle, LongValueAndExactFallback) {
    WinScratch dir;
    const std::string value(40000, 'v');
    const std::string file = dir.Write("long.ini", "[s]\nk=" + value + "\n");
    EXPECT_EQ(ReadIniString(file, "s", "k", ""), value);
    EXPECT_EQ(OwnIni(file, "s", "k", ""), value);
    // The system trims a default's trailing blanks; the fallback comes back exactly as given.
    for (const std::string name : {"long.ini", "missing.ini", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadIniString(dir / name, "s", "other", " dflt  "), " dflt  ");
    }
}

TEST(IniOracle, RelativeNameIsReadFromTheCurrentFolder) {
    // Given a bare name the profile call would look in the Windows folder instead.
    WinScratch dir;
    dir.Write("rel.ini", "[s]\nk=here\n");
    wchar_t before[MAX_PATH];
    ASSERT_GT(::GetCurrentDirectoryW(MAX_PATH, before), 0u);
    ASSERT_TRUE(::SetCurrentDirectoryW(dir.Path().c_str()));
    const std::string got = ReadIniString("rel.ini", "s", "k", "missing");
    ::SetCurrentDirectoryW(before);
    EXPECT_EQ(got, "here");
}

TEST(PeOracle, ImagesFromOurWriter) {
    WinScratch dir;
    const FileVersion versions[] = {
        {4, 5, 0, 12}, {4, 49, 0, 0}, {0, 0, 0, 0}, {65535, 65535, 65535, 65535}};
    int n = 0;
    for (const PeFormat format : {PeFormat::Pe32, PeFormat::Pe32Plus}) {
        for (const auto& v : versions) {
            SCOPED_TRACE(Version(v) + (format == PeFormat::Pe32 ? " PE32" : " PE32+"));
            const std::string file = dir / ("v" + std::to_string(n++) + ".exe");
            ASSERT_TRUE(WritePeFile(file, v, format));
            EXPECT_EQ(Version(ReadPeFileVersion(file)), Version(v)) << "Windows";
            EXPECT_EQ(SystemVersionInChild(file, dir), Version(v)) << "the system call alone";
            EXPECT_EQ(OwnPe(file), Version(v)) << "ours";
        }
    }
    const std::string plain = dir / "plain.exe";
    ASSERT_TRUE(WritePeFile(plain, std::nullopt));
    EXPECT_EQ(Version(ReadPeFileVersion(plain)), "none");
    EXPECT_EQ(OwnPe(plain), "none");
}

TEST(PeOracle, FileVersionNotProductVersion) {
    WinScratch dir;
    std::string img = BuildPeImage(FileVersion{4, 5, 0, 12});
    const test::PeLayout at(img);
    test::Put32(img, at.fixed + 16, 0x00090008); // product version 9.8.7.6
    test::Put32(img, at.fixed + 20, 0x00070006);
    const std::string file = dir.Write("product.exe", img);
    EXPECT_EQ(Version(ReadPeFileVersion(file)), "4.5.0.12");
    EXPECT_EQ(OwnPe(file), "4.5.0.12");
}

TEST(PeOracle, MalformedImages) {
    // Ours refuses every one, and so does ReadPeFileVersion, which asks the system only about
    // files ours accepts. The system call alone is laxer, and we keep ours strict on purpose:
    // under wine it reads the version out of a block with a wrong key or signature, or beyond the
    // block's or the data entry's declared size, and it does not even return when the data entry
    // points outside the image (it reads beyond the mapped file). It must never invent a version
    // other than the one written in the image.
    WinScratch dir;
    const std::string good = BuildPeImage(FileVersion{4, 5, 0, 12});
    const test::PeLayout at(good);
    int n = 0;
    for (const auto& c : test::kPeMalformations) {
        SCOPED_TRACE(c.what);
        std::string img = good;
        c.patch(img, at);
        const std::string file = dir.Write("bad" + std::to_string(n++) + ".exe", img);
        EXPECT_EQ(OwnPe(file), "none") << "ours";
        EXPECT_EQ(Version(ReadPeFileVersion(file)), "none") << "ReadPeFileVersion";
        const std::string system = SystemVersionInChild(file, dir);
        EXPECT_TRUE(system == "none" || system == "crash" || system == "4.5.0.12")
            << "the system call: " << system;
        if (system != "none")
            std::cout << "the system's version call alone gives " << system << " for: " << c.what
                      << "\n";
    }
}

TEST(PeOracle, WindresFixturesAndNonPrograms) {
    // The windres-made fixtures are copied beside this program by the build.
    WinScratch dir;
    std::filesystem::create_directory(dir.Path() / L"folder.exe");
    const std::string full = BuildPeImage(FileVersion{4, 5, 0, 12});
    struct Case {
        std::string file;
        const char* want;
    };
    const Case cases[] = {
        {ProgramFolder() + "named_and_id1.exe", "4.6.0.3"}, // a named entry sorts before ID 1
        {ProgramFolder() + "only_id2.exe", "none"},         // no entry with ID 1
        {ProgramFolder() + "two_languages.exe", "9.0.0.9"}, // German first, English taken (below)
        {ProgramFolder() + "neutral_and_english.exe", "1.0.0.1"},
        {dir.Write("empty.exe", ""), "none"},
        {dir.Write("text.exe", "MZ but nothing else"), "none"},
        {dir.Write("half.exe", full.substr(0, full.size() / 2)), "none"},
        {dir / "folder.exe", "none"},
        {dir / "missing.exe", "none"},
    };
    // The system takes the entry in the user's language when the file carries one: in the
    // German prefix the tests run in, the German entry of two_languages.exe. Our reader knows no
    // user language and takes US English, as the system does for a language the file lacks.
    const bool german = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_GERMAN;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const bool germanEntry = german && c.file.ends_with("two_languages.exe");
        EXPECT_EQ(Version(ReadPeFileVersion(c.file)), germanEntry ? "7.0.0.7" : c.want) << "Windows";
        EXPECT_EQ(OwnPe(c.file), c.want) << "ours";
    }
}

} // namespace
} // namespace vx::platform
