// SPDX-License-Identifier: GPL-3.0-or-later
#include <gif_lib.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "encoders.h"
#include "errors.h"

namespace morlinde::imageio {
namespace {

// GIF stores its width and height in 16 bits.
constexpr int kGifMaxSide = 65535;

[[noreturn]] void Fail(const std::string& text) { throw platform::PlatformError(text); }

std::string GifText(int error) {
  const char* text = GifErrorString(error);
  return text ? text : "GIF error " + std::to_string(error);
}

std::unique_ptr<GifByteType[]> Plane(std::size_t bytes) {
  std::unique_ptr<GifByteType[]> plane(new (std::nothrow) GifByteType[bytes]);
  if (!plane) Fail("out of memory while reducing the picture to 256 colours");
  return plane;
}

int WriteToDevice(GifFileType* gif, const GifByteType* data, int bytes) {
  auto* device = static_cast<QIODevice*>(gif->UserData);
  return static_cast<int>(device->write(reinterpret_cast<const char*>(data), bytes));
}

struct CloseGif {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    EGifCloseFile(gif, &ignored);
  }
};

struct FreeColourMap {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// The palette and one index a pixel, from giflib's median-cut quantiser.
// It wants the whole picture as three separate colour planes.
void Quantise(const Raster24& picture, GifByteType* indices, GifColorType (&palette)[256], int& colours,
              const RowsDone& rowsDone) {
  const std::size_t width = static_cast<std::size_t>(picture.Width());
  const std::size_t count = width * static_cast<std::size_t>(picture.Height());
  std::unique_ptr<GifByteType[]> red = Plane(count);
  std::unique_ptr<GifByteType[]> green = Plane(count);
  std::unique_ptr<GifByteType[]> blue = Plane(count);
  for (int y = 0; y < picture.Height(); ++y) {
    const std::uint8_t* row = picture.ScanLine(y);
    const std::size_t start = width * static_cast<std::size_t>(y);
    for (std::size_t x = 0; x < width; ++x) {
      blue[start + x] = row[3 * x + 0];
      green[start + x] = row[3 * x + 1];
      red[start + x] = row[3 * x + 2];
    }
    if (rowsDone && !rowsDone(y + 1)) throw EncodeStopped{};
  }
  colours = 256;
  if (GifQuantizeBuffer(static_cast<unsigned>(picture.Width()), static_cast<unsigned>(picture.Height()), &colours,
                        red.get(), green.get(), blue.get(), indices, palette) != GIF_OK) {
    Fail("giflib could not reduce the picture to 256 colours");
  }
}

}  // namespace

void WriteGif(const Raster24& picture, QIODevice& device, const RowsDone& rowsDone) {
  const int width = picture.Width();
  const int height = picture.Height();
  if (width > kGifMaxSide || height > kGifMaxSide) {
    Fail("a GIF picture is at most 65535 pixels wide and high, this one is " + std::to_string(width) + "x" +
         std::to_string(height));
  }

  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::unique_ptr<GifByteType[]> indices = Plane(count);
  GifColorType palette[256] = {};
  int colours = 0;
  Quantise(picture, indices.get(), palette, colours, rowsDone);

  // The colour table of a GIF has a power-of-two size of at least two.
  const std::unique_ptr<ColorMapObject, FreeColourMap> map(GifMakeMapObject(1 << GifBitSize(colours), palette));
  if (!map) Fail("out of memory for the GIF colour table");

  int error = 0;
  std::unique_ptr<GifFileType, CloseGif> gif(EGifOpen(&device, WriteToDevice, &error));
  if (!gif) Fail("cannot start the GIF file: " + GifText(error));
  if (EGifPutScreenDesc(gif.get(), width, height, map->BitsPerPixel, 0, map.get()) != GIF_OK ||
      EGifPutImageDesc(gif.get(), 0, 0, width, height, false, nullptr) != GIF_OK) {
    Fail("cannot write the GIF header: " + GifText(gif->Error));
  }
  for (int y = 0; y < height; ++y) {
    if (EGifPutLine(gif.get(), indices.get() + static_cast<std::size_t>(y) * width, width) != GIF_OK) {
      Fail("cannot write the GIF pixels: " + GifText(gif->Error));
    }
    if (rowsDone && !rowsDone(height + y + 1)) throw EncodeStopped{};
  }
  // Closing writes the trailer, so its result counts too.
  if (EGifCloseFile(gif.release(), &error) != GIF_OK) Fail("cannot finish the GIF file: " + GifText(error));
}

}  // namespace morlinde::imageio
