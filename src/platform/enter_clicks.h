// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace morlinde::platform {

// Return and the keypad's Enter click a focused push or tool button, as
// Space does.  The toolkit's buttons ignore Enter unless they are a dialog's
// default button, while the classic desktop buttons click on it.  Applies to
// the buttons among the children of `window` when called.
void LetEnterClickButtons(QWidget& window);

}  // namespace morlinde::platform
