// The attribute records the chart engine draws with: fills, lines and text
// styles as the chart record and its tables store them, and the label style
// at the head of every axis-label, axis-title and tip block.
//
// ChartFill, ChartLine and ChartTextStyle are storage images: big-endian
// bytes at fixed offsets, read and written through the accessors below, so
// a table entry or a record field is drawn from exactly as it is stored.
//   ChartFill (14 bytes): kind (0 nothing, 1 plain: solid when the 16-bit
//     number at 6 is non-zero, empty when 0; 2 the 8-byte pattern at 6), a
//     spare byte, the packed colour at 2 (red bits 0-7, green 8-15, blue
//     16-23), then the number or the pattern at 6.
//   ChartLine (16 bytes): a ChartFill, then the signed pen width at 14 in
//     1/1024 point.
//   ChartTextStyle (10 bytes): font, size, face (16 bits each), packed
//     colour.
// ChartLabelStyle and ChartDisplayFormat are working records in host order:
// the stored block keeps no pointer, so the block's owner hands the format
// text's handle over when it builds one.
#pragma once

#include <cstddef>

#include "platform/Endian.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

inline constexpr Size kChartFillSize = 14;
inline constexpr Size kChartLineSize = 16;
inline constexpr Size kChartTextStyleSize = 10;

enum : UInt8 {
  kChartFillNone = 0,
  kChartFillPlain = 1,
  kChartFillPattern = 2,
};

// The number a plain fill holds for solid ink.
inline constexpr SInt16 kChartSolidFillNumber = 10000;

struct ChartFill {
  UInt8 bytes[kChartFillSize] = {};
};
struct ChartLine {
  ChartFill fill;
  UInt8 width[2] = {};
};
struct ChartTextStyle {
  UInt8 bytes[kChartTextStyleSize] = {};
};
static_assert(sizeof(ChartFill) == kChartFillSize);
static_assert(sizeof(ChartLine) == kChartLineSize);
static_assert(sizeof(ChartTextStyle) == kChartTextStyleSize);

inline UInt8 ChartFillKind(const ChartFill& f) { return f.bytes[0]; }
inline UInt32 ChartFillColor(const ChartFill& f) { return ReadBE32(f.bytes + 2); }
inline SInt16 ChartFillNumber(const ChartFill& f) { return SInt16(ReadBE16(f.bytes + 6)); }
inline void ChartFillStoredPattern(const ChartFill& f, Pattern* p) {
  for (int i = 0; i < 8; ++i) p->pat[i] = f.bytes[6 + i];
}
inline void ChartSetFill(ChartFill* f, UInt8 kind, UInt32 color, SInt16 number) {
  *f = ChartFill{};
  f->bytes[0] = kind;
  WriteBE32(f->bytes + 2, color);
  WriteBE16(f->bytes + 6, UInt16(number));
}
inline void ChartSetFillPattern(ChartFill* f, UInt32 color, const Pattern& p) {
  *f = ChartFill{};
  f->bytes[0] = kChartFillPattern;
  WriteBE32(f->bytes + 2, color);
  for (int i = 0; i < 8; ++i) f->bytes[6 + i] = p.pat[i];
}

inline SInt16 ChartLineWidth(const ChartLine& l) { return SInt16(ReadBE16(l.width)); }
inline void ChartSetLineWidth(ChartLine* l, SInt16 width) { WriteBE16(l->width, UInt16(width)); }
inline UInt8 ChartLineKind(const ChartLine& l) { return ChartFillKind(l.fill); }

inline SInt16 ChartTextFont(const ChartTextStyle& s) { return SInt16(ReadBE16(s.bytes)); }
inline SInt16 ChartTextSize(const ChartTextStyle& s) { return SInt16(ReadBE16(s.bytes + 2)); }
inline SInt16 ChartTextFace(const ChartTextStyle& s) { return SInt16(ReadBE16(s.bytes + 4)); }
inline UInt32 ChartTextColor(const ChartTextStyle& s) { return ReadBE32(s.bytes + 6); }
inline void ChartSetTextStyle(ChartTextStyle* s, SInt16 font, SInt16 size, SInt16 face,
                              UInt32 color) {
  WriteBE16(s->bytes, UInt16(font));
  WriteBE16(s->bytes + 2, UInt16(size));
  WriteBE16(s->bytes + 4, UInt16(face));
  WriteBE32(s->bytes + 6, color);
}

// A display format: the standard date and time format numbers and the
// format's text (a length-prefixed string, nil for none). The handle stays
// its owner's.
struct ChartDisplayFormat {
  UInt8 dateFormat = 0;
  UInt8 timeFormat = 0;
  Handle formatText = nullptr;
};

// The stored head of a label block: placement, orientation, the text style,
// the date and time format numbers (14 bytes; the block's format-text slot
// follows it).
inline constexpr Size kChartLabelStyleStoredSize = 14;

enum : UInt8 {
  kChartLabelHorizontal = 0,
  kChartLabelStacked = 1,
  kChartLabelReadsDown = 2,  // turned a quarter turn clockwise
  kChartLabelReadsUp = 3,    // turned a quarter turn counter-clockwise
  kChartLabelStaggered = 4,
  kChartLabelWrapped = 5,  // horizontal, wrapped when wider than the maximum
};

struct ChartLabelStyle {
  UInt8 placement = 0;  // 0 hidden; 1 also: right-aligned without a centre
  UInt8 orientation = kChartLabelHorizontal;
  ChartTextStyle textStyle;
  ChartDisplayFormat format;
};

// The label style of a stored head and the handle its owner keeps for it.
inline ChartLabelStyle ChartLabelStyleFromStored(const UInt8* head, Handle formatText) {
  ChartLabelStyle s;
  s.placement = head[0];
  s.orientation = head[1];
  for (Size i = 0; i < kChartTextStyleSize; ++i) s.textStyle.bytes[i] = head[2 + i];
  s.format.dateFormat = head[12];
  s.format.timeFormat = head[13];
  s.format.formatText = formatText;
  return s;
}
