// SPDX-License-Identifier: GPL-3.0-or-later
// What the renderer writes: the display pipeline's picture, pixel for pixel.

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <string>

#include "colour.h"
#include "display_run.h"
#include "load_picture.h"
#include "picture_files.h"
#include "picture_kind.h"
#include "render_options.h"
#include "run_render.h"
#include "viewer_state.h"
#include "writer.h"

namespace morlinde::render {
namespace {

using imageio::testing::Bgr;
using imageio::testing::BgrText;
using imageio::testing::PixelAt;
using testing::RenderRun;
using testing::RunRender;

// Runs the renderer on small pictures and compares the file it writes with what the display
// pipeline yields in this process. For lossless formats, Expected loads the same input, applies
// the same options and has to match in size and in each pixel; for JPEG and GIF the size alone is
// compared. Such a comparison cannot notice a change in the pipeline itself, since both sides
// would move together, so the numeric tests pin single output pixels to literal values. Load picks
// the decoder from the file's name and serves both the input and the output.
Raster24 Load(const QString& path) {
  Raster24 raster;
  raster = morlinde::load::LoadPicture(imageio::KindForPath(path.toStdString()), QFile::encodeName(path).toStdString())
               .raster;
  return raster;
}

std::vector<std::string> ToStd(const QStringList& list) {
  std::vector<std::string> out;
  for (const QString& s : list) out.push_back(s.toStdString());
  return out;
}

// What the window would show for the same picture and options.
Raster24 Expected(const QString& input, const QStringList& options) {
  QStringList args = options;
  // Placeholders that complete the command line; the picture is loaded from input and not from
  // these names.
  args << "in"
       << "out";
  ViewerState s;
  // Read back from the file and not taken from the source raster, so both sides start from what
  // the renderer itself reads.
  s.bmp0 = Load(input);
  pipeline::InitAve(s);
  pipeline::CalcAve(s);
  // Applied after InitAve and CalcAve, the same order as in render_names_test.cpp.
  ApplyRenderOptions(ParseRenderOptions(ToStd(args)), s);
  Raster24 A;
  Raster24 B;
  pipeline::RenderDisplay(s, A, B);
  return B;
}

struct EndToEndCase {
  const char* label;
  const char* input;
  const char* output;
  // Options alone; the test appends the input and output paths, and Expected its own placeholders.
  QStringList options;
};

// Rows print as their label when a case fails.
void PrintTo(const EndToEndCase& row, std::ostream* os) { *os << row.label; }

class RenderEndToEndTest : public ::testing::TestWithParam<EndToEndCase> {
 protected:
  QTemporaryDir dir_;
};

TEST_P(RenderEndToEndTest, WritesTheDisplayedPicture) {
  const EndToEndCase& c = GetParam();
  const QString input = dir_.filePath(c.input);
  const QString output = dir_.filePath(c.output);
  Raster24 source(29, 21);
  imageio::testing::FillPattern(source);
  imageio::WritePicture(source, input);

  // The parameter is const and << appends in place, so the options are copied first.
  const RenderRun run = RunRender(QStringList(c.options) << input << output);
  ASSERT_FALSE(run.crashed) << run.err.toStdString();
  ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();

  const Raster24 expected = Expected(input, c.options);
  const Raster24 written = Load(output);
  // The sizes have to agree before the loop, which walks the expected size and would otherwise
  // read outside a smaller written picture.
  ASSERT_EQ(written.Width(), expected.Width());
  ASSERT_EQ(written.Height(), expected.Height());
  for (int y = 0; y < expected.Height(); ++y) {
    for (int x = 0; x < expected.Width(); ++x) {
      // An ASSERT ends the test at the first difference, so a wrong picture gives one message and
      // not up to 609 for 29 by 21 pixels.
      ASSERT_EQ(PixelAt(written, x, y), PixelAt(expected, x, y))
          << "first difference at (" << x << ", " << y << "): written " << BgrText(PixelAt(written, x, y))
          << ", displayed " << BgrText(PixelAt(expected, x, y));
    }
  }
}

// Outputs here must be lossless, as pixels are compared exactly. "out.BMP" and "Photo.PNG" also
// require the kind to be found whatever the case of the extension. At 187 percent the picture
// would be 54 by 39, so the typed 50x40 cuts the width and adds a row; at 37 percent the area is
// 10 by 7.
const EndToEndCase kEndToEndCases[] = {
    {"png_defaults", "photo.png", "out.png", {}},
    {"bmp_every_option", "photo.bmp", "out.BMP", {"--ratio",  "187",   "--dx",      "-3",       "--dy",     "2",
                                                  "--size",   "50x40", "--interp",  "lanczos6", "--smooth", "mean5",
                                                  "--passes", "2",     "--sharpen", "alls5",    "--coef-y", "0.5",
                                                  "--coef-u", "-0.3",  "--coef-v",  "0.2",      "--coef-e", "1.5"}},
    {"png_to_tif_nearest_shrunk", "Photo.PNG", "out.tif", {"--ratio", "37", "--interp", "nearest"}},
    {"bmp_dragged_off_the_picture",
     "photo.bmp",
     "out.png",
     {"--dx", "20", "--dy", "-15", "--interp", "spline6", "--smooth", "none", "--sharpen", "all5"}},
};

INSTANTIATE_TEST_SUITE_P(Pictures, RenderEndToEndTest, ::testing::ValuesIn(kEndToEndCases),
                         [](const auto& info) { return std::string(info.param.label); });

// JPEG alters pixel values and GIF holds at most 256 colours, so no exact comparison is possible.
// At 200 percent 29 by 21 becomes 58 by 42.
TEST(RenderLossyOutputTest, JpegAndGifHoldThePictureSize) {
  QTemporaryDir dir;
  Raster24 source(29, 21);
  imageio::testing::FillPattern(source);
  imageio::WritePicture(source, dir.filePath("in.png"));
  for (const char* name : {"out.jpg", "out.gif"}) {
    const RenderRun run = RunRender({"--ratio", "200", dir.filePath("in.png"), dir.filePath(name)});
    ASSERT_EQ(run.exit_code, 0) << name << ": " << run.err.toStdString();
    const Raster24 written = Load(dir.filePath(name));
    EXPECT_EQ(written.Width(), 58) << name;
    EXPECT_EQ(written.Height(), 42) << name;
  }
}

// ---- Numeric examples of the resampler and the colour model -------------------

struct NumericCase {
  const char* label;
  // In the order blue, green, red, so {0, 0, 255} is pure red.
  Bgr fill;             // the uniform source picture
  QStringList options;  // smoothing and sharpening are off
  int x, y;             // the output pixel looked at
  Bgr expected;
};

// Rows print as their label when a case fails.
void PrintTo(const NumericCase& row, std::ostream* os) { *os << row.label; }

class RenderNumericTest : public ::testing::TestWithParam<NumericCase> {};

TEST_P(RenderNumericTest, ReproducesTheExample) {
  const NumericCase& c = GetParam();
  QTemporaryDir dir;
  Raster24 source(16, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // The row's address is asked for on each line, so the loop does not depend on how rows are
      // padded or ordered in memory.
      std::uint8_t* p = source.ScanLine(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(c.fill.b);
      p[1] = static_cast<std::uint8_t>(c.fill.g);
      p[2] = static_cast<std::uint8_t>(c.fill.r);
    }
  }
  imageio::WritePicture(source, dir.filePath("uniform.png"));
  // With both filters switched off, the pixel depends on the interpolation and the colour step
  // alone.
  const RenderRun run =
      RunRender(QStringList(c.options) << "--smooth"
                                       << "none"
                                       << "--sharpen"
                                       << "none" << dir.filePath("uniform.png") << dir.filePath("out.bmp"));
  ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();
  const Raster24 written = Load(dir.filePath("out.bmp"));
  EXPECT_EQ(PixelAt(written, c.x, c.y), c.expected) << BgrText(PixelAt(written, c.x, c.y));
}

// The pixels lie well inside the 16 by 16 source, away from its edges. At 200 percent output 15
// falls at 15 / 2 = 7.5, halfway between two source pixels, while 14 falls on 7 exactly. So (15,
// 14) is halfway in x alone and gives 203, and (15, 15) is halfway in both and gives 207. The red
// rows differ in one option: a luma coefficient of 0.1 costs one step, 255 to 254, and with all
// coefficients at their defaults the colour comes back unchanged.
const NumericCase kNumericCases[] = {
    {"cubic6_turns_200_into_199", {200, 200, 200}, {"--interp", "bicubic6"}, 7, 7, {199, 199, 199}},
    {"spline4_turns_255_into_254", {255, 255, 255}, {"--interp", "spline4"}, 7, 7, {254, 254, 254}},
    {"spline6_keeps_200", {200, 200, 200}, {"--interp", "spline6"}, 7, 7, {200, 200, 200}},
    {"lanczos4_halfway_brightens_to_207",
     {200, 200, 200},
     {"--interp", "lanczos4", "--ratio", "200"},
     15,
     15,
     {207, 207, 207}},
    {"lanczos6_halfway_darkens_to_197",
     {200, 200, 200},
     {"--interp", "lanczos6", "--ratio", "200"},
     15,
     15,
     {197, 197, 197}},
    {"lanczos4_halfway_in_x_only_203",
     {200, 200, 200},
     {"--interp", "lanczos4", "--ratio", "200"},
     15,
     14,
     {203, 203, 203}},
    {"pure_red_round_trip_254", {0, 0, 255}, {"--coef-y", "0.1"}, 7, 7, {0, 0, 254}},
    {"pure_red_untouched_at_zero", {0, 0, 255}, {}, 7, 7, {0, 0, 255}},
};

INSTANTIATE_TEST_SUITE_P(Examples, RenderNumericTest, ::testing::ValuesIn(kNumericCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace morlinde::render
