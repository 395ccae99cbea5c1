// SPDX-License-Identifier: GPL-3.0-or-later
// GIF written in two passes over the raster, each in bands of rows on every
// thread, with nothing of the picture's size held beside it:
//
// 1. A histogram of the colours at five bits a channel (32768 cells, each
//    with its pixel count and its pixels' sums), and the picture's exact
//    colours until there are more than 256.
// 2. Each pixel's palette index, LZW-coded band by band.  A picture of at
//    most 256 colours keeps them all; any other takes the entry its cell
//    maps to.
//
// The palette of a many-coloured picture cuts the occupied cells into 256
// boxes: again and again the box whose pixels stray furthest from its mean
// is cut in two, across the channel and at the value that leave the two
// halves straying least.  An entry is its box's mean, and each cell maps to
// the entry nearest its own mean.
//
// Each band is coded with a code table of its own.  All but the last end in
// a clear code, which a decoder reads at the width it has reached by then,
// and the next band starts from the state a clear leaves; so the bands
// joined bit to bit are one valid code stream.  The bands are cut by the
// picture alone, never by the number of threads, so one thread and two
// write the same bytes.
#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "encoders.h"
#include "errors.h"

namespace morlinde::imageio {
namespace {

// GIF stores its width and height in 16 bits.
constexpr int kGifMaxSide = 65535;
constexpr int kPaletteSize = 256;
constexpr int kCellBits = 5;  // of each channel, for the histogram
constexpr int kCells = 1 << (3 * kCellBits);
constexpr int kLevels = 1 << kCellBits;          // a cell's values in one channel
constexpr std::uint64_t kBandPixels = 1u << 20;  // a band's pixels, about
// Even a small picture is cut into a few bands, so that both threads get
// work and a save is told more than once.
constexpr int kFewestBands = 8;

constexpr std::uint32_t kNoColour = 0xffffffff;  // no pixel has the top byte set

[[noreturn]] void Fail(const std::string& text) { throw platform::PlatformError(text); }

// Blue in the low bits, as the raster holds its pixels; a channel's five
// bits are found at 5 x its place in the pixel (0 blue, 1 green, 2 red).
int CellOf(const std::uint8_t* bgr) {
  return ((bgr[2] >> (8 - kCellBits)) << (2 * kCellBits)) | ((bgr[1] >> (8 - kCellBits)) << kCellBits) |
         (bgr[0] >> (8 - kCellBits));
}

std::uint32_t ColourOf(const std::uint8_t* bgr) {
  return std::uint32_t{bgr[0]} | (std::uint32_t{bgr[1]} << 8) | (std::uint32_t{bgr[2]} << 16);
}

// ---- Bands on every thread ---------------------------------------------------

// Bands of rows worked on every thread, the calling one included, and taken
// by the calling thread in order as each is done; no more than `places`
// bands are ever done ahead of the one taken, so that what they hold stays
// bounded.  Only the calling thread writes and tells the progress.
class BandRun {
 public:
  // work(worker, band, slot): worker 0 is the calling thread, each helper
  // has a number of its own below `threads`.
  using Work = std::function<void(int worker, int band, int slot)>;

  BandRun(int bands, int threads, int places, Work work)
      : work_(std::move(work)), bands_(bands), ready_(static_cast<std::size_t>(places)), errors_(ready_.size()) {
    // A thread the system refuses leaves its share to the others.
    try {
      for (int t = 1; t < threads; ++t) helpers_.emplace_back([this, t] { Help(t); });
    } catch (const std::system_error&) {
    }
  }

  ~BandRun() {
    {
      const std::lock_guard lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : helpers_) t.join();
  }
  BandRun(const BandRun&) = delete;
  BandRun& operator=(const BandRun&) = delete;

  int SlotOf(int band) const { return band % static_cast<int>(ready_.size()); }

  // Waits until band k is done, working on bands of its own meanwhile, and
  // throws what the band's work threw.  Its slot stays its own until Release.
  void Take(int k) {
    std::unique_lock lock(mutex_);
    const auto slot = static_cast<std::size_t>(SlotOf(k));
    for (;;) {
      if (ready_[slot]) {
        if (errors_[slot]) std::rethrow_exception(errors_[slot]);
        return;
      }
      if (Claimable()) {
        WorkNext(lock, 0);
      } else {
        changed_.wait(lock);
      }
    }
  }

  void Release(int k) {
    {
      const std::lock_guard lock(mutex_);
      ready_[static_cast<std::size_t>(SlotOf(k))] = false;
      taken_ = k + 1;
    }
    changed_.notify_all();
  }

 private:
  bool Claimable() const { return claimed_ < bands_ && claimed_ < taken_ + static_cast<int>(ready_.size()); }

  // Works on the next unclaimed band with the lock released meanwhile.
  void WorkNext(std::unique_lock<std::mutex>& lock, int worker) {
    const int k = claimed_++;
    const auto slot = static_cast<std::size_t>(SlotOf(k));
    lock.unlock();
    std::exception_ptr error;
    try {
      work_(worker, k, static_cast<int>(slot));
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    errors_[slot] = error;
    ready_[slot] = true;
    changed_.notify_all();
  }

  void Help(int worker) {
    try {
      std::unique_lock lock(mutex_);
      for (;;) {
        changed_.wait(lock, [this] { return quit_ || Claimable(); });
        if (quit_) return;
        WorkNext(lock, worker);
      }
    } catch (...) {
      // Only the lock can throw here, and then the calling thread works on
      // every band itself.
    }
  }

  Work work_;
  int bands_;
  std::vector<char> ready_;
  std::vector<std::exception_ptr> errors_;
  std::vector<std::thread> helpers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int claimed_ = 0;
  int taken_ = 0;
  bool quit_ = false;
};

struct Bands {
  int rows = 1;  // a band's rows; the last may have fewer
  int count = 0;

  Bands(int width, int height) {
    const std::uint64_t byPixels = std::max<std::uint64_t>(1, kBandPixels / static_cast<std::uint64_t>(width));
    const std::uint64_t byCount = (static_cast<std::uint64_t>(height) + kFewestBands - 1) / kFewestBands;
    rows = static_cast<int>(std::max<std::uint64_t>(1, std::min(byPixels, byCount)));
    count = (height + rows - 1) / rows;
  }
};

// Runs work on every band and tells the progress as the bands are done, in
// their order: told + the rows done so far.
void RunBands(const Raster24& picture, int threads, int places, const BandRun::Work& work,
              const std::function<void(int band, int slot)>& take, const RowsDone& rowsDone, int told) {
  const Bands bands(picture.Width(), picture.Height());
  BandRun run(bands.count, threads, places, work);
  for (int k = 0; k < bands.count; ++k) {
    run.Take(k);
    if (take) take(k, run.SlotOf(k));
    run.Release(k);
    const int rows = std::min(picture.Height(), (k + 1) * bands.rows);
    if (rowsDone && !rowsDone(told + rows)) throw EncodeStopped{};
  }
}

// ---- The first pass: the colours the picture holds ----------------------------

// The picture's exact colours, as long as there are at most 256 of them.
class ColourSet {
 public:
  ColourSet() { slots_.fill(kNoColour); }

  // False once the set would hold more than 256 colours.
  bool Add(std::uint32_t colour) {
    for (std::uint32_t at = Hash(colour);; at = (at + 1) & kMask) {
      if (slots_[at] == colour) return true;
      if (slots_[at] == kNoColour) {
        if (count_ == kPaletteSize) return false;
        slots_[at] = colour;
        ++count_;
        return true;
      }
    }
  }

  // Its place among Sorted() for a colour the set holds.
  int IndexOf(std::uint32_t colour) const {
    std::uint32_t at = Hash(colour);
    while (slots_[at] != colour) at = (at + 1) & kMask;
    return index_[at];
  }

  std::vector<std::uint32_t> Sorted() const {
    std::vector<std::uint32_t> colours;
    for (const std::uint32_t c : slots_) {
      if (c != kNoColour) colours.push_back(c);
    }
    std::sort(colours.begin(), colours.end());
    return colours;
  }

  // Numbers each colour by its place among Sorted().
  void Number() {
    const std::vector<std::uint32_t> colours = Sorted();
    for (std::size_t i = 0; i < colours.size(); ++i) {
      std::uint32_t at = Hash(colours[i]);
      while (slots_[at] != colours[i]) at = (at + 1) & kMask;
      index_[at] = static_cast<std::uint8_t>(i);
    }
  }

 private:
  static constexpr int kSlotBits = 10;  // four slots a colour: short probes
  static constexpr std::uint32_t kMask = (1u << kSlotBits) - 1;

  static std::uint32_t Hash(std::uint32_t colour) { return (colour * 2654435761u) >> (32 - kSlotBits); }

  std::array<std::uint32_t, 1u << kSlotBits> slots_;
  std::array<std::uint8_t, 1u << kSlotBits> index_{};
  int count_ = 0;
};

struct CellSum {
  std::uint64_t count = 0;
  std::uint64_t sum[3] = {};  // blue, green, red
};

// What one thread has seen of its bands.
struct Census {
  std::vector<CellSum> cells = std::vector<CellSum>(kCells);
  ColourSet colours;
  bool many = false;  // more than 256 exact colours
};

void CountBand(const Raster24& picture, int first, int last, Census& census, std::atomic<bool>& many) {
  const int width = picture.Width();
  CellSum* cells = census.cells.data();
  std::uint32_t previous = kNoColour;
  for (int y = first; y < last; ++y) {
    const std::uint8_t* p = picture.ScanLine(y);
    for (int x = 0; x < width; ++x, p += 3) {
      CellSum& c = cells[CellOf(p)];
      ++c.count;
      c.sum[0] += p[0];
      c.sum[1] += p[1];
      c.sum[2] += p[2];
    }
    // Once any thread has seen too many colours, the rest need not look.
    if (census.many || many.load(std::memory_order_relaxed)) continue;
    p = picture.ScanLine(y);
    for (int x = 0; x < width; ++x, p += 3) {
      const std::uint32_t colour = ColourOf(p);
      if (colour == previous) continue;
      previous = colour;
      if (!census.colours.Add(colour)) {
        census.many = true;
        many.store(true, std::memory_order_relaxed);
        break;
      }
    }
  }
}

// ---- The palette of a many-coloured picture --------------------------------------

int LevelOf(int cell, int channel) { return (cell >> (kCellBits * channel)) & (kLevels - 1); }

// Pixels summed over some cells, each pixel taken at its cell's mean: what
// straying there is within a cell no palette can undo.
struct Part {
  std::uint64_t count = 0;
  std::uint64_t sum[3] = {};
  double squares = 0;  // of the pixels' channels, each at its cell's mean

  void Add(const Part& other) {
    count += other.count;
    for (int c = 0; c < 3; ++c) sum[c] += other.sum[c];
    squares += other.squares;
  }

  Part Less(const Part& other) const {
    Part rest = *this;
    rest.count -= other.count;
    for (int c = 0; c < 3; ++c) rest.sum[c] -= other.sum[c];
    rest.squares -= other.squares;
    return rest;
  }

  // The sum of the squared distances of the pixels from their mean.
  double Straying() const {
    if (count == 0) return 0;
    double mean = 0;
    for (const std::uint64_t s : sum) mean += static_cast<double>(s) * static_cast<double>(s);
    return std::max(0.0, squares - mean / static_cast<double>(count));
  }

  std::uint8_t Mean(int channel) const { return static_cast<std::uint8_t>((sum[channel] + count / 2) / count); }
};

struct Occupied {
  int cell;
  Part part;
};

struct Box {
  int begin, end;  // in the occupied cells
  Part part;
  double straying;
};

Box BoxOf(const std::vector<Occupied>& cells, int begin, int end) {
  Box box{begin, end, {}, 0};
  for (int i = begin; i < end; ++i) box.part.Add(cells[static_cast<std::size_t>(i)].part);
  box.straying = box.part.Straying();
  return box;
}

// Where a box is best cut in two: the channel, and the highest level of the
// lower half.
struct Cut {
  int channel = -1;
  int level = 0;
};

Cut BestCut(const std::vector<Occupied>& cells, const Box& box) {
  Cut best;
  double least = std::numeric_limits<double>::infinity();
  for (int channel = 0; channel < 3; ++channel) {
    std::array<Part, kLevels> levels{};
    for (int i = box.begin; i < box.end; ++i) {
      const Occupied& o = cells[static_cast<std::size_t>(i)];
      levels[static_cast<std::size_t>(LevelOf(o.cell, channel))].Add(o.part);
    }
    Part lower;
    for (int level = 0; level + 1 < kLevels; ++level) {
      lower.Add(levels[static_cast<std::size_t>(level)]);
      if (lower.count == 0) continue;
      const Part upper = box.part.Less(lower);
      if (upper.count == 0) break;
      const double straying = lower.Straying() + upper.Straying();
      if (straying < least) {
        least = straying;
        best = {channel, level};
      }
    }
  }
  return best;
}

// At most 256 entries (blue, green, red) for the occupied cells, and the
// entry each cell maps to.
void CutPalette(const std::vector<CellSum>& histogram, std::vector<std::array<std::uint8_t, 3>>& palette,
                std::vector<std::uint8_t>& map) {
  std::vector<Occupied> cells;
  for (int cell = 0; cell < kCells; ++cell) {
    const CellSum& h = histogram[static_cast<std::size_t>(cell)];
    if (h.count == 0) continue;
    Occupied o{cell, {h.count, {h.sum[0], h.sum[1], h.sum[2]}, 0}};
    for (const std::uint64_t s : h.sum) o.part.squares += static_cast<double>(s) * static_cast<double>(s);
    o.part.squares /= static_cast<double>(h.count);
    cells.push_back(o);
  }

  std::vector<Box> boxes{BoxOf(cells, 0, static_cast<int>(cells.size()))};
  while (boxes.size() < kPaletteSize) {
    Box* worst = nullptr;
    for (Box& box : boxes) {
      if (box.end - box.begin >= 2 && (!worst || box.straying > worst->straying)) worst = &box;
    }
    if (!worst) break;  // every occupied cell has an entry of its own
    const Cut cut = BestCut(cells, *worst);
    if (cut.channel < 0) break;  // cells in one box differ somewhere, so never
    const auto middle = std::partition(cells.begin() + worst->begin, cells.begin() + worst->end,
                                       [&cut](const Occupied& o) { return LevelOf(o.cell, cut.channel) <= cut.level; });
    const int split = static_cast<int>(middle - cells.begin());
    const int end = worst->end;
    *worst = BoxOf(cells, worst->begin, split);
    boxes.push_back(BoxOf(cells, split, end));
  }

  palette.clear();
  for (const Box& box : boxes) palette.push_back({box.part.Mean(0), box.part.Mean(1), box.part.Mean(2)});
  // A box's own cells may lie nearer another box's mean.
  map.assign(kCells, 0);
  for (const Occupied& o : cells) {
    int nearest = 0;
    int least = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < palette.size(); ++i) {
      int distance = 0;
      for (int c = 0; c < 3; ++c) {
        const int d = o.part.Mean(c) - palette[i][static_cast<std::size_t>(c)];
        distance += d * d;
      }
      if (distance < least) {
        least = distance;
        nearest = static_cast<int>(i);
      }
    }
    map[static_cast<std::size_t>(o.cell)] = static_cast<std::uint8_t>(nearest);
  }
}

// ---- The second pass: LZW ---------------------------------------------------------

// One band's indices coded by the rules giflib's encoder keeps: a code is
// as wide as the next code to be made needs, and when that would be 4095
// the table starts over with a clear code.
class LzwBand {
 public:
  explicit LzwBand(int minimumBits) : clear_(1u << minimumBits), firstWidth_(minimumBits + 1) {}

  // The state a clear code leaves; the first band also writes that code.
  void Begin(std::vector<std::uint8_t>& out, bool first) {
    out_ = &out;
    used_ = 0;
    prefix_ = kNone;
    state_ = State{};
    Reset(state_);
    Room(1);
    if (first) {
      State s = state_;
      s.at = out_->data();
      Put(s, clear_);
      Keep(s);
    }
  }

  // Codes a row of pixels (blue, green, red), each given its index by
  // indexOf: done within the coding loop, that work fills the time each
  // pixel waits for its string's lookup.
  template <class IndexOf>
  void Add(const std::uint8_t* bgr, int count, IndexOf indexOf) {
    Room(count);
    // Worked on in locals: the bytes written could be anything to the
    // compiler, the members among them.
    State s = state_;
    s.at = out_->data() + used_;
    std::uint32_t* const table = table_.data();
    int i = 0;
    std::uint32_t prefix = prefix_;
    if (prefix == kNone) prefix = indexOf(bgr + 3 * i++);
    std::uint32_t* const last = last_.data();
    for (; i < count; ++i) {
      const std::uint32_t pixel = indexOf(bgr + 3 * i);
      // Most strings go on as they last did: one load, no hash to wait for.
      const std::uint32_t recent = last[prefix];
      if ((recent >> 12) == pixel) {
        prefix = recent & 0xfff;
        continue;
      }
      const std::uint32_t key = (prefix << 8) | pixel;
      std::uint32_t at = Hash(key);
      std::uint32_t entry = table[at];
      while (entry != kEmpty && (entry >> 12) != key) {
        at = (at + 1) & kMask;
        entry = table[at];
      }
      if (entry != kEmpty) {
        last[prefix] = (pixel << 12) | (entry & 0xfff);
        prefix = entry & 0xfff;
        continue;
      }
      Put(s, prefix);
      if (s.next >= kFull) {
        Put(s, clear_);
        Reset(s);
      } else {
        last[prefix] = (pixel << 12) | s.next;
        table[at] = (key << 12) | s.next++;
      }
      prefix = pixel;
    }
    prefix_ = prefix;
    Keep(s);
  }

  // Ends the band with its last string's code and a clear code, or for the
  // last band the end code: the bits written at the start of out, the last
  // byte's high ones 0.
  std::uint64_t End(bool last) {
    Room(0);
    State s = state_;
    s.at = out_->data() + used_;
    Put(s, prefix_);
    Put(s, last ? clear_ + 1 : clear_);
    Keep(s);
    const std::uint64_t bits = 8 * static_cast<std::uint64_t>(used_) + static_cast<std::uint64_t>(state_.bits);
    for (int left = state_.bits; left > 0; left -= 8) {
      (*out_)[used_++] = static_cast<std::uint8_t>(state_.pending);
      state_.pending >>= 8;
    }
    // The bytes beyond stay, as room for the next band.
    return bits;
  }

 private:
  static constexpr std::uint32_t kNone = 0xffffffff;
  static constexpr std::uint32_t kFull = 4095;  // giflib makes no code 4095
  static constexpr int kTableBits = 13;         // twice the codes: short probes, and it stays in the cache
  static constexpr std::uint32_t kMask = (1u << kTableBits) - 1;
  static constexpr std::uint32_t kEmpty = 0xffffffff;  // no string reaches code 4095

  struct State {
    std::uint64_t pending = 0;  // bits not yet written, the first in the low ones
    int bits = 0;
    std::uint32_t next = 0;  // the next code to be made
    int width = 0;
    std::uint32_t widthLimit = 0;  // 2^width
    std::uint8_t* at = nullptr;
  };

  static std::uint32_t Hash(std::uint32_t key) { return (key * 2654435761u) >> (32 - kTableBits); }

  void Reset(State& s) {
    table_.fill(kEmpty);
    last_.fill(kEmpty);
    s.next = clear_ + 2;
    s.width = firstWidth_;
    s.widthLimit = 1u << s.width;
  }

  void Keep(const State& s) {
    used_ = static_cast<std::size_t>(s.at - out_->data());
    state_ = s;
  }

  // Room for count more indices: each writes at most a code and a clear
  // code, 24 bits, and the band's end two codes more.
  void Room(int count) {
    const std::size_t need = used_ + 3 * static_cast<std::size_t>(count) + 16;
    if (out_->size() < need) out_->resize(std::max(need, 2 * out_->size()));
  }

  static void Put(State& s, std::uint32_t code) {
    s.pending |= static_cast<std::uint64_t>(code) << s.bits;
    s.bits += s.width;
    if (s.bits >= 32) {
      for (int b = 0; b < 4; ++b) s.at[b] = static_cast<std::uint8_t>(s.pending >> (8 * b));
      s.at += 4;
      s.pending >>= 32;
      s.bits -= 32;
    }
    if (s.next >= s.widthLimit) {
      ++s.width;
      s.widthLimit <<= 1;
    }
  }

  std::array<std::uint32_t, 1u << kTableBits> table_{};  // key << 12 | code, key = prefix << 8 | index
  std::array<std::uint32_t, 4096> last_{};  // for each code, the index << 12 | code it was last followed by
  std::uint32_t clear_;
  int firstWidth_;
  State state_;
  std::uint32_t prefix_ = kNone;
  std::vector<std::uint8_t>* out_ = nullptr;
  std::size_t used_ = 0;
};

// The code stream in data sub-blocks of up to 255 bytes, the bands' bits
// joined end to end, written in large pieces.
class BlockWriter {
 public:
  explicit BlockWriter(QIODevice& device) : device_(device) { buffer_.reserve(kBufferBytes + 512); }

  void Append(const std::uint8_t* bytes, std::uint64_t bits) {
    const std::uint64_t whole = bits / 8;
    if (shift_ == 0) {
      Bytes(bytes, whole);
    } else {
      // The band begins within the last byte of the one before: each of its
      // bytes is split across two written ones.
      std::array<std::uint8_t, 4096> moved;
      for (std::uint64_t i = 0; i < whole;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(moved.size(), whole - i));
        const std::uint8_t* from = bytes + i;
        moved[0] = static_cast<std::uint8_t>(carry_ | (from[0] << shift_));
        for (std::size_t j = 1; j < n; ++j) {
          moved[j] = static_cast<std::uint8_t>((from[j] << shift_) | (from[j - 1] >> (8 - shift_)));
        }
        carry_ = static_cast<std::uint8_t>(from[n - 1] >> (8 - shift_));
        Bytes(moved.data(), n);
        i += n;
      }
    }
    const int rest = static_cast<int>(bits % 8);
    if (rest == 0) return;
    std::uint32_t pending = carry_ | (static_cast<std::uint32_t>(bytes[whole] & ((1u << rest) - 1)) << shift_);
    shift_ += rest;
    if (shift_ >= 8) {
      const auto full = static_cast<std::uint8_t>(pending);
      Bytes(&full, 1);
      pending >>= 8;
      shift_ -= 8;
    }
    carry_ = static_cast<std::uint8_t>(pending);
  }

  // The last byte, the empty block that ends the picture's data, and the
  // file's trailer.
  void Finish() {
    if (shift_ > 0) Bytes(&carry_, 1);
    if (fill_ > 0) EndBlock();
    buffer_.push_back(0);
    buffer_.push_back(';');
    Flush();
  }

 private:
  static constexpr std::size_t kBufferBytes = 1u << 20;

  void Bytes(const std::uint8_t* bytes, std::uint64_t count) {
    while (count > 0) {
      const auto n = static_cast<int>(std::min<std::uint64_t>(count, static_cast<std::uint64_t>(255 - fill_)));
      std::memcpy(block_.data() + 1 + fill_, bytes, static_cast<std::size_t>(n));
      fill_ += n;
      bytes += n;
      count -= static_cast<std::uint64_t>(n);
      if (fill_ == 255) EndBlock();
    }
  }

  void EndBlock() {
    block_[0] = static_cast<std::uint8_t>(fill_);
    buffer_.insert(buffer_.end(), block_.begin(), block_.begin() + fill_ + 1);
    fill_ = 0;
    if (buffer_.size() >= kBufferBytes) Flush();
  }

  void Flush() {
    const auto bytes = static_cast<qint64>(buffer_.size());
    if (device_.write(reinterpret_cast<const char*>(buffer_.data()), bytes) != bytes) {
      Fail("cannot write the GIF pixels: " + device_.errorString().toStdString());
    }
    buffer_.clear();
  }

  QIODevice& device_;
  std::vector<std::uint8_t> buffer_;
  std::array<std::uint8_t, 256> block_{};
  int fill_ = 0;
  std::uint8_t carry_ = 0;  // the low shift_ bits of a byte begun
  int shift_ = 0;
};

// The signature, the screen with its colour table, and the picture's
// descriptor up to its code size.
void WriteHeader(QIODevice& device, int width, int height, const std::vector<std::array<std::uint8_t, 3>>& palette,
                 int bits) {
  std::vector<std::uint8_t> head{'G', 'I', 'F', '8', '7', 'a'};
  const auto put16 = [&head](int v) {
    head.push_back(static_cast<std::uint8_t>(v & 0xff));
    head.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  put16(width);
  put16(height);
  // A global table of 2^bits entries, colour resolution the same.
  head.push_back(static_cast<std::uint8_t>(0x80 | ((bits - 1) << 4) | (bits - 1)));
  head.push_back(0);  // background
  head.push_back(0);  // aspect ratio: none given
  for (int i = 0; i < (1 << bits); ++i) {
    if (i < static_cast<int>(palette.size())) {
      const std::array<std::uint8_t, 3>& bgr = palette[static_cast<std::size_t>(i)];
      head.insert(head.end(), {bgr[2], bgr[1], bgr[0]});
    } else {
      head.insert(head.end(), {0, 0, 0});
    }
  }
  head.push_back(',');
  put16(0);
  put16(0);
  put16(width);
  put16(height);
  head.push_back(0);  // no table of its own, not interlaced
  head.push_back(static_cast<std::uint8_t>(std::max(2, bits)));
  const auto bytes = static_cast<qint64>(head.size());
  if (device.write(reinterpret_cast<const char*>(head.data()), bytes) != bytes) {
    Fail("cannot write the GIF header: " + device.errorString().toStdString());
  }
}

// The smallest table a GIF can hold them in: 2^bits entries, bits >= 1.
int BitsFor(std::size_t colours) {
  int bits = 1;
  while ((std::size_t{1} << bits) < colours) ++bits;
  return bits;
}

void Write(const Raster24& picture, QIODevice& device, const RowsDone& rowsDone, int threads) {
  const int width = picture.Width();
  const int height = picture.Height();
  const Bands bands(width, height);
  // Room for each thread's band, the one being written, and as many again
  // done ahead, so that a slow band holds no thread up.
  const int places = 2 * threads + 1;
  const auto rowsOf = [&bands, height](int band, int& first, int& last) {
    first = band * bands.rows;
    last = std::min(height, first + bands.rows);
  };

  std::vector<std::array<std::uint8_t, 3>> palette;
  std::vector<std::uint8_t> cellMap;
  ColourSet exact;
  bool few = true;
  {
    std::vector<Census> census;
    try {
      census.resize(static_cast<std::size_t>(threads));
    } catch (const std::bad_alloc&) {
      Fail("out of memory while reducing the picture to 256 colours");
    }
    std::atomic<bool> many{false};
    RunBands(
        picture, threads, places,
        [&](int worker, int band, int) {
          int first = 0, last = 0;
          rowsOf(band, first, last);
          CountBand(picture, first, last, census[static_cast<std::size_t>(worker)], many);
        },
        {}, rowsDone, 0);
    // Each thread's colours may be few while all of them are not.
    for (const Census& c : census) {
      few = few && !c.many;
      for (const std::uint32_t colour : c.colours.Sorted()) few = few && exact.Add(colour);
    }
    if (few) {
      for (const std::uint32_t colour : exact.Sorted()) {
        palette.push_back({static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                           static_cast<std::uint8_t>(colour >> 16)});
      }
      exact.Number();
    } else {
      for (std::size_t t = 1; t < census.size(); ++t) {
        for (int cell = 0; cell < kCells; ++cell) {
          CellSum& to = census[0].cells[static_cast<std::size_t>(cell)];
          const CellSum& from = census[t].cells[static_cast<std::size_t>(cell)];
          to.count += from.count;
          for (int c = 0; c < 3; ++c) to.sum[c] += from.sum[c];
        }
      }
      CutPalette(census[0].cells, palette, cellMap);
    }
  }

  const int bits = BitsFor(palette.size());
  WriteHeader(device, width, height, palette, bits);
  std::vector<LzwBand> coders(static_cast<std::size_t>(threads), LzwBand(std::max(2, bits)));
  std::vector<std::vector<std::uint8_t>> coded(static_cast<std::size_t>(places));
  std::vector<std::uint64_t> codedBits(static_cast<std::size_t>(places));
  BlockWriter out(device);
  RunBands(
      picture, threads, places,
      [&](int worker, int band, int slot) {
        LzwBand& lzw = coders[static_cast<std::size_t>(worker)];
        lzw.Begin(coded[static_cast<std::size_t>(slot)], band == 0);
        int first = 0, last = 0;
        rowsOf(band, first, last);
        std::uint32_t previous = kNoColour;
        std::uint32_t previousIndex = 0;
        const auto byColour = [&exact, &previous, &previousIndex](const std::uint8_t* p) {
          const std::uint32_t colour = ColourOf(p);
          if (colour != previous) {
            previous = colour;
            previousIndex = static_cast<std::uint32_t>(exact.IndexOf(colour));
          }
          return previousIndex;
        };
        const std::uint8_t* map = cellMap.data();
        const auto byCell = [map](const std::uint8_t* p) { return std::uint32_t{map[CellOf(p)]}; };
        for (int y = first; y < last; ++y) {
          if (few) {
            lzw.Add(picture.ScanLine(y), width, byColour);
          } else {
            lzw.Add(picture.ScanLine(y), width, byCell);
          }
        }
        codedBits[static_cast<std::size_t>(slot)] = lzw.End(band == bands.count - 1);
      },
      [&](int, int slot) {
        out.Append(coded[static_cast<std::size_t>(slot)].data(), codedBits[static_cast<std::size_t>(slot)]);
      },
      rowsDone, height);
  out.Finish();
}

}  // namespace

void WriteGif(const Raster24& picture, QIODevice& device, const RowsDone& rowsDone, int threads) {
  const int width = picture.Width();
  const int height = picture.Height();
  if (width > kGifMaxSide || height > kGifMaxSide) {
    Fail("a GIF picture is at most 65535 pixels wide and high, this one is " + std::to_string(width) + "x" +
         std::to_string(height));
  }
  if (picture.Empty()) Fail("a GIF picture has at least one pixel");
  try {
    Write(picture, device, rowsDone, std::max(1, threads));
  } catch (const std::bad_alloc&) {
    Fail("out of memory while writing the GIF picture");
  }
}

}  // namespace morlinde::imageio
