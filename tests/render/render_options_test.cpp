#include "render_options.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "methods.h"

namespace morlinde::render {
namespace {

std::string NameOf(const pipeline::MethodRow* row) { return row ? std::string(row->name) : "(none)"; }

TEST(RenderOptionsTest, DefaultsAreTheStartUpModes) {
  const RenderOptions o = ParseRenderOptions({"in.png", "out.bmp"});
  EXPECT_FALSE(o.help);
  EXPECT_EQ(o.input, "in.png");
  EXPECT_EQ(o.output, "out.bmp");
  EXPECT_EQ(o.ratio, 100);
  EXPECT_EQ(o.dX, 0);
  EXPECT_EQ(o.dY, 0);
  EXPECT_FALSE(o.has_size);
  EXPECT_EQ(o.Hokan, "バイキュービック補間(4x4)");
  EXPECT_EQ(o.Ave, "ガウシアンフィルタ(3x3)");
  EXPECT_EQ(o.AveNum, 1);
  EXPECT_EQ(o.Edge, "全方向(3x3)");
  EXPECT_EQ(o.CoefY, 0.0);
  EXPECT_EQ(o.CoefU, 0.0);
  EXPECT_EQ(o.CoefV, 0.0);
  EXPECT_EQ(o.CoefE, 1.0);
}

TEST(RenderOptionsTest, EveryOptionReachesItsField) {
  const RenderOptions o = ParseRenderOptions(
      {"--ratio",  "187",      "--dx",     "-80",      "--dy=+12",  "--size", "640x480",  "--interp", "spline6",
       "--smooth", "mean5",    "--passes", "5",        "--sharpen", "alls5",  "--coef-y", "-1.5",     "--coef-u",
       "0.25",     "--coef-v", "1e-1",     "--coef-e", "2",         "--",     "-in.png",  "out.tif"});
  EXPECT_EQ(o.ratio, 187);
  EXPECT_EQ(o.dX, -80);
  EXPECT_EQ(o.dY, 12);
  EXPECT_TRUE(o.has_size);
  EXPECT_EQ(o.width, 640);
  EXPECT_EQ(o.height, 480);
  EXPECT_EQ(o.Hokan, NameOf(pipeline::FindOption(pipeline::kHokanTable, "spline6")));
  EXPECT_EQ(o.Ave, NameOf(pipeline::FindOption(pipeline::kAveTable, "mean5")));
  EXPECT_EQ(o.AveNum, 5);
  EXPECT_EQ(o.Edge, "全方向S(5x5)");
  EXPECT_EQ(o.CoefY, -1.5);
  EXPECT_EQ(o.CoefU, 0.25);
  EXPECT_EQ(o.CoefV, 0.1);
  EXPECT_EQ(o.CoefE, 2.0);
  EXPECT_EQ(o.input, "-in.png");
  EXPECT_EQ(o.output, "out.tif");
}

TEST(RenderOptionsTest, EveryTableNameIsAccepted) {
  for (const auto& row : pipeline::kHokanTable) {
    EXPECT_EQ(ParseRenderOptions({"--interp", std::string(row.option), "a.png", "b.png"}).Hokan, row.name);
  }
  for (const auto& row : pipeline::kAveTable) {
    EXPECT_EQ(ParseRenderOptions({"--smooth", std::string(row.option), "a.png", "b.png"}).Ave, row.name);
  }
  for (const auto& row : pipeline::kEdgeTable) {
    EXPECT_EQ(ParseRenderOptions({"--sharpen", std::string(row.option), "a.png", "b.png"}).Edge, row.name);
  }
}

TEST(RenderOptionsTest, HelpWinsOverEverythingElse) {
  EXPECT_TRUE(ParseRenderOptions({"--ratio", "0", "--help"}).help);
  EXPECT_TRUE(ParseRenderOptions({"-h"}).help);
}

struct AreaCase {
  const char* label;
  std::vector<std::string> args;
  int picture_width;
  int picture_height;
  int width;
  int height;
};

// Rows print as their label when a case fails.
void PrintTo(const AreaCase& row, std::ostream* os) { *os << row.label; }

class RenderAreaTest : public ::testing::TestWithParam<AreaCase> {};

TEST_P(RenderAreaTest, WholePictureUnlessTyped) {
  const AreaCase& c = GetParam();
  std::vector<std::string> args = c.args;
  args.insert(args.end(), {"in.png", "out.png"});
  const AreaSize area = RenderAreaSize(ParseRenderOptions(args), c.picture_width, c.picture_height);
  EXPECT_EQ(area.width, c.width);
  EXPECT_EQ(area.height, c.height);
}

const AreaCase kAreaCases[] = {
    {"actual_size", {}, 640, 480, 640, 480},
    {"half", {"--ratio", "50"}, 4000, 3000, 2000, 1500},
    {"fraction_dropped", {"--ratio", "187"}, 641, 479, 1198, 895},
    {"cut_to_15000", {"--ratio", "500"}, 4000, 3000, 15000, 15000},
    {"at_least_one", {"--ratio", "1"}, 50, 20, 1, 1},
    {"typed_size_wins", {"--ratio", "500", "--size", "300x200"}, 4000, 3000, 300, 200},
};

INSTANTIATE_TEST_SUITE_P(Sizes, RenderAreaTest, ::testing::ValuesIn(kAreaCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace morlinde::render
