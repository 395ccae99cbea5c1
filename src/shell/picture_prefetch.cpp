// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture_prefetch.h"

#include <cstdlib>
#include <cstring>

#include "fast_options.h"
#include "file_identity.h"
#include "foreground_gate.h"
#include "load_picture.h"
#include "picture_kind.h"

namespace morlinde::shell {

namespace {
bool PrefetchSwitchedOff() {
  const char* value = std::getenv("MORLINDE_NOPREFETCH");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// Each decode ahead runs on one core, and there are as many workers as the
// program uses cores: while the user flips through a folder, the picture a
// step waits for and the one beyond it are decoded side by side.  One core
// a decode, because the helper core of the display run would otherwise be
// held for the whole decode and a redraw would wait for it.  The values do
// not depend on the number of cores.
constexpr int kCoresPerDecode = 1;
}  // namespace

std::optional<slideshow::DecodedPicture> DecodeAhead(const std::string& path, std::stop_token stop) {
  const imageio::PictureKind kind = imageio::KindForPath(path);
  if (!imageio::IsFileKind(kind)) return std::nullopt;
  // A redraw the user waits for goes first: the decode pauses between its
  // rows meanwhile.
  const load::LoadControl control{kCoresPerDecode, [&stop] {
                                    slideshow::WaitForForeground(stop);
                                    return !stop.stop_requested();
                                  }};
  load::LoadResult loaded = load::LoadPicture(kind, path, control);
  slideshow::DecodedPicture picture;
  picture.raster = std::move(loaded.raster);
  picture.stats = loaded.stats;
  return picture;
}

PicturePrefetch::PicturePrefetch(std::function<void()> whenIdle, std::function<void(const std::string&)> whenLanded)
    : enabled_(!PrefetchSwitchedOff()),
      whenLanded_(std::move(whenLanded)),
      queue_(std::make_unique<slideshow::WorkerQueue>(pipeline::FastThreads())) {
  MakeCache();
  idle_.setSingleShot(true);
  idle_.setInterval(0);
  QObject::connect(&idle_, &QTimer::timeout, std::move(whenIdle));
}

PicturePrefetch::~PicturePrefetch() {
  // The workers' jobs point into the cache: they go first, the decodes under
  // way told to stop rather than waited for.
  cache_->Drop();
  queue_.reset();
}

void PicturePrefetch::MakeCache() {
  cache_ = std::make_unique<slideshow::PrefetchCache>(
      *queue_, DecodeAhead, slideshow::StatIdentity, slideshow::DefaultPrefetchMemoryLimit(),
      [this](const std::string& path) {
        QMetaObject::invokeMethod(
            &idle_, [this, path] { Finished(path); }, Qt::QueuedConnection);
      });
}

void PicturePrefetch::Finished(const std::string& path) {
  if (awaiting_ != path) return;
  awaiting_.reset();
  whenLanded_(path);
}

void PicturePrefetch::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (enabled_) return;
  cache_->Drop();
  // A step waiting for its picture loads it the old way now.
  if (awaiting_) Finished(*awaiting_);
}

void PicturePrefetch::UseQueue(std::unique_ptr<slideshow::JobQueue> queue) {
  cache_->Drop();
  std::unique_ptr<slideshow::JobQueue> old = std::move(queue_);
  queue_ = std::move(queue);
  // The old queue may still run a job of the old cache: it goes first.
  old.reset();
  MakeCache();
}

void PicturePrefetch::Stepped(const slideshow::StepResult& step) {
  landing_ = step;
  awaiting_.reset();
  idle_.stop();
}

bool PicturePrefetch::DecodeForStep() {
  if (!enabled_ || !landing_) return false;
  const std::string& path = landing_->path;
  if (!imageio::IsFileKind(imageio::KindForPath(path)) || cache_->Holds(path)) return false;
  awaiting_ = path;
  cache_->Request(path, landing_->readAhead);
  return true;
}

void PicturePrefetch::NewPicture() {
  landing_.reset();
  shown_.reset();
  awaiting_.reset();
  cache_->Drop();
}

std::optional<slideshow::DecodedPicture> PicturePrefetch::TakeForLoad(const std::string& path) {
  std::optional<slideshow::StepResult> step = std::move(landing_);
  landing_.reset();
  awaiting_.reset();
  if (!step || step->path != path) {
    NewPicture();
    return std::nullopt;
  }
  shown_ = std::move(step);
  if (!enabled_) return std::nullopt;
  const std::optional<slideshow::FileIdentity> identity = slideshow::StatIdentity(path);
  if (!identity) return std::nullopt;
  return cache_->Take(path, *identity);
}

void PicturePrefetch::IdleAfterShown() {
  if (enabled_) idle_.start();
}

void PicturePrefetch::RequestNeighbours(const std::string& currentFile,
                                        const std::function<const std::vector<std::string>&()>& folderPictures) {
  // A step waiting for its picture has asked for what it needs.
  if (!enabled_ || awaiting_) return;
  if (shown_ && shown_->path == currentFile) {
    cache_->Request(shown_->readAhead);
  } else {
    cache_->Request(slideshow::ReadAheadPaths(folderPictures(), currentFile, slideshow::Travel{}));
  }
}

}  // namespace morlinde::shell
