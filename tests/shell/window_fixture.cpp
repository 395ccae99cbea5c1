// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_fixture.h"

#include <QToolButton>

#include "picture_prefetch.h"

namespace morlinde::testing {

void WindowTest::OpenByDialog(const QString& path) {
  dialogs.openChoices.push_back(path);
  QTest::mouseClick(form->ToolButton1, Qt::LeftButton);
}

void WindowTest::FinishStep() {
  // Bounded: a decode that never ends fails the test's own checks.
  for (int i = 0; i < 2000 && form->Prefetch().Awaiting(); ++i) QTest::qWait(5);
}

}  // namespace morlinde::testing
