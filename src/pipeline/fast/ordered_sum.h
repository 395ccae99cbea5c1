// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace morlinde::pipeline {

// How often each byte value occurs in chunk c of a byte sequence (256
// counts), and the bytes of chunk c themselves, in order.
using ChunkCountsOf = std::function<const std::uint32_t*(std::size_t chunk)>;
using ChunkBytesOf = std::function<std::span<const std::uint8_t>(std::size_t chunk)>;

// The double sum ((0 + term[b0]) + term[b1]) + ... over a byte sequence cut
// into `chunks` consecutive chunks, every addition rounded as the one-by-one
// loop rounds it, to the same bit.  term holds 256 finite, non-negative
// doubles.
//
// Why the counts suffice for most chunks: while the sum s stays in one
// binade [2^e, 2^(e+1)), every double there is a whole multiple of
// u = 2^(e-52), so s + t rounds to s plus t/u rounded to a whole number,
// the same number whatever s is -- unless t/u ends in exactly one half,
// where the parity of s decides.  Inside a binade the additions are thus
// additions of whole numbers, which do not depend on their order.  A chunk
// that holds no such halfway term and whose total keeps s inside the binade
// it starts in is added at once from its counts.  Every other chunk is
// replayed byte by byte from bytes(c): the first ones, where s climbs
// through many binades, the few over which s crosses into the next, and any
// chunk with a halfway term.
double SumInOrder(const double* term, std::size_t chunks, const ChunkCountsOf& counts, const ChunkBytesOf& bytes);

}  // namespace morlinde::pipeline
