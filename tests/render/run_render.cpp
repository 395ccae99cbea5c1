// SPDX-License-Identifier: GPL-3.0-or-later
#include "run_render.h"

#include <QProcess>

#include "run_program.h"

namespace morlinde::render::testing {

// Both functions start the program at MORLINDE_RENDER_PATH, wait for it to end and copy its
// outcome into a RenderRun. RunRender goes through QProcess with text arguments; RunRenderBytes
// goes through RunProgram, so its arguments stay bytes, though the captured output still becomes
// QString.
RenderRun RunRender(const QStringList& args) {
  QProcess process;
  process.start(QStringLiteral(MORLINDE_RENDER_PATH), args);
  RenderRun run;
  // The limit of 300000 ms is five minutes. A failed start or a timeout leaves exit_code at -1 and
  // out empty.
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

RenderRun RunRenderBytes(const std::vector<std::string>& args) {
  morlinde::testing::ProgramStart start;
  start.argv = {MORLINDE_RENDER_PATH};
  start.argv.insert(start.argv.end(), args.begin(), args.end());
  const morlinde::testing::ProgramRun ran = morlinde::testing::RunProgram(start);
  RenderRun run;
  run.crashed = ran.crashed;
  run.exit_code = ran.exit_code;
  run.out = QString::fromStdString(ran.out);
  run.err = QString::fromStdString(ran.err);
  return run;
}

}  // namespace morlinde::render::testing
