#pragma once
// The wizard's navigation rules as pure functions: button states and header per page, where
// Next and Back lead, and the page indicator.
#include <string>

namespace vx {

struct PageState {
    bool back = false;
    bool next = false;
    bool finish = false;
    const char* header = "";
};

inline constexpr int kPageCount = 8;
inline constexpr int kIndicatorTotal = 4;

PageState PageStateFor(int page);
// The page Next leads to, or -1 when Next does nothing on this page.
int NextPage(int page, bool primaryChannel);
// The page Back leads to, or -1 when Back only re-applies the current page's state. Back on
// the alternative channel's information page returns to the first page: the page before it
// is the empty one, and going on from there would enter the download.
int BackPage(int page, bool primaryChannel);
// "[n von 4]"; the alternative channel's information page counts as the second page.
std::string PageIndicator(int page);

} // namespace vx
