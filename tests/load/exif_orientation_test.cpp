// SPDX-License-Identifier: GPL-3.0-or-later
#include "exif_orientation.h"

#include <QImage>
#include <QTransform>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "picture_sink.h"

namespace morlinde::load {
namespace {

// ---- Reading the orientation ---------------------------------------------------

struct Entry {
  // Fields are wider than their place in the file. Tag, type and value are written as 16 bits and
  // only count as 32, and with two bytes of padding an entry takes 12 bytes.
  std::uint32_t tag, type, count, value;
};

// An EXIF payload built field by field, so that each row can break one.
struct ExifBlock {
  const char* signature = "Exif";
  // Needs at least two characters. Both are written as the byte order mark, but the first alone
  // decides how the numbers after it are laid out.
  const char* order = "MM";
  std::uint32_t magic = 42;
  // Counted from the byte order mark, not from the start of the payload. The smallest offset clear
  // of the header is 8: mark 2, magic 2, this field 4.
  std::uint32_t first_directory = 8;
  std::vector<Entry> entries;
  // Changes only the count that is written. The entries that follow are still those in the vector,
  // so the two can disagree.
  std::uint32_t declared_entries = 0xffffffff;  // the real count unless set
  // Ignored when second_directory has entries, because the real offset of that directory is
  // written instead.
  std::uint32_t next_directory = 0;
  std::vector<Entry> second_directory;  // written after the first when not empty

  std::vector<std::uint8_t> Bytes() const {
    std::vector<std::uint8_t> tiff;
    const bool little = order[0] == 'I';
    // Keeps the low 16 bits: 0x0112 becomes 01 12 in big-endian order and 12 01 in little-endian.
    const auto put16 = [&](std::uint32_t v) {
      const std::uint8_t lo = v & 0xff, hi = (v >> 8) & 0xff;
      tiff.push_back(little ? lo : hi);
      tiff.push_back(little ? hi : lo);
    };
    // The halves must be swapped as well as the bytes inside them: 8 becomes 00 00 00 08 or 08 00
    // 00 00.
    const auto put32 = [&](std::uint32_t v) {
      put16(little ? v & 0xffff : v >> 16);
      put16(little ? v >> 16 : v & 0xffff);
    };
    const auto put_directory = [&](const std::vector<Entry>& list, std::uint32_t count, std::uint32_t next) {
      put16(count);
      for (const Entry& e : list) {
        put16(e.tag);
        put16(e.type);
        put32(e.count);
        put16(e.value);  // a SHORT sits in the first two bytes of the field
        put16(0);
      }
      put32(next);
    };
    tiff.push_back(static_cast<std::uint8_t>(order[0]));
    tiff.push_back(static_cast<std::uint8_t>(order[1]));
    put16(magic);
    // The zero padding after this reaches the chosen offset but stops at 64 bytes, so an offset of
    // 4000 or 0xfffffffe points past the end without a huge buffer. An offset below 8 adds no
    // padding, and the directory still lands at 8.
    put32(first_directory);
    while (tiff.size() < first_directory && tiff.size() < 64) tiff.push_back(0);
    const std::uint32_t count =
        declared_entries == 0xffffffff ? static_cast<std::uint32_t>(entries.size()) : declared_entries;
    // Skips the count (2), the entries actually written (12 each) and the next-directory field
    // (4). With one entry and the directory at 8, this is 8 + 2 + 12 + 4 = 26.
    const std::uint32_t second_at = static_cast<std::uint32_t>(tiff.size() + 2 + 12 * entries.size() + 4);
    put_directory(entries, count, second_directory.empty() ? next_directory : second_at);
    if (!second_directory.empty()) put_directory(second_directory, second_directory.size(), 0);
    // The terminating zero of the string is not copied, so the two zeros pushed next complete the
    // six-byte signature.
    std::vector<std::uint8_t> payload(signature, signature + std::char_traits<char>::length(signature));
    payload.push_back(0);
    payload.push_back(0);
    payload.insert(payload.end(), tiff.begin(), tiff.end());
    return payload;
  }
};

constexpr std::uint32_t kOrientation = 0x0112;
constexpr std::uint32_t kShort = 3;
constexpr std::uint32_t kLong = 4;
const Entry kWidthEntry{0x0100, kShort, 1, 640};

// The orientation entry is at index 1, and the rows that break its value, type or count rely on
// that position.
ExifBlock Holding(std::uint32_t value, const char* order = "MM") {
  ExifBlock block;
  block.order = order;
  block.entries = {kWidthEntry, {kOrientation, kShort, 1, value}, {0x0101, kShort, 1, 480}};
  return block;
}

struct ReadCase {
  std::string label;
  std::vector<std::uint8_t> payload;
  int expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReadCase. Failures then show the label instead of a dump of the payload bytes.
void PrintTo(const ReadCase& row, std::ostream* os) { *os << row.label; }

class ExifOrientationReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ExifOrientationReadTest, ReadsTheFirstDirectoryEntry) {
  EXPECT_EQ(ExifOrientation(GetParam().payload), GetParam().expected);
}

std::vector<ReadCase> ReadCases() {
  std::vector<ReadCase> cases;
  for (int value = 1; value <= 8; ++value) {
    cases.push_back({"big_endian_" + std::to_string(value), Holding(value).Bytes(), value});
    cases.push_back({"little_endian_" + std::to_string(value), Holding(value, "II").Bytes(), value});
  }
  // Each row starts from a valid big-endian block holding 6 and changes one aspect. An expected 0
  // therefore shows that the change itself made the reader give up the 6.
  const auto with = [](const char* label, auto change, int expected) {
    ExifBlock block = Holding(6);
    change(block);
    return ReadCase{label, block.Bytes(), expected};
  };
  cases.push_back(with(
      "directory_further_on", [](ExifBlock& b) { b.first_directory = 40; }, 6));
  cases.push_back(with(
      "first_of_two_entries_counts",
      [](ExifBlock& b) {
        b.entries.push_back({kOrientation, kShort, 1, 3});
      },
      6));
  cases.push_back(with(
      "no_orientation_entry", [](ExifBlock& b) { b.entries = {kWidthEntry}; }, 0));
  cases.push_back(with(
      "no_entries", [](ExifBlock& b) { b.entries.clear(); }, 0));
  // The copy has to be taken before entries is replaced, or the orientation would be lost from
  // both directories.
  cases.push_back(with(
      "only_in_the_second_directory",
      [](ExifBlock& b) {
        b.second_directory = b.entries;
        b.entries = {kWidthEntry};
      },
      0));
  cases.push_back(with(
      "value_0", [](ExifBlock& b) { b.entries[1].value = 0; }, 0));
  cases.push_back(with(
      "value_9", [](ExifBlock& b) { b.entries[1].value = 9; }, 0));
  // Only the type changes. The value bytes stay 00 06 00 00, so a reader that skipped the type
  // check would still return 6.
  cases.push_back(with(
      "stored_as_long", [](ExifBlock& b) { b.entries[1].type = kLong; }, 0));
  cases.push_back(with(
      "two_values", [](ExifBlock& b) { b.entries[1].count = 2; }, 0));
  cases.push_back(with(
      "not_exif_signature", [](ExifBlock& b) { b.signature = "Exig"; }, 0));
  // The first letter is still M, so all numbers stay big-endian and the mark is the only thing
  // wrong.
  cases.push_back(with(
      "unknown_byte_order", [](ExifBlock& b) { b.order = "MI"; }, 0));
  cases.push_back(with(
      "wrong_magic", [](ExifBlock& b) { b.magic = 43; }, 0));
  cases.push_back(with(
      "directory_inside_the_header", [](ExifBlock& b) { b.first_directory = 4; }, 0));
  cases.push_back(with(
      "directory_past_the_end", [](ExifBlock& b) { b.first_directory = 4000; }, 0));
  // Adding the two-byte entry count to this offset wraps to 0 in 32 bits, so a bounds check done
  // on such a sum would wrongly pass.
  cases.push_back(with(
      "directory_offset_near_4_gb", [](ExifBlock& b) { b.first_directory = 0xfffffffe; }, 0));
  // 65535 entries would need 786420 bytes, but one is present. The reader has to stop at the end
  // of the payload.
  cases.push_back(with(
      "entry_count_past_the_end",
      [](ExifBlock& b) {
        b.entries = {kWidthEntry};
        b.declared_entries = 0xffff;
      },
      0));
  cases.push_back({"empty", {}, 0});
  cases.push_back({"signature_only", {'E', 'x', 'i', 'f', 0, 0}, 0});
  return cases;
}

// Labels become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Payloads, ExifOrientationReadTest, ::testing::ValuesIn(ReadCases()),
                         [](const auto& info) { return info.param.label; });

TEST(ExifOrientationTest, APayloadCutShortGivesTheValueOnlyOnceItsEntryIsWhole) {
  // Signature (6), header (8), entry count (2), the width entry (12), then
  // the orientation entry (12): whole from 40 bytes on.
  constexpr std::size_t kEntryEnd = 6 + 8 + 2 + 12 + 12;
  // 56 bytes in full. The value itself lies in bytes 36 and 37, so cuts to 38 and 39 bytes already
  // contain it and must still give 0.
  const std::vector<std::uint8_t> whole = Holding(7).Bytes();
  for (std::size_t size = 0; size <= whole.size(); ++size) {
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_EQ(ExifOrientation(cut), size >= kEntryEnd ? 7 : 0) << size << " bytes";
  }
}

// ---- Turning the picture --------------------------------------------------------

// The toolkit's own operations for each orientation: the reference.
QImage TurnedByToolkit(const QImage& image, int orientation) {
  // Clockwise on screen, since the y axis of an image points down.
  const QTransform quarter = QTransform().rotate(90);
  switch (orientation) {
    case 2:
      return image.mirrored(true, false);
    case 3:
      return image.mirrored(true, true);
    case 4:
      return image.mirrored(false, true);
    // The mirror comes before the turn, and the order matters. Here (x, y) goes to (x, h-1-y) and
    // then to (y, x), a plain transpose. Orientations 5 to 8 all swap width and height.
    case 5:
      return image.mirrored(false, true).transformed(quarter);
    case 6:
      return image.transformed(quarter);
    case 7:
      return image.mirrored(true, false).transformed(quarter);
    case 8:
      return image.transformed(QTransform().rotate(270));
    default:
      return image;
  }
}

struct TurnCase {
  std::string label;
  QImage::Format format;
  int width, height;
  int orientation;
};

void PrintTo(const TurnCase& row, std::ostream* os) { *os << row.label; }

class ExifTurnTest : public ::testing::TestWithParam<TurnCase> {};

TEST_P(ExifTurnTest, MatchesTheToolkitsMirrorsAndTurns) {
  const TurnCase& c = GetParam();
  // Every pixel its own colour, so that any misplaced one shows.
  QImage image(c.width, c.height, QImage::Format_RGB32);
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) image.setPixel(x, y, qRgb(x * 2 % 256, y * 3 % 256, (x + y * c.width) % 251));
  }
  // Done before the reference is computed, so that any colour lost in the conversion, as with
  // grey, is lost on both sides of the comparison.
  image = image.convertToFormat(c.format);

  // The rows as stored go through the sink, which turns them as it places them.
  const bool grey = c.format == QImage::Format_Grayscale8;
  // An RGB32 source also becomes three-byte BGR here, to match the layout announced to the sink.
  const QImage stored = image.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_BGR888);
  PictureSink sink(LoadControl{});
  // Width and height are those of the stored rows, before turning.
  sink.Begin({.width = c.width,
              .height = c.height,
              .layout = grey ? PixelLayout::Grey8 : PixelLayout::Bgr8,
              .orientation = c.orientation,
              .colour = {}});
  for (int y = 0; y < c.height; ++y) {
    // Copies only the pixel bytes, because QImage pads its rows to four bytes: a grey row 9 pixels
    // wide occupies 12.
    std::memcpy(sink.Row(y), stored.constScanLine(y), static_cast<std::size_t>(c.width) * (grey ? 1 : 3));
    sink.RowDone(y);
  }
  const LoadResult ours = sink.Finish();
  const QImage expected = TurnedByToolkit(image, c.orientation);
  // The sizes are asserted first because the loops below index our raster by the expected size. A
  // 150 x 70 picture with orientation 6 must come out as 70 x 150.
  ASSERT_EQ(ours.raster.Width(), expected.width());
  ASSERT_EQ(ours.raster.Height(), expected.height());
  for (int y = 0; y < expected.height(); ++y) {
    for (int x = 0; x < expected.width(); ++x) {
      // The result is read as three bytes per pixel, blue first, for grey input too.
      const std::uint8_t* p = ours.raster.ScanLine(y) + 3 * x;
      ASSERT_EQ(qRgb(p[2], p[1], p[0]), expected.pixel(x, y)) << "(" << x << ", " << y << ")";
    }
  }
}

std::vector<TurnCase> TurnCases() {
  // The 9 x 5 shape fits inside one tile, while 3 x 130 is far narrower than a tile but crosses
  // two tile borders in height (64 + 64 + 2), which a quarter turn moves to the width.
  struct Shape {
    const char* name;
    QImage::Format format;
    int width, height;
  };
  // 150 x 70 spans more than one 64-pixel tile both ways, with partial tiles.
  const Shape shapes[] = {{"bgr_150x70", QImage::Format_BGR888, 150, 70},
                          {"grey_9x5", QImage::Format_Grayscale8, 9, 5},
                          {"rgb32_3x130", QImage::Format_RGB32, 3, 130}};
  std::vector<TurnCase> cases;
  for (const Shape& s : shapes) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
      cases.push_back(
          {std::string(s.name) + "_" + std::to_string(orientation), s.format, s.width, s.height, orientation});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Orientations, ExifTurnTest, ::testing::ValuesIn(TurnCases()),
                         [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace morlinde::load
