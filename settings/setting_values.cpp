/*
 * Translates setting values that are words or coded text into what the host settings store: module
 * names into codes, a hex-scrambled password into its bytes, netmode names into numbers and
 * crossbox values into a mark. The name comparisons are exact and expect the value already
 * lower-cased.
 */
#include "settings/setting_values.h"

#include <array>
#include <utility>

#include "settings/encoding.h"
#include "settings/setting_line.h"
#include "settings/text.h"

namespace vx {

std::string ModuleListToCodes(std::string text) {
    // UTF-8 spellings; the settings file's Windows-1252 bytes are decoded before they get here.
    static const std::array<std::pair<const char*, const char*>, 13> kModules{{
        {"neu", "1"},
        {"\xC3\xB6" "ffnen", "2"}, // öffnen
        {"bearbeiten", "3"},
        {"druckausgabe", "4"},
        {"bildschirminterview", "5"},
        {"listeneingabe", "6"},
        {"auswerten", "7"},
        {"internet-formular", "8"},
        {"urliste", "9"},
        {"befragungen verwalten", "a"},
        {"daten l\xC3\xB6schen", "h"}, // daten löschen
        {"gewichten", "f"},
        {"berechnete variablen", "g"},
    }};
    SetFieldSep(';');
    std::string result;
    std::string item;
    // Each pass takes the first item off `text` through SplitFirst; "neu;bearbeiten;xyz" builds
    // "1;3;" and the pop_back below leaves "1;3". Duplicates repeat their code.
    while (!text.empty()) {
        SplitFirst(text, item);
        item = LowerAscii(item);
        for (const auto& [name, code] : kModules) {
            if (item == name) {
                result += code;
                result += FieldSep();
                break;
            }
        }
    }
    if (!result.empty())
        result.pop_back();
    return result;
}

std::string UnscramblePassword(const std::string& text) {
    std::string bytes = HexToBytes(text);
    std::uint32_t state = kPasswordSeed;
    for (char& b : bytes) {
        // A 32-bit linear step that wraps; the high 32 bits of state*224 lie in 0..223, so each
        // key byte is 32..255.
        state = state * 134775813u + 1u;
        const auto key = static_cast<std::uint32_t>((std::uint64_t{state} * 224u) >> 32) + 32u;
        b = static_cast<char>(static_cast<unsigned char>(b) ^ key);
    }
    return bytes;
}

std::int32_t NetModeOf(const std::string& value) {
    static const std::array<std::pair<const char*, std::int32_t>, 7> kModes{{
        {"client", 2}, {"server", 1}, {"automatic", 3}, {"master", 4},
        {"folder", 5}, {"cd", 8},     {"usb", 9},
    }};
    for (const auto& [name, mode] : kModes)
        if (value == name)
            return mode;
    return 0;
}

std::string CrossboxMark(const std::string& value) {
    std::string mark = value;
    // "#65" is read here; the test below then fails on the "#" and keeps that result. "0", "#0" or
    // plain text stay as the mark.
    if (!value.empty() && value.front() == '#') {
        if (const auto code = IntSetting(value.substr(1, 10), 1, 255, 0); code != 0)
            mark = Windows1252ToUtf8(std::string(1, static_cast<char>(code)));
    }
    if (const auto code = IntSetting(value, 1, 255, 0); code != 0)
        mark = Windows1252ToUtf8(std::string(1, static_cast<char>(code)));
    return mark;
}

} // namespace vx
