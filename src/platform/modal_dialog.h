// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace morlinde::platform {

// Whether a modal window of the program is open: a file dialog, a message
// box (an error report too) or the About box.  Work driven by the program's
// own timers waits while one is, so that what the dialog acts on stays what
// the user saw when opening it.
bool ModalDialogOpen();

}  // namespace morlinde::platform
