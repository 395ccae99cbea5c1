// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QImage>

#include <future>
#include <vector>

namespace morlinde::shell {

// Glyphs of the image list by their index: 0 cut, 1 copy, 2 paste, 7 open,
// 8 save the displayed picture, 9 save the whole picture.  The desktop
// theme's icon where it has one, else our own drawing.  Other indices give
// an empty icon.
QIcon ToolGlyph(int index);

// The window icon: the program's icon from the desktop theme where it is
// installed, else the same artwork built into the program.
QIcon WindowIcon();

// Reads the pictures of the built-in window icon on a thread of its own,
// from its making until WindowIcon takes them; one at a time.  Made once
// the application object exists, gone before it goes.
class WindowIconAhead {
 public:
  WindowIconAhead();
  ~WindowIconAhead();
  WindowIconAhead(const WindowIconAhead&) = delete;
  WindowIconAhead& operator=(const WindowIconAhead&) = delete;

  std::vector<QImage> Take();

 private:
  std::future<std::vector<QImage>> images_;
};

}  // namespace morlinde::shell
