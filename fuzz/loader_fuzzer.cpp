// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer entry into the real loader: bytes in, the decoder of one kind
// with every limit on, nothing else.  MORLINDE_FUZZ_KIND names the
// picture kind, so each kind gets its own binary and corpus.
#include <cstddef>
#include <cstdint>
#include <span>

#include "errors.h"
#include "load_picture.h"
#include "picture_kind.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    morlinde::load::DecodeBytes(MORLINDE_FUZZ_KIND, std::span<const std::uint8_t>(data, size), "\"fuzz\"");
  } catch (const morlinde::platform::PlatformError&) {
    // A refusal is the expected outcome for most inputs.
  }
  return 0;
}
