/*
 * Turns a version text's second field into a comparable number, and that number chooses the
 * channel.
 */
#include "app/version_key.h"

#include <cctype>
#include <charconv>

#include "settings/text.h"

namespace vx {

int MinorVersionKey(const std::string& version) {
    if (version.empty())
        return 0;
    std::string field;
    {
        FieldSepGuard sep('.');
        field = GetField(version, 2);
    }
    // Padding on the right makes "5" read as 500 and "45" as 450.
    while (field.size() < 3)
        field += '0';
    // Leading blanks are allowed, anything else that is not a whole number gives 0.
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ')
        ++i;
    int value = 0;
    const char* first = field.data() + i;
    const char* last = field.data() + field.size();
    if (first != last && *first == '+')
        ++first;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // A field with text after the digits, or one too large for int, gives 0.
    if (ec != std::errc() || ptr != last)
        return 0;
    return value;
}

} // namespace vx
