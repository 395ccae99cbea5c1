#include "picture_prefetch.h"

#include <cstdlib>
#include <cstring>

#include "file_identity.h"
#include "loader.h"
#include "picture_kind.h"

namespace morlinde::shell {

namespace {
bool PrefetchSwitchedOff() {
  const char* value = std::getenv("MORLINDE_NOPREFETCH");
  return value != nullptr && std::strcmp(value, "1") == 0;
}
}  // namespace

std::optional<slideshow::DecodedPicture> DecodeAhead(const std::string& path) {
  const int code = imageio::KindCodeForPath(path);
  if (code == imageio::kRefused || code == imageio::kClipboard) return std::nullopt;
  slideshow::DecodedPicture picture;
  // One core: the other is the window's.  The values do not depend on the
  // number of cores.
  imageio::CnvToBmp(code, path, picture.raster, picture.stats, 1);
  return picture;
}

PicturePrefetch::PicturePrefetch(std::function<void()> whenIdle)
    : enabled_(!PrefetchSwitchedOff()), queue_(std::make_unique<slideshow::WorkerQueue>()) {
  MakeCache();
  idle_.setSingleShot(true);
  idle_.setInterval(0);
  QObject::connect(&idle_, &QTimer::timeout, std::move(whenIdle));
}

PicturePrefetch::~PicturePrefetch() {
  // The worker's jobs point into the cache: stop it first.
  queue_.reset();
}

void PicturePrefetch::MakeCache() {
  cache_ = std::make_unique<slideshow::PrefetchCache>(*queue_, DecodeAhead, slideshow::StatIdentity,
                                                      slideshow::DefaultPrefetchMemoryLimit());
}

void PicturePrefetch::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled_) cache_->Drop();
}

void PicturePrefetch::UseQueue(std::unique_ptr<slideshow::JobQueue> queue) {
  cache_->Drop();
  std::unique_ptr<slideshow::JobQueue> old = std::move(queue_);
  queue_ = std::move(queue);
  // The old queue may still run a job of the old cache: it goes first.
  old.reset();
  MakeCache();
}

void PicturePrefetch::Stepped(slideshow::Direction direction, const std::string& path) {
  travel_ = slideshow::AfterStep(travel_, direction);
  landing_ = path;
}

void PicturePrefetch::NewPicture() {
  landing_.reset();
  travel_ = {};
  cache_->Drop();
}

std::optional<slideshow::DecodedPicture> PicturePrefetch::TakeForLoad(const std::string& path) {
  const bool stepped = landing_ == path;
  landing_.reset();
  if (!stepped) {
    NewPicture();
    return std::nullopt;
  }
  if (!enabled_) return std::nullopt;
  const std::optional<slideshow::FileIdentity> identity = slideshow::StatIdentity(path);
  if (!identity) return std::nullopt;
  return cache_->Take(path, *identity);
}

void PicturePrefetch::IdleAfterShown() {
  if (enabled_) idle_.start();
}

void PicturePrefetch::RequestNeighbours(const std::string& currentFile, slideshow::DirectoryLister& lister) {
  if (!enabled_) return;
  cache_->Request(slideshow::ReadAheadInFolder(currentFile, lister, travel_));
}

}  // namespace morlinde::shell
