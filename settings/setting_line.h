#pragma once
// The line reader of the main settings file and the key table that applies its lines.
#include <cstdint>
#include <string>

#include "settings/text.h"

#include "settings/host_settings.h"
#include "transfer/proxy_info.h"

namespace vx {

std::string UpperAscii(std::string text);

// One line as read from the file: the first CR and every LF removed, then the comment cut: all
// from the first "*"; else from the first double quote; else from a "[" at position 1 or 2.
// Case is kept; ApplySettingLine lower-cases.
std::string CutSettingLine(const std::string& line);

// The integer in `text` (see ParseInt32) when valid and within [low, high], else `fallback`.
std::int32_t IntSetting(const std::string& text, std::int32_t low, std::int32_t high,
                        std::int32_t fallback);
// The first "," read as decimal point; the number when valid and within [low, high], else
// `fallback`. (Argument order as the settings module always had it.)
double FloatSetting(const std::string& text, double fallback, double high, double low);

// Keys whose values are paths: lower-cased only where the file system ignores case (PathCase);
// all other values are always lower-cased.
bool IsPathKey(const std::string& key);

// Applies one cut line "key = value" through the key table: key and value trimmed of blanks,
// the value limited to 255 characters; unknown keys and lines without "=" change nothing.
// Placeholders and "client" in path values are recognised in any case.
void ApplySettingLine(const std::string& line, THostSettings& settings, TProxyInfo& proxy);
void ApplySettingLine(const std::string& line); // on HostSettings() and CurrentProxy()

} // namespace vx
