#include "picture_kind.h"

#include <gtest/gtest.h>
#include <ostream>

#include <string>

namespace morlinde::imageio {
namespace {

struct KindCase {
  const char* label;
  const char* path;
  PictureKind code;
};

// Rows print as their label when a case fails.
void PrintTo(const KindCase& row, std::ostream* os) { *os << row.label; }

class KindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(KindTest, ExtensionDecidesTheKind) {
  EXPECT_TRUE(KindForPath(GetParam().path) == GetParam().code) << GetParam().path;
}

const KindCase kKindCases[] = {
    {"bmp", "/pics/photo.bmp", PictureKind::Bmp},
    {"upper_jpg", "/pics/PHOTO.JPG", PictureKind::Jpeg},
    {"mixed_png", "Photo.Png", PictureKind::Png},
    {"tif", "scan.tif", PictureKind::Tiff},
    {"gif", "anim.GIF", PictureKind::Gif},
    {"last_dot_counts", "archive.tar.png", PictureKind::Png},
    {"jpeg_refused", "photo.jpeg", PictureKind::Refused},
    {"tiff_refused", "scan.tiff", PictureKind::Refused},
    {"no_extension", "picture", PictureKind::Refused},
    {"dot_in_folder_only", "/pics/holiday.png/picture", PictureKind::Refused},
    {"trailing_dot", "picture.", PictureKind::Refused},
    {"empty", "", PictureKind::Refused},
};

INSTANTIATE_TEST_SUITE_P(Paths, KindTest, ::testing::ValuesIn(kKindCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace morlinde::imageio
