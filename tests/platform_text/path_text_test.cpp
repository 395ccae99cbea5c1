// SPDX-License-Identifier: GPL-3.0-or-later
#include "path_text.h"

#include <gtest/gtest.h>
#include <ostream>

#include <string>

namespace morlinde::platform {
namespace {

// Checks how a path splits into file name, folder and extension, and how two texts compare without
// regard to case. Each table row holds a path and its three expected parts, which one
// parameterised test compares with the results of the three Extract functions.
struct PathRow {
  const char* label;
  const char* path;
  const char* name;
  const char* folder;
  const char* ext;
};

// Rows print as their label when a case fails.
void PrintTo(const PathRow& row, std::ostream* os) { *os << row.label; }

class PathParts : public testing::TestWithParam<PathRow> {};

// In each row the folder followed by the name gives back the whole path, as the folder keeps its
// final slash.
TEST_P(PathParts, SplitAsTheCaptionAndTheFolderListNeedIt) {
  const PathRow& row = GetParam();
  EXPECT_EQ(ExtractFileName(row.path), row.name);
  EXPECT_EQ(ExtractFilePath(row.path), row.folder);
  EXPECT_EQ(ExtractFileExt(row.path), row.ext);
}

// The extension includes its dot and is looked for in the name alone: the dot in /a.b/picture
// belongs to the folder, so that path has none. The folder ends at the last slash, and a path
// without a slash has an empty folder.
const PathRow kPathRows[] = {
    {"full", "/home/u/pics/photo.jpg", "photo.jpg", "/home/u/pics/", ".jpg"},
    {"bare", "photo.PNG", "photo.PNG", "", ".PNG"},
    {"clipboard_marker", "ClipBoard", "ClipBoard", "", ""},
    {"dot_in_folder_only", "/a.b/picture", "picture", "/a.b/", ""},
    {"last_dot_wins", "/x/archive.tar.gif", "archive.tar.gif", "/x/", ".gif"},
    {"hidden_file", "/x/.hidden.bmp", ".hidden.bmp", "/x/", ".bmp"},
    {"colon_is_a_name_character", "/pics/a:b.jpg", "a:b.jpg", "/pics/", ".jpg"},
    {"trailing_slash", "/pics/", "", "/pics/", ""},
    {"empty", "", "", "", ""},
};

// The labels become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Paths, PathParts, testing::ValuesIn(kPathRows),
                         [](const testing::TestParamInfo<PathRow>& info) { return std::string(info.param.label); });

TEST(SameTextIgnoringCase, ComparesLettersWithoutCaseOnly) {
  EXPECT_TRUE(SameTextIgnoringCase(".JPG", ".jpg"));
  EXPECT_TRUE(SameTextIgnoringCase("", ""));
  EXPECT_FALSE(SameTextIgnoringCase(".jpeg", ".jpg"));
  // The trailing blank counts as a difference; nothing is trimmed before comparing.
  EXPECT_FALSE(SameTextIgnoringCase(".jpg", ".jpg "));
}

}  // namespace
}  // namespace morlinde::platform
