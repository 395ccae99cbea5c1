// SPDX-License-Identifier: GPL-3.0-or-later
#include "temp_file_registry.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace morlinde::imageio {
namespace {

// A slot goes Free, Creating, Live and back to Free; the handler takes a Live
// slot to Removing and frees it once the file is gone.
enum SlotState : int { kFree, kCreating, kLive, kRemoving };

struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");

// Static storage and atomics only: the handler may neither allocate nor lock.
// One save runs at a time; a few slots leave room for more.
Slot g_slots[8];

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : kEndingSignals) sigaddset(&set, sig);
  return set;
}

extern "C" void RemoveAndEnd(int sig) {
  for (Slot& slot : g_slots) {
    int state = slot.state.load(std::memory_order_acquire);
    // Another thread is between creating a file and listing it, or removing
    // one for another signal: one system call either way.  This thread is
    // in neither, as both hold these signals back.
    while (state == kCreating || state == kRemoving) state = slot.state.load(std::memory_order_acquire);
    if (state == kLive && slot.state.compare_exchange_strong(state, kRemoving, std::memory_order_acq_rel)) {
      unlink(slot.path);
      slot.state.store(kFree, std::memory_order_release);
    }
  }
  // The default action, once this handler returns, ends the process by this
  // signal, so whoever started it sees the usual status.
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

int CreateTemporary(const char* path, int flags, mode_t mode, int& ticket) {
  ticket = -1;
  const std::size_t length = std::strlen(path);
  if (length >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return -1;
  }
  // Held back on this thread from claiming a slot until the file is made or
  // refused, so a handler here never meets the slot half done; a handler on
  // another thread waits for it.
  const sigset_t ending = EndingSignals();
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &ending, &previous);
  int slot = -1;
  for (int i = 0; i < static_cast<int>(std::size(g_slots)) && slot < 0; ++i) {
    int expected = kFree;
    if (g_slots[i].state.compare_exchange_strong(expected, kCreating, std::memory_order_acq_rel)) slot = i;
  }
  if (slot >= 0) std::memcpy(g_slots[slot].path, path, length + 1);
  const int fd = ::open(path, flags | O_CREAT | O_EXCL, mode);
  const int err = errno;
  if (slot >= 0) g_slots[slot].state.store(fd >= 0 ? kLive : kFree, std::memory_order_release);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (fd >= 0) ticket = slot;
  errno = err;
  return fd;
}

void ForgetTemporary(int ticket) {
  if (ticket < 0) return;
  // Fails only while a handler removes the file, and the process ends then.
  int expected = kLive;
  g_slots[ticket].state.compare_exchange_strong(expected, kFree, std::memory_order_acq_rel);
}

void RemoveTemporariesOnSignals() {
  struct sigaction remove {};
  remove.sa_handler = RemoveAndEnd;
  remove.sa_mask = EndingSignals();
  for (const int sig : kEndingSignals) {
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) sigaction(sig, &remove, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace morlinde::imageio
