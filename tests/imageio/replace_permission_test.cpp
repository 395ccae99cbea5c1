// SPDX-License-Identifier: GPL-3.0-or-later
#include "replace_permission.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace morlinde::imageio {
namespace {

// Checks the decision whether a file may be replaced, worked out from plain numbers: mode and
// owner of the file and of its folder, the asker's id, and membership of the file's group. Each
// row feeds one such set to MayReplace and names the verdict expected. No file is touched and no
// real user is looked up, so the ids only need to differ from one another, with 0 standing for
// root.
constexpr uid_t kRoot = 0;
constexpr uid_t kMe = 1000;
constexpr uid_t kOther = 2000;

struct PermissionCase {
  const char* label;
  OwnedMode file;
  OwnedMode folder;
  uid_t asker;
  // Given as a plain answer because OwnedMode is filled with only a mode and an owner here, no
  // group.
  bool in_file_group;
  ReplaceVerdict verdict;
};

void PrintTo(const PermissionCase& row, std::ostream* os) { *os << row.label; }

class ReplacePermissionTest : public ::testing::TestWithParam<PermissionCase> {};

// The decision alone, so that the cases that root would pass through are
// tested whoever runs the tests.
TEST_P(ReplacePermissionTest, FollowsTheRulesOfWritingInPlace) {
  const PermissionCase& c = GetParam();
  EXPECT_EQ(MayReplace(c.file, c.folder, c.asker, c.in_file_group), c.verdict);
}

using enum ReplaceVerdict;

// Only one digit of the file's mode counts: 0646 refuses a group member, whose digit is 4, though
// others have 6. In a sticky folder (01777) the asker must also own the file or the folder. Where
// both rules refuse, as with 0444 in a sticky folder, the verdict is kNotWritable. Root passes
// both.
const PermissionCase kPermissionCases[] = {
    {"own_writable_file", {0644, kMe}, {0755, kMe}, kMe, true, kAllowed},
    {"own_read_only_file", {0444, kMe}, {0755, kMe}, kMe, true, kNotWritable},
    // The owner's bits decide for the owner, even when others may write.
    {"owner_bits_before_others", {0466, kMe}, {0777, kMe}, kMe, true, kNotWritable},
    {"group_member_may_write", {0664, kOther}, {0775, kOther}, kMe, true, kAllowed},
    {"not_in_the_group", {0664, kOther}, {0777, kOther}, kMe, false, kNotWritable},
    {"group_bits_before_others", {0646, kOther}, {0777, kOther}, kMe, true, kNotWritable},
    {"others_may_write", {0666, kOther}, {0777, kOther}, kMe, false, kAllowed},
    {"anothers_file_in_sticky_folder", {0666, kOther}, {01777, kRoot}, kMe, false, kOthersInStickyFolder},
    {"own_file_in_sticky_folder", {0644, kMe}, {01777, kRoot}, kMe, false, kAllowed},
    {"sticky_folder_of_the_asker", {0666, kOther}, {01777, kMe}, kMe, false, kAllowed},
    {"read_only_and_sticky", {0444, kOther}, {01777, kRoot}, kMe, false, kNotWritable},
    {"root_and_a_read_only_file", {0444, kMe}, {0755, kMe}, kRoot, false, kAllowed},
    {"root_in_a_sticky_folder", {0600, kOther}, {01777, kMe}, kRoot, false, kAllowed},
};

// Labels end up in the test names, so two rows may not share one.
INSTANTIATE_TEST_SUITE_P(Cases, ReplacePermissionTest, ::testing::ValuesIn(kPermissionCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace morlinde::imageio
