// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode_limits.h"

#include <string>

#include "decode_error.h"

namespace morlinde::load {

// Tests the signs first, because the area test divides by the height.
void CheckDeclaredSize(long long width, long long height) {
  if (width <= 0 || height <= 0) {
    throw DecodeError("the picture has no pixels (" + std::to_string(width) + "x" + std::to_string(height) + ")");
  }
  // Dividing keeps a huge width * height from overflowing. Only the area counts: 32768 x 8192
  // passes, as 268435456 / 8192 is 32768.
  if (width > kMaxPicturePixels / height) {
    const std::string side = std::to_string(kMaxPictureSide);
    throw DecodeError("the picture is too large: " + std::to_string(width) + "x" + std::to_string(height) +
                      " pixels (at most " + side + " x " + side + " pixels are opened)");
  }
}

}  // namespace morlinde::load
