// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace morlinde::render::testing {

struct RenderRun {
  bool crashed = false;
  int exit_code = -1;
  QString out;
  QString err;
};

// Runs the morlinde-render program that was built with these tests.
RenderRun RunRender(const QStringList& args);

// The same with the arguments as bytes: a file name need not be UTF-8, and a
// QString cannot carry such a name to the program.
RenderRun RunRenderBytes(const std::vector<std::string>& args);

}  // namespace morlinde::render::testing
