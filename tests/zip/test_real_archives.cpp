// TMiniZip against Info-ZIP unzip on archives made by the zip writers people use: the trees
// they extract must be byte-identical. Runs with whichever inflate library the build uses.
#include "tests/zip/archive_builder.h"
#include "zip/inflate.h"
#include "zip/member_reader.h"
#include "zip/mini_zip.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <cstdlib>
#include <map>
#include <random>

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

// Relative path -> content ("<dir>" for folders) of everything below `root`.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(e.path(), root).string();
        tree[rel] = e.is_directory() ? "<dir>" : e.is_symlink() ? "<link>" : ReadFile(e.path());
    }
    return tree;
}

void Shell(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The source tree: compressible text spanning several output pieces, noise, an empty file,
// nested folders and a name with a blank.
void MakeSource(const fs::path& src) {
    std::string text;
    for (int i = 0; text.size() < 3 * zip::MemberReader::kOutputBytes + 1234; ++i)
        text += std::to_string(i * 7919 % 100003) + " INFO worker processed an item\n";
    std::string noise(300000, '\0');
    std::mt19937 rng(11);
    for (auto& c : noise)
        c = static_cast<char>(rng());
    test::WriteFile(src / "text/readme.txt", text);
    test::WriteFile(src / "bin/noise.bin", noise);
    test::WriteFile(src / "empty.txt", "");
    test::WriteFile(src / "deep/a/b/c.txt", "deep inside\n");
    test::WriteFile(src / "with blank.txt", "blank in the name\n");
}

constexpr const char* kPythonZip = R"(import os, sys, zipfile
method = zipfile.ZIP_STORED if sys.argv[2] == 'stored' else zipfile.ZIP_DEFLATED
out = sys.stdout.buffer if sys.argv[3] == '-' else open(sys.argv[3], 'wb')
with zipfile.ZipFile(out, 'w', method) as z:
    for root, dirs, files in sorted(os.walk(sys.argv[1])):
        for name in sorted(files):
            path = os.path.join(root, name)
            z.write(path, os.path.relpath(path, sys.argv[1]))
)";

struct Writer {
    const char* name;
    const char* tool;    // must be on the PATH
    std::string command; // run in the source folder; $OUT is the archive
};

class RealArchives : public ::testing::TestWithParam<Writer> {};

TEST_P(RealArchives, ExtractLikeUnzip) {
    const Writer& w = GetParam();
    ASSERT_EQ(std::system(("command -v " + std::string(w.tool) + " >/dev/null").c_str()), 0)
        << w.tool << " is missing (scripts/deps installs it)";
    test::ScratchDir dir;
    const fs::path src = dir / "src";
    MakeSource(src);
    test::WriteFile(dir / "make.py", kPythonZip);
    const std::string archive = dir / "a.zip";
    Shell("cd '" + src.string() + "' && OUT='" + archive + "' PY='" + dir / "make.py" + "' && " +
          w.command);
    Shell("unzip -q -o '" + archive + "' -d '" + dir / "ref" + "'");

    TMiniZip zip;
    int failures = 0;
    zip.OnProgress = [&](TMiniZip&, PrgsType, const std::string&, std::int32_t n) {
        failures += n < 0;
    };
    zip.ZipFileName(archive);
    ASSERT_TRUE(zip.UnzipAll(dir / "out"));
    EXPECT_EQ(failures, 0);
    const auto expected = Tree(dir / "ref");
    EXPECT_GE(expected.size(), 1u);
    EXPECT_EQ(Tree(dir / "out"), expected) << "inflated with " << zip::InflateLibrary();

    // The walk hides the members' own results; the first one's counts its CRC check too.
    TMiniZip first;
    first.ZipFileName(archive);
    first.OpenZipFile();
    EXPECT_EQ(first.UnzipCurrentFile(dir / "first/"), UNZ_OK);
}

const Writer kWriters[] = {
    {"InfoZipStored", "zip", "zip -q -r -0 \"$OUT\" ."},
    {"InfoZipBest", "zip", "zip -q -r -9 \"$OUT\" ."},
    // From a pipe to a pipe: sizes and CRC follow the data in a data descriptor.
    {"InfoZipStreamed", "zip", "cat text/readme.txt | zip -q - - | cat >\"$OUT\""},
    {"Bsdtar", "bsdtar",
     "bsdtar --format zip -cf \"$OUT\" text bin empty.txt deep 'with blank.txt'"},
    {"SevenZip", "7z", "7z a -tzip -bso0 -bsp0 \"$OUT\" text bin empty.txt deep 'with blank.txt'"},
    {"PythonDeflated", "python3", "python3 \"$PY\" . deflated \"$OUT\""},
    {"PythonStored", "python3", "python3 \"$PY\" . stored \"$OUT\""},
    {"PythonStreamed", "python3", "python3 \"$PY\" . deflated - | cat >\"$OUT\""},
};

INSTANTIATE_TEST_SUITE_P(Writers, RealArchives, ::testing::ValuesIn(kWriters),
                         [](const auto& info) { return std::string(info.param.name); });

// Encrypted members are refused before their folder or file exists.
TEST(RealArchives, EncryptedMemberLeavesNothingBehind) {
    test::ScratchDir dir;
    test::WriteFile(dir / "src/sub/secret.txt", "not for everyone\n");
    const std::string archive = dir / "a.zip";
    Shell("cd '" + dir / "src" + "' && zip -q -P password '" + archive + "' sub/secret.txt");
    TMiniZip zip;
    zip.ZipFileName(archive);
    zip.OpenZipFile();
    EXPECT_EQ(zip.UnzipCurrentFile(dir / "out/"), UNZ_BADZIPFILE);
    EXPECT_TRUE(zip.UnzipAll(dir / "out"));
    EXPECT_FALSE(fs::exists(dir / "out"));
}

} // namespace
} // namespace vx
