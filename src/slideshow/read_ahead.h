// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "directory_lister.h"
#include "file_list.h"

namespace morlinde::slideshow {

// How the user has been moving through the folder: the direction of the last
// steps and how many of them in a row went that way (0 before the first
// step, and the Stepper starts afresh from a picture no step landed on).
struct Travel {
  Direction direction = Direction::Next;
  int streak = 0;
};

// The travel after one more step in direction.
Travel AfterStep(Travel travel, Direction direction);

// The pictures worth decoding ahead of the user, most likely first: the next
// and the previous one in the list's order, wrapping like the steps do; while
// the user keeps stepping one way, the two ahead in that direction instead.
// Never current itself, nor a path twice; nothing when current is not in the
// list (the steps could not move from it either).
std::vector<std::string> ReadAheadPaths(const std::vector<std::string>& list, const std::string& current,
                                        Travel travel);

}  // namespace morlinde::slideshow
