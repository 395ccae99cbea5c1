#include "run_render.h"

#include <QProcess>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

extern char** environ;

namespace morlinde::render::testing {

RenderRun RunRender(const QStringList& args) {
  QProcess process;
  process.start(QStringLiteral(MORLINDE_RENDER_PATH), args);
  RenderRun run;
  if (!process.waitForStarted() || !process.waitForFinished(300000)) {
    run.crashed = true;
    run.err = process.errorString();
    return run;
  }
  run.crashed = process.exitStatus() != QProcess::NormalExit;
  run.exit_code = process.exitCode();
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  run.err = QString::fromUtf8(process.readAllStandardError());
  return run;
}

namespace {

// A file under the system's temporary folder that takes one output stream
// of the program, removed afterwards.
class Capture {
 public:
  Capture() {
    const char* tmp = std::getenv("TMPDIR");
    path_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/morlinde-render-capture-XXXXXX";
    const int fd = mkstemp(path_.data());
    if (fd >= 0) close(fd);
  }
  ~Capture() { unlink(path_.c_str()); }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  const std::string& Path() const { return path_; }
  QString Text() const {
    std::ifstream in(path_, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  }

 private:
  std::string path_;
};

}  // namespace

RenderRun RunRenderBytes(const std::vector<std::string>& args) {
  std::vector<std::string> words{MORLINDE_RENDER_PATH};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const Capture out;
  const Capture err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.Path().c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.Path().c_str(), O_WRONLY | O_TRUNC, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);

  RenderRun run;
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid) {
    run.crashed = true;
    run.err = QStringLiteral("could not run the renderer");
    return run;
  }
  run.crashed = !WIFEXITED(status);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = out.Text();
  run.err = err.Text();
  return run;
}

}  // namespace morlinde::render::testing
