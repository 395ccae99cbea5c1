// SPDX-License-Identifier: GPL-3.0-or-later
#include "stepper.h"

#include <algorithm>

#include "number_text.h"

namespace morlinde::slideshow {

// Moves one place through a picture list and records the move in the viewer's state. Stepper gets
// the folder's pictures, finds the neighbour, updates the travel streak and adds the paths worth
// decoding next.
std::string SlidePosition(const StepResult& step) {
  return " [" + platform::IntToStr(step.index) + "/" + platform::IntToStr(step.count) + "]";
}

std::optional<StepResult> StepInList(const std::vector<std::string>& list, const std::string& current,
                                     Direction direction) {
  const auto found = std::find(list.begin(), list.end(), current);
  if (found == list.end()) return std::nullopt;
  const std::size_t n = list.size();
  const std::size_t k = static_cast<std::size_t>(found - list.begin());
  // Indices are unsigned, so both ends are tested before moving: of 3 pictures, Next from 2 gives
  // 0 and Previous from 0 gives 2.
  const std::size_t next = direction == Direction::Next ? (k + 1 == n ? 0 : k + 1) : (k == 0 ? n - 1 : k - 1);
  StepResult step;
  step.path = list[next];
  step.index = static_cast<int>(next + 1);
  step.count = static_cast<int>(n);
  return step;
}

std::optional<StepResult> Stepper::Step(ViewerState& s, DirectoryLister& lister, Direction direction) {
  if (!s.HasPicture() || s.IsClipboardPicture()) return std::nullopt;
  const std::vector<std::string>& list = pictures_.Of(s.CurrentFile, lister);
  std::optional<StepResult> step = StepInList(list, s.CurrentFile, direction);
  if (!step) return std::nullopt;
  // Compared before landed_ is overwritten; a picture reached any other way restarts the streak at
  // 1.
  travel_ = AfterStep(s.CurrentFile == landed_ ? travel_ : Travel{}, direction);
  landed_ = step->path;
  step->readAhead = ReadAheadPaths(list, step->path, travel_);
  s.CurrentFile = step->path;
  s.ComSlide = SlidePosition(*step);
  return step;
}

}  // namespace morlinde::slideshow
