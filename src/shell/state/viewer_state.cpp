// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer_state.h"

// The state is a plain aggregate; this unit anchors the library.
