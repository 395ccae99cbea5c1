// SPDX-License-Identifier: GPL-3.0-or-later
#include "run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

// Starts a child process with posix_spawn, waits for it to end, and returns its exit status and
// output. Streams go to files rather than pipes, so the child can write any amount while the
// parent sits in waitpid, with no full pipe to block both. Captured text is read back only after
// the child has ended.
extern char** environ;

namespace morlinde::testing {

namespace {

// A file under the system's temporary folder that takes one output stream
// of the program, removed afterwards.
class Capture {
 public:
  Capture() {
    const char* tmp = std::getenv("TMPDIR");
    path_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/morlinde-capture-XXXXXX";
    // mkstemp fills in the X's inside path_ itself; only the name is kept, since the child reopens
    // the file by path.
    const int fd = mkstemp(path_.data());
    if (fd >= 0) close(fd);
  }
  ~Capture() { unlink(path_.c_str()); }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  const std::string& Path() const { return path_; }
  std::string Text() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  std::string path_;
};

// The inherited environment without the names given.
std::vector<char*> EnvironmentWithout(const std::vector<std::string>& unset) {
  std::vector<char*> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    // Whole names are compared, so unsetting LANG keeps LANGUAGE. The kept pointers still belong
    // to environ.
    if (std::find(unset.begin(), unset.end(), name) == unset.end()) env.push_back(*entry);
  }
  env.push_back(nullptr);
  return env;
}

}  // namespace

ProgramRun RunProgram(const ProgramStart& start) {
  std::vector<std::string> words = start.argv;
  std::vector<char*> argv;
  // These pointers reach into words, which must stay unchanged until the spawn.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<char*> env = EnvironmentWithout(start.unset);

  const Capture out;
  const Capture err;
  const std::string& out_path = start.stdout_path.empty() ? out.Path() : start.stdout_path;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Without O_CREAT, a caller's stdout_path must already exist; its old contents are cut.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.Path().c_str(), O_WRONLY | O_TRUNC, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);

  ProgramRun run;
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid) {
    run.crashed = true;
    run.err = "could not run " + start.argv.front();
    return run;
  }
  run.crashed = !WIFEXITED(status);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Stays empty when stdout_path was given, as nothing wrote to this capture.
  run.out = out.Text();
  run.err = err.Text();
  return run;
}

}  // namespace morlinde::testing
