#include "platform/draw/PictureRecorder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/PictOpcodes.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PixelOps.h"
#include "platform/draw/Polygons.h"
#include "platform/draw/RegionBytes.h"
#include "platform/draw/RegionRecording.h"
#include "platform/draw/TextMetrics.h"
#include "platform/draw/UnicodeText.h"

namespace pict = platform::pict;

namespace platform::draw {

// What a picture being recorded has written so far: the handle, its length
// and the drawing state the player holds at that point, so that state is
// written only when it changes.
struct PictureRecord {
  Handle handle = nullptr;
  SInt64 length = 0;  // bytes written, also past the 16-bit size word
  bool failed = false;
  Point origin{0, 0};  // the port's top-left when last written

  bool clipKnown = false;
  std::vector<UInt8> clip;
  // Pens and patterns as the opcode and data that set them.
  std::vector<UInt8> penPattern, backPattern, fillPattern;
  Point pnSize{1, 1};
  SInt16 pnMode = patCopy;
  Point ovSize{0, 0};
  SInt16 txFont = 0;
  Style txFace = 0;
  SInt16 txMode = srcOr;
  SInt16 txSize = 0;
  Point numer{1, 1}, denom{1, 1};
  RGBColor fore{0, 0, 0}, back{0xFFFF, 0xFFFF, 0xFFFF};
  RGBColor op{0, 0, 0};
  bool ownHilite = false;
  RGBColor hilite{0, 0, 0};

  // Where the last text started and the last line ended.
  bool textKnown = false;
  Point textAt{0, 0};
  bool lineKnown = false;
  Point lineEnd{0, 0};
  // The last rectangle of any rectangle-based shape (rectangles, rounded
  // ones, ovals, arcs share it), polygon and region, for the "same" opcodes.
  bool rectKnown = false;
  Rect lastRect{};
  std::vector<UInt8> lastPoly, lastRgn;
};

}  // namespace platform::draw

namespace {

using platform::draw::CurrentPort;
using platform::draw::PictureRecord;

constexpr Fixed kFixed72 = 0x00480000;

// One opcode's bytes before they go to the put bottleneck.
class Op {
 public:
  explicit Op(UInt16 opcode) { Word(opcode); }
  void Byte(UInt8 v) { bytes_.push_back(v); }
  void Word(UInt16 v) {
    bytes_.push_back(UInt8(v >> 8));
    bytes_.push_back(UInt8(v));
  }
  void Long(UInt32 v) {
    Word(UInt16(v >> 16));
    Word(UInt16(v));
  }
  void Pt(Point p) {
    Word(UInt16(p.v));
    Word(UInt16(p.h));
  }
  void RectOf(const Rect& r) {
    Word(UInt16(r.top));
    Word(UInt16(r.left));
    Word(UInt16(r.bottom));
    Word(UInt16(r.right));
  }
  void Rgb(const RGBColor& c) {
    Word(c.red);
    Word(c.green);
    Word(c.blue);
  }
  void Bytes(const UInt8* p, size_t n) { bytes_.insert(bytes_.end(), p, p + n); }
  void Bytes(const std::vector<UInt8>& v) { bytes_.insert(bytes_.end(), v.begin(), v.end()); }
  const std::vector<UInt8>& Data() const { return bytes_; }
  std::vector<UInt8>& Data() { return bytes_; }

 private:
  std::vector<UInt8> bytes_;
};

// The picture that records the next call: none while a region or polygon
// is being defined, whose lines and frames make a shape, not a drawing.
PictureRecord* OpenRecord() {
  GrafPtr port = CurrentPort();
  if (!port || !port->picSave || port->picSave->failed) return nullptr;
  if (platform::draw::RegionBeingDefined() || platform::draw::PolygonBeingDefined()) return nullptr;
  return port->picSave;
}

// Writes bytes through the current port's put bottleneck, in pieces its
// 16-bit count can carry, and keeps the length for the even alignment.
void Put(PictureRecord* rec, const UInt8* data, size_t n) {
  const QDPutPicProcPtr put = platform::draw::CurrentProcs().putPicProc;
  while (n > 0) {
    const size_t piece = std::min<size_t>(n, 0x7FFE);
    put(data, SInt16(piece));
    rec->length += SInt64(piece);
    data += piece;
    n -= piece;
  }
}

// An opcode of version 2 starts on an even offset: data of odd length is
// followed by a pad byte.
void Emit(PictureRecord* rec, const Op& op) {
  if (rec->failed) return;
  Put(rec, op.Data().data(), op.Data().size());
  if (rec->length % 2 != 0) {
    const UInt8 pad = 0;
    Put(rec, &pad, 1);
  }
}

bool SameRgb(const RGBColor& a, const RGBColor& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}
bool SamePoint(Point a, Point b) { return a.v == b.v && a.h == b.h; }
bool SameRect(const Rect& a, const Rect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

Point PortTopLeft(GrafPtr port) {
  const Rect r = platform::draw::PortRect(port);
  return Point{r.top, r.left};
}

// The byte form of a region; one too large for its size word (or for the
// byte form at all) goes as its bounds, which the log says once.
std::vector<UInt8> RegionData(RgnHandle rgn) {
  std::vector<UInt8> bytes;
  if (platform::draw::RegionToBytes(rgn, &bytes) == noErr) return bytes;
  static bool logged = false;
  if (!logged) {
    logged = true;
    platform::Log(platform::LogLevel::kWarning,
                  "A region too large for a picture was recorded as its bounding rectangle");
  }
  Rect bounds{0, 0, 0, 0};
  GetRegionBounds(rgn, &bounds);
  Op r(10);
  r.RectOf(bounds);
  return r.Data();
}

// Rows of a pixel map as the picture carries them: below 8 row bytes as
// they are, else each PackBits-packed after its byte count (one byte up to
// 250 row bytes, else a word). unitBytes 2 packs 16-bit pixels by word.
void PutRows(Op* op, const std::vector<UInt8>& rows, SInt32 rowBytes, SInt32 packedRowBytes,
             SInt32 height, int unitBytes) {
  if (rowBytes < pict::kPackedRowMinimum) {
    op->Bytes(rows);
    return;
  }
  std::vector<UInt8> packed;
  for (SInt32 y = 0; y < height; ++y) {
    packed.clear();
    platform::PackBitsRow(rows.data() + size_t(y) * size_t(packedRowBytes), packedRowBytes, &packed,
                          unitBytes);
    if (rowBytes > pict::kByteCountByteLimit) {
      op->Word(UInt16(packed.size()));
    } else {
      op->Byte(UInt8(packed.size()));
    }
    op->Bytes(packed);
  }
}

// The pixel map record from its row bytes to its reserved long (the base
// address is the caller's).
void PutPixMapRecord(Op* op, SInt32 rowBytes, const Rect& bounds, SInt16 packType, SInt16 pixelType,
                     SInt16 pixelSize, SInt16 cmpCount, SInt16 cmpSize) {
  op->Word(UInt16(pict::kPixMapFlag | rowBytes));
  op->RectOf(bounds);
  op->Word(0);  // pmVersion
  op->Word(UInt16(packType));
  op->Long(0);  // packSize
  op->Long(kFixed72);
  op->Long(kFixed72);
  op->Word(UInt16(pixelType));
  op->Word(UInt16(pixelSize));
  op->Word(UInt16(cmpCount));
  op->Word(UInt16(cmpSize));
  op->Long(0);  // planeBytes
  op->Long(0);  // pmTable
  op->Long(0);  // pmReserved
}

void PutColorTable(Op* op, const ColorTable& table) {
  op->Long(UInt32(table.ctSeed));
  op->Word(UInt16(table.ctFlags));
  op->Word(UInt16(table.ctSize));
  for (SInt32 i = 0; i <= table.ctSize; ++i) {
    op->Word(UInt16(table.ctTable[i].value));
    op->Rgb(table.ctTable[i].rgb);
  }
}

// The pixels of rect (within the view) as rows of the given depth: indexed
// values packed most significant first, 16-bit words, or 32-bit x-R-G-B.
std::vector<UInt8> ChunkyRows(const platform::draw::PixelView& v, const Rect& rect,
                              SInt32 rowBytes) {
  const SInt32 width = rect.right - rect.left, height = rect.bottom - rect.top;
  std::vector<UInt8> rows(size_t(rowBytes) * size_t(height), 0);
  for (SInt32 y = 0; y < height; ++y) {
    UInt8* row = rows.data() + size_t(y) * size_t(rowBytes);
    const SInt32 sy = rect.top - v.bounds.top + y;
    for (SInt32 x = 0; x < width; ++x) {
      const UInt32 value = platform::draw::ReadPixel(v, rect.left - v.bounds.left + x, sy);
      switch (v.depth) {
        case 32: platform::WriteBE32(row + x * 4, value & 0x00FFFFFF); break;
        case 16: platform::WriteBE16(row + x * 2, UInt16(value)); break;
        default: {
          const SInt32 bit = x * v.depth;
          const int shift = 8 - v.depth - (bit & 7);
          row[bit >> 3] = UInt8(row[bit >> 3] | ((value & v.Mask()) << shift));
        }
      }
    }
  }
  return rows;
}

// The rows of rect (within a 32-bit view) packed as pack type 4 wants them:
// each row's red, green and blue planes one after the other, packed after
// its byte count, as PutRows packs rows. Row by row straight into the
// opcode, sized once: a whole page copied through
// whole-image buffers costs more in fresh memory than in packing.
void PutPlaneRows(Op* op, const platform::draw::PixelView& v, const Rect& rect, SInt32 rowBytes) {
  const SInt32 width = rect.right - rect.left, height = rect.bottom - rect.top;
  const SInt32 planeBytes = width * 3;
  const size_t countBytes = rowBytes > pict::kByteCountByteLimit ? 2 : 1;
  std::vector<UInt8>& data = op->Data();
  // Packed rows rarely pass their plain size by much: one reservation.
  data.reserve(data.size() +
               size_t(height) * (countBytes + size_t(planeBytes) + size_t(planeBytes) / 128 + 2));
  std::vector<UInt8> planes(static_cast<size_t>(planeBytes));
  UInt8* red = planes.data();
  UInt8* green = red + width;
  UInt8* blue = green + width;
  for (SInt32 y = 0; y < height; ++y) {
    const UInt8* in = v.base + SInt64(rect.top - v.bounds.top + y) * v.rowBytes +
                      SInt64(rect.left - v.bounds.left) * 4;
    for (SInt32 x = 0; x < width; ++x, in += 4) {
      red[x] = in[1];
      green[x] = in[2];
      blue[x] = in[3];
    }
    const size_t at = data.size();
    data.resize(at + countBytes);
    platform::PackBitsRow(planes.data(), planeBytes, &data, 1);
    const size_t packedSize = data.size() - at - countBytes;
    if (countBytes == 2) {
      data[at] = UInt8(packedSize >> 8);
      data[at + 1] = UInt8(packedSize);
    } else {
      data[at] = UInt8(packedSize);
    }
  }
}

// The opcode and data that set a pattern: a plain one, or a pixel pattern
// (an RGB one when its pixels are all of one colour, else its pixel map).
std::vector<UInt8> PatternData(UInt16 plainOp, UInt16 pixOp, const Pattern& pat, PixPatHandle pp) {
  if (!pp || !*pp || (**pp).patType != kFullColorPixPat || !(**pp).patMap) {
    Op op(plainOp);
    op.Bytes(pp && *pp ? (**pp).pat1Data.pat : pat.pat, 8);
    return op.Data();
  }
  platform::draw::PixelView v;
  if (!platform::draw::ViewOfBits(reinterpret_cast<const BitMap*>(*(**pp).patMap), &v) ||
      v.Width() <= 0 || v.Height() <= 0) {
    Op op(plainOp);
    op.Bytes((**pp).pat1Data.pat, 8);
    return op.Data();
  }
  Op op(pixOp);
  const UInt32 first = platform::draw::ReadPixel(v, 0, 0);
  bool uniform = true;
  for (SInt32 y = 0; y < v.Height() && uniform; ++y)
    for (SInt32 x = 0; x < v.Width() && uniform; ++x)
      uniform = platform::draw::ReadPixel(v, x, y) == first;
  if (uniform) {
    op.Word(2);  // an RGB pattern
    op.Bytes((**pp).pat1Data.pat, 8);
    op.Rgb(platform::draw::ColorOfPixel(v, first));
    return op.Data();
  }
  op.Word(UInt16(kFullColorPixPat));
  op.Bytes((**pp).pat1Data.pat, 8);
  const Rect bounds{0, 0, SInt16(v.Height()), SInt16(v.Width())};
  const SInt32 rowBytes = SInt32(platform::draw::AlignedRowBytes(v.Width(), v.depth, 2));
  op.Long(0);  // base address
  if (v.Direct()) {
    PutPixMapRecord(&op, rowBytes, bounds, 0, RGBDirect, v.depth, 3, v.depth == 32 ? 8 : 5);
    // Direct pixels need no table: an empty one of one entry.
    op.Long(0);
    op.Word(0);
    op.Word(0);
    op.Word(0);
    op.Rgb(RGBColor{0, 0, 0});
  } else {
    PutPixMapRecord(&op, rowBytes, bounds, 0, kIndexedPixelType, v.depth, 1, v.depth);
    PutColorTable(&op, platform::draw::TableOf(v));
  }
  const Rect all{v.bounds.top, v.bounds.left, v.bounds.bottom, v.bounds.right};
  PutRows(&op, ChunkyRows(v, all, rowBytes), rowBytes, rowBytes, v.Height(), 1);
  return op.Data();
}

void PutPatternIfChanged(PictureRecord* rec, std::vector<UInt8>* last, std::vector<UInt8> now) {
  if (*last == now) return;
  Op op(0);
  op.Data() = now;
  Emit(rec, op);
  *last = std::move(now);
}

// The state every drawing opcode is played in, written where it changed.
void PutState(PictureRecord* rec, GrafPtr port, bool fill) {
  const Point origin = PortTopLeft(port);
  if (!SamePoint(origin, rec->origin)) {
    Op op(pict::kOrigin);
    op.Word(UInt16(origin.h - rec->origin.h));
    op.Word(UInt16(origin.v - rec->origin.v));
    Emit(rec, op);
    rec->origin = origin;
  }
  std::vector<UInt8> clip = RegionData(port->clip);
  if (!rec->clipKnown || clip != rec->clip) {
    Op op(pict::kClipRgn);
    op.Bytes(clip);
    Emit(rec, op);
    rec->clip = std::move(clip);
    rec->clipKnown = true;
  }
  if (!SamePoint(port->pen.pnSize, rec->pnSize)) {
    Op op(pict::kPnSize);
    op.Pt(port->pen.pnSize);
    Emit(rec, op);
    rec->pnSize = port->pen.pnSize;
  }
  if (port->pen.pnMode != rec->pnMode) {
    Op op(pict::kPnMode);
    op.Word(UInt16(port->pen.pnMode));
    Emit(rec, op);
    rec->pnMode = port->pen.pnMode;
  }
  PutPatternIfChanged(rec, &rec->penPattern,
                      PatternData(pict::kPnPat, pict::kPnPixPat, port->pen.pnPat, port->pnPixPat));
  PutPatternIfChanged(rec, &rec->backPattern,
                      PatternData(pict::kBkPat, pict::kBkPixPat, port->bkPat, port->bkPixPat));
  if (fill)
    PutPatternIfChanged(
        rec, &rec->fillPattern,
        PatternData(pict::kFillPat, pict::kFillPixPat, port->fillPat, port->fillPixPat));
  if (!SameRgb(port->rgbFgColor, rec->fore)) {
    Op op(pict::kRGBFgCol);
    op.Rgb(port->rgbFgColor);
    Emit(rec, op);
    rec->fore = port->rgbFgColor;
  }
  if (!SameRgb(port->rgbBkColor, rec->back)) {
    Op op(pict::kRGBBkCol);
    op.Rgb(port->rgbBkColor);
    Emit(rec, op);
    rec->back = port->rgbBkColor;
  }
  if (!SameRgb(port->rgbOpColor, rec->op)) {
    Op op(pict::kOpColor);
    op.Rgb(port->rgbOpColor);
    Emit(rec, op);
    rec->op = port->rgbOpColor;
  }
  if (port->ownHilite != rec->ownHilite ||
      (port->ownHilite && !SameRgb(port->rgbHiliteColor, rec->hilite))) {
    if (port->ownHilite) {
      Op op(pict::kHiliteColor);
      op.Rgb(port->rgbHiliteColor);
      Emit(rec, op);
    } else {
      Emit(rec, Op(pict::kDefHilite));
    }
    rec->ownHilite = port->ownHilite;
    rec->hilite = port->rgbHiliteColor;
  }
}

// A shape's state, and before an invert that highlights (the hilite bit
// clear) the highlight opcode; with the pen hidden nothing draws to take
// the bit back, so the recording does.
void PutShapeState(PictureRecord* rec, GrafVerb verb) {
  PutState(rec, CurrentPort(), verb == kQDGrafVerbFill);
  const UInt8 mode = LMGetHiliteMode();
  if (verb != kQDGrafVerbInvert || (mode & (1u << pHiliteBit)) != 0) return;
  Emit(rec, Op(pict::kHiliteMode));
  if (!platform::draw::PenShown()) LMSetHiliteMode(UInt8(mode | (1u << pHiliteBit)));
}

void PutTextState(PictureRecord* rec, GrafPtr port, Point numer, Point denom) {
  if (port->txFont != rec->txFont) {
    // The name first, so that another system finds the family by name.
    Str255 name{};
    GetFontName(port->txFont, name);
    Op named(pict::kFontName);
    named.Word(UInt16(2 + 1 + name[0]));
    named.Word(UInt16(port->txFont));
    named.Bytes(name, size_t(name[0]) + 1);
    Emit(rec, named);
    Op op(pict::kTxFont);
    op.Word(UInt16(port->txFont));
    Emit(rec, op);
    rec->txFont = port->txFont;
  }
  if (port->txFace != rec->txFace) {
    Op op(pict::kTxFace);
    op.Byte(port->txFace);
    Emit(rec, op);
    rec->txFace = port->txFace;
  }
  if (port->txMode != rec->txMode) {
    Op op(pict::kTxMode);
    op.Word(UInt16(port->txMode));
    Emit(rec, op);
    rec->txMode = port->txMode;
  }
  if (port->txSize != rec->txSize) {
    Op op(pict::kTxSize);
    op.Word(UInt16(port->txSize));
    Emit(rec, op);
    rec->txSize = port->txSize;
  }
  if (!SamePoint(numer, rec->numer) || !SamePoint(denom, rec->denom)) {
    Op op(pict::kTxRatio);
    op.Pt(numer);
    op.Pt(denom);
    Emit(rec, op);
    rec->numer = numer;
    rec->denom = denom;
  }
}

// One run of at most 255 bytes of text at `at`, in the shortest form from
// where the last text started.
void PutTextRun(PictureRecord* rec, Point at, const UInt8* text, UInt8 count) {
  const SInt32 dh = SInt32(at.h) - rec->textAt.h, dv = SInt32(at.v) - rec->textAt.v;
  const bool hFits = dh >= 0 && dh <= 255, vFits = dv >= 0 && dv <= 255;
  Op op(pict::kLongText);
  if (!rec->textKnown || !hFits || !vFits) {
    op.Pt(at);
  } else if (dv == 0) {
    op = Op(pict::kDHText);
    op.Byte(UInt8(dh));
  } else if (dh == 0) {
    op = Op(pict::kDVText);
    op.Byte(UInt8(dv));
  } else {
    op = Op(pict::kDHDVText);
    op.Byte(UInt8(dh));
    op.Byte(UInt8(dv));
  }
  op.Byte(count);
  op.Bytes(text, count);
  Emit(rec, op);
  rec->textAt = at;
  rec->textKnown = true;
}

UInt16 VerbOpcode(UInt16 base, GrafVerb verb, bool same) {
  return UInt16(base + (same ? 8 : 0) + UInt16(verb));
}

}  // namespace

namespace platform::draw {

bool PenShown() {
  GrafPtr port = CurrentPort();
  return !port || port->pnVis >= 0;
}

void PictureAppend(const void* data, SInt16 byteCount) {
  GrafPtr port = CurrentPort();
  if (!port || !port->picSave || port->picSave->failed || !data || byteCount <= 0) return;
  PictureRecord* rec = port->picSave;
  const Size had = GetHandleSize(rec->handle);
  SetHandleSize(rec->handle, had + byteCount);
  if (MemError() != noErr) {
    // Out of memory: the recording stops, and ClosePicture says so.
    rec->failed = true;
    return;
  }
  std::memcpy(*rec->handle + had, data, size_t(byteCount));
}

bool RecordingRanOutOfMemory(PicHandle picture) {
  Handle h = reinterpret_cast<Handle>(picture);
  return GetHandleSize(h) == 10 && platform::ReadBE16(*h) == 0xFFFF;
}

void ForgetPicture(GrafPtr port) {
  if (!port || !port->picSave) return;
  delete port->picSave;
  port->picSave = nullptr;
  port->picture = false;
}

void PictureText(SInt16 byteCount, const void* textBuf, Point numer, Point denom) {
  PictureRecord* rec = OpenRecord();
  if (!rec || !textBuf || byteCount < 1) return;
  GrafPtr port = CurrentPort();
  PutState(rec, port, false);
  PutTextState(rec, port, numer, denom);
  const auto* text = static_cast<const UInt8*>(textBuf);
  Point at = port->pen.pnLoc;
  SInt32 done = 0;
  while (done < byteCount) {
    const auto count = UInt8(std::min<SInt32>(255, byteCount - done));
    PutTextRun(rec, at, text + done, count);
    at.h = SInt16(at.h + TextWidth(text, SInt16(done), count));
    done += count;
  }
}

void PictureLine(Point from, Point to) {
  PictureRecord* rec = OpenRecord();
  if (!rec) return;
  PutState(rec, CurrentPort(), false);
  const SInt32 dh = SInt32(to.h) - from.h, dv = SInt32(to.v) - from.v;
  const bool isShort = dh >= -128 && dh <= 127 && dv >= -128 && dv <= 127;
  const bool fromLast = rec->lineKnown && SamePoint(from, rec->lineEnd);
  Op op(fromLast ? (isShort ? pict::kShortLineFrom : pict::kLineFrom)
                 : (isShort ? pict::kShortLine : pict::kLine));
  if (!fromLast) op.Pt(from);
  if (isShort) {
    op.Byte(UInt8(SInt8(dh)));
    op.Byte(UInt8(SInt8(dv)));
  } else {
    op.Pt(to);
  }
  Emit(rec, op);
  rec->lineEnd = to;
  rec->lineKnown = true;
}

namespace {

// A rectangle-shaped call: the "same" form when the rectangle repeats.
void PutRectShape(PictureRecord* rec, UInt16 base, GrafVerb verb, const Rect& r, bool* known,
                  Rect* last, const Op* tail) {
  const bool same = *known && SameRect(r, *last);
  Op op(VerbOpcode(base, verb, same));
  if (!same) op.RectOf(r);
  if (tail) op.Bytes(tail->Data().data() + 2, tail->Data().size() - 2);
  Emit(rec, op);
  *known = true;
  *last = r;
}

}  // namespace

void PictureRect(GrafVerb verb, const Rect& r) {
  PictureRecord* rec = OpenRecord();
  if (!rec) return;
  PutShapeState(rec, verb);
  PutRectShape(rec, pict::kFrameRect, verb, r, &rec->rectKnown, &rec->lastRect, nullptr);
}

void PictureRRect(GrafVerb verb, const Rect& r, SInt16 ovalWidth, SInt16 ovalHeight) {
  PictureRecord* rec = OpenRecord();
  if (!rec) return;
  PutShapeState(rec, verb);
  const Point size{ovalHeight, ovalWidth};
  if (!SamePoint(size, rec->ovSize)) {
    Op op(pict::kOvSize);
    op.Pt(size);
    Emit(rec, op);
    rec->ovSize = size;
  }
  PutRectShape(rec, pict::kFrameRRect, verb, r, &rec->rectKnown, &rec->lastRect, nullptr);
}

void PictureOval(GrafVerb verb, const Rect& r) {
  PictureRecord* rec = OpenRecord();
  if (!rec) return;
  PutShapeState(rec, verb);
  PutRectShape(rec, pict::kFrameOval, verb, r, &rec->rectKnown, &rec->lastRect, nullptr);
}

void PictureArc(GrafVerb verb, const Rect& r, SInt16 startAngle, SInt16 arcAngle) {
  PictureRecord* rec = OpenRecord();
  if (!rec) return;
  PutShapeState(rec, verb);
  Op angles(0);
  angles.Word(UInt16(startAngle));
  angles.Word(UInt16(arcAngle));
  PutRectShape(rec, pict::kFrameArc, verb, r, &rec->rectKnown, &rec->lastRect, &angles);
}

void PicturePoly(GrafVerb verb, PolyHandle poly) {
  PictureRecord* rec = OpenRecord();
  if (!rec || !poly || !*poly) return;
  PutShapeState(rec, verb);
  const MacPolygon& p = **poly;
  const SInt32 points = std::max<SInt32>(0, (p.polySize - 10) / 4);
  Op data(0);
  data.Word(UInt16(10 + points * 4));
  data.RectOf(p.polyBBox);
  for (SInt32 i = 0; i < points; ++i) data.Pt(p.polyPoints[i]);
  std::vector<UInt8> bytes(data.Data().begin() + 2, data.Data().end());
  const bool same = !rec->lastPoly.empty() && bytes == rec->lastPoly;
  Op op(VerbOpcode(pict::kFramePoly, verb, same));
  if (!same) op.Bytes(bytes);
  Emit(rec, op);
  rec->lastPoly = std::move(bytes);
}

void PictureRgn(GrafVerb verb, RgnHandle rgn) {
  PictureRecord* rec = OpenRecord();
  if (!rec || !rgn) return;
  PutShapeState(rec, verb);
  std::vector<UInt8> bytes = RegionData(rgn);
  const bool same = !rec->lastRgn.empty() && bytes == rec->lastRgn;
  Op op(VerbOpcode(pict::kFrameRgn, verb, same));
  if (!same) op.Bytes(bytes);
  Emit(rec, op);
  rec->lastRgn = std::move(bytes);
}

void PictureBits(const BitMap* srcBits, const Rect& srcRect, const Rect& dstRect, SInt16 mode,
                 RgnHandle maskRgn) {
  PictureRecord* rec = OpenRecord();
  PixelView v;
  if (!rec || !ViewOfBits(srcBits, &v)) return;
  // Only the part of the source inside its map is copied; the destination
  // shrinks with it in proportion.
  Rect from{};
  if (!SectRect(&srcRect, &v.bounds, &from)) return;
  const SInt32 sw = srcRect.right - srcRect.left, sh = srcRect.bottom - srcRect.top;
  const SInt32 dw = dstRect.right - dstRect.left, dh = dstRect.bottom - dstRect.top;
  if (sw <= 0 || sh <= 0) return;
  const Rect to{SInt16(dstRect.top + (from.top - srcRect.top) * dh / sh),
                SInt16(dstRect.left + (from.left - srcRect.left) * dw / sw),
                SInt16(dstRect.top + (from.bottom - srcRect.top) * dh / sh),
                SInt16(dstRect.left + (from.right - srcRect.left) * dw / sw)};
  PutState(rec, CurrentPort(), false);
  const SInt32 width = from.right - from.left, height = from.bottom - from.top;
  // The copied pixels alone, in a map whose bounds start at 0, 0.
  const Rect bounds{0, 0, SInt16(height), SInt16(width)};
  const bool isPixMap = (UInt16(srcBits->rowBytes) & kPixMapRowBytesFlag) != 0;
  const bool masked = maskRgn != nullptr;
  const SInt32 rowBytes = SInt32(AlignedRowBytes(width, v.depth, 2));
  if (rowBytes > kMaxRowBytes) return;
  if (v.Direct()) {
    Op op(masked ? pict::kDirectBitsRgn : pict::kDirectBitsRect);
    const bool packed = rowBytes >= pict::kPackedRowMinimum;
    const SInt16 packType = !packed         ? pict::kPackTypeNone
                            : v.depth == 32 ? pict::kPackTypeComponents
                                            : pict::kPackTypeWords;
    op.Long(0x000000FF);  // the base address another system expects here
    PutPixMapRecord(&op, rowBytes, bounds, packType, RGBDirect, v.depth, 3, v.depth == 32 ? 8 : 5);
    op.RectOf(bounds);
    op.RectOf(to);
    op.Word(UInt16(mode));
    if (masked) op.Bytes(RegionData(maskRgn));
    if (packed && v.depth == 32) {
      PutPlaneRows(&op, v, from, rowBytes);
    } else {
      PutRows(&op, ChunkyRows(v, from, rowBytes), rowBytes, rowBytes, height, 2);
    }
    Emit(rec, op);
    return;
  }
  const std::vector<UInt8> chunky = ChunkyRows(v, from, rowBytes);
  const bool packed = rowBytes >= pict::kPackedRowMinimum;
  UInt16 opcode = packed ? pict::kPackBitsRect : pict::kBitsRect;
  if (masked) opcode = UInt16(opcode + 1);
  Op op(opcode);
  if (isPixMap) {
    PutPixMapRecord(&op, rowBytes, bounds, 0, kIndexedPixelType, v.depth, 1, v.depth);
    PutColorTable(&op, TableOf(v));
  } else {
    op.Word(UInt16(rowBytes));
    op.RectOf(bounds);
  }
  op.RectOf(bounds);
  op.RectOf(to);
  op.Word(UInt16(mode));
  if (masked) op.Bytes(RegionData(maskRgn));
  PutRows(&op, chunky, rowBytes, rowBytes, height, 1);
  Emit(rec, op);
}

void PictureComment(SInt16 kind, SInt16 dataSize, Handle dataHandle) {
  PictureRecord* rec = OpenRecord();
  if (!rec) return;
  if (dataSize <= 0 || !dataHandle || !*dataHandle) {
    Op op(pict::kShortComment);
    op.Word(UInt16(kind));
    Emit(rec, op);
    return;
  }
  const Size have = std::min<Size>(dataSize, GetHandleSize(dataHandle));
  // A run of UTF-16 text draws when played: it needs the state text draws in.
  if (kind == kUnicodeTextComment) {
    PutState(rec, CurrentPort(), false);
    PutTextState(rec, CurrentPort(), Point{1, 1}, Point{1, 1});
  }
  Op op(pict::kLongComment);
  op.Word(UInt16(kind));
  op.Word(UInt16(have));
  op.Bytes(reinterpret_cast<const UInt8*>(*dataHandle), size_t(have));
  Emit(rec, op);
}

}  // namespace platform::draw

namespace {

PicHandle StartPicture(const Rect& frame, const OpenCPicParams* extended) {
  GrafPtr port = CurrentPort();
  if (!port || port->picSave) return nullptr;
  Handle h = NewHandle(0);
  if (!h) return nullptr;
  auto* rec = new PictureRecord;
  rec->handle = h;
  rec->origin = PortTopLeft(port);
  // What a player starts from: the pen's and fill's black, the back's white.
  Pattern black, white;
  GetQDGlobalsBlack(&black);
  GetQDGlobalsWhite(&white);
  rec->penPattern = PatternData(pict::kPnPat, pict::kPnPixPat, black, nullptr);
  rec->fillPattern = PatternData(pict::kFillPat, pict::kFillPixPat, black, nullptr);
  rec->backPattern = PatternData(pict::kBkPat, pict::kBkPixPat, white, nullptr);
  port->picSave = rec;
  port->picture = true;
  Op head(0);  // the size word, set by ClosePicture
  head.RectOf(frame);
  head.Word(pict::kVersion);
  head.Word(pict::kVersion2);
  head.Word(pict::kHeaderOp);
  if (extended) {
    head.Word(UInt16(pict::kHeaderVersionExtended));
    head.Word(0);
    head.Long(UInt32(extended->hRes));
    head.Long(UInt32(extended->vRes));
    head.RectOf(frame);
    head.Long(0);
  } else {
    head.Word(UInt16(pict::kHeaderVersionFixed));
    head.Word(0xFFFF);
    for (SInt16 c : {frame.top, frame.left, frame.bottom, frame.right}) head.Long(UInt32(c) << 16);
    head.Long(0);
  }
  Emit(rec, head);
  Emit(rec, Op(pict::kDefHilite));
  if (rec->failed) {
    // Not even the header fitted: no picture.
    platform::draw::ForgetPicture(port);
    DisposeHandle(h);
    return nullptr;
  }
  HidePen();
  return reinterpret_cast<PicHandle>(h);
}

}  // namespace

PicHandle OpenPicture(const Rect* picFrame) {
  if (!picFrame) return nullptr;
  return StartPicture(*picFrame, nullptr);
}

PicHandle OpenCPicture(const OpenCPicParams* newHeader) {
  if (!newHeader) return nullptr;
  return StartPicture(newHeader->srcRect, newHeader);
}

void ClosePicture() {
  GrafPtr port = CurrentPort();
  if (!port || !port->picSave) return;
  PictureRecord* rec = port->picSave;
  Emit(rec, Op(pict::kOpEndPic));
  Handle h = rec->handle;
  const bool failed = rec->failed;
  platform::draw::ForgetPicture(port);
  ShowPen();
  if (failed) {
    // What was recorded is lost: an empty frame and a size of -1 say so.
    SetHandleSize(h, 10);
    if (MemError() == noErr) {
      platform::WriteBE16(*h, 0xFFFF);
      std::memset(*h + 2, 0, 8);
    }
    return;
  }
  if (GetHandleSize(h) >= 2) platform::WriteBE16(*h, UInt16(GetHandleSize(h)));
}

void KillPicture(PicHandle myPicture) {
  if (myPicture) DisposeHandle(reinterpret_cast<Handle>(myPicture));
}

void HidePen() {
  if (GrafPtr port = CurrentPort()) --port->pnVis;
}

void ShowPen() {
  if (GrafPtr port = CurrentPort()) ++port->pnVis;
}
