// SPDX-License-Identifier: GPL-3.0-or-later
#include "colour_conversion.h"

#include <lcms2.h>

#include <array>
#include <cstring>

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
