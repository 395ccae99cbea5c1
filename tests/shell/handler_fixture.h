// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>

#include <QCheckBox>
#include <QLabel>

#include "display_run.h"
#include "image_view.h"
#include "window_fixture.h"

namespace morlinde::testing {

// The window with a picture loaded, and what a handler did to the display.
class HandlerTest : public WindowTest {
 protected:
  // Opens a w x h ramp picture through the dialog and forgets that run.
  void Load(int w = 40, int h = 30, const QString& name = QStringLiteral("picture.png")) {
    OpenByDialog(Picture(name, w, h));
    ASSERT_FALSE(state.bmp0.Empty());
    form->Label_T->clear();
  }

  // The same with the whole-screen box unticked, so that the picture is
  // shown at 100 % and a display run stays cheap.
  void LoadUnfitted(int w = 40, int h = 30) {
    QTest::mouseClick(form->CheckBox_A, Qt::LeftButton);
    ASSERT_FALSE(form->CheckBox_A->isChecked());
    Load(w, h);
    ASSERT_EQ(state.ratio, 100);
  }

  // Whether a display run happened since the last call.
  bool Redrawn() {
    const bool ran = !form->Label_T->text().isEmpty();
    form->Label_T->clear();
    return ran;
  }

  // The image control holds exactly what the pipeline makes of the state.
  bool ShowsState() {
    Raster24 A, B;
    pipeline::RenderDisplay(state, A, B);
    return SamePixels(form->Image1->Picture(), B);
  }

  static bool SamePixels(const Raster24& a, const Raster24& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y) {
      if (!std::equal(a.ScanLine(y), a.ScanLine(y) + 3 * a.Width(), b.ScanLine(y))) return false;
    }
    return true;
  }
};

}  // namespace morlinde::testing
