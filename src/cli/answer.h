// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace morlinde::cli {

// Writes an answer (--help, --version) to the standard output and gives the
// exit status: 0 when all of it got there, otherwise 1 with the system's
// reason on the standard error ("No space left on device" for > /dev/full),
// so that a script never takes a cut answer for a whole one.
int PrintAnswer(std::string_view program, std::string_view text);

}  // namespace morlinde::cli
