// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "directory_lister.h"
#include "file_list.h"
#include "read_ahead.h"
#include "viewer_state.h"

namespace morlinde::slideshow {

// Where one step through the folder went, all of it from the one listing
// the step made.
struct StepResult {
  // The picture landed on, spelled as FileGet spells it.
  std::string path;
  // Its place among the folder's pictures, from 1, and how many there are.
  int index = 0;
  int count = 0;
  // The pictures worth decoding ahead from there, most likely first
  // (ReadAheadPaths with the travel this step has made).
  std::vector<std::string> readAhead;

  friend bool operator==(const StepResult&, const StepResult&) = default;
};

// The caption's part for a step: " [index/count]".
std::string SlidePosition(const StepResult& step);

// One place from current in list (the folder's pictures in their order),
// wrapping at both ends; current is found by the same characters, letter
// case included.  Nothing when current is not in the list, an empty one
// included.  Leaves readAhead empty.
std::optional<StepResult> StepInList(const std::vector<std::string>& list, const std::string& current,
                                     Direction direction);

// The stepping buttons and the slide show's tick, and the direction the user
// has been travelling in, which decides what is read ahead.
class Stepper {
 public:
  // Lists the folder of CurrentFile once and moves one place from it as
  // StepInList does; on a move sets CurrentFile to the picture landed on
  // and ComSlide to its SlidePosition, and gives the step, whose load is
  // then the caller's (through no entry point that empties ComSlide).
  // Nothing, and nothing changed, for no picture, a clipboard picture, a
  // folder without pictures or a CurrentFile not among them.
  std::optional<StepResult> Step(ViewerState& s, DirectoryLister& lister, Direction direction);

  Travel Travelling() const { return travel_; }

  // The pictures of currentFile's folder as a step lists them (FileGet),
  // kept while the lister gives the same listing.  Valid until the next
  // call of Step or Pictures.
  const std::vector<std::string>& Pictures(std::string_view currentFile, DirectoryLister& lister) {
    return pictures_.Of(currentFile, lister);
  }

 private:
  Travel travel_;
  // Where the last step landed: the travel goes on only from there, and a
  // picture reached any other way (opened, dropped) starts it afresh.
  std::string landed_;
  FolderPictures pictures_;
};

}  // namespace morlinde::slideshow
