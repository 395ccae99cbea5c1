// The viewer: one window showing one picture, optionally named on the
// command line.
#include <QApplication>

#include <string>
#include <vector>

#include "about_box.h"
#include "main_window.h"
#include "viewer_state.h"

int main(int argc, char* argv[]) {
  // The state outlives both windows.
  static morlinde::ViewerState state;
  QApplication app(argc, argv);
  // Names the installed desktop entry, by which a Wayland compositor finds
  // the window's name and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral(MORLINDE_APP_ID));
  // Read from argv after the application object has taken its own options
  // (-platform and the like) out of it.  Not QApplication::arguments(): a
  // file name is bytes, and its text form loses those that are not UTF-8.
  const std::vector<std::string> arguments(argv + 1, argv + argc);

  morlinde::shell::TSDIAppForm form(state, arguments);
  morlinde::shell::TAboutBox about;
  form.SetAboutBox(&about);
  form.show();
  QApplication::exec();
  return 0;
}
