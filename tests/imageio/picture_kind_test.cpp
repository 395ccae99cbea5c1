#include "picture_kind.h"

#include <gtest/gtest.h>
#include <ostream>

#include <string>

namespace morlinde::imageio {
namespace {

struct KindCase {
  const char* label;
  const char* path;
  int code;
};

// Rows print as their label when a case fails.
void PrintTo(const KindCase& row, std::ostream* os) { *os << row.label; }

class KindCodeTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(KindCodeTest, ExtensionDecidesTheKind) {
  EXPECT_EQ(KindCodeForPath(GetParam().path), GetParam().code) << GetParam().path;
}

const KindCase kKindCases[] = {
    {"bmp", "/pics/photo.bmp", kBmp},
    {"upper_jpg", "/pics/PHOTO.JPG", kJpeg},
    {"mixed_png", "Photo.Png", kPng},
    {"tif", "scan.tif", kTiff},
    {"gif", "anim.GIF", kGif},
    {"last_dot_counts", "archive.tar.png", kPng},
    {"jpeg_refused", "photo.jpeg", kRefused},
    {"tiff_refused", "scan.tiff", kRefused},
    {"no_extension", "picture", kRefused},
    {"dot_in_folder_only", "/pics/holiday.png/picture", kRefused},
    {"trailing_dot", "picture.", kRefused},
    {"empty", "", kRefused},
};

INSTANTIATE_TEST_SUITE_P(Paths, KindCodeTest, ::testing::ValuesIn(kKindCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace morlinde::imageio
