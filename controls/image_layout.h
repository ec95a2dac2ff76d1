#pragma once
// Placement decisions of the image control: fitting, centring and the caption cut. Qt-free.
#include <functional>
#include <string>

namespace vx {

// Windows-style rectangle: right and bottom are exclusive.
struct PixRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const PixRect&) const = default;
};

// Fits a pw x ph picture into aw x ah keeping its aspect ratio; never enlarges. The result
// starts at (0, 0); sizes are truncated toward zero.
PixRect FitPicture(int aw, int ah, int pw, int ph);

// Moves `inner` so that it is centred in `bounds` (integer halves); its size stays.
PixRect CenterIn(const PixRect& bounds, const PixRect& inner);

// A caption wider than `available` is cut to the first characters up to and including the
// one at which its width reaches `available` (at most 255 characters). `width` measures a
// prefix of the given length.
std::u32string CutCaption(const std::u32string& caption, int available,
                          const std::function<int(const std::u32string&)>& width);

} // namespace vx
