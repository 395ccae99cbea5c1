// SPDX-License-Identifier: GPL-3.0-or-later
#include "jpeg_test_files.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

// clang-format off
#include <jpeglib.h>  // needs <cstdio> first
// clang-format on

namespace morlinde::imageio::testing {
namespace {

// The library only knows pub. It has to stay the first member, because OnEncoderError casts
// cinfo->err back to the whole struct.
struct EncoderErrors {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char text[JMSG_LENGTH_MAX];
};

void OnEncoderError(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<EncoderErrors*>(cinfo->err);
  // The text is formatted before the jump, while cinfo still describes the error; EncodeJpeg later
  // puts it in its exception.
  cinfo->err->format_message(cinfo, errors->text);
  // libjpeg requires that error_exit never returns to it. The jump lands in RunEncoder, whose
  // frame is still on the stack.
  std::longjmp(errors->jump, 1);
}

// A grey script of exactly `scans` scans: the DC scan, then each AC
// coefficient on its own, the first extra_bits of them sent in two or more
// passes of successive approximation.
std::vector<jpeg_scan_info> GreyScanScript(int scans) {
  constexpr int kAcCoefficients = 63;
  constexpr int kMaxShift = 10;  // the largest successive approximation shift
  // The bounds are 1 + 63 = 64 scans, with no coefficient split, and 1 + 63 * 11 = 694, with each
  // split into 11 passes.
  if (scans < 1 + kAcCoefficients || scans > 1 + kAcCoefficients * (1 + kMaxShift)) {
    throw std::runtime_error("no grey scan script of " + std::to_string(scans) + " scans");
  }
  std::vector<jpeg_scan_info> script;
  script.push_back({1, {0}, 0, 0, 0, 0});
  int extra = scans - 1 - kAcCoefficients;
  for (int k = 1; k <= kAcCoefficients; ++k) {
    // Coefficients take up the extra scans greedily, from the lowest k. For 66 scans extra is 2,
    // so coefficient 1 gets shift 2 and the others 0: coefficient 1 then takes 3 scans and the
    // total is 1 + 3 + 62 = 66.
    const int shift = std::min(extra, kMaxShift);
    extra -= shift;
    script.push_back({1, {0}, k, k, 0, shift});
    // Each refinement pass adds one bit, starting where the pass before it stopped: shift 2 gives
    // the pairs (2, 1) and (1, 0), ending at full precision.
    for (int bit = shift; bit > 0; --bit) script.push_back({1, {0}, k, k, bit, bit - 1});
  }
  return script;
}

// The pattern's sample of channel c at (x, y).
JSAMPLE Sample(int x, int y, int c) {
  switch (c) {
    case 0:
      return static_cast<JSAMPLE>((x * 37 + y * 5 + 11) % 256);
    case 1:
      return static_cast<JSAMPLE>((y * 53 + x * 3 + 7) % 256);
    case 2:
      return static_cast<JSAMPLE>((x * 13 + y * 29 + 3) % 256);
    default:
      // The fourth channel stays between 56 and 255, since the remainder is at most 199.
      return static_cast<JSAMPLE>(255 - (x * 7 + y * 11) % 200);
  }
}

// Runs the encoder; returns false with the library's text on failure.
// Holds no object with a destructor, since the library leaves by longjmp.
bool RunEncoder(jpeg_compress_struct& cinfo, EncoderErrors& errors, const JpegRecipe& recipe,
                const jpeg_scan_info* script, int script_scans, JSAMPLE* row, unsigned char** out,
                unsigned long* out_size) {
  // Set before the first library call, so that an error in any of the calls below comes back here
  // and returns false.
  if (setjmp(errors.jump)) return false;
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, out, out_size);
  cinfo.image_width = static_cast<JDIMENSION>(recipe.width);
  cinfo.image_height = static_cast<JDIMENSION>(recipe.height);
  // A scan script covers one component only, so asking for one makes the input grey.
  const bool grey = recipe.colours == JpegColours::kGrey || script_scans > 0;
  const bool four = recipe.colours == JpegColours::kCmyk || recipe.colours == JpegColours::kYcck;
  const bool two = recipe.colours == JpegColours::kTwoChannels;
  cinfo.input_components = grey ? 1 : two ? 2 : four ? 4 : 3;
  cinfo.in_color_space = grey ? JCS_GRAYSCALE : two ? JCS_UNKNOWN : four ? JCS_CMYK : JCS_RGB;
  // This needs in_color_space already set, and it overwrites the other parameters, so every choice
  // below has to come after it. It also picks the file's colour space: RGB input becomes YCbCr
  // unless the switch changes that.
  jpeg_set_defaults(&cinfo);
  switch (recipe.colours) {
    case JpegColours::kRgb:
      jpeg_set_colorspace(&cinfo, JCS_RGB);
      break;
    case JpegColours::kCmyk:
      jpeg_set_colorspace(&cinfo, JCS_CMYK);
      break;
    case JpegColours::kYcck:
      jpeg_set_colorspace(&cinfo, JCS_YCCK);
      break;
    default:
      break;
  }
  jpeg_set_quality(&cinfo, recipe.quality, TRUE);
  // jpeg_set_colorspace fills in sampling factors of its own, so these are written after the
  // switch.
  cinfo.comp_info[0].h_samp_factor = recipe.h_samp;
  cinfo.comp_info[0].v_samp_factor = recipe.v_samp;
  for (int c = 1; c < cinfo.num_components; ++c) {
    cinfo.comp_info[c].h_samp_factor = 1;
    cinfo.comp_info[c].v_samp_factor = 1;
  }
  if (recipe.progressive) jpeg_simple_progression(&cinfo);
  // An explicit script replaces the one from jpeg_simple_progression. Only the pointer is stored,
  // so the caller's vector has to live until compression ends.
  if (script_scans > 0) {
    cinfo.scan_info = script;
    cinfo.num_scans = script_scans;
  }
  cinfo.arith_code = recipe.arithmetic ? TRUE : FALSE;
  cinfo.restart_interval = static_cast<unsigned int>(recipe.restart_blocks);
  cinfo.restart_in_rows = recipe.restart_rows;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < recipe.width; ++x) {
      for (int c = 0; c < cinfo.input_components; ++c)
        row[x * cinfo.input_components + c] = recipe.flat ? 128 : Sample(x, y, c);
    }
    // This call advances next_scanline, which is what moves the loop on to the next row; the same
    // row buffer is then refilled.
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  return true;
}

// High byte first, as JPEG segments store their numbers: 300 becomes 0x01 0x2c. Bits above the
// lowest 16 are dropped.
void AppendBe16(QByteArray& bytes, int value) {
  bytes.append(static_cast<char>((value >> 8) & 0xff)).append(static_cast<char>(value & 0xff));
}

}  // namespace

// The vectors live here and reach RunEncoder as plain pointers, so the longjmp passes over no
// destructor.
QByteArray EncodeJpeg(const JpegRecipe& recipe) {
  const std::vector<jpeg_scan_info> script =
      recipe.scans > 0 ? GreyScanScript(recipe.scans) : std::vector<jpeg_scan_info>{};
  // Four samples a pixel is the widest input, CMYK; narrower ones use only the front of the row.
  std::vector<JSAMPLE> row(static_cast<std::size_t>(recipe.width) * 4);
  jpeg_compress_struct cinfo{};
  EncoderErrors errors{};
  cinfo.err = jpeg_std_error(&errors.pub);
  // Replaced after jpeg_std_error, which fills in the whole table; its default handler would end
  // the process.
  errors.pub.error_exit = OnEncoderError;
  unsigned char* out = nullptr;
  unsigned long out_size = 0;
  const bool done =
      RunEncoder(cinfo, errors, recipe, script.data(), static_cast<int>(script.size()), row.data(), &out, &out_size);
  jpeg_destroy_compress(&cinfo);
  // The bytes are copied, since the library's buffer is freed just below.
  QByteArray bytes =
      done ? QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(out_size)) : QByteArray();
  std::free(out);
  if (!done) throw std::runtime_error(std::string("cannot encode test JPEG: ") + errors.text);
  return bytes;
}

// The length field counts its own two bytes but not the marker, so a 10-byte payload is written as
// 12, and 65533 bytes is the most that fits. With repeated calls the segment added last comes
// first in the file.
QByteArray WithSegment(const QByteArray& jpeg, int marker, const QByteArray& payload) {
  QByteArray segment;
  segment.append(static_cast<char>(0xff)).append(static_cast<char>(marker));
  AppendBe16(segment, static_cast<int>(payload.size()) + 2);
  segment.append(payload);
  QByteArray result = jpeg;
  result.insert(2, segment);
  return result;
}

QByteArray ExifPayload(int orientation, bool little_endian) {
  QByteArray tiff;
  const auto put16 = [&](int v) {
    if (little_endian) {
      tiff.append(static_cast<char>(v & 0xff)).append(static_cast<char>((v >> 8) & 0xff));
    } else {
      AppendBe16(tiff, v);
    }
  };
  // The order of the two halves follows the byte order too: 8 becomes 08 00 00 00 in little endian
  // and 00 00 00 08 in big endian.
  const auto put32 = [&](int v) {
    if (little_endian) {
      put16(v & 0xffff);
      put16((v >> 16) & 0xffff);
    } else {
      put16((v >> 16) & 0xffff);
      put16(v & 0xffff);
    }
  };
  tiff.append(little_endian ? "II" : "MM");
  put16(42);
  // Offsets count from the start of the TIFF block, not from "Exif": 2 bytes of order mark, 2 of
  // magic number and 4 of this offset make 8.
  put32(8);  // first directory right after the header
  put16(2);  // two entries: a width, then the orientation
  put16(0x0100);
  put16(3);
  put32(1);
  // A SHORT sits in the first two bytes of the four-byte value field whatever the byte order, so a
  // zero SHORT pads it.
  put16(640);
  put16(0);
  put16(0x0112);
  put16(3);
  put32(1);
  put16(orientation);
  put16(0);
  put32(0);  // no next directory
  // The explicit size keeps the two zero bytes, at which a plain C string would end.
  return QByteArray("Exif\0\0", 6) + tiff;
}

// Number and count take one byte each, so a profile can have at most 255 pieces.
QByteArray IccPiece(int number, int count, const QByteArray& bytes) {
  QByteArray piece("ICC_PROFILE\0", 12);
  piece.append(static_cast<char>(number)).append(static_cast<char>(count));
  return piece + bytes;
}

qsizetype FrameHeaderAt(const QByteArray& jpeg) {
  qsizetype at = 2;  // after the start marker
  while (at + 4 <= jpeg.size()) {
    if (static_cast<unsigned char>(jpeg[at]) != 0xff) return -1;
    const int marker = static_cast<unsigned char>(jpeg[at + 1]);
    if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) return at;
    const int length = (static_cast<unsigned char>(jpeg[at + 2]) << 8) | static_cast<unsigned char>(jpeg[at + 3]);
    // The length leaves out the two marker bytes: a segment at 2 with length 16 is followed by one
    // at 20.
    at += 2 + length;
  }
  return -1;
}

// Only the four size bytes change, height before width; the coded data still holds the picture at
// its encoded size.
QByteArray DeclaringSize(QByteArray jpeg, int width, int height) {
  const qsizetype at = FrameHeaderAt(jpeg);
  if (at < 0) throw std::runtime_error("no frame header in the test JPEG");
  // marker (2), length (2), precision (1), then height and width
  jpeg[at + 5] = static_cast<char>((height >> 8) & 0xff);
  jpeg[at + 6] = static_cast<char>(height & 0xff);
  jpeg[at + 7] = static_cast<char>((width >> 8) & 0xff);
  jpeg[at + 8] = static_cast<char>(width & 0xff);
  return jpeg;
}

std::vector<qsizetype> RestartMarkers(const QByteArray& jpeg) {
  const qsizetype scan = jpeg.indexOf(QByteArray("\xff\xda", 2));
  if (scan < 0) throw std::runtime_error("no scan in the test JPEG");
  const int length = (static_cast<unsigned char>(jpeg[scan + 2]) << 8) | static_cast<unsigned char>(jpeg[scan + 3]);
  std::vector<qsizetype> markers;
  for (qsizetype at = scan + 2 + length; at + 1 < jpeg.size(); ++at) {
    if (static_cast<unsigned char>(jpeg[at]) != 0xff) continue;
    const int code = static_cast<unsigned char>(jpeg[at + 1]);
    // Within coded data a real 0xff is followed by a stuffed zero, so these codes can only be
    // markers.
    if (code >= 0xd0 && code <= 0xd7) markers.push_back(at);
    ++at;
  }
  return markers;
}

QByteArray WithIntervalsZeroed(QByteArray jpeg, qsizetype first, qsizetype end) {
  const std::vector<qsizetype> markers = RestartMarkers(jpeg);
  if (first < 1 || end > static_cast<qsizetype>(markers.size())) throw std::runtime_error("no such restart interval");
  for (qsizetype i = first; i < end; ++i) {
    // The markers themselves stay and the length is unchanged, so the offsets found above remain
    // valid. With first 1 and end 2, only the bytes between markers 0 and 1 are cleared.
    for (qsizetype at = markers[i - 1] + 2; at < markers[i]; ++at) jpeg[at] = 0;
  }
  return jpeg;
}

QByteArray WithRestartMarker(QByteArray jpeg, qsizetype index, int code) {
  const std::vector<qsizetype> markers = RestartMarkers(jpeg);
  if (index >= static_cast<qsizetype>(markers.size())) throw std::runtime_error("no such restart marker");
  // Removal joins the two intervals around the marker and moves everything after it two bytes
  // forward, so offsets found earlier no longer fit.
  if (code < 0) return jpeg.remove(markers[index], 2);
  jpeg[markers[index] + 1] = static_cast<char>(0xd0 + code);
  return jpeg;
}

QByteArray WrongRestartMarkers() {
  const QByteArray valid = EncodeJpeg(
      {.width = 512, .height = 256, .colours = JpegColours::kGrey, .h_samp = 1, .v_samp = 1, .restart_blocks = 1});
  const qsizetype scan = valid.indexOf(QByteArray("\xff\xda", 2));
  const int length = (static_cast<unsigned char>(valid[scan + 2]) << 8) | static_cast<unsigned char>(valid[scan + 3]);
  // Everything up to the end of the scan header is kept; the real coded data is dropped.
  QByteArray file = valid.left(scan + 2 + length);
  // The picture has 64 x 32 = 2048 blocks, so this writes two intervals for each.
  for (int block = 0; block < 4096; ++block) {
    file.append("\x12\x34\x56", 3);
    // After block n the decoder expects RST(n % 8). The code written differs from that by 2n + 5,
    // which is odd and so never a multiple of 8: blocks 0, 1 and 2 get 5, 0 and 3.
    file.append('\xff').append(static_cast<char>(0xd0 + (block * 3 + 5) % 8));
  }
  return file.append("\xff\xd9", 2);
}

}  // namespace morlinde::imageio::testing
