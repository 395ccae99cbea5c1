// SPDX-License-Identifier: GPL-3.0-or-later
// The load of every kind against its codec library's own bare decode of the
// same file, and the memory the load needs beyond the raster it returns:
//
//   load   load::LoadPicture on two threads: the file read in pieces, rows
//          into sRGB, onto white, turned and counted for the statistics
//   bare   the codec library alone, rows as it gives them into a buffer of
//          the raster's size that is thrown away (JPEG: jpeg_read_scanlines
//          to BGR; PNG: png_read_row; TIFF: TIFFReadEncodedStrip; GIF:
//          DGifSlurp and the palette looked up; BMP: fread row by row;
//          WebP: WebPDecodeBGRInto; AVIF: avifDecoderReadMemory on two
//          threads and avifImageYUVToRGB to BGR; HEIF: heif_decode_image to
//          interleaved RGB on two threads, into libheif's own plane; JPEG
//          XL: JxlDecoder with a runner of two threads to RGB)
//
//   load_bench [--big] [--rounds N] [--two-core]
//
// Photo-like pictures of 6000 x 4000 (and with --big 16384 x 16384, which
// needs several GB and minutes) are saved once into a temporary folder as
// BMP 24 bits, baseline and progressive JPEG at quality 90, PNG, TIFF with
// LZW and GIF.  The 6000 x 4000 PNG is then made into WebP (cwebp -q 90),
// AVIF (avifenc -s 8, 8-bit 4:2:0), HEIF (heif-enc -q 90) and JPEG XL (cjxl
// -d 1 -e 3) by Debian's command-line encoders; a missing or failing encoder
// leaves its row skipped with the reason.  Every timed call runs in a child process of its own, so that
// its peak resident memory (VmHWM, reset at the start) is its own; the
// rounds are interleaved, the order swapped every round.  Times and ratios
// are medians (the ratio of each round's load to the same round's bare
// decode); the memory is the worst round.  A load that fails prints its
// message in place of the figures, and the run goes on.
//
// The two-core rows time the 6000 x 4000 baseline JPEG, without and with
// a restart marker every row of blocks, loaded on two threads against the
// same load on one: the ratio is two cores' time over one's.  --two-core
// makes and times those rows alone.
//
// The hostile rows time the load of small PNGs carrying a lot of surplus:
// 4 MB more IDAT data than the picture needs, and 2 GiB of nothing after
// IEND (a sparse file).  They must be refused or loaded within bounded time
// and memory.

#include <cstdio>  // before jpeglib.h, which needs FILE

#include <avif/avif.h>
#include <fcntl.h>
#include <gif_lib.h>
#include <jpeglib.h>
#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>
#include <libheif/heif.h>
#include <png.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/decode.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

#include "interleave.h"
#include "load_picture.h"
#include "picture_kind.h"
#include "raster24.h"
#include "workloads.h"
#include "writer.h"

using namespace morlinde;
using morlinde::bench::Median;
using morlinde::bench::SpinUp;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kRatioTarget = 1.15;
constexpr double kPeakTargetMb = 64.0;
// Two cores' time over one's for the large baseline JPEG, without and with
// restart markers.
constexpr double kTwoCoreTarget = 0.70;
constexpr double kTwoCoreRestartTarget = 0.55;

// ---------------------------------------------------------------- memory

double StatusMb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::strtod(line.c_str() + key.size(), nullptr) / 1024.0;
  return 0.0;
}

// Brings VmHWM down to the present VmRSS.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Sample {
  bool ok = false;
  double ms = 0.0;
  double beyondMb = 0.0;  // peak above the start, less the picture's bytes
  char error[480] = {};
};

// Runs f in a child process: its wall time, and its peak resident memory
// beyond what the child held before and beyond the `kept` bytes f returns
// (the raster, or the bare decode's buffer).  f returns those bytes, so
// that a failed load counts nothing.
Sample InChild(const std::function<std::size_t()>& f) {
  int fds[2];
  if (pipe(fds) != 0) {
    Sample s;
    std::snprintf(s.error, sizeof s.error, "no pipe");
    return s;
  }
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    Sample s;
    ResetPeak();
    const double before = StatusMb("VmRSS");
    SpinUp();
    try {
      const auto t0 = std::chrono::steady_clock::now();
      const std::size_t kept = f();
      s.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      s.beyondMb = StatusMb("VmHWM") - before - static_cast<double>(kept) / kMiB;
      s.ok = true;
    } catch (const std::exception& e) {
      std::snprintf(s.error, sizeof s.error, "%s", e.what());
    }
    const ssize_t n = write(fds[1], &s, sizeof s);
    _exit(n == static_cast<ssize_t>(sizeof s) ? 0 : 1);
  }
  close(fds[1]);
  Sample s;
  if (pid < 0) {
    std::snprintf(s.error, sizeof s.error, "cannot fork");
    close(fds[0]);
    return s;
  }
  const ssize_t n = read(fds[0], &s, sizeof s);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (n != static_cast<ssize_t>(sizeof s)) {
    s = Sample{};
    if (WIFSIGNALED(status))
      std::snprintf(s.error, sizeof s.error, "the child died of signal %d", WTERMSIG(status));
    else
      std::snprintf(s.error, sizeof s.error, "the child exited with %d and no result", WEXITSTATUS(status));
  }
  return s;
}

// ---------------------------------------------------------------- making the files

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File Open(const std::string& path, const char* mode) {
  File f(std::fopen(path.c_str(), mode));
  if (!f) throw std::runtime_error("cannot open " + path);
  return f;
}

// restartRows > 0 puts a restart marker after every that many rows of
// blocks.
void WriteJpeg(const Raster24& r, const std::string& path, bool progressive, int restartRows = 0) {
  File f = Open(path, "wb");
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f.get());
  cinfo.image_width = static_cast<JDIMENSION>(r.Width());
  cinfo.image_height = static_cast<JDIMENSION>(r.Height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  cinfo.restart_in_rows = restartRows;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<std::uint8_t*>(r.ScanLine(static_cast<int>(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
}

// LZW with the horizontal predictor, as photo editors save it, in strips
// of about 8 KB.
void WriteLzwTiff(const Raster24& r, const std::string& path) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) throw std::runtime_error("cannot open " + path);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(r.Width()));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(r.Height()));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(r.Width()) * 3);
  for (int y = 0; y < r.Height(); ++y) {
    const std::uint8_t* bgr = r.ScanLine(y);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
      rgb[i] = bgr[i + 2];
      rgb[i + 1] = bgr[i + 1];
      rgb[i + 2] = bgr[i];
    }
    if (TIFFWriteScanline(t, rgb.data(), static_cast<std::uint32_t>(y), 0) < 0) {
      TIFFClose(t);
      throw std::runtime_error("cannot write " + path);
    }
  }
  TIFFClose(t);
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data, std::size_t size) {
  auto be32 = [&](std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
  };
  be32(static_cast<std::uint32_t>(size));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  be32(static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(size + 4))));
}

// A 64 x 48 PNG, with surplus bytes of further IDAT data after the
// picture's own before IEND.
std::vector<std::uint8_t> SmallPng(std::size_t surplus) {
  constexpr int w = 64, h = 48;
  std::vector<std::uint8_t> rows;
  for (int y = 0; y < h; ++y) {
    rows.push_back(0);
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) rows.push_back(static_cast<std::uint8_t>(x * 4 + y * 3 + c * 40));
  }
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::vector<std::uint8_t> packed(packedSize);
  compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 9);
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  const std::uint8_t ihdr[13] = {0, 0, 0, w, 0, 0, 0, h, 8, 2, 0, 0, 0};
  PutChunk(png, "IHDR", ihdr, sizeof ihdr);
  PutChunk(png, "IDAT", packed.data(), packedSize);
  std::mt19937 rng(7);
  std::vector<std::uint8_t> junk(1 << 20);
  for (std::size_t done = 0; done < surplus; done += junk.size()) {
    for (auto& b : junk) b = static_cast<std::uint8_t>(rng());
    PutChunk(png, "IDAT", junk.data(), std::min(junk.size(), surplus - done));
  }
  PutChunk(png, "IEND", nullptr, 0);
  return png;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  File f = Open(path, "wb");
  if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) throw std::runtime_error("cannot write");
}

// The full path of an executable on PATH, or empty.
std::string FindTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// Runs an encoder with its output out of the table's way (into log); the
// empty string when it made `made`, or why not.
std::string RunEncoder(const std::vector<std::string>& args, const std::string& made, const std::string& log) {
  const std::string tool = FindTool(args[0]);
  if (tool.empty())
    return args[0] + " not found on PATH (Debian package " +
           (args[0] == "cwebp"      ? "webp"
            : args[0] == "avifenc"  ? "libavif-bin"
            : args[0] == "heif-enc" ? "libheif-examples"
                                    : "libjxl-tools") +
           ")";
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return "cannot start " + tool + ": " + std::strerror(spawned);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return args[0] + " failed (its output is in " + log + ")";
  struct stat st {};
  if (stat(made.c_str(), &st) != 0 || st.st_size == 0) return args[0] + " made no " + made;
  return {};
}

// Makes the file `size` bytes long without writing them: a hole.
void PadSparse(const std::string& path, off_t size) {
  const int fd = open(path.c_str(), O_WRONLY);
  if (fd < 0 || ftruncate(fd, size) != 0) throw std::runtime_error("cannot pad " + path);
  close(fd);
}

// ---------------------------------------------------------------- the bare decodes

// The buffer the bare decodes write into, as large as the load's raster.
struct Buffer {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t stride = 0;
  std::size_t size = 0;
  Buffer(int w, int h) : stride(Raster24::StrideFor(w)), size(stride * static_cast<std::size_t>(h)) {
    bytes.reset(new std::uint8_t[size]);  // untouched, as a fresh raster's pages
  }
  std::uint8_t* Row(int y) { return bytes.get() + stride * static_cast<std::size_t>(y); }
};

[[noreturn]] void JpegFail(j_common_ptr) { std::_Exit(3); }

std::size_t BareJpeg(const std::string& path) {
  File f = Open(path, "rb");
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jerr.error_exit = JpegFail;
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f.get());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);
  Buffer out(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height));
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.Row(static_cast<int>(cinfo.output_scanline));
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return out.size;
}

std::size_t BarePng(const std::string& path) {
  File f = Open(path, "rb");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::unique_ptr<Buffer> out;
  if (setjmp(png_jmpbuf(png))) std::_Exit(3);
  png_init_io(png, f.get());
  png_read_info(png, info);
  png_set_strip_16(png);
  png_set_palette_to_rgb(png);
  png_set_gray_to_rgb(png);
  png_set_strip_alpha(png);
  png_set_bgr(png);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const int w = static_cast<int>(png_get_image_width(png, info));
  const int h = static_cast<int>(png_get_image_height(png, info));
  out = std::make_unique<Buffer>(w, h);
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < h; ++y) png_read_row(png, out->Row(y), nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return out->size;
}

std::size_t BareTiff(const std::string& path) {
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) std::_Exit(3);
  std::uint32_t w = 0, h = 0, rowsPerStrip = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  rowsPerStrip = std::min(rowsPerStrip, h);
  Buffer out(static_cast<int>(w), static_cast<int>(h));
  std::vector<std::uint8_t> strip(static_cast<std::size_t>(TIFFStripSize(t)));
  const std::size_t rowBytes = static_cast<std::size_t>(w) * 3;
  for (std::uint32_t s = 0, y0 = 0; y0 < h; ++s, y0 += rowsPerStrip) {
    if (TIFFReadEncodedStrip(t, s, strip.data(), static_cast<tmsize_t>(strip.size())) < 0) std::_Exit(3);
    const std::uint32_t rows = std::min(rowsPerStrip, h - y0);
    for (std::uint32_t r = 0; r < rows; ++r)
      std::memcpy(out.Row(static_cast<int>(y0 + r)), strip.data() + r * rowBytes, rowBytes);
  }
  TIFFClose(t);
  return out.size;
}

std::size_t BareGif(const std::string& path) {
  int error = 0;
  GifFileType* g = DGifOpenFileName(path.c_str(), &error);
  if (!g || DGifSlurp(g) != GIF_OK || g->ImageCount < 1) std::_Exit(3);
  const SavedImage& image = g->SavedImages[0];
  const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : g->SColorMap;
  const int w = image.ImageDesc.Width, h = image.ImageDesc.Height;
  Buffer out(w, h);
  for (int y = 0; y < h; ++y) {
    const GifByteType* in = image.RasterBits + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
    std::uint8_t* row = out.Row(y);
    for (int x = 0; x < w; ++x) {
      const GifColorType c = map->Colors[in[x] % map->ColorCount];
      row[3 * x] = c.Blue;
      row[3 * x + 1] = c.Green;
      row[3 * x + 2] = c.Red;
    }
  }
  DGifCloseFile(g, &error);
  return out.size;
}

std::size_t BareBmp(const std::string& path) {
  File f = Open(path, "rb");
  std::array<std::uint8_t, 54> head{};
  if (std::fread(head.data(), 1, head.size(), f.get()) != head.size()) std::_Exit(3);
  auto le32 = [&](int at) {
    return static_cast<std::int32_t>(head[at] | head[at + 1] << 8 | head[at + 2] << 16 |
                                     static_cast<std::uint32_t>(head[at + 3]) << 24);
  };
  const std::int32_t offset = le32(10), w = le32(18), hSigned = le32(22);
  const bool bottomUp = hSigned > 0;
  const int h = bottomUp ? hSigned : -hSigned;
  const std::size_t fileRow = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
  std::fseek(f.get(), offset, SEEK_SET);
  Buffer out(w, h);
  std::vector<std::uint8_t> row(fileRow);
  for (int i = 0; i < h; ++i) {
    if (std::fread(row.data(), 1, fileRow, f.get()) != fileRow) std::_Exit(3);
    std::memcpy(out.Row(bottomUp ? h - 1 - i : i), row.data(), static_cast<std::size_t>(w) * 3);
  }
  return out.size;
}

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  File f = Open(path, "rb");
  std::fseek(f.get(), 0, SEEK_END);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::ftell(f.get())));
  std::fseek(f.get(), 0, SEEK_SET);
  if (std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) std::_Exit(3);
  return bytes;
}

std::size_t BareWebp(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadAll(path);
  int w = 0, h = 0;
  if (!WebPGetInfo(bytes.data(), bytes.size(), &w, &h)) std::_Exit(3);
  Buffer out(w, h);
  if (!WebPDecodeBGRInto(bytes.data(), bytes.size(), out.bytes.get(), out.size, static_cast<int>(out.stride)))
    std::_Exit(3);
  return out.size;
}

std::size_t BareAvif(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadAll(path);
  avifDecoder* decoder = avifDecoderCreate();
  decoder->maxThreads = 2;
  avifImage* image = avifImageCreateEmpty();
  if (avifDecoderReadMemory(decoder, image, bytes.data(), bytes.size()) != AVIF_RESULT_OK) std::_Exit(3);
  Buffer out(static_cast<int>(image->width), static_cast<int>(image->height));
  avifRGBImage rgb{};
  avifRGBImageSetDefaults(&rgb, image);
  rgb.format = AVIF_RGB_FORMAT_BGR;
  rgb.depth = 8;
  rgb.pixels = out.bytes.get();
  rgb.rowBytes = static_cast<std::uint32_t>(out.stride);
  if (avifImageYUVToRGB(image, &rgb) != AVIF_RESULT_OK) std::_Exit(3);
  avifImageDestroy(image);
  avifDecoderDestroy(decoder);
  return out.size;
}

// libheif decodes into a plane of its own, which is what is kept.
std::size_t BareHeif(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadAll(path);
  heif_context* ctx = heif_context_alloc();
  heif_context_set_max_decoding_threads(ctx, 2);
  if (heif_context_read_from_memory_without_copy(ctx, bytes.data(), bytes.size(), nullptr).code != heif_error_Ok)
    std::_Exit(3);
  heif_image_handle* handle = nullptr;
  if (heif_context_get_primary_image_handle(ctx, &handle).code != heif_error_Ok) std::_Exit(3);
  heif_image* image = nullptr;
  if (heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code !=
      heif_error_Ok)
    std::_Exit(3);
  int stride = 0;
  if (!heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride)) std::_Exit(3);
  const std::size_t kept = static_cast<std::size_t>(stride) *
                           static_cast<std::size_t>(heif_image_get_height(image, heif_channel_interleaved));
  heif_image_release(image);
  heif_image_handle_release(handle);
  heif_context_free(ctx);
  return kept;
}

std::size_t BareJxl(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadAll(path);
  JxlDecoder* dec = JxlDecoderCreate(nullptr);
  void* runner = JxlThreadParallelRunnerCreate(nullptr, 2);
  if (JxlDecoderSetParallelRunner(dec, JxlThreadParallelRunner, runner) != JXL_DEC_SUCCESS ||
      JxlDecoderSubscribeEvents(dec, JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
      JxlDecoderSetInput(dec, bytes.data(), bytes.size()) != JXL_DEC_SUCCESS)
    std::_Exit(3);
  JxlDecoderCloseInput(dec);
  // Rows of the raster's stride, so that the buffer is the raster's size.
  std::unique_ptr<Buffer> out;
  JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 4};
  for (;;) {
    const JxlDecoderStatus status = JxlDecoderProcessInput(dec);
    if (status == JXL_DEC_BASIC_INFO) {
      JxlBasicInfo info{};
      if (JxlDecoderGetBasicInfo(dec, &info) != JXL_DEC_SUCCESS) std::_Exit(3);
      out = std::make_unique<Buffer>(static_cast<int>(info.xsize), static_cast<int>(info.ysize));
    } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
      std::size_t need = 0;
      if (!out || JxlDecoderImageOutBufferSize(dec, &format, &need) != JXL_DEC_SUCCESS || need > out->size ||
          JxlDecoderSetImageOutBuffer(dec, &format, out->bytes.get(), out->size) != JXL_DEC_SUCCESS)
        std::_Exit(3);
    } else if (status == JXL_DEC_FULL_IMAGE) {
      break;
    } else {
      std::_Exit(3);
    }
  }
  JxlThreadParallelRunnerDestroy(runner);
  JxlDecoderDestroy(dec);
  return out->size;
}

// ---------------------------------------------------------------- the table

std::size_t Load(imageio::PictureKind kind, const std::string& path, int threads = 2) {
  const load::LoadResult result = load::LoadPicture(kind, path, {threads, {}});
  return result.raster.Stride() * static_cast<std::size_t>(result.raster.Height());
}

struct Row {
  std::string kind;
  std::string size;
  std::function<std::size_t()> load;
  std::function<std::size_t()> bare;  // none for the hostile rows
  std::vector<Sample> loads = {}, bares = {};
  std::string skipped = {};  // why the row has no figures
  double target = 0.0;       // the two-core rows' ratio to reach

  Row(std::string k, std::string s, std::function<std::size_t()> l, std::function<std::size_t()> b = {})
      : kind(std::move(k)), size(std::move(s)), load(std::move(l)), bare(std::move(b)) {}
};

void Measure(std::vector<Row>& rows, int rounds) {
  for (int r = 0; r < rounds; ++r) {
    for (Row& row : rows) {
      if (!row.skipped.empty()) continue;
      // Swapped every round, so that neither side always runs first.
      const bool loadFirst = r % 2 == 0 || !row.bare;
      if (loadFirst) row.loads.push_back(InChild(row.load));
      if (row.bare) row.bares.push_back(InChild(row.bare));
      if (!loadFirst) row.loads.push_back(InChild(row.load));
    }
  }
}

const Sample* FirstFailure(const std::vector<Sample>& samples) {
  for (const Sample& s : samples)
    if (!s.ok) return &s;
  return nullptr;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

void PrintTable(const std::vector<Row>& rows) {
  std::printf("%-18s %-12s %9s %9s %7s %11s %11s  %s\n", "kind", "size", "load ms", "bare ms", "ratio", "beyond MB",
              "bare bynd", "targets (ratio <= 1.15, beyond <= 64 MB)");
  for (const Row& row : rows) {
    if (!row.skipped.empty()) {
      std::printf("%-18s %-12s  skipped: %s\n", row.kind.c_str(), row.size.c_str(), row.skipped.c_str());
      continue;
    }
    if (const Sample* bad = FirstFailure(row.loads)) {
      // The bare decode still shows that the file is sound and what the
      // load will be held to.
      std::vector<double> bareMs;
      for (const Sample& s : row.bares)
        if (s.ok) bareMs.push_back(s.ms);
      char bare[32] = "-";
      if (!bareMs.empty() && bareMs.size() == row.bares.size())
        std::snprintf(bare, sizeof bare, "%.1f", Median(bareMs));
      std::printf("%-18s %-12s %9s %9s  load FAILED: %s\n", row.kind.c_str(), row.size.c_str(), "-", bare, bad->error);
      continue;
    }
    if (const Sample* bad = FirstFailure(row.bares)) {
      std::printf("%-18s %-12s  bare decode FAILED: %s\n", row.kind.c_str(), row.size.c_str(), bad->error);
      continue;
    }
    std::vector<double> loadMs, bareMs, ratios;
    double beyond = 0.0, bareBeyond = 0.0;
    for (std::size_t i = 0; i < row.loads.size(); ++i) {
      loadMs.push_back(row.loads[i].ms);
      beyond = std::max(beyond, row.loads[i].beyondMb);
    }
    for (std::size_t i = 0; i < row.bares.size(); ++i) {
      bareMs.push_back(row.bares[i].ms);
      ratios.push_back(row.loads[i].ms / row.bares[i].ms);
      bareBeyond = std::max(bareBeyond, row.bares[i].beyondMb);
    }
    const std::string peakTarget = beyond <= kPeakTargetMb
                                       ? "peak met"
                                       : "peak short by " + std::to_string(int(beyond - kPeakTargetMb + 1)) + " MB";
    if (ratios.empty()) {
      std::printf("%-18s %-12s %9.1f %9s %7s %11.1f %11s  %s\n", row.kind.c_str(), row.size.c_str(), Median(loadMs),
                  "-", "-", beyond, "-", peakTarget.c_str());
      continue;
    }
    const double ratio = Median(ratios);
    char ratioTarget[64];
    if (ratio <= kRatioTarget)
      std::snprintf(ratioTarget, sizeof ratioTarget, "ratio met");
    else
      std::snprintf(ratioTarget, sizeof ratioTarget, "ratio short by %.2f", ratio - kRatioTarget);
    std::printf("%-18s %-12s %9.1f %9.1f %7.3f %11.1f %11.1f  %s, %s\n", row.kind.c_str(), row.size.c_str(),
                Median(loadMs), Median(bareMs), ratio, beyond, bareBeyond, ratioTarget, peakTarget.c_str());
  }
}

// The same load on two threads (`load`) against one (`bare`).
void PrintTwoCore(const std::vector<Row>& rows) {
  std::printf("\n%-18s %-12s %9s %9s %7s %11s %11s  %s\n", "two cores", "size", "2 thr ms", "1 thr ms", "ratio",
              "2 thr bynd", "1 thr bynd", "target (2 threads / 1 thread)");
  for (const Row& row : rows) {
    const Sample* bad = FirstFailure(row.loads);
    if (!bad) bad = FirstFailure(row.bares);
    if (bad) {
      std::printf("%-18s %-12s  load FAILED: %s\n", row.kind.c_str(), row.size.c_str(), bad->error);
      continue;
    }
    std::vector<double> twoMs, oneMs, ratios;
    double twoBeyond = 0.0, oneBeyond = 0.0;
    for (std::size_t i = 0; i < row.loads.size(); ++i) {
      twoMs.push_back(row.loads[i].ms);
      oneMs.push_back(row.bares[i].ms);
      ratios.push_back(row.loads[i].ms / row.bares[i].ms);
      twoBeyond = std::max(twoBeyond, row.loads[i].beyondMb);
      oneBeyond = std::max(oneBeyond, row.bares[i].beyondMb);
    }
    const double ratio = Median(ratios);
    char target[80];
    if (ratio <= row.target)
      std::snprintf(target, sizeof target, "<= %.2fx met", row.target);
    else
      std::snprintf(target, sizeof target, "<= %.2fx short by %.2f", row.target, ratio - row.target);
    std::printf("%-18s %-12s %9.1f %9.1f %7.3f %11.1f %11.1f  %s\n", row.kind.c_str(), row.size.c_str(), Median(twoMs),
                Median(oneMs), ratio, twoBeyond, oneBeyond, target);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool big = false;
  bool twoCoreOnly = false;
  int rounds = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--big") {
      big = true;
    } else if (a == "--two-core") {
      twoCoreOnly = true;
    } else if (a == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: load_bench [--big] [--rounds N] [--two-core]\n");
      return 2;
    }
  }

  char dirTemplate[] = "/tmp/load_bench.XXXXXX";
  if (!mkdtemp(dirTemplate)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path dir = dirTemplate;
  std::vector<Row> rows, twoCore;
  using imageio::PictureKind;
  struct Kind {
    const char* name;
    const char* file;
    PictureKind kind;
    std::size_t (*bare)(const std::string&);
  };
  const Kind kinds[] = {
      {"BMP 24-bit", "photo.bmp", PictureKind::Bmp, BareBmp},
      {"JPEG baseline", "baseline.jpg", PictureKind::Jpeg, BareJpeg},
      {"JPEG progressive", "progressive.jpg", PictureKind::Jpeg, BareJpeg},
      {"PNG", "photo.png", PictureKind::Png, BarePng},
      {"TIFF LZW", "photo.tif", PictureKind::Tiff, BareTiff},
      {"GIF", "photo.gif", PictureKind::Gif, BareGif},
  };
  std::vector<std::pair<int, int>> sizes = {{6000, 4000}};
  if (big && !twoCoreOnly) sizes.push_back({16384, 16384});

  try {
    for (const auto& [w, h] : sizes) {
      std::printf("making the %dx%d files in %s ...\n", w, h, dir.c_str());
      std::fflush(stdout);
      const std::filesystem::path sub = dir / (std::to_string(w) + "x" + std::to_string(h));
      std::filesystem::create_directory(sub);
      Raster24 picture;
      bench::FillPhotoLike(picture, w, h);
      const std::string size = std::to_string(w) + "x" + std::to_string(h);
      for (const Kind& k : kinds) {
        const std::string path = (sub / k.file).string();
        const std::string_view file = k.file;
        if (twoCoreOnly && file != "baseline.jpg") continue;
        if (file == "baseline.jpg" || file == "progressive.jpg")
          WriteJpeg(picture, path, file == "progressive.jpg");
        else if (k.kind == PictureKind::Tiff)
          WriteLzwTiff(picture, path);
        else
          imageio::WritePicture(picture, path);
        if (twoCoreOnly) continue;
        rows.push_back({k.name, size, [kind = k.kind, path] { return Load(kind, path); },
                        [bare = k.bare, path] { return bare(path); }});
      }
      if (w != 6000) continue;  // the encoders and the second core at 24 megapixels only

      // The read-only kinds, from the PNG just written.
      const std::string png = (sub / "photo.png").string();
      const std::string log = (sub / "encoders.log").string();
      struct Encoded {
        const char* name;
        const char* file;
        PictureKind kind;
        std::size_t (*bare)(const std::string&);
        std::vector<std::string> args;  // "OUT" stands for the output path
      };
      const Encoded encoded[] = {
          {"WebP q90", "photo.webp", PictureKind::Webp, BareWebp, {"cwebp", "-q", "90", png, "-o", "OUT"}},
          {"AVIF s8 4:2:0",
           "photo.avif",
           PictureKind::Avif,
           BareAvif,
           {"avifenc", "-s", "8", "-j", "2", "-d", "8", "-y", "420", png, "OUT"}},
          {"HEIF q90", "photo.heic", PictureKind::Heif, BareHeif, {"heif-enc", "-q", "90", png, "-o", "OUT"}},
          {"JPEG XL d1 e3", "photo.jxl", PictureKind::Jxl, BareJxl, {"cjxl", png, "OUT", "-d", "1", "-e", "3"}},
      };
      for (const Encoded& e : encoded) {
        if (twoCoreOnly) break;
        const std::string path = (sub / e.file).string();
        std::printf("encoding %s with %s ...\n", e.file, e.args[0].c_str());
        std::fflush(stdout);
        std::vector<std::string> args = e.args;
        std::replace(args.begin(), args.end(), std::string("OUT"), path);
        Row row{e.name, size, [kind = e.kind, path] { return Load(kind, path); },
                [bare = e.bare, path] { return bare(path); }};
        row.skipped = RunEncoder(args, path, log);
        rows.push_back(std::move(row));
      }

      // The baseline JPEG on two cores against one, and one with a restart
      // marker every row of blocks.
      const std::string baseline = (sub / "baseline.jpg").string();
      const std::string restart = (sub / "restart.jpg").string();
      WriteJpeg(picture, restart, false, 1);
      struct TwoCore {
        const char* name;
        std::string path;
        double target;
      };
      for (const TwoCore& t : {TwoCore{"JPEG baseline", baseline, kTwoCoreTarget},
                               TwoCore{"JPEG restart 1 row", restart, kTwoCoreRestartTarget}}) {
        Row row{t.name, size, [path = t.path] { return Load(PictureKind::Jpeg, path, 2); },
                [path = t.path] { return Load(PictureKind::Jpeg, path, 1); }};
        row.target = t.target;
        twoCore.push_back(std::move(row));
      }
    }

    if (!twoCoreOnly) {
      const std::string surplus = (dir / "surplus_idat.png").string();
      WriteBytes(surplus, SmallPng(4u << 20));
      rows.push_back({"PNG +4 MB IDAT", "64x48", [surplus] { return Load(PictureKind::Png, surplus); }});
      const std::string padded = (dir / "padded.png").string();
      WriteBytes(padded, SmallPng(0));
      PadSparse(padded, off_t{2} << 30);
      rows.push_back({"PNG +2 GiB tail", "64x48", [padded] { return Load(PictureKind::Png, padded); }});
      // The same tail on a JPEG, which the load library already reads.
      const std::string paddedJpeg = (dir / "padded.jpg").string();
      {
        Raster24 small;
        bench::FillPhotoLike(small, 64, 48);
        WriteJpeg(small, paddedJpeg, false);
      }
      PadSparse(paddedJpeg, off_t{2} << 30);
      rows.push_back({"JPEG +2 GiB tail", "64x48", [paddedJpeg] { return Load(PictureKind::Jpeg, paddedJpeg); }});
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cannot make the files: %s\n", e.what());
    std::filesystem::remove_all(dir);
    return 1;
  }

  const std::string loadBefore = LoadAverage();
  Measure(rows, rounds);
  Measure(twoCore, rounds);
  std::printf(
      "\nLoad (2 threads) against the bare codec decode; medians of %d interleaved rounds, each call in a\n"
      "child process; 'beyond' is the worst round's peak RSS less the child's start and the raster.\n",
      rounds);
  std::printf("load average before %s, after %s\n\n", loadBefore.c_str(), LoadAverage().c_str());
  if (!rows.empty()) PrintTable(rows);
  PrintTwoCore(twoCore);
  std::filesystem::remove_all(dir);
  return 0;
}
