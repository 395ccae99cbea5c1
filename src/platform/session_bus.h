// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <thread>

namespace morlinde::platform {

// Connects to the desktop's session bus on a thread of its own while the
// window is built.  The toolkit's accessibility bridge connects on the
// window's thread the first time a control's text is set, and waits there
// until it is connected; with no session bus running, that wait is the bus
// library starting its auto-launcher and seeing it fail.  Begun here, the
// bridge finds the connection made or under way.  Only on the platforms
// that have the bridge; made once the application object exists, and
// joined before it goes.
class EarlySessionBus {
 public:
  EarlySessionBus();
  ~EarlySessionBus();
  EarlySessionBus(const EarlySessionBus&) = delete;
  EarlySessionBus& operator=(const EarlySessionBus&) = delete;

 private:
  std::thread connect_;
};

}  // namespace morlinde::platform
