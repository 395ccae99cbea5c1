// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

namespace morlinde::shell {

// Glyphs of the image list by their index: 0 cut, 1 copy, 2 paste, 7 open,
// 8 save the displayed picture, 9 save the whole picture.  The desktop
// theme's icon where it has one, else our own drawing.  Other indices give
// an empty icon.
QIcon ToolGlyph(int index);

// The window icon: the program's icon from the desktop theme where it is
// installed, else the same artwork built into the program.
QIcon WindowIcon();

}  // namespace morlinde::shell
