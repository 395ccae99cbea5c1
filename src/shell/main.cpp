// The viewer: one window showing one picture, optionally named on the
// command line.
#include <QApplication>

#include "about_box.h"
#include "main_window.h"
#include "viewer_state.h"

int main(int argc, char* argv[]) {
  // The state outlives both windows.
  static morlinde::ViewerState state;
  QApplication app(argc, argv);
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();  // the program itself; Qt has taken its own options already

  morlinde::shell::TSDIAppForm form(state, arguments);
  morlinde::shell::TAboutBox about;
  form.SetAboutBox(&about);
  form.show();
  QApplication::exec();
  return 0;
}
