// SPDX-License-Identifier: GPL-3.0-or-later
#include "session_bus.h"

#include <QDBusConnection>
#include <QGuiApplication>

namespace morlinde::platform {

EarlySessionBus::EarlySessionBus() {
  const QString platform = QGuiApplication::platformName();
  if (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland"))) return;
  // The connection is kept by the toolkit, for this thread's caller and the
  // bridge alike.
  connect_ = std::thread([] { QDBusConnection::sessionBus(); });
}

EarlySessionBus::~EarlySessionBus() {
  if (connect_.joinable()) connect_.join();
}

}  // namespace morlinde::platform
