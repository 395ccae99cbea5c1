// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QTimer>

#include "directory_lister.h"
#include "prefetch_cache.h"
#include "stepper.h"

namespace morlinde::shell {

// The window's side of decoding ahead: which loads may use a picture decoded
// ahead (only the one a step lands on), when to ask for the neighbours (once
// the window is idle after a picture is shown), the workers that decode
// them, and the steps that land on a picture not decoded yet, which wait for
// it on a worker rather than on the window's thread, so that quick clicks
// each move on at once and leave no decodes queued behind them.
// MORLINDE_NOPREFETCH=1 switches it off, so that every load decodes on the
// window's thread as it always did.
class PicturePrefetch {
 public:
  // whenIdle runs on the window's thread once the events pending after
  // IdleAfterShown have been handled; whenLanded on the window's thread
  // once the decode a step waits for (DecodeForStep) has ended, with the
  // path it landed on.
  PicturePrefetch(std::function<void()> whenIdle, std::function<void(const std::string&)> whenLanded);
  ~PicturePrefetch();
  PicturePrefetch(const PicturePrefetch&) = delete;
  PicturePrefetch& operator=(const PicturePrefetch&) = delete;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // Decodes through queue from now on (tests finish its jobs by hand).
  void UseQueue(std::unique_ptr<slideshow::JobQueue> queue);

  // A step has moved CurrentFile to step.path; the load that follows may
  // take what was decoded ahead for it, and once it is shown the neighbours
  // asked for are the step's readAhead: the folder is not listed again.
  void Stepped(const slideshow::StepResult& step);

  // For the step that has just landed (Stepped): true when its picture is
  // not decoded yet and a worker now decodes it first, with the step's
  // readAhead after it; whenLanded tells when to load it.  False when the
  // load should run now: the picture is held, reading ahead is off, or the
  // path is no file a worker can decode.
  bool DecodeForStep();

  // Whether a step waits for its picture (DecodeForStep).
  bool Awaiting() const { return awaiting_.has_value(); }

  // A load that is no step (a new picture, maybe in another folder): what
  // is held goes.
  void NewPicture();

  // For the load of path: the picture decoded ahead when this load follows
  // the step that landed on path and the file is the one decoded; any other
  // load is a NewPicture.
  std::optional<slideshow::DecodedPicture> TakeForLoad(const std::string& path);

  // A picture is on screen: ask for its neighbours once the window is idle.
  void IdleAfterShown();

  // Asks for the neighbours of currentFile: those the step that showed it
  // listed, or, for a picture shown by any other load, those among its
  // folder's pictures (asked of folderPictures only then), with no
  // direction of travel yet.
  void RequestNeighbours(const std::string& currentFile,
                         const std::function<const std::vector<std::string>&()>& folderPictures);

  const slideshow::PrefetchCache& Cache() const { return *cache_; }

 private:
  void MakeCache();
  void Finished(const std::string& path);

  bool enabled_;
  std::function<void(const std::string&)> whenLanded_;
  std::unique_ptr<slideshow::JobQueue> queue_;
  std::unique_ptr<slideshow::PrefetchCache> cache_;
  // The step whose load has not come yet, and the step the last load was
  // for.
  std::optional<slideshow::StepResult> landing_;
  std::optional<slideshow::StepResult> shown_;
  std::optional<std::string> awaiting_;
  // Also the context of the calls the workers post to the window's thread:
  // they go with it.
  QTimer idle_;
};

// Decodes one file and its statistics as a load on the window's thread does,
// through the same loader, on one core; gives up soon after stop is asked.
std::optional<slideshow::DecodedPicture> DecodeAhead(const std::string& path, std::stop_token stop);

}  // namespace morlinde::shell
