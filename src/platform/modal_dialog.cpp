// SPDX-License-Identifier: GPL-3.0-or-later
#include "modal_dialog.h"

#include <QGuiApplication>

namespace morlinde::platform {

// The toolkit keeps the list of open modal windows whether they run their
// own event loop (exec) or were only shown modal (the About box);
// QApplication::activeModalWidget() reads the same list, but sees only
// windows that belong to a widget.
bool ModalDialogOpen() { return QGuiApplication::modalWindow() != nullptr; }

}  // namespace morlinde::platform
