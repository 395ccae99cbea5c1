// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace morlinde::platform {

// Runs one event handler.  An error that ends it (a decoder or file error, a
// text that is no number, a raster that cannot be made, memory running out)
// is shown in a message box and the program goes on with whatever the
// handler had already changed.  No exception leaves this function, so none
// crosses the toolkit's event dispatch.
void RunGuarded(const std::function<void()>& handler) noexcept;

}  // namespace morlinde::platform
