// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// JPEG files made in code with libjpeg's encoder, in the variants the
// toolkit's writer cannot make (4:4:4, CMYK, restart markers, arithmetic
// coding, chosen scan scripts), and the segments tests splice into them.

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace morlinde::imageio::testing {

// kTwoChannels: two components of no known colour model.
enum class JpegColours { kGrey, kYCbCr, kRgb, kCmyk, kYcck, kTwoChannels };

struct JpegRecipe {
  int width = 37;  // odd sizes leave partial blocks at the edges
  int height = 29;
  JpegColours colours = JpegColours::kYCbCr;
  int h_samp = 2;  // sampling of the first component; the others are 1 x 1
  int v_samp = 2;
  int quality = 90;
  bool flat = false;         // every sample 128 instead of the pattern: a tiny file
  bool progressive = false;  // libjpeg's usual scan script
  bool arithmetic = false;
  int restart_blocks = 0;  // restart interval in MCUs, 0 for none
  int restart_rows = 0;    // restart interval in rows of MCUs, 0 for none
  // More than 0: a progressive grey picture of exactly this many scans (64
  // to 694), one coefficient per scan with successive approximation.
  int scans = 0;
};

// Encodes a pattern in which every pixel differs from its neighbours.
// Throws std::runtime_error when libjpeg refuses the recipe.
QByteArray EncodeJpeg(const JpegRecipe& recipe);

// The file with a segment (marker 0xe0 to 0xef or 0xfe) inserted right
// after its start marker.
QByteArray WithSegment(const QByteArray& jpeg, int marker, const QByteArray& payload);

// An APP1 payload: "Exif\0\0" and a TIFF block whose first directory holds
// an Orientation entry of one SHORT.
QByteArray ExifPayload(int orientation, bool little_endian);

// An APP2 payload carrying piece number of count of a colour profile.
QByteArray IccPiece(int number, int count, const QByteArray& bytes);

// The offset of the first frame header (SOF0 to SOF15 but DHT, JPG, DAC)
// in the file, or -1.
qsizetype FrameHeaderAt(const QByteArray& jpeg);

// The file with its frame header declaring width x height.
QByteArray DeclaringSize(QByteArray jpeg, int width, int height);

// Where each restart marker of the first scan begins (its 0xff), in order.
std::vector<qsizetype> RestartMarkers(const QByteArray& jpeg);

// The file with the coded data of restart intervals first to end - 1
// replaced by zero bytes of the same length, interval i being the data
// between markers i - 1 and i (so first >= 1): each such interval decodes
// wrong and ends too early or too late, a warning each.
QByteArray WithIntervalsZeroed(QByteArray jpeg, qsizetype first, qsizetype end);

// The file with restart marker `index` made RSTn, or taken out when code
// is -1.
QByteArray WithRestartMarker(QByteArray jpeg, qsizetype index, int code);

// A header that promises restart markers every block, then data in which
// every restart marker is the wrong one, so libjpeg resynchronises (and
// warns) at every block, until the decoder gives up part way through the
// rows.
QByteArray WrongRestartMarkers();

}  // namespace morlinde::imageio::testing
