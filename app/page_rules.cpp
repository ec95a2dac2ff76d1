/*
 * Navigation rules by page index 0 to 7. PageStateFor reads a fixed table of Back, Next and Finish
 * states plus the header. NextPage and BackPage compute target pages, and PageIndicator builds the
 * counter text.
 */
#include "app/page_rules.h"

namespace vx {

PageState PageStateFor(int page) {
    // Each row is back, next, finish, header, in page order.
    static constexpr PageState table[kPageCount] = {
        {false, true, false, "Aufgabe des Assistenten"},
        {false, true, true, "Update-Informationen"},
        {false, false, true, "Downloadfortschritt"},
        {true, false, false, ""},
        {false, true, true, "Update-Informationen"},
        {true, true, false, "Downloadfortschritt"},
        {false, false, true, ""},
        {false, false, true, ""},
    };
    if (page < 0 || page >= kPageCount)
        return {};
    return table[page];
}

int NextPage(int page, bool primaryChannel) {
    switch (page) {
    case 0:
        // The alternative channel skips pages 1 to 3 and goes to page 4.
        return primaryChannel ? 1 : 4;
    case 1:
    case 4:
        return 2;
    case 5:
        return 6;
    default:
        return -1;
    }
}

int BackPage(int page, bool /*primaryChannel*/) {
    if (page <= 0)
        return -1;
    if (page == 4)
        return 0;
    // For example, Back from page 2 gives 1 and from page 5 gives 4.
    return page - 1;
}

std::string PageIndicator(int page) {
    // Page 4 shows as 2, so it reads "[2 von 4]".
    const int shown = page == 4 ? 2 : page + 1;
    return "[" + std::to_string(shown) + " von " + std::to_string(kIndicatorTotal) + "]";
}

} // namespace vx
