#pragma once
// What a good signature must also say before its update counts: the trusted comment binds the
// signature to this product, to the file name the update was requested as and to the version
// the user was offered, and that version may not be older than the installed one. Without it a
// genuinely signed older release (rollback) or another signed file (mix-and-match) would pass.
//
// The comment is read as blank- or tab-separated "key:value" tokens, e.g.
//   "product:Vextorin version:4.6.0.3 file:update.zip"
// (minisign's default comment "timestamp:... file:update.zip hashed" has the same form). A
// token without ':' is ignored; a key may appear more than once only with the same value.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx {

inline constexpr const char* kSignedProduct = "Vextorin";

std::vector<std::pair<std::string, std::string>> CommentTokens(std::string_view comment);

enum class Binding {
    Holds,
    OtherProduct, // product missing or not ours
    OtherFile,    // file missing or not the requested name
    OtherVersion, // version missing or not the offered text
    OlderVersion, // the signed version is older than the installed one
};

struct BindingVerdict {
    Binding binding = Binding::Holds;
    std::string found; // the comment's value for the failed key ("" when missing or ambiguous)
};

// requestName: the name the file was asked for (the request field); offeredVersion: the text
// the user saw; installedVersion: the host program's version, "?" when unknown (no age test).
BindingVerdict CheckBinding(std::string_view comment, const std::string& requestName,
                            const std::string& offeredVersion, const std::string& installedVersion);

// Field by field as whole numbers, the second field read as the channel choice reads it
// (padded to three digits: 4.5 is 500, 4.45 is 450); missing fields and fields that are not
// whole numbers count as 0. Negative, zero or positive like a three-way comparison.
int CompareVersions(const std::string& a, const std::string& b);

// The German line for the page and the log memo when the binding fails.
std::string BindingRefusalLine(const BindingVerdict& verdict, const std::string& requestName,
                               const std::string& offeredVersion,
                               const std::string& installedVersion);

} // namespace vx
