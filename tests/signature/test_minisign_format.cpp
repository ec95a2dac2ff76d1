// The minisign public-key and signature formats, read from files the real minisign made.
#include "minisign_kit.h"
#include "signature/minisign_format.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vx;
using vx::test::MinisignKit;

namespace {

// Returns the line at a zero-based index without its '\n'. The last line need not end in one,
// because substr with a length of npos takes the rest.
std::string Line(const std::string& text, int index) {
    std::size_t begin = 0;
    for (int i = 0; i < index; ++i)
        begin = text.find('\n', begin) + 1;
    return text.substr(begin, text.find('\n', begin) - begin);
}

class MinisignFormat : public ::testing::Test {
  protected:
    // The suite-wide hooks are static in gtest, so one kit and one generated key are shared by
    // every test here and freed once at the end.
    static void SetUpTestSuite() {
        kit = new MinisignKit;
        kit->MakeKey("publisher");
    }
    static void TearDownTestSuite() { delete kit; }
    static MinisignKit* kit;
    std::string PubText() const { return kit->PublicKeyText("publisher"); }
};
MinisignKit* MinisignFormat::kit = nullptr;

} // namespace

TEST_F(MinisignFormat, KeyFileAndBareLineGiveTheKeyThatMinisignNames) {
    const std::string text = PubText();
    const auto key = ParsePublicKey(text);
    ASSERT_TRUE(key);
    // minisign writes "untrusted comment: minisign public key <ID>" as the first line, without
    // leading zeros (a sixteenth of all keys); we always show all 16 digits.
    std::string id = KeyIdHex(*key);
    ASSERT_EQ(id.size(), 16u);
    // Leading zeros are dropped, but at least one digit is kept: for "0000000000000000",
    // find_first_not_of gives npos and the min caps the erase at 15, leaving "0".
    id.erase(0, std::min(id.find_first_not_of('0'), id.size() - 1));
    EXPECT_EQ("untrusted comment: minisign public key " + id, Line(text, 0));
    // The bare base64 line on its own parses to the same key as the full file.
    EXPECT_EQ(ParsePublicKey(Line(text, 1)), key);
}

TEST_F(MinisignFormat, PublicKeyTextVariants) {
    const std::string comment = Line(PubText(), 0);
    const std::string b64 = Line(PubText(), 1);
    std::string otherAlgorithm = b64; // "RW..." is "Ed"; "RU..." would be "ED"
    otherAlgorithm[1] = 'U';
    struct Case {
        const char* what;
        std::string text;
        bool accepted;
    };
    // The accepted cases allow line-end styles, blanks around the key and trailing blank lines.
    // The refused cases change the key line's length or characters, add content, or exceed a size.
    // "One group longer" inserts four base64 characters, three extra bytes. The 8000 blank lines
    // are refused although a few are allowed.
    const Case cases[] = {
        {"CR LF line ends", comment + "\r\n" + b64 + "\r\n", true},
        {"blanks around the key and blank lines after it", comment + "\n  " + b64 + " \n\n \n",
         true},
        {"no line end at all", comment + "\n" + b64, true},
        {"empty", "", false},
        {"only the comment", comment + "\n", false},
        {"first line is not an untrusted comment", "comment: x\n" + b64 + "\n", false},
        {"a third line", comment + "\n" + b64 + "\nextra\n", false},
        {"key line cut short", comment + "\n" + b64.substr(0, b64.size() - 4) + "\n", false},
        {"key line one group longer", comment + "\n" + b64.substr(0, 52) + "AAAA" + b64.substr(52),
         false},
        {"padding where none belongs", b64 + "=", false},
        {"character outside base64", "*" + b64.substr(1), false},
        {"blank inside the key", b64.substr(0, 20) + " " + b64.substr(20), false},
        {"algorithm other than Ed", otherAlgorithm, false},
        {"NUL byte", comment + "\n" + b64 + std::string(1, '\0'), false},
        {"huge text", comment + "\n" + b64 + "\n" + std::string(8000, '\n'), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParsePublicKey(c.text).has_value(), c.accepted) << c.what;
}

TEST(KeyIdHex, LastByteFirstInUpperCase) {
    // The eight bytes come out in reverse order, two upper-case digits each.
    EXPECT_EQ(KeyIdHex(KeyId{0x9b, 0xab, 0x50, 0x94, 0x89, 0x71, 0x4f, 0xcf}), "CF4F71899450AB9B");
}

TEST_F(MinisignFormat, SignatureFileFields) {
    const std::string file = kit->Folder() + "/body.bin";
    vx::test::WriteFile(file, "update body");
    const auto key = ParsePublicKey(PubText());
    // The default signature form is prehashed. The trusted comment passed in is stored verbatim.
    const auto hashed =
        ParseSignature(kit->Sign("publisher", file, file + ".minisig", "release 4.6.0.3"));
    ASSERT_TRUE(hashed && key);
    EXPECT_EQ(hashed->algorithm, SignatureAlgorithm::Prehashed);
    EXPECT_EQ(hashed->keyId, key->keyId);
    EXPECT_EQ(hashed->trustedComment, "release 4.6.0.3");
    // The final true asks the kit for the legacy form. With an empty comment given, the comment
    // that comes back starts with "timestamp:", and rfind from 0 tests for that prefix.
    const auto legacy = ParseSignature(kit->Sign("publisher", file, file + ".l", "", true));
    ASSERT_TRUE(legacy);
    EXPECT_EQ(legacy->algorithm, SignatureAlgorithm::Legacy);
    EXPECT_EQ(legacy->trustedComment.rfind("timestamp:", 0), 0u) << legacy->trustedComment;
}
