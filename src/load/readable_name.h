// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace morlinde::load {

// A file's name as messages show it: its bytes where they are UTF-8,
// U+FFFD for each byte that is not.
std::string ReadableName(const std::string& path);

}  // namespace morlinde::load
