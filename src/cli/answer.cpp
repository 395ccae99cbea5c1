// SPDX-License-Identifier: GPL-3.0-or-later
#include "answer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace morlinde::cli {

int PrintAnswer(std::string_view program, std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return 0;
  // Taken at once: the report below may set errno again.
  const int reason = errno != 0 ? errno : EIO;
  std::fprintf(stderr, "%.*s: write error: %s\n", static_cast<int>(program.size()), program.data(),
               std::strerror(reason));
  return 1;
}

}  // namespace morlinde::cli
