// SPDX-License-Identifier: GPL-3.0-or-later
#include "colour_conversion.h"

#include <lcms2.h>

#include <algorithm>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace morlinde::load {
namespace {

// Owns an lcms2 profile.
struct Profile {
  cmsHPROFILE handle = nullptr;
  explicit Profile(cmsHPROFILE h) : handle(h) {}
  ~Profile() {
    if (handle) cmsCloseProfile(handle);
  }
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;
};

struct ToneCurve {
  cmsToneCurve* handle = nullptr;
  explicit ToneCurve(cmsToneCurve* h) : handle(h) {}
  ~ToneCurve() {
    if (handle) cmsFreeToneCurve(handle);
  }
  ToneCurve(const ToneCurve&) = delete;
  ToneCurve& operator=(const ToneCurve&) = delete;
};

bool IsLittleEndian() {
  const std::uint16_t one = 1;
  std::uint8_t first = 0;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

// The lcms2 format of a layout, with grey expanded to the profile's space
// where the profile is a colour one.
cmsUInt32Number InputFormat(PixelLayout layout) {
  const cmsUInt32Number swap16 = IsLittleEndian() ? 0 : ENDIAN16_SH(1);
  switch (layout) {
    case PixelLayout::Bgr8:
      return TYPE_BGR_8;
    case PixelLayout::Grey8:
      return TYPE_GRAY_8;
    case PixelLayout::Bgra8:
      return TYPE_BGRA_8;
    case PixelLayout::Rgb16:
      return TYPE_RGB_16 | swap16;
    case PixelLayout::Rgba16:
      return TYPE_RGBA_16 | swap16;
    case PixelLayout::Grey16:
      return TYPE_GRAY_16 | swap16;
    case PixelLayout::GreyAlpha16:
      return TYPE_GRAYA_16 | swap16;
    case PixelLayout::InvertedCmyk8:
      return TYPE_CMYK_8_REV;
  }
  return 0;
}

cmsColorSpaceSignature SpaceOf(PixelLayout layout) {
  if (IsGrey(layout)) return cmsSigGrayData;
  if (layout == PixelLayout::InvertedCmyk8) return cmsSigCmykData;
  return cmsSigRgbData;
}

cmsHPROFILE DescribedProfile(const DescribedSpace& d, bool grey) {
  const cmsCIExyY d65{0.3127, 0.3290, 1.0};
  cmsCIExyY white = d65;
  cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  if (d.hasPrimaries) {
    white = {d.whiteX, d.whiteY, 1.0};
    primaries = {{d.redX, d.redY, 1.0}, {d.greenX, d.greenY, 1.0}, {d.blueX, d.blueY, 1.0}};
  }
  const ToneCurve curve(cmsBuildGamma(nullptr, d.decodingGamma));
  if (!curve.handle) return nullptr;
  if (grey) return cmsCreateGrayProfile(&white, curve.handle);
  cmsToneCurve* curves[3] = {curve.handle, curve.handle, curve.handle};
  return cmsCreateRGBProfile(&white, &primaries, curves);
}

// The primaries and white of an H.273 code point, as x, y pairs: red,
// green, blue, white.  Unknown codes are taken as BT.709's.
struct Chromaticities {
  double rx, ry, gx, gy, bx, by, wx, wy;
};

Chromaticities PrimariesOf(int code) {
  constexpr double kD65x = 0.3127, kD65y = 0.3290;
  switch (code) {
    case 4:  // BT.470 System M
      return {0.67, 0.33, 0.21, 0.71, 0.14, 0.08, 0.310, 0.316};
    case 5:  // BT.470 System B, G
      return {0.64, 0.33, 0.29, 0.60, 0.15, 0.06, kD65x, kD65y};
    case 6:  // SMPTE 170M
    case 7:  // SMPTE 240M
      return {0.630, 0.340, 0.310, 0.595, 0.155, 0.070, kD65x, kD65y};
    case 9:  // BT.2020
      return {0.708, 0.292, 0.170, 0.797, 0.131, 0.046, kD65x, kD65y};
    case 11:  // DCI-P3
      return {0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.314, 0.351};
    case 12:  // Display P3
      return {0.680, 0.320, 0.265, 0.690, 0.150, 0.060, kD65x, kD65y};
    case 22:  // EBU Tech. 3213
      return {0.630, 0.340, 0.295, 0.605, 0.155, 0.077, kD65x, kD65y};
    default:  // BT.709, sRGB
      return {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, kD65x, kD65y};
  }
}

// Transfers that are shown as sRGB: sRGB itself, BT.709 and its kin, and
// unspecified.
bool ShownAsSRgb(int transfer) {
  return transfer == 1 || transfer == 2 || transfer == 6 || transfer == 13 || transfer == 14 || transfer == 15;
}

// High dynamic range to the screen, one rule for PQ and HLG: luminance is
// taken relative to the reference white of 203 cd/m2 (BT.2408), kept as it
// is up to 0.8 of that white, and above it rolled off smoothly towards 1
// (an exponential shoulder whose slope at the knee is 1), so highlights
// compress instead of clipping and the white of ordinary content lands
// close to the screen's white.
constexpr double kReferenceWhiteNits = 203.0;

double ToneMap(double relative) {
  constexpr double kKnee = 0.8;
  if (relative <= kKnee) return std::max(0.0, relative);
  return kKnee + (1.0 - kKnee) * (1.0 - std::exp(-(relative - kKnee) / (1.0 - kKnee)));
}

// SMPTE ST 2084: signal to luminance in cd/m2.
double PqToNits(double v) {
  constexpr double m1 = 2610.0 / 16384.0, m2 = 2523.0 / 4096.0 * 128.0;
  constexpr double c1 = 3424.0 / 4096.0, c2 = 2413.0 / 4096.0 * 32.0, c3 = 2392.0 / 4096.0 * 32.0;
  const double p = std::pow(std::clamp(v, 0.0, 1.0), 1.0 / m2);
  return 10000.0 * std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1.0 / m1);
}

// BT.2100 HLG: signal to display luminance in cd/m2 on a 1000 cd/m2
// display (the inverse OETF, then the system gamma of 1.2 per channel).
double HlgToNits(double v) {
  constexpr double a = 0.17883277, b = 0.28466892, c = 0.55991073;
  v = std::clamp(v, 0.0, 1.0);
  const double scene = v <= 0.5 ? v * v / 3.0 : (std::exp((v - c) / a) + b) / 12.0;
  return 1000.0 * std::pow(scene, 1.2);
}

cmsToneCurve* TransferCurve(int transfer) {
  switch (transfer) {
    case 4:
      return cmsBuildGamma(nullptr, 2.2);
    case 5:
      return cmsBuildGamma(nullptr, 2.8);
    case 8:
      return cmsBuildGamma(nullptr, 1.0);
    case 16:
    case 18: {
      std::vector<float> table(4096);
      for (std::size_t i = 0; i < table.size(); ++i) {
        const double v = static_cast<double>(i) / static_cast<double>(table.size() - 1);
        const double nits = transfer == 16 ? PqToNits(v) : HlgToNits(v);
        table[i] = static_cast<float>(ToneMap(nits / kReferenceWhiteNits));
      }
      return cmsBuildTabulatedToneCurveFloat(nullptr, static_cast<cmsUInt32Number>(table.size()), table.data());
    }
    default: {
      // The sRGB curve, IEC 61966-2-1.
      const cmsFloat64Number params[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
      return cmsBuildParametricToneCurve(nullptr, 4, params);
    }
  }
}

cmsHPROFILE CicpProfile(const Cicp& cicp, bool grey) {
  const Chromaticities c = PrimariesOf(cicp.primaries);
  const cmsCIExyY white{c.wx, c.wy, 1.0};
  const cmsCIExyYTRIPLE primaries{{c.rx, c.ry, 1.0}, {c.gx, c.gy, 1.0}, {c.bx, c.by, 1.0}};
  const ToneCurve curve(TransferCurve(cicp.transfer));
  if (!curve.handle) return nullptr;
  if (grey) return cmsCreateGrayProfile(&white, curve.handle);
  cmsToneCurve* curves[3] = {curve.handle, curve.handle, curve.handle};
  return cmsCreateRGBProfile(&white, &primaries, curves);
}

// Whether the transform leaves every colour of a grid (every grey level,
// and 17 levels a channel in every mix) as it was: then converting would
// change nothing but the time it takes.
bool LeavesGridAlone(cmsHTRANSFORM transform, PixelLayout layout) {
  if (layout != PixelLayout::Bgr8 && layout != PixelLayout::Grey8 && layout != PixelLayout::Bgra8) return false;
  std::vector<std::uint8_t> in;
  std::vector<std::uint8_t> expected;
  const int bytes = BytesPerPixel(layout);
  auto add = [&](std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    if (layout == PixelLayout::Grey8) {
      in.push_back(g);
    } else {
      in.insert(in.end(), {b, g, r});
      if (bytes == 4) in.push_back(255);
    }
    expected.insert(expected.end(), {b, g, r});
    if (bytes == 4) expected.push_back(255);
  };
  for (int v = 0; v < 256; ++v) add(v, v, v);
  if (layout != PixelLayout::Grey8) {
    for (int b = 0; b < 256; b += 15)
      for (int g = 0; g < 256; g += 15)
        for (int r = 0; r < 256; r += 15) add(b, g, r);
  }
  const int pixels = static_cast<int>(in.size()) / bytes;
  std::vector<std::uint8_t> out(expected.size());
  cmsDoTransform(transform, in.data(), out.data(), static_cast<cmsUInt32Number>(pixels));
  return out == expected;
}

}  // namespace

std::unique_ptr<ColourConversion> ColourConversion::For(const ColourDescription& colour, PixelLayout layout) {
  cmsHPROFILE source = nullptr;
  if (!colour.icc.empty()) {
    source = cmsOpenProfileFromMem(colour.icc.data(), static_cast<cmsUInt32Number>(colour.icc.size()));
    if (source && cmsGetColorSpace(source) != SpaceOf(layout)) {
      cmsCloseProfile(source);
      source = nullptr;
    }
  }
  if (!source && colour.srgb) return nullptr;
  if (!source && colour.described && layout != PixelLayout::InvertedCmyk8) {
    source = DescribedProfile(*colour.described, IsGrey(layout));
  }
  if (!source && !colour.described && colour.cicp && layout != PixelLayout::InvertedCmyk8) {
    const Cicp& cicp = *colour.cicp;
    const bool bt709 = cicp.primaries == 1 || cicp.primaries == 2;
    if (bt709 && ShownAsSRgb(cicp.transfer)) return nullptr;
    source = CicpProfile(cicp, IsGrey(layout));
  }
  if (!source) return nullptr;
  const Profile input(source);
  const Profile output(cmsCreate_sRGBProfile());
  if (!output.handle) return nullptr;
  const bool alpha = HasAlpha(layout);
  const cmsUInt32Number out_format = alpha ? TYPE_BGRA_8 : TYPE_BGR_8;
  const cmsUInt32Number flags = cmsFLAGS_HIGHRESPRECALC | (alpha ? cmsFLAGS_COPY_ALPHA : 0);
  cmsHTRANSFORM transform =
      cmsCreateTransform(input.handle, InputFormat(layout), output.handle, out_format, INTENT_PERCEPTUAL, flags);
  if (!transform) return nullptr;  // a profile lcms2 reads but cannot use: the pixels as stored
  if (LeavesGridAlone(transform, layout)) {
    cmsDeleteTransform(transform);
    return nullptr;
  }
  return std::unique_ptr<ColourConversion>(new ColourConversion(transform));
}

ColourConversion::~ColourConversion() { cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform_)); }

void ColourConversion::Convert(const std::uint8_t* in, std::uint8_t* out, int pixels) const {
  cmsDoTransform(static_cast<cmsHTRANSFORM>(transform_), in, out, static_cast<cmsUInt32Number>(pixels));
}

}  // namespace morlinde::load
