// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace morlinde::testing {

// How to start a program: its path first in argv, every word as bytes (a
// file name need not be UTF-8).
struct ProgramStart {
  std::vector<std::string> argv;
  // Names taken out of the inherited environment.
  std::vector<std::string> unset;
  // Where the standard output goes; empty: captured into ProgramRun::out.
  std::string stdout_path;
};

struct ProgramRun {
  bool crashed = false;  // did not start, or ended by a signal
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs the program to its end.
ProgramRun RunProgram(const ProgramStart& start);

}  // namespace morlinde::testing
