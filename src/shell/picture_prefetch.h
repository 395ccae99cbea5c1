#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QTimer>

#include "directory_lister.h"
#include "file_list.h"
#include "prefetch_cache.h"
#include "read_ahead.h"

namespace morlinde::shell {

// The window's side of decoding ahead: which loads may use a picture decoded
// ahead (only the one a step lands on), when to ask for the neighbours (once
// the window is idle after a picture is shown), and the worker that decodes
// them.  MORLINDE_NOPREFETCH=1 switches it off, so that every load decodes
// on the window's thread as it always did.
class PicturePrefetch {
 public:
  // whenIdle runs on the window's thread once the events pending after
  // IdleAfterShown have been handled.
  explicit PicturePrefetch(std::function<void()> whenIdle);
  ~PicturePrefetch();
  PicturePrefetch(const PicturePrefetch&) = delete;
  PicturePrefetch& operator=(const PicturePrefetch&) = delete;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // Decodes through queue from now on (tests finish its jobs by hand).
  void UseQueue(std::unique_ptr<slideshow::JobQueue> queue);

  // A step has moved CurrentFile to path; the load that follows may take
  // what was decoded ahead for it.
  void Stepped(slideshow::Direction direction, const std::string& path);

  // A load that is no step (a new picture, maybe in another folder): what
  // is held goes, and the travel starts afresh.
  void NewPicture();

  // For the load of path: the picture decoded ahead when this load follows
  // the step that landed on path and the file is the one decoded; any other
  // load is a NewPicture.
  std::optional<slideshow::DecodedPicture> TakeForLoad(const std::string& path);

  // A picture is on screen: ask for its neighbours once the window is idle.
  void IdleAfterShown();

  // Asks for the neighbours of currentFile in its folder, listed afresh.
  void RequestNeighbours(const std::string& currentFile, slideshow::DirectoryLister& lister);

  const slideshow::PrefetchCache& Cache() const { return *cache_; }

 private:
  void MakeCache();

  bool enabled_;
  std::unique_ptr<slideshow::JobQueue> queue_;
  std::unique_ptr<slideshow::PrefetchCache> cache_;
  slideshow::Travel travel_;
  std::optional<std::string> landing_;
  QTimer idle_;
};

// Decodes one file and its statistics as a load on the window's thread does,
// through the same loader, on one core.
std::optional<slideshow::DecodedPicture> DecodeAhead(const std::string& path);

}  // namespace morlinde::shell
