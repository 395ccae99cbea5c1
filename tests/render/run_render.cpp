#include "run_render.h"

#include <QProcess>

namespace morlinde::shell::testing {

RenderRun RunRender(const QStringList& args) {
  QProcess process;
  process.start(QStringLiteral(MORLINDE_RENDER_PATH), args);
  RenderRun run;
  if (!process.waitForStarted() || !process.waitForFinished(300000)) {
    run.crashed = true;
    run.err = process.errorString();
    return run;
  }
  run.crashed = process.exitStatus() != QProcess::NormalExit;
  run.exit_code = process.exitCode();
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  run.err = QString::fromUtf8(process.readAllStandardError());
  return run;
}

}  // namespace morlinde::shell::testing
