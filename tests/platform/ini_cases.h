#pragma once
// Tricky ini files and what a lookup in each must give, with the Windows profile call's
// semantics. Our reader is held to this table on every platform; on Windows the system's
// GetPrivateProfileStringW is held to it as well, so each side checks the other.
#include <string_view>

namespace vx::test {

struct IniCase {
    const char* what;
    std::string_view bytes; // the whole file
    const char* section;
    const char* key;
    const char* want; // nullptr: the fallback
};

inline constexpr IniCase kIniCases[] = {
    {"names in any case", "[Data]\r\nDataPath=x\r\n", "data", "DATAPATH", "x"},
    {"blanks and tabs around names and value", "[ print ]\n \t borders \t=  1,2 \t\n", "PRINT",
     "borders", "1,2"},
    {"blanks around the asked names", "[print]\nborders=1\n", " print ", " borders ", "1"},
    {"blanks inside a value kept", "[s]\nk= a  b \n", "s", "k", "a  b"},
    {"first of duplicate keys", "[s]\nk=first\nK=second\n", "s", "k", "first"},
    {"key of the first section of a name", "[s]\na=1\n[t]\nb=0\n[S]\nb=2\n", "s", "a", "1"},
    {"a later section of the same name is not searched", "[s]\na=1\n[t]\n[S]\nb=2\n", "s", "b",
     nullptr},
    {"empty value is a value", "[s]\nk=\n", "s", "k", ""},
    {"missing key", "[s]\nk=1\n", "s", "other", nullptr},
    {"missing section", "[s]\nk=1\n", "t", "k", nullptr},
    {"key before any section belongs to none", "k=top\n[s]\n", "s", "k", nullptr},
    {"double quotes removed", "[s]\nk=\"  a b  \"\n", "s", "k", "  a b  "},
    {"single quotes removed", "[s]\nk='a b'\n", "s", "k", "a b"},
    {"quotes only at both ends", "[s]\nk=\"a\" b\"\n", "s", "k", "a\" b"},
    {"mismatched quotes kept", "[s]\nk=\"a'\n", "s", "k", "\"a'"},
    {"a lone quote kept", "[s]\nk=\"\n", "s", "k", "\""},
    {"a pair of quotes gives empty", "[s]\nk=\"\"\n", "s", "k", ""},
    {"commented-out key skipped", "[s]\n;k=old\nk=new\n", "s", "k", "new"},
    {"no comment after a value", "[s]\nk=v ; note\n", "s", "k", "v ; note"},
    {"no final line break", "[s]\nk=last", "s", "k", "last"},
    {"CR LF line ends", "[s]\r\na=1\r\nk=v\r\n", "s", "k", "v"},
    {"equals sign in the value", "[s]\nk=a=b\n", "s", "k", "a=b"},
    {"blank lines between", "\n\n[s]\n\n\nk=v\n\n", "s", "k", "v"},
    {"UTF-8 byte-order mark before the first section", "\xEF\xBB\xBF[s]\nk=v\n", "s", "k", "v"},
    {"indented section header", " \t[s]\nk=v\n", "s", "k", "v"},
    {"text after the section's bracket", "[s] ; note\nk=v\n", "s", "k", "v"},
    {"section header without closing bracket", "[s\nk=v\n", "s", "k", nullptr},
    {"... is an ordinary line of the section before", "[t]\n[s\nk=v\n", "t", "k", "v"},
    {"a key without equals sign hides the later ones", "[s]\nk\nk=v\n", "s", "k", nullptr},
    {"a key without equals sign in front of another", "[s]\nkk\nk=v\n", "s", "k", "v"},
    {"empty file", "", "s", "k", nullptr},
};

} // namespace vx::test
