// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture_kind.h"

#include <gtest/gtest.h>
#include <ostream>

#include <string>

namespace morlinde::imageio {
namespace {

// Checks how a path's extension picks the picture kind, and which kinds may be saved. Each table
// row gives a path and the kind expected for it, and the parameterised test runs once per row. A
// separate test then passes the result of KindForPath to IsSavedKind and compares the whole text
// of OpenedPatterns. The paths are only strings here: no file is created or opened.
struct KindCase {
  const char* label;
  const char* path;
  PictureKind code;
};

// Rows print as their label when a case fails.
void PrintTo(const KindCase& row, std::ostream* os) { *os << row.label; }

class KindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(KindTest, ExtensionDecidesTheKind) {
  // Compared with == inside EXPECT_TRUE, so a failure shows the path rather than two enum values.
  EXPECT_TRUE(KindForPath(GetParam().path) == GetParam().code) << GetParam().path;
}

// Case is ignored and only what follows the last dot of the file name counts: "archive.tar.png" is
// Png, while "/pics/holiday.png/picture" is Refused because its only dot belongs to the folder.
const KindCase kKindCases[] = {
    {"bmp", "/pics/photo.bmp", PictureKind::Bmp},
    {"upper_jpg", "/pics/PHOTO.JPG", PictureKind::Jpeg},
    {"mixed_png", "Photo.Png", PictureKind::Png},
    {"tif", "scan.tif", PictureKind::Tiff},
    {"gif", "anim.GIF", PictureKind::Gif},
    {"last_dot_counts", "archive.tar.png", PictureKind::Png},
    {"jpeg", "photo.jpeg", PictureKind::Jpeg},
    {"jpe", "photo.JPE", PictureKind::Jpeg},
    {"jfif", "photo.jfif", PictureKind::Jpeg},
    {"tiff", "scan.TIFF", PictureKind::Tiff},
    {"webp", "web.webp", PictureKind::Webp},
    {"avif", "a.AVIF", PictureKind::Avif},
    {"heic", "IMG_0042.HEIC", PictureKind::Heif},
    {"heif", "a.heif", PictureKind::Heif},
    {"jxl", "a.jxl", PictureKind::Jxl},
    {"psd_refused", "layers.psd", PictureKind::Refused},
    {"no_extension", "picture", PictureKind::Refused},
    {"dot_in_folder_only", "/pics/holiday.png/picture", PictureKind::Refused},
    {"trailing_dot", "picture.", PictureKind::Refused},
    {"empty", "", PictureKind::Refused},
};

// The label becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Paths, KindTest, ::testing::ValuesIn(kKindCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The five kinds are saved in every spelling; the four newer ones are read only.
TEST(KindTest, SavedKindsAreTheFirstFive) {
  for (const char* path : {"a.bmp", "a.jpeg", "a.jfif", "a.tiff", "a.gif", "a.png"}) {
    EXPECT_TRUE(IsSavedKind(KindForPath(path))) << path;
  }
  // "a.psd" has no kind at all, so this also checks that Refused does not count as saved.
  for (const char* path : {"a.webp", "a.avif", "a.heic", "a.jxl", "a.psd"}) {
    EXPECT_FALSE(IsSavedKind(KindForPath(path))) << path;
  }
  EXPECT_EQ(OpenedPatterns(),
            "*.bmp *.jpg *.jpeg *.jpe *.jfif *.tif *.tiff *.gif *.png *.webp *.avif *.heic *.heif *.jxl");
}

}  // namespace
}  // namespace morlinde::imageio
