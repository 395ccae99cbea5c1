// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace morlinde::testing {

// Leaves this process about `bytes` of free address space for its lifetime,
// as in a 32-bit program whose four gigabytes are nearly taken: every other
// range is reserved, inaccessible and without memory behind it.  Unlike an
// RLIMIT_AS limit, this also holds under an emulator (qemu-i386 ignores
// that limit) and in a 32-bit process, and it does not depend on how much
// memory the process uses already.  Sanitizers keep their own heap apart,
// where it has no effect.
class AddressSpaceLeft {
 public:
  explicit AddressSpaceLeft(std::size_t bytes) {
    held_.reserve(kMaxReservations);
    const std::size_t largest = sizeof(void*) == 8 ? std::size_t{1} << 40 : std::size_t{1} << 28;
    for (std::size_t size = largest; size >= kSmallest; size /= 2) {
      while (held_.size() < kMaxReservations) {
        void* range = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (range == MAP_FAILED) break;
        held_.push_back({range, size});
      }
    }
    // Handed back from the smallest reservations up, the last one only in
    // part, until `bytes` are free.
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::size_t left = (bytes + page - 1) / page * page;
    while (left > 0 && !held_.empty()) {
      Range& r = held_.back();
      const std::size_t give = left < r.size ? left : r.size;
      munmap(r.start, give);
      r.start = static_cast<char*>(r.start) + give;
      r.size -= give;
      left -= give;
      if (r.size == 0) held_.pop_back();
    }
  }
  ~AddressSpaceLeft() {
    for (const Range& r : held_) munmap(r.start, r.size);
  }
  AddressSpaceLeft(const AddressSpaceLeft&) = delete;
  AddressSpaceLeft& operator=(const AddressSpaceLeft&) = delete;

 private:
  static constexpr std::size_t kSmallest = std::size_t{1} << 16;
  static constexpr std::size_t kMaxReservations = 1 << 16;
  struct Range {
    void* start;
    std::size_t size;
  };
  std::vector<Range> held_;
};

}  // namespace morlinde::testing
