// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG through libjpeg-turbo, read from the file in pieces, with the bounds handed to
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

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// clang-format off
#include <jpeglib.h>  // needs <cstdio> first
#include <jerror.h>
// clang-format on

#include "decode_limits.h"
#include "decoders.h"
#include "exif_orientation.h"
#include "jpeg_segments.h"

namespace morlinde::load {
namespace {

// Rows handed to libjpeg per call; it fills as many as it has ready.
constexpr int kRowsPerCall = 16;

// The share of rows the first core decodes when two split a picture.  The
// second walks the coded data of the first's rows before its own, unless
// it can start at a restart marker, and each core counts its own rows for
// the statistics.  Measured on a 6000 x 4000 photo at quality 90 (shares
// from 0.50 to 0.64), these have both cores busy for as long.
constexpr double kTopShare = 0.6;
constexpr double kRestartTopShare = 0.5;

// Everything the library's callbacks reach.  It outlives every setjmp frame
// and is the only place the library writes through to us.
struct JpegSession {
  explicit JpegSession(ByteSource& source);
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
  jpeg_source_mgr source_manager{};
  std::jmp_buf jump{};
  SourceCursor file;
  std::vector<std::uint8_t> piece;  // the bytes libjpeg reads from
  bool at_end = false;              // the file has no more bytes; libjpeg gets a made-up end marker
  std::string read_failure;         // the system's reason when a read failed
  JpegSegments segments;
  std::deque<std::vector<std::uint8_t>> kept;  // the payloads segments points into
  bool created = false;
  int scan_seen = 0;  // the scan the progress monitor last counted
  long long blocks_walked = 0;
  long long blocks_allowed = 0;
  int warnings = 0;  // damaged-data warnings so far
  char first_warning[JMSG_LENGTH_MAX] = {};
  // On two cores each part decodes a row of blocks or two of the other's;
  // the damage it finds in rows of blocks [owned_begin, owned_end) of the
  // picture is its own, so that the parts' sum is what one core finds.
  // row_offset is the picture's row of blocks at the decompressor's first.
  long long owned_begin = 0;
  long long owned_end = std::numeric_limits<long long>::max();
  long long row_offset = 0;
  int owned_warnings = 0;
  bool counting = true;  // false while a second decompressor rereads the header
  // A second decompressor that starts at a restart marker (see
  // ReadRestartedPixels) reads the file with the frame's height replaced,
  // and takes the markers as numbered from there.
  bool patching = false;
  std::uint64_t patch_at = 0;
  std::uint8_t patch[2] = {};
  int restart_shift = 0;
  std::vector<std::uint8_t> dropped_row;  // where the rows it decodes only for their context go
  char failure[JMSG_LENGTH_MAX + 160] = {};
};

JpegSession& SessionOf(j_common_ptr cinfo) { return *static_cast<JpegSession*>(cinfo->client_data); }

[[noreturn]] void Stop(JpegSession& session) { std::longjmp(session.jump, 1); }

void OnError(j_common_ptr cinfo) {
  JpegSession& session = SessionOf(cinfo);
  cinfo->err->format_message(cinfo, session.failure);
  Stop(session);
}

void SayDamaged(JpegSession& session) {
  std::snprintf(session.failure, sizeof session.failure, "the coded data is damaged in more than %d places",
                kMaxJpegWarnings);
}

void OnMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace output
  JpegSession& session = SessionOf(cinfo);
  if (!session.counting) return;  // the first decompressor heard the header's warnings
  ++cinfo->err->num_warnings;
  if (session.first_warning[0] == '\0') cinfo->err->format_message(cinfo, session.first_warning);
  if (cinfo->err->msg_code == JWRN_JPEG_EOF) return;  // the rest decodes grey
  const long long row = reinterpret_cast<j_decompress_ptr>(cinfo)->input_iMCU_row + session.row_offset;
  if (row >= session.owned_begin && row < session.owned_end) ++session.owned_warnings;
  if (++session.warnings > kMaxJpegWarnings) {
    SayDamaged(session);
    Stop(session);
  }
}

void OnOutput(j_common_ptr) {}  // every message goes through OnMessage or OnError

JpegSession::JpegSession(ByteSource& source) : file(source), piece(SourceCursor::kPieceBytes) {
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

// The source manager: the next piece of the file, or at its end a made-up
// end marker, as libjpeg's own memory source gives, after a warning.
void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo) {
  JpegSession& session = SessionOf(reinterpret_cast<j_common_ptr>(cinfo));
  static const JOCTET kEnd[2] = {0xff, JPEG_EOI};
  std::size_t got = 0;
  const std::uint64_t at = session.file.Offset();
  if (!session.at_end) {
    try {
      got = session.file.Read(session.piece);
    } catch (const DecodeError& e) {
      session.read_failure = e.what();
    }
  }
  for (std::uint64_t i = 0; session.patching && i < 2; ++i) {
    const std::uint64_t where = session.patch_at + i;
    if (where >= at && where < at + got) session.piece[where - at] = session.patch[i];
  }
  if (!session.read_failure.empty()) {
    std::snprintf(session.failure, sizeof session.failure, "%s", session.read_failure.c_str());
    Stop(session);
  }
  if (got == 0) {
    session.at_end = true;
    WARNMS(cinfo, JWRN_JPEG_EOF);
    cinfo->src->next_input_byte = kEnd;
    cinfo->src->bytes_in_buffer = 2;
    return TRUE;
  }
  cinfo->src->next_input_byte = session.piece.data();
  cinfo->src->bytes_in_buffer = got;
  return TRUE;
}

// Skipping moves the cursor past what is not in the piece, without reading it.
void SkipInput(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  JpegSession& session = SessionOf(reinterpret_cast<j_common_ptr>(cinfo));
  const auto n = static_cast<std::size_t>(count);
  if (n <= src->bytes_in_buffer) {
    src->next_input_byte += n;
    src->bytes_in_buffer -= n;
    return;
  }
  const std::size_t beyond = n - src->bytes_in_buffer;
  src->bytes_in_buffer = 0;
  if (!session.at_end) session.file.Seek(session.file.Offset() + beyond);
}

void TermSource(j_decompress_ptr) {}

// For a decompressor that starts at a restart marker: the marker it asks
// for is the file's restart_shift further on.  The expected one passes as
// it would have; any other gets libjpeg's own recovery with the file's
// numbers, so that the decode goes on as it goes on one core.
boolean ResyncShifted(j_decompress_ptr cinfo, int desired) {
  const int wanted = (desired + SessionOf(reinterpret_cast<j_common_ptr>(cinfo)).restart_shift) & 7;
  if (cinfo->unread_marker == JPEG_RST0 + wanted) {
    cinfo->unread_marker = 0;
    return TRUE;
  }
  return jpeg_resync_to_restart(cinfo, wanted);
}

// Copies up to out.size() bytes of the segment in hand; fewer at the end of
// the file.
std::size_t TakeBytes(j_decompress_ptr cinfo, std::uint8_t* out, std::size_t wanted) {
  JpegSession& session = SessionOf(reinterpret_cast<j_common_ptr>(cinfo));
  jpeg_source_mgr* src = cinfo->src;
  std::size_t done = 0;
  while (done < wanted) {
    if (src->bytes_in_buffer == 0) {
      if (session.at_end) break;
      src->fill_input_buffer(cinfo);
      if (session.at_end) break;  // what came is the made-up end marker
    }
    const std::size_t n = std::min(wanted - done, src->bytes_in_buffer);
    std::memcpy(out + done, src->next_input_byte, n);
    src->next_input_byte += n;
    src->bytes_in_buffer -= n;
    done += n;
  }
  return done;
}

// Reads an APP1 or APP2 segment as libjpeg reads any segment it skips, but
// keeps the payload of the first EXIF block and of the colour profile's
// pieces, which are bounded in number and length; any other is skipped
// unread, so a file made of millions of segments costs no memory.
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
  // Enough of the start to tell an EXIF block or a profile's piece.
  std::uint8_t head[14] = {};
  const std::size_t head_size = TakeBytes(cinfo, head, std::min<std::size_t>(length, sizeof head));
  JpegSegments probe;
  probe.Record(cinfo->unread_marker, head, head_size);
  const bool wanted = (probe.exif.data && !session.segments.exif.data) || probe.icc_count > 0;
  if (!wanted) {
    SkipInput(cinfo, static_cast<long>(length - head_size));
    return TRUE;
  }
  if (probe.icc_count > 0 && session.segments.icc_count >= kMaxIccSegments) {
    session.segments.icc_overflow = true;
    SkipInput(cinfo, static_cast<long>(length - head_size));
    return TRUE;
  }
  try {
    std::vector<std::uint8_t>& payload = session.kept.emplace_back(length);
    std::memcpy(payload.data(), head, head_size);
    payload.resize(head_size + TakeBytes(cinfo, payload.data() + head_size, length - head_size));
    session.segments.Record(cinfo->unread_marker, payload.data(), payload.size());
  } catch (const std::bad_alloc&) {
    ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  }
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
  session.source_manager.init_source = InitSource;
  session.source_manager.fill_input_buffer = FillInput;
  session.source_manager.skip_input_data = SkipInput;
  session.source_manager.resync_to_restart = jpeg_resync_to_restart;
  session.source_manager.term_source = TermSource;
  cinfo->src = &session.source_manager;
  jpeg_read_header(cinfo, TRUE);
  return true;
}

// Decodes every row into the sink: straight into the raster's rows where
// they need nothing more, a row at a time through the sink otherwise.  For
// a multi-scan file jpeg_start_decompress reads all scans first.  The
// picture is complete once its last row is out; what follows in the file
// cannot change it, so jpeg_finish_decompress, which would only read on to
// the end marker, is not called.
//
// end, when not 0, stops after that many rows (the top part of a decode on
// two cores).
bool ReadPixels(JpegSession& session, PictureSink& sink, JDIMENSION end = 0) {
  if (setjmp(session.jump)) return false;
  j_decompress_ptr cinfo = &session.cinfo;
  jpeg_start_decompress(cinfo);
  const JDIMENSION height = end != 0 ? end : cinfo->output_height;
  while (cinfo->output_scanline < height) {
    const JDIMENSION y = cinfo->output_scanline;
    JSAMPROW rows[kRowsPerCall];
    const JDIMENSION wanted = sink.Direct() ? std::min<JDIMENSION>(kRowsPerCall, height - y) : 1;
    for (JDIMENSION i = 0; i < wanted; ++i) rows[i] = sink.Row(static_cast<int>(y + i));
    const JDIMENSION read = jpeg_read_scanlines(cinfo, rows, wanted);
    if (read == 0) {
      std::snprintf(session.failure, sizeof session.failure, "the decoder stopped at row %u", y);
      return false;
    }
    for (JDIMENSION i = 0; i < read; ++i) sink.RowDone(static_cast<int>(y + i));
    if (sink.Abandoned()) {
      std::snprintf(session.failure, sizeof session.failure, "the decode was abandoned at row %u",
                    static_cast<unsigned>(cinfo->output_scanline));
      return false;
    }
  }
  return true;
}

// What the two parts of a decode on two cores tell each other.
struct TwoCoreProgress {
  // The top part failed or was abandoned: the bottom one stops.
  std::atomic<bool> stop{false};
  // The rows of the picture the bottom part has written from the split on
  // (the row below them), with kBottomOver set once it has returned, so
  // that the first core, once its own part is done, can ask the sink
  // whether the load is still wanted while the second goes on.
  std::atomic<std::uint64_t> ready{0};
  static constexpr std::uint64_t kBottomOver = std::uint64_t{1} << 32;

  void Written(JDIMENSION below) {
    ready.store(below, std::memory_order_release);
    ready.notify_one();
  }
  void Over() {
    ready.fetch_or(kBottomOver, std::memory_order_release);
    ready.notify_one();
  }
};

// The rows from the decompressor's next one to its last, straight into the
// raster's rows `offset` further down, for the bottom part of a decode on
// two cores.  Called within a setjmp frame.
bool ReadRowsBelow(JpegSession& session, PictureSink& sink, JDIMENSION offset, TwoCoreProgress& progress) {
  j_decompress_ptr cinfo = &session.cinfo;
  const JDIMENSION height = cinfo->output_height;
  while (cinfo->output_scanline < height) {
    if (progress.stop.load(std::memory_order_relaxed)) return true;  // the top part failed: its reason counts
    const JDIMENSION y = cinfo->output_scanline;
    JSAMPROW rows[kRowsPerCall];
    const JDIMENSION wanted = std::min<JDIMENSION>(kRowsPerCall, height - y);
    for (JDIMENSION i = 0; i < wanted; ++i) rows[i] = sink.RowAt(static_cast<int>(offset + y + i));
    if (jpeg_read_scanlines(cinfo, rows, wanted) == 0) {
      std::snprintf(session.failure, sizeof session.failure, "the decoder stopped at row %u", offset + y);
      return false;
    }
    sink.RowsBelowDone(static_cast<int>(offset + cinfo->output_scanline));
    progress.Written(offset + cinfo->output_scanline);
  }
  return true;
}

// The bottom part of a decode on two cores, on the second core: its own
// decompressor over the same file skips the rows above `first` (libjpeg
// still walks their coded data, but neither transforms nor converts them)
// and decodes the rest straight into the raster's rows, telling the sink
// of them (RowsBelowDone), which counts them on this core.
bool ReadBottomPixels(JpegSession& session, PictureSink& sink, JDIMENSION first, TwoCoreProgress& progress) {
  if (setjmp(session.jump)) return false;
  j_decompress_ptr cinfo = &session.cinfo;
  jpeg_start_decompress(cinfo);
  if (jpeg_skip_scanlines(cinfo, first) != first) {
    std::snprintf(session.failure, sizeof session.failure, "the decoder stopped before row %u", first);
    return false;
  }
  return ReadRowsBelow(session, sink, 0, progress);
}

// The bottom part on the second core when it starts at a restart marker
// (see StartAtRestart): its decompressor takes the picture's row `offset`
// for its first.  Its first row of blocks is the top of its picture, where
// the upsampling lacks the rows above that one core reads; those `dropped`
// rows are the top part's, and only give the rows below their context.
bool ReadRestartedPixels(JpegSession& session, PictureSink& sink, JDIMENSION offset, JDIMENSION dropped,
                         TwoCoreProgress& progress) {
  if (setjmp(session.jump)) return false;
  j_decompress_ptr cinfo = &session.cinfo;
  session.counting = true;
  jpeg_start_decompress(cinfo);
  if (static_cast<std::size_t>(cinfo->output_width) * cinfo->output_components > session.dropped_row.size()) {
    std::snprintf(session.failure, sizeof session.failure, "the second decoder disagreed on the width");
    return false;
  }
  while (cinfo->output_scanline < dropped) {
    JSAMPROW rows[kRowsPerCall];
    const JDIMENSION wanted = std::min<JDIMENSION>(kRowsPerCall, dropped - cinfo->output_scanline);
    for (JDIMENSION i = 0; i < wanted; ++i) rows[i] = session.dropped_row.data();
    if (jpeg_read_scanlines(cinfo, rows, wanted) == 0) {
      std::snprintf(session.failure, sizeof session.failure, "the decoder stopped at row %u",
                    offset + cinfo->output_scanline);
      return false;
    }
  }
  return ReadRowsBelow(session, sink, offset, progress);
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

// What libjpeg is asked for and what the sink is told it gets.  Grey with
// a profile of its own stays grey for the profile; plain grey comes out as
// blue-green-red rows, which libjpeg writes faster than any copy.
struct OutputPlan {
  J_COLOR_SPACE library;
  PixelLayout layout;
};

OutputPlan PlanOutput(const jpeg_decompress_struct& cinfo, bool has_profile) {
  switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
      if (has_profile) return {JCS_GRAYSCALE, PixelLayout::Grey8};
      return {JCS_EXT_BGR, PixelLayout::Bgr8};
    case JCS_YCbCr:
    case JCS_RGB:
      return {JCS_EXT_BGR, PixelLayout::Bgr8};
    case JCS_CMYK:
    case JCS_YCCK:
      return {JCS_CMYK, PixelLayout::InvertedCmyk8};
    default:
      throw DecodeError("unsupported colour layout (" + std::to_string(cinfo.num_components) + " components)");
  }
}

void CheckSizeExplained(const jpeg_decompress_struct& cinfo, const ByteSource& file) {
  const long long width = cinfo.image_width;
  const long long height = cinfo.image_height;
  // A Huffman code is at least one bit, and every 8 x 8 block of the
  // largest component needs one.  An arithmetic-coded file can spend less
  // on a flat picture, but such files are rare and get the same rule, which
  // keeps the bound.
  if (!SizeExplainedByFile(width * height, width * height, static_cast<long long>(file.Size()), kJpegPixelsPerByte)) {
    throw DecodeError("the file is far too short for the " + std::to_string(width) + "x" + std::to_string(height) +
                      " pixels it declares (" + std::to_string(file.Size()) + " bytes)");
  }
}

// Where a decode splits between two cores.
struct SplitPlan {
  JDIMENSION split = 0;  // the first row of the bottom part; 0 for one core
  // When the bottom part starts at a restart marker: the row of blocks its
  // decompressor starts at (one above the split), the restart markers
  // above that row, where the scan's coded data begins and where the
  // frame's height lies in the file.  restart_row is 0 otherwise.
  JDIMENSION restart_row = 0;
  long long markers = 0;
  std::uint64_t data_at = 0;
  std::uint64_t height_at = 0;
  // What the second decompressor must read the same way, copied here so
  // that its thread never reads the first's state.
  JDIMENSION row_of_blocks = 0;
  JDIMENSION width = 0;
  JDIMENSION height = 0;
  int components = 0;
  int components_in_scan = 0;
  unsigned restart_interval = 0;
  J_COLOR_SPACE output = JCS_UNKNOWN;
  long long blocks_allowed = 0;
};

JDIMENSION RowOfBlocks(const jpeg_decompress_struct& cinfo) {
  return 8 * static_cast<JDIMENSION>(cinfo.max_v_samp_factor);
}

// A file of one scan holding every component, with restart markers, can be
// decoded from any restart interval on without the data before it: the
// predictions start afresh there.  Such an interval must begin a row of
// blocks near the middle.  Fills plan, or says no.
bool PlanRestartSplit(JpegSession& session, SplitPlan& plan) {
  const jpeg_decompress_struct& cinfo = session.cinfo;
  if (cinfo.restart_interval == 0 || cinfo.comps_in_scan != cinfo.num_components || session.at_end) return false;
  const long long rowOfBlocks = RowOfBlocks(cinfo);
  const long long height = cinfo.image_height;
  // MCUs in a row of blocks, as libjpeg counts them: a scan of one
  // component has an MCU per block.
  const jpeg_component_info& first = *cinfo.cur_comp_info[0];
  const long long blockWidth = 8LL * cinfo.max_h_samp_factor;
  const long long mcus = cinfo.comps_in_scan == 1
                             ? static_cast<long long>(first.width_in_blocks) * first.v_samp_factor
                             : (static_cast<long long>(cinfo.image_width) + blockWidth - 1) / blockWidth;
  // Rows of blocks from one interval that starts a row to the next.
  const long long every = cinfo.restart_interval / std::gcd<long long>(cinfo.restart_interval, mcus);
  const double wanted = static_cast<double>(height) * kRestartTopShare / static_cast<double>(rowOfBlocks) - 1;
  const long long start = std::llround(wanted / static_cast<double>(every)) * every;
  const long long split = (start + 1) * rowOfBlocks;
  // Far from the middle, walking the data from the top does better.
  if (start < 1 || split * 10 < height * 3 || split * 10 > height * 7) return false;
  plan.data_at = session.file.Offset() - session.source_manager.bytes_in_buffer;
  try {
    const std::optional<std::uint64_t> at = FrameHeightAt(session.file.Source(), plan.data_at);
    std::uint8_t stored[2] = {};
    if (!at || session.file.Source().Read(*at, stored) != 2 ||
        ((stored[0] << 8) | stored[1]) != static_cast<int>(height)) {
      return false;
    }
    plan.height_at = *at;
  } catch (const DecodeError&) {
    return false;  // one core reads the file and says why
  }
  plan.split = static_cast<JDIMENSION>(split);
  plan.restart_row = static_cast<JDIMENSION>(start);
  plan.markers = start * mcus / cinfo.restart_interval;
  plan.row_of_blocks = static_cast<JDIMENSION>(rowOfBlocks);
  plan.width = cinfo.image_width;
  plan.height = cinfo.image_height;
  plan.components = cinfo.num_components;
  plan.components_in_scan = cinfo.comps_in_scan;
  plan.restart_interval = cinfo.restart_interval;
  plan.output = cinfo.out_color_space;
  plan.blocks_allowed = session.blocks_allowed;
  return true;
}

// Only a baseline picture written straight into the raster, large enough to
// repay a second decompressor: a progressive one decodes all its scans
// before the first row.  Unless the second core can start at a restart
// marker, it walks the coded data of the rows it skips, so the top part is
// the larger one (see kTopShare).  The split lies on a boundary of the rows
// of blocks, where the decoder's context starts afresh.
SplitPlan TwoCoreSplit(JpegSession& session, const PictureSink& sink) {
  const jpeg_decompress_struct& cinfo = session.cinfo;
  constexpr long long kMinPixels = 1 << 20;
  if (sink.Threads() < 2 || !sink.Direct() || cinfo.progressive_mode || cinfo.buffered_image) return {};
  if (static_cast<long long>(cinfo.image_width) * cinfo.image_height < kMinPixels) return {};
  SplitPlan plan;
  if (PlanRestartSplit(session, plan)) return plan;
  const JDIMENSION rowOfBlocks = RowOfBlocks(cinfo);
  plan.split = static_cast<JDIMENSION>(cinfo.image_height * kTopShare) / rowOfBlocks * rowOfBlocks;
  if (plan.split >= cinfo.image_height) plan.split = 0;
  return plan;
}

// Once the top part is done, the first core waits for the second, which
// counts its own rows for the statistics as it writes them, asking the
// sink between its rows whether the load is still wanted.  False when the
// load was abandoned.
bool FollowBottom(PictureSink& sink, TwoCoreProgress& progress) {
  for (;;) {
    const std::uint64_t now = progress.ready.load(std::memory_order_acquire);
    if (now & TwoCoreProgress::kBottomOver) return true;
    if (sink.Abandoned()) return false;
    progress.ready.wait(now, std::memory_order_acquire);
  }
}

// Sets up `bottom`, a fresh session over the same file, to decode from the
// start of the plan's row of blocks as if it were the picture's first: it
// reads the header with the frame's height cut by the rows above, then the
// coded data from just after the restart marker that ends them, taking the
// markers as numbered from there.  False when the file does not allow it
// after all; then the bottom part walks the data from the top.
bool StartAtRestart(JpegSession& bottom, const SplitPlan& plan) {
  try {
    const std::optional<std::uint64_t> after = AfterRestartMarker(bottom.file.Source(), plan.data_at, plan.markers);
    if (!after) return false;
    const JDIMENSION height = plan.height - plan.restart_row * plan.row_of_blocks;
    bottom.patching = true;
    bottom.patch_at = plan.height_at;
    bottom.patch[0] = static_cast<std::uint8_t>(height >> 8);
    bottom.patch[1] = static_cast<std::uint8_t>(height & 0xff);
    bottom.counting = false;
    bottom.dropped_row.resize(static_cast<std::size_t>(plan.width) * 4);
    if (!ReadHeader(bottom)) return false;
    const jpeg_decompress_struct& b = bottom.cinfo;
    const std::uint64_t dataAt = bottom.file.Offset() - bottom.source_manager.bytes_in_buffer;
    if (bottom.at_end || dataAt != plan.data_at || b.image_height != height || b.image_width != plan.width ||
        b.num_components != plan.components || b.comps_in_scan != plan.components_in_scan ||
        b.restart_interval != plan.restart_interval || b.progressive_mode) {
      return false;
    }
    bottom.source_manager.bytes_in_buffer = 0;
    bottom.file.Seek(*after);
    bottom.source_manager.resync_to_restart = ResyncShifted;
    bottom.restart_shift = static_cast<int>(plan.markers % 8);
    bottom.row_offset = plan.restart_row;
    bottom.owned_begin = plan.restart_row + 1;
    bottom.cinfo.out_color_space = plan.output;
    bottom.blocks_allowed = plan.blocks_allowed;
    return true;
  } catch (const DecodeError&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

void DecodeJpeg(ByteSource& file, PictureSink& sink) {
  JpegSession session(file);
  if (!ReadHeader(session)) Fail(session);

  jpeg_decompress_struct& cinfo = session.cinfo;
  CheckDeclaredSize(cinfo.image_width, cinfo.image_height);
  CheckSizeExplained(cinfo, file);
  // The segments up to the first scan say how the rows are turned and
  // coloured; those are all a file normally has.
  PictureFormat format;
  format.colour.icc = JoinIccProfile(session.segments);
  const JpegSegments::Place exif = session.segments.exif;
  format.orientation = exif.data ? ExifOrientation({exif.data, exif.size}) : 0;
  const OutputPlan plan = PlanOutput(cinfo, !format.colour.icc.empty());
  cinfo.out_color_space = plan.library;
  session.blocks_allowed = BlocksAllowed(cinfo);
  format.width = static_cast<int>(cinfo.image_width);
  format.height = static_cast<int>(cinfo.image_height);
  format.layout = plan.layout;
  sink.Begin(format);
  const SplitPlan parts = TwoCoreSplit(session, sink);
  if (parts.split == 0) {
    if (!ReadPixels(session, sink)) Fail(session);
    return;
  }
  // Two cores: the bottom rows on a thread of their own, the top ones here.
  const JDIMENSION split = parts.split;
  sink.SplitRows(static_cast<int>(split));
  std::optional<JpegSession> restarted;
  if (parts.restart_row > 0) {
    restarted.emplace(file);
    session.owned_end = parts.restart_row + 1;
  }
  JpegSession skipping(file);
  skipping.blocks_allowed = session.blocks_allowed;
  TwoCoreProgress progress;
  bool bottomDone = false;
  bool fromRestart = false;
  std::thread helper([&] {
    struct Over {
      TwoCoreProgress& progress;
      ~Over() { progress.Over(); }
    } over{progress};
    if (restarted && StartAtRestart(*restarted, parts)) {
      fromRestart = true;
      bottomDone =
          ReadRestartedPixels(*restarted, sink, parts.restart_row * parts.row_of_blocks, parts.row_of_blocks, progress);
      return;
    }
    if (!ReadHeader(skipping)) return;
    skipping.cinfo.out_color_space = plan.library;
    bottomDone = ReadBottomPixels(skipping, sink, split, progress);
  });
  const bool topDone = ReadPixels(session, sink, split);
  const bool followed = topDone && FollowBottom(sink, progress);
  if (!followed) progress.stop.store(true, std::memory_order_relaxed);
  helper.join();
  if (!topDone) Fail(session);
  if (!followed) {
    std::snprintf(session.failure, sizeof session.failure, "the decode was abandoned below row %u", split);
    Fail(session);
  }
  if (fromRestart) {
    // One core meets the damage of the top rows first, and stops once the
    // two parts' damage together is too much.
    JpegSession& bottom = *restarted;
    if (session.first_warning[0] != '\0')
      std::memcpy(bottom.first_warning, session.first_warning, sizeof bottom.first_warning);
    if (session.owned_warnings + bottom.owned_warnings > kMaxJpegWarnings) {
      SayDamaged(bottom);
      Fail(bottom);
    }
    if (!bottomDone) Fail(bottom);
  } else if (!bottomDone) {
    Fail(skipping);
  }
}

}  // namespace morlinde::load
