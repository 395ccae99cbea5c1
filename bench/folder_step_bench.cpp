// SPDX-License-Identifier: GPL-3.0-or-later
// One press of the next button without the decode: list the folder, keep
// the pictures, find the current one and move.  The folder is real, on the
// system's temporary file system, 10,000 entries of which 200 are pictures;
// and the window's own step (its lister, which keeps an unchanged folder's
// names, and its stepper) in a folder of 50,000 pictures.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "file_list.h"
#include "filesystem_lister.h"
#include "natural_name.h"
#include "stepper.h"
#include "unchanged_folder_lister.h"

namespace fs = std::filesystem;
using namespace morlinde;

namespace {

constexpr int kEntries = 10000;
constexpr int kPictures = 200;

// A real folder on the system's temporary file system, gone with the run.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "morlinde-step-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string Slash() const { return path_.string() + "/"; }

 protected:
  fs::path path_;
};

class BenchFolder : public TempFolder {
 public:
  BenchFolder() {
    char name[32];
    // Pictures spread through the listing, with mixed extensions and case.
    static const char* const kExt[] = {".jpg", ".PNG", ".gif", ".bmp", ".Tif"};
    for (int i = 0; i < kEntries; ++i) {
      if (i % (kEntries / kPictures) == 0) {
        std::snprintf(name, sizeof name, "img%d%s", i, kExt[(i / 50) % 5]);
      } else {
        std::snprintf(name, sizeof name, "data%d.txt", i);
      }
      std::ofstream(path_ / name);
    }
  }
};

BenchFolder& Folder() {
  static BenchFolder folder;
  return folder;
}

void BM_ListFolder(benchmark::State& state) {
  slideshow::FilesystemLister lister;
  const std::string folder = Folder().Slash();
  for (auto _ : state) benchmark::DoNotOptimize(lister.List(folder));
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond);

// The share of the natural order in the listing.
void BM_SortNames(benchmark::State& state) {
  slideshow::FilesystemLister lister;
  const std::vector<std::string> sorted = lister.List(Folder().Slash());
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::string> names(sorted.rbegin(), sorted.rend());
    state.ResumeTiming();
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return slideshow::NaturalNameLess(a, b); });
    benchmark::DoNotOptimize(names.data());
  }
}
BENCHMARK(BM_SortNames)->Unit(benchmark::kMillisecond);

void BM_StepNext(benchmark::State& state) {
  slideshow::FilesystemLister lister;
  ViewerState s;
  s.CurrentFile = Folder().Slash() + "img0.jpg";
  for (auto _ : state) {
    if (!slideshow::StepFolder(s, lister, slideshow::Direction::Next)) {
      state.SkipWithError("step found no picture");
      break;
    }
  }
  state.counters["pictures"] = static_cast<double>(slideshow::FileGet(s.CurrentFile, lister).size());
}
BENCHMARK(BM_StepNext)->Unit(benchmark::kMillisecond);

// 50,000 empty pictures, as the large folder of the peers' comparison.
class LargeFolder : public TempFolder {
 public:
  static constexpr int kPictures = 50000;
  LargeFolder() {
    char name[32];
    for (int i = 0; i < kPictures; ++i) {
      std::snprintf(name, sizeof name, "filler_%05d.jpg", i);
      std::ofstream(path_ / name);
    }
    // A folder changed within the last second is listed again at every
    // step; the timed steps are those of a folder left alone.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  }
};

void BM_WindowStepLargeFolder(benchmark::State& state) {
  static LargeFolder folder;
  slideshow::UnchangedFolderLister lister(std::make_unique<slideshow::FilesystemLister>());
  slideshow::Stepper stepper;
  ViewerState s;
  s.CurrentFile = folder.Slash() + "filler_25000.jpg";
  for (auto _ : state) {
    if (!stepper.Step(s, lister, slideshow::Direction::Next)) {
      state.SkipWithError("step found no picture");
      break;
    }
  }
  state.counters["pictures"] = LargeFolder::kPictures;
}
BENCHMARK(BM_WindowStepLargeFolder)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
