// SPDX-License-Identifier: GPL-3.0-or-later
#include "version.h"

#include "version_number.h"
#include "viewer_state.h"

namespace morlinde::cli {

// The name becomes a std::string first, so that each + after it extends a string.
std::string VersionText(std::string_view program) {
  return std::string(program) + " " + kVersionNumber + " (" + kOsBits + "-bit)\n";
}

}  // namespace morlinde::cli
