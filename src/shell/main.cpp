// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer: one window showing one picture, optionally named on the
// command line.
#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "about_box.h"
#include "answer.h"
#include "glyphs.h"
#include "main_window.h"
#include "session_bus.h"
#include "temp_file_registry.h"
#include "viewer_command_line.h"
#include "viewer_state.h"

namespace {

// The arguments after the program name, as the bytes the system passed.
// Not QApplication::arguments(): a file name is bytes, and its text form
// loses those that are not UTF-8.
std::vector<std::string> Arguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

}  // namespace

int main(int argc, char* argv[]) {
  using namespace morlinde;
  // --help and --version are answered before the application object exists,
  // which wants a display.
  const cli::ViewerCommandLine early = cli::ParseViewerCommandLine(Arguments(argc, argv));
  if (early.answer) return cli::PrintAnswer("morlinde", *early.answer);

  // The picture is known from the arguments: its decode starts now, on a
  // thread of its own, while the toolkit starts and the window is built.
  // Toolkit options given before it (-platform and the like) leave it
  // unknown here; it is then decoded when the window loads it, as always.
  shell::StartDecode startDecode = shell::DecodeAtStart(early.picture);

  // Ctrl+C, a kill or a closed terminal during a save leaves no temporary
  // file, and a file size limit is a failed save, not the end.
  imageio::RemoveTemporariesOnSignals();

  // The state outlives both windows.
  static ViewerState state;
  QApplication app(argc, argv);
  const platform::EarlySessionBus sessionBus;
  shell::WindowIconAhead windowIcon;
  // Names the installed desktop entry, by which a Wayland compositor finds
  // the window's name and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral(MORLINDE_APP_ID));
  // Read again once the application object has taken its own options
  // (-platform and the like) out of argv.
  const cli::ViewerCommandLine line = cli::ParseViewerCommandLine(Arguments(argc, argv));
  if (line.answer) return cli::PrintAnswer("morlinde", *line.answer);

  if (line.picture != early.picture) startDecode = {};
  shell::TSDIAppForm form(state, line.picture, nullptr, std::move(startDecode));
  // The About box is not needed before the first picture is on the screen.
  std::unique_ptr<shell::TAboutBox> about;
  form.AfterFirstPaint([&about, &form] {
    about = std::make_unique<shell::TAboutBox>();
    form.SetAboutBox(about.get());
  });
  form.show();
  QApplication::exec();
  return 0;
}
