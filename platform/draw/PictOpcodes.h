// The opcodes of QuickDraw pictures and the data each one carries, shared by
// the recorder, the player, the framework's opcode walker and the tests.
//
// A version 1 picture (version opcode 0x11, version byte 0x01) has one-byte
// opcodes whose data follows unpadded. A version 2 picture (0x0011 0x02FF)
// has 16-bit opcodes, each starting on an even offset: an opcode whose data
// ends on an odd offset is followed by one pad byte. The opcode numbers of
// version 1 are those of version 2 below 0x0100.
#pragma once

#include "platform/MacTypes.h"

namespace platform::pict {

// State.
inline constexpr UInt16 kNop = 0x0000;
inline constexpr UInt16 kClipRgn = 0x0001;      // region
inline constexpr UInt16 kBkPat = 0x0002;        // 8-byte pattern
inline constexpr UInt16 kTxFont = 0x0003;       // font number
inline constexpr UInt16 kTxFace = 0x0004;       // one byte of style (padded in version 2)
inline constexpr UInt16 kTxMode = 0x0005;       // transfer mode
inline constexpr UInt16 kSpExtra = 0x0006;      // Fixed extra space
inline constexpr UInt16 kPnSize = 0x0007;       // point: height, width
inline constexpr UInt16 kPnMode = 0x0008;       // transfer mode
inline constexpr UInt16 kPnPat = 0x0009;        // 8-byte pattern
inline constexpr UInt16 kFillPat = 0x000A;      // 8-byte pattern
inline constexpr UInt16 kOvSize = 0x000B;       // point: oval height, width
inline constexpr UInt16 kOrigin = 0x000C;       // dh, dv
inline constexpr UInt16 kTxSize = 0x000D;       // text size
inline constexpr UInt16 kFgColor = 0x000E;      // classic colour constant, 32 bits
inline constexpr UInt16 kBkColor = 0x000F;      // classic colour constant, 32 bits
inline constexpr UInt16 kTxRatio = 0x0010;      // numerator point, denominator point
inline constexpr UInt16 kVersion = 0x0011;      // version byte (1), or the word 0x02FF
inline constexpr UInt16 kBkPixPat = 0x0012;     // pixel pattern
inline constexpr UInt16 kPnPixPat = 0x0013;     // pixel pattern
inline constexpr UInt16 kFillPixPat = 0x0014;   // pixel pattern
inline constexpr UInt16 kPnLocHFrac = 0x0015;   // fractional pen position, 16 bits
inline constexpr UInt16 kChExtra = 0x0016;      // extra space per character
inline constexpr UInt16 kRGBFgCol = 0x001A;     // RGB colour, 6 bytes
inline constexpr UInt16 kRGBBkCol = 0x001B;     // RGB colour, 6 bytes
inline constexpr UInt16 kHiliteMode = 0x001C;   // no data
inline constexpr UInt16 kHiliteColor = 0x001D;  // RGB colour
inline constexpr UInt16 kDefHilite = 0x001E;    // no data: the system's highlight colour
inline constexpr UInt16 kOpColor = 0x001F;      // RGB colour

// Lines.
inline constexpr UInt16 kLine = 0x0020;           // pen location, new point
inline constexpr UInt16 kLineFrom = 0x0021;       // new point
inline constexpr UInt16 kShortLine = 0x0022;      // pen location, dh byte, dv byte
inline constexpr UInt16 kShortLineFrom = 0x0023;  // dh byte, dv byte

// Text: the count byte, then the bytes.
inline constexpr UInt16 kLongText = 0x0028;     // baseline point, count, text
inline constexpr UInt16 kDHText = 0x0029;       // dh byte, count, text
inline constexpr UInt16 kDVText = 0x002A;       // dv byte, count, text
inline constexpr UInt16 kDHDVText = 0x002B;     // dh byte, dv byte, count, text
inline constexpr UInt16 kFontName = 0x002C;     // length word, font number, name (Str255)
inline constexpr UInt16 kLineJustify = 0x002D;  // length word, two Fixed
inline constexpr UInt16 kGlyphState = 0x002E;   // length word, four bytes

// Shapes: five verbs each (frame, paint, erase, invert, fill) from the base;
// the "same" form repeats the last shape of its kind. Three reserved opcodes
// follow each run of five with the run's data length.
inline constexpr UInt16 kFrameRect = 0x0030;
inline constexpr UInt16 kFrameSameRect = 0x0038;
inline constexpr UInt16 kFrameRRect = 0x0040;
inline constexpr UInt16 kFrameSameRRect = 0x0048;
inline constexpr UInt16 kFrameOval = 0x0050;
inline constexpr UInt16 kFrameSameOval = 0x0058;
inline constexpr UInt16 kFrameArc = 0x0060;      // rectangle, start angle, arc angle
inline constexpr UInt16 kFrameSameArc = 0x0068;  // start angle, arc angle
inline constexpr UInt16 kFramePoly = 0x0070;     // polygon
inline constexpr UInt16 kFrameSamePoly = 0x0078;
inline constexpr UInt16 kFrameRgn = 0x0080;  // region
inline constexpr UInt16 kFrameSameRgn = 0x0088;
// The verb's offset from a run's base.
inline constexpr UInt16 kVerbFrame = 0;
inline constexpr UInt16 kVerbPaint = 1;
inline constexpr UInt16 kVerbErase = 2;
inline constexpr UInt16 kVerbInvert = 3;
inline constexpr UInt16 kVerbFill = 4;

// Bits: a bit map or pixel map record, its colour table for indexed pixel
// maps, source and destination rectangles, transfer mode, the mask region
// for the Rgn forms, then the rows.
inline constexpr UInt16 kBitsRect = 0x0090;      // rows unpacked
inline constexpr UInt16 kBitsRgn = 0x0091;       // rows unpacked
inline constexpr UInt16 kPackBitsRect = 0x0098;  // rows PackBits-packed (from 8 row bytes)
inline constexpr UInt16 kPackBitsRgn = 0x0099;
inline constexpr UInt16 kDirectBitsRect = 0x009A;  // direct pixels, base address first
inline constexpr UInt16 kDirectBitsRgn = 0x009B;

// Comments and the end.
inline constexpr UInt16 kShortComment = 0x00A0;  // kind
inline constexpr UInt16 kLongComment = 0x00A1;   // kind, size, data
inline constexpr UInt16 kOpEndPic = 0x00FF;

// Version 2 only.
inline constexpr UInt16 kVersion2 = 0x02FF;  // the data word of kVersion
inline constexpr UInt16 kHeaderOp = 0x0C00;  // 24 bytes: version, reserved, resolution, frame
inline constexpr UInt16 kCompressedQuickTime = 0x8200;    // 32-bit length, data
inline constexpr UInt16 kUncompressedQuickTime = 0x8201;  // 32-bit length, data

// The one-byte version opcode of a version 1 picture and its version.
inline constexpr UInt8 kVersion1Byte = 0x01;

// Header versions of kHeaderOp: -1 carries the frame in fixed point
// (OpenPicture), -2 the resolution and an integer frame (OpenCPicture).
inline constexpr SInt16 kHeaderVersionFixed = -1;
inline constexpr SInt16 kHeaderVersionExtended = -2;

// Bit 15 of a bit map's row bytes: a pixel map follows, not a bit map.
inline constexpr UInt16 kPixMapFlag = 0x8000;
// Rows narrower than this are stored unpacked.
inline constexpr SInt32 kPackedRowMinimum = 8;
// Up to this many row bytes, a packed row's byte count is one byte; above,
// a word.
inline constexpr SInt32 kByteCountByteLimit = 250;
// Pack types of direct pixel maps: 1 unpacked, 3 PackBits of 16-bit pixels
// (by word), 4 PackBits of each component plane (32 bits; 3 planes, or 4
// with alpha).
inline constexpr SInt16 kPackTypeNone = 1;
inline constexpr SInt16 kPackTypeWords = 3;
inline constexpr SInt16 kPackTypeComponents = 4;

// How an opcode's data is sized.
enum class DataForm : UInt8 {
  kFixed,        // `bytes` bytes
  kSizeWord,     // a region or polygon: a 16-bit size that counts itself
  kLengthWord,   // a 16-bit length, then that many bytes
  kLengthLong,   // a 32-bit length, then that many bytes
  kLongComment,  // a 16-bit kind, a 16-bit length, then that many bytes
  kText,         // `bytes` bytes, then a count byte and that many bytes of text
  kPixPat,       // a pixel pattern record (type, pattern, pixel map, table, rows)
  kBits,         // a bit map or indexed pixel map and its rows (0x90, 0x91, 0x98, 0x99)
  kDirectBits,   // a direct pixel map and its rows (0x9A, 0x9B)
  kEnd,          // the end of the picture
};

struct DataLength {
  DataForm form = DataForm::kFixed;
  UInt16 bytes = 0;  // kFixed: the length; kText: the bytes before the count
};

// The documented data of an opcode in a picture of the version (1 or 2),
// before a version 2 picture's pad byte. Reserved opcodes answer the length
// they are documented to carry so a reader can skip them. A version 1
// picture knows only opcodes below 0x0100.
constexpr DataLength OpcodeDataLength(UInt16 op, int version = 2) {
  using F = DataForm;
  if (version == 1 && op > 0x00FF) return {F::kEnd, 0};
  if (op >= 0x0100) {
    if (op == kCompressedQuickTime || op == kUncompressedQuickTime || op >= 0x8100) {
      return {F::kLengthLong, 0};
    }
    if (op >= 0x8000) return {F::kFixed, 0};
    // Reserved version 2 opcodes up to 0x7FFF (the version word and the
    // header among them) carry twice their high byte.
    return {F::kFixed, static_cast<UInt16>((op >> 8) * 2)};
  }
  switch (op) {
    case kNop:
    case kHiliteMode:
    case kDefHilite: return {F::kFixed, 0};
    case kClipRgn: return {F::kSizeWord, 0};
    case kBkPat:
    case kPnPat:
    case kFillPat:
    case kTxRatio:
    case kLine: return {F::kFixed, 8};
    case kTxFont:
    case kTxMode:
    case kPnMode:
    case kTxSize:
    case kPnLocHFrac:
    case kChExtra:
    case kShortLineFrom:
    case kShortComment: return {F::kFixed, 2};
    case kTxFace: return {F::kFixed, 1};
    case kSpExtra:
    case kPnSize:
    case kOvSize:
    case kOrigin:
    case kFgColor:
    case kBkColor:
    case kLineFrom: return {F::kFixed, 4};
    case kVersion: return {F::kFixed, static_cast<UInt16>(version == 1 ? 1 : 2)};
    case kBkPixPat:
    case kPnPixPat:
    case kFillPixPat: return {F::kPixPat, 0};
    case kRGBFgCol:
    case kRGBBkCol:
    case kHiliteColor:
    case kOpColor:
    case kShortLine: return {F::kFixed, 6};
    case kLongText: return {F::kText, 4};
    case kDHText:
    case kDVText: return {F::kText, 1};
    case kDHDVText: return {F::kText, 2};
    case kFontName:
    case kLineJustify:
    case kGlyphState: return {F::kLengthWord, 0};
    case kBitsRect:
    case kBitsRgn:
    case kPackBitsRect:
    case kPackBitsRgn: return {F::kBits, 0};
    case kDirectBitsRect:
    case kDirectBitsRgn: return {F::kDirectBits, 0};
    case kLongComment: return {F::kLongComment, 0};
    case kOpEndPic: return {F::kEnd, 0};
    default: break;
  }
  if (op >= 0x0017 && op <= 0x0019) return {F::kFixed, 0};
  if ((op >= 0x0024 && op <= 0x0027) || op == 0x002F) return {F::kLengthWord, 0};
  if (op >= 0x0030 && op <= 0x008F) {
    // Shape runs: base + 0..7 carries the shape, base + 8..15 the "same" form.
    const UInt16 run = op & 0xFFF0;
    const bool same = (op & 0x0008) != 0;
    switch (run) {
      case 0x0030:
      case 0x0040:
      case 0x0050: return {F::kFixed, static_cast<UInt16>(same ? 0 : 8)};
      case 0x0060: return {F::kFixed, static_cast<UInt16>(same ? 4 : 12)};
      default: return same ? DataLength{F::kFixed, 0} : DataLength{F::kSizeWord, 0};
    }
  }
  if ((op >= 0x0092 && op <= 0x0097) || (op >= 0x009C && op <= 0x009F) ||
      (op >= 0x00A2 && op <= 0x00AF)) {
    return {F::kLengthWord, 0};
  }
  if (op >= 0x00B0 && op <= 0x00CF) return {F::kFixed, 0};
  return {F::kLengthLong, 0};  // 0x00D0 to 0x00FE
}

}  // namespace platform::pict
