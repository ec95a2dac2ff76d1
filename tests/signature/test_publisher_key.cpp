// Where the publisher key comes from, and that a broken key source never turns checking off.
#include "minisign_kit.h"
#include "signature/publisher_key.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace vx;
using vx::test::MinisignKit;
using vx::test::ScratchDir;
using vx::test::WriteFile;

namespace {

class PublisherKeyTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        kit = new MinisignKit;
        kit->MakeKey("file");
        kit->MakeKey("built");
    }
    static void TearDownTestSuite() { delete kit; }
    static std::string Text(const std::string& name) { return kit->PublicKeyText(name); }
    // Returns the second line of the key file, the bare base64 form that a built-in key takes in
    // these tests.
    static std::string BareLine(const std::string& name) {
        const std::string t = Text(name);
        const auto at = t.find('\n') + 1;
        return t.substr(at, t.find('\n', at) - at);
    }
    static MinisignKit* kit;
    // A fixture member, so each test gets its own empty folder and the key file tests cannot see
    // each other's files.
    ScratchDir program;
    std::string KeyFile() const { return program / "vextupdate.pub"; }
};
MinisignKit* PublisherKeyTest::kit = nullptr;

} // namespace

TEST_F(PublisherKeyTest, NoFileAndNothingBuiltInMeansNoChecking) {
    // With no file and an empty built-in key nothing is required, and that absence is not treated
    // as unusable.
    const PublisherKey k = LoadPublisherKey(program.Path(), "");
    EXPECT_EQ(k.source, KeySource::None);
    EXPECT_FALSE(k.Required());
    EXPECT_FALSE(k.Unusable());
}

TEST_F(PublisherKeyTest, BuiltInKeyWhenNoFile) {
    // A folder given with a trailing "/" is accepted.
    const PublisherKey k = LoadPublisherKey(program.Path() + "/", BareLine("built"));
    EXPECT_EQ(k.source, KeySource::BuiltIn);
    EXPECT_EQ(k.key, ParsePublicKey(Text("built")));
}

TEST_F(PublisherKeyTest, FileWinsOverTheBuiltInKey) {
    WriteFile(KeyFile(), Text("file"));
    // Both spellings of the folder must give the same origin path.
    for (const std::string& folder : {program.Path(), program.Path() + "/"}) {
        const PublisherKey k = LoadPublisherKey(folder, BareLine("built"));
        EXPECT_EQ(k.source, KeySource::File);
        EXPECT_EQ(k.origin, KeyFile());
        EXPECT_EQ(k.key, ParsePublicKey(Text("file")));
    }
}

TEST_F(PublisherKeyTest, LinkToAKeyFileIsFollowed) {
    WriteFile(program / "real.pub", Text("file"));
    std::filesystem::create_symlink(program / "real.pub", KeyFile());
    const PublisherKey k = LoadPublisherKey(program.Path(), "");
    EXPECT_EQ(k.source, KeySource::File);
    EXPECT_EQ(k.key, ParsePublicKey(Text("file")));
}

TEST_F(PublisherKeyTest, BrokenKeySourcesAreUnusableNotAbsent) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string builtIn;
        KeySource source;
    };
    const Case cases[] = {
        {"file with a damaged key", [&] { WriteFile(KeyFile(), Text("file").substr(0, 70)); },
         BareLine("built"), KeySource::File},
        {"empty file", [&] { WriteFile(KeyFile(), ""); }, BareLine("built"), KeySource::File},
        {"oversized file", [&] { WriteFile(KeyFile(), Text("file") + std::string(5000, '\n')); },
         "", KeySource::File},
        {"a folder of that name", [&] { fs::create_directory(KeyFile()); }, BareLine("built"),
         KeySource::File},
        {"a dangling link of that name",
         [&] { fs::create_symlink(program / "missing.pub", KeyFile()); }, BareLine("built"),
         KeySource::File},
        {"damaged built-in key", [] {}, BareLine("built").substr(1), KeySource::BuiltIn},
    };
    for (const auto& c : cases) {
        std::error_code ec;
        // The error_code overload clears whatever the previous case left, whether file, folder or
        // link, without throwing when nothing is there.
        fs::remove_all(KeyFile(), ec);
        c.prepare();
        const PublisherKey k = LoadPublisherKey(program.Path(), c.builtIn);
        EXPECT_EQ(k.source, c.source) << c.what;
        // Each broken source still demands checking and is reported as unusable, so an update
        // cannot pass as unchecked.
        EXPECT_TRUE(k.Required()) << c.what;
        EXPECT_TRUE(k.Unusable()) << c.what;
    }
}

TEST(BuiltInPublicKey, ParsesWhenSet) {
    // The build may carry a key (-DVX_UPDATE_PUBLIC_KEY=...); if it does, it must be usable.
    if (!BuiltInPublicKey().empty()) {
        EXPECT_TRUE(ParsePublicKey(BuiltInPublicKey()));
    }
    ScratchDir empty;
    // The one-argument form falls back to the compiled-in key, so the expected source depends on
    // whether the build set one.
    EXPECT_EQ(LoadPublisherKey(empty.Path()).source,
              BuiltInPublicKey().empty() ? KeySource::None : KeySource::BuiltIn);
}
