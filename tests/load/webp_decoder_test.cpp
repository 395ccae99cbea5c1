// SPDX-License-Identifier: GPL-3.0-or-later
// WebP pictures made by libwebp's own encoder tools, and set beside what
// its own decoder tool makes of them: the same library, so lossy pictures
// too must match byte for byte.
#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "byte_source.h"
#include "decoders.h"
#include "errors.h"
#include "load_picture.h"
#include "load_test_support.h"
#include "picture_files.h"
#include "picture_kind.h"
#include "picture_sink.h"
#include "raster24.h"
#include "run_program.h"

namespace morlinde::imageio {
namespace {

using load::DecodeError;
using load::PixelLayout;
using load::support::MaxChannelDifference;
using load::support::PixelDifference;
using testing::Bytes;
using testing::ReadBytes;
using testing::WriteBytes;

// ---- The library's tools -------------------------------------------------------

std::string Tool(const char* name) { return QStandardPaths::findExecutable(name).toStdString(); }

// findExecutable gives an empty string for a program that is not on the search path, so an empty
// name from Tool means that tool is missing.
bool HaveTools() { return !Tool("cwebp").empty() && !Tool("dwebp").empty() && !Tool("webpmux").empty(); }

// A macro and not a function, because GTEST_SKIP returns from the function it stands in. It has to
// expand in the test body itself, before the first tool is run.
#define REQUIRE_TOOLS() \
  if (!HaveTools()) GTEST_SKIP() << "cwebp, dwebp and webpmux (package webp) are not installed"

// Runs a tool; fails the test with its words when it does not succeed.
bool RunTool(std::vector<std::string> argv) {
  // The vector is this function's own copy, so the bare name can be replaced by its full path. It
  // must hold at least the program name.
  argv[0] = Tool(argv[0].c_str());
  const morlinde::testing::ProgramRun run = morlinde::testing::RunProgram({argv, {}, {}});
  // EXPECT and not ASSERT, since ASSERT needs a function returning void. The failure is recorded
  // and the caller learns of it from the result.
  EXPECT_FALSE(run.crashed) << argv[0];
  EXPECT_EQ(run.exit_code, 0) << argv[0] << ": " << run.err;
  return !run.crashed && run.exit_code == 0;
}

// A picture whose colours run across both axes and whose alpha, where it
// has alpha, runs from clear to opaque along the diagonal, with a clear
// band, so that laying it onto white matters everywhere.
QImage Picture(int width, int height, bool alpha) {
  QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      int a = 255;
      // The divisor is the largest x + y, so the last corner reaches 255: at 61 x 37 it is 96, and
      // pixel (60, 36) gives 96 * 255 / 96. The max keeps a 1 x 1 picture from dividing by zero.
      // The middle row is wholly clear.
      if (alpha) a = y == height / 2 ? 0 : (x + y) * 255 / std::max(1, width + height - 2);
      // Red reaches 255 in the last column and green in the last row. A picture one pixel wide or
      // high divides by 1 and gets 0 on that axis.
      row[x] = qRgba(x * 255 / std::max(1, width - 1), y * 255 / std::max(1, height - 1), (x * 7 + y * 13) % 256, a);
    }
  }
  return image;
}

// Colours that do not compress, so the file takes several pieces.
QImage Noise(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  // A fixed start value gives the same picture on every run, so file sizes and results can be
  // repeated.
  std::uint32_t state = 12345;
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      // Unsigned arithmetic wraps, which this generator relies on. The shift drops the lowest
      // eight bits, which repeat soonest, and leaves 24 bits for the colours below an opaque alpha
      // byte.
      state = state * 1664525u + 1013904223u;
      row[x] = 0xff000000u | (state >> 8);
    }
  }
  return image;
}

// A temporary directory in which the tools exchange files; it is removed with the object. Names
// such as in.png, ref.webp and mux.webp are fixed, so a later call overwrites them. Results are
// handed back as bytes or images and so outlast the next call. A file that Mux is to use again
// needs a name of its own in Encode.
class Workshop {
 public:
  QString Path(const char* name) const { return dir_.filePath(name); }
  std::string At(const char* name) const { return Path(name).toStdString(); }

  // The picture through cwebp with the given options.
  QByteArray Encode(const QImage& image, const std::vector<std::string>& options, const char* name = "out.webp") {
    // PNG is lossless, so cwebp starts from exactly these pixels.
    image.save(Path("in.png"), "png");
    std::vector<std::string> argv{"cwebp", "-quiet"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {At("in.png"), "-o", At(name)});
    RunTool(argv);
    return ReadBytes(Path(name));
  }

  // What dwebp makes of the file, laid onto white by the sink's rule.
  QImage Reference(const QByteArray& file) {
    WriteBytes(Path("ref.webp"), file);
    // A failed run gives a null image, and so does output that ReadPam rejects, since OnWhite of a
    // 0 x 0 picture is null too. Tests check for null before comparing.
    if (!RunTool({"dwebp", "-quiet", At("ref.webp"), "-pam", "-o", At("ref.pam")})) return {};
    return OnWhite(ReadPam(ReadBytes(Path("ref.pam"))));
  }

  // dwebp's pixels as straight RGBA (null when the file is no PAM).
  static QImage ReadPam(const QByteArray& pam) {
    // The PAM header is text that ends with this line; the samples follow directly after it.
    const qsizetype end = pam.indexOf("ENDHDR\n");
    if (!pam.startsWith("P7\n") || end < 0) return {};
    int width = 0, height = 0, depth = 0;
    for (const QByteArray& line : pam.left(end).split('\n')) {
      const QList<QByteArray> words = line.split(' ');
      // Header lines of interest are a keyword and one value. This passes over "P7", and a
      // two-word line with another keyword matches none of the tests below.
      if (words.size() != 2) continue;
      if (words[0] == "WIDTH") width = words[1].toInt();
      if (words[0] == "HEIGHT") height = words[1].toInt();
      if (words[0] == "DEPTH") depth = words[1].toInt();
    }
    const qsizetype data = end + 7;
    // The rest must be exactly width * height * 4 bytes, so the copies below stay inside the
    // array. Widening before the multiplication keeps the product from overflowing an int.
    if (depth != 4 || pam.size() - data != qsizetype{width} * height * 4) return {};
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y) {
      std::memcpy(image.scanLine(y), pam.constData() + data + qsizetype{y} * width * 4, std::size_t(width) * 4);
    }
    return image;
  }

  // Takes four bytes a pixel in the order R, G, B, A and writes B, G, R, hence the crossed
  // indices. The input must already be RGBA8888, as the bytes are read without a look at the
  // format.
  static QImage OnWhite(const QImage& rgba) {
    QImage out(rgba.width(), rgba.height(), QImage::Format_BGR888);
    for (int y = 0; y < rgba.height(); ++y) {
      const std::uint8_t* in = rgba.constScanLine(y);
      std::uint8_t* o = out.scanLine(y);
      for (int x = 0; x < rgba.width(); ++x, in += 4, o += 3) {
        const unsigned a = in[3];
        const unsigned white = 255u * (255u - a);
        // Adding 127 rounds to the nearest value. A sample of 100 at alpha 128 gives (12800 +
        // 32385 + 127) / 255 = 177. At alpha 255 the sample comes out unchanged, and at alpha 0 it
        // is 255 whatever the colour. These formulas must agree with the sink's to the last bit,
        // because most comparisons allow no difference.
        o[0] = static_cast<std::uint8_t>((in[2] * a + white + 127u) / 255u);
        o[1] = static_cast<std::uint8_t>((in[1] * a + white + 127u) / 255u);
        o[2] = static_cast<std::uint8_t>((in[0] * a + white + 127u) / 255u);
      }
    }
    return out;
  }

  // Files through webpmux: the arguments name files of this workshop by
  // their plain names where they start with '@'.
  QByteArray Mux(std::vector<std::string> arguments, const std::vector<std::pair<const char*, QByteArray>>& inputs) {
    // The inputs are written before the tool starts. The list may be empty when earlier Encode
    // calls already left the named files here.
    for (const auto& [name, bytes] : inputs) WriteBytes(Path(name), bytes);
    for (std::string& word : arguments) {
      // "@first.webp" becomes the full path of first.webp in this directory. Options and
      // placements such as "+100+4+6" pass through unchanged.
      if (!word.empty() && word[0] == '@') word = At(word.c_str() + 1);
    }
    // The tool's name has to come first, as RunTool looks up element 0.
    arguments.insert(arguments.begin(), "webpmux");
    arguments.insert(arguments.end(), {"-o", At("mux.webp")});
    RunTool(arguments);
    return ReadBytes(Path("mux.webp"));
  }

 private:
  QTemporaryDir dir_;
};

// ---- Decoding, and a source that counts what is read -----------------------

class CountingSource final : public load::ByteSource {
 public:
  // Keeps a reference and no copy, so the array must outlive the source.
  explicit CountingSource(const QByteArray& bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return static_cast<std::uint64_t>(bytes_.size()); }
  std::size_t Read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    // This check comes first so that Size() - offset below cannot wrap around.
    if (offset >= Size()) return 0;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), Size() - offset));
    std::memcpy(out.data(), bytes_.constData() + offset, n);
    // A range read twice counts twice here, whereas furthest_ is a high-water mark. Skipping ahead
    // adds nothing to the count but does move the mark at the next read, so the two answer
    // different questions: how much was read, and how far.
    read_ += n;
    furthest_ = std::max(furthest_, offset + n);
    return n;
  }
  std::uint64_t BytesRead() const { return read_; }
  // The end of the furthest read.
  std::uint64_t Furthest() const { return furthest_; }

 private:
  const QByteArray& bytes_;
  std::uint64_t read_ = 0;
  std::uint64_t furthest_ = 0;
};

// The finished picture is BGR whatever the decoder delivered, so the format it announced to the
// sink is kept beside it for the layout and profile checks.
struct Decoded {
  QImage image;
  load::PictureFormat format;
};

// Copies row by row because QImage pads its lines to four bytes: a row 61 pixels wide has 183
// bytes of samples in a line of 184.
QImage AsImage(const Raster24& r) {
  QImage image(r.Width(), r.Height(), QImage::Format_BGR888);
  for (int y = 0; y < r.Height(); ++y) std::memcpy(image.scanLine(y), r.ScanLine(y), 3 * std::size_t(r.Width()));
  return image;
}

// Drives the decoder directly, without the loader around it, so a DecodeError reaches the caller
// as it was thrown. The second member of the control is left empty: nothing asks for a stop here.
Decoded Decode(load::ByteSource& source, int threads = 1) {
  load::PictureSink sink(load::LoadControl{threads, {}});
  load::DecodeWebp(source, sink);
  Decoded decoded;
  decoded.format = sink.Format();
  decoded.image = AsImage(sink.Finish().raster);
  return decoded;
}

Decoded Decode(const QByteArray& file, int threads = 1) {
  CountingSource source(file);
  return Decode(source, threads);
}

// ---- The container, taken apart and put together by hand ---------------------

void AppendLe(QByteArray& out, std::uint32_t v, int bytes) {
  // Lowest byte first: 300 in three bytes is 2C 01 00. Bits above the requested bytes are dropped.
  for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xff));
}

// The size field counts the payload alone, without the head or the padding. An odd payload gets
// one zero byte so that the next chunk starts at an even offset: 5 bytes make a chunk of 14 whose
// size field says 5.
QByteArray Chunk(const char* tag, const QByteArray& payload) {
  QByteArray chunk(tag, 4);
  AppendLe(chunk, static_cast<std::uint32_t>(payload.size()), 4);
  chunk += payload;
  if (payload.size() % 2) chunk.append('\0');
  return chunk;
}

// The RIFF size covers "WEBP" and the chunks but not the eight bytes before them, hence the 4.
QByteArray Riff(const QByteArray& chunks) {
  QByteArray file("RIFF");
  AppendLe(file, static_cast<std::uint32_t>(chunks.size() + 4), 4);
  return file + "WEBP" + chunks;
}

// The chunks of a file after its RIFF header, whole (head and padding).
QByteArray ChunksOf(const QByteArray& file) { return file.mid(12); }

// One chunk of the file by its tag (empty when it has none).
QByteArray FindChunk(const QByteArray& file, const char* tag) {
  // Walks from head to head, starting after the 12-byte RIFF header, and returns the first match.
  // Chunks nested in an ANMF frame are not looked into. Each step is at least eight bytes, so the
  // loop ends, and mid() clips a chunk that claims more than the file has.
  for (qsizetype at = 12; at + 8 <= file.size();) {
    std::uint32_t size = 0;
    // The cast to uint8_t comes first because char may be signed; a byte of 0x80 or more would
    // otherwise spread ones into the higher bits.
    for (int i = 0; i < 4; ++i) size |= std::uint32_t(std::uint8_t(file[at + 4 + i])) << (8 * i);
    const qsizetype whole = 8 + qsizetype{size} + (size & 1);
    if (file.mid(at, 4) == tag) return file.mid(at, whole);
    at += whole;
  }
  return {};
}

// Width and height are stored less one in three bytes each, so 40 x 30 is written as 39 and 29,
// and neither may be 0. With the four bytes of flags the payload is 10 bytes and the whole chunk
// 18.
QByteArray Vp8x(int flags, std::uint32_t width, std::uint32_t height) {
  QByteArray payload;
  AppendLe(payload, static_cast<std::uint32_t>(flags), 4);
  AppendLe(payload, width - 1, 3);
  AppendLe(payload, height - 1, 3);
  return Chunk("VP8X", payload);
}

// Bits of the VP8X flags, to be combined with |. They lie in the lowest byte, which AppendLe
// writes first.
constexpr int kAlphaFlag = 0x10;
constexpr int kIccFlag = 0x20;
constexpr int kAnimationFlag = 0x02;

// ---- Pictures set beside the reference decoder ---------------------------

struct ReferenceCase {
  const char* label;
  int width, height;
  bool alpha;
  std::vector<std::string> options;  // cwebp's
  PixelLayout layout;                // what the decoder hands the sink
  bool noise = false;
};

// GoogleTest finds this by argument lookup and prints the label in its messages, in place of the
// raw bytes of the struct.
void PrintTo(const ReferenceCase& row, std::ostream* os) { *os << row.label; }

class WebpReferenceTest : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(WebpReferenceTest, MatchesTheLibrarysOwnDecoder) {
  REQUIRE_TOOLS();
  const ReferenceCase& c = GetParam();
  Workshop shop;
  const QImage picture = c.noise ? Noise(c.width, c.height) : Picture(c.width, c.height, c.alpha);
  const QByteArray file = shop.Encode(picture, c.options);
  const QImage reference = shop.Reference(file);
  ASSERT_FALSE(reference.isNull());
  // The thread count must not change a single byte of the result.
  for (int threads : {1, 2}) {
    const Decoded ours = Decode(file, threads);
    // Checked apart from the pixels, since both layouts end as the same BGR raster and a wrong one
    // could go unnoticed there.
    EXPECT_EQ(ours.format.layout, c.layout);
    EXPECT_EQ(PixelDifference(ours.image, reference), "") << threads << " threads";
  }
  // The loader's own way there, from a file in memory.
  EXPECT_EQ(PixelDifference(load::support::Loaded(PictureKind::Webp, Bytes(file)), reference), "");
}

// Sizes such as 61 x 37 are odd and no multiple of the 16-pixel blocks of lossy WebP, so the
// partly filled blocks at the right and bottom edges are covered too. For noise rows the alpha
// field has no effect, as Noise is always opaque.
const ReferenceCase kReferenceCases[] = {
    {"lossy", 61, 37, false, {"-q", "80"}, PixelLayout::Bgr8},
    {"lossy_low_quality_strong_filter", 61, 37, false, {"-q", "5", "-f", "100", "-sharpness", "0"}, PixelLayout::Bgr8},
    {"lossy_one_pixel", 1, 1, false, {"-q", "80"}, PixelLayout::Bgr8},
    {"lossy_one_column", 1, 90, false, {"-q", "80"}, PixelLayout::Bgr8},
    {"lossy_several_partitions",
     180,
     140,
     false,
     {"-q", "95", "-partition_limit", "0", "-segments", "4"},
     PixelLayout::Bgr8},
    {"lossy_with_alpha", 61, 37, true, {"-q", "80"}, PixelLayout::Bgra8},
    {"lossy_with_lossy_filtered_alpha",
     61,
     37,
     true,
     {"-q", "80", "-alpha_q", "40", "-alpha_filter", "best"},
     PixelLayout::Bgra8},
    {"lossy_with_alpha_exact", 61, 37, true, {"-q", "80", "-exact"}, PixelLayout::Bgra8},
    {"lossless", 61, 37, false, {"-lossless"}, PixelLayout::Bgr8},
    {"lossless_with_alpha", 61, 37, true, {"-lossless", "-exact"}, PixelLayout::Bgra8},
    {"lossless_near", 61, 37, true, {"-near_lossless", "40"}, PixelLayout::Bgra8},
    // Larger than one piece of the file, so the rows come as it is fed.
    {"lossless_in_several_pieces", 256, 200, false, {"-lossless", "-z", "0"}, PixelLayout::Bgr8, true},
    {"lossy_in_several_pieces", 400, 300, false, {"-q", "100"}, PixelLayout::Bgr8, true},
};

// The label becomes part of the test's name, so it must be unique in its table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, WebpReferenceTest, ::testing::ValuesIn(kReferenceCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Colour profiles -----------------------------------------------------------

TEST(WebpColourTest, AnEmbeddedProfileIsConvertedToSrgb) {
  REQUIRE_TOOLS();
  Workshop shop;
  const QByteArray plain = shop.Encode(Picture(40, 30, true), {"-lossless", "-exact"});
  const QByteArray profile = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
  ASSERT_FALSE(profile.isEmpty());
  WriteBytes(shop.Path("adobe.icc"), profile);
  const QByteArray file = shop.Mux({"-set", "icc", "@adobe.icc", "@plain.webp"}, {{"plain.webp", plain}});
  // Without the chunk the comparison below would say nothing about profiles.
  ASSERT_FALSE(FindChunk(file, "ICCP").isEmpty());

  const Decoded ours = Decode(file);
  EXPECT_EQ(ours.format.colour.icc, std::vector<std::uint8_t>(profile.begin(), profile.end()));
  // dwebp leaves the colours alone; the toolkit converts them.
  WriteBytes(shop.Path("ref.webp"), file);
  // Reference cannot serve here because it lays the picture onto white at once. The colours have
  // to be converted first and blended afterwards, or the white would be mixed with unconverted
  // colours.
  ASSERT_TRUE(RunTool({"dwebp", "-quiet", shop.At("ref.webp"), "-pam", "-o", shop.At("ref.pam")}));
  QImage rgba = Workshop::ReadPam(ReadBytes(shop.Path("ref.pam")));
  rgba.setColorSpace(QColorSpace::fromIccProfile(profile));
  rgba.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
  // OnWhite reads raw RGBA bytes, so the format is set again after the conversion.
  const QImage expected = Workshop::OnWhite(rgba.convertToFormat(QImage::Format_RGBA8888));
  // One step of difference per channel is allowed, as the two conversions may round differently.
  EXPECT_LE(MaxChannelDifference(ours.image, expected), 1);
  // Guards the check above: were the converted and unconverted pictures within one step of each
  // other, it would pass even if the profile were ignored.
  EXPECT_GT(MaxChannelDifference(ours.image, shop.Reference(file)), 1) << "the colours were not converted";
}

TEST(WebpColourTest, AnEmptyProfileChunkLeavesTheColoursAlone) {
  REQUIRE_TOOLS();
  Workshop shop;
  const QByteArray plain = shop.Encode(Picture(40, 30, false), {"-q", "80"});
  // The flag announces a profile, but the chunk is a bare head of eight bytes. The pixels must
  // equal those of the plain file.
  const QByteArray file = Riff(Vp8x(kIccFlag, 40, 30) + Chunk("ICCP", {}) + ChunksOf(plain));
  EXPECT_EQ(PixelDifference(load::support::Loaded(PictureKind::Webp, Bytes(file)), shop.Reference(plain)), "");
}

// ---- Animations: the first frame on its canvas --------------------------------

struct FrameCase {
  const char* label;
  int first_width, first_height;
  int x, y;  // the first frame's offset (even)
  bool first_alpha;
  PixelLayout layout;
};

void PrintTo(const FrameCase& row, std::ostream* os) { *os << row.label; }

class WebpAnimationTest : public ::testing::TestWithParam<FrameCase> {};

// An animation of a first frame as the row says and a larger, noisy second
// frame that sets the canvas at 48 x 36.
struct Animation {
  QByteArray file;
  QImage first_on_white;  // the first frame alone, by the reference decoder
  qsizetype second_frame_at = 0;
};

// Both pictures are encoded into the same workshop under their own names, so Mux can refer to them
// with "@" and needs no inputs.
Animation MakeAnimation(Workshop& shop, const FrameCase& c) {
  Animation animation;
  const QByteArray first =
      shop.Encode(Picture(c.first_width, c.first_height, c.first_alpha), {"-q", "70"}, "first.webp");
  const QByteArray second = shop.Encode(Noise(48, 36), {"-lossless"}, "second.webp");
  animation.first_on_white = shop.Reference(first);
  // The placement is the frame's duration and then its offset: "+100+4+6" puts it at x 4, y 6.
  const std::string place = "+100+" + std::to_string(c.x) + "+" + std::to_string(c.y);
  animation.file = shop.Mux({"-frame", "@first.webp", place, "-frame", "@second.webp", "+100", "-loop", "0"}, {});
  // The second frame: the second ANMF chunk.
  const QByteArray one = FindChunk(animation.file, "ANMF");
  // The search starts past the end of the first frame, so the letters ANMF inside its data cannot
  // be taken for the second. With no second frame the result is -1, which the test's first
  // assertion catches.
  animation.second_frame_at = animation.file.indexOf("ANMF", animation.file.indexOf(one) + one.size());
  return animation;
}

TEST_P(WebpAnimationTest, ShowsTheFirstFrameOnItsCanvasAndReadsNoFurther) {
  REQUIRE_TOOLS();
  const FrameCase& c = GetParam();
  Workshop shop;
  const Animation animation = MakeAnimation(shop, c);
  ASSERT_GT(animation.second_frame_at, 0);
  ASSERT_FALSE(animation.first_on_white.isNull());

  QImage expected(48, 36, QImage::Format_BGR888);
  expected.fill(Qt::white);
  for (int y = 0; y < c.first_height; ++y) {
    // Pastes the frame at three bytes a pixel onto a white canvas, which stands for what the frame
    // leaves uncovered.
    std::memcpy(expected.scanLine(c.y + y) + 3 * c.x, animation.first_on_white.constScanLine(y),
                3 * std::size_t(c.first_width));
  }
  CountingSource source(animation.file);
  const Decoded ours = Decode(source);
  EXPECT_EQ(ours.format.layout, c.layout);
  EXPECT_EQ(PixelDifference(ours.image, expected), "");
  // Reading right up to the second frame is allowed; a single byte of it is not.
  EXPECT_LE(source.Furthest(), static_cast<std::uint64_t>(animation.second_frame_at));
}

// An opaque frame smaller than its canvas is still expected as Bgra8, because the uncovered part
// has to be clear. Bgr8 is expected where an opaque frame fills the canvas.
const FrameCase kFrameCases[] = {
    {"first_frame_fills_the_canvas", 48, 36, 0, 0, false, PixelLayout::Bgr8},
    {"first_frame_with_alpha_fills_the_canvas", 48, 36, 0, 0, true, PixelLayout::Bgra8},
    {"first_frame_smaller_at_an_offset", 20, 10, 4, 6, false, PixelLayout::Bgra8},
    {"first_frame_with_alpha_in_the_corner", 21, 11, 26, 24, true, PixelLayout::Bgra8},
};

INSTANTIATE_TEST_SUITE_P(Frames, WebpAnimationTest, ::testing::ValuesIn(kFrameCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Only what the picture needs is read ---------------------------------------

struct SurplusCase {
  const char* label;
  // The picture's file made into one with 4 MB that the picture does not
  // need; the picture's pixels must stay the same.
  std::function<QByteArray(const QByteArray& simple, const QByteArray& extended)> make;
};

void PrintTo(const SurplusCase& row, std::ostream* os) { *os << row.label; }

class WebpSurplusTest : public ::testing::TestWithParam<SurplusCase> {};

// The length is even, so Chunk adds no padding after it.
const QByteArray kFourMegabytes(4 << 20, 'x');

TEST_P(WebpSurplusTest, IsNotRead) {
  REQUIRE_TOOLS();
  Workshop shop;
  const QByteArray simple = shop.Encode(Picture(40, 30, false), {"-q", "80"});
  // With alpha the encoder writes the extended layout: VP8X, ALPH, VP8.
  const QByteArray extended = shop.Encode(Picture(40, 30, true), {"-q", "80"}, "alpha.webp");
  ASSERT_FALSE(FindChunk(extended, "VP8X").isEmpty());
  const QByteArray file = GetParam().make(simple, extended);
  // The cases build on either of the two pictures; the ALPH tag tells which one to compare with.
  // The reference decodes that file without the surplus.
  const bool alpha = file.contains("ALPH");
  CountingSource source(file);
  const Decoded ours = Decode(source);
  EXPECT_EQ(PixelDifference(ours.image, shop.Reference(alpha ? extended : simple)), "");
  // The picture is fed in pieces of 64 KB: at most two of them.
  EXPECT_LT(source.BytesRead(), 128u << 10);
}

const SurplusCase kSurplusCases[] = {
    {"metadata_after_the_picture",
     [](const QByteArray&, const QByteArray& extended) {
       return Riff(ChunksOf(extended) + Chunk("XMP ", kFourMegabytes));
     }},
    {"unknown_chunk_before_the_picture",
     [](const QByteArray&, const QByteArray& extended) {
       // The filler stands between the new VP8X and the picture, so the decoder has to step over
       // it by its size field. ALPH stays ahead of the VP8 data it belongs to.
       return Riff(Vp8x(kAlphaFlag, 40, 30) + Chunk("ABCD", kFourMegabytes) + FindChunk(extended, "ALPH") +
                   FindChunk(extended, "VP8 "));
     }},
    {"bytes_after_the_riff_data", [](const QByteArray& simple, const QByteArray&) { return simple + kFourMegabytes; }},
    // A bitstream chunk that declares more than its picture needs.
    {"bitstream_chunk_longer_than_its_picture",
     [](const QByteArray& simple, const QByteArray&) {
       // Dropping the eight-byte head lets Chunk write a new one whose size includes the filler.
       QByteArray vp8 = FindChunk(simple, "VP8 ").mid(8);
       return Riff(Chunk("VP8 ", vp8 + kFourMegabytes));
     }},
};

INSTANTIATE_TEST_SUITE_P(Files, WebpSurplusTest, ::testing::ValuesIn(kSurplusCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Refusals ------------------------------------------------------------------

struct RefusalCase {
  const char* label;
  // Gets both encoded pictures, each 64 x 48, and returns the file to be refused.
  std::function<QByteArray(const QByteArray& lossy, const QByteArray& lossless)> make;
  const char* message_part;
};

void PrintTo(const RefusalCase& row, std::ostream* os) { *os << row.label; }

class WebpRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(WebpRefusalTest, SaysWhy) {
  REQUIRE_TOOLS();
  Workshop shop;
  const QByteArray lossy = shop.Encode(Picture(64, 48, true), {"-q", "80"});
  const QByteArray lossless = shop.Encode(Noise(64, 48), {"-lossless"}, "lossless.webp");
  const QByteArray file = GetParam().make(lossy, lossless);
  try {
    // FAIL returns from the test, so if the decoder accepts the file the loader is not tried. An
    // exception of another type also fails the test.
    Decode(file);
    FAIL() << "decoded";
  } catch (const DecodeError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message_part), std::string::npos) << e.what();
  }
  // Through the loader: the file named, the reason given, no crash.
  try {
    // The same bytes go through the loader, which must turn the reason into a PlatformError that
    // carries the given name, quotes included.
    load::DecodeBytes(PictureKind::Webp, Bytes(file), "\"bad.webp\"");
    FAIL() << "decoded";
  } catch (const platform::PlatformError& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot decode \"bad.webp\" as a WebP picture: "), std::string::npos)
        << e.what();
  }
}

// The bitstream with a run of its bytes inverted, past its header.
QByteArray Damaged(const QByteArray& file, const char* tag) {
  QByteArray damaged = file;
  // Skips the chunk's head of eight bytes and the first 12 bytes of the bitstream. Tags and sizes
  // stay intact, so the file is still whole and the fault lies in the coded data.
  const qsizetype at = file.indexOf(tag) + 8 + 12;
  for (qsizetype i = at; i < std::min(at + 40, damaged.size()); ++i) damaged[i] = static_cast<char>(~damaged[i]);
  return damaged;
}

const RefusalCase kRefusalCases[] = {
    {"png_bytes", [](const QByteArray&, const QByteArray&) { return QByteArray("\x89PNG\r\n\x1a\n0000000000", 18); },
     "does not start with a WebP header"},
    {"riff_of_another_kind",
     [](const QByteArray& lossy, const QByteArray&) { return QByteArray("RIFF\x10\0\0\0WAVE", 12) + lossy.mid(12); },
     "does not start with a WebP header"},
    {"cut_inside_the_header", [](const QByteArray& lossy, const QByteArray&) { return lossy.left(16); },
     "ends before the picture is complete"},
    {"lossy_cut_in_half", [](const QByteArray& lossy, const QByteArray&) { return lossy.left(lossy.size() / 2); },
     "ends before the picture is complete"},
    {"lossless_cut_in_half",
     [](const QByteArray&, const QByteArray& lossless) { return lossless.left(lossless.size() / 2); },
     "ends before the picture is complete"},
    {"lossless_damaged", [](const QByteArray&, const QByteArray& lossless) { return Damaged(lossless, "VP8L"); },
     "damaged"},
    {"no_picture_chunk", [](const QByteArray&, const QByteArray&) { return Riff(Chunk("EXIF", QByteArray(20, 'e'))); },
     "holds no WebP picture data"},
    {"extended_without_a_picture",
     [](const QByteArray&, const QByteArray&) { return Riff(Vp8x(0, 64, 48) + Chunk("EXIF", QByteArray(20, 'e'))); },
     "ends before the picture is complete"},
    {"canvas_too_large",
     [](const QByteArray&, const QByteArray& lossless) {
       // 1 << 24 less one is FF FF FF, the largest value three bytes can hold, so this is the
       // widest and highest canvas the chunk can declare.
       return Riff(Vp8x(0, 1 << 24, 1 << 24) + FindChunk(lossless, "VP8L"));
     },
     "too large"},
    {"canvas_unlike_the_picture",
     [](const QByteArray&, const QByteArray& lossless) { return Riff(Vp8x(0, 60, 48) + FindChunk(lossless, "VP8L")); },
     "declared 60x48"},
    {"frame_off_the_canvas",
     [](const QByteArray&, const QByteArray& lossless) {
       // The ANMF fields in order are half the x offset, half the y offset, width less one, height
       // less one, duration and a flag byte. The frame therefore spans 4 to 68 on a canvas 64
       // wide.
       QByteArray frame;
       AppendLe(frame, 2, 3);  // x 4
       AppendLe(frame, 0, 3);
       AppendLe(frame, 63, 3);
       AppendLe(frame, 47, 3);
       AppendLe(frame, 100, 3);
       frame.append('\0');
       return Riff(Vp8x(kAnimationFlag, 64, 48) + Chunk("ANIM", QByteArray(6, '\0')) +
                   Chunk("ANMF", frame + FindChunk(lossless, "VP8L")));
     },
     "does not fit on the 64x48 canvas"},
    {"huge_canvas_from_a_few_bytes",
     [](const QByteArray&, const QByteArray& lossless) {
       // A 16000 x 16000 canvas whose only frame is the small picture.
       QByteArray frame;
       AppendLe(frame, 0, 3);
       AppendLe(frame, 0, 3);
       AppendLe(frame, 63, 3);
       AppendLe(frame, 47, 3);
       // Writes the three-byte duration and the zero flag byte in one go.
       AppendLe(frame, 100, 4);
       // The picture's chunk is cut to its head and 200 bytes while its size field still states
       // the full length. The canvas asks for 256 million pixels.
       return Riff(Vp8x(kAnimationFlag | kIccFlag, 16000, 16000) + Chunk("ANIM", QByteArray(6, '\0')) +
                   Chunk("ANMF", frame + FindChunk(lossless, "VP8L").left(8 + 200)));
     },
     "far too short"},
    {"too_many_chunks_before_the_picture",
     [](const QByteArray& lossy, const QByteArray&) {
       QByteArray chunks;
       for (int i = 0; i < 5000; ++i) chunks += Chunk("junk", {});
       // The lossy picture has alpha, so its file begins with its own VP8X; mid(18) removes that
       // chunk, as a new one is already in front. The 5000 empty chunks take eight bytes each,
       // 40000 in all, so their number is what counts and not their size.
       return Riff(Vp8x(0, 64, 48) + chunks + ChunksOf(lossy).mid(18));
     },
     "chunks come before the picture"},
};

INSTANTIATE_TEST_SUITE_P(Files, WebpRefusalTest, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Stopping -------------------------------------------------------------------

TEST(WebpDecoderTest, StopsBetweenRowsWhenTheLoadIsAbandoned) {
  REQUIRE_TOOLS();
  Workshop shop;
  // Noise makes the file larger than one 64 KB piece, so the load has plenty of occasions to ask
  // whether it should go on.
  const QByteArray file = shop.Encode(Noise(256, 200), {"-lossless", "-z", "0"});
  int asked = 0;
  // Answers yes to the first four questions and no to the fifth. A count of exactly 5 at the end
  // shows that the load got that far and did not ask again after the refusal.
  load::LoadControl control{1, [&asked] { return ++asked < 5; }};
  EXPECT_THROW(load::DecodeBytes(PictureKind::Webp, Bytes(file), "\"a.webp\"", control), platform::PlatformError);
  EXPECT_EQ(asked, 5) << "asked again after it was told to stop";
}

}  // namespace
}  // namespace morlinde::imageio
