// libFuzzer entry into the real loader: bytes in, the decoder of one kind
// with every limit on, nothing else.  MORLINDE_FUZZ_KIND names the
// picture kind, so each kind gets its own binary and corpus.
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <span>

#include "errors.h"
#include "loader.h"
#include "picture_kind.h"
#include "raster24.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The toolkit's image plugins are found through the application object.
  static QCoreApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  morlinde::Raster24 picture;
  try {
    morlinde::imageio::DecodePicture(MORLINDE_FUZZ_KIND, std::span<const std::uint8_t>(data, size),
                                     QStringLiteral("\"fuzz\""), picture);
  } catch (const morlinde::platform::PlatformError&) {
    // A refusal is the expected outcome for most inputs.
  }
  return 0;
}
