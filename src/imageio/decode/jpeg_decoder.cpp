// JPEG through libjpeg-turbo, read from memory, with the bounds handed to
// the library itself: a progress monitor stops a file past kMaxJpegScans
// scans or once its scans have walked too many blocks, the warnings of
// damaged data are counted and capped, the memory manager has a ceiling,
// and the declared size is checked before anything picture-sized exists.
//
// libjpeg reports errors by calling back, and the callbacks leave it by
// longjmp.  Each stretch of library calls therefore sits in its own small
// function around setjmp, which owns no C++ object with a destructor; all
// state lives in the session of DecodeJpeg's frame, and the C++ exceptions
// are thrown there, after the library has returned.

#include <QByteArray>
#include <QColorSpace>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

// clang-format off
#include <jpeglib.h>  // needs <cstdio> first
#include <jerror.h>
// clang-format on

#include "decode_limits.h"
#include "decoders.h"
#include "exif_orientation.h"
#include "exif_transform.h"
#include "jpeg_segments.h"

namespace morlinde::imageio {
namespace {

// Rows handed to libjpeg per call; it fills as many as it has ready.
constexpr int kRowsPerCall = 16;

// Everything the library's callbacks reach.  It outlives every setjmp frame
// and is the only place the library writes through to us.
struct JpegSession {
  explicit JpegSession(FileData bytes);
  ~JpegSession() { Release(); }
  JpegSession(const JpegSession&) = delete;
  JpegSession& operator=(const JpegSession&) = delete;

  // Frees the library's memory (its coefficient buffers may be the size of
  // the picture) once the pixels are out.
  void Release() {
    if (created) jpeg_destroy_decompress(&cinfo);
    created = false;
  }

  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr errors{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  FileData file;
  JpegSegments segments;
  bool created = false;
  int scan_seen = 0;  // the scan the progress monitor last counted
  long long blocks_walked = 0;
  long long blocks_allowed = 0;
  int warnings = 0;  // damaged-data warnings so far
  char first_warning[JMSG_LENGTH_MAX] = {};
  char failure[JMSG_LENGTH_MAX + 160] = {};
};

JpegSession& SessionOf(j_common_ptr cinfo) { return *static_cast<JpegSession*>(cinfo->client_data); }

[[noreturn]] void Stop(JpegSession& session) { std::longjmp(session.jump, 1); }

void OnError(j_common_ptr cinfo) {
  JpegSession& session = SessionOf(cinfo);
  cinfo->err->format_message(cinfo, session.failure);
  Stop(session);
}

void OnMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace output
  JpegSession& session = SessionOf(cinfo);
  ++cinfo->err->num_warnings;
  if (session.first_warning[0] == '\0') cinfo->err->format_message(cinfo, session.first_warning);
  if (cinfo->err->msg_code == JWRN_JPEG_EOF) return;  // the rest decodes grey
  if (++session.warnings > kMaxJpegWarnings) {
    std::snprintf(session.failure, sizeof session.failure, "the coded data is damaged in more than %d places",
                  kMaxJpegWarnings);
    Stop(session);
  }
}

void OnOutput(j_common_ptr) {}  // every message goes through OnMessage or OnError

JpegSession::JpegSession(FileData bytes) : file(bytes) {
  cinfo.err = jpeg_std_error(&errors);
  errors.error_exit = OnError;
  errors.emit_message = OnMessage;
  errors.output_message = OnOutput;
  cinfo.client_data = this;
}

// Called by libjpeg for every row of blocks it reads while it collects the
// scans of a multi-scan file (in jpeg_start_decompress) and for every call
// that reads rows.  At the first call of each scan the scan is counted and
// its blocks added to the walk, so a file is stopped as soon as it opens one
// scan too many, long before it has walked its coefficients that often.
void OnProgress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  JpegSession& session = SessionOf(cinfo);
  if (d->input_scan_number == session.scan_seen) return;
  session.scan_seen = d->input_scan_number;
  if (d->input_scan_number > kMaxJpegScans) {
    std::snprintf(session.failure, sizeof session.failure,
                  "the file has more than %d scans (each scan of a progressive picture walks all of it again)",
                  kMaxJpegScans);
    Stop(session);
  }
  // A scan of one component covers exactly its blocks; an interleaved scan
  // covers its MCUs, edge padding included.
  session.blocks_walked += static_cast<long long>(d->MCUs_per_row) * d->MCU_rows_in_scan * d->blocks_in_MCU;
  if (session.blocks_walked > session.blocks_allowed) {
    std::snprintf(session.failure, sizeof session.failure,
                  "the scans of the file walk its %ux%u picture more than %d times over", d->image_width,
                  d->image_height, kMaxJpegScanPasses);
    Stop(session);
  }
}

// How many blocks the scans may walk in all: see kMaxJpegScanPasses.
long long BlocksAllowed(const jpeg_decompress_struct& cinfo) {
  long long blocks = 0;
  for (int c = 0; c < cinfo.num_components; ++c) {
    blocks += static_cast<long long>(cinfo.comp_info[c].width_in_blocks) * cinfo.comp_info[c].height_in_blocks;
  }
  return std::max(kJpegBlocksAlwaysWalked, blocks * kMaxJpegScanPasses);
}

bool InsideFile(FileData file, const std::uint8_t* data, std::size_t size) {
  const auto begin = reinterpret_cast<std::uintptr_t>(file.data());
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  return at >= begin && at - begin <= file.size() && size <= file.size() - (at - begin);
}

// Reads an APP1 or APP2 segment as libjpeg reads any segment it skips, but
// notes where its payload lies in the file instead of copying it.  libjpeg's
// own saving copies every such segment, so a file made of them would cost
// its size again in memory.
boolean OnAppSegment(j_decompress_ptr cinfo) {
  JpegSession& session = SessionOf(reinterpret_cast<j_common_ptr>(cinfo));
  jpeg_source_mgr* src = cinfo->src;
  unsigned length = 0;
  for (int i = 0; i < 2; ++i) {
    if (src->bytes_in_buffer == 0 && !src->fill_input_buffer(cinfo)) return FALSE;
    length = (length << 8) | *src->next_input_byte++;
    --src->bytes_in_buffer;
  }
  if (length < 2) ERREXIT(cinfo, JERR_BAD_LENGTH);
  length -= 2;
  // At the end of the data the memory source hands out a fake end marker
  // of its own, which is no part of the file.
  const std::size_t present = std::min<std::size_t>(length, src->bytes_in_buffer);
  if (InsideFile(session.file, src->next_input_byte, present)) {
    session.segments.Record(cinfo->unread_marker, src->next_input_byte, present);
  }
  if (length > 0) src->skip_input_data(cinfo, static_cast<long>(length));
  return TRUE;
}

// Sets up the library and reads every segment up to the first scan.
bool ReadHeader(JpegSession& session) {
  if (setjmp(session.jump)) return false;
  session.created = true;  // destroying a half-created decompressor is safe
  jpeg_create_decompress(&session.cinfo);
  j_decompress_ptr cinfo = &session.cinfo;
  // libjpeg counts in long, 32 bits in the 32-bit build, where the bound
  // is more than a long holds: there its largest value, the address space
  // allowing no more anyway.
  cinfo->mem->max_memory_to_use =
      static_cast<long>(std::min<long long>(kJpegMaxMemoryBytes, std::numeric_limits<long>::max()));
  session.progress.progress_monitor = OnProgress;
  cinfo->progress = &session.progress;
  jpeg_set_marker_processor(cinfo, JPEG_APP0 + 1, OnAppSegment);
  jpeg_set_marker_processor(cinfo, JPEG_APP0 + 2, OnAppSegment);
  jpeg_mem_src(cinfo, session.file.data(), static_cast<unsigned long>(session.file.size()));
  jpeg_read_header(cinfo, TRUE);
  return true;
}

// Where the pixels go: rows of the output image, and for CMYK a row of the
// library's samples to convert from; the sink, if any, hears of each row.
struct PixelTarget {
  std::uint8_t* bits;
  std::ptrdiff_t stride;
  std::uint8_t* cmyk_row;  // null unless the file is CMYK or YCCK
  RowSink* sink;           // hears of each row; null when the rows go into an image
  const RowSink* wanter;   // asked between rows whether the picture is still wanted; may be null
};

// The toolkit's conversion of Adobe's CMYK, which stores every channel
// inverted (255 is no ink): red = c * k / 255 and so on, truncated.
void CmykRowToBgr(const std::uint8_t* cmyk, int width, std::uint8_t* bgr) {
  for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    const unsigned k = cmyk[3];
    bgr[0] = static_cast<std::uint8_t>(k * cmyk[2] / 255);
    bgr[1] = static_cast<std::uint8_t>(k * cmyk[1] / 255);
    bgr[2] = static_cast<std::uint8_t>(k * cmyk[0] / 255);
  }
}

// Decodes every row into the target.  For a multi-scan file
// jpeg_start_decompress reads all scans first.  The picture is complete
// once its last row is out; what follows in the file cannot change it, so
// jpeg_finish_decompress, which would only read on to the end marker, is
// not called.
bool ReadPixels(JpegSession& session, const PixelTarget& target) {
  if (setjmp(session.jump)) return false;
  j_decompress_ptr cinfo = &session.cinfo;
  jpeg_start_decompress(cinfo);
  const JDIMENSION height = cinfo->output_height;
  while (cinfo->output_scanline < height) {
    const JDIMENSION y = cinfo->output_scanline;
    JDIMENSION read = 0;
    if (target.cmyk_row) {
      JSAMPROW row = target.cmyk_row;
      read = jpeg_read_scanlines(cinfo, &row, 1);
      if (read == 1)
        CmykRowToBgr(target.cmyk_row, static_cast<int>(cinfo->output_width), target.bits + y * target.stride);
    } else {
      JSAMPROW rows[kRowsPerCall];
      const JDIMENSION wanted = std::min<JDIMENSION>(kRowsPerCall, height - y);
      for (JDIMENSION i = 0; i < wanted; ++i) rows[i] = target.bits + (y + i) * target.stride;
      read = jpeg_read_scanlines(cinfo, rows, wanted);
    }
    if (read == 0) {
      std::snprintf(session.failure, sizeof session.failure, "the decoder stopped at row %u", y);
      return false;
    }
    if (target.sink) target.sink->RowsDone(static_cast<int>(cinfo->output_scanline));
    if (target.wanter && target.wanter->Abandoned()) {
      std::snprintf(session.failure, sizeof session.failure, "the decode was abandoned at row %u",
                    static_cast<unsigned>(cinfo->output_scanline));
      return false;
    }
  }
  return true;
}

// The library's sentences start with a capital; ours do not, unless the
// first word is a name such as "JPEG".
std::string LowerStart(std::string text) {
  if (text.size() >= 2 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'a' && text[1] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

// The failure, and the first warning when it says more (a missing image
// after "premature end of JPEG file", say).
std::string Reason(const JpegSession& session) {
  std::string reason = LowerStart(session.failure[0] ? session.failure : "the decoder failed");
  const std::string warning = LowerStart(session.first_warning);
  if (!warning.empty() && reason.find(warning) == std::string::npos) reason += " (first warning: " + warning + ")";
  return reason;
}

[[noreturn]] void Fail(const JpegSession& session) { throw DecodeError(Reason(session)); }

// The output the toolkit's reader gives for the file's colours.
struct OutputPlan {
  J_COLOR_SPACE library;
  QImage::Format format;
  bool cmyk;
};

// into_rows: the rows go straight into a sink's raster, where a grey
// picture takes the blue-green-red rows the loader would make of it.
OutputPlan PlanOutput(const jpeg_decompress_struct& cinfo, bool into_rows) {
  switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
      if (into_rows) return {JCS_EXT_BGR, QImage::Format_BGR888, false};
      return {JCS_GRAYSCALE, QImage::Format_Grayscale8, false};
    case JCS_YCbCr:
    case JCS_RGB:
      return {JCS_EXT_BGR, QImage::Format_BGR888, false};
    case JCS_CMYK:
    case JCS_YCCK:
      return {JCS_CMYK, QImage::Format_BGR888, true};
    default:
      throw DecodeError("unsupported colour layout (" + std::to_string(cinfo.num_components) + " components)");
  }
}

void CheckSizeExplained(const jpeg_decompress_struct& cinfo, FileData file) {
  const long long width = cinfo.image_width;
  const long long height = cinfo.image_height;
  // A Huffman code is at least one bit, and every 8 x 8 block of the
  // largest component needs one.  An arithmetic-coded file can spend less
  // on a flat picture, but such files are rare and get the same rule, which
  // keeps the bound.
  if (!SizeExplainedByFile(width * height, width * height, static_cast<long long>(file.size()), kJpegPixelsPerByte)) {
    throw DecodeError("the file is far too short for the " + std::to_string(width) + "x" + std::to_string(height) +
                      " pixels it declares (" + std::to_string(file.size()) + " bytes)");
  }
}

// What the toolkit's reader does to the rows once they are decoded: give
// them the colour space of the file's profile and turn them upright.
struct Finishing {
  bool profile = false;  // the file carries one, readable or not
  QColorSpace space;
  int orientation = 0;

  // The loader would convert or turn the rows.
  bool ChangesRows() const { return !KeptAsIs(space) || orientation > 1; }
};

Finishing FinishingOf(const JpegSegments& segments) {
  Finishing f;
  const std::vector<std::uint8_t> icc = JoinIccProfile(segments);
  f.profile = !icc.empty();
  if (f.profile) {
    // An invalid profile gives an invalid colour space, which means none.
    f.space = QColorSpace::fromIccProfile(
        QByteArray(reinterpret_cast<const char*>(icc.data()), static_cast<qsizetype>(icc.size())));
  }
  const JpegSegments::Place exif = segments.exif;
  f.orientation = exif.data ? ExifOrientation({exif.data, exif.size}) : 0;
  return f;
}

}  // namespace

QImage DecodeJpeg(FileData file, RowSink* sink) {
  JpegSession session(file);
  if (!ReadHeader(session)) Fail(session);

  jpeg_decompress_struct& cinfo = session.cinfo;
  CheckDeclaredSize(cinfo.image_width, cinfo.image_height);
  CheckSizeExplained(cinfo, file);
  // The segments up to the first scan tell whether the rows will be
  // changed; those are all a file normally has.
  const bool into_sink = sink != nullptr && !FinishingOf(session.segments).ChangesRows();
  const OutputPlan plan = PlanOutput(cinfo, into_sink);
  cinfo.out_color_space = plan.library;
  session.blocks_allowed = BlocksAllowed(cinfo);

  const int width = static_cast<int>(cinfo.image_width);
  const int height = static_cast<int>(cinfo.image_height);
  QImage image;
  std::uint8_t* bits = nullptr;
  std::ptrdiff_t stride = 0;
  if (into_sink) {
    Raster24& raster = sink->Begin(width, height);
    bits = raster.Bits();
    stride = static_cast<std::ptrdiff_t>(raster.Stride());
  } else {
    image = QImage(width, height, plan.format);
    if (image.isNull()) {
      throw DecodeError("not enough memory for a " + std::to_string(width) + "x" + std::to_string(height) + " picture");
    }
    bits = image.bits();
    stride = static_cast<std::ptrdiff_t>(image.bytesPerLine());
  }
  std::vector<std::uint8_t> cmyk_row(plan.cmyk ? static_cast<std::size_t>(width) * 4 : 0);
  const PixelTarget target{bits, stride, plan.cmyk ? cmyk_row.data() : nullptr, into_sink ? sink : nullptr, sink};
  if (!ReadPixels(session, target)) Fail(session);
  session.Release();

  const Finishing finishing = FinishingOf(session.segments);
  if (into_sink) {
    // A profile or an orientation met only between the scans of a
    // progressive file: decoded again the toolkit's way, which is rare
    // enough not to be worth a second road.
    if (finishing.ChangesRows()) return DecodeJpeg(file, nullptr);
    return QImage();
  }
  if (finishing.profile) image.setColorSpace(finishing.space);
  if (finishing.orientation > 1) {
    image = ApplyExifOrientation(image, finishing.orientation);
    if (image.isNull()) throw DecodeError("not enough memory to turn the picture upright");
  }
  return image;
}

}  // namespace morlinde::imageio
