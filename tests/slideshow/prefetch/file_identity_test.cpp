// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_identity.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "fake_job_queue.h"
#include "prefetch_cache.h"

namespace morlinde::slideshow {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Checks that a picture read ahead is handed out only while the file on disk is still the one it
// was decoded from. Each row has a real temporary file decoded through a PrefetchCache, changes
// that file in one way, then takes the picture with the file's new identity. The changes put the
// old access and modification times back, which leaves inode, size or change time to tell the
// versions apart. Jobs run on the test's own thread, so each step has ended before the next
// begins.
const std::string kFirst = "\x10\x20\x30\x40\x50\x60\x70\x80\x90\xA0\xB0\xC0";
const std::string kSecond = "\xC0\xB0\xA0\x90\x80\x70\x60\x50\x40\x30\x20\x10";

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::string& path, const std::string& bytes) {
  // The temporary stream is closed at the end of this statement, so a stat that follows sees the
  // full size.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The file's bytes as one row of pixels: which version of the file a decode
// read is all these tests look at.
std::optional<DecodedPicture> DecodeBytes(const std::string& path, const std::stop_token&) {
  const std::string bytes = Read(path);
  DecodedPicture picture;
  // Three bytes make one pixel: the 12 bytes of kFirst give a raster 4 wide and 1 high. Bytes left
  // over after the last whole pixel are not copied.
  picture.raster.SetSize(static_cast<int>(bytes.size() / 3), 1);
  std::copy(bytes.begin(), bytes.begin() + picture.raster.Width() * 3, picture.raster.ScanLine(0));
  return picture;
}

std::string Pixels(const DecodedPicture& picture) {
  const std::uint8_t* row = picture.raster.ScanLine(0);
  return {row, row + picture.raster.Width() * 3};
}

// The word struct is needed in the return type, because the function stat hides the type of the
// same name.
struct stat StatOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path);
  return st;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Gives the file the access and modification times it had before.  The
// system stamps the change time from a clock that may advance only every few
// milliseconds, so a change made this soon after the decode is stamped again
// until its change time differs: a real rewrite comes later than that.
void PutTimesBack(const std::string& path, const struct stat& before) {
  const timespec times[2] = {before.st_atim, before.st_mtim};
  // Each utimensat call stamps the change time anew. With pauses of at least 1 ms, the loop goes
  // on for two seconds or more before it gives up.
  for (int i = 0; i < 2000; ++i) {
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw std::runtime_error("utimensat failed");
    if (!SameTime(StatOf(path).st_ctim, before.st_ctim)) return;
    std::this_thread::sleep_for(1ms);
  }
  throw std::runtime_error("the change time of " + path + " never moved");
}

// What happens to the file between its read-ahead and the step that lands
// on it.
struct ChangeRow {
  const char* name;
  std::function<void(const std::string& path, const struct stat& before)> change;
  // Device, inode, size and modification time all as they were: only the
  // change time tells the versions apart.
  bool onlyChangeTimeDiffers;
  // Whether Take must still hand out the picture after the change.
  bool heldPictureUsed;
};

void PrintTo(const ChangeRow& row, std::ostream* os) { *os << row.name; }

class FileIdentityTest : public ::testing::TestWithParam<ChangeRow> {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so it needs a writable string; pattern then holds the
    // real folder name.
    std::string pattern = (fs::temp_directory_path() / "morlinde-identity-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // With an error code, remove_all reports a failed removal there instead of throwing out of the
    // teardown.
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  fs::path folder_;
};

TEST_P(FileIdentityTest, HeldPictureIsUsedOnlyForTheFileItWasDecodedFrom) {
  const ChangeRow& row = GetParam();
  const std::string path = (folder_ / "b.png").string();
  Write(path, kFirst);
  fakes::FakeJobQueue queue;
  // The bound of 1 MiB is far above a picture of 12 bytes, so memory cannot be why one is missing.
  PrefetchCache cache(queue, DecodeBytes, StatIdentity, std::size_t{1} << 20);
  cache.Request({path});
  queue.RunAll();
  ASSERT_TRUE(cache.Holds(path));

  const struct stat before = StatOf(path);
  const FileIdentity decoded = *StatIdentity(path);
  row.change(path, before);
  const std::optional<FileIdentity> now = StatIdentity(path);
  ASSERT_TRUE(now.has_value());
  // Puts the old change time into the new identity. If the two are then equal, nothing else
  // differed, and the row really tests the change time alone.
  if (row.onlyChangeTimeDiffers) {
    FileIdentity withoutChangeTime = *now;
    withoutChangeTime.ctimeNs = decoded.ctimeNs;
    ASSERT_EQ(withoutChangeTime, decoded) << "the row was to leave every other field as it was";
  }

  const std::optional<DecodedPicture> taken = cache.Take(path, *now);
  ASSERT_EQ(taken.has_value(), row.heldPictureUsed);
  if (taken) {
    EXPECT_EQ(Pixels(*taken), kFirst);
  }
  // Holds for refused pictures too: a stale one must not stay behind after the take.
  EXPECT_FALSE(cache.Holds(path));
}

INSTANTIATE_TEST_SUITE_P(Rows, FileIdentityTest,
                         ::testing::ValuesIn(std::vector<ChangeRow>{
                             {"Unchanged", [](const std::string&, const struct stat&) {}, false, true},
                             {"RewrittenInPlaceWithItsTimesPutBack",
                              [](const std::string& path, const struct stat& before) {
                                // Opened without O_TRUNC and overwritten with as many bytes as
                                // before, the file keeps its inode and its size.
                                const int fd = ::open(path.c_str(), O_WRONLY);
                                if (fd < 0) throw std::runtime_error("cannot open " + path);
                                const ssize_t written = ::pwrite(fd, kSecond.data(), kSecond.size(), 0);
                                ::close(fd);
                                if (written != static_cast<ssize_t>(kSecond.size()))
                                  throw std::runtime_error("short write");
                                PutTimesBack(path, before);
                              },
                              true, false},
                             {"ReplacedWithItsTimesPutBack",
                              [](const std::string& path, const struct stat& before) {
                                // The old file still exists while the new one is written, so the
                                // two cannot share an inode number; the rename then puts the new
                                // inode under the old path.
                                Write(path + ".new", kSecond);
                                fs::rename(path + ".new", path);
                                PutTimesBack(path, before);
                              },
                              false, false},
                             {"GrownWithItsTimesPutBack",
                              [](const std::string& path, const struct stat& before) {
                                // Appending keeps the inode but takes the size from 12 to 24
                                // bytes.
                                std::ofstream(path, std::ios::binary | std::ios::app) << kSecond;
                                PutTimesBack(path, before);
                              },
                              false, false},
                         }),
                         [](const ::testing::TestParamInfo<ChangeRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morlinde::slideshow
