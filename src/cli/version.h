// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace morlinde::cli {

// What --version prints: the program's name, the release and the bitness,
// for example "morlinde 1.0.0 (64-bit)", and a line feed.
std::string VersionText(std::string_view program);

}  // namespace morlinde::cli
