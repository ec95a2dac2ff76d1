#pragma once
// Parsing of the update server's two replies, as pure functions.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx {

// The information reply: an optional empty first line (dropped), an optional "u:" line whose
// field 4 (of the text from the colon on, at most 100 characters) is the offered version, and
// the information text.
struct UpdateInfo {
    bool hasLines = false;      // false: nothing to show, the page keeps its state
    bool hasUpdateLine = false;
    std::string offeredVersion; // field 4 of the "u:" line (" " for an empty field)
    std::string text;           // the remaining lines, each followed by CR LF
    bool isErrorReport = false; // the text starts with "Fehler:" or "Error:"
};

// `reply` as fetched (CR LF line ends); "<br>" marks are turned into line breaks first.
UpdateInfo ParseUpdateInfo(const std::string& reply);


// The update-file reply "name;size;...": the name with every CR LF removed, and the size text.
struct UpdateFileReply {
    std::string fileName;
    std::string sizeText;
};
UpdateFileReply ParseUpdateFileReply(const std::string& reply);

// The size text as a 32-bit signed integer after removing trailing CR, LF and blanks; nullopt
// when it is not a whole number in range.
std::optional<std::int32_t> ParseSizeText(const std::string& sizeText);

// The name the file request carries: the text after the last '\', '/' or ':'.
std::string RequestFileName(const std::string& serverName);
// Whether a server-given file name stays inside the download folder: not absolute, no drive,
// no ".." part, not empty.
bool IsSafeUpdateFileName(const std::string& serverName);

} // namespace vx
