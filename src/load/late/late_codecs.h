// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The codec libraries of HEIF, AVIF and JPEG XL, opened the first time a
// picture of their kind is read instead of when the program starts.  With
// what they pull in (encoders, AV1 and HEVC decoders, highway's start-up),
// they take about 20 ms to load, which every start, and every redraw
// program run, would pay before its first picture for kinds it may never
// show.  Each decoder calls its library through the table here; the table
// names every function it uses, and the program does not link the library,
// so a call that bypasses the table does not build.

#include <avif/avif.h>
#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>
#include <libheif/heif.h>

namespace morlinde::load {

// clang-format off
#define MORLINDE_HEIF_FUNCTIONS(X)                 \
  X(heif_context_alloc)                            \
  X(heif_context_free)                             \
  X(heif_context_get_primary_image_handle)         \
  X(heif_context_read_from_reader)                 \
  X(heif_context_set_max_decoding_threads)         \
  X(heif_context_set_maximum_image_size_limit)     \
  X(heif_decode_image)                             \
  X(heif_decoding_options_alloc)                   \
  X(heif_decoding_options_free)                    \
  X(heif_image_get_bits_per_pixel_range)           \
  X(heif_image_get_height)                         \
  X(heif_image_get_nclx_color_profile)             \
  X(heif_image_get_plane_readonly)                 \
  X(heif_image_get_width)                          \
  X(heif_image_handle_get_color_profile_type)      \
  X(heif_image_handle_get_height)                  \
  X(heif_image_handle_get_luma_bits_per_pixel)     \
  X(heif_image_handle_get_nclx_color_profile)      \
  X(heif_image_handle_get_raw_color_profile)       \
  X(heif_image_handle_get_raw_color_profile_size)  \
  X(heif_image_handle_get_width)                   \
  X(heif_image_handle_has_alpha_channel)           \
  X(heif_image_handle_release)                     \
  X(heif_image_is_premultiplied_alpha)             \
  X(heif_image_release)                            \
  X(heif_nclx_color_profile_free)

#define MORLINDE_AVIF_FUNCTIONS(X)  \
  X(avifDecoderCreate)              \
  X(avifDecoderDestroy)             \
  X(avifDecoderNextImage)           \
  X(avifDecoderNthImageMaxExtent)   \
  X(avifDecoderParse)               \
  X(avifDecoderSetIO)               \
  X(avifImageCreateEmpty)           \
  X(avifImageDestroy)               \
  X(avifImageSetViewRect)           \
  X(avifImageYUVToRGB)              \
  X(avifRGBImageSetDefaults)

#define MORLINDE_JXL_FUNCTIONS(X)        \
  X(JxlDecoderCreate)                    \
  X(JxlDecoderDestroy)                   \
  X(JxlDecoderGetBasicInfo)              \
  X(JxlDecoderGetColorAsEncodedProfile)  \
  X(JxlDecoderGetColorAsICCProfile)      \
  X(JxlDecoderGetICCProfileSize)         \
  X(JxlDecoderImageOutBufferSize)        \
  X(JxlDecoderProcessInput)              \
  X(JxlDecoderReleaseInput)              \
  X(JxlDecoderSetImageOutBuffer)         \
  X(JxlDecoderSetInput)                  \
  X(JxlDecoderSetParallelRunner)         \
  X(JxlDecoderSetUnpremultiplyAlpha)     \
  X(JxlDecoderSubscribeEvents)           \
  X(JxlSignatureCheck)

#define MORLINDE_JXL_THREADS_FUNCTIONS(X)  \
  X(JxlThreadParallelRunner)               \
  X(JxlThreadParallelRunnerCreate)         \
  X(JxlThreadParallelRunnerDestroy)

// clang-format on

#define MORLINDE_LATE_MEMBER(name) decltype(&::name) name = nullptr;

struct HeifLibrary {
  MORLINDE_HEIF_FUNCTIONS(MORLINDE_LATE_MEMBER)
};

struct AvifLibrary {
  MORLINDE_AVIF_FUNCTIONS(MORLINDE_LATE_MEMBER)
};

// libjxl and libjxl_threads.
struct JxlLibrary {
  MORLINDE_JXL_FUNCTIONS(MORLINDE_LATE_MEMBER)
  MORLINDE_JXL_THREADS_FUNCTIONS(MORLINDE_LATE_MEMBER)
};

#undef MORLINDE_LATE_MEMBER

// Each opens its library on the first call, from any thread, and keeps it
// for the run.  They throw DecodeError, naming the library, when it is not
// installed or lacks a function; the next call tries again.
const HeifLibrary& Heif();
const AvifLibrary& Avif();
const JxlLibrary& Jxl();

}  // namespace morlinde::load
