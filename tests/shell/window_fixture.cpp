#include "window_fixture.h"

#include <QToolButton>

namespace morlinde::testing {

void WindowTest::OpenByDialog(const QString& path) {
  dialogs.openChoices.push_back(path);
  QTest::mouseClick(form->ToolButton1, Qt::LeftButton);
}

}  // namespace morlinde::testing
