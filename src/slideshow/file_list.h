// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "directory_lister.h"
#include "viewer_state.h"

namespace morlinde::slideshow {

enum class Direction { Previous, Next };

// A name whose extension is one of the five picture kinds, in any letter
// case.  Folders named like pictures count too: the listing does not tell
// entries apart.
bool IsPictureName(std::string_view name);

// The picture entries of the folder of currentFile, each as that folder
// part followed by the entry name, in the lister's order.  Built in one
// pass, so a folder that grows while it is read cannot overflow it.
std::vector<std::string> FileGet(std::string_view currentFile, DirectoryLister& lister);

// FileGet's list, derived again only when the lister gives a new listing
// (DirectoryLister::ListShared): a step in an unchanged folder of 50,000
// pictures neither copies nor filters 50,000 names.
class FolderPictures {
 public:
  const std::vector<std::string>& Of(std::string_view currentFile, DirectoryLister& lister);

 private:
  std::string folder_;
  DirectoryLister::Names names_;  // held, so that a new listing is never at its address
  std::vector<std::string> pictures_;
};

// Lists the folder afresh, finds CurrentFile in it (the same characters,
// letter case included) and moves one place, wrapping at both ends.  On a
// move sets CurrentFile to the new entry and ComSlide to " [i/N]" and
// returns true; returns false and changes nothing when the folder has no
// picture or CurrentFile is not among them.  Loads nothing.
bool FileSearch(ViewerState& s, DirectoryLister& lister, Direction direction);

// One step as the stepping buttons and the slide-show tick make it: nothing
// for no picture or a clipboard picture, otherwise FileSearch.  True when
// the caller must load the new CurrentFile (ComSlide is to stay, so not
// through the entry points that empty it).  The window steps through a
// Stepper (stepper.h), which moves the same way and also keeps the direction
// of travel.
bool StepFolder(ViewerState& s, DirectoryLister& lister, Direction direction);

}  // namespace morlinde::slideshow
