// SPDX-License-Identifier: GPL-3.0-or-later
#include "read_ahead.h"

#include <algorithm>

namespace morlinde::slideshow {

Travel AfterStep(Travel travel, Direction direction) {
  if (travel.streak > 0 && travel.direction == direction) return {direction, travel.streak + 1};
  return {direction, 1};
}

std::vector<std::string> ReadAheadPaths(const std::vector<std::string>& list, const std::string& current,
                                        Travel travel) {
  const auto found = std::find(list.begin(), list.end(), current);
  if (found == list.end()) return {};
  const long n = static_cast<long>(list.size());
  const long k = found - list.begin();
  const auto at = [&](long offset) { return list[static_cast<std::size_t>(((k + offset) % n + n) % n)]; };
  // One step in a direction says little; two in a row say where the user is
  // going, and the picture behind is then the least likely to be asked for.
  std::vector<long> offsets{1, -1};
  if (travel.streak >= 2)
    offsets = travel.direction == Direction::Next ? std::vector<long>{1, 2} : std::vector<long>{-1, -2};
  std::vector<std::string> paths;
  for (const long offset : offsets) {
    const std::string& path = at(offset);
    if (path != current && std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
  }
  return paths;
}

}  // namespace morlinde::slideshow
