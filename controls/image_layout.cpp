/*
 * Integer geometry and caption cutting for the image control, with text width supplied by the
 * caller.
 */
#include "controls/image_layout.h"

#include <algorithm>

namespace vx {

PixRect FitPicture(int aw, int ah, int pw, int ph) {
    const bool wider = pw > aw;
    const bool taller = ph > ah;
    const double dw = aw, dh = ah, dpw = pw, dph = ph;
    int w = pw, h = ph;
    // Fitting 400 x 300 into 200 x 200 gives 200 x 150. A 300 x 400 picture first gives 200 x 266,
    // which is too tall, so it becomes 150 x 200.
    if (wider && taller) {
        w = aw;
        h = static_cast<int>(dw / dpw * dph);
        if (h > ah) {
            w = static_cast<int>(dh / h * dw);
            h = ah;
        }
    } else if (taller) {
        w = static_cast<int>(dh / dph * dpw);
        h = ah;
    } else if (wider) {
        w = aw;
        h = static_cast<int>(dw / dpw * dph);
    }
    return {0, 0, w, h};
}

PixRect CenterIn(const PixRect& bounds, const PixRect& inner) {
    const int left = bounds.left + bounds.width() / 2 - inner.width() / 2;
    const int top = bounds.top + bounds.height() / 2 - inner.height() / 2;
    return {left, top, left + inner.width(), top + inner.height()};
}

std::u32string CutCaption(const std::u32string& caption, int available,
                          const std::function<int(const std::u32string&)>& width) {
    if (width(caption) <= available)
        return caption;
    // Only the first 255 characters are ever looked at, so a longer caption comes back at most
    // that long.
    const std::u32string head = caption.substr(0, std::min<std::size_t>(caption.size(), 255));
    std::u32string cut;
    // Each pass adds a character while the prefix so far is still narrower than available, so the
    // character that reaches the limit is kept.
    for (std::size_t i = 0; i < head.size() && width(cut) < available; ++i)
        cut.push_back(head[i]);
    return cut;
}

} // namespace vx
