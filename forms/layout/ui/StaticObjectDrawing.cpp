/*
 * Draws the static objects of a form (lines, rectangles, rounded rectangles, ovals, matrices,
 * pictures, texts, groups and group boxes) into the current port. InstallFormObjectDrawers enters
 * the drawers in the form layout services table, through which they are reached with nothing but a
 * record handle. A drawer first checks that the record is long enough, then takes its fields and
 * its place in the port, the place coming from the run-time object when the record has one. If the
 * record names a look, a VIObj description is drawn, and for most shapes plain QuickDraw steps in
 * where no handler drew it. The port's pen, colours, clip and font are shared state, so helpers
 * put back what they change and the drawers that set the pen themselves finish with
 * ResetPenAndColors.
 */
#include "forms/layout/ui/StaticObjectDrawing.h"

#include <algorithm>
#include <cstring>

#include "forms/layout/ui/ValueDrawing.h"
#include "forms/looks/ui/VIObj.h"
#include "forms/looks/ui/VI_Handler.h"
#include "forms/looks/ui/VI_Manager.h"
#include "forms/runtime/FormLayoutServices.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/core/PictureCache.h"
#include "framework/system/DrawingUtilities.h"
#include "framework/system/PictureResources.h"
#include "framework/system/PrintPortAccess.h"
#include "framework/ui/ToolboxHelpers.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Script.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"

namespace forms {

namespace {

// The record's first four border pattern bytes when the shape has no border.
constexpr UInt8 kNoBorder[4] = {0x01, 0x02, 0x03, 0x04};
constexpr Pattern kBlackPattern = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
constexpr Pattern kWhitePattern = {{0, 0, 0, 0, 0, 0, 0, 0}};
constexpr RGBColor kBlackRGB = {0, 0, 0};
constexpr RGBColor kWhiteRGB = {0xFFFF, 0xFFFF, 0xFFFF};
constexpr RGBColor kGreyRGB = {0xAAAA, 0xAAAA, 0xAAAA};
// Palette entry 245, the raised panel's inner shadow.
constexpr SInt32 kPanelShadowCode = 256 + 245;
// Shared by BeginHairline and EndHairline: both must send the same comment kind for the second to
// undo the first.
constexpr SInt16 kHairlineComment = 182;

// Keeps a far-off coordinate at the edge of QuickDraw's 16-bit range instead of letting it wrap:
// 40000 becomes 32767, where a plain cast would give -25536 and put the point on the other side.
SInt16 Pinned(SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); }

// The run-time object's place in its port; a record without one is drawn
// at its own rectangle.
Rect PortRect(Handle record) {
  if (VFormObject* object = VFormObject::OfRecord(record)) return object->GetRectInWindow(-1);
  return FormObjectRecord::GetRect(record);
}

// The port's colours from the record's colour numbers.
void ApplyObjectColorsOf(Handle record, SInt32 fore, SInt32 back) {
  // With a run-time object the colour numbers passed in are not used; the object applies its own.
  if (VFormObject* object = VFormObject::OfRecord(record)) {
    object->ApplyColors(false);
    return;
  }
  VI_ApplyColors(fore, back, nullptr, false);
}

// Fills with `pattern` in the object's fill colours, the port's colours put
// back afterwards.
template <typename Fill>
void FillInFillColors(Handle record, Fill fill) {
  RGBColor savedFore, savedBack;
  GetForeColor(&savedFore);
  GetBackColor(&savedBack);
  // Starting from the port's colours means a record without a run-time object is filled in
  // whatever colours the caller has just applied.
  RGBColor fore = savedFore, back = savedBack;
  if (VFormObject* object = VFormObject::OfRecord(record)) object->GetFillColors(&fore, &back);
  RGBForeColor(&fore);
  RGBBackColor(&back);
  fill();
  RGBForeColor(&savedFore);
  RGBBackColor(&savedBack);
}

// Only the first four of the eight bytes decide; the last four may hold anything.
bool HasBorder(const UInt8 border[8]) { return std::memcmp(border, kNoBorder, 4) != 0; }

Pattern AsPattern(const UInt8 bytes[8]) {
  Pattern p;
  std::memcpy(p.pat, bytes, 8);
  return p;
}

// Both ends are drawn, because QuickDraw's pen hangs below and to the right of its point. Callers
// therefore pass right - 1 and bottom - 1 for the last pixel inside a rectangle. They compute in
// 32 bits and the result is pinned only here.
void Segment(SInt32 h1, SInt32 v1, SInt32 h2, SInt32 v2) {
  MoveTo(Pinned(h1), Pinned(v1));
  LineTo(Pinned(h2), Pinned(v2));
}

// The colour stays set afterwards, and DrawRect3D relies on that: the plain Segment calls that
// follow continue in the same colour.
void SegmentIn(const RGBColor& color, SInt32 h1, SInt32 v1, SInt32 h2, SInt32 v2) {
  RGBForeColor(&color);
  Segment(h1, v1, h2, v2);
}

// The shape fields every shape drawer reads.
struct ShapeFields {
  Rect rect;
  // A negative penWidth is not a width: it selects the engraved line in DrawLineObject and the 3D
  // style in DrawRectObject.
  SInt16 penWidth, penHeight;
  UInt8 filled, hairline;
  UInt8 fill[8], border[8];
  // A look of 0 means the shape is drawn by its own fields alone.
  SInt32 fore, back, look;
};

// Call it only after ReadableShape has accepted the record for its kind, since the fields are read
// here without another check.
ShapeFields ReadShape(Handle record) {
  ShapeFields s{};
  s.rect = PortRect(record);
  s.penWidth = ShapeObjectRecord::penWidth::Get(record);
  s.penHeight = ShapeObjectRecord::penHeight::Get(record);
  s.filled = ShapeObjectRecord::filled::Get(record);
  s.hairline = ShapeObjectRecord::hairline::Get(record);
  ShapeObjectRecord::fillPattern::Get(record, s.fill);
  ShapeObjectRecord::borderPattern::Get(record, s.border);
  s.fore = ShapeObjectRecord::foreColor::Get(record);
  s.back = ShapeObjectRecord::backColor::Get(record);
  // A matrix keeps its look number in a different field from the other shapes, which is why
  // DrawMatrixObject checks against the matrix record's size.
  s.look = FormObjectRecord::kind::Get(record) == kMatrixObject
               ? ShapeObjectRecord::matrixLookNumber::Get(record)
               : ShapeObjectRecord::lookNumber::Get(record);
  return s;
}

// The pen of a border: on the print port a hairline is drawn one pixel
// wide in the page's world while the comment asks the printer for a
// quarter point.
void BorderPen(const ShapeFields& s) {
  if (s.hairline != 0 && IsPrintingToPort())
    PenSize(1, 1);
  else
    PenSize(s.penWidth, s.penHeight);
}

// A description of the record's object (its run-time object's when it has
// one) in category `category`, drawn; true when the handler drew it.
bool DrawDescription(Handle record, SInt16 category, Rect* rectOut = nullptr) {
  VIObj object;
  object.SetFromRecordRef(record);
  // A negative category leaves the one SetFromRecordRef chose, which is how DrawGroupObject calls
  // this.
  if (category >= 0) object.category = category;
  object.Draw(0, nullptr);
  // Read after Draw, so any change that drawing makes to the rectangle reaches the caller, and it
  // is stored even when the function returns false.
  if (rectOut != nullptr) *rectOut = object.rect;
  // Both tests are needed: a description without a handler has not been drawn by a look, and the
  // caller must then draw the plain shape.
  return object.notDrawn == 0 && object.GetHandler(nullptr) != nullptr;
}

// Rejects a null handle, a handle whose block is gone, and a block too short for the fields of its
// kind. The drawers return at once in these cases and leave the port untouched.
bool ReadableShape(Handle record, Size bytes) {
  return record != nullptr && *record != nullptr && GetHandleSize(record) >= bytes;
}

// The rectangle's drawn 3D styles (negative pen widths), pen 1 x 1.
void DrawRect3D(const Rect& r, SInt16 style) {
  PenSize(1, 1);
  PenPat(&kBlackPattern);
  const bool windows = UsesWindowsLook();
  const SInt32 l = r.left, t = r.top, rt = r.right, b = r.bottom;
  switch (style) {
    case -1:
      if (windows) {
        // Two frames, black and then white one pixel lower and to the right, with the white left
        // out where black lies. For a 10 by 10 rectangle at 0,0 the black frame runs from 0 to 8
        // and the white one from 1 to 9; the white top row stops at 7 because column 8 is black.
        SegmentIn(kBlackRGB, l, t, rt - 2, t);
        // Continues from the pen position the top edge left, so no other pen move may come between
        // the two calls.
        LineTo(Pinned(rt - 2), Pinned(b - 2));
        SegmentIn(kWhiteRGB, l + 1, t + 1, rt - 3, t + 1);
        Segment(rt - 1, t + 1, rt - 1, b - 1);
        Segment(l + 1, b - 1, rt - 1, b - 1);
        Segment(l + 1, t + 1, l + 1, b - 3);
        SegmentIn(kBlackRGB, l, b - 2, rt - 2, b - 2);
        Segment(l, t, l, b - 3);
      } else {
        Rect inner = r;
        InsetRect(&inner, 1, 1);
        RGBForeColor(&kGreyRGB);
        FrameRect(&inner);
        RGBForeColor(&kBlackRGB);
        FrameRect(&r);
      }
      break;
    case -2:
      RGBForeColor(&kWhiteRGB);
      PaintRect(&r);
      SegmentIn(kBlackRGB, l, t, rt - 1, t);
      Segment(l, t, l, b - 1);
      // White comes after black and so takes the two corners the edges share, top right and bottom
      // left.
      SegmentIn(kWhiteRGB, l, b - 1, rt - 1, b - 1);
      Segment(rt - 1, t, rt - 1, b - 1);
      // The inner shadow lies one pixel inside the white edges, along the bottom and the right.
      SetColorsByCode(kPanelShadowCode, -1);
      Segment(l + 1, b - 2, rt - 2, b - 2);
      Segment(rt - 2, t + 1, rt - 2, b - 2);
      break;
    case -3:
      // The sunken edges of style -2 without its white interior, so whatever lies underneath stays
      // visible.
      SegmentIn(kBlackRGB, l, t, rt - 1, t);
      Segment(l, t, l, b - 1);
      SegmentIn(windows ? kWhiteRGB : kGreyRGB, l, b - 1, rt - 1, b - 1);
      Segment(rt - 1, t, rt - 1, b - 1);
      break;
    default:
      // Takes -4 and every lower style, as the caller passes negative widths only. Light and dark
      // are exchanged against -3, and black, drawn last, gets the shared corners.
      SegmentIn(windows ? kWhiteRGB : kGreyRGB, l, t, rt - 1, t);
      Segment(l, t, l, b - 1);
      SegmentIn(kBlackRGB, l, b - 1, rt - 1, b - 1);
      Segment(rt - 1, t, rt - 1, b - 1);
      break;
  }
}

// A rectangle or rounded rectangle drawn by its fields: fill, then border.
template <typename FillShape, typename FrameShape>
void DrawFilledFramed(Handle record, const ShapeFields& s, FillShape fill, FrameShape frame) {
  ApplyObjectColorsOf(record, s.fore, s.back);
  const bool border = HasBorder(s.border);
  // Opened only when a border will be drawn, because the matching EndHairline sits in the border
  // branch below.
  if (border && s.hairline != 0) BeginHairline();
  PenSize(s.penWidth, s.penHeight);
  if (s.filled != 0) {
    const Pattern pattern = AsPattern(s.fill);
    // The object's own colours are back in the port after this call, so the border is not drawn in
    // the fill colours.
    FillInFillColors(record, [&] { fill(pattern); });
  }
  if (border) {
    const Pattern pattern = AsPattern(s.border);
    BorderPen(s);
    PenPat(&pattern);
    frame();
    if (s.hairline != 0) EndHairline();
  }
}

// The picture's frame from its stored (big-endian) header.
bool ReadPictureFrame(Handle picture, Rect* frame) {
  // False for a null or emptied handle and for a header that cannot be read, so callers must not
  // use the frame then.
  if (picture == nullptr || *picture == nullptr) return false;
  const Size size = GetHandleSize(picture);
  if (platform::ReadPictFrame(reinterpret_cast<const UInt8*>(*picture), SInt64(size), frame) !=
      noErr)
    return false;
  return true;
}

// Within the port's clip: the clip becomes its meeting with `r` until the
// saver goes.
class ClipWithin {
 public:
  // The old clip is copied into a region of its own and restored whole by the destructor, on early
  // returns too. Since the new clip is an intersection, it can only narrow what the caller
  // allowed.
  explicit ClipWithin(const Rect& r) : saved_(NewRgn()) {
    GetClip(saved_);
    RgnHandle box = NewRgn();
    RectRgn(box, &r);
    SectRgn(box, saved_, box);
    SetClip(box);
    DisposeRgn(box);
  }
  ~ClipWithin() {
    SetClip(saved_);
    DisposeRgn(saved_);
  }
  // A copy would restore and dispose the same region a second time.
  ClipWithin(const ClipWithin&) = delete;
  ClipWithin& operator=(const ClipWithin&) = delete;

 private:
  RgnHandle saved_;
};

}  // namespace

void SetColorsByCode(SInt32 foreCode, SInt32 backCode) {
  // Every negative code becomes -1, and large ones stop at 32767 instead of wrapping: 70000 would
  // otherwise turn into 4464.
  const auto code = [](SInt32 c) { return SInt16(std::clamp<SInt32>(c, -1, 32767)); };
  SetForeBackColors(code(foreCode), code(backCode));
}

bool UsesWindowsLook() {
  // Paper gets the other drawing whatever look is chosen, so DrawRect3D uses its grey and black
  // edges there.
  if (IsPrintingToPort()) return false;
  const SInt16 look = VI_GetLookIndex(nullptr);
  return look == 2 || look == 3;
}

SInt16 TextJustFromObjectJust(SInt16 objectJust) {
  // The results are TextEdit's values: -2 forces left, -1 is right and 1 is centre. Object value 0
  // follows the system's direction, right for a right-to-left system and left otherwise.
  if (objectJust == 0) return GetSysDirection() == -1 ? -1 : -2;
  // Subtracting 10 would give 0, TextEdit's default that depends on the system direction, so plain
  // left is returned as -2. The other values follow the subtraction: 11 gives 1, centred, and 9
  // gives -1, right.
  if (objectJust == 10) return -2;
  return SInt16(objectJust - 10);
}

void FitRectToLineHeight(Rect* rect, SInt16 font, SInt16 size, Style face) {
  if (rect == nullptr || !IsPrintingToPort()) return;
  FontSaver saver(true);
  TextFont(font);
  TextSize(size);
  TextFace(face);
  FontInfo info{};
  GetFontInfo(&info);
  const SInt32 line = SInt32(info.ascent) + info.descent + info.leading;
  // The bottom edge stays and the top moves up, and a rectangle that is tall enough is left alone.
  // With top 100, bottom 110 and a line of 12 + 3 + 1 = 16, the top becomes 94.
  if (SInt32(rect->bottom) - rect->top < line) rect->top = Pinned(rect->bottom - line);
}

// Sends the width as the fraction 1 over 4. Each call needs an EndHairline after the drawing, or
// later lines on the printer keep the thin width. Without memory for the four bytes no comment is
// sent.
void BeginHairline() {
  Handle data = NewHandle(4);
  if (data == nullptr) return;
  // A Point as stored: vertical, then horizontal.
  platform::WriteBE16(reinterpret_cast<UInt8*>(*data), 1);
  platform::WriteBE16(reinterpret_cast<UInt8*>(*data) + 2, 4);
  PicComment(kHairlineComment, 4, data);
  DisposeHandle(data);
}

// Sends 1 over 1 to undo BeginHairline. It also leaves the pen at the origin with size 1 by 1, so
// a caller that draws on must set its pen again.
void EndHairline() {
  Handle data = NewHandle(4);
  if (data != nullptr) {
    platform::WriteBE16(reinterpret_cast<UInt8*>(*data), 1);
    platform::WriteBE16(reinterpret_cast<UInt8*>(*data) + 2, 1);
    PicComment(kHairlineComment, 4, data);
    DisposeHandle(data);
  }
  // A pen of size 0 marks nothing, so the line to the origin only moves the pen.
  PenSize(0, 0);
  LineTo(0, 0);
  PenSize(1, 1);
}

void DrawLineInRect(const Rect& rect, SInt16 penWidth, SInt16 penHeight, UInt8 lineFlags) {
  // The pen hangs right and down from its point, so its size is taken off the far end to keep the
  // line inside the rectangle. For left 10, top 20, right 50, bottom 40 and a 2 by 2 pen, flags 0
  // give a line from (10,20) to (48,38).
  SInt32 h1 = rect.left, h2 = SInt32(rect.right) - penWidth;
  if (lineFlags & 0x02) {
    h1 = rect.right;
    h2 = rect.left;
  }
  SInt32 v1 = rect.top, v2 = SInt32(rect.bottom) - penHeight;
  if (lineFlags & 0x04) {
    v1 = rect.bottom;
    v2 = rect.top;
  }
  // Turns the line into the other diagonal: the same example with flag 0x01 runs from (10,38) to
  // (48,20).
  if (lineFlags & 0x01) std::swap(v1, v2);
  Segment(h1, v1, h2, v2);
}

void DrawPictureTiled(PicHandle picture, const Rect& rect, bool transparent) {
  Rect frame;
  if (!ReadPictureFrame(reinterpret_cast<Handle>(picture), &frame)) return;
  const SInt32 width = SInt32(frame.right) - frame.left;
  const SInt32 height = SInt32(frame.bottom) - frame.top;
  // An empty frame would divide by zero below, and the loops would not advance.
  if (width <= 0 || height <= 0) return;
  ClipWithin clip(rect);
  // Only the tiles that meet the clip and the port are drawn: a small
  // picture over a large rectangle costs what shows, not what the
  // rectangle holds.
  Rect shown = rect, limit;
  RgnHandle current = NewRgn();
  GetClip(current);
  GetRegionBounds(current, &limit);
  DisposeRgn(current);
  if (!SectRect(&shown, &limit, &shown)) return;
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  // The clip may reach beyond the port, so the port's bounds limit the tiles as well; if nothing
  // is left, nothing is drawn.
  if (port != nullptr && !SectRect(&shown, GetPortBounds(port, &limit), &shown)) return;
  // Steps back to the tile edge at or above the first visible row, keeping the pattern anchored at
  // the rectangle's corner. With rect.top 10, tiles 20 high and shown.top 75, 65 / 20 * 20 is 60,
  // so the first tile starts at 70.
  const SInt32 firstTop = rect.top + (SInt32(shown.top) - rect.top) / height * height;
  const SInt32 firstLeft = rect.left + (SInt32(shown.left) - rect.left) / width * width;
  // The counters are 32 bits wide, so adding a tile near the end of the 16-bit range cannot wrap
  // and keep the loop running; only the tile's corners are pinned.
  for (SInt32 top = firstTop; top < shown.bottom; top += height)
    for (SInt32 left = firstLeft; left < shown.right; left += width) {
      const Rect tile = {Pinned(top), Pinned(left), Pinned(top + height), Pinned(left + width)};
      DrawPictureTransparent(picture, &tile, transparent);
    }
}

void DrawLineObject(Handle record) {
  if (!ReadableShape(record, kShapeRecordBytes)) return;
  const ShapeFields s = ReadShape(record);
  const Rect& r = s.rect;
  if (s.penWidth < 0) {
    // The engraved separator: black over white, one pixel each.
    PenSize(1, 1);
    PenPat(&kBlackPattern);
    // Equal top and bottom mean a horizontal separator. Any other rectangle is drawn as a vertical
    // one along its left edge, with the white line one pixel to the right.
    if (r.top == r.bottom) {
      SegmentIn(kBlackRGB, r.left, r.top, r.right - 1, r.top);
      SegmentIn(kWhiteRGB, r.left, r.top + 1, r.right - 1, r.top + 1);
    } else {
      SegmentIn(kBlackRGB, r.left, r.top, r.left, r.bottom - 1);
      SegmentIn(kWhiteRGB, r.left + 1, r.top, r.left + 1, r.bottom - 1);
    }
  } else if (s.look == 0 || !DrawDescription(record, kLookLine)) {
    if (HasBorder(s.border)) {
      ApplyObjectColorsOf(record, s.fore, s.back);
      if (s.hairline != 0) BeginHairline();
      const Pattern pattern = AsPattern(s.border);
      BorderPen(s);
      PenPat(&pattern);
      // The ends stay where the pen's size puts them, also for a hairline.
      DrawLineInRect(r, s.penWidth, s.penHeight, ShapeObjectRecord::lineDirection::Get(record));
      if (s.hairline != 0) EndHairline();
    }
  }
  ResetPenAndColors();
}

void DrawRectObject(Handle record) {
  if (!ReadableShape(record, kShapeRecordBytes)) return;
  ShapeFields s = ReadShape(record);
  if (s.penWidth < 0) {
    DrawRect3D(s.rect, s.penWidth);
  } else {
    // A look may draw a frame and leave its interior to the plain drawing.
    if (s.look != 0) DrawDescription(record, kLookRectangle, &s.rect);
    // Copied only after the look has run, because DrawDescription may have replaced s.rect; the
    // fill and border then follow the look's rectangle.
    const Rect r = s.rect;
    DrawFilledFramed(
        record, s, [&](const Pattern& p) { FillRect(&r, &p); }, [&] { FrameRect(&r); });
  }
  ResetPenAndColors();
}

void DrawRoundRectObject(Handle record) {
  if (!ReadableShape(record, kShapeRecordBytes)) return;
  const ShapeFields s = ReadShape(record);
  // Unlike the plain rectangle, a look that draws here replaces both fill and border.
  if (s.look == 0 || !DrawDescription(record, kLookRoundRect)) {
    const Rect r = s.rect;
    // Filled with 15 x 15 corners, framed with 10 x 10 ones.
    DrawFilledFramed(
        record, s, [&](const Pattern& p) { FillRoundRect(&r, 15, 15, &p); },
        [&] { FrameRoundRect(&r, 10, 10); });
  }
  ResetPenAndColors();
}

void DrawOvalObject(Handle record) {
  if (!ReadableShape(record, kShapeRecordBytes)) return;
  const ShapeFields s = ReadShape(record);
  const Rect r = s.rect;
  ApplyObjectColorsOf(record, s.fore, s.back);
  // The fill comes first and is drawn with a look too, since the look replaces only the oval's
  // border.
  if (s.filled != 0) {
    const Pattern pattern = AsPattern(s.fill);
    FillInFillColors(record, [&] { FillOval(&r, &pattern); });
  }
  const bool drawn = s.look != 0 && DrawDescription(record, kLookOval);
  if (!drawn && HasBorder(s.border)) {
    if (s.hairline != 0) BeginHairline();
    const Pattern pattern = AsPattern(s.border);
    BorderPen(s);
    PenPat(&pattern);
    FrameOval(&r);
    if (s.hairline != 0) EndHairline();
  }
  ResetPenAndColors();
}

void DrawMatrixObject(Handle record) {
  if (!ReadableShape(record, kMatrixRecordBytes)) return;
  const ShapeFields s = ReadShape(record);
  const Rect r = s.rect;
  // The colour numbers through the looks (an automatic colour is the look's).
  VI_ApplyColors(s.fore, s.back, nullptr, false);
  const bool hairline = s.hairline != 0;
  // Not tied to HasBorder as in the other shapes: the frame and the inner lines are drawn for any
  // border pattern. The same flag closes the comment near the end.
  if (hairline) BeginHairline();
  PenSize(s.penWidth, s.penHeight);
  if (s.filled != 0) {
    const Pattern pattern = AsPattern(s.fill);
    FillRect(&r, &pattern);
  }
  const Pattern border = AsPattern(s.border);
  BorderPen(s);
  PenPat(&border);
  // A look replaces only the outer frame; the inner lines are still drawn below.
  if (s.look == 0 || !DrawDescription(record, kLookArea)) FrameRect(&r);
  // At most one line a pixel: a count from a damaged record draws no more
  // lines than the matrix has room for, and 0 or fewer draws the frame only.
  const SInt32 width = std::max<SInt32>(SInt32(r.right) - r.left, 0);
  // Not letting the width or height go below 0 also keeps the bounds of std::clamp in order, which
  // it requires, when a rectangle is inverted.
  const SInt32 height = std::max<SInt32>(SInt32(r.bottom) - r.top, 0);
  const SInt32 columns =
      std::clamp<SInt32>(ShapeObjectRecord::matrixColumns::Get(record), 0, width);
  const SInt32 rows = std::clamp<SInt32>(ShapeObjectRecord::matrixRows::Get(record), 0, height);
  SInt32 x = r.left;
  for (SInt32 i = 1; i < columns; ++i) {
    // Shares the remaining width among the remaining columns, so rounding is spread and the last
    // column ends at the right edge. For 10 pixels and 3 columns the lines fall at 0 + 10 / 3 = 3
    // and 3 + 7 / 2 = 6, giving widths 3, 3 and 4.
    x += (SInt32(r.right) - x) / (columns - i + 1);
    if (s.look != 0) {
      VIObj line;
      line.SetFromRecordRef(record);
      line.category = kLookLine;
      line.SetRect(Rect{r.top, Pinned(x), r.bottom, Pinned(x)});
      line.Draw(0, nullptr);
      // Asked for each line separately: one that the look did not draw gets the plain segment
      // below.
      if (line.notDrawn == 0 && line.GetHandler(nullptr) != nullptr) continue;
    }
    Segment(x, r.top, x, SInt32(r.bottom) - s.penHeight);
  }
  // Row lines for every matrix, wherever it lies in the port.
  SInt32 y = r.top;
  for (SInt32 i = 1; i < rows; ++i) {
    // The same sharing as for the columns: 11 pixels and 4 rows put the lines at 2, 5 and 8.
    y += (SInt32(r.bottom) - y) / (rows - i + 1);
    Segment(r.left, y, SInt32(r.right) - s.penWidth, y);
  }
  PenNormal();
  if (hairline) EndHairline();
  ResetPenAndColors();
}

void DrawPictureObject(Handle record) {
  if (!ReadableShape(record, kPictureRecordBytes)) return;
  const bool library = FormObjectRecord::kind::Get(record) == kLibraryPictureObject;
  const SInt16 libraryId = PictureObjectRecord::libraryId::Get(record);
  Handle picture = nullptr;
  if (library) {
    Str255 name = {0};
    PictureObjectRecord::libraryName::Get(record, name);
    // A library picture is borrowed from the cache and handed back at the end; one held by the
    // record belongs to the record and is not released here.
    picture = GetCachedPicture(libraryId, name);
  } else {
    picture = PictureObjectRecord::picture::GetHandle(record);
  }
  const Rect r = PortRect(record);
  const bool transparent = PictureObjectRecord::transparent::Get(record) != 0;
  {
    // The clip ends with this block, before the placeholder, whose cross reaches four pixels
    // outside the rectangle and would otherwise be cut.
    ClipWithin clip(r);
    if (!transparent) {
      RGBForeColor(&kWhiteRGB);
      PaintRect(&r);
      RGBForeColor(&kBlackRGB);
    }
    Rect frame;
    if (picture != nullptr && ReadPictureFrame(picture, &frame)) {
      const PicHandle pict = reinterpret_cast<PicHandle>(picture);
      // Format 1 centres the picture at its own size, 2 tiles it, and any other value stretches it
      // to the rectangle.
      switch (PictureObjectRecord::pictureFormat::Get(record)) {
        case 1: {
          const SInt32 w = SInt32(frame.right) - frame.left;
          const SInt32 h = SInt32(frame.bottom) - frame.top;
          // Negative when the picture is wider than the object: a width of 140 in a rectangle from
          // 0 to 100 gives -20, and the clip cuts 20 pixels on each side.
          const SInt32 left = r.left + (SInt32(r.right) - r.left - w) / 2;
          const SInt32 top = r.top + (SInt32(r.bottom) - r.top - h) / 2;
          const Rect at = {Pinned(top), Pinned(left), Pinned(top + h), Pinned(left + w)};
          DrawPictureTransparent(pict, &at, transparent);
          break;
        }
        case 2: DrawPictureTiled(pict, r, transparent); break;
        default: DrawPictureTransparent(pict, &r, transparent); break;
      }
    }
  }
  // Only a picture that was not found gets the placeholder; one with an unreadable header shows
  // just the background.
  if (picture == nullptr) {
    // The placeholder: a grey cross on the top-left corner and a grey frame.
    PenSize(1, 1);
    PenPat(&kBlackPattern);
    RGBForeColor(&kGreyRGB);
    Segment(r.left - 4, r.top, r.left + 4, r.top);
    Segment(r.left, r.top - 4, r.left, r.top + 4);
    FrameRect(&r);
  }
  // Must come after the last use of the picture, and only for the library case that fetched it.
  if (library && picture != nullptr) ReleaseCachedPicture(libraryId, picture);
  ResetPenAndColors();
}

void DrawTextObject(Handle record) {
  if (!ReadableShape(record, kTextRecordBytes)) return;
  Rect r = PortRect(record);
  const SInt16 font = TextObjectRecord::fontNumber::Get(record);
  const SInt16 size = TextObjectRecord::fontSize::Get(record);
  const Style face = TextObjectRecord::fontStyle::Get(record);
  const SInt32 fore = TextObjectRecord::foreColor::Get(record);
  const SInt32 back = TextObjectRecord::backColor::Get(record);
  // Done first, so that the background, the clip and the look's frame all use the heightened
  // rectangle.
  FitRectToLineHeight(&r, font, size, face);
  FontSaver saver(true);
  TextFont(font);
  TextSize(size);
  TextFace(face);
  // Only the letters' own pixels are drawn, leaving the background around them as it is.
  TextMode(srcOr);
  ApplyObjectColorsOf(record, fore, back);
  Handle text = TextObjectRecord::text::GetHandle(record);
  // The text block must stay in place while it is drawn; the matching HUnlock follows the drawing.
  if (text != nullptr) HLock(text);
  if (TextObjectRecord::opaque::Get(record) != 0) {
    UInt8 background[8];
    TextObjectRecord::backgroundPattern::Get(record, background);
    // Saved here as well as in FillInFillColors, because the branch below changes the colours
    // before that helper saves them; the text needs the object's own colours again.
    RGBColor savedFore, savedBack;
    GetForeColor(&savedFore);
    GetBackColor(&savedBack);
    Pattern pattern = AsPattern(background);
    // Only the first two bytes are tested. The pattern used instead has no bits set, so FillRect
    // paints the plain background colour.
    if (platform::ReadBE16(background) == 0xFFFF) {
      VI_ApplyColors(fore, back, nullptr, false);
      pattern = kWhitePattern;
    }
    FillInFillColors(record, [&] { FillRect(&r, &pattern); });
    RGBForeColor(&savedFore);
    RGBBackColor(&savedBack);
  }
  {
    ClipWithin clip(r);
    DrawObjectTextJustified(text, r,
                            TextJustFromObjectJust(TextObjectRecord::justification::Get(record)));
  }
  if (text != nullptr) HUnlock(text);
  PenPat(&kBlackPattern);
  if (TextObjectRecord::lookNumber::Get(record) != 0) {
    VIObj frame;
    frame.SetFromRecordRef(record);
    frame.SetKind(1);
    // The frame of a static text is drawn without the focus state, whatever SetFromRecordRef set.
    frame.flags = UInt8(frame.flags & ~kVIHasFocus);
    frame.SetRect(r);
    frame.Draw(0, nullptr);
  }
  // Puts the font settings back before the pen and colours are reset, not just when the saver goes
  // out of scope.
  saver.Restore();
  ResetPenAndColors();
}

void DrawGroupObject(Handle record) {
  if (!ReadableShape(record, kGroupRecordBytes)) return;
  // A group has no plain drawing: without a look, or when hidden, nothing appears.
  if (GroupObjectRecord::lookNumber::Get(record) == 0) return;
  if (FormObjectRecord::flags::Get(record) & FormObjectRecord::kHiddenFlag) return;
  (void)DrawDescription(record, -1);
}

void DrawGroupBoxObject(Handle record) {
  // Checked against the text record's size because the font fields are read as those of a text
  // object.
  if (!ReadableShape(record, kTextRecordBytes)) return;
  VIObj box;
  box.SetFromRecordRef(record);
  if (IsPrintingToPort()) {
    // The title measured in the record's own font on paper.
    box.font = TextObjectRecord::fontNumber::Get(record);
    box.size = TextObjectRecord::fontSize::Get(record);
    box.face = TextObjectRecord::fontStyle::Get(record);
    box.useFont = 1;
  }
  box.Draw(0, nullptr);
}

void InstallFormObjectDrawers() {
  FormLayoutServicesTable& table = FormLayoutServices();
  table.drawRectObject = DrawRectObject;
  table.drawRoundRectObject = DrawRoundRectObject;
  table.drawOvalObject = DrawOvalObject;
  table.drawTextObject = DrawTextObject;
  table.drawLineObject = DrawLineObject;
  table.drawPictureObject = DrawPictureObject;
  table.drawGroupObject = DrawGroupObject;
  table.drawMatrixObject = DrawMatrixObject;
  table.drawGroupBoxObject = DrawGroupBoxObject;
  table.drawObjectValue = DrawRunTimeObjectValue;
}

// Puts an empty table in place of the whole one, so entries set elsewhere are cleared too.
void RemoveFormObjectDrawers() { FormLayoutServices() = FormLayoutServicesTable{}; }

}  // namespace forms
