// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace morlinde::cli {

// What the viewer's command line asks for.
struct ViewerCommandLine {
  // Printed on the standard output instead of opening the window (--help,
  // --version).
  std::optional<std::string> answer;
  // The picture loaded at start-up: the one argument, or the local path of
  // a file URI.
  std::optional<std::string> picture;
};

// Reads the arguments after the program name, as the bytes the system
// passed.  Exactly one argument names the picture; with none, or two or
// more, the window opens empty.  The two options are that one argument
// spelled exactly "--help" or "--version", so that any other name opens as
// given; a picture called "--help" is given as "./--help".
ViewerCommandLine ParseViewerCommandLine(const std::vector<std::string>& args);

// The text --help prints.
std::string ViewerUsage();

}  // namespace morlinde::cli
