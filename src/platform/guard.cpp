// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard.h"

#include <exception>
#include <new>

#include <QString>

#include "message_box.h"

namespace morlinde::platform {

namespace {

void Report(const char* text) noexcept {
  try {
    MessageBoxError(QString::fromUtf8(text));
  } catch (...) {
    // Nothing is left to tell the user with; the program goes on regardless.
  }
}

}  // namespace

void RunGuarded(const std::function<void()>& handler) noexcept {
  try {
    handler();
  } catch (const std::bad_alloc&) {
    Report("Out of memory.");
  } catch (const std::exception& e) {
    Report(e.what());
  } catch (...) {
    Report("An unknown error ended the action.");
  }
}

}  // namespace morlinde::platform
