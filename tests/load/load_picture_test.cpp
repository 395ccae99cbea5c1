// SPDX-License-Identifier: GPL-3.0-or-later
#include "load_picture.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "errors.h"
#include "picture_files.h"
#include "picture_kind.h"
#include "raster_image.h"

namespace morlinde::imageio {
namespace {

using testing::Bgr;
using testing::BgrText;
using testing::Encode;
using testing::PixelAt;
using testing::WriteBytes;

// Writes small pictures, encoded from images or put together byte by byte, into a temporary
// directory and loads them by the kind their names give. The loaded raster is then compared with
// the source image or with pixels worked out by hand. Two parameterised fixtures build on this
// one: one for files that must decode, one for files that must be refused. The refusal tests fill
// a raster beforehand and check that the error leaves it alone. The last tests call the loader or
// the image conversions directly, without the fixture.
class LoaderTest : public ::testing::Test {
 protected:
  QString PathOf(const QString& name) const { return dir_.filePath(name); }

  // Loads by the extension rule, as every entry point does.
  void Load(const QString& path, Raster24& out) const {
    // The assignment happens only after LoadPicture has returned, so an exception leaves out
    // untouched; the refusal tests depend on that order. The kind is taken from the UTF-8 name,
    // while the file is opened by its name in the file system's encoding.
    out = load::LoadPicture(KindForPath(path.toStdString()), QFile::encodeName(path).toStdString()).raster;
  }

  // Deleted with its contents when the fixture goes, so file names may repeat from test to test.
  QTemporaryDir dir_;
};

// ---- Every kind, by the decoder its extension names -------------------------

QImage SmoothImage() {
  // Neighbouring pixels differ by at most 6 in a channel, which keeps JPEG losses small. The
  // formulas stay in range without clamping: red runs from 40 to 195, green from 60 to 198, blue
  // from 200 down to 61. A larger size would need smaller steps.
  QImage image(32, 24, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(40 + 5 * x, 60 + 6 * y, 200 - 3 * x - 2 * y));
  }
  return image;
}

QImage IndexedImage() {
  QImage image(7, 5, QImage::Format_Indexed8);
  image.setColorTable({qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(10, 20, 250), qRgb(255, 255, 255)});
  for (int y = 0; y < image.height(); ++y) {
    // Each row starts two palette entries further on: row 0 holds 0 1 2 3 0 1 2 and row 1 holds 2
    // 3 0 1 2 3 0. All four colours occur in every row.
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, static_cast<uint>((x + 2 * y) % 4));
  }
  return image;
}

// RGBX64 keeps 16 bits a channel, so the encoded file makes the loader reduce samples to the
// raster's 8 bits.
QImage DeepImage() { return testing::PatternImage(9, 7).convertToFormat(QImage::Format_RGBX64); }
QImage GreyImage() { return testing::PatternImage(9, 7).convertToFormat(QImage::Format_Grayscale8); }

struct KindLoadCase {
  const char* label;
  const char* file_name;
  const char* format;
  // Called inside the test body, so the table holds no images and none are built during static
  // initialisation.
  std::function<QImage()> make;
  int tolerance;  // largest channel difference a lossy coder may cause
};

class LoadKindTest : public LoaderTest, public ::testing::WithParamInterface<KindLoadCase> {};

// The encoder is picked by the case's format, the decoder by the file name alone, so names such as
// PHOTO.JPG and Photo.Png also check that the extension's case does not matter.
TEST_P(LoadKindTest, DecodesIntoBlueGreenRedRows) {
  const KindLoadCase& c = GetParam();
  const QImage image = c.make();
  const QString path = PathOf(c.file_name);
  WriteBytes(path, Encode(image, c.format));

  Raster24 bmp0;
  Load(path, bmp0);
  // These stop the test on a wrong size, so pixels of pictures with different sizes are never
  // compared.
  ASSERT_EQ(bmp0.Width(), image.width());
  ASSERT_EQ(bmp0.Height(), image.height());
  EXPECT_LE(testing::MaxChannelDifference(bmp0, image), c.tolerance);
}

// Only the JPEG row allows a difference, since the other formats are lossless. Labels become parts
// of test names, so they must be unique and hold only letters, digits and underscores.
const KindLoadCase kKindLoadCases[] = {
    {"bmp", "photo.bmp", "bmp", [] { return testing::PatternImage(13, 9); }, 0},
    {"bmp_indexed", "palette.BMP", "bmp", IndexedImage, 0},
    {"jpeg_upper_case", "PHOTO.JPG", "jpeg", SmoothImage, 6},
    {"tiff", "scan.tif", "tiff", [] { return testing::PatternImage(13, 9); }, 0},
    {"png_mixed_case", "Photo.Png", "png", [] { return testing::PatternImage(13, 9); }, 0},
    {"png_16_bit", "deep.png", "png", DeepImage, 0},
    {"png_grey", "grey.png", "png", GreyImage, 0},
};

INSTANTIATE_TEST_SUITE_P(Kinds, LoadKindTest, ::testing::ValuesIn(kKindLoadCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(LoaderPlugins, TiffReaderIsInstalled) {
  EXPECT_TRUE(QImageReader::supportedImageFormats().contains("tiff")) << "install qt6-image-formats-plugins for TIFF";
}

// ---- GIF: first frame, palette, transparency ---------------------------------

// A 2 x 1 GIF: a red and a blue pixel from a two-colour palette; with
// transparent_red the red entry is marked transparent.
QByteArray TwoPixelGif(bool transparent_red) {
  QByteArray gif("GIF89a");
  // The explicit lengths are needed here and below because the data contains zero bytes, at which
  // a plain C string would end.
  gif.append("\x02\x00\x01\x00\x80\x00\x00", 7);                           // 2 x 1, global palette of 2
  gif.append("\xff\x00\x00\x00\x00\xff", 6);                               // red, blue
  // A graphic control block applies to the image that follows it, so it has to be added before the
  // image descriptor.
  if (transparent_red) gif.append("\x21\xf9\x04\x01\x00\x00\x00\x00", 8);  // index 0 transparent
  gif.append("\x2c\x00\x00\x00\x00\x02\x00\x01\x00\x00", 10);
  // LZW, 3-bit codes: clear (4), 0, 1, end (5).
  gif.append("\x02\x02\x44\x0a\x00", 5);
  // The four LZW codes above are packed lowest bits first: 4 + (0 << 3) + (1 << 6) + (5 << 9) =
  // 0x0a44, stored as 44 0a. This last byte is the GIF trailer.
  gif.append("\x3b", 1);
  return gif;
}

TEST_F(LoaderTest, GifPaletteIsExpanded) {
  WriteBytes(PathOf("two.gif"), TwoPixelGif(false));
  Raster24 bmp0;
  Load(PathOf("two.gif"), bmp0);
  ASSERT_EQ(bmp0.Width(), 2);
  ASSERT_EQ(bmp0.Height(), 1);
  // Bgr lists blue first, so the red pixel is {0, 0, 255}.
  EXPECT_EQ(PixelAt(bmp0, 0, 0), (Bgr{0, 0, 255}));
  EXPECT_EQ(PixelAt(bmp0, 1, 0), (Bgr{255, 0, 0}));
}

TEST_F(LoaderTest, TransparentPixelsLieOnWhite) {
  WriteBytes(PathOf("hole.gif"), TwoPixelGif(true));
  Raster24 gif;
  Load(PathOf("hole.gif"), gif);
  EXPECT_EQ(PixelAt(gif, 0, 0), (Bgr{255, 255, 255}));
  EXPECT_EQ(PixelAt(gif, 1, 0), (Bgr{255, 0, 0}));

  QImage image(3, 1, QImage::Format_ARGB32);
  // Colour hidden under zero alpha: a loader that merely dropped the alpha channel would give red
  // here instead of white.
  image.setPixel(0, 0, qRgba(255, 0, 0, 0));    // fully transparent red
  image.setPixel(1, 0, qRgba(0, 0, 255, 255));  // opaque blue
  image.setPixel(2, 0, qRgba(0, 0, 0, 128));    // half-transparent black
  WriteBytes(PathOf("alpha.png"), Encode(image, "png"));
  Raster24 png;
  Load(PathOf("alpha.png"), png);
  EXPECT_EQ(PixelAt(png, 0, 0), (Bgr{255, 255, 255}));
  EXPECT_EQ(PixelAt(png, 1, 0), (Bgr{255, 0, 0}));
  // Black at alpha 128 over white leaves 255 - 128 = 127 in each channel; one level either way is
  // allowed for rounding.
  const Bgr half = PixelAt(png, 2, 0);
  EXPECT_NEAR(half.g, 127, 1) << BgrText(half);
  EXPECT_TRUE(half.b == half.g && half.g == half.r) << BgrText(half);
}

// ---- Orientation and colour ---------------------------------------------------

// An APP1 segment holding only the EXIF orientation tag (big-endian TIFF).
QByteArray ExifOrientationSegment(quint16 orientation) {
  // The length counts itself but not the marker: 2 + 6 + 8 + 2 + 8 + 2 + 2 + 4 = 34. It has to
  // change with any field added below.
  QByteArray app1("\xff\xe1\x00\x22", 4);  // marker, length 34
  app1.append("Exif\0\0", 6);
  app1.append("MM\x00\x2a\x00\x00\x00\x08", 8);        // TIFF header, IFD at 8
  app1.append("\x00\x01", 2);                          // one entry
  app1.append("\x01\x12\x00\x03\x00\x00\x00\x01", 8);  // Orientation, SHORT, 1 value
  // A SHORT lies at the start of its four-byte value field, high byte first: orientation 6 becomes
  // 00 06, and the two zero bytes after it fill the field.
  app1.append(static_cast<char>(orientation >> 8)).append(static_cast<char>(orientation & 0xff));
  app1.append("\x00\x00", 2);
  app1.append("\x00\x00\x00\x00", 4);  // no next IFD
  return app1;
}

TEST_F(LoaderTest, ExifRotatedJpegComesOutUpright) {
  // Stored 16 x 8, left half red and right half blue; orientation 6 asks for
  // a quarter turn clockwise, so upright it is 8 x 16, red above blue.
  QImage stored(16, 8, QImage::Format_RGB32);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) stored.setPixel(x, y, x < 8 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
  }
  QByteArray jpeg = Encode(stored, "jpeg");
  ASSERT_EQ(jpeg.left(2), QByteArray("\xff\xd8", 2));
  // Offset 2 is just behind the start-of-image marker checked above; metadata segments have to
  // come before the coded picture data.
  jpeg.insert(2, ExifOrientationSegment(6));
  WriteBytes(PathOf("portrait.jpg"), jpeg);

  Raster24 bmp0;
  Load(PathOf("portrait.jpg"), bmp0);
  ASSERT_EQ(bmp0.Width(), 8);
  ASSERT_EQ(bmp0.Height(), 16);
  // Rows 3 and 12 lie well away from the colour edge at row 8, where JPEG blurs red into blue. For
  // the same reason the checks are thresholds and not exact values.
  const Bgr top = PixelAt(bmp0, 4, 3);
  const Bgr bottom = PixelAt(bmp0, 4, 12);
  EXPECT_TRUE(top.r > 200 && top.b < 60) << "top " << BgrText(top);
  EXPECT_TRUE(bottom.b > 200 && bottom.r < 60) << "bottom " << BgrText(bottom);
}

TEST_F(LoaderTest, EmbeddedProfileIsConvertedToSRgb) {
  // Grey 128 in linear light is about 188 in sRGB's encoding.
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(qRgb(128, 128, 128));
  // This only labels the pixels as linear and leaves the stored 128 as it is; converting them is
  // left to the loader.
  image.setColorSpace(QColorSpace(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Linear));
  WriteBytes(PathOf("linear.png"), Encode(image, "png"));

  Raster24 bmp0;
  Load(PathOf("linear.png"), bmp0);
  const Bgr p = PixelAt(bmp0, 1, 1);
  // 128 / 255 = 0.502, and 1.055 * 0.502^(1 / 2.4) - 0.055 = 0.737, which is 188 of 255. A loader
  // that ignored the profile would give 128.
  EXPECT_NEAR(p.g, 188, 2) << BgrText(p);
  EXPECT_TRUE(p.b == p.g && p.g == p.r) << BgrText(p);
}

// ---- Failures leave the picture as it was ------------------------------------

QByteArray PngChunk(const char* type, const QByteArray& data) {
  QByteArray chunk;
  const auto be32 = [&chunk](quint32 v) {
    for (int shift = 24; shift >= 0; shift -= 8) chunk.append(static_cast<char>((v >> shift) & 0xff));
  };
  // The length covers the data alone, while the checksum covers type and data. A wrong checksum
  // could get the file refused before its claimed size is looked at.
  be32(static_cast<quint32>(data.size()));
  const QByteArray body = QByteArray(type, 4) + data;
  chunk.append(body);
  be32(
      static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), static_cast<uInt>(body.size()))));
  return chunk;
}

// A valid PNG start whose header claims the given size, followed by a few
// bytes of pixel data: what a decompression bomb looks like to a reader.
QByteArray PngHeaderClaiming(quint32 width, quint32 height) {
  QByteArray ihdr;
  for (quint32 v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) ihdr.append(static_cast<char>((v >> shift) & 0xff));
  }
  ihdr.append("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  // Far less than one row of the claimed picture: at 100000 pixels a row takes 1 + 3 * 100000 =
  // 300001 bytes.
  const QByteArray zeros(64, '\0');
  // compressBound gives the worst-case size, so compress cannot run out of room; the buffer is cut
  // to the real size afterwards.
  QByteArray packed(compressBound(zeros.size()), '\0');
  uLongf packed_size = static_cast<uLongf>(packed.size());
  compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(zeros.constData()),
           static_cast<uLong>(zeros.size()));
  packed.resize(static_cast<qsizetype>(packed_size));
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + PngChunk("IDAT", packed) + PngChunk("IEND", {});
}

QByteArray ZeroWidthBmp() {
  QByteArray bmp("BM", 2);
  const auto le32 = [&bmp](quint32 v) {
    for (int i = 0; i < 4; ++i) bmp.append(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  // 14 bytes of file header, 40 of picture header and 4 of pixel data make 58.
  le32(58);
  le32(0);
  le32(54);  // file size, reserved, pixel offset
  le32(40);
  le32(0);
  le32(1);                            // header size, width 0, height 1
  bmp.append("\x01\x00\x18\x00", 4);  // one plane, 24 bits
  le32(0);
  le32(4);
  le32(2835);
  le32(2835);
  le32(0);
  le32(0);
  bmp.append("\x00\x00\x00\x00", 4);
  return bmp;
}

// A 24-bit uncompressed BMP header declaring width x height, followed by
// file_size bytes in all.
QByteArray UncompressedBmpClaiming(qint32 width, qint32 height, int file_size) {
  QByteArray bmp("BM", 2);
  const auto le32 = [&bmp](quint32 v) {
    for (int i = 0; i < 4; ++i) bmp.append(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  le32(static_cast<quint32>(file_size));
  le32(0);
  le32(54);
  le32(40);
  le32(static_cast<quint32>(width));
  le32(static_cast<quint32>(height));
  bmp.append("\x01\x00\x18\x00", 4);
  for (int i = 0; i < 6; ++i) le32(0);
  // The headers take 54 bytes, so a file_size of 2048 gets 1994 bytes of filler. The size written
  // in the header is true only if file_size is at least 54.
  bmp.append(QByteArray(file_size - bmp.size(), '\x40'));
  return bmp;
}

// Leaves a Unix socket file at path.
void BindSocket(const QString& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray name = QFile::encodeName(path);
  // Strictly less, so that a zero byte from the initialiser still ends the path.
  ASSERT_LT(static_cast<std::size_t>(name.size()), sizeof(address.sun_path));
  std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
  EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  // Closing the descriptor does not remove the name that bind created, so the socket file stays
  // for the loader to find.
  close(fd);
}

struct BadFileCase {
  const char* label;
  const char* file_name;
  std::function<void(const QString& path)> make;  // null: the file does not exist
  const char* message_part;                       // expected in the error text
};

class BadFileTest : public LoaderTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadFileTest, RaisesANamedErrorAndKeepsThePicture) {
  const BadFileCase& c = GetParam();
  const QString path = PathOf(c.file_name);
  // A fatal assertion that fails inside make returns from make only; the test itself goes on.
  if (c.make) c.make(path);

  Raster24 bmp0(3, 2);
  testing::FillPattern(bmp0);
  Raster24 before;
  // Copied before the load, because bmp0 is the raster a failed load might change.
  before.CopyFrom(bmp0);

  try {
    // Only PlatformError is caught. An exception of another type leaves the test body and is
    // reported as a failure.
    Load(path, bmp0);
    FAIL() << "no error for " << c.label;
  } catch (const platform::PlatformError& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find(path.toStdString()), std::string::npos) << text;
    EXPECT_NE(text.find(c.message_part), std::string::npos) << text;
  }
  EXPECT_TRUE(testing::SamePixels(bmp0, before));
}

// The expected text shows that a file was refused for the intended reason. In the tall BMP a row
// takes 31 * 3 = 93 bytes, padded to 96, so 8400000 rows would need 806400000 bytes against the
// 2048 present. The .psd file holds valid JPEG data, so its name alone causes the refusal.
const BadFileCase kBadFileCases[] = {
    {"missing", "gone.png", nullptr, "Cannot open"},
    {"folder_named_like_a_picture", "folder.png", [](const QString& p) { QDir().mkpath(p); }, "a folder"},
    // Special files are refused before reading: a pipe would block forever.
    {"named_pipe", "pipe.png", [](const QString& p) { ASSERT_EQ(mkfifo(QFile::encodeName(p), 0600), 0); },
     "a named pipe"},
    {"symlink_to_pipe", "link.jpg",
     [](const QString& p) {
       // The link has a picture's name and only its target is a pipe, so the loader must judge
       // what the link leads to.
       ASSERT_EQ(mkfifo(QFile::encodeName(p + ".fifo"), 0600), 0);
       ASSERT_TRUE(QFile::link(p + ".fifo", p));
     },
     "a named pipe"},
    {"socket", "socket.gif", [](const QString& p) { BindSocket(p); }, "a socket"},
    {"gif_bytes_named_tif", "fake.tif", [](const QString& p) { WriteBytes(p, TwoPixelGif(false)); },
     "as a TIFF picture"},
    {"bmp_declaring_far_more_rows_than_it_holds", "tall.bmp",
     [](const QString& p) { WriteBytes(p, UncompressedBmpClaiming(31, 8400000, 2048)); }, "far too short"},
    {"png_bytes_named_jpg", "fake.jpg",
     [](const QString& p) { WriteBytes(p, Encode(testing::PatternImage(8, 8), "png")); }, "as a JPEG picture"},
    {"truncated_png", "cut.png",
     [](const QString& p) {
       // The first half keeps the PNG signature, so the file is recognised and fails only once its
       // data runs out.
       const QByteArray png = Encode(testing::PatternImage(64, 48), "png");
       WriteBytes(p, png.left(png.size() / 2));
     },
     "Cannot decode"},
    {"garbage_bmp", "noise.bmp", [](const QString& p) { WriteBytes(p, QByteArray("BM") + QByteArray(200, '\x5a')); },
     "Cannot decode"},
    {"empty_gif", "empty.gif", [](const QString& p) { WriteBytes(p, {}); }, "Cannot decode"},
    {"garbage_tif", "noise.tif", [](const QString& p) { WriteBytes(p, QByteArray(300, '\x11')); }, "Cannot decode"},
    {"zero_width_bmp", "flat.bmp", [](const QString& p) { WriteBytes(p, ZeroWidthBmp()); }, "flat.bmp"},
    {"header_claims_100000_square", "bomb.png",
     [](const QString& p) { WriteBytes(p, PngHeaderClaiming(100000, 100000)); }, "too large"},
    {"refused_kind", "photo.psd", [](const QString& p) { WriteBytes(p, Encode(SmoothImage(), "jpeg")); },
     "not a BMP, JPEG, TIFF, GIF, PNG, WebP, AVIF, HEIF or JPEG XL"},
};

INSTANTIATE_TEST_SUITE_P(Files, BadFileTest, ::testing::ValuesIn(kBadFileCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Every input the fuzzers found to crash, hang or run slow, kept in the
// repository, still ends in a picture or an error.
TEST(FuzzRegressionTest, EveryKeptInputEndsCleanly) {
  // Counts the inputs that ended either way, with a picture or with an error.
  int decoded = 0;
  for (const auto& entry : std::filesystem::directory_iterator(MORLINDE_FUZZ_REGRESSIONS)) {
    const std::string path = entry.path().string();
    const PictureKind code = KindForPath(path);
    ASSERT_TRUE(IsFileKind(code)) << path;
    Raster24 out;
    try {
      out = load::LoadPicture(code, path).raster;
    } catch (const platform::PlatformError& e) {
      EXPECT_NE(std::string(e.what()).find(entry.path().filename().string()), std::string::npos) << e.what();
    }
    ++decoded;
  }
  // An empty directory would skip the loop and pass without testing anything; this makes it fail.
  EXPECT_GT(decoded, 0);
}

TEST(ImageToRasterTest, EmptyPictureIsRefusedAndKeepsTheRaster) {
  Raster24 out(2, 2);
  testing::FillPattern(out);
  Raster24 before;
  before.CopyFrom(out);
  // Qt makes a null image of a zero width as well, so both entries arrive without pixel data.
  for (const QImage& empty : {QImage(), QImage(0, 5, QImage::Format_RGB32)}) {
    try {
      out = ImageToRaster(empty, 1).raster;
      FAIL() << "an empty picture was accepted";
    } catch (const platform::PlatformError& e) {
      EXPECT_NE(std::string(e.what()).find("no pixels"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(testing::SamePixels(out, before));
  }
}

// ---- Raster and image views ---------------------------------------------------

TEST(RasterToImageTest, SharesThePixelsAndRoundTrips) {
  Raster24 raster(7, 3);  // 21 bytes a row, padded to 24
  testing::FillPattern(raster);
  const QImage view = RasterToImage(raster);
  ASSERT_EQ(view.format(), QImage::Format_BGR888);
  // Equal addresses show that the image borrows the raster's memory, so the raster has to outlive
  // the view.
  EXPECT_EQ(view.constBits(), raster.Bits());
  // A pixel below the first row also checks the row stride: it starts at byte 24 + 2 * 3 = 30,
  // where unpadded rows would put it at 27.
  EXPECT_EQ(view.pixel(2, 1), qRgb(PixelAt(raster, 2, 1).r, PixelAt(raster, 2, 1).g, PixelAt(raster, 2, 1).b));

  Raster24 back;
  back = ImageToRaster(view, 1).raster;
  EXPECT_TRUE(testing::SamePixels(back, raster));
  EXPECT_TRUE(RasterToImage(Raster24()).isNull());
}

}  // namespace
}  // namespace morlinde::imageio
