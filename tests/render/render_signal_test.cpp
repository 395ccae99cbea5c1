// SPDX-License-Identifier: GPL-3.0-or-later
// The renderer ended by a signal in the middle of writing, and held to a
// file size limit: no temporary file stays behind, and a limit is a failed
// save, not a killed program.

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "file_size_limit.h"
#include "picture_files.h"
#include "raster24.h"
#include "writer.h"

extern char** environ;

namespace morlinde::render {
namespace {

// A morlinde-render started as from a shell: whatever this test process
// inherited or set for itself (ignored signals of a background job, the
// ignored SIGXFSZ of FileSizeLimit), the child starts with the signals it
// handles at their defaults and none held back.
class RenderChild {
 public:
  RenderChild(const std::vector<std::string>& args, const std::string& err_path) {
    std::vector<std::string> words = {MORLINDE_RENDER_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, argv[0], &actions, &attr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  // A test that gives up early still ends the child.
  ~RenderChild() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait(0);
    }
  }
  RenderChild(const RenderChild&) = delete;
  RenderChild& operator=(const RenderChild&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

  // The wait status, or nothing when WNOHANG finds the child running.
  std::optional<int> Wait(int options) {
    int status = 0;
    const pid_t got = waitpid(pid_, &status, options);
    if (got != pid_) return std::nullopt;
    if (!WIFSTOPPED(status)) pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
};

std::string StatusText(int status) {
  if (WIFEXITED(status)) return "exited with " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

bool HasTemporary(const std::string& folder) {
  for (const std::string& name : Entries(folder)) {
    if (name.starts_with(".morlinde-save-")) return true;
  }
  return false;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using imageio::testing::FillNoise;

struct SignalCase {
  const char* label;
  int signal;
};

void PrintTo(const SignalCase& row, std::ostream* os) { *os << row.label; }

class RenderSignalTest : public ::testing::TestWithParam<SignalCase> {
 protected:
  QTemporaryDir dir_;
};

TEST_P(RenderSignalTest, EndsByTheSignalAndLeavesNoTemporaryFile) {
  const int sig = GetParam().signal;
  const std::string base = QFile::encodeName(dir_.path()).toStdString();
  const std::string input = base + "/noise.bmp";
  const std::string folder = base + "/out";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  // Noise, which PNG compresses slowly: the save takes long enough to be
  // caught in the middle.
  Raster24 noise(2500, 2500);
  FillNoise(noise);
  imageio::WritePicture(noise, input);

  RenderChild child({"--interp", "nearest", "--smooth", "none", "--sharpen", "none", input, folder + "/noise.png"},
                    base + "/err.txt");
  ASSERT_TRUE(child.Started());
  // The save has begun once its temporary file is there.
  while (!HasTemporary(folder)) {
    const std::optional<int> ended = child.Wait(WNOHANG);
    ASSERT_FALSE(ended) << "the render " << StatusText(*ended)
                        << " before its save began: " << ReadText(base + "/err.txt");
    usleep(1000);
  }
  // Stopped, so the signal is sure to come while the file is half written.
  ASSERT_EQ(kill(child.Pid(), SIGSTOP), 0);
  const std::optional<int> stopped = child.Wait(WUNTRACED);
  ASSERT_TRUE(stopped && WIFSTOPPED(*stopped));
  ASSERT_TRUE(HasTemporary(folder)) << "the save ended before the render could be stopped";

  ASSERT_EQ(kill(child.Pid(), sig), 0);
  ASSERT_EQ(kill(child.Pid(), SIGCONT), 0);
  const std::optional<int> status = child.Wait(0);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig) << StatusText(*status);
  EXPECT_EQ(Entries(folder), std::vector<std::string>{}) << "a temporary or partial file was left behind";
}

const SignalCase kSignalCases[] = {
    {"interrupt", SIGINT},
    {"terminate", SIGTERM},
    {"hang_up", SIGHUP},
};

INSTANTIATE_TEST_SUITE_P(Signals, RenderSignalTest, ::testing::ValuesIn(kSignalCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(RenderFileSizeLimitTest, SaysTheFileIsTooLargeAndExitsNormally) {
  QTemporaryDir dir;
  const std::string base = QFile::encodeName(dir.path()).toStdString();
  const std::string input = base + "/small.bmp";
  const std::string folder = base + "/out";
  const std::string output = folder + "/big.bmp";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  Raster24 picture(64, 64);  // about 12 KB as a BMP
  FillNoise(picture);
  imageio::WritePicture(picture, input);

  std::optional<int> status;
  {
    // The child inherits the limit; it writes the short message to its
    // error file within it.
    const morlinde::testing::FileSizeLimit limit(1000);
    RenderChild child({"--interp", "nearest", "--smooth", "none", "--sharpen", "none", input, output},
                      base + "/err.txt");
    ASSERT_TRUE(child.Started());
    status = child.Wait(0);
  }
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << StatusText(*status);
  EXPECT_EQ(ReadText(base + "/err.txt"), "morlinde-render: Cannot save \"" + output + "\": File too large\n");
  EXPECT_EQ(Entries(folder), std::vector<std::string>{}) << "a temporary or partial file was left behind";
}

}  // namespace
}  // namespace morlinde::render
