// SPDX-License-Identifier: GPL-3.0-or-later
// The AVIF decoder on files made by libavif's own encoder, against libavif's
// own decoder (avifdec) for the pixels and against libheif (heif-convert),
// which applies the rotation and mirroring itself, for the turned pictures.
// Damaged and hostile files are made by cutting and patching real ones.
#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

namespace morlinde::load {
namespace {

using imageio::PictureKind;
using imageio::testing::Bytes;
using imageio::testing::ReadBytes;
using imageio::testing::WriteBytes;
using support::Loaded;
using support::MaxChannelDifference;
using support::PixelDifference;
using support::ReadByToolkit;

// Odd sides, and taller than two of the decoder's bands, so that 4:2:0
// chroma, the last odd row and the seams between bands all show.
constexpr int kWidth = 45;
constexpr int kHeight = 151;

// Every pixel its own colour; alpha sweeps the whole range.  The second
// frame of a sequence is the negative, so a wrong frame cannot pass.
QImage Source(bool alpha, bool deep, bool negative = false) {
  QImage image(kWidth, kHeight, deep ? QImage::Format_RGBA64 : QImage::Format_ARGB32);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int r = x * 65535 / (kWidth - 1);
      const int g = y * 65535 / (kHeight - 1);
      const int b = ((x * 37 + y * 11) % 256) * 257;
      const int a = alpha ? ((x + y) * 4099) % 65536 : 65535;
      QRgba64 colour = QRgba64::fromRgba64(r, g, b, a);
      if (negative) colour = QRgba64::fromRgba64(65535 - r, 65535 - g, 65535 - b, a);
      image.setPixelColor(x, y, QColor::fromRgba64(colour));
    }
  }
  if (!alpha) image = image.convertToFormat(deep ? QImage::Format_RGBX64 : QImage::Format_RGB32);
  return image;
}

QString Tool(const char* configured) {
  const QString path = QString::fromUtf8(configured);
  return QFileInfo(path).isExecutable() ? path : QString();
}

// Runs a tool to its end; empty when it succeeded, else what it said.
std::string RunTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(60000)) return program.toStdString() + ": " + process.errorString().toStdString();
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    return program.toStdString() + " failed: " + process.readAllStandardError().toStdString() +
           process.readAllStandardOutput().toStdString();
  }
  return {};
}

class AvifTools : public ::testing::Test {
 protected:
  void SetUp() override {
    encoder_ = Tool(MORLINDE_AVIFENC);
    if (encoder_.isEmpty()) GTEST_SKIP() << "avifenc is not installed";
    ASSERT_TRUE(dir_.isValid());
  }

  // The frames written as PNG files and encoded with the arguments.
  QByteArray Encode(const std::vector<QImage>& frames, QStringList arguments) {
    QStringList inputs;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const QString png = dir_.filePath(QStringLiteral("frame%1.png").arg(i));
      EXPECT_TRUE(frames[i].save(png, "PNG"));
      inputs << png;
    }
    const QString out = dir_.filePath(QStringLiteral("encoded.avif"));
    arguments.prepend(QStringLiteral("10"));
    arguments.prepend(QStringLiteral("-s"));
    const std::string failed = RunTool(encoder_, arguments + inputs + QStringList{out});
    EXPECT_EQ(failed, "");
    return failed.empty() ? ReadBytes(out) : QByteArray();
  }

  // A reference decoder's PNG of the file, laid onto white; null when the
  // decoder is missing.
  QImage Reference(const char* configured, const QByteArray& file, QStringList arguments) {
    const QString tool = Tool(configured);
    if (tool.isEmpty()) return QImage();
    const QString in = dir_.filePath(QStringLiteral("reference.avif"));
    const QString out = dir_.filePath(QStringLiteral("reference.png"));
    WriteBytes(in, file);
    const std::string failed = RunTool(tool, arguments + QStringList{in, out});
    EXPECT_EQ(failed, "");
    if (!failed.empty()) return QImage();
    const QByteArray png = ReadBytes(out);
    return ReadByToolkit(Bytes(png), "png");
  }

  QString encoder_;
  QTemporaryDir dir_;
};

// ---- Pixels against avifdec ---------------------------------------------------

struct PixelCase {
  const char* name;
  bool alpha;
  bool deep;  // a 16-bit source, for the encodings of more than 8 bits
  int frames;
  std::vector<const char*> arguments;
  // 0: byte for byte.  Pictures of more than 8 bits come to us as 16-bit
  // rows rounded to 8 by the sink, and to avifdec straight as 8 bits.
  int tolerance;
};

std::ostream& operator<<(std::ostream& out, const PixelCase& c) { return out << c.name; }

const PixelCase kPixelCases[] = {
    {"Lossy444", false, false, 1, {"--min", "20", "--max", "40"}, 0},
    {"Lossy420", false, false, 1, {"-y", "420", "--min", "20", "--max", "40"}, 0},
    {"Lossy422", false, false, 1, {"-y", "422", "--min", "20", "--max", "40"}, 0},
    {"Grey400", false, false, 1, {"-y", "400", "--min", "10", "--max", "30"}, 0},
    {"Lossless", false, false, 1, {"--lossless"}, 0},
    {"LimitedRange", false, false, 1, {"-y", "420", "-r", "limited"}, 0},
    {"AlphaLossy420", true, false, 1, {"-y", "420", "--min", "20", "--max", "40"}, 0},
    {"AlphaLossless", true, false, 1, {"--lossless"}, 0},
    {"TenBit420", false, true, 1, {"-d", "10", "-y", "420", "--min", "10", "--max", "30"}, 1},
    {"TenBitLossless", false, true, 1, {"-d", "10", "--lossless"}, 1},
    {"TwelveBitAlpha", true, true, 1, {"-d", "12", "--min", "10", "--max", "30"}, 1},
    {"SequenceFirstFrame", false, false, 2, {"--min", "20", "--max", "40"}, 0},
};

class AvifPixelTest : public AvifTools, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(AvifPixelTest, MatchesAvifdec) {
  const PixelCase& c = GetParam();
  std::vector<QImage> frames{Source(c.alpha, c.deep)};
  if (c.frames > 1) frames.push_back(Source(c.alpha, c.deep, true));
  QStringList arguments;
  for (const char* a : c.arguments) arguments << QString::fromUtf8(a);
  const QByteArray file = Encode(frames, arguments);
  ASSERT_FALSE(file.isEmpty());

  const QImage theirs = Reference(MORLINDE_AVIFDEC, file, {"-d", "8"});
  if (theirs.isNull()) GTEST_SKIP() << "avifdec is not installed";
  const QImage ours = Loaded(PictureKind::Avif, Bytes(file));
  ASSERT_EQ(ours.size(), QSize(kWidth, kHeight));
  if (c.tolerance == 0) {
    EXPECT_EQ(PixelDifference(ours, theirs), "");
  } else {
    EXPECT_LE(MaxChannelDifference(ours, theirs), c.tolerance);
  }
  // The picture is what was encoded, not some other frame or a blank: a
  // lossless file gives back the source, laid onto white, exactly.
  if (arguments.contains("--lossless") && !c.deep) {
    const QByteArray png = imageio::testing::Encode(frames[0], "png");
    EXPECT_EQ(PixelDifference(ours, ReadByToolkit(Bytes(png), "png")), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, AvifPixelTest, ::testing::ValuesIn(kPixelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Rotation and mirroring against libheif ----------------------------------

struct TurnCase {
  int angle;   // irot: quarter turns counter-clockwise; -1 for none
  int mirror;  // imir: 0 top and bottom, 1 left and right; -1 for none
};

std::ostream& operator<<(std::ostream& out, const TurnCase& c) {
  return out << "irot " << c.angle << ", imir " << c.mirror;
}

const TurnCase kTurnCases[] = {
    {1, -1}, {2, -1}, {3, -1}, {-1, 0}, {-1, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1},
};

class AvifTurnTest : public AvifTools, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(AvifTurnTest, TurnedAsLibheifTurnsIt) {
  const TurnCase& c = GetParam();
  QStringList arguments{"--lossless"};
  if (c.angle >= 0) arguments << "--irot" << QString::number(c.angle);
  if (c.mirror >= 0) arguments << "--imir" << QString::number(c.mirror);
  const QImage source = Source(false, false);
  const QByteArray file = Encode({source}, arguments);
  ASSERT_FALSE(file.isEmpty());

  const QImage theirs = Reference(MORLINDE_HEIF_CONVERT, file, {});
  if (theirs.isNull()) GTEST_SKIP() << "heif-convert is not installed or reads no AVIF";
  const QImage ours = Loaded(PictureKind::Avif, Bytes(file));
  EXPECT_EQ(PixelDifference(ours, theirs), "");

  // The same by hand: the turn first, the mirror after it.
  QImage expected = source.convertToFormat(QImage::Format_BGR888);
  if (c.angle > 0) expected = expected.transformed(QTransform().rotate(-90.0 * c.angle));
  if (c.mirror >= 0) expected = expected.mirrored(c.mirror == 1, c.mirror == 0);
  EXPECT_EQ(PixelDifference(ours, expected.convertToFormat(QImage::Format_BGR888)), "");
}

INSTANTIATE_TEST_SUITE_P(Turns, AvifTurnTest, ::testing::ValuesIn(kTurnCases));

// ---- Refusals -----------------------------------------------------------------

// Where a box's payload starts: just past its four-letter type.
qsizetype BoxPayload(const QByteArray& file, const char* type) {
  const qsizetype at = file.indexOf(type);
  return at < 0 ? -1 : at + 4;
}

// Writes the size in the file's spatial extents box (after its version and
// flags).
QByteArray WithDeclaredSize(QByteArray file, std::uint32_t width, std::uint32_t height) {
  const qsizetype at = BoxPayload(file, "ispe");
  if (at < 0) return {};
  for (int i = 0; i < 4; ++i) {
    file[at + 4 + i] = static_cast<char>(width >> (24 - 8 * i));
    file[at + 8 + i] = static_cast<char>(height >> (24 - 8 * i));
  }
  return file;
}

struct RefusalCase {
  const char* name;
  std::function<QByteArray(const QByteArray&)> damage;
  const char* reason;  // part of the message
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& c) { return out << c.name; }

const RefusalCase kRefusalCases[] = {
    {"CutInTheMiddleOfThePicture", [](const QByteArray& f) { return f.left(f.size() - 40); },
     "ends before the picture is complete"},
    {"CutInTheHeader", [](const QByteArray& f) { return f.left(BoxPayload(f, "meta") + 20); },
     "ends before the picture is complete"},
    {"NoAvifBrand",
     [](const QByteArray& f) {
       QByteArray g = f;
       for (qsizetype at = g.indexOf("avif"); at >= 0; at = g.indexOf("avif")) g.replace(at, 4, "zzzz");
       for (qsizetype at = g.indexOf("mif1"); at >= 0; at = g.indexOf("mif1")) g.replace(at, 4, "zzzz");
       return g;
     },
     "does not say it is an AVIF picture"},
    {"NotAnAvifAtAll", [](const QByteArray&) { return QByteArray(64, 'x'); }, "does not start with the file type box"},
    {"SideBeyondTheLimit", [](const QByteArray& f) { return WithDeclaredSize(f, 20000, 8); }, "too large"},
    {"PixelsBeyondTheLimit", [](const QByteArray& f) { return WithDeclaredSize(f, 16384, 16385); }, "too large"},
    {"LargeSizeFromFewBytes", [](const QByteArray& f) { return WithDeclaredSize(f, 16384, 16384); }, "far too short"},
    {"DamagedPictureData",
     [](const QByteArray& f) {
       QByteArray g = f;
       const qsizetype at = BoxPayload(g, "mdat");
       for (qsizetype i = at; i < g.size(); ++i) g[i] = static_cast<char>(0xff);
       return g;
     },
     "coded data is damaged"},
};

class AvifRefusalTest : public AvifTools, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(AvifRefusalTest, RefusedWithItsReason) {
  const RefusalCase& c = GetParam();
  const QByteArray file = Encode({Source(false, false)}, {"-y", "420", "--min", "20", "--max", "40"});
  ASSERT_FALSE(file.isEmpty());
  const QByteArray damaged = c.damage(file);
  ASSERT_FALSE(damaged.isEmpty());
  try {
    Loaded(PictureKind::Avif, Bytes(damaged));
    FAIL() << "the damaged file was decoded";
  } catch (const platform::PlatformError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("as a AVIF picture: "), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  }
}

INSTANTIATE_TEST_SUITE_P(Damage, AvifRefusalTest, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- What is read, and stopping -------------------------------------------------

// A source that remembers the furthest byte asked for.
class CountingSource final : public ByteSource {
 public:
  explicit CountingSource(std::span<const std::uint8_t> bytes) : inner_(bytes) {}
  std::uint64_t Size() const override { return inner_.Size(); }
  std::size_t Read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    furthest_ = std::max<std::uint64_t>(furthest_, offset + out.size());
    return inner_.Read(offset, out);
  }
  std::uint64_t Furthest() const { return furthest_; }

 private:
  MemorySource inner_;
  std::uint64_t furthest_ = 0;
};

TEST_F(AvifTools, ReadsNoFurtherThanTheFirstPicture) {
  const QByteArray file = Encode({Source(true, false)}, {"-y", "420"});
  ASSERT_FALSE(file.isEmpty());
  // Whatever follows is never asked for, let alone parsed.
  const QByteArray padded = file + QByteArray(256 * 1024, '\xff');
  CountingSource source(Bytes(padded));
  PictureSink sink(LoadControl{});
  DecodeAvif(source, sink);
  const LoadResult result = sink.Finish();
  EXPECT_EQ(result.raster.Width(), kWidth);
  EXPECT_GT(source.Furthest(), 0u);
  EXPECT_LE(source.Furthest(), static_cast<std::uint64_t>(file.size()));
}

TEST_F(AvifTools, SequenceReadsOnlyItsFirstFrame) {
  const QByteArray one = Encode({Source(false, false)}, {"--lossless"});
  const QByteArray two = Encode({Source(false, false), Source(false, false, true)}, {"--lossless"});
  ASSERT_FALSE(one.isEmpty());
  ASSERT_FALSE(two.isEmpty());
  CountingSource source(Bytes(two));
  PictureSink sink(LoadControl{});
  DecodeAvif(source, sink);
  // The second frame, coded much like the first, is at least a third of
  // what the two take; it is not read.
  EXPECT_LT(source.Furthest(), static_cast<std::uint64_t>(two.size() - one.size() / 3));
}

TEST_F(AvifTools, StopsBetweenBandsWhenAbandoned) {
  const QByteArray file = Encode({Source(false, false)}, {"-y", "420"});
  ASSERT_FALSE(file.isEmpty());
  int asked = 0;
  LoadControl control;
  control.carryOn = [&asked] { return ++asked < 2; };
  try {
    DecodeBytes(PictureKind::Avif, Bytes(file), "\"test\"", control);
    FAIL() << "the abandoned decode finished";
  } catch (const platform::PlatformError& e) {
    EXPECT_NE(std::string(e.what()).find("abandoned"), std::string::npos) << e.what();
  }
  EXPECT_EQ(asked, 2);
}

}  // namespace
}  // namespace morlinde::load
