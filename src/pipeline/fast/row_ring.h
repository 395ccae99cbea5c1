// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace morlinde::pipeline {

// The memory of the rings that have ended on this thread, kept for the next
// one, so that a redraw's rings take it back instead of asking the system
// for fresh pages each time.
inline std::vector<double>& RowRingSpare() {
  thread_local std::vector<double> spare;
  return spare;
}

// Rows of one input turned into doubles once each and kept while
// consecutive output rows of a band need them, instead of once per output
// row they feed.  One output row reads at most six consecutive input rows,
// so eight slots chosen by row index never evict a row still in use.  Make
// one per band and per input.  make(line, slot) turns the scan line of an
// input row into the slot's rowDoubles doubles.  Each slot starts on a cache
// line and may be read up to kPadding doubles past its end, so that kernels
// can read whole aligned vectors around the doubles they use.
template <class Make>
class RowRing {
 public:
  RowRing(std::size_t rowDoubles, Make make)
      : stride_((rowDoubles + 7) / 8 * 8 + kPadding),
        make_(std::move(make)),
        storage_(std::exchange(RowRingSpare(), {})) {
    const std::size_t need = stride_ * kSlots + kAlignDoubles;
    if (storage_.size() < need) storage_.resize(need);
    const auto misalign = reinterpret_cast<std::uintptr_t>(storage_.data()) % (kAlignDoubles * sizeof(double));
    base_ = storage_.data() + (misalign ? kAlignDoubles - misalign / sizeof(double) : 0);
    for (int& t : tag_) t = -1;
  }
  ~RowRing() {
    if (storage_.capacity() > RowRingSpare().capacity()) RowRingSpare() = std::move(storage_);
  }
  RowRing(const RowRing&) = delete;
  RowRing& operator=(const RowRing&) = delete;

  // Input row q, whose scan line is `line`, as doubles.
  const double* Row(const std::uint8_t* line, int q) {
    const int i = q % kSlots;
    double* slot = base_ + stride_ * static_cast<std::size_t>(i);
    if (tag_[i] != q) {
      make_(line, slot);
      tag_[i] = q;
    }
    return slot;
  }

 private:
  static constexpr int kSlots = 8;
  static constexpr std::size_t kPadding = 16;
  static constexpr std::size_t kAlignDoubles = 8;  // 64 bytes
  std::size_t stride_;
  double* base_ = nullptr;
  Make make_;
  std::vector<double> storage_;
  int tag_[kSlots];
};

}  // namespace morlinde::pipeline
