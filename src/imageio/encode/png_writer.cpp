// SPDX-License-Identifier: GPL-3.0-or-later
// PNG written in stripes of rows that are deflated apart, on as many
// threads as there are, and joined into the one zlib stream a PNG holds.
//
// Each stripe is a raw deflate stream primed with the 32 KB of filtered
// rows before it, so that matches across the seam are still found; all
// but the last end in a sync flush, which closes the stripe on a byte
// boundary without marking the stream's end.  Their checksums are joined
// with adler32_combine.  The stripes are cut by the picture alone, never by
// the number of threads, so one thread and two write the same bytes.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "encoders.h"
#include "errors.h"

namespace morlinde::imageio {
namespace {

constexpr std::uint64_t kStripeBytes = 2u << 20;  // filtered bytes a stripe holds, about
// Even a small picture is cut into a few stripes, so that both threads get
// work and a save is told more than once.
constexpr int kFewestStripes = 8;
constexpr std::size_t kWindowBytes = 32768;  // deflate's window: the most a match reaches back
// PNG's largest side (2^31 - 1), and a stripe's bytes must fit zlib's
// 32-bit counters.
constexpr int kMaxWidth = (0x7fffffff - 1) / 3;

[[noreturn]] void Fail(const std::string& text) { throw platform::PlatformError(text); }

void Put32(std::uint8_t* at, std::uint32_t v) {
  at[0] = static_cast<std::uint8_t>(v >> 24);
  at[1] = static_cast<std::uint8_t>(v >> 16);
  at[2] = static_cast<std::uint8_t>(v >> 8);
  at[3] = static_cast<std::uint8_t>(v);
}

void WriteAll(QIODevice& device, const void* data, std::size_t bytes) {
  if (device.write(static_cast<const char*>(data), static_cast<qint64>(bytes)) != static_cast<qint64>(bytes)) {
    Fail(device.errorString().toStdString());
  }
}

// One chunk whose data is already whole: IHDR and IEND.
void WriteChunk(QIODevice& device, const char* type, const std::uint8_t* data, std::uint32_t bytes) {
  std::array<std::uint8_t, 8> head{};
  Put32(head.data(), bytes);
  std::memcpy(head.data() + 4, type, 4);
  uLong crc = crc32(0L, head.data() + 4, 4);
  if (bytes > 0) crc = crc32(crc, data, bytes);
  std::array<std::uint8_t, 4> tail{};
  Put32(tail.data(), static_cast<std::uint32_t>(crc));
  WriteAll(device, head.data(), head.size());
  if (bytes > 0) WriteAll(device, data, bytes);
  WriteAll(device, tail.data(), tail.size());
}

// The rows of the picture as PNG holds them: a filter byte, then red,
// green, blue for each pixel, less a prediction from the pixels left of it
// and above it.  Each row takes the filter whose bytes, read as signed,
// add up to the least (libpng's choice); the row above the first and the
// pixel left of the first are zeros.
class RowFilter {
 public:
  explicit RowFilter(const Raster24& picture)
      : picture_(picture), rowBytes_(3 * static_cast<std::size_t>(picture.Width())) {}

  std::size_t FilteredRowBytes() const { return rowBytes_ + 1; }

  // Rows [first, end) filtered into out, FilteredRowBytes() a row.
  void Rows(int first, int end, std::uint8_t* out) const {
    const std::size_t n = rowBytes_;
    const std::vector<std::uint8_t> zeros(n, 0);
    std::vector<std::uint8_t> trials(kPredicted * n);
    for (int y = first; y < end; ++y, out += n + 1) {
      const std::uint8_t* cur = picture_.ScanLine(y);
      const std::uint8_t* up = y > 0 ? picture_.ScanLine(y - 1) : zeros.data();
      // Each filter predicts a channel from the same channel only, so it
      // runs on the raster's blue-green-red and the winner is swapped.
      std::uint64_t costs[kPredicted + 1];
      costs[0] = Cost(cur, n);  // None
      for (int f = 1; f <= kPredicted; ++f) costs[f] = Filter(f, cur, up, n, trials.data() + (f - 1) * n);
      int best = 0;
      for (int f = 1; f <= kPredicted; ++f) {
        if (costs[f] < costs[best]) best = f;
      }
      out[0] = static_cast<std::uint8_t>(best);
      Swapped(best == 0 ? cur : trials.data() + (best - 1) * n, n, out + 1);
    }
  }

 private:
  static constexpr int kPredicted = 4;  // Sub, Up, Average, Paeth; None needs no bytes of its own

  static std::uint8_t Magnitude(std::uint8_t v) {
    // As a signed byte; -128 is 128.
    const std::uint8_t negated = static_cast<std::uint8_t>(-v);
    return v < negated ? v : negated;
  }

  static constexpr std::size_t kSumBlock = 512;  // 512 x 128 fits 16 bits

  static std::uint64_t Cost(const std::uint8_t* bytes, std::size_t n) {
    std::uint64_t sum = 0;
    for (std::size_t start = 0; start < n; start += kSumBlock) {
      const std::size_t stop = std::min(n, start + kSumBlock);
      std::uint16_t block = 0;
      for (std::size_t i = start; i < stop; ++i) block = static_cast<std::uint16_t>(block + Magnitude(bytes[i]));
      sum += block;
    }
    return sum;
  }

  template <typename Predict>
  static std::uint64_t Apply(const std::uint8_t* cur, const std::uint8_t* up, std::size_t n, std::uint8_t* out,
                             Predict predict) {
    std::uint64_t sum = 0;
    // The first pixel has zeros on its left and above-left.
    for (std::size_t i = 0; i < 3 && i < n; ++i) {
      out[i] = static_cast<std::uint8_t>(cur[i] - predict(0, up[i], 0));
      sum += Magnitude(out[i]);
    }
    // Summed in blocks small enough for 16-bit sums, which vectorise wider.
    for (std::size_t start = 3; start < n; start += kSumBlock) {
      const std::size_t stop = std::min(n, start + kSumBlock);
      std::uint16_t block = 0;
      for (std::size_t i = start; i < stop; ++i) {
        out[i] = static_cast<std::uint8_t>(cur[i] - predict(cur[i - 3], up[i], up[i - 3]));
        block = static_cast<std::uint16_t>(block + Magnitude(out[i]));
      }
      sum += block;
    }
    return sum;
  }

  // The filtered bytes of one filter and what they cost.
  static std::uint64_t Filter(int filter, const std::uint8_t* cur, const std::uint8_t* up, std::size_t n,
                              std::uint8_t* out) {
    switch (filter) {
      case 1:
        return Apply(cur, up, n, out, [](int a, int, int) { return a; });
      case 2:
        return Apply(cur, up, n, out, [](int, int b, int) { return b; });
      case 3:
        return Apply(cur, up, n, out, [](int a, int b, int) { return (a + b) >> 1; });
      default:
        // In 16 bits, which the compiler packs eight to a vector: the
        // distances are at most 510.
        return Apply(cur, up, n, out, [](int a, int b, int c) {
          using I16 = std::int16_t;
          const I16 ac = static_cast<I16>(a - c), bc = static_cast<I16>(b - c), both = static_cast<I16>(ac + bc);
          const I16 pa = static_cast<I16>(bc < 0 ? -bc : bc);  // |p - a| with p = a + b - c
          const I16 pb = static_cast<I16>(ac < 0 ? -ac : ac);
          const I16 pc = static_cast<I16>(both < 0 ? -both : both);
          return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        });
    }
  }

  // Blue, green, red as red, green, blue.
  static void Swapped(const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
    for (std::size_t i = 0; i < n; i += 3) {
      out[i] = in[i + 2];
      out[i + 1] = in[i + 1];
      out[i + 2] = in[i];
    }
  }

  const Raster24& picture_;
  std::size_t rowBytes_;
};

// The zlib header: deflate, a 32 KB window, no dictionary, "fastest"
// compression (what zlib writes for Huffman coding alone and for runs).
constexpr std::uint8_t kZlibHeader[2] = {0x78, 0x01};
static_assert(((kZlibHeader[0] << 8) | kZlibHeader[1]) % 31 == 0, "zlib header check bits");

// Deflated bytes in a buffer that is kept from stripe to stripe and only
// ever grows, so that it is neither allocated nor cleared again.
struct Output {
  std::vector<std::uint8_t> room;
  std::size_t size = 0;
};

// One stripe deflated: what goes into its IDAT chunk, and the checksum of
// the filtered bytes it holds.
struct Deflated {
  Output bytes;
  uLong crc = 0;  // of the chunk so far: its type, the zlib header in the first, the bytes
  uLong adler = 1;
  std::uint64_t inputBytes = 0;
  bool ready = false;
  std::exception_ptr error;
};

// A raw deflate stream, begun again for each stripe.
class Deflater {
 public:
  Deflater(int level, int strategy) : level_(level), strategy_(strategy) {}
  ~Deflater() {
    if (open_) deflateEnd(&stream_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // data deflated into out after `window` bytes before it have primed the
  // window; ends in a sync flush, or the stream's end when last.
  void Run(const std::uint8_t* data, std::size_t bytes, std::size_t window, bool last, Output& out) {
    if (!open_) {
      if (deflateInit2(&stream_, level_, Z_DEFLATED, -15, 8, strategy_) != Z_OK) {
        Fail("zlib could not start compressing the PNG data");
      }
      open_ = true;
    } else if (deflateReset(&stream_) != Z_OK) {
      Fail("zlib could not go on compressing the PNG data");
    }
    if (window > 0 && deflateSetDictionary(&stream_, data - window, static_cast<uInt>(window)) != Z_OK) {
      Fail("zlib could not carry the PNG data across a stripe");
    }
    // The bound leaves room for the flush marker; growing is a safeguard.
    const std::size_t bound = deflateBound(&stream_, static_cast<uLong>(bytes)) + 16;
    if (out.room.size() < bound) out.room.resize(bound);
    stream_.next_in = const_cast<Bytef*>(data);
    stream_.avail_in = static_cast<uInt>(bytes);
    std::size_t done = 0;
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
      stream_.next_out = out.room.data() + done;
      stream_.avail_out = static_cast<uInt>(out.room.size() - done);
      const int result = deflate(&stream_, flush);
      done = out.room.size() - stream_.avail_out;
      if (result == Z_STREAM_ERROR) Fail("zlib failed while compressing the PNG data");
      if (last ? result == Z_STREAM_END : stream_.avail_out > 0) break;
      out.room.resize(out.room.size() * 2);
    }
    out.size = done;
  }

 private:
  int level_;
  int strategy_;
  z_stream stream_{};
  bool open_ = false;
};

// How a stripe is deflated follows from its filtered bytes.  Where most of
// them are not zero (photos: small differences, seldom zero for long),
// Huffman coding alone is the fastest and its files were the smallest: the
// short runs there cost more as matches than as literals, and zlib level 4
// with libpng's filters gave files an eighth larger in four times the time.
// Where most bytes are zero (flat areas of charts and screenshots),
// run-length matching collapses them; such pictures also repeat patterns
// farther back than one pixel, which only a full search finds, so a stripe
// that runs shrink below an eighth is deflated again at zlib's default
// level, the smaller result kept.  Its files were a little smaller than
// level 4's in one stripe, which stripes alone would not be, and the second
// run costs little, because long matches end their searches early.
constexpr std::uint64_t kMostlyZeros = 3;  // in quarters of the stripe's bytes
constexpr std::uint64_t kFlatRatio = 8;
constexpr int kFullSearchLevel = 6;

std::uint64_t Zeros(const std::uint8_t* data, std::size_t n) {
  std::uint64_t zeros = 0;
  for (std::size_t i = 0; i < n; ++i) zeros += data[i] == 0;
  return zeros;
}

class StripeDeflater {
 public:
  explicit StripeDeflater(const RowFilter& filter)
      : filter_(filter), huffman_(1, Z_HUFFMAN_ONLY), runs_(1, Z_RLE), full_(kFullSearchLevel, Z_FILTERED) {}

  // Rows [first, end), the last stripe when last.
  void Run(int first, int end, bool last, Deflated& out) {
    const std::size_t rowBytes = filter_.FilteredRowBytes();
    // Enough rows before the stripe to fill deflate's window.
    const int before = std::min<int>(first, static_cast<int>((kWindowBytes + rowBytes - 1) / rowBytes));
    const std::size_t primeBytes = static_cast<std::size_t>(before) * rowBytes;
    const std::size_t stripeBytes = static_cast<std::size_t>(end - first) * rowBytes;
    input_.resize(primeBytes + stripeBytes);
    filter_.Rows(first - before, end, input_.data());
    const std::uint8_t* data = input_.data() + primeBytes;
    const std::size_t window = std::min(primeBytes, kWindowBytes);

    if (Zeros(data, stripeBytes) * 4 < stripeBytes * kMostlyZeros) {
      huffman_.Run(data, stripeBytes, window, last, out.bytes);
    } else {
      runs_.Run(data, stripeBytes, window, last, out.bytes);
      if (out.bytes.size * kFlatRatio < stripeBytes) {
        full_.Run(data, stripeBytes, window, last, second_);
        if (second_.size < out.bytes.size) std::swap(second_, out.bytes);
      }
    }
    out.adler = adler32(1L, data, static_cast<uInt>(stripeBytes));
    out.inputBytes = stripeBytes;
    out.crc = crc32(0L, reinterpret_cast<const Bytef*>("IDAT"), 4);
    if (first == 0) out.crc = crc32(out.crc, kZlibHeader, 2);
    out.crc = crc32(out.crc, out.bytes.room.data(), static_cast<uInt>(out.bytes.size));
  }

 private:
  const RowFilter& filter_;
  std::vector<std::uint8_t> input_;
  Output second_;
  Deflater huffman_;
  Deflater runs_;
  Deflater full_;
};

// Stripes are deflated on every thread, the calling one included, and
// written by the calling thread in order, as soon as each is done, so no
// more than a few are ever held.  Only the calling thread writes and tells
// the progress.
class StripeRun {
 public:
  StripeRun(const RowFilter& filter, int height, int threads) : filter_(filter), height_(height) {
    const std::uint64_t rowBytes = filter.FilteredRowBytes();
    const std::uint64_t byBytes = std::max<std::uint64_t>(1, kStripeBytes / rowBytes);
    const std::uint64_t byCount = (static_cast<std::uint64_t>(height) + kFewestStripes - 1) / kFewestStripes;
    rowsPerStripe_ = static_cast<int>(std::max<std::uint64_t>(1, std::min(byBytes, byCount)));
    stripes_ = (height + rowsPerStripe_ - 1) / rowsPerStripe_;
    // Room for each thread's stripe, the one being written, and as many
    // again done ahead, so that a slow stripe holds no thread up.
    slots_.resize(2 * static_cast<std::size_t>(threads) + 1);
    // A thread the system refuses leaves its share to the others.
    try {
      for (int t = 1; t < threads; ++t) helpers_.emplace_back([this] { Help(); });
    } catch (const std::system_error&) {
    }
  }

  ~StripeRun() {
    {
      const std::lock_guard lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : helpers_) t.join();
  }
  StripeRun(const StripeRun&) = delete;
  StripeRun& operator=(const StripeRun&) = delete;

  int RowsPerStripe() const { return rowsPerStripe_; }
  int Stripes() const { return stripes_; }

  // Stripe k's deflated bytes, once done; the calling thread deflates
  // stripes of its own while it waits.  The bytes stay valid until Release.
  Deflated& Take(int k, StripeDeflater& own) {
    std::unique_lock lock(mutex_);
    for (;;) {
      Deflated& slot = SlotOf(k);
      if (slot.ready) {
        if (slot.error) std::rethrow_exception(slot.error);
        return slot;
      }
      if (Claimable()) {
        DeflateNext(lock, own);
      } else {
        changed_.wait(lock);
      }
    }
  }

  // Frees stripe k's slot for a later stripe.
  void Release(int k) {
    {
      const std::lock_guard lock(mutex_);
      SlotOf(k).ready = false;
      SlotOf(k).error = nullptr;
      written_ = k + 1;
    }
    changed_.notify_all();
  }

 private:
  Deflated& SlotOf(int k) { return slots_[static_cast<std::size_t>(k) % slots_.size()]; }

  bool Claimable() const { return claimed_ < stripes_ && claimed_ < written_ + static_cast<int>(slots_.size()); }

  // Deflates the next unclaimed stripe with the lock released meanwhile.
  void DeflateNext(std::unique_lock<std::mutex>& lock, StripeDeflater& deflater) {
    const int k = claimed_++;
    Deflated& slot = SlotOf(k);
    lock.unlock();
    try {
      const int first = k * rowsPerStripe_;
      deflater.Run(first, std::min(height_, first + rowsPerStripe_), k == stripes_ - 1, slot);
    } catch (...) {
      slot.error = std::current_exception();
    }
    lock.lock();
    slot.ready = true;
    changed_.notify_all();
  }

  void Help() {
    try {
      StripeDeflater deflater(filter_);
      std::unique_lock lock(mutex_);
      for (;;) {
        changed_.wait(lock, [this] { return quit_ || Claimable(); });
        if (quit_) return;
        DeflateNext(lock, deflater);
      }
    } catch (...) {
      // Only the lock can throw here, and then the calling thread deflates
      // every stripe itself.
    }
  }

  const RowFilter& filter_;
  int height_;
  int rowsPerStripe_ = 1;
  int stripes_ = 0;
  std::vector<Deflated> slots_;
  std::vector<std::thread> helpers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int claimed_ = 0;
  int written_ = 0;
  bool quit_ = false;
};

}  // namespace

void WritePng(const Raster24& picture, QIODevice& device, const RowsDone& rowsDone, int threads) {
  const int width = picture.Width();
  const int height = picture.Height();
  if (width > kMaxWidth) Fail("a PNG picture is at most " + std::to_string(kMaxWidth) + " pixels wide");
  threads = std::max(1, threads);

  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  WriteAll(device, kSignature, sizeof kSignature);
  std::array<std::uint8_t, 13> ihdr{};
  Put32(ihdr.data(), static_cast<std::uint32_t>(width));
  Put32(ihdr.data() + 4, static_cast<std::uint32_t>(height));
  ihdr[8] = 8;  // bits a channel
  ihdr[9] = 2;  // colour type: red, green, blue
  // Compression, filter method and interlace: all 0.
  WriteChunk(device, "IHDR", ihdr.data(), static_cast<std::uint32_t>(ihdr.size()));

  const RowFilter filter(picture);
  StripeRun run(filter, height, threads);
  StripeDeflater own(filter);
  uLong adler = 1;
  for (int k = 0; k < run.Stripes(); ++k) {
    Deflated& stripe = run.Take(k, own);
    const bool first = k == 0;
    const bool last = k == run.Stripes() - 1;
    adler = adler32_combine(adler, stripe.adler, static_cast<z_off_t>(stripe.inputBytes));
    std::array<std::uint8_t, 4> trailer{};
    Put32(trailer.data(), static_cast<std::uint32_t>(adler));
    const std::uint64_t bytes = stripe.bytes.size + (first ? 2 : 0) + (last ? 4 : 0);

    std::array<std::uint8_t, 8> head{};
    Put32(head.data(), static_cast<std::uint32_t>(bytes));
    std::memcpy(head.data() + 4, "IDAT", 4);
    const uLong crc = last ? crc32(stripe.crc, trailer.data(), 4) : stripe.crc;
    std::array<std::uint8_t, 4> tail{};
    Put32(tail.data(), static_cast<std::uint32_t>(crc));

    WriteAll(device, head.data(), head.size());
    if (first) WriteAll(device, kZlibHeader, 2);
    WriteAll(device, stripe.bytes.room.data(), stripe.bytes.size);
    if (last) WriteAll(device, trailer.data(), 4);
    WriteAll(device, tail.data(), tail.size());
    run.Release(k);
    if (rowsDone && !rowsDone(std::min(height, (k + 1) * run.RowsPerStripe()))) throw EncodeStopped{};
  }
  WriteChunk(device, "IEND", nullptr, 0);
}

}  // namespace morlinde::imageio
