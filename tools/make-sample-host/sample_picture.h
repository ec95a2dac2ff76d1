#pragma once
// The wizard's side picture for sample hosts: a 139 x 380 JPEG, dark green fading to white
// with a light ring motif, encoded with libjpeg.
#include <string>

namespace vx {

inline constexpr int kSamplePictureWidth = 139;
inline constexpr int kSamplePictureHeight = 380;

// False when the file cannot be written.
bool WriteSamplePicture(const std::string& path);

} // namespace vx
