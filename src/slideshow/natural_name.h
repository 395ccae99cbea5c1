// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace morlinde::slideshow {

// The order people expect of file names in a viewer: letters compared
// without regard to ASCII case, runs of digits compared by their value
// (img2 before img10), and names that are still equal then ordered by their
// exact bytes (B.png before b.png, img01 before img1), so no two different
// names are equivalent.  Bytes outside ASCII compare by value.
bool NaturalNameLess(std::string_view a, std::string_view b);

}  // namespace morlinde::slideshow
