// SPDX-License-Identifier: GPL-3.0-or-later
// The HEIF decoder on files made by heif-enc from pictures drawn here, set
// beside heif-convert's reading of the same files (the same library, so
// 8-bit pictures agree to the byte), the colour descriptions handed to the
// sink, the refusals with their reasons, and the bound on what is read.
#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "byte_source.h"
#include "colour_conversion.h"
#include "decoders.h"
#include "errors.h"
#include "load_picture.h"
#include "load_test_support.h"
#include "picture_files.h"
#include "picture_kind.h"
#include "picture_sink.h"
#include "run_program.h"

namespace morlinde::load {
namespace {

using imageio::PictureKind;
using imageio::testing::Bytes;
using imageio::testing::ReadBytes;
using support::MaxChannelDifference;
using support::PixelDifference;

// ---- The Debian tools ---------------------------------------------------------

std::string Tool(const char* name) { return QStandardPaths::findExecutable(name).toStdString(); }

bool HaveTools() { return !Tool("heif-enc").empty() && !Tool("heif-convert").empty(); }

// Runs a tool; the empty string when it succeeded, else what it said.
std::string Run(std::vector<std::string> argv) {
  const testing::ProgramRun run = testing::RunProgram({std::move(argv), {}, {}});
  if (!run.crashed && run.exit_code == 0) return {};
  return "exit " + std::to_string(run.exit_code) + ": " + run.out + run.err;
}

// A picture whose channels each run their own course, so that swapped
// channels or a wrong scale show; alpha, where asked, runs across.
QImage Pattern(int width, int height, bool alpha, bool deep) {
  QImage image(width, height, deep ? QImage::Format_RGBA64 : QImage::Format_RGBA8888);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int r = (x * 255) / std::max(1, width - 1);
      const int g = (y * 255) / std::max(1, height - 1);
      const int b = ((x + 2 * y) * 37) % 256;
      const int a = alpha ? 40 + (x * 215) / std::max(1, width - 1) : 255;
      QColor c;
      c.setRgb(r, g, b, a);
      image.setPixelColor(x, y, c);
    }
  }
  if (!alpha) image = image.convertToFormat(deep ? QImage::Format_RGBX64 : QImage::Format_RGB888);
  return image;
}

// A picture laid onto white as the sink lays one: each sample brought to 8
// bits with rounding, then alpha applied with rounding.
QImage OnWhite(const QImage& picture) {
  const QImage wide = picture.convertToFormat(QImage::Format_RGBA64);
  QImage out(wide.width(), wide.height(), QImage::Format_BGR888);
  auto to8 = [](unsigned v) { return (v * 255u + 32767u) / 65535u; };
  for (int y = 0; y < wide.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgba64*>(wide.constScanLine(y));
    std::uint8_t* o = out.scanLine(y);
    for (int x = 0; x < wide.width(); ++x) {
      const unsigned a = to8(in[x].alpha());
      const unsigned white = 255u * (255u - a);
      o[3 * x + 0] = static_cast<std::uint8_t>((to8(in[x].blue()) * a + white + 127u) / 255u);
      o[3 * x + 1] = static_cast<std::uint8_t>((to8(in[x].green()) * a + white + 127u) / 255u);
      o[3 * x + 2] = static_cast<std::uint8_t>((to8(in[x].red()) * a + white + 127u) / 255u);
    }
  }
  return out;
}

// A HEIF file and its reading by heif-convert.
struct Made {
  QByteArray file;
  QImage reference;  // as heif-convert wrote it, before laying onto white
  std::string failure;
};

Made Encode(const std::vector<QImage>& pictures, const std::vector<std::string>& options,
            const std::function<void(QByteArray&)>& edit = {}) {
  Made made;
  QTemporaryDir dir;
  std::vector<std::string> argv = {Tool("heif-enc")};
  argv.insert(argv.end(), options.begin(), options.end());
  const std::string heic = dir.filePath("picture.heic").toStdString();
  argv.insert(argv.end(), {"-o", heic});
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const QString png = dir.filePath(QString("source%1.png").arg(i));
    if (!pictures[i].save(png, "PNG")) {
      made.failure = "cannot write the source PNG";
      return made;
    }
    argv.push_back(png.toStdString());
  }
  made.failure = Run(argv);
  if (!made.failure.empty()) return made;
  made.file = ReadBytes(QString::fromStdString(heic));
  if (edit) {
    edit(made.file);
    imageio::testing::WriteBytes(QString::fromStdString(heic), made.file);
  }
  const QString out = dir.filePath("reference.png");
  made.failure = Run({Tool("heif-convert"), heic, out.toStdString()});
  if (!made.failure.empty()) return made;
  // With several pictures heif-convert numbers its outputs; the first is
  // the primary one.
  made.reference = QImage(pictures.size() > 1 ? dir.filePath("reference-1.png") : out);
  if (made.reference.isNull()) made.failure = "heif-convert wrote no readable PNG";
  return made;
}

// heif-enc writes a pixi property for the colour picture and one for its
// alpha; the same bytes become irot properties (the boxes are longer than
// irot needs, which is allowed), so both are turned without moving any
// other byte.
void TurnBy(QByteArray& file, int quarters) {
  int patched = 0;
  for (qsizetype at = file.indexOf("pixi"); at >= 0; at = file.indexOf("pixi", at + 4)) {
    std::memcpy(file.data() + at, "irot", 4);
    file[at + 4] = static_cast<char>(quarters);
    for (qsizetype i = at + 5; i < at + 8; ++i) file[i] = 0;
    ++patched;
  }
  ASSERT_GT(patched, 0);
}

QByteArray PngBytes(const QImage& image) {
  QByteArray png;
  QBuffer device(&png);
  device.open(QIODevice::WriteOnly);
  image.save(&device, "PNG");
  return png;
}

struct Decoded {
  LoadResult result;
  PictureFormat format;
};

Decoded Decode(ByteSource& source, const LoadControl& control = {}) {
  PictureSink sink(control);
  DecodeHeif(source, sink);
  Decoded decoded;
  decoded.format = sink.Format();
  decoded.result = sink.Finish();
  return decoded;
}

QImage AsImage(const Raster24& r) {
  QImage image(r.Width(), r.Height(), QImage::Format_BGR888);
  for (int y = 0; y < r.Height(); ++y) std::memcpy(image.scanLine(y), r.ScanLine(y), 3 * std::size_t(r.Width()));
  return image;
}

// ---- Pictures beside heif-convert's ----------------------------------------------

struct PictureCase {
  const char* label;
  std::vector<std::string> options;
  bool alpha;
  bool deep;  // a 16-bit source, coded with more than 8 bits
  int quarters;
  PixelLayout layout;
  int tolerance;  // 0: the same bytes
  // Also the source's own pixels, within one level: heif-enc's lossless
  // coding of RGB is not exact to the level.
  bool lossless;
};

void PrintTo(const PictureCase& row, std::ostream* os) { *os << row.label; }

class HeifPictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(HeifPictureTest, GivesHeifConvertsPixels) {
  if (!HaveTools()) GTEST_SKIP() << "heif-enc or heif-convert is not installed";
  const PictureCase& c = GetParam();
  const QImage source = Pattern(21, 14, c.alpha, c.deep);
  const Made made = Encode({source}, c.options, [&](QByteArray& file) {
    if (c.quarters != 0) TurnBy(file, c.quarters);
  });
  ASSERT_EQ(made.failure, "");

  MemorySource bytes(Bytes(made.file));
  const Decoded ours = Decode(bytes);
  EXPECT_EQ(ours.format.layout, c.layout);
  EXPECT_EQ(ours.format.orientation, 1);  // the library turns it
  const QImage loaded = AsImage(ours.result.raster);
  const QImage reference = OnWhite(made.reference);
  if (c.tolerance == 0) {
    EXPECT_EQ(PixelDifference(loaded, reference), "");
  } else {
    EXPECT_LE(MaxChannelDifference(loaded, reference), c.tolerance);
  }
  // A quarter turn counter-clockwise each.
  QImage upright = source;
  if (c.quarters != 0) upright = source.transformed(QTransform().rotate(-90.0 * c.quarters));
  EXPECT_EQ(loaded.size(), upright.size());
  if (c.lossless) {
    EXPECT_LE(MaxChannelDifference(loaded, OnWhite(upright)), 1);
  }
}

const std::vector<std::string> kLossless = {"-L", "-p", "chroma=444", "--matrix_coefficients=0"};

std::vector<std::string> With(std::vector<std::string> options, std::initializer_list<std::string> more) {
  options.insert(options.end(), more);
  return options;
}

const PictureCase kPictureCases[] = {
    {"lossy", {"-q", "60"}, false, false, 0, PixelLayout::Bgr8, 0, false},
    {"lossless", kLossless, false, false, 0, PixelLayout::Bgr8, 0, true},
    {"alpha_lossy", {"-q", "70"}, true, false, 0, PixelLayout::Bgra8, 0, false},
    {"alpha_lossless", kLossless, true, false, 0, PixelLayout::Bgra8, 0, true},
    {"ten_bits", {"-q", "80", "-b", "10"}, false, true, 0, PixelLayout::Rgb16, 1, false},
    {"ten_bits_alpha", {"-q", "80", "-b", "10"}, true, true, 0, PixelLayout::Rgba16, 1, false},
    {"twelve_bits_lossless", With(kLossless, {"-b", "12"}), false, true, 0, PixelLayout::Rgb16, 1, false},
    {"turned_a_quarter", kLossless, false, false, 1, PixelLayout::Bgr8, 0, true},
    {"turned_a_half", kLossless, true, false, 2, PixelLayout::Bgra8, 0, true},
    {"turned_three_quarters", {"-q", "60"}, false, false, 3, PixelLayout::Bgr8, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Files, HeifPictureTest, ::testing::ValuesIn(kPictureCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(HeifDecoderTest, ShowsThePrimaryPictureOfSeveral) {
  if (!HaveTools()) GTEST_SKIP() << "heif-enc or heif-convert is not installed";
  const QImage first = Pattern(16, 10, false, false);
  const QImage second = first.mirrored(true, true);
  const Made made = Encode({first, second}, kLossless);
  ASSERT_EQ(made.failure, "");
  const QImage loaded = support::Loaded(PictureKind::Heif, Bytes(made.file));
  EXPECT_EQ(PixelDifference(loaded, OnWhite(made.reference)), "");
  EXPECT_LE(MaxChannelDifference(loaded, OnWhite(first)), 1);
  EXPECT_GT(MaxChannelDifference(loaded, OnWhite(second)), 100);
}

TEST(HeifDecoderTest, StopsWhenTheLoadIsAbandoned) {
  if (!HaveTools()) GTEST_SKIP() << "heif-enc or heif-convert is not installed";
  const Made made = Encode({Pattern(16, 40, false, false)}, {"-q", "60"});
  ASSERT_EQ(made.failure, "");
  int asked = 0;
  LoadControl control;
  control.carryOn = [&] { return ++asked < 3; };
  MemorySource bytes(Bytes(made.file));
  PictureSink sink(control);
  EXPECT_THROW(DecodeHeif(bytes, sink), DecodeError);
  EXPECT_EQ(asked, 3);  // asked no more once told to stop
}

TEST(HeifDecoderTest, TwoThreadsGiveTheSamePicture) {
  if (!HaveTools()) GTEST_SKIP() << "heif-enc or heif-convert is not installed";
  const Made made = Encode({Pattern(40, 30, true, false)}, {"-q", "50"});
  ASSERT_EQ(made.failure, "");
  MemorySource one(Bytes(made.file));
  MemorySource two(Bytes(made.file));
  LoadControl control;
  control.threads = 2;
  EXPECT_EQ(PixelDifference(AsImage(Decode(two, control).result.raster), AsImage(Decode(one).result.raster)), "");
}

// ---- Colours ---------------------------------------------------------------------

struct ColourCase {
  const char* label;
  std::vector<std::string> options;
  bool profile;              // the source PNG carries a Display P3 profile
  std::optional<Cicp> cicp;  // what the sink is told, without a profile
};

void PrintTo(const ColourCase& row, std::ostream* os) { *os << row.label; }

class HeifColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(HeifColourTest, TellsTheSinkTheFilesDescription) {
  if (!HaveTools()) GTEST_SKIP() << "heif-enc or heif-convert is not installed";
  const ColourCase& c = GetParam();
  QImage source = Pattern(12, 8, false, false);
  const QColorSpace p3(QColorSpace::DisplayP3);
  if (c.profile) source.setColorSpace(p3);
  const Made made = Encode({source}, c.options);
  ASSERT_EQ(made.failure, "");
  MemorySource bytes(Bytes(made.file));
  const Decoded ours = Decode(bytes);
  if (c.profile) {
    const QByteArray icc = p3.iccProfile();
    EXPECT_EQ(ours.format.colour.icc, std::vector<std::uint8_t>(icc.begin(), icc.end()));
    // Converted to sRGB, as the toolkit converts heif-convert's PNG,
    // which carries the same profile.
    EXPECT_LE(MaxChannelDifference(AsImage(ours.result.raster),
                                   support::ReadByToolkit(Bytes(PngBytes(made.reference)), "png")),
              2);
  } else {
    EXPECT_TRUE(ours.format.colour.icc.empty());
  }
  ASSERT_EQ(ours.format.colour.cicp.has_value(), c.cicp.has_value());
  if (c.cicp) {
    EXPECT_EQ(ours.format.colour.cicp->primaries, c.cicp->primaries);
    EXPECT_EQ(ours.format.colour.cicp->transfer, c.cicp->transfer);
  }
}

// heif-enc 1.15 writes no nclx box whatever its options say, so the code
// points are not among these files.
const ColourCase kColourCases[] = {
    {"icc_profile", {"-L"}, true, std::nullopt},
    {"icc_profile_lossy", {"-q", "70"}, true, std::nullopt},
    {"nothing_said", {"-q", "70"}, false, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Files, HeifColourTest, ::testing::ValuesIn(kColourCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Refusals ------------------------------------------------------------------

// Every ispe box that declares the picture's own size declares another:
// heif-enc writes the picture as a grid of larger tiles, and the grid and
// its alpha grid carry the picture's size.
void DeclareSize(QByteArray& file, std::uint32_t width, std::uint32_t height) {
  const QByteArray own("\0\0\0\x18\0\0\0\x10", 8);  // 24 x 16, as the refusal tests draw
  int patched = 0;
  for (qsizetype at = file.indexOf("ispe"); at >= 0; at = file.indexOf("ispe", at + 4)) {
    if (file.mid(at + 8, 8) != own) continue;
    for (int i = 0; i < 4; ++i) {
      file[at + 8 + i] = static_cast<char>(width >> (24 - 8 * i));
      file[at + 12 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    ++patched;
  }
  ASSERT_GT(patched, 0);
}

struct RefusalCase {
  const char* label;
  std::function<void(QByteArray&)> damage;
  const char* reason;  // a part of the message
};

void PrintTo(const RefusalCase& row, std::ostream* os) { *os << row.label; }

class HeifRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(HeifRefusalTest, SaysWhy) {
  if (!HaveTools()) GTEST_SKIP() << "heif-enc or heif-convert is not installed";
  const Made made = Encode({Pattern(24, 16, false, false)}, {"-q", "60"});
  ASSERT_EQ(made.failure, "");
  QByteArray file = made.file;
  GetParam().damage(file);
  try {
    support::Loaded(PictureKind::Heif, Bytes(file));
    ADD_FAILURE() << "the damaged file loaded";
  } catch (const platform::PlatformError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("Cannot decode \"test\" as a HEIF picture: "), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
  }
}

const RefusalCase kRefusalCases[] = {
    {"cut_in_the_boxes", [](QByteArray& f) { f.truncate(200); }, "ends before"},
    {"cut_in_the_picture_data", [](QByteArray& f) { f.truncate(f.size() - 40); }, "ends before"},
    {"not_heif", [](QByteArray& f) { f = QByteArray(400, 'x'); }, "HEIF"},
    {"larger_than_the_bound", [](QByteArray& f) { DeclareSize(f, 20000, 20000); }, "too large"},
    {"a_side_beyond_libheifs_bound", [](QByteArray& f) { DeclareSize(f, 70000, 16); }, "too large"},
    {"large_in_a_tiny_file", [](QByteArray& f) { DeclareSize(f, 16000, 16000); }, "too short"},
};

INSTANTIATE_TEST_SUITE_P(Files, HeifRefusalTest, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- What is read ------------------------------------------------------------------

// Bytes as a source that may claim to go on past them (with zeros),
// counting what is read.
class CountingSource final : public ByteSource {
 public:
  CountingSource(const QByteArray& bytes, std::uint64_t size)
      : bytes_(bytes), size_(std::max<std::uint64_t>(size, static_cast<std::uint64_t>(bytes.size()))) {}
  std::uint64_t Size() const override { return size_; }
  std::size_t Read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset >= size_) return 0;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size_ - offset));
    const auto held = static_cast<std::uint64_t>(bytes_.size());
    const std::size_t copied = offset >= held ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(n, held - offset));
    if (copied > 0) std::memcpy(out.data(), bytes_.constData() + offset, copied);
    std::memset(out.data() + copied, 0, n - copied);
    read_ += n;
    return n;
  }
  std::uint64_t BytesRead() const { return read_; }

 private:
  QByteArray bytes_;
  std::uint64_t size_;
  std::uint64_t read_ = 0;
};

// A box of `bytes` bytes that nothing refers to.
QByteArray FreeBox(std::uint32_t bytes) {
  QByteArray box(static_cast<qsizetype>(bytes), '\0');
  for (int i = 0; i < 4; ++i) box[i] = static_cast<char>(bytes >> (24 - 8 * i));
  std::memcpy(box.data() + 4, "free", 4);
  return box;
}

struct SurplusCase {
  const char* label;
  std::uint32_t free_box;       // appended, real bytes
  std::uint64_t claimed_bytes;  // the size the source claims, zeros past the file
};

void PrintTo(const SurplusCase& row, std::ostream* os) { *os << row.label; }

class HeifSurplusTest : public ::testing::TestWithParam<SurplusCase> {};

TEST_P(HeifSurplusTest, WhatFollowsThePictureIsNotRead) {
  if (!HaveTools()) GTEST_SKIP() << "heif-enc or heif-convert is not installed";
  const SurplusCase& c = GetParam();
  const Made made = Encode({Pattern(32, 24, true, false)}, {"-q", "60"});
  ASSERT_EQ(made.failure, "");
  const QByteArray file = made.file + (c.free_box > 0 ? FreeBox(c.free_box) : QByteArray());
  CountingSource source(file, c.claimed_bytes);
  const Decoded ours = Decode(source);
  EXPECT_EQ(PixelDifference(AsImage(ours.result.raster), OnWhite(made.reference)), "");
  EXPECT_LT(source.BytesRead(), static_cast<std::uint64_t>(made.file.size()) + 4096);
}

const SurplusCase kSurplusCases[] = {
    {"a_free_box_of_4_mb", 4u << 20, 0},
    {"600_mb_of_zeros_claimed", 0, std::uint64_t{600} << 20},
};

INSTANTIATE_TEST_SUITE_P(Files, HeifSurplusTest, ::testing::ValuesIn(kSurplusCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace morlinde::load
