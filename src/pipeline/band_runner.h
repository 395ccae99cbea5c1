#pragma once

#include <functional>

namespace morlinde::pipeline {

// Splits rows [0, rows) into `threads` contiguous bands and runs
// band(rowBegin, rowEnd) for each, the calling thread taking the first band
// and one persistent helper thread the second.  Returns when every band is
// done.  Bands write disjoint rows; whatever they read is shared read-only.
void RunBands(int threads, int rows, const std::function<void(int rowBegin, int rowEnd)>& band);

// Runs first on the helper thread and second on the calling thread at the
// same time (or one after the other when threads < 2); returns when both are
// done.  For two cooperating halves of one job, such as a producer and a
// consumer.
void RunPair(int threads, const std::function<void()>& first, const std::function<void()>& second);

}  // namespace morlinde::pipeline
