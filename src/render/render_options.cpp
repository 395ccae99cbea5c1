#include "render_options.h"

#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "methods.h"

namespace morlinde::render {
namespace {

using pipeline::FindOption;
using pipeline::MethodRow;

constexpr long long kIntMin = std::numeric_limits<int>::min();
constexpr long long kIntMax = std::numeric_limits<int>::max();

[[noreturn]] void Usage(const std::string& text) { throw UsageError(text); }

int ParseInt(const std::string& option, const std::string& text, long long low, long long high) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const char* start = text.data();
  if (start != end && *start == '+') ++start;  // a sign is fine, but not "+-5"
  const auto [stop, error] = std::from_chars(start, end, value);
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
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  char* stop = nullptr;
  const double value = strtod_l(text.c_str(), &stop, c_locale);
  if (text.empty() || stop != text.c_str() + text.size()) Usage(option + ": '" + text + "' is not a number");
  if (!std::isfinite(value)) Usage(option + ": '" + text + "' is not a finite number");
  return value;
}

template <std::size_t N>
std::string ParseName(const std::string& option, const std::string& text, const MethodRow (&table)[N]) {
  if (const MethodRow* row = FindOption(table, text)) return std::string(row->name);
  std::string choices;
  for (const MethodRow& row : table) choices += (choices.empty() ? "" : " | ") + std::string(row.option);
  Usage(option + ": unknown name '" + text + "' (one of " + choices + ")");
}

void ParseSize(const std::string& text, RenderOptions& o) {
  const std::size_t x = text.find('x');
  if (x == std::string::npos) Usage("--size: '" + text + "' is not WxH");
  o.width = ParseInt("--size width", text.substr(0, x), 1, kRenderMaxSide);
  o.height = ParseInt("--size height", text.substr(x + 1), 1, kRenderMaxSide);
  o.has_size = true;
}

template <std::size_t N>
std::string DefaultName(const MethodRow (&table)[N], std::string_view option) {
  return std::string(FindOption(table, option)->name);
}

// Every option takes one value; each row reads it into its field.
struct OptionRow {
  std::string_view name;
  void (*set)(RenderOptions& o, const std::string& name, const std::string& value);
};

using Text = const std::string&;

constexpr OptionRow kOptions[] = {
    {"--ratio", [](RenderOptions& o, Text n, Text v) { o.ratio = ParseInt(n, v, 1, 10000); }},
    {"--dx", [](RenderOptions& o, Text n, Text v) { o.dX = ParseInt(n, v, kIntMin, kIntMax); }},
    {"--dy", [](RenderOptions& o, Text n, Text v) { o.dY = ParseInt(n, v, kIntMin, kIntMax); }},
    {"--size", [](RenderOptions& o, Text, Text v) { ParseSize(v, o); }},
    {"--interp", [](RenderOptions& o, Text n, Text v) { o.Hokan = ParseName(n, v, pipeline::kHokanTable); }},
    {"--smooth", [](RenderOptions& o, Text n, Text v) { o.Ave = ParseName(n, v, pipeline::kAveTable); }},
    {"--passes", [](RenderOptions& o, Text n, Text v) { o.AveNum = ParseInt(n, v, 0, 5); }},
    {"--sharpen", [](RenderOptions& o, Text n, Text v) { o.Edge = ParseName(n, v, pipeline::kEdgeTable); }},
    {"--coef-y", [](RenderOptions& o, Text n, Text v) { o.CoefY = ParseDouble(n, v); }},
    {"--coef-u", [](RenderOptions& o, Text n, Text v) { o.CoefU = ParseDouble(n, v); }},
    {"--coef-v", [](RenderOptions& o, Text n, Text v) { o.CoefV = ParseDouble(n, v); }},
    {"--coef-e", [](RenderOptions& o, Text n, Text v) { o.CoefE = ParseDouble(n, v); }},
};

const OptionRow* FindRow(std::string_view name) {
  for (const OptionRow& row : kOptions) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

}  // namespace

RenderOptions ParseRenderOptions(const std::vector<std::string>& args) {
  RenderOptions o;
  o.Hokan = DefaultName(pipeline::kHokanTable, "bicubic4");
  o.Ave = DefaultName(pipeline::kAveTable, "gauss3");
  o.Edge = DefaultName(pipeline::kEdgeTable, "all3");
  if (std::find(args.begin(), args.end(), "--help") != args.end() ||
      std::find(args.begin(), args.end(), "-h") != args.end()) {
    o.help = true;
    return o;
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
    const std::size_t equals = arg.find('=');
    if (equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    const OptionRow* row = FindRow(name);
    if (!row) Usage("unknown option '" + name + "'");
    if (equals == std::string::npos) {
      if (i + 1 >= args.size()) Usage(name + ": a value is missing");
      value = args[++i];
    }
    row->set(o, name, value);
  }
  if (files.size() != 2) {
    Usage(files.size() < 2 ? "INPUT and OUTPUT are needed" : "unexpected argument '" + files[2] + "'");
  }
  o.input = files[0];
  o.output = files[1];
  return o;
}

std::string RenderUsage() {
  return "Usage: morlinde-render [options] INPUT OUTPUT\n"
         "Renders the picture INPUT as the viewer shows it and writes the result to OUTPUT.\n"
         "Both are .bmp, .jpg, .tif, .gif or .png files (the extension decides).\n"
         "\n"
         "  --ratio N        zoom percent, integer 1..10000 (default 100)\n"
         "  --dx N --dy N    pan offsets in source pixels, integers, may be negative (default 0)\n"
         "  --size WxH       image-area size, 1..15000 each; default: the whole picture at the ratio,\n"
         "                   min(15000, W*ratio/100) x min(15000, H*ratio/100), at least 1\n"
         "  --interp NAME    nearest | bilinear | bicubic4 | bicubic6 | lanczos4 | lanczos6 | spline4 | spline6\n"
         "                   (default bicubic4)\n"
         "  --smooth NAME    none | gauss3 | mean3 | gauss5 | mean5 (default gauss3)\n"
         "  --passes N       smoothing passes 0..5 (default 1)\n"
         "  --sharpen NAME   none | all3 | all5 | alls5 (default all3)\n"
         "  --coef-y F --coef-u F --coef-v F   brightness, blueness, redness shifts (default 0)\n"
         "  --coef-e F       sharpening strength (default 1)\n"
         "  --help           show this text\n"
         "\n"
         "Exit status: 0 done, 1 the picture could not be read, rendered or written, 2 bad command line.\n";
}

AreaSize RenderAreaSize(const RenderOptions& options, int picture_width, int picture_height) {
  if (options.has_size) return {options.width, options.height};
  const auto side = [&options](int picture_side) {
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
  const AreaSize area = RenderAreaSize(options, s.bmp0.Width(), s.bmp0.Height());
  s.xsizeI = area.width;
  s.ysizeI = area.height;
}

}  // namespace morlinde::render
