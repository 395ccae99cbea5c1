#pragma once

#include <cstdint>
#include <vector>

#include "fast_kernels.h"

namespace morlinde::pipeline {

// Rows of one input as products byte x wn over one byte range, kept while
// consecutive output rows of a band need them, so each input row is turned
// into doubles once instead of once per output row it feeds.  One output row
// reads at most six consecutive input rows, so eight slots chosen by row
// index never evict a row still in use.  Make one per band and per input.
class ProductRing {
 public:
  ProductRing(const FastKernels& kernels, int byteBegin, int len, double wn)
      : kernels_(kernels),
        byteBegin_(byteBegin),
        len_(len),
        wn_(wn),
        storage_(static_cast<std::size_t>(len > 0 ? len : 0) * kSlots) {
    for (int& t : tag_) t = -1;
  }

  // The products of input row q, whose scan line is `line`.
  const double* Row(const std::uint8_t* line, int q) {
    const int i = q % kSlots;
    double* slot = storage_.data() + static_cast<std::size_t>(len_) * i;
    if (tag_[i] != q) {
      kernels_.scaleRow(line + byteBegin_, len_, wn_, slot);
      tag_[i] = q;
    }
    return slot;
  }

 private:
  static constexpr int kSlots = 8;
  const FastKernels& kernels_;
  int byteBegin_;
  int len_;
  double wn_;
  std::vector<double> storage_;
  int tag_[kSlots];
};

}  // namespace morlinde::pipeline
