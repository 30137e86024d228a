// Cell border sets of the quick report: every cell kind (a column's title
// and detail cells, each break line's cell) carries six borders, each a line
// kind and a colour. The small operations the document, its file, the
// report painter and the editor share live here: colour packing, merging,
// marking as mixed, the border chunk, and the line-end adjustment of thick
// lines.
#pragma once

#include "platform/MacTypes.h"

namespace forms {
class CIFF_File;
}

namespace quickreport {

// Line kinds of a border.
enum : UInt8 {
  kQRBorderNone = 0,
  kQRBorderDotted = 1,  // a quarter point, dotted
  kQRBorderGrey = 2,    // half a point, grey pattern
  kQRBorderOne = 3,     // one point
  kQRBorderTwo = 4,     // two points
  kQRBorderMixed = 255  // stands for cells with different borders; never drawn
};

// A border: its line kind and the colour bytes; red 1, green 2, blue 3 stand
// for the default colour.
struct QRBorder {
  UInt8 kind = kQRBorderDotted;
  UInt8 red = 0;
  UInt8 green = 0;
  UInt8 blue = 0;
};

// The six borders in memory order.
enum QRBorderIndex : int {
  kQRBorderLeft = 0,
  kQRBorderInnerVertical = 1,
  kQRBorderRight = 2,
  kQRBorderTop = 3,
  kQRBorderInnerHorizontal = 4,
  kQRBorderBottom = 5,
  kQRBorderCount = 6
};

// 24 bytes; a new cell's set has every border of kind 1 in black.
struct QRBorderSet {
  QRBorder borders[kQRBorderCount];
};
static_assert(sizeof(QRBorderSet) == 24, "the set is stored and compared as 24 bytes");

// The packed value that stands for the default colour.
constexpr SInt32 kQRDefaultColor = -1;

// The painter's line patterns a border uses besides kind 1's own bytes.
enum PainterPatternKind : SInt32 { kPainterPatternGrey = 3, kPainterPatternSolid = 6 };

// -1 for a two-point border, else 0: the report painter adds it to the ends
// of the lines it draws.
SInt16 BorderAdjustX(const QRBorder& border);
SInt16 BorderAdjustY(const QRBorder& border);
// -1 sets the default colour bytes; any other value unpacks 0x00BBGGRR.
void SetBorderColor(QRBorder& border, SInt32 packed);
// -1 for the default colour bytes, else 0x00BBGGRR.
SInt32 GetBorderColor(const QRBorder& border);
// Every border becomes mixed with the default colour bytes.
void MarkBorderSetMixed(QRBorderSet& set);
// Every border of set whose four bytes differ from other's becomes mixed.
void MergeBorderSets(QRBorderSet& set, const QRBorderSet& other);
void CopyBorderSet(QRBorderSet& to, const QRBorderSet& from);
bool SameBorderSets(const QRBorderSet& a, const QRBorderSet& b);

// The border chunk under the caller's id: 30 bytes, the borders in the file
// order left, top, inner horizontal, inner vertical, right, bottom, each a
// kind byte and a 32-bit packed colour (-1 the default). The first IFF error
// is returned; a short chunk leaves the borders not read as they were.
SInt32 WriteBorderSetChunk(const QRBorderSet& set, forms::CIFF_File& file, SInt32 chunkId);
SInt32 ReadBorderSetChunk(QRBorderSet& set, forms::CIFF_File& file);

}  // namespace quickreport
