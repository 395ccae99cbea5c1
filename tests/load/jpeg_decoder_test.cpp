// SPDX-License-Identifier: GPL-3.0-or-later
#include <QByteArray>
#include <QColorSpace>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "byte_source.h"
#include "decode_limits.h"
#include "errors.h"
#include "jpeg_segments.h"
#include "jpeg_test_files.h"
#include "load_picture.h"
#include "load_test_support.h"
#include "picture_files.h"

namespace morlinde::load {
namespace {

namespace testing = imageio::testing;
using load::support::Loaded;
using load::support::MaxChannelDifference;
using load::support::PixelDifference;
using load::support::ReadByToolkit;

QImage DecodeJpeg(std::span<const std::uint8_t> bytes) { return Loaded(imageio::PictureKind::Jpeg, bytes); }

using testing::EncodeJpeg;
using testing::JpegColours;
using testing::JpegRecipe;

using testing::Bytes;

QByteArray Recipe(JpegRecipe recipe) { return EncodeJpeg(recipe); }

// A smooth picture carrying the colour profile of space, as the toolkit's
// writer stores it.
QByteArray WrittenWithProfile(QColorSpace::NamedColorSpace space) {
  QImage image = testing::PatternImage(40, 24);
  image.setColorSpace(QColorSpace(space));
  return testing::Encode(image, "jpeg");
}

// The Adobe RGB profile split into two pieces, in order.
QByteArray ProfileInTwoPieces() {
  const QByteArray profile = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
  const qsizetype half = profile.size() / 2;
  QByteArray jpeg = EncodeJpeg({});
  jpeg = testing::WithSegment(jpeg, 0xe2, testing::IccPiece(2, 2, profile.mid(half)));
  return testing::WithSegment(jpeg, 0xe2, testing::IccPiece(1, 2, profile.left(half)));
}

QByteArray Oriented(int orientation, bool little_endian) {
  // Wider than tall and not a multiple of the block size, so that every
  // turn and mirror moves edge pixels somewhere else.
  return testing::WithSegment(EncodeJpeg({.width = 21, .height = 13, .h_samp = 1, .v_samp = 1}), 0xe1,
                              testing::ExifPayload(orientation, little_endian));
}

// ---- Valid files: the same pixels as the toolkit's reader ------------------

struct ValidCase {
  const char* label;
  std::function<QByteArray()> make;
};

void PrintTo(const ValidCase& row, std::ostream* os) { *os << row.label; }

class JpegMatchesToolkitTest : public ::testing::TestWithParam<ValidCase> {};

// The same pixels; where a profile is converted, lcms2's result within one
// level of the toolkit's conversion.
TEST_P(JpegMatchesToolkitTest, SamePixelsAndSize) {
  const QByteArray file = GetParam().make();
  const QImage ours = DecodeJpeg(Bytes(file));
  const QImage theirs = ReadByToolkit(Bytes(file), "jpeg");
  ASSERT_FALSE(theirs.isNull());
  if (std::string(GetParam().label).rfind("profile_", 0) == 0) {
    EXPECT_EQ(ours.size(), theirs.size());
    EXPECT_LE(MaxChannelDifference(ours, theirs), 1);
    const QImage unconverted = DecodeJpeg(Bytes(testing::Encode(testing::PatternImage(40, 24), "jpeg")));
    if (unconverted.size() == ours.size()) {
      EXPECT_GT(MaxChannelDifference(ours, unconverted), 0) << "the profile was not applied";
    }
  } else {
    EXPECT_EQ(PixelDifference(ours, theirs), "");
  }
}

const ValidCase kValidCases[] = {
    {"written_by_the_toolkit", [] { return testing::Encode(testing::PatternImage(45, 31), "jpeg"); }},
    {"baseline_420", [] { return Recipe({}); }},
    {"baseline_422", [] { return Recipe({.h_samp = 2, .v_samp = 1}); }},
    {"baseline_440", [] { return Recipe({.h_samp = 1, .v_samp = 2}); }},
    {"baseline_444", [] { return Recipe({.h_samp = 1, .v_samp = 1}); }},
    {"one_pixel", [] { return Recipe({.width = 1, .height = 1}); }},
    {"one_row", [] { return Recipe({.width = 70, .height = 1}); }},
    {"one_column", [] { return Recipe({.width = 1, .height = 50}); }},
    {"low_quality", [] { return Recipe({.quality = 20}); }},
    {"grey", [] { return Recipe({.colours = JpegColours::kGrey, .h_samp = 1, .v_samp = 1}); }},
    {"rgb_without_transform", [] { return Recipe({.colours = JpegColours::kRgb, .h_samp = 1, .v_samp = 1}); }},
    {"adobe_cmyk", [] { return Recipe({.colours = JpegColours::kCmyk, .h_samp = 1, .v_samp = 1}); }},
    {"adobe_ycck_420", [] { return Recipe({.colours = JpegColours::kYcck}); }},
    {"progressive_420", [] { return Recipe({.progressive = true}); }},
    {"progressive_grey", [] { return Recipe({.colours = JpegColours::kGrey, .progressive = true}); }},
    {"progressive_cmyk", [] { return Recipe({.colours = JpegColours::kCmyk, .progressive = true}); }},
    {"restart_every_block", [] { return Recipe({.restart_blocks = 1}); }},
    {"restart_every_third_block", [] { return Recipe({.width = 75, .restart_blocks = 3}); }},
    {"arithmetic_baseline", [] { return Recipe({.arithmetic = true}); }},
    {"arithmetic_progressive", [] { return Recipe({.progressive = true, .arithmetic = true}); }},
    {"as_many_scans_as_allowed", [] { return Recipe({.scans = kMaxJpegScans}); }},
    {"profile_adobe_rgb", [] { return WrittenWithProfile(QColorSpace::AdobeRgb); }},
    {"profile_display_p3", [] { return WrittenWithProfile(QColorSpace::DisplayP3); }},
    {"profile_in_two_pieces", ProfileInTwoPieces},
    {"exif_1_as_stored", [] { return Oriented(1, false); }},
    {"exif_2_mirrored", [] { return Oriented(2, false); }},
    {"exif_3_half_turn", [] { return Oriented(3, true); }},
    {"exif_4_flipped", [] { return Oriented(4, true); }},
    {"exif_5_transposed", [] { return Oriented(5, false); }},
    {"exif_6_quarter_turn", [] { return Oriented(6, true); }},
    {"exif_7_transversed", [] { return Oriented(7, true); }},
    {"exif_8_three_quarter_turn", [] { return Oriented(8, false); }},
    {"exif_on_grey",
     [] { return testing::WithSegment(Recipe({.colours = JpegColours::kGrey}), 0xe1, testing::ExifPayload(6, true)); }},
    {"exif_out_of_range_ignored", [] { return Oriented(9, true); }},
};

INSTANTIATE_TEST_SUITE_P(Variants, JpegMatchesToolkitTest, ::testing::ValuesIn(kValidCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(JpegDecoderTest, AnInvalidProfileIsIgnored) {
  const QByteArray file = testing::WithSegment(Recipe({}), 0xe2, testing::IccPiece(1, 1, QByteArray(600, 'x')));
  const QImage ours = DecodeJpeg(Bytes(file));
  EXPECT_EQ(PixelDifference(ours, DecodeJpeg(Bytes(Recipe({})))), "");
}

TEST(JpegDecoderTest, ProfilePiecesAreJoinedInNumberOrder) {
  // Stored second piece first: the toolkit's reader would join them as they
  // come and lose the profile; libjpeg's rule orders them by number.
  const QByteArray profile = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
  const qsizetype half = profile.size() / 2;
  QByteArray file = Recipe({});
  file = testing::WithSegment(file, 0xe2, testing::IccPiece(1, 2, profile.left(half)));
  file = testing::WithSegment(file, 0xe2, testing::IccPiece(2, 2, profile.mid(half)));
  EXPECT_EQ(PixelDifference(DecodeJpeg(Bytes(file)), DecodeJpeg(Bytes(ProfileInTwoPieces()))), "");
  EXPECT_GT(MaxChannelDifference(DecodeJpeg(Bytes(file)), DecodeJpeg(Bytes(Recipe({})))), 0);
}

TEST(JpegDecoderTest, ExifCountsAfterAnotherApp1Segment) {
  // Some editors write their XMP block first.  The toolkit's reader then
  // finds no orientation; the first EXIF segment counts wherever it lies.
  const QByteArray exif_only = Oriented(6, true);
  const QByteArray xmp_first =
      testing::WithSegment(exif_only, 0xe1, QByteArray("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 41));
  EXPECT_EQ(PixelDifference(DecodeJpeg(Bytes(xmp_first)), ReadByToolkit(Bytes(exif_only), "jpeg")), "");
}

// ---- A file whose data ends early ------------------------------------------

TEST(JpegDecoderTest, FileCutShortLoadsWithTheRestGrey) {
  const JpegRecipe recipe{.width = 64, .height = 64, .h_samp = 1, .v_samp = 1};
  const QByteArray whole = EncodeJpeg(recipe);
  const QByteArray cut = whole.left(whole.size() / 2);

  const QImage full = DecodeJpeg(Bytes(whole));
  const QImage part = DecodeJpeg(Bytes(cut));
  ASSERT_EQ(part.size(), full.size());
  EXPECT_EQ(PixelDifference(part, ReadByToolkit(Bytes(cut), "jpeg")), "");
  // The first row of blocks arrived whole; the last row never did.
  EXPECT_EQ(PixelDifference(part.copy(0, 0, 64, 8), full.copy(0, 0, 64, 8)), "");
  for (int y = 56; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) ASSERT_EQ(part.pixel(x, y), qRgb(128, 128, 128)) << "(" << x << ", " << y << ")";
  }
}

// ---- Refused files -----------------------------------------------------------

QByteArray GarbageAfterStart() {
  std::mt19937 random(20240611);
  QByteArray file("\xff\xd8", 2);
  for (int i = 0; i < 100000; ++i) file.append(static_cast<char>(random() % 255));  // no 0xff: never a marker
  return file;
}

// The side of a square picture just large enough that `scans` scans over it
// walk more blocks than the scan budget allows: the budget is the larger of
// the blocks always walked and the picture's blocks kMaxJpegScanPasses
// times; this aims 10 % past the first.
int SideWalkedTooOftenBy(int scans) {
  const double blocks = 1.1 * static_cast<double>(kJpegBlocksAlwaysWalked) / scans;
  return (static_cast<int>(std::sqrt(blocks)) + 1) * 8;
}

// A flat grey square padded with comments to the length the size rule asks
// of its pixels.
QByteArray FlatSquare(int side, JpegRecipe recipe) {
  recipe.width = recipe.height = side;
  recipe.colours = JpegColours::kGrey;
  recipe.flat = true;
  QByteArray file = EncodeJpeg(recipe);
  while (file.size() <= static_cast<long long>(side) * side / kJpegPixelsPerByte) {
    file = testing::WithSegment(file, 0xfe, QByteArray(60000, 'c'));
  }
  return file;
}

struct RefusedCase {
  const char* label;
  std::function<QByteArray()> make;
  std::string message_part;
};

void PrintTo(const RefusedCase& row, std::ostream* os) { *os << row.label; }

class JpegRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(JpegRefusedTest, ThrowsWithAReason) {
  const RefusedCase& c = GetParam();
  const QByteArray file = c.make();
  try {
    DecodeBytes(imageio::PictureKind::Jpeg, Bytes(file), "\"f.jpg\"");
    FAIL() << "no error";
  } catch (const platform::PlatformError& e) {
    const std::string prefix = "Cannot decode \"f.jpg\" as a JPEG picture: ";
    ASSERT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
    const std::string text = std::string(e.what()).substr(prefix.size());
    EXPECT_NE(text.find(c.message_part), std::string::npos) << text;
    EXPECT_TRUE(text[0] < 'A' || text[0] > 'Z' || text.rfind("JPEG", 0) == 0) << "starts with a capital: " << text;
  }
}

const RefusedCase kRefusedCases[] = {
    {"one_scan_too_many", [] { return Recipe({.scans = kMaxJpegScans + 1}); },
     "more than " + std::to_string(kMaxJpegScans) + " scans"},
    {"scans_walk_a_large_picture_too_often",
     [] { return FlatSquare(SideWalkedTooOftenBy(kMaxJpegScans - 10), {.scans = kMaxJpegScans - 10}); },
     "more than " + std::to_string(kMaxJpegScanPasses) + " times over"},
    {"declares_60000_square", [] { return testing::DeclaringSize(Recipe({}), 60000, 60000); }, "too large"},
    {"declares_8000_square_in_a_small_file", [] { return testing::DeclaringSize(Recipe({}), 8000, 8000); },
     "far too short for the 8000x8000 pixels"},
    {"wrong_restart_markers_throughout", testing::WrongRestartMarkers,
     "damaged in more than " + std::to_string(kMaxJpegWarnings) + " places"},
    {"garbage_after_start", GarbageAfterStart, "no image"},
    {"cut_inside_the_header", [] { return Recipe({}).left(120); }, "no image"},
    {"png_bytes", [] { return testing::Encode(testing::PatternImage(8, 8), "png"); }, "not a JPEG file"},
    {"empty", [] { return QByteArray(); }, "empty"},
    {"two_colour_channels", [] { return Recipe({.colours = JpegColours::kTwoChannels, .h_samp = 1, .v_samp = 1}); },
     "2 components"},
};

INSTANTIATE_TEST_SUITE_P(Files, JpegRefusedTest, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(JpegDecoderTest, AnOrdinaryProgressiveFileAsLargeAsARefusedOneLoads) {
  // As large as the picture of scans_walk_a_large_picture_too_often, but in
  // libjpeg's usual six scans: it is the scans' work that is refused, not
  // the size.
  const int side = SideWalkedTooOftenBy(kMaxJpegScans - 10);
  const QImage image = DecodeJpeg(Bytes(FlatSquare(side, {.progressive = true})));
  EXPECT_EQ(image.size(), QSize(side, side));
  EXPECT_EQ(image.pixel(side - 1, side - 1), qRgb(128, 128, 128));
}

// ---- Where a decode on two cores looks in the file ------------------------

using ByteList = std::vector<std::uint8_t>;

// Data of n bytes that holds no 0xff.
ByteList Data(std::size_t n) { return ByteList(n, 0x5a); }

ByteList Joined(std::initializer_list<ByteList> parts) {
  ByteList all;
  for (const ByteList& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct RestartScanCase {
  const char* label;
  std::function<ByteList()> data;  // the coded data from offset 0
  long long count;
  std::optional<std::uint64_t> after;  // just past the count-th marker, or none
};

void PrintTo(const RestartScanCase& row, std::ostream* os) { *os << row.label; }

class AfterRestartMarkerTest : public ::testing::TestWithParam<RestartScanCase> {};

TEST_P(AfterRestartMarkerTest, FindsTheMarkerOnlyWhenAllBeforeItAreInTurn) {
  const ByteList data = GetParam().data();
  MemorySource source(data);
  EXPECT_EQ(AfterRestartMarker(source, 0, GetParam().count), GetParam().after);
}

const RestartScanCase kRestartScanCases[] = {
    {"first",
     [] {
       return Joined({Data(10), {0xff, 0xd0}, Data(5)});
     },
     1, 12},
    {"second",
     [] {
       return Joined({Data(10), {0xff, 0xd0}, Data(5), {0xff, 0xd1}, Data(5)});
     },
     2, 19},
    {"stuffed_ff_is_data",
     [] {
       return Joined({{0xff, 0x00, 0xff, 0x00}, {0xff, 0xd0}});
     },
     1, 6},
    {"fill_bytes_before_the_code",
     [] {
       return Joined({Data(3), {0xff, 0xff, 0xff, 0xd0}});
     },
     1, 7},
    {"numbers_wrap_after_rst7",
     [] {
       ByteList all;
       for (int i = 0; i < 9; ++i) all = Joined({all, Data(2), {0xff, static_cast<std::uint8_t>(0xd0 + i % 8)}});
       return all;
     },
     9, 36},
    {"across_a_piece",
     [] {
       return Joined({Data(SourceCursor::kPieceBytes - 1), {0xff, 0xd0}});
     },
     1, SourceCursor::kPieceBytes + 1},
    {"fill_across_a_piece",
     [] {
       return Joined({Data(SourceCursor::kPieceBytes - 2), {0xff, 0xff, 0xff, 0xd0}});
     },
     1, SourceCursor::kPieceBytes + 2},
    {"out_of_turn",
     [] {
       return Joined({Data(4), {0xff, 0xd1}});
     },
     1, std::nullopt},
    {"one_missing",
     [] {
       return Joined({Data(4), {0xff, 0xd0}, Data(4), {0xff, 0xd2}});
     },
     2, std::nullopt},
    {"another_marker_first",
     [] {
       return Joined({Data(4), {0xff, 0xd9}, {0xff, 0xd0}});
     },
     1, std::nullopt},
    {"end_first",
     [] {
       return Joined({Data(4), {0xff, 0xd0}, Data(4)});
     },
     2, std::nullopt},
    {"ends_in_an_ff",
     [] {
       return Joined({Data(4), {0xff}});
     },
     1, std::nullopt},
    {"none_asked",
     [] {
       return Joined({Data(4), {0xff, 0xd0}});
     },
     0, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Layouts, AfterRestartMarkerTest, ::testing::ValuesIn(kRestartScanCases),
                         [](const auto& info) { return std::string(info.param.label); });

struct FrameHeightCase {
  const char* label;
  std::function<QByteArray()> make;
  bool found;  // the frame header's height, or nothing
};

void PrintTo(const FrameHeightCase& row, std::ostream* os) { *os << row.label; }

class FrameHeightAtTest : public ::testing::TestWithParam<FrameHeightCase> {};

TEST_P(FrameHeightAtTest, FindsTheFrameHeaderBeforeTheScan) {
  const QByteArray file = GetParam().make();
  MemorySource source(Bytes(file));
  const qsizetype scan = file.indexOf(QByteArray("\xff\xda", 2));
  ASSERT_GT(scan, 0);
  const std::optional<std::uint64_t> at = FrameHeightAt(source, static_cast<std::uint64_t>(scan));
  if (!GetParam().found) {
    EXPECT_EQ(at, std::nullopt);
    return;
  }
  const qsizetype frame = testing::FrameHeaderAt(file);
  ASSERT_GT(frame, 0);
  // Marker (2), length (2), precision (1).
  EXPECT_EQ(at, static_cast<std::uint64_t>(frame + 5));
}

QByteArray WithGarbageAfterStart(const QByteArray& jpeg) {
  QByteArray file = jpeg;
  return file.insert(2, "\x12\x34");
}

const FrameHeightCase kFrameHeightCases[] = {
    {"written_by_libjpeg", [] { return Recipe({}); }, true},
    {"after_an_exif_segment", [] { return testing::WithSegment(Recipe({}), 0xe1, testing::ExifPayload(6, true)); },
     true},
    // Past the first piece the reader holds, and all 0xff inside.
    {"after_comments_of_fill_bytes",
     [] {
       const QByteArray fill(40000, '\xff');
       return testing::WithSegment(testing::WithSegment(Recipe({}), 0xfe, fill), 0xfe, fill);
     },
     true},
    {"garbage_between_segments", [] { return WithGarbageAfterStart(Recipe({})); }, false},
};

INSTANTIATE_TEST_SUITE_P(Headers, FrameHeightAtTest, ::testing::ValuesIn(kFrameHeightCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace morlinde::load
