// SPDX-License-Identifier: GPL-3.0-or-later
#include "render_options.h"

#include <locale.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <span>
#include <string_view>
#include <variant>

#include "methods.h"

namespace morlinde::render {
namespace {

// What the command line knows of a method table's row: the name the state
// holds and the short name typed.
struct NamedOption {
  std::string_view name;
  std::string_view option;
};

// Copies the two names of each row and drops the Method type, so that tables of different methods
// all fit the one span type that MethodName holds. N is deduced from the table, so a method added
// there appears here without a change.
template <class Method, std::size_t N>
constexpr std::array<NamedOption, N> NamesOf(const pipeline::MethodRow<Method> (&table)[N]) {
  std::array<NamedOption, N> names{};
  for (std::size_t i = 0; i < N; ++i) names[i] = {table[i].name, table[i].option};
  return names;
}

constexpr auto kHokanNames = NamesOf(pipeline::kHokanTable);
constexpr auto kAveNames = NamesOf(pipeline::kAveTable);
constexpr auto kEdgeNames = NamesOf(pipeline::kEdgeTable);

// Kept as long long to serve as bounds in WholeNumber. OptionHelp also compares with this pair to
// tell an option without a limit of its own.
constexpr long long kIntMin = std::numeric_limits<int>::min();
constexpr long long kIntMax = std::numeric_limits<int>::max();

[[noreturn]] void Usage(const std::string& text) { throw UsageError(text); }

// A method table's option names, in the table's order.
std::string Choices(std::span<const NamedOption> table) {
  std::string choices;
  for (const NamedOption& row : table) choices += (choices.empty() ? "" : " | ") + std::string(row.option);
  return choices;
}

// Parses into a long long and narrows only after the range check, so 3000000000 is told as outside
// the range. A number too large even for long long fails in from_chars and is told as not a whole
// number. The bounds passed in must themselves fit an int for the final cast to keep the value.
int ParseInt(const std::string& option, const std::string& text, long long low, long long high) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const char* start = text.data();
  if (start != end && *start == '+') ++start;  // a sign is fine, but not "+-5"
  const auto [stop, error] = std::from_chars(start, end, value);
  // from_chars reads a minus but no plus, hence the skip above. A moved start means a plus was
  // skipped, and a minus after it is refused. The empty test comes first because the next one
  // reads *start; it also catches a lone "+". The last test refuses a tail, as in "12x".
  if (start == end || (start != text.data() && *start == '-') || error != std::errc() || stop != end) {
    Usage(option + ": '" + text + "' is not a whole number");
  }
  if (value < low || value > high) {
    Usage(option + ": " + text + " is outside " + std::to_string(low) + ".." + std::to_string(high));
  }
  return static_cast<int>(value);
}

// A number as C's strtod reads it in the "C" locale, whatever locale the
// process runs in, and finite.
double ParseDouble(const std::string& option, const std::string& text) {
  // Made on the first call and kept for the life of the process, so later calls share it.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  char* stop = nullptr;
  const double value = strtod_l(text.c_str(), &stop, c_locale);
  // For an empty text strtod_l stops at the start, which is also the end, so that case needs its
  // own test. Otherwise a stop short of the end means a tail, as in "1.5x".
  if (text.empty() || stop != text.c_str() + text.size()) Usage(option + ": '" + text + "' is not a number");
  // "inf", "nan" and an overflow such as "1e999" pass the test above, since strtod_l reads them to
  // the end.
  if (!std::isfinite(value)) Usage(option + ": '" + text + "' is not a finite number");
  return value;
}

// Takes the short name, matched exactly, and returns the display name that the state holds. An
// unknown name ends in Usage, which throws, so no return is needed after it.
std::string ParseName(const std::string& option, const std::string& text, std::span<const NamedOption> table) {
  for (const NamedOption& row : table) {
    if (row.option == text) return std::string(row.name);
  }
  Usage(option + ": unknown name '" + text + "' (one of " + Choices(table) + ")");
}

// Splits at the first small "x": "800x600" gives 800 and 600. In "800x600x2" the height text is
// "600x2", which ParseInt refuses. has_size is set only once both sides have passed.
void ParseSize(const std::string& text, RenderOptions& o) {
  const std::size_t x = text.find('x');
  if (x == std::string::npos) Usage("--size: '" + text + "' is not WxH");
  o.width = ParseInt("--size width", text.substr(0, x), 1, kRenderMaxSide);
  o.height = ParseInt("--size height", text.substr(x + 1), 1, kRenderMaxSide);
  o.has_size = true;
}

// What an option's value is and which field takes it.
struct WholeNumber {
  // A pointer to member names the target field without an object, so the row can be a compile-time
  // constant and Set can apply it to whichever RenderOptions it is given.
  int RenderOptions::*field;
  long long low;
  long long high;
};
struct Number {
  double RenderOptions::*field;
};
struct MethodName {
  std::string RenderOptions::*field;
  // Only a view: the names must outlive the row, which the namespace-level arrays above do.
  std::span<const NamedOption> table;
};
// Holds no field because ParseSize writes three of them: width, height and has_size.
struct AreaValue {};
using ValueKind = std::variant<WholeNumber, Number, MethodName, AreaValue>;

// One option: it takes one value, and its row is all the parser and --help
// know of it.
struct OptionRow {
  std::string_view name;
  std::string_view value;     // the value's name in --help
  std::string_view meaning;   // what it sets, for --help
  std::string_view fallback;  // the value used when it is not given, as typed; empty: none
  ValueKind kind;
};

// Each fallback goes through the same parser as a typed value, so it must lie in its row's range
// or be an option name of its method table. A wrong one would make every render fail with a usage
// error.
constexpr OptionRow kOptions[] = {
    {"--ratio", "N", "zoom percent", "100", WholeNumber{&RenderOptions::ratio, 1, 10000}},
    {"--dx", "N", "pan offset across, in source pixels", "0", WholeNumber{&RenderOptions::dX, kIntMin, kIntMax}},
    {"--dy", "N", "pan offset down, in source pixels", "0", WholeNumber{&RenderOptions::dY, kIntMin, kIntMax}},
    {"--size", "WxH", "image-area size", "", AreaValue{}},
    {"--interp", "NAME", "interpolation", "bicubic4", MethodName{&RenderOptions::Hokan, kHokanNames}},
    {"--smooth", "NAME", "smoothing", "gauss3", MethodName{&RenderOptions::Ave, kAveNames}},
    {"--passes", "N", "smoothing passes", "1", WholeNumber{&RenderOptions::AveNum, 0, 5}},
    {"--sharpen", "NAME", "sharpening", "all3", MethodName{&RenderOptions::Edge, kEdgeNames}},
    {"--coef-y", "F", "brightness shift", "0", Number{&RenderOptions::CoefY}},
    {"--coef-u", "F", "blueness shift", "0", Number{&RenderOptions::CoefU}},
    {"--coef-v", "F", "redness shift", "0", Number{&RenderOptions::CoefV}},
    {"--coef-e", "F", "sharpening strength", "1", Number{&RenderOptions::CoefE}},
};

// Joins one lambda per value kind into a single visitor for std::visit. A kind added to ValueKind
// without a matching lambda does not compile, which points to both places that must handle it.
template <class... Ways>
struct Overloaded : Ways... {
  using Ways::operator()...;
};

// Serves defaults and typed values alike and overwrites the field, so the last call for an option
// wins. The row's name goes along for the error text.
void Set(const OptionRow& row, const std::string& value, RenderOptions& o) {
  const std::string name(row.name);
  std::visit(Overloaded{
                 [&](const WholeNumber& v) { o.*v.field = ParseInt(name, value, v.low, v.high); },
                 [&](const Number& v) { o.*v.field = ParseDouble(name, value); },
                 [&](const MethodName& v) { o.*v.field = ParseName(name, value, v.table); },
                 [&](const AreaValue&) { ParseSize(value, o); },
             },
             row.kind);
}

// Matches the whole name, so shortened options are unknown. The pointer is into the constant table
// and stays valid.
const OptionRow* FindRow(std::string_view name) {
  for (const OptionRow& row : kOptions) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// The help of one option: its name and value, what it sets, the values it
// takes and its default.
std::string OptionHelp(const OptionRow& row) {
  // The --help and --version lines in RenderUsage are spaced by hand to this same column; change
  // them together.
  constexpr std::size_t kColumn = 19;
  const std::string below = "\n" + std::string(kColumn, ' ');
  std::string head = "  " + std::string(row.name) + " " + std::string(row.value);
  // Pads "  --interp NAME" from 15 to 19 characters. A head too long for the column still gets one
  // blank before its meaning.
  head.resize(std::max(head.size() + 1, kColumn), ' ');
  std::string values;
  std::string more;
  std::visit(Overloaded{
                 [&](const WholeNumber& v) {
                   values = v.low == kIntMin && v.high == kIntMax
                                ? ", any whole number"
                                : ", " + std::to_string(v.low) + ".." + std::to_string(v.high);
                 },
                 [&](const Number&) {},
                 [&](const MethodName& v) { more = below + Choices(v.table); },
                 [&](const AreaValue&) {
                   // This default depends on the picture, so the row has no fallback text and the
                   // rule is told here instead. It must agree with RenderAreaSize.
                   const std::string side = std::to_string(kRenderMaxSide);
                   values = ", 1.." + side + " each";
                   more = below + "default: the whole picture at the ratio, W*ratio/100 x H*ratio/100," + below +
                          "each side kept within 1.." + side;
                 },
             },
             row.kind);
  const std::string fallback = row.fallback.empty() ? "" : " (default " + std::string(row.fallback) + ")";
  return head + std::string(row.meaning) + values + fallback + more + "\n";
}

}  // namespace

// Works in passes: the two flags that answer at once, then the defaults from the table, then the
// arguments from left to right. A repeated option therefore keeps its last value, though an
// earlier bad one still throws.
RenderOptions ParseRenderOptions(const std::vector<std::string>& args) {
  RenderOptions o;
  // Before "--", --help and --version answer whatever else is there.
  const auto options_end = std::find(args.begin(), args.end(), "--");
  // Looks at every argument before "--", including one that stands where a value would, so
  // "--interp --help" shows the help. Without a "--", options_end is the end of the list.
  const auto given = [&](std::string_view flag) { return std::find(args.begin(), options_end, flag) != options_end; };
  if (given("--help") || given("-h")) {
    o.help = true;
    return o;
  }
  if (given("--version")) {
    o.version = true;
    return o;
  }
  for (const OptionRow& row : kOptions) {
    if (!row.fallback.empty()) Set(row, std::string(row.fallback), o);
  }

  std::vector<std::string> files;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_done || arg.size() < 2 || arg[0] != '-') {  // "-" alone is a file name too
      files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    // --name VALUE or --name=VALUE.
    std::string name = arg;
    std::string value;
    // Only the first "=" splits, so a value may hold more of them. "--ratio=" gives an empty
    // value, which is passed on and refused by ParseInt, and does not take the next argument.
    const std::size_t equals = arg.find('=');
    if (equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    const OptionRow* row = FindRow(name);
    if (!row) Usage("unknown option '" + name + "'");
    if (equals == std::string::npos) {
      if (i + 1 >= args.size()) Usage(name + ": a value is missing");
      // The next argument is the value whatever it looks like, so "--dx -5" works. The increment
      // keeps the loop from reading it again as an option or a file.
      value = args[++i];
    }
    Set(*row, value, o);
  }
  // Checked after the loop, so a bad option is reported before a wrong number of files. With too
  // many, the third is the one named.
  if (files.size() != 2) {
    Usage(files.size() < 2 ? "INPUT and OUTPUT are needed" : "unexpected argument '" + files[2] + "'");
  }
  o.input = files[0];
  o.output = files[1];
  return o;
}

std::string RenderUsage() {
  std::string text =
      "Usage: morlinde-render [options] INPUT OUTPUT\n"
      "Renders the picture INPUT as the viewer shows it and writes the result to OUTPUT.\n"
      "INPUT is a BMP, JPEG, TIFF, GIF, PNG, WebP, AVIF, HEIF or JPEG XL file, OUTPUT a\n"
      "BMP, JPEG, TIFF, GIF or PNG file; the extension decides (.jpg, .jpeg, .jpe, .jfif;\n"
      ".tif, .tiff; .heic, .heif; any letter case).\n"
      "Each option takes one value, as --name VALUE or --name=VALUE.\n"
      "\n";
  for (const OptionRow& row : kOptions) text += OptionHelp(row);
  text +=
      "  --help           show this text and exit\n"
      "  --version        show the version and exit\n"
      "\n"
      "Exit status: 0 done, 1 the picture could not be read, rendered or written, 2 bad command line.\n";
  return text;
}

// A typed size is taken as it is. Otherwise each side is scaled and limited on its own, so the
// limit can change the proportions: 20000 x 10000 at 100 percent gives 15000 x 10000.
AreaSize RenderAreaSize(const RenderOptions& options, int picture_width, int picture_height) {
  if (options.has_size) return {options.width, options.height};
  const auto side = [&options](int picture_side) {
    // Multiplied in long long, since 300000 pixels at a ratio of 10000 already exceed an int. The
    // division drops the fraction: 5 pixels at 10 percent give 0, which the clamp raises to 1.
    const long long scaled = static_cast<long long>(picture_side) * options.ratio / 100;
    return static_cast<int>(std::clamp<long long>(scaled, 1, kRenderMaxSide));
  };
  return {side(picture_width), side(picture_height)};
}

void ApplyRenderOptions(const RenderOptions& options, ViewerState& s) {
  s.Hokan = options.Hokan;
  s.Ave = options.Ave;
  s.AveNum = options.AveNum;
  s.Edge = options.Edge;
  s.CoefY = options.CoefY;
  s.CoefU = options.CoefU;
  s.CoefV = options.CoefV;
  s.CoefE = options.CoefE;
  s.ratio = options.ratio;
  s.dX = options.dX;
  s.dY = options.dY;
  // Without --size the area comes from bmp0, so the picture must be loaded before this call, as
  // Render does.
  const AreaSize area = RenderAreaSize(options, s.bmp0.Width(), s.bmp0.Height());
  s.xsizeI = area.width;
  s.ysizeI = area.height;
}

}  // namespace morlinde::render
