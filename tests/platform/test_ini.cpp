// Our ini reader against the table of tricky files (the Windows tests hold the system's profile
// call to the same table).
#include <gtest/gtest.h>

#include "ini_cases.h"
#include "platform/ini.h"

namespace vx::platform {
namespace {

TEST(IniReader, TrickyFiles) {
    const std::string fallback = "\x01 fallback ";
    for (const auto& c : test::kIniCases)
        EXPECT_EQ(ParseIniString(c.bytes, c.section, c.key, fallback), c.want ? c.want : fallback)
            << c.what;
}

TEST(IniReader, BlankNamesGiveTheFallback) {
    const std::string_view file = "[]\n=v\n k =w\n";
    EXPECT_EQ(ParseIniString(file, "", "", "f"), "f");
    EXPECT_EQ(ParseIniString(file, " ", "k", "f"), "f");
}

} // namespace
} // namespace vx::platform
