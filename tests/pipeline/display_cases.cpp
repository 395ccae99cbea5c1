// SPDX-License-Identifier: GPL-3.0-or-later
// One fixed table of display runs and picture statistics, written byte for
// byte: every interpolation method at several ratios and offsets, every
// smoothing and sharpening mode, colour shifts reached by button presses,
// each through the literal stages and the fast path on one and two threads.
// The 32-bit and the 64-bit builds must write the same bytes; the 32-bit
// test run compares its own output with the 64-bit program's.
//
//   display_cases --write FILE      writes the table's output
//   display_cases --compare FILE    renders and compares with FILE: exit 0
//                                   when equal, 1 naming the first difference

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "adjust.h"
#include "colour.h"
#include "colour_fast.h"
#include "display_run.h"
#include "fast_options.h"
#include "methods.h"
#include "number_text.h"

using namespace morlinde;
using namespace morlinde::pipeline;

namespace {

// One named piece of output: a picture (width > 0, three bytes a pixel,
// rows unpadded) or a text.
struct Block {
  std::string label;
  int width = 0;
  std::string bytes;
};

// Noise reaches the clamps of every stage; a ramp with a little noise keeps
// sums inside the byte range, where truncation shows the last bit.  mt19937
// gives the same numbers on every platform.
Raster24 Picture(int w, int h, std::uint32_t seed, bool noise) {
  Raster24 r(w, h);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* p = r.ScanLine(y);
    for (int x = 0; x < 3 * w; ++x) {
      p[x] = noise ? static_cast<std::uint8_t>(rng() >> 24)
                   : static_cast<std::uint8_t>((x * 7 + y * 5 + (x % 3) * 40) % 200 + static_cast<int>(rng() % 24));
    }
  }
  return r;
}

Block PictureBlock(std::string label, const Raster24& r) {
  Block b{std::move(label), r.Width(), {}};
  for (int y = 0; y < r.Height(); ++y) {
    b.bytes.append(reinterpret_cast<const char*>(r.ScanLine(y)), static_cast<std::size_t>(r.Width()) * 3);
  }
  return b;
}

// Doubles as exact hexadecimal text, then as the read-outs show them.
std::string Numbers(std::initializer_list<double> values) {
  std::string text;
  for (const double v : values) {
    char hex[64];
    std::snprintf(hex, sizeof hex, "%a", v);
    text += std::string(hex) + " " + platform::FloatToStrOneDecimal(v) + "\n";
  }
  return text;
}

std::string StatsText(const ViewerState& s) { return Numbers({s.AveY, s.AveU, s.AveV, s.SigmaY, s.SigmaU, s.SigmaV}); }

// Coefficients as the buttons leave them, presses applied in order.
struct Presses {
  const char* name;
  std::vector<std::pair<AdjustButton, int>> presses;
};

const Presses kPresses[] = {
    {"start", {}},
    {"brighter, less blue, redder, sharper",
     {{AdjustButton::YP, 7},
      {AdjustButton::UM, 3},
      {AdjustButton::VP, 12},
      {AdjustButton::EPP, 2},
      {AdjustButton::EP, 3}}},
    // Ten presses of the fine softer step leave about 1.4e-16, which still
    // sharpens; darker past its limit stops at -3.
    {"darkest, bluer, less red, almost no sharpening",
     {{AdjustButton::YM, 31}, {AdjustButton::UP, 5}, {AdjustButton::VM, 9}, {AdjustButton::EM, 10}}},
    {"reddest, sharpening off",
     {{AdjustButton::YP, 3}, {AdjustButton::EMM, 1}, {AdjustButton::VP, 30}, {AdjustButton::UM, 14}}},
};

struct Offset {
  int dX, dY;
};

constexpr int kRatios[] = {23, 100, 163, 850};
constexpr Offset kOffsets[] = {{0, 0}, {-7, 5}, {3, -11}, {-40, -30}};

std::vector<Block> RenderTable() {
  std::vector<Block> out;
  const Raster24 sources[] = {Picture(61, 47, 1, true), Picture(64, 48, 2, false)};

  for (int i = 0; i < 2; ++i) {
    ViewerState s;
    CalcAveReference(sources[i], s);
    out.push_back({"statistics of source " + std::to_string(i) + ", reference", 0, StatsText(s)});
    for (const int threads : {1, 2}) {
      CalcAveFast(sources[i], s, threads);
      out.push_back(
          {"statistics of source " + std::to_string(i) + ", fast on " + std::to_string(threads), 0, StatsText(s)});
    }
  }

  constexpr int kMethods = static_cast<int>(std::size(kHokanTable));
  constexpr int kSmoothing = static_cast<int>(std::size(kAveTable));
  constexpr int kSharpening = static_cast<int>(std::size(kEdgeTable));
  for (int m = 0; m < kMethods; ++m) {
    for (int k = 0; k < static_cast<int>(std::size(kRatios)); ++k) {
      ViewerState s;
      s.bmp0.CopyFrom(sources[(m + k) % 2]);
      CalcAveReference(s.bmp0, s);
      s.Hokan = kHokanTable[m].name;
      s.Ave = kAveTable[(m + k) % kSmoothing].name;
      s.AveNum = 1 + (m + 2 * k) % 5;
      s.Edge = kEdgeTable[(m + 2 * k) % kSharpening].name;
      s.ratio = kRatios[k];
      s.dX = kOffsets[(m + 3 * k) % 4].dX;
      s.dY = kOffsets[(m + 3 * k) % 4].dY;
      s.xsizeI = 120;
      s.ysizeI = 90;
      const Presses& presses = kPresses[(m + k) % std::size(kPresses)];
      for (const auto& [button, count] : presses.presses) {
        for (int n = 0; n < count; ++n) AdjustCoefficient(s, button);
      }
      const std::string name = std::string(kHokanTable[m].option) + " at " + std::to_string(s.ratio) + "%, " +
                               std::string(kAveTable[(m + k) % kSmoothing].option) + " x" + std::to_string(s.AveNum) +
                               ", " + std::string(kEdgeTable[(m + 2 * k) % kSharpening].option) + ", " + presses.name;
      out.push_back({name + ": coefficients", 0, Numbers({s.CoefY, s.CoefU, s.CoefV, s.CoefE})});

      Raster24 A, B;
      RenderDisplayReference(s, A, B);
      out.push_back(PictureBlock(name + ": reference", B));
      SetKernelPathLimit(KernelPath::Baseline);
      RenderDisplayFast(s, A, B, 1);
      out.push_back(PictureBlock(name + ": fast, one thread, baseline kernels", B));
      SetKernelPathLimit(KernelPath::Avx512);
      RenderDisplayFast(s, A, B, 2);
      out.push_back(PictureBlock(name + ": fast, two threads, the processor's best kernels", B));
    }
  }
  return out;
}

std::string Serialise(const std::vector<Block>& blocks) {
  std::string text;
  for (const Block& b : blocks) {
    text += b.label + "\n" + std::to_string(b.width) + " " + std::to_string(b.bytes.size()) + "\n" + b.bytes;
  }
  return text;
}

// Reads back what Serialise wrote; false when the text is cut short.
bool Parse(const std::string& text, std::vector<Block>& blocks) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t labelEnd = text.find('\n', at);
    if (labelEnd == std::string::npos) return false;
    Block b;
    b.label = text.substr(at, labelEnd - at);
    std::size_t size = 0;
    if (std::sscanf(text.c_str() + labelEnd + 1, "%d %zu", &b.width, &size) != 2) return false;
    const std::size_t bytesAt = text.find('\n', labelEnd + 1);
    if (bytesAt == std::string::npos || text.size() - bytesAt - 1 < size) return false;
    b.bytes = text.substr(bytesAt + 1, size);
    blocks.push_back(std::move(b));
    at = bytesAt + 1 + size;
  }
  return true;
}

// Where the first block differs, in words; empty when all are equal.
std::string FirstDifference(const std::vector<Block>& expected, const std::vector<Block>& actual) {
  for (std::size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
    const Block& e = expected[i];
    const Block& a = actual[i];
    if (e.label != a.label) {
      return "case " + std::to_string(i) + " is \"" + a.label + "\", expected \"" + e.label + "\"";
    }
    if (e.bytes == a.bytes) continue;
    if (e.width == 0 || e.width != a.width || e.bytes.size() != a.bytes.size()) {
      return e.label + ":\nexpected\n" + e.bytes + "got\n" + a.bytes;
    }
    std::size_t k = 0;
    while (e.bytes[k] == a.bytes[k]) ++k;
    static const char* const kChannel[] = {"blue", "green", "red"};
    const std::size_t row = static_cast<std::size_t>(e.width) * 3;
    return e.label + ": first difference at x=" + std::to_string(k % row / 3) + " y=" + std::to_string(k / row) + " " +
           kChannel[k % 3] + ": expected " + std::to_string(static_cast<std::uint8_t>(e.bytes[k])) + ", got " +
           std::to_string(static_cast<std::uint8_t>(a.bytes[k]));
  }
  if (expected.size() != actual.size()) {
    return std::to_string(actual.size()) + " cases, expected " + std::to_string(expected.size());
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "--write") != 0 && std::strcmp(argv[1], "--compare") != 0)) {
    std::fprintf(stderr, "usage: %s --write|--compare FILE\n", argv[0]);
    return 2;
  }
  const std::vector<Block> mine = RenderTable();
  if (std::strcmp(argv[1], "--write") == 0) {
    std::ofstream file(argv[2], std::ios::binary);
    file << Serialise(mine);
    if (!file.flush()) {
      std::fprintf(stderr, "cannot write %s\n", argv[2]);
      return 2;
    }
    return 0;
  }
  std::ifstream file(argv[2], std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::vector<Block> theirs;
  if (!file.is_open() || !Parse(text, theirs) || theirs.empty()) {
    std::fprintf(stderr, "cannot read the table in %s\n", argv[2]);
    return 2;
  }
  const std::string difference = FirstDifference(theirs, mine);
  if (!difference.empty()) {
    std::fprintf(stderr, "%s\n", difference.c_str());
    return 1;
  }
  std::printf("%zu cases, every byte equal to %s\n", mine.size(), argv[2]);
  return 0;
}
