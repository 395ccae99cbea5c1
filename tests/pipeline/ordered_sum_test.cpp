// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "ordered_sum.h"
#include "pixel_test_support.h"

namespace morlinde::pipeline {
namespace {

using morlinde::testing::PrintTo;
using morlinde::testing::RowName;

// One sequence of bytes with its terms, cut into chunks of a given length.
struct SumCase {
  const char* name;
  std::size_t chunk;
  std::function<void(double* term)> terms;
  std::function<std::vector<std::uint8_t>()> bytes;
};

std::vector<std::uint8_t> Noise(std::size_t n, std::uint32_t seed, int spread) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> v(n);
  // Clustered like the bytes of a photo: neighbours close to each other.
  int at = 128;
  for (auto& b : v) {
    at = std::clamp(at + static_cast<int>(rng() % (2 * spread + 1)) - spread, 0, 255);
    b = static_cast<std::uint8_t>(at);
  }
  return v;
}

// Squared differences from a mean with every bit of its mantissa in use,
// as the statistics of a real picture form them.
void SquaresAround(double* term, double mean) {
  for (int i = 0; i < 256; ++i) {
    const double d = i - mean;
    term[i] = d * d;
  }
}

const SumCase kCases[] = {
    // The common case: few chunks need replaying.
    {"squares_of_a_photo", 1000, [](double* t) { SquaresAround(t, 127.39184027777777); },
     [] { return Noise(300000, 1, 6); }},
    // Every chunk one byte: each addition goes through the count road alone.
    {"chunks_of_one_byte", 1, [](double* t) { SquaresAround(t, 91.0 / 7.0); }, [] { return Noise(50000, 2, 40); }},
    // Odd terms end exactly half a unit below the last bit the sum has while
    // it lies in [2^20, 2^21), so their rounding there depends on the sum's
    // own last bit; below that binade they add exactly, above it they round
    // down.
    {"halfway_terms_in_one_binade", 64,
     [](double* t) {
       for (int i = 0; i < 256; ++i) t[i] = i + (i % 2 ? 0x1p-33 : 0.0);
     },
     [] { return Noise(200000, 3, 30); }},
    // The same, at a binade the sum reaches within a single chunk.
    {"halfway_terms_in_large_chunks", 50000,
     [](double* t) {
       for (int i = 0; i < 256; ++i) t[i] = i + (i % 3 ? 0x1p-35 : 0x1p-34);
     },
     [] { return Noise(200000, 4, 30); }},
    // A mean that is a whole number: the bytes equal to it add nothing, and
    // the sequence opens with a long run of them.
    {"zero_terms_first", 4096, [](double* t) { SquaresAround(t, 100.0); },
     [] {
       std::vector<std::uint8_t> v(60000, 100);
       const std::vector<std::uint8_t> rest = Noise(60000, 5, 20);
       v.insert(v.end(), rest.begin(), rest.end());
       return v;
     }},
    {"only_zero_terms", 777, [](double* t) { SquaresAround(t, 42.0); },
     [] { return std::vector<std::uint8_t>(10000, 42); }},
    // Tiny terms under a huge sum: far below half a unit, they vanish.
    {"tiny_terms_under_a_huge_sum", 300,
     [](double* t) {
       for (int i = 0; i < 256; ++i) t[i] = i == 255 ? 0x1p60 : std::ldexp(1.0 + i / 256.0, -40);
     },
     [] {
       std::vector<std::uint8_t> v = Noise(80000, 6, 50);
       v[0] = 255;
       v[40000] = 255;
       return v;
     }},
    // Subnormal terms: below the smallest normal double the sum is replayed.
    {"subnormal_terms", 50,
     [](double* t) {
       for (int i = 0; i < 256; ++i) t[i] = i < 200 ? i * 0x1p-1074 : i * 0x1p-1030;
     },
     [] { return Noise(30000, 7, 60); }},
    // A sum of 1 meets 8192 terms of 1.5: each is 1.5 * 2^52 units of the
    // sum's binade, and all of them 3 * 2^64, which a 64-bit total would
    // wrap to nothing, leaving the sum at 1.
    {"count_times_step_past_64_bits", 8192,
     [](double* t) {
       for (int i = 0; i < 256; ++i) t[i] = i == 1 ? 1.0 : i == 2 ? 1.5 : 0.0;
     },
     [] {
       std::vector<std::uint8_t> v(2 * 8192, 2);
       std::fill_n(v.begin(), 8192, std::uint8_t{0});
       v[0] = 1;
       return v;
     }},
    {"one_chunk", 1 << 20, [](double* t) { SquaresAround(t, 200.5); }, [] { return Noise(100000, 8, 10); }},
    {"empty", 16, [](double* t) { SquaresAround(t, 1.0); }, [] { return std::vector<std::uint8_t>(); }},
};

class SumInOrderTest : public ::testing::TestWithParam<SumCase> {};

TEST_P(SumInOrderTest, SameBitsAsAddingOneByOne) {
  const SumCase& c = GetParam();
  double term[256];
  c.terms(term);
  const std::vector<std::uint8_t> bytes = c.bytes();

  double expected = 0.0;
  for (const std::uint8_t b : bytes) expected += term[b];

  const std::size_t chunks = (bytes.size() + c.chunk - 1) / c.chunk;
  std::vector<std::uint32_t> counts(chunks * 256, 0);
  for (std::size_t i = 0; i < bytes.size(); ++i) ++counts[(i / c.chunk) * 256 + bytes[i]];
  std::size_t replayed = 0;
  const double sum = SumInOrder(
      term, chunks, [&](std::size_t k) { return counts.data() + 256 * k; },
      [&](std::size_t k) {
        ++replayed;
        const std::size_t begin = k * c.chunk;
        return std::span<const std::uint8_t>(bytes.data() + begin, std::min(c.chunk, bytes.size() - begin));
      });
  EXPECT_EQ(std::bit_cast<std::uint64_t>(sum), std::bit_cast<std::uint64_t>(expected))
      << std::hexfloat << sum << " against " << expected << " (" << replayed << " of " << chunks << " chunks replayed)";
}

INSTANTIATE_TEST_SUITE_P(Sequences, SumInOrderTest, ::testing::ValuesIn(kCases), RowName<SumCase>);

TEST(SumInOrderTest, CountsCarryAllButAFewChunks) {
  // The sum doubles from one binade to the next, so over 1000 chunks of
  // similar bytes it crosses into a new binade within about ten of them;
  // only those, and the first, need their bytes.
  double term[256];
  SquaresAround(term, 127.39184027777777);
  const std::vector<std::uint8_t> bytes = Noise(1000 * 500, 9, 6);
  std::vector<std::uint32_t> counts(1000 * 256, 0);
  for (std::size_t i = 0; i < bytes.size(); ++i) ++counts[(i / 500) * 256 + bytes[i]];
  std::size_t replayed = 0;
  SumInOrder(
      term, 1000, [&](std::size_t k) { return counts.data() + 256 * k; },
      [&](std::size_t k) {
        ++replayed;
        return std::span<const std::uint8_t>(bytes.data() + 500 * k, 500);
      });
  EXPECT_LE(replayed, 30u);
}

}  // namespace
}  // namespace morlinde::pipeline
