#include "settings/errors.h"
#include "settings/numbers.h"

#include <gtest/gtest.h>

using namespace vx;

TEST(Numbers, ParseInt32) {
    struct Case { const char* text; std::optional<std::int32_t> want; };
    const Case cases[] = {
        {"0", 0},           {"42", 42},         {"-7", -7},          {"+7", 7},
        {"$500", 1280},     {"x1F", 31},        {"0x1f", 31},        {"0X10", 16},
        {"$FFFFFFFF", -1},  {"-$10", -16},      {"$000000010", 16},  {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},             {"2147483648", std::nullopt},
        {"$100000000", std::nullopt},           {"", std::nullopt},  {"-", std::nullopt},
        {"$", std::nullopt}, {"0x", std::nullopt}, {"x", std::nullopt}, {" 1", std::nullopt},
        {"1 ", std::nullopt}, {"12a", std::nullopt}, {"$G", std::nullopt}, {"1.0", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseInt32(c.text), c.want) << c.text;
}

TEST(Numbers, StrToIntRaisesWithText) {
    EXPECT_EQ(StrToInt("$A"), 10);
    try {
        StrToInt("rot");
        FAIL();
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'rot' ist kein g\xC3\xBCltiger Integerwert");
    }
}

TEST(Numbers, ParseDecimal) {
    struct Case { const char* text; char point; std::optional<double> want; };
    const Case cases[] = {
        {"0.15", '.', 0.15}, {"-1.5", '.', -1.5}, {"2", '.', 2.0},     {".5", '.', 0.5},
        {"5.", '.', 5.0},    {"1e2", '.', 100.0}, {"0,75", ',', 0.75}, {"0,75", '.', std::nullopt},
        {"", '.', std::nullopt},  {".", '.', std::nullopt},  {"1.2.3", '.', std::nullopt},
        {"inf", '.', std::nullopt}, {"nan", '.', std::nullopt}, {"1e", '.', std::nullopt},
        {"1e999", '.', std::nullopt}, {" 1", '.', std::nullopt}, {"0x1p3", '.', std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseDecimal(c.text, c.point), c.want) << c.text;
}
