// SPDX-License-Identifier: GPL-3.0-or-later
// morlinde-render: renders one picture file as the viewer would show it with
// the given modes and geometry, and writes the result to a picture file.

#include <QCoreApplication>
#include <QString>

#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "answer.h"
#include "colour.h"
#include "display_run.h"
#include "errors.h"
#include "fast_options.h"
#include "load_picture.h"
#include "picture_kind.h"
#include "raster24.h"
#include "render_options.h"
#include "temp_file_registry.h"
#include "version.h"
#include "viewer_state.h"
#include "writer.h"

namespace {

using namespace morlinde;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int Render(const render::RenderOptions& options) {
  const imageio::PictureKind input_kind = imageio::KindForPath(options.input);
  if (!imageio::IsFileKind(input_kind)) {
    std::cerr << "morlinde-render: " << options.input << ": not a picture file morlinde-render reads ("
              << imageio::OpenedPatterns() << ")\n";
    return kExitFailure;
  }
  // Refused before the work, so a long render never ends in nothing.
  if (!imageio::IsSavedKind(imageio::KindForPath(options.output))) {
    std::cerr << "morlinde-render: " << options.output
              << ": the output name does not end in .bmp, .jpg, .tif, .gif or .png\n";
    return kExitFailure;
  }

  ViewerState s;
  load::LoadResult loaded = load::LoadPicture(input_kind, options.input, {pipeline::FastThreads(), {}});
  s.bmp0 = std::move(loaded.raster);
  const PictureStats stats = loaded.stats;
  s.CurrentFile = options.input;
  pipeline::InitAve(s);
  pipeline::SetAve(s, stats);
  render::ApplyRenderOptions(options, s);

  Raster24 A;
  Raster24 B;
  pipeline::RenderDisplay(s, A, B);
  // Only B is written; giving back the rest first lowers the peak of a
  // whole-picture render.
  A.Clear();
  s.bmp0.Clear();
  imageio::WritePicture(B, options.output, pipeline::FastThreads());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Parsed before the application object exists, which sets the process
  // locale from the environment.
  render::RenderOptions options;
  try {
    options = render::ParseRenderOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const render::UsageError& e) {
    std::cerr << "morlinde-render: " << e.what() << "\nTry 'morlinde-render --help'.\n";
    return kExitUsage;
  }
  if (options.help) return cli::PrintAnswer("morlinde-render", render::RenderUsage());
  if (options.version) return cli::PrintAnswer("morlinde-render", cli::VersionText("morlinde-render"));

  // A signal that ends the render removes a half-written output, and a file
  // size limit is a failed write, told as such.
  imageio::RemoveTemporariesOnSignals();

  // The image coders load as plug-ins without a display; a core application
  // is enough.
  QCoreApplication app(argc, argv);
  try {
    return Render(options);
  } catch (const std::bad_alloc&) {
    std::cerr << "morlinde-render: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "morlinde-render: " << e.what() << "\n";
  }
  return kExitFailure;
}
