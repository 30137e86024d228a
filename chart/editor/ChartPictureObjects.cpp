/*
 * Creates, copies, disposes of and draws the chart document's picture objects, whose data handle
 * is the picture itself. While the area has no live data, an object linked to a file or bound to a
 * field shows a text label in place of its picture. An upright object is drawn straight into the
 * current port. A turned one goes through an image cached in the object's side part: the first
 * drawing renders the upright content off screen, has it rotated and keeps the result for later
 * drawings. The side part is fetched again after calls that allocate.
 */
#include "chart/editor/ChartPictureObjects.h"

#include <algorithm>
#include <cstring>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartNumbers.h"
#include "chart/base/ChartValue.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectDrawing.h"
#include "platform/Endian.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"

namespace {

bool PictureObjectOutput(const ChartArea* area) { return area && area->recordingPicture; }

PicHandle ObjectPicture(Handle object) { return reinterpret_cast<PicHandle>(ObjectData(object)); }

bool IsLinked(Handle object) { return ObjGet8(object, chartobj::kLinkLength) != 0; }

// A white box over the object's rectangle (what a missing picture shows).
void WhiteBox(const Rect& r) { EraseRect(&r); }

// The frame of a picture: the four int16 after its size word, in pixels.
bool PictureFrame(PicHandle picture, Rect* frame) {
  // Ten bytes are the size word and the four sides. A null handle, an emptied one or a shorter
  // block gives false and leaves frame as it was. The sides are stored big-endian, whatever the
  // machine's own order.
  if (!picture || !*picture || GetHandleSize(reinterpret_cast<Handle>(picture)) < 10) return false;
  const auto* b = reinterpret_cast<const UInt8*>(*picture);
  *frame = Rect{SInt16(platform::ReadBE16(b + 2)), SInt16(platform::ReadBE16(b + 4)),
                SInt16(platform::ReadBE16(b + 6)), SInt16(platform::ReadBE16(b + 8))};
  return true;
}

// Clips to r (within the saved clip unless drawing into a picture); the
// saved clip goes back with RestoreClip.
RgnHandle ClipWithin(ChartArea* area, const Rect& r) {
  // The caller owns the returned region and must hand it to ChartRestoreClip, or the port stays
  // clipped to r.
  RgnHandle saved = nullptr;
  ChartSaveClip(&saved);
  if (PictureObjectOutput(area) || !saved) {
    ClipRect(&r);
  } else {
    RgnHandle box = NewRgn();
    RectRgn(box, &r);
    SectRgn(saved, box, box);
    // SetClip copies the region into the port, so box can go at once.
    SetClip(box);
    DisposeRgn(box);
  }
  return saved;
}

void DrawScaled(ChartArea* area, bool viaScratchPort, PicHandle picture, const Rect& r) {
  if (!viaScratchPort) {
    DrawPicture(picture, &r);
    return;
  }
  // The caller's port is remembered, a scratch port with the standard
  // procedures exists exactly while the picture is drawn, and the caller's
  // port is current again afterwards. The picture reaches the caller's
  // pixels: the scratch port only carries the standard procedures here.
  GrafPtr saved = nullptr;
  GetPort(&saved);
  CGrafPtr scratch = CreateNewPort();
  CQDProcs procs;
  SetStdCProcs(&procs);
  if (scratch) SetPortGrafProcs(scratch, &procs);
  // Makes the caller's port current whatever creating the scratch port did to it, so the picture
  // lands there.
  SetPort(saved);
  DrawPicture(picture, &r);
  if (scratch) {
    // procs is a local of this function, so the port must drop its pointer before it goes.
    SetPortGrafProcs(scratch, nullptr);
    DisposePort(scratch);
  }
  SetPort(saved);
  (void)area;
}

// Travels through DrawIntoOffscreenImage as an untyped pointer; it lies on the stack of
// RenderPictureForRotation and is valid only during that call.
struct RenderArgs {
  Handle object;
  Rect bounds;
};

void RenderContent(ChartArea* area, void* param) {
  // A deep image starts cleared, which is not white in every pixel format.
  EraseRect(&static_cast<RenderArgs*>(param)->bounds);
  // The content places itself by the area's coordinates, so those RenderPictureForRotation sets
  // must still be in force here.
  DrawPictureContent(area, false, static_cast<RenderArgs*>(param)->object);
}

}  // namespace

// Takes over the picture: it is killed when the object can't be created and otherwise belongs to
// the object until DisposePictureData. With a null object pointer the call returns before touching
// it. A null picture is allowed and draws as a white box.
OSErr NewPictureObject(ChartArea* area, PicHandle picture, const ChartDocRect& rect,
                       Handle* object) {
  if (!object) return paramErr;
  *object = nullptr;
  Handle h = nullptr;
  const OSErr err = NewChartObject(area, kChartPictureObject, &h);
  if (err != noErr || !h) {
    if (picture) KillPicture(picture);
    // A null handle without an error code still has to reach the caller as a failure.
    return err != noErr ? err : OSErr(memFullErr);
  }
  SetObjectBounds(h, rect);
  ObjSet8(h, chartobj::kFitToPicture, 1);  // the creation byte
  ObjSet8(h, chartobj::kPictureMode, 0);
  // Field numbers start at 1, so zeros mean bound to no field.
  ObjSet16(h, chartobj::kFieldTable, 0);
  ObjSet16(h, chartobj::kFieldNumber, 0);
  SetObjectData(h, reinterpret_cast<Handle>(picture));
  *object = h;
  return noErr;
}

void DisposePictureData(ChartArea* area, Handle object) {
  if (ObjectKind(object) != kChartPictureObject) return;
  ChartObjectSide* side = ChartObjectSidePart(object);
  if (!side) return;
  DisposeOffscreenImage(area, &side->imageCache);
  if (PicHandle picture = ObjectPicture(object)) KillPicture(picture);
  // Cleared so that a later drawing or a second call does not reach the killed picture.
  SetObjectData(object, nullptr);
}

// Expects a copy whose fields still name the original's picture and cache, and replaces both with
// duplicates of its own so that each object can be disposed of by itself.
OSErr DuplicatePictureData(ChartArea* area, Handle copy) {
  if (ObjectKind(copy) != kChartPictureObject) return noErr;
  ChartObjectSide* side = ChartObjectSidePart(copy);
  if (!side) return paramErr;
  Handle picture = nullptr;
  const OSErr err = ChartDuplicateHandle(ObjectData(copy), &picture);
  if (err != noErr) return err;  // the copy's fields stay as they were
  ChartOffscreenImage cache;
  // Losing the cache is no error: an empty one has no pixels, and the next turned drawing builds
  // it anew.
  if (DuplicateOffscreenImage(area, side->imageCache, &cache) != noErr) cache = {};
  // The duplications above allocate memory, which can move a relocatable block, so the earlier
  // pointer is not used again.
  side = ChartObjectSidePart(copy);
  side->imageCache = cache;
  SetObjectData(copy, picture);
  return noErr;
}

void SetPictureField(ChartArea*, SInt16 table, SInt16 field, Handle object) {
  ObjSet16(object, chartobj::kFieldTable, table);
  ObjSet16(object, chartobj::kFieldNumber, field);
}

void GetPictureField(ChartArea*, SInt16* table, SInt16* field, Handle object) {
  if (table) *table = ObjGet16(object, chartobj::kFieldTable);
  if (field) *field = ObjGet16(object, chartobj::kFieldNumber);
}

bool IsPictureFieldBound(ChartArea*, Handle object) {
  return ObjGet16(object, chartobj::kFieldTable) > 0 &&
         ObjGet16(object, chartobj::kFieldNumber) > 0;
}

// Turns a counterclockwise angle into clockwise degrees from 0 to 359: 30 gives 330, -90 gives 90,
// 400 gives 320. The angle is widened before the sign changes, so -32768 does not overflow.
SInt16 ClockwiseDegrees(ChartArea*, SInt16 angle) {
  SInt32 d = -SInt32(angle) % 360;
  if (d < 0) d += 360;
  return SInt16(d);
}

// Writes the centre (comment 202) and then the angle (comment 200) into the picture being
// recorded. begun becomes true only when the angle is about to go out, so the caller writes the
// closing 201 only for a rotation that was opened.
void EmitRotationComments(ChartArea* area, bool* begun, Handle object) {
  if (begun) *begun = false;
  Handle center = ChartNewLockedHandle(8);
  if (!center) return;
  ChartDocRect bounds;
  ObjectBounds(area, &bounds, object);
  Rect r;
  ChartDocRectToPixel(area, bounds, &r);
  // A line of no length with a pen of no size records the top left corner as the pen position
  // without leaving a mark; the centre below is measured from there.
  PenSize(0, 0);
  MoveTo(r.left, r.top);
  Line(0, 0);
  PenSize(1, 1);
  auto* c = reinterpret_cast<UInt8*>(*center);
  // Half the height, then half the width, as 16.16 fixed numbers, so odd sizes keep their half: a
  // height of 21 gives 10.5, or 0x000A8000.
  platform::WriteBE32(c, UInt32(FixRatio(SInt16(r.bottom - r.top), 2)));
  platform::WriteBE32(c + 4, UInt32(FixRatio(SInt16(r.right - r.left), 2)));
  PicComment(202, 8, center);
  // PicComment copies the data into the picture, so the handle is no longer needed.
  ChartDisposeHandle(&center);

  Handle begin = ChartNewLockedHandle(8);
  if (!begin) return;
  if (begun) *begun = true;
  const SInt16 clockwise = ClockwiseDegrees(area, ObjectAngle(object));
  auto* b = reinterpret_cast<UInt8*>(*begin);
  // A zero word, the whole degrees, then the same angle as a fixed number: 330 is written as
  // 0x014A and 0x014A0000.
  platform::WriteBE16(b, 0);
  platform::WriteBE16(b + 2, UInt16(clockwise));
  platform::WriteBE32(b + 4, UInt32(ChartLongToFixed(clockwise)));
  PicComment(200, 8, begin);
  ChartDisposeHandle(&begin);
}

// The text is one line and is not shortened; the clip cuts what runs out of the rectangle. The
// baseline lies one ascent below the top, so the letters start at the upper edge.
void DrawObjectLabel(ChartArea* area, ConstStr255Param text, const Rect& rect) {
  RgnHandle saved = ClipWithin(area, rect);
  ChartTextState state;
  ChartSaveTextState(&state);
  TextFont(GetAppFont());
  TextSize(9);
  TextFace(0);
  FontInfo info;
  GetFontInfo(&info);
  MoveTo(SInt16(rect.left + 5), SInt16(rect.top + info.ascent));
  DrawString(text);
  ChartRestoreTextState(state);
  ChartRestoreClip(&saved);
}

void DrawPictureContent(ChartArea* area, bool viaScratchPort, Handle object) {
  if (ObjectKind(object) != kChartPictureObject) return;
  const bool design = !area->liveData;
  // A link goes before a field binding, and with live data neither counts: the object's own
  // picture is drawn.
  const bool linked = design && IsLinked(object);
  const bool bound = design && !linked && IsPictureFieldBound(area, object);
  ChartDocRect bounds;
  ObjectBounds(area, &bounds, object);
  Rect r;
  ChartDocRectToPixel(area, bounds, &r);
  if (bound) {
    WhiteBox(r);
    Str255 label;
    ChartFieldTitle(ObjGet16(object, chartobj::kFieldTable),
                    ObjGet16(object, chartobj::kFieldNumber), label);
    DrawObjectLabel(area, label, r);
    return;
  }
  if (linked) {
    ChartLinkRecord link;
    GetObjectLink(area, &link, object);
    if (link.name[0] == 0) return;
    WhiteBox(r);
    DrawObjectLabel(area, link.name, r);
    return;
  }
  PicHandle picture = ObjectPicture(object);
  if (!picture) {
    WhiteBox(r);
    return;
  }
  const SInt8 mode = SInt8(ObjGet8(object, chartobj::kPictureMode));
  // Mode 0 stretches the picture to the object's rectangle, whatever its proportions.
  if (mode == 0) {
    DrawScaled(area, viaScratchPort, picture, r);
    return;
  }
  if (mode != 1 && mode != 2) return;
  Rect frame;
  if (!PictureFrame(picture, &frame)) return;
  // Modes 1 and 2 keep the picture's own size, which can be larger than the object, so the clip
  // holds it inside.
  RgnHandle saved = ClipWithin(area, r);
  // The picture's own size at 100 %, followed to the current zoom.
  ChartDocRect docFrame;
  ChartPixelPointsToDocRect100(area, Point{frame.top, frame.left}, Point{frame.bottom, frame.right},
                               &docFrame);
  Rect zoomed;
  ChartDocRectToPixel(area, docFrame, &zoomed);
  const SInt16 w = SInt16(zoomed.right - zoomed.left), h = SInt16(zoomed.bottom - zoomed.top);
  SInt16 left = r.left, top = r.top;
  if (mode == 1) {
    // Mode 1 centres, mode 2 stays at the top left corner. A picture 140 wide in an object 100
    // wide moves by (100 - 140) >> 1 = -20, so both sides are cut equally.
    left = SInt16(left + ((r.right - r.left - w) >> 1));
    top = SInt16(top + ((r.bottom - r.top - h) >> 1));
  }
  const Rect target{top, left, SInt16(top + h), SInt16(left + w)};
  DrawScaled(area, viaScratchPort, picture, target);
  ChartRestoreClip(&saved);
}

// Renders the object upright at 100 % with its own corner as the document origin, so the image
// does not depend on the current zoom or scroll position. The area's coordinates are put back on
// success and on failure alike. image is written only on success and then belongs to the caller.
bool RenderPictureForRotation(ChartArea* area, Handle object, SInt16 depth,
                              ChartOffscreenImage* image) {
  if (!area || !image || ObjectKind(object) != kChartPictureObject) return false;
  const ChartAreaCoordinates keep = area->coords;
  ChartDocRect bounds;
  ObjectBounds(area, &bounds, object);
  ChartSetZoom(area, 0x10000);
  ChartSetDocOrigin(area, bounds.left, bounds.top);
  ChartSetOrigin(area, 0, 0);
  Rect r;
  ChartDocRectToPixel(area, bounds, &r);
  const bool bound = !area->liveData && (IsLinked(object) || IsPictureFieldBound(area, object));
  ChartOffscreenImage made;
  // A label is black text on white, so one bit per pixel is enough for it.
  const bool ok = NewOffscreenImage(area, false, bound ? 1 : depth, r, &made) == noErr;
  if (ok) {
    RenderArgs args{object, made.imageBounds};
    DrawIntoOffscreenImage(area, &made, &args, RenderContent);
    *image = made;
  }
  area->coords = keep;
  return ok;
}

void DrawPictureObject(ChartArea* area, Handle object) {
  if (!area || ObjectKind(object) != kChartPictureObject) return;
  ChartDocRect bounds;
  ObjectBounds(area, &bounds, object);
  Rect r;
  ChartDocRectToPixel(area, bounds, &r);
  // Only the frame is drawn here, without touching the picture or building a cache.
  if (area->outlineDepth < 0) {
    ChartPenPatSolid();
    ChartForeBlack();
    FrameRect(&r);
    return;
  }
  const SInt16 angle = ObjectAngle(object);
  if (angle == 0) {
    DrawPictureContent(area, false, object);
    return;
  }
  // A recorded picture gets a turned object twice: the upright content between the rotation
  // comments, then the turned image between comments 190 and 191.
  if (PictureObjectOutput(area)) {
    bool begun = false;
    EmitRotationComments(area, &begun, object);
    DrawPictureContent(area, true, object);
    if (begun) PicComment(201, 0, nullptr);
  }
  const bool something =
      ObjectPicture(object) ||
      (!area->liveData && (IsLinked(object) || IsPictureFieldBound(area, object)));
  // Without a picture or a label there is nothing to rotate, so the unturned rectangle is cleared
  // and no cache is built.
  if (!something) {
    EraseRect(&r);
    return;
  }
  if (PictureObjectOutput(area)) PicComment(190, 0, nullptr);
  ChartObjectSide* side = ChartObjectSidePart(object);
  // A cache that has pixels is used as it is; this function does not compare it with the object's
  // present angle or picture.
  if (side && !side->imageCache.pixels) {
    // Built lazily; nothing is kept when it fails (the next drawing tries
    // again and the placeholder shows meanwhile).
    ChartOffscreenImage turned;
    PrepareRotatedCache(area, &turned, object, RenderPictureForRotation);
    side = ChartObjectSidePart(object);
    side->imageCache = turned;
  }
  DrawObjectCache(area, object);
  if (PictureObjectOutput(area)) PicComment(191, 0, nullptr);
}
