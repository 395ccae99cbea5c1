#pragma once

#include <QString>
#include <QStringList>

namespace morlinde::shell::testing {

struct RenderRun {
  bool crashed = false;
  int exit_code = -1;
  QString out;
  QString err;
};

// Runs the morlinde-render program that was built with these tests.
RenderRun RunRender(const QStringList& args);

}  // namespace morlinde::shell::testing
