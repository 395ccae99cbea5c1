// SPDX-License-Identifier: GPL-3.0-or-later
#include "render_options.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "methods.h"

namespace morlinde::render {
namespace {

// Checks the command-line parser, the help text and the size of the output area without running
// the renderer. Argument lists go through ParseRenderOptions and the resulting fields are
// compared, partly with literals and partly with the method tables, so a new table row is covered
// without a new test. The usage tests read RenderUsage back as text and feed the defaults it names
// to the parser, which ties the help to the real behaviour. The area tests pass the parsed options
// on to RenderAreaSize together with a picture size. NameOf turns a lookup that found no row into
// "(none)", so a failed lookup shows as a mismatch and not as a null dereference.
template <class Method>
std::string NameOf(const pipeline::MethodRow<Method>* row) {
  return row ? std::string(row->name) : "(none)";
}

TEST(RenderOptionsTest, DefaultsAreTheStartUpModes) {
  const RenderOptions o = ParseRenderOptions({"in.png", "out.bmp"});
  EXPECT_FALSE(o.help);
  EXPECT_EQ(o.input, "in.png");
  EXPECT_EQ(o.output, "out.bmp");
  EXPECT_EQ(o.ratio, 100);
  EXPECT_EQ(o.dX, 0);
  EXPECT_EQ(o.dY, 0);
  EXPECT_FALSE(o.has_size);
  // The method fields hold the table's full name for the method, not the short word typed after
  // the option.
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
  // The list mixes the accepted spellings: a value as the next word or after "=", a leading plus
  // or minus, and an exponent. The "--" near the end is what lets "-in.png" pass as a file name.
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
  // Compared exactly: "1e-1" has to parse to the same value as the literal 0.1.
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

// Before a "--", --help (or -h) answers whatever else is there, then
// --version; after it they are file names.
struct AnswerCase {
  const char* label;
  std::vector<std::string> args;
  bool help;
  bool version;
  // Compared with the parsed input only when both flags are false, so the rows that ask for help
  // or the version leave it "".
  const char* input;  // when neither
};

void PrintTo(const AnswerCase& row, std::ostream* os) { *os << row.label; }

class RenderAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(RenderAnswerTest, HelpThenVersionBeforeTheFiles) {
  const AnswerCase& c = GetParam();
  const RenderOptions o = ParseRenderOptions(c.args);
  EXPECT_EQ(o.help, c.help);
  EXPECT_EQ(o.version, c.version);
  if (!c.help && !c.version) {
    EXPECT_EQ(o.input, c.input);
  }
}

// The rows with a ratio of 0 or a single file name show that an answer is given even where the
// rest of the line could not be used for a render.
const AnswerCase kAnswerCases[] = {
    {"help", {"--help"}, true, false, ""},
    {"short_help", {"-h"}, true, false, ""},
    {"help_over_a_bad_option", {"--ratio", "0", "--help"}, true, false, ""},
    {"help_over_version", {"--version", "--help"}, true, false, ""},
    {"version", {"--version"}, false, true, ""},
    {"version_among_files", {"in.png", "--version", "out.png"}, false, true, ""},
    {"version_over_a_missing_output", {"--version", "in.png"}, false, true, ""},
    {"help_after_double_dash_is_a_file", {"--", "--help", "out.png"}, false, false, "--help"},
    {"version_after_double_dash_is_a_file", {"--", "--version", "out.png"}, false, false, "--version"},
};

INSTANTIATE_TEST_SUITE_P(Answers, RenderAnswerTest, ::testing::ValuesIn(kAnswerCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The lines of --help that describe an option: its name, and its default
// when the line names one.
struct HelpLine {
  std::string option;
  // Empty when the line names no default, which the usage test takes as a reason to skip the line.
  std::string fallback;
};

std::vector<HelpLine> OptionLines(const std::string& help) {
  std::vector<HelpLine> lines;
  std::istringstream in(help);
  for (std::string line; std::getline(in, line);) {
    // Two spaces and then the dashes mark an option's own line; the more deeply indented lists of
    // method names are passed over.
    if (!line.starts_with("  --")) continue;
    // The word runs from column 2 to the next space. For "  --ratio N" the space is at 9, so 9 - 2
    // = 7 characters give "--ratio".
    HelpLine entry{line.substr(2, line.find(' ', 2) - 2), ""};
    if (const std::size_t at = line.find("(default "); at != std::string::npos) {
      // "(default " is 9 characters long, so from is the first character of the value; "(default
      // 100)" yields "100", up to the closing bracket.
      const std::size_t from = at + 9;
      entry.fallback = line.substr(from, line.find(')', from) - from);
    }
    lines.push_back(entry);
  }
  return lines;
}

// Every option has its line, in the order given here, and a default the
// help names is the one the parser uses: giving it changes nothing.
TEST(RenderUsageTest, ListsEveryOptionWithItsTrueDefault) {
  const std::vector<HelpLine> lines = OptionLines(RenderUsage());
  std::vector<std::string> options;
  for (const HelpLine& line : lines) options.push_back(line.option);
  EXPECT_EQ(options, (std::vector<std::string>{"--ratio", "--dx", "--dy", "--size", "--interp", "--smooth", "--passes",
                                               "--sharpen", "--coef-y", "--coef-u", "--coef-v", "--coef-e", "--help",
                                               "--version"}));
  const RenderOptions defaults = ParseRenderOptions({"in.png", "out.png"});
  int defaults_seen = 0;
  for (const HelpLine& line : lines) {
    if (line.fallback.empty()) continue;
    ++defaults_seen;
    // Compares the whole RenderOptions, so a default that differs from the parser's, or that
    // changes some other field, fails here.
    EXPECT_EQ(ParseRenderOptions({line.option, line.fallback, "in.png", "out.png"}), defaults)
        << line.option << " " << line.fallback;
  }
  // Guards the skip above: if the help worded a default differently, its fallback would be empty
  // and the loop would pass without testing it. 14 options less 3 leave 11.
  EXPECT_EQ(defaults_seen, 11);  // all but --size and the two answers
}

// Each method option lists the table's short names, in the table's order.
TEST(RenderUsageTest, ListsTheMethodNamesInTableOrder) {
  // Joins the short names as the help prints them, with " | " between them and none before the
  // first.
  const auto listed = [](const auto& table) {
    std::string names;
    for (const auto& row : table) names += (names.empty() ? "" : " | ") + std::string(row.option);
    return names;
  };
  const std::string help = RenderUsage();
  for (const std::string& names :
       {listed(pipeline::kHokanTable), listed(pipeline::kAveTable), listed(pipeline::kEdgeTable)}) {
    // The line breaks on both sides demand the complete list on a line of its own, so a name added
    // to a table but not to the help is noticed.
    EXPECT_NE(help.find("\n                   " + names + "\n"), std::string::npos) << names;
  }
}

struct AreaCase {
  const char* label;
  std::vector<std::string> args;
  // The first pair of sizes is the picture's and goes in; the second pair is the area expected
  // back.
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
  // The rows hold just the options; the two file names complete the command line.
  args.insert(args.end(), {"in.png", "out.png"});
  const AreaSize area = RenderAreaSize(ParseRenderOptions(args), c.picture_width, c.picture_height);
  EXPECT_EQ(area.width, c.width);
  EXPECT_EQ(area.height, c.height);
}

// 641 * 187 / 100 is 1198.67 and 479 * 187 / 100 is 895.73, and both lose the fraction. At 500
// percent 4000 becomes 20000 and is cut to 15000, while 3000 reaches 15000 exactly. At 1 percent
// 50 and 20 fall below one pixel and are raised to 1.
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
