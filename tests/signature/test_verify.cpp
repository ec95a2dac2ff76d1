// Verification against signatures made by the real minisign command: the cases that must be
// accepted and every way a signature must be refused.
#include "minisign_kit.h"
#include "signature/verify.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <fcntl.h>
#include <unistd.h>

#include <random>

using namespace vx;
using vx::test::MinisignKit;
using vx::test::ReadFile;
using vx::test::WriteFile;

namespace {

// Opens the path read-only and closes it on scope exit. A failed open leaves -1, which is passed
// on unchanged to the code under test.
struct Fd {
    int fd;
    explicit Fd(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Only the first occurrence is replaced, and text without it comes back unchanged.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

std::string RandomBytes(std::size_t n, unsigned seed) {
    // A fixed seed makes the bytes the same on every run. Each byte takes the low eight bits of
    // one 32-bit draw.
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(rng());
    return s;
}

// One update file (bigger than the read buffer, so hashing takes several reads) signed by the
// publisher with minisign's defaults, plus a second key for foreign signatures.
class VerifyFileTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        kit = new MinisignKit;
        kit->MakeKey("publisher");
        kit->MakeKey("stranger");
        // 1 MiB plus 17 bytes, so the last read is a short one.
        body = new std::string(RandomBytes(1024 * 1024 + 17, 7));
        WriteFile(File(), *body);
        good =
            new std::string(kit->Sign("publisher", File(), File() + ".minisig", "Version 4.6.0.3"));
    }
    static void TearDownTestSuite() {
        delete kit;
        delete body;
        delete good;
    }
    static std::string File() { return kit->Folder() + "/update.exe"; }
    static PublicKey Key(const std::string& name) {
        return *ParsePublicKey(kit->PublicKeyText(name));
    }
    // Opens the file afresh for each call and keeps only the check, not the trusted comment.
    static SignatureCheck Check(const std::string& file, const std::string& signature) {
        Fd fd(file);
        return VerifyFile(Key("publisher"), fd.fd, signature).check;
    }
    static MinisignKit* kit;
    static std::string* body;
    static std::string* good;
};
MinisignKit* VerifyFileTest::kit = nullptr;
std::string* VerifyFileTest::body = nullptr;
std::string* VerifyFileTest::good = nullptr;

} // namespace

TEST_F(VerifyFileTest, GoodSignatureGivesTheTrustedComment) {
    Fd fd(File());
    // Starting at offset 1000 still gives Good, so the hash covers the whole file, and the offset
    // is checked to be unchanged afterwards.
    ASSERT_GE(::lseek(fd.fd, 1000, SEEK_SET), 0);
    const Verdict v = VerifyFile(Key("publisher"), fd.fd, *good);
    EXPECT_EQ(v.check, SignatureCheck::Good);
    EXPECT_EQ(v.trustedComment, "Version 4.6.0.3");
    EXPECT_EQ(::lseek(fd.fd, 0, SEEK_CUR), 1000) << "the caller's file position is kept";
}

TEST_F(VerifyFileTest, SignatureTextVariantsThatStillHold) {
    const std::string empty = kit->Folder() + "/empty.bin";
    WriteFile(empty, "");
    // No trusted comment is passed, so the kit's default is signed.
    const std::string emptySig = kit->Sign("publisher", empty, empty + ".minisig");
    EXPECT_EQ(Check(empty, emptySig), SignatureCheck::Good) << "an empty file";
    std::string crlf;
    for (const char c : *good)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(Check(File(), crlf), SignatureCheck::Good) << "CR LF line ends";
    EXPECT_EQ(Check(File(), *good + "\n\n"), SignatureCheck::Good) << "blank lines after it";
    // A trusted comment ending in a blank is kept exactly, in contrast to the refused case below
    // where a blank is appended after signing.
    const std::string blankEnd =
        kit->Sign("publisher", File(), File() + ".blank", "ends in blank ");
    Fd fd(File());
    const Verdict v = VerifyFile(Key("publisher"), fd.fd, blankEnd);
    EXPECT_EQ(v.check, SignatureCheck::Good) << "a trusted comment that ends in a blank";
    EXPECT_EQ(v.trustedComment, "ends in blank ");
    EXPECT_EQ(Check(File(), Replaced(*good, "signature from minisign secret key", "anything")),
              SignatureCheck::Good)
        << "the untrusted comment is not signed";
}

TEST_F(VerifyFileTest, RefusedSignatures) {
    // The same file signed in the legacy form, by another key, and with a changed body.
    const std::string legacy = kit->Sign("publisher", File(), File() + ".legacy", "", true);
    const std::string foreign =
        kit->Sign("stranger", File(), File() + ".stranger", "Version 4.6.0.3");
    const std::string flipped = kit->Folder() + "/flipped.exe";
    std::string changed = *body;
    // Flips the lowest bit five bytes before the end.
    changed[changed.size() - 5] ^= 0x01; // past the first read buffer
    WriteFile(flipped, changed);
    const std::string flippedFirst = kit->Folder() + "/flipped-first.exe";
    changed = *body;
    // Flips the top bit of the first byte, in the first read buffer.
    changed[0] ^= 0x80;
    WriteFile(flippedFirst, changed);
    const std::string longer = kit->Folder() + "/longer.exe";
    WriteFile(longer, *body + "x");

    // A foreign signature dressed up with the publisher's key id must fail on the maths.
    const std::string sigLine = foreign.substr(foreign.find('\n') + 1, 100);
    std::array<unsigned char, 74> raw{};
    std::size_t len = 0;
    ASSERT_EQ(sodium_base642bin(raw.data(), raw.size(), sigLine.data(), sigLine.size(), nullptr,
                                &len, nullptr, sodium_base64_VARIANT_ORIGINAL),
              0);
    const PublicKey publisher = Key("publisher");
    // Bytes 2 to 9 of the decoded line hold the key id, and they are overwritten here with the
    // publisher's id.
    std::copy(publisher.keyId.begin(), publisher.keyId.end(), raw.begin() + 2);
    // 100 base64 characters plus the NUL that sodium_bin2base64 writes.
    char b64[101];
    sodium_bin2base64(b64, sizeof b64, raw.data(), raw.size(), sodium_base64_VARIANT_ORIGINAL);
    const std::string forgedId = Replaced(foreign, sigLine, b64);

    const std::string trusted = "trusted comment: Version 4.6.0.3";
    struct Case {
        const char* what;
        std::string file;
        std::string signature;
        SignatureCheck expected;
    };
    const Case cases[] = {
        {"legacy signature", File(), legacy, SignatureCheck::Legacy},
        {"one flipped byte at the end", flipped, *good, SignatureCheck::Invalid},
        {"one flipped byte at the start", flippedFirst, *good, SignatureCheck::Invalid},
        {"one byte appended", longer, *good, SignatureCheck::Invalid},
        {"signed by another key", File(), foreign, SignatureCheck::WrongKey},
        {"another key's signature with our key id", File(), forgedId, SignatureCheck::Invalid},
        {"trusted comment edited", File(), Replaced(*good, trusted, trusted + "9"),
         SignatureCheck::Invalid},
        {"trusted comment edited by a blank", File(), Replaced(*good, trusted, trusted + " "),
         SignatureCheck::Invalid},
        {"global signature of another signature", File(),
         Replaced(*good, good->substr(good->rfind('\n', good->size() - 2) + 1),
                  foreign.substr(foreign.rfind('\n', foreign.size() - 2) + 1)),
         SignatureCheck::Invalid},
        {"empty", File(), "", SignatureCheck::Malformed},
        {"garbage", File(), RandomBytes(300, 3), SignatureCheck::Malformed},
        {"an HTML error page", File(), "<html><body>404 Not Found</body></html>\n",
         SignatureCheck::Malformed},
        {"a public key instead", File(), kit->PublicKeyText("publisher"),
         SignatureCheck::Malformed},
        {"no untrusted comment prefix", File(), Replaced(*good, "untrusted comment: ", "comment: "),
         SignatureCheck::Malformed},
        {"no trusted comment prefix", File(), Replaced(*good, "trusted comment: V", "V"),
         SignatureCheck::Malformed},
        {"extra text after the signature", File(), *good + "more\n", SignatureCheck::Malformed},
        {"oversized", File(), *good + std::string(20000, '\n'), SignatureCheck::Malformed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Check(c.file, c.signature), c.expected) << c.what;
}

TEST_F(VerifyFileTest, TruncatedSignatureNeverPasses) {
    // Cuts run from 0 to size() - 2 characters, so every prefix that is at least two characters
    // short is checked.
    for (std::size_t n = 0; n + 1 < good->size(); ++n)
        EXPECT_EQ(Check(File(), good->substr(0, n)), SignatureCheck::Malformed) << "cut at " << n;
}

TEST_F(VerifyFileTest, UnreadableFileIsNotGood) {
    // A bad descriptor gives Invalid, not Malformed: the signature text is fine, but the file
    // cannot be hashed.
    EXPECT_EQ(VerifyFile(Key("publisher"), -1, *good).check, SignatureCheck::Invalid);
    Fd folder(kit->Folder()); // read() on a folder fails with EISDIR
    EXPECT_EQ(VerifyFile(Key("publisher"), folder.fd, *good).check, SignatureCheck::Invalid);
}

TEST_F(VerifyFileTest, HashFedInPiecesMatchesTheFile) {
    StreamHash stream;
    // Piece sizes grow 1, 4, 13, 40 and so on by piece * 3 + 1. The min clips the last piece to
    // the bytes that remain, so the whole body is fed exactly once.
    for (std::size_t at = 0, piece = 1; at < body->size(); at += piece, piece = piece * 3 + 1)
        stream.Update(body->data() + at, std::min(piece, body->size() - at));
    const FileHash hash = stream.Final();
    FileHash fromFile{};
    Fd fd(File());
    ASSERT_TRUE(HashFile(fd.fd, fromFile));
    EXPECT_EQ(hash, fromFile);
    // Checking a precomputed hash gives the same verdicts as checking the file: Good with the
    // publisher's key, WrongKey with the other one.
    EXPECT_EQ(VerifyHash(Key("publisher"), *good, hash).check, SignatureCheck::Good);
    EXPECT_EQ(VerifyHash(Key("stranger"), *good, hash).check, SignatureCheck::WrongKey);
}
