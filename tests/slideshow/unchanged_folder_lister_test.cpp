// SPDX-License-Identifier: GPL-3.0-or-later
// A folder step reads the folder again only when it has changed, and sees
// every change at the next step, as a full listing would.
#include "unchanged_folder_lister.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "file_list.h"
#include "filesystem_lister.h"
#include "stepper.h"

using namespace morlinde::slideshow;
namespace fs = std::filesystem;

namespace {

// The real listing, counted.
class CountingLister final : public DirectoryLister {
 public:
  explicit CountingLister(int* calls) : calls_(calls) {}
  std::vector<std::string> List(const std::string& folder) override {
    ++*calls_;
    return FilesystemLister().List(folder);
  }

 private:
  int* calls_;
};

class UnchangedFolderListerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "morlinde-unchanged-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) Touch(name);
    Age();
  }
  void TearDown() override { fs::remove_all(folder_); }

  void Touch(const std::string& name) const { std::ofstream(folder_ / name) << "x"; }
  // Sets the folder's modification time an hour back, as a folder nobody
  // has touched for a while; its change time moves to now.
  void Age() const {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, folder_.c_str(), times, 0), 0);
  }
  std::string Folder() const { return folder_.string(); }

  fs::path folder_;
};

TEST_F(UnchangedFolderListerTest, AnUnchangedFolderIsNotReadAgain) {
  int calls = 0;
  UnchangedFolderLister lister(std::make_unique<CountingLister>(&calls));
  // The change time is fresh after Age: racy, so both listings read.
  const std::vector<std::string> first = lister.List(Folder());
  EXPECT_EQ(lister.List(Folder()), first);
  EXPECT_EQ(calls, 2);
}

// Each change is seen at the next step exactly as a fresh listing sees it,
// also when the folder's modification time is put back afterwards, and the
// pictures a stepper kept from the unchanged listing are picked anew.
struct ChangeCase {
  const char* name;
  std::function<void(const fs::path&)> change;
};

class FolderChangeTest : public UnchangedFolderListerTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(FolderChangeTest, IsSeenAtTheNextListing) {
  int calls = 0;
  UnchangedFolderLister lister(std::make_unique<CountingLister>(&calls));
  const std::string folder = Folder() + "/";  // as a step spells it
  // An old folder: list it twice with time to spare, the second from memory.
  const struct timespec old[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, folder_.c_str(), old, 0), 0);
  // The change time cannot be set back; wait until the listing is well past it.
  struct stat st {};
  ASSERT_EQ(::stat(folder_.c_str(), &st), 0);
  while (::time(nullptr) <= st.st_ctim.tv_sec + 1) ::usleep(100000);
  const std::vector<std::string> before = lister.List(folder);
  EXPECT_EQ(lister.List(folder), before);
  const DirectoryLister::Names shared = lister.ListShared(folder);
  EXPECT_EQ(lister.ListShared(folder), shared) << "the unchanged folder's names were not shared";
  ASSERT_EQ(calls, 1) << "the unchanged folder was read again";
  Stepper stepper;
  const std::string current = (folder_ / "a.jpg").string();
  ASSERT_EQ(stepper.Pictures(current, lister).size(), 3u);

  GetParam().change(folder_);
  ASSERT_EQ(::utimensat(AT_FDCWD, folder_.c_str(), old, 0), 0);  // even with the old time put back
  EXPECT_EQ(lister.List(folder), FilesystemLister().List(folder));
  EXPECT_EQ(calls, 2);
  FilesystemLister fresh;
  EXPECT_EQ(stepper.Pictures(current, lister), FileGet(current, fresh));
  morlinde::ViewerState viaLister, viaFresh;
  viaLister.CurrentFile = viaFresh.CurrentFile = current;
  ASSERT_TRUE(stepper.Step(viaLister, lister, Direction::Next));
  ASSERT_TRUE(Stepper().Step(viaFresh, fresh, Direction::Next));
  EXPECT_EQ(viaLister.CurrentFile, viaFresh.CurrentFile);
  EXPECT_EQ(viaLister.ComSlide, viaFresh.ComSlide);
}

const ChangeCase kChanges[] = {
    {"added", [](const fs::path& f) { std::ofstream(f / "d.jpg") << "x"; }},
    {"removed", [](const fs::path& f) { fs::remove(f / "b.jpg"); }},
    {"renamed", [](const fs::path& f) { fs::rename(f / "b.jpg", f / "z.jpg"); }},
};

INSTANTIATE_TEST_SUITE_P(Changes, FolderChangeTest, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UnchangedFolderListerTest, AnotherFolderOrAMissingOneIsListed) {
  int calls = 0;
  UnchangedFolderLister lister(std::make_unique<CountingLister>(&calls));
  lister.List(Folder());
  EXPECT_TRUE(lister.List(Folder() + "/missing").empty());
  EXPECT_EQ(calls, 2);
}

}  // namespace
