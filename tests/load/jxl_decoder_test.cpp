// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG XL files made by Debian's cjxl (or libjxl's encoder, for what cjxl
// cannot be told: a turn, frames, a colour encoding), set beside what djxl
// makes of the same file.
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <jxl/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "byte_source.h"
#include "decoders.h"
#include "errors.h"
#include "load_picture.h"
#include "load_test_support.h"
#include "picture_kind.h"
#include "picture_sink.h"

namespace morlinde::load {
namespace {

using Bytes = std::vector<std::uint8_t>;
using support::MaxChannelDifference;
using support::PixelDifference;
using support::ReadByToolkit;

bool HaveTools() { return std::system("command -v cjxl >/dev/null 2>&1 && command -v djxl >/dev/null 2>&1") == 0; }

Bytes ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = file.readAll();
  return Bytes(data.begin(), data.end());
}

void WriteFile(const QString& path, const Bytes& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

bool Run(const QString& command) { return std::system((command + " >/dev/null 2>&1").toLocal8Bit().constData()) == 0; }

// ---- Pictures to encode ----------------------------------------------------

// Every channel on its own course across the picture, so swapped channels,
// a wrong turn or a wrong rounding show.
QImage Pattern(int width, int height, QImage::Format format) {
  QImage image(width, height, format);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int r = (x * 37 + y * 11) & 0xffff;
      const int g = (x * y * 291 + 5000) & 0xffff;
      const int b = ((x ^ y) * 4099) & 0xffff;
      const int a = std::min(0xffff, ((x + 2 * y) * 2731) % 0x14000);
      image.setPixelColor(x, y,
                          QColor::fromRgba64(static_cast<quint16>(r * 40), static_cast<quint16>(g),
                                             static_cast<quint16>(b), static_cast<quint16>(a)));
    }
  }
  return image;
}

// Made with cjxl from a PNG written by the toolkit.
Bytes Cjxl(const QTemporaryDir& dir, const QImage& source, const QString& options) {
  const QString png = dir.filePath("source.png");
  const QString jxl = dir.filePath("made.jxl");
  if (!source.save(png, "PNG")) return {};
  if (!Run("cjxl " + png + " " + jxl + " " + options)) return {};
  return ReadFile(jxl);
}

// What libjxl's encoder makes of 8-bit RGB frames: the things cjxl cannot
// be told.  Lossless, so the samples survive as given.
struct LibraryPicture {
  int width = 0;
  int height = 0;
  int orientation = 1;
  // Red, green, blue, row by row: bytes, or with more than 8 bits 16-bit
  // samples in the machine's order, which the encoder reduces to `bits`.
  std::vector<Bytes> frames;
  std::optional<JxlColorEncoding> colour;
  int bits = 8;
};

Bytes EncodeByLibrary(const LibraryPicture& picture) {
  JxlEncoder* encoder = JxlEncoderCreate(nullptr);
  Bytes out;
  auto ok = [&]() -> bool {
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<std::uint32_t>(picture.width);
    info.ysize = static_cast<std::uint32_t>(picture.height);
    info.bits_per_sample = static_cast<std::uint32_t>(picture.bits);
    info.uses_original_profile = JXL_TRUE;
    info.orientation = static_cast<JxlOrientation>(picture.orientation);
    if (picture.frames.size() > 1) {
      info.have_animation = JXL_TRUE;
      info.animation.tps_numerator = 10;
      info.animation.tps_denominator = 1;
    }
    if (JxlEncoderSetBasicInfo(encoder, &info) != JXL_ENC_SUCCESS) return false;
    JxlColorEncoding colour;
    JxlColorEncodingSetToSRGB(&colour, JXL_FALSE);
    if (picture.colour) colour = *picture.colour;
    if (JxlEncoderSetColorEncoding(encoder, &colour) != JXL_ENC_SUCCESS) return false;
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
    if (JxlEncoderSetFrameLossless(settings, JXL_TRUE) != JXL_ENC_SUCCESS) return false;
    const JxlPixelFormat format{3, picture.bits > 8 ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    for (const Bytes& frame : picture.frames) {
      if (picture.frames.size() > 1) {
        JxlFrameHeader header;
        JxlEncoderInitFrameHeader(&header);
        header.duration = 1;
        if (JxlEncoderSetFrameHeader(settings, &header) != JXL_ENC_SUCCESS) return false;
      }
      if (JxlEncoderAddImageFrame(settings, &format, frame.data(), frame.size()) != JXL_ENC_SUCCESS) return false;
    }
    JxlEncoderCloseInput(encoder);
    out.resize(4096);
    std::size_t used = 0;
    for (;;) {
      std::uint8_t* next = out.data() + used;
      std::size_t avail = out.size() - used;
      const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder, &next, &avail);
      used = static_cast<std::size_t>(next - out.data());
      if (status == JXL_ENC_SUCCESS) break;
      if (status != JXL_ENC_NEED_MORE_OUTPUT) return false;
      out.resize(out.size() * 2);
    }
    out.resize(used);
    return true;
  }();
  JxlEncoderDestroy(encoder);
  return ok ? out : Bytes{};
}

// A frame of the pattern's colours, or of one colour.
Bytes PatternFrame(int width, int height) {
  const QImage image = Pattern(width, height, QImage::Format_RGB888);
  Bytes frame;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = image.constScanLine(y);
    frame.insert(frame.end(), row, row + 3 * width);
  }
  return frame;
}

// The pattern at 16 bits a sample.
Bytes DeepPatternFrame(int width, int height) {
  const QImage image = Pattern(width, height, QImage::Format_RGBX64);
  Bytes frame(static_cast<std::size_t>(width) * height * 6);
  auto* out = reinterpret_cast<std::uint16_t*>(frame.data());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const QRgba64 p = image.pixelColor(x, y).rgba64();
      *out++ = p.red();
      *out++ = p.green();
      *out++ = p.blue();
    }
  }
  return frame;
}

Bytes PlainFrame(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  Bytes frame;
  for (int i = 0; i < width * height; ++i) frame.insert(frame.end(), {r, g, b});
  return frame;
}

// ---- Ours against djxl -----------------------------------------------------

QImage Ours(const Bytes& bytes, int threads = 2) {
  LoadControl control;
  control.threads = threads;
  const LoadResult loaded = DecodeBytes(imageio::PictureKind::Jxl, bytes, "\"test\"", control);
  const Raster24& r = loaded.raster;
  QImage image(r.Width(), r.Height(), QImage::Format_BGR888);
  for (int y = 0; y < r.Height(); ++y) std::memcpy(image.scanLine(y), r.ScanLine(y), 3 * std::size_t(r.Width()));
  return image;
}

// djxl's PNG of the file, read by the toolkit, brought into sRGB and laid
// onto white.
QImage Djxl(const QTemporaryDir& dir, const Bytes& bytes, const char* options) {
  const QString jxl = dir.filePath("reference.jxl");
  const QString png = dir.filePath("reference.png");
  WriteFile(jxl, bytes);
  if (!Run("djxl " + jxl + " " + png + " --num_threads=1 " + options)) return {};
  return ReadByToolkit(ReadFile(png), "png");
}

// What a file is set beside: djxl's PNG of it, or for a lossless file
// that djxl cannot write out, the PNG cjxl made it from.
enum class Reference { Djxl, Source };

struct ReferenceCase {
  const char* label;
  std::function<Bytes(const QTemporaryDir&)> make;
  int width, height;  // as shown, turned upright
  int tolerance;      // levels a channel may differ by
  Reference reference = Reference::Djxl;
  const char* djxl_options = "";
};

// djxl 0.7 scales the samples of a 10- or 12-bit picture to 16 bits twice
// (they overflow) unless it is told to write 16 bits.
constexpr const char* kSixteenBits = "--bits_per_sample=16";

const ReferenceCase kReferenceCases[] = {
    {"Lossless8Bit", [](const auto& d) { return Cjxl(d, Pattern(37, 23, QImage::Format_RGB888), "-d 0"); }, 37, 23, 0},
    {"Lossy8Bit", [](const auto& d) { return Cjxl(d, Pattern(67, 45, QImage::Format_RGB888), "-d 1.5"); }, 67, 45, 0},
    {"LosslessAlpha", [](const auto& d) { return Cjxl(d, Pattern(29, 31, QImage::Format_RGBA8888), "-d 0"); }, 29, 31,
     0},
    {"LossyAlpha", [](const auto& d) { return Cjxl(d, Pattern(40, 33, QImage::Format_RGBA8888), "-d 2"); }, 40, 33, 0},
    {"Grey", [](const auto& d) { return Cjxl(d, Pattern(21, 19, QImage::Format_Grayscale8), "-d 0"); }, 21, 19, 0},
    // More than 8 bits reach the sink at 16 and are rounded there; djxl's
    // 16-bit PNG goes through the toolkit's own rounding.
    {"Lossless16Bit", [](const auto& d) { return Cjxl(d, Pattern(33, 17, QImage::Format_RGBX64), "-d 0"); }, 33, 17, 1},
    {"Lossless10Bit",
     [](const auto&) {
       return EncodeByLibrary({30, 20, 1, {DeepPatternFrame(30, 20)}, {}, 10});
     },
     30, 20, 1, Reference::Djxl, kSixteenBits},
    {"Lossless12Bit",
     [](const auto&) {
       return EncodeByLibrary({19, 21, 1, {DeepPatternFrame(19, 21)}, {}, 12});
     },
     19, 21, 1, Reference::Djxl, kSixteenBits},
    // djxl 0.7 writes no 16-bit picture with alpha ("Alpha bit depth does
    // not match image bit depth").
    {"Lossless16BitAlpha", [](const auto& d) { return Cjxl(d, Pattern(25, 26, QImage::Format_RGBA64), "-d 0"); }, 25,
     26, 1, Reference::Source},
    {"Lossy16Bit", [](const auto& d) { return Cjxl(d, Pattern(48, 40, QImage::Format_RGBX64), "-d 1"); }, 48, 40, 1},
    {"InContainer", [](const auto& d) { return Cjxl(d, Pattern(20, 12, QImage::Format_RGB888), "-d 0 --container=1"); },
     20, 12, 0},
    // Orientation 6 (a quarter turn clockwise) on a 13 x 7 picture shows 7 x 13.
    {"TurnedQuarter",
     [](const auto&) {
       return EncodeByLibrary({13, 7, 6, {PatternFrame(13, 7)}, {}});
     },
     7, 13, 0},
    {"Mirrored",
     [](const auto&) {
       return EncodeByLibrary({13, 7, 2, {PatternFrame(13, 7)}, {}});
     },
     13, 7, 0},
    {"TransposedOther",
     [](const auto&) {
       return EncodeByLibrary({11, 6, 7, {PatternFrame(11, 6)}, {}});
     },
     6, 11, 0},
    {"AnimatedFirstFrame",
     [](const auto&) {
       return EncodeByLibrary({16, 9, 1, {PatternFrame(16, 9), PlainFrame(16, 9, 10, 200, 30)}, {}});
     },
     16, 9, 0},
};

class JxlMatchesDjxlTest : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(JxlMatchesDjxlTest, SamePixels) {
  if (!HaveTools()) GTEST_SKIP() << "cjxl or djxl is not installed";
  const ReferenceCase& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const Bytes bytes = c.make(dir);
  ASSERT_FALSE(bytes.empty()) << "the encoder made nothing";
  const QImage theirs = c.reference == Reference::Djxl ? Djxl(dir, bytes, c.djxl_options)
                                                       : ReadByToolkit(ReadFile(dir.filePath("source.png")), "png");
  ASSERT_FALSE(theirs.isNull()) << "no reference picture";
  const QImage ours = Ours(bytes);
  ASSERT_EQ(ours.width(), c.width);
  ASSERT_EQ(ours.height(), c.height);
  if (c.tolerance == 0) {
    EXPECT_EQ(PixelDifference(ours, theirs), "");
  } else {
    const int most = MaxChannelDifference(ours, theirs);
    EXPECT_GE(most, 0) << PixelDifference(ours, theirs);
    EXPECT_LE(most, c.tolerance) << PixelDifference(ours, theirs);
  }
  // One core or two: the same pixels.
  EXPECT_EQ(PixelDifference(Ours(bytes, 1), ours), "");
}

INSTANTIATE_TEST_SUITE_P(Files, JxlMatchesDjxlTest, ::testing::ValuesIn(kReferenceCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- What the pictures show, independently of djxl ---------------------

TEST(JxlDecoderTest, AnimationShowsItsFirstFrame) {
  const Bytes bytes = EncodeByLibrary(
      {8, 4, 1, {PlainFrame(8, 4, 250, 20, 90), PlainFrame(8, 4, 10, 200, 30), PlainFrame(8, 4, 0, 0, 255)}, {}});
  ASSERT_FALSE(bytes.empty());
  const QImage ours = Ours(bytes);
  ASSERT_EQ(ours.size(), QSize(8, 4));
  for (const QPoint p : {QPoint(0, 0), QPoint(7, 3)}) EXPECT_EQ(ours.pixel(p), qRgb(250, 20, 90));
}

TEST(JxlDecoderTest, QuarterTurnIsAppliedOnce) {
  // Stored 3 x 2: red green blue / white black grey.  Orientation 6 shows
  // the stored left column as the top row, read from the bottom up.
  const Bytes stored = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128};
  const QImage ours = Ours(EncodeByLibrary({3, 2, 6, {stored}, {}}));
  ASSERT_EQ(ours.size(), QSize(2, 3));
  EXPECT_EQ(ours.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(ours.pixel(1, 0), qRgb(255, 0, 0));
  EXPECT_EQ(ours.pixel(0, 2), qRgb(128, 128, 128));
  EXPECT_EQ(ours.pixel(1, 2), qRgb(0, 0, 255));
}

// ---- The colours handed to the sink ----------------------------------------

JxlColorEncoding Encoding(JxlPrimaries primaries, JxlWhitePoint white, JxlTransferFunction transfer,
                          double gamma = 0.0) {
  JxlColorEncoding e;
  JxlColorEncodingSetToSRGB(&e, JXL_FALSE);
  e.primaries = primaries;
  e.white_point = white;
  e.transfer_function = transfer;
  e.gamma = gamma;
  return e;
}

struct ColourCase {
  const char* label;
  JxlColorEncoding encoding;
  bool srgb;
  std::optional<Cicp> cicp;
  bool icc;
};

const ColourCase kColourCases[] = {
    {"Srgb", Encoding(JXL_PRIMARIES_SRGB, JXL_WHITE_POINT_D65, JXL_TRANSFER_FUNCTION_SRGB), true, {}, false},
    {"LinearSrgb", Encoding(JXL_PRIMARIES_SRGB, JXL_WHITE_POINT_D65, JXL_TRANSFER_FUNCTION_LINEAR), false, Cicp{1, 8},
     false},
    {"DisplayP3", Encoding(JXL_PRIMARIES_P3, JXL_WHITE_POINT_D65, JXL_TRANSFER_FUNCTION_SRGB), false, Cicp{12, 13},
     false},
    {"DciP3", Encoding(JXL_PRIMARIES_P3, JXL_WHITE_POINT_DCI, JXL_TRANSFER_FUNCTION_709), false, Cicp{11, 1}, false},
    {"Rec2100Pq", Encoding(JXL_PRIMARIES_2100, JXL_WHITE_POINT_D65, JXL_TRANSFER_FUNCTION_PQ), false, Cicp{9, 16},
     false},
    {"Rec2100Hlg", Encoding(JXL_PRIMARIES_2100, JXL_WHITE_POINT_D65, JXL_TRANSFER_FUNCTION_HLG), false, Cicp{9, 18},
     false},
    // No code point for a plain gamma: libjxl's profile of it serves.
    {"Gamma22",
     Encoding(JXL_PRIMARIES_SRGB, JXL_WHITE_POINT_D65, JXL_TRANSFER_FUNCTION_GAMMA, 1.0 / 2.2),
     false,
     {},
     true},
};

class JxlColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(JxlColourTest, DescribedToTheSink) {
  const ColourCase& c = GetParam();
  const Bytes bytes = EncodeByLibrary({4, 4, 1, {PatternFrame(4, 4)}, c.encoding});
  ASSERT_FALSE(bytes.empty());
  MemorySource source(bytes);
  PictureSink sink(LoadControl{});
  DecodeJxl(source, sink);
  const ColourDescription& colour = sink.Format().colour;
  EXPECT_EQ(colour.srgb, c.srgb);
  ASSERT_EQ(colour.cicp.has_value(), c.cicp.has_value());
  if (c.cicp) {
    EXPECT_EQ(colour.cicp->primaries, c.cicp->primaries);
    EXPECT_EQ(colour.cicp->transfer, c.cicp->transfer);
  }
  EXPECT_EQ(!colour.icc.empty(), c.icc);
}

INSTANTIATE_TEST_SUITE_P(Encodings, JxlColourTest, ::testing::ValuesIn(kColourCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Damaged, hostile and abandoned files ---------------------------------

// Writes bits from the least significant end, as JPEG XL packs them.
class BitWriter {
 public:
  void Put(std::uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i, ++used_) {
      if (used_ % 8 == 0) bytes_.push_back(0);
      if ((value >> i) & 1u) bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (1u << (used_ % 8)));
    }
  }
  Bytes Done(std::size_t padding) {
    bytes_.resize(bytes_.size() + padding, 0);
    return bytes_;
  }

 private:
  Bytes bytes_;
  int used_ = 0;
};

// A bare codestream whose header declares width x height (each below 2^18)
// with default metadata, followed by zeros.
Bytes DeclaringSize(std::uint32_t width, std::uint32_t height) {
  BitWriter w;
  w.Put(0x0aff, 16);  // the signature
  w.Put(0, 1);        // not a small size
  w.Put(2, 2);        // height - 1 in 18 bits
  w.Put(height - 1, 18);
  w.Put(0, 3);  // no ratio: the width follows
  w.Put(2, 2);
  w.Put(width - 1, 18);
  w.Put(1, 1);  // all metadata default
  return w.Done(64);
}

struct RefusedCase {
  const char* label;
  std::function<Bytes(const Bytes& good)> make;
  const char* reason;  // a part of the message
};

const RefusedCase kRefusedCases[] = {
    {"CutInHalf", [](const Bytes& good) { return Bytes(good.begin(), good.begin() + good.size() / 2); }, "ends"},
    {"CutInHeader", [](const Bytes& good) { return Bytes(good.begin(), good.begin() + 6); }, "ends"},
    {"NotJpegXl", [](const Bytes&) { return Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}; }, "signature"},
    {"DataOverwritten",
     [](const Bytes& good) {
       Bytes bad = good;
       for (std::size_t i = 24; i < bad.size(); ++i) bad[i] = static_cast<std::uint8_t>(0xa5 ^ (i * 29));
       return bad;
     },
     "damaged"},
    {"MorePixelsThanAllowed", [](const Bytes&) { return DeclaringSize(20000, 20000); }, "too large"},
    {"MorePixelsThanTheFileHolds", [](const Bytes&) { return DeclaringSize(4000, 4000); }, "holds only"},
};

class JxlRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(JxlRefusedTest, WithItsReason) {
  const RefusedCase& c = GetParam();
  const Bytes good = EncodeByLibrary({64, 48, 1, {PatternFrame(64, 48)}, {}});
  ASSERT_FALSE(good.empty());
  const Bytes bad = c.make(good);
  try {
    Ours(bad);
    FAIL() << "the file was decoded";
  } catch (const platform::PlatformError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("as a JPEG XL picture"), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, JxlRefusedTest, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Counts how far into the file the decoder reads.
class FarthestReadSource final : public ByteSource {
 public:
  explicit FarthestReadSource(std::span<const std::uint8_t> bytes) : inner_(bytes) {}
  std::uint64_t Size() const override { return inner_.Size(); }
  std::size_t Read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    const std::size_t got = inner_.Read(offset, out);
    farthest_ = std::max(farthest_, offset + got);
    return got;
  }
  std::uint64_t Farthest() const { return farthest_; }

 private:
  MemorySource inner_;
  std::uint64_t farthest_ = 0;
};

TEST(JxlDecoderTest, ReadsNoFurtherThanTheFirstPicture) {
  // A first frame of a few bytes, then a frame of noise that does not
  // compress: the second frame lies far beyond the first piece read.
  constexpr int kSide = 512;
  Bytes noise(3 * kSide * kSide);
  std::uint32_t state = 12345;
  for (std::uint8_t& b : noise) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(state >> 24);
  }
  const Bytes bytes = EncodeByLibrary({kSide, kSide, 1, {PlainFrame(kSide, kSide, 1, 2, 3), noise}, {}});
  ASSERT_GT(bytes.size(), 4 * SourceCursor::kPieceBytes);
  FarthestReadSource source(bytes);
  PictureSink sink(LoadControl{});
  DecodeJxl(source, sink);
  const LoadResult result = sink.Finish();
  EXPECT_EQ(result.raster.Width(), kSide);
  EXPECT_LE(source.Farthest(), SourceCursor::kPieceBytes);
}

TEST(JxlDecoderTest, StopsWhenNoLongerWanted) {
  const Bytes bytes = EncodeByLibrary({300, 200, 1, {PatternFrame(300, 200)}, {}});
  ASSERT_FALSE(bytes.empty());
  for (const int threads : {1, 2}) {
    int asked = 0;
    LoadControl control;
    control.threads = threads;
    control.carryOn = [&asked] { return ++asked < 2; };
    try {
      DecodeBytes(imageio::PictureKind::Jxl, bytes, "\"test\"", control);
      FAIL() << "the decode went on with " << threads << " threads";
    } catch (const platform::PlatformError& e) {
      EXPECT_NE(std::string(e.what()).find("abandoned"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace morlinde::load
