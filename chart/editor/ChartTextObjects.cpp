/*
 * Manages text blocks as chart objects: creating, copying, resizing, scaling, drawing and
 * disposing them. The text record sits in the object's data, while its field references and cached
 * rotated image sit in the side part. The object's bounds in document units lead: the record's
 * rectangles are derived from them at 100 %, the text is reflowed, and the height of the text then
 * sets the bottom edge unless the height is fixed. Drawing takes one of three paths: directly,
 * through the rotated image, or through a recorded picture that is scaled to the zoom.
 */
#include "chart/editor/ChartTextObjects.h"

#include <algorithm>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartNumbers.h"
#include "chart/base/ChartTextEdit.h"
#include "chart/editor/ChartFieldRefs.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectDrawing.h"
#include "chart/editor/ChartPictureObjects.h"
#include "platform/Endian.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"
#include "platform/draw/Pictures.h"

namespace {

// Tells drawing into a picture for output from drawing on screen; a null area counts as the
// screen.
bool TextPictureOutput(const ChartArea* area) { return area && area->recordingPicture; }

TEHandle ObjectTextRecord(Handle object) {
  return ObjectKind(object) == kChartTextObject ? reinterpret_cast<TEHandle>(ObjectData(object))
                                                : nullptr;
}

// Sets both rectangles to the bounds in 100 % pixels whatever the zoom, so lines break at the same
// places at each zoom. The text is not reflowed here: after a change of width the caller must also
// call ChartTECalText.
void SyncRects(ChartArea* area, Handle object, TEHandle te) {
  if (!te || !*te) return;
  ChartDocRect bounds;
  ObjectBounds(area, &bounds, object);
  Rect r;
  ChartDocRectToPixel100(area, bounds, &r);
  (**te).destRect = r;
  (**te).viewRect = r;
}

// Stands in for the port's rectangle procedure while DrawTextEdit draws, so that erasing paints
// nothing.
void NoRect(GrafVerb, const Rect*) {}

// TextBegin (150): justification, flip, the clockwise angle twice.
bool WriteTextBegin(ChartArea* area, Handle object, TEHandle te) {
  Handle data = ChartNewLockedHandle(12);
  // False means that no opening comment was written; DrawTextObject then leaves out the centre and
  // the closing comment too.
  if (!data) return false;
  auto* b = reinterpret_cast<UInt8*>(*data);
  const SInt16 just = ChartTEGetAlignment(area, te);
  // TextEdit's 0 (left), 1 (centre) and -1 (right) become 1, 2 and 3; other values become 0.
  b[0] = just == 0 ? 1 : just == 1 ? 2 : just == -1 ? 3 : 0;
  const SInt16 clockwise = ClockwiseDegrees(area, ObjectAngle(object));
  // Picture data is big-endian on each host. The angle goes in as whole degrees and again as
  // 16.16: 90 gives 0x005A here and 0x005A0000 at offset 6.
  platform::WriteBE16(b + 2, UInt16(clockwise));
  b[4] = 1;
  platform::WriteBE32(b + 6, UInt32(ChartLongToFixed(clockwise)));
  PicComment(150, 12, data);
  ChartDisposeHandle(&data);
  return true;
}

// TextCenter (154): the offset from the text's origin (character 0 on the
// first baseline, where the pen is moved invisibly) to the block's centre.
void WriteTextCenter(ChartArea* area, const Rect& r, TEHandle te) {
  Handle data = ChartNewLockedHandle(8);
  if (!data) return;
  const SInt32 point = ChartTEGetPoint(area, 0, te);
  // The point is packed with the vertical part in the high half and the horizontal part in the low
  // half.
  const SInt16 h0 = SInt16(point & 0xFFFF);
  SInt16 ascent = (**te).fontAscent;
  // A styled record keeps its ascents line by line, so the first entry, not fontAscent, gives the
  // first baseline.
  if ((**te).styleRec && !(**te).styleRec->ascentTab.empty())
    ascent = (**te).styleRec->ascentTab.front();
  PenSize(0, 0);
  MoveTo(h0, SInt16(r.top + ascent));
  Line(0, 0);
  PenSize(1, 1);
  auto* b = reinterpret_cast<UInt8*>(*data);
  // Fixed keeps the half pixel of an odd size. A block 41 high and 120 wide, with ascent 12 and
  // its first character 1 pixel in, gives y = 20.5 - 12 = 8.5 and x = 60 - 1 = 59; y is stored
  // first.
  const Fixed y = FixRatio(SInt16(r.bottom - r.top), 2) - ChartLongToFixed(ascent);
  const Fixed x = FixRatio(SInt16(r.right - r.left), 2) - ChartLongToFixed(h0 - r.left);
  platform::WriteBE32(b, UInt32(y));
  platform::WriteBE32(b + 4, UInt32(x));
  PicComment(154, 8, data);
  ChartDisposeHandle(&data);
}

struct TextRender {
  TEHandle te;
  Rect r;
};

// Called back by DrawIntoOffscreenImage with the image as the target. The record's rectangles must
// already match args->r, which RenderTextForRotation sees to.
void RenderText(ChartArea* area, void* param) {
  auto* args = static_cast<TextRender*>(param);
  // A deep image starts cleared, which is not white in every pixel format.
  EraseRect(&args->r);
  ChartTEUpdate(area, &args->r, args->te);
}

}  // namespace

// Takes over textRecord: the new object holds it, or it is disposed here when the object cannot be
// made. Only a null object pointer is refused before that, with the record left to the caller.
OSErr NewTextObject(ChartArea* area, TEHandle textRecord, const ChartDocRect& rect,
                    Handle* object) {
  if (!object) return paramErr;
  *object = nullptr;
  Handle h = nullptr;
  const OSErr err = NewChartObject(area, kChartTextObject, &h);
  if (err != noErr || !h) {
    ChartTEDispose(area, &textRecord);
    return err != noErr ? err : OSErr(memFullErr);
  }
  SetObjectBounds(h, rect);
  ChartPen frame;
  // In document units, 1,024 to a pixel at 100 %, so a quarter of a pixel.
  frame.width = 256;
  ObjSetPen(h, chartobj::kFramePen, frame);
  SetObjectData(h, reinterpret_cast<Handle>(textRecord));
  *object = h;
  return noErr;
}

// Frees what the text object owns but not the object itself, and clears its data so that no handle
// to the disposed record stays behind.
void DisposeTextData(ChartArea* area, Handle object) {
  if (ObjectKind(object) != kChartTextObject) return;
  ChartObjectSide* side = ChartObjectSidePart(object);
  if (!side) return;
  DisposeOffscreenImage(area, &side->imageCache);
  TEHandle te = ObjectTextRecord(object);
  ChartTEDispose(area, &te);
  SetObjectData(object, nullptr);
  // Fetched again because the calls in between may have moved the memory it pointed into.
  side = ChartObjectSidePart(object);
  DisposeFieldRefList(&side->fieldRefs);
}

// Builds an independent record with the same rectangles, alignment, text and styles. Null stands
// both for a missing source and for a failed copy, so DuplicateTextData checks whether there was a
// source.
TEHandle CopyTextEdit(ChartArea* area, TEHandle source) {
  if (!source || !*source) return nullptr;
  const Rect dest = (**source).destRect, view = (**source).viewRect;
  TEHandle te = ChartTEStyleNew(area, &dest, &view);
  if (!te) return nullptr;
  (**te).crOnly = (**source).crOnly;
  (**te).txMode = (**source).txMode;
  ChartTESetAlignment(area, false, ChartTEGetAlignment(area, source), te);
  ChartTECalText(area, te);
  const SInt32 length = (**source).teLength;
  if (length > 0) {
    StScrpHandle styles = ChartTEGetStyleScrap(area, true, source);
    Handle text = (**source).hText;
    // The insertion allocates memory while it reads through the bare pointer, so the text must not
    // move.
    HLock(text);
    if (styles) ChartTEStyleInsert(area, false, *text, length, styles, te);
    HUnlock(text);
    if (styles) DisposeHandle(styles);
    // The insertion returns no error, so a length differing from the source's is the sign that it
    // failed. Without styles nothing was inserted, and the record is given up as well.
    if (!styles || (**te).teLength != length) ChartTEDispose(area, &te);
  }
  return te;
}

// On entry copy still refers to the original's text record, references and image. All three are
// duplicated before any is stored, so on an error the new pieces are disposed and copy goes on
// sharing the original's; its text must then not be disposed as its own.
OSErr DuplicateTextData(ChartArea* area, Handle copy) {
  if (ObjectKind(copy) != kChartTextObject) return noErr;
  ChartObjectSide* side = ChartObjectSidePart(copy);
  if (!side) return paramErr;
  TEHandle te = CopyTextEdit(area, ObjectTextRecord(copy));
  if (!te && ObjectTextRecord(copy)) return kChartTextCopyFailed;
  Handle refs = nullptr;
  OSErr err = CopyFieldRefs(area, side->fieldRefs, &refs);
  if (err != noErr) {
    ChartTEDispose(area, &te);
    return err;
  }
  ChartOffscreenImage cache;
  side = ChartObjectSidePart(copy);
  err = DuplicateOffscreenImage(area, side->imageCache, &cache);
  if (err != noErr) {
    DisposeFieldRefList(&refs);
    ChartTEDispose(area, &te);
    return err;
  }
  side = ChartObjectSidePart(copy);
  side->imageCache = cache;
  side->fieldRefs = refs;
  SetObjectData(copy, reinterpret_cast<Handle>(te));
  return noErr;
}

// The order matters: the cached image shows the old size and goes first, the rectangles give the
// reflow its width, and the height is known only after the reflow. The bottom of rect therefore
// counts only for a block of fixed height.
SInt16 SetTextObjectBounds(ChartArea* area, const ChartDocRect& rect, Handle object) {
  SetObjectBounds(object, rect);
  ReleaseObjectImageCache(area, object);
  TEHandle te = ObjectTextRecord(object);
  SyncRects(area, object, te);
  ChartTECalText(area, te);
  FitTextObjectHeight(area, object);
  return 1;
}

void FitTextObjectHeight(ChartArea* area, Handle object) {
  TEHandle te = ObjectTextRecord(object);
  if (!te) return;
  if (!(ObjectFlags(object) & kChartObjFixedHeight)) {
    // The end line lies beyond the last one, so this is the height of the whole text.
    const SInt32 pixels = ChartTEGetHeight(area, 32759, 1, te);
    ChartDocRect bounds;
    ObjectBounds(area, &bounds, object);
    // Coordinates grow upward, so the height is subtracted: with a top of 61,440, 36 pixels make
    // 36,864 units and the bottom becomes 24,576. The 64-bit sum is held at the lowest allowed
    // value instead of wrapping.
    const SInt64 bottom = SInt64(bounds.top) - SInt64(pixels) * 1024;
    bounds.bottom = SInt32(std::max<SInt64>(bottom, -0x7FFFFFFF));
    SetObjectBounds(object, bounds);
  }
  SyncRects(area, object, te);
}

void SyncTextObjectRects(ChartArea* area, Handle object) {
  SyncRects(area, object, ObjectTextRecord(object));
}

void ScaleTextObject(ChartArea* area, SInt32 originX, SInt32 originY, Fixed scaleX, Fixed scaleY,
                     Handle object) {
  ChartDocRect bounds;
  ObjectBounds(area, &bounds, object);
  const auto scale = [](SInt32 v, SInt32 o, Fixed s) {
    // The distance from the origin is multiplied by a 16.16 factor: for v = 3,072, o = 1,024 and a
    // factor of 1.5, 2,048 becomes 3,072 and the result is 4,096.
    const SInt64 r = SInt64(o) + ((SInt64(v) - o) * s >> 16);
    return SInt32(std::clamp<SInt64>(r, -0x7FFFFFFF, 0x7FFFFFFF));
  };
  bounds.left = scale(bounds.left, originX, scaleX);
  bounds.right = scale(bounds.right, originX, scaleX);
  bounds.top = scale(bounds.top, originY, scaleY);
  bounds.bottom = scale(bounds.bottom, originY, scaleY);
  // Only the box is scaled, not the size of the letters: the text is reflowed to the new width,
  // and without a fixed height the scaled bottom is replaced.
  SetTextObjectBounds(area, bounds, object);
}

// Changes just the flag, which makes DrawTextObject leave out the frame; the text record is not
// activated or deactivated here. The result is the editing argument, also for a null object.
bool SetTextBeingEdited(ChartArea*, bool editing, Handle object) {
  if (!object) return editing;
  const UInt8 flags = ObjectFlags(object);
  ObjSet8(object, chartobj::kFlags,
          UInt8(editing ? (flags | kChartObjEditing) : (flags & ~kChartObjEditing)));
  return editing;
}

// Hands out the object's own handles, not copies; for another kind of object the parts stay at
// their defaults.
ChartTextParts TextObjectParts(Handle object) {
  ChartTextParts parts;
  if (ObjectKind(object) != kChartTextObject) return parts;
  parts.textRecord = ObjectTextRecord(object);
  if (ChartObjectSide* side = ChartObjectSidePart(object)) parts.fieldRefs = side->fieldRefs;
  return parts;
}

void StoreTextObjectParts(const ChartTextParts& parts, Handle object) {
  if (ObjectKind(object) != kChartTextObject) return;
  // Only the reference list is written back. A different textRecord in parts is ignored.
  if (ChartObjectSide* side = ChartObjectSidePart(object)) side->fieldRefs = parts.fieldRefs;
}

// Turned text is shown through a cached image, so only upright, visible blocks can be edited in
// place.
bool IsEditableText(Handle object) {
  return ObjectKind(object) == kChartTextObject && ObjectAngle(object) == 0 &&
         !(ObjectFlags(object) & kChartObjHidden);
}

bool IsSingleStyledText(TEHandle te) {
  if (!te || !*te || !(**te).styleRec) return true;
  const TEStyleRec& styles = *(**te).styleRec;
  const SInt32 count = SInt32(styles.runs.size());  // the runs and the closing one
  if (count == 0) return true;
  const SInt32 length = (**te).teLength;
  const auto start = [&](SInt32 k) { return SInt32(styles.runs[size_t(k)].startChar); };
  SInt32 i = 0;
  while (i < count - 1 && start(i) < 0) ++i;
  if (i > 0 && start(i) != 0) --i;
  // j stops at the first run starting at or after the last character and steps back unless it
  // starts exactly there. With 6 characters, runs at 0 and 3 and the closing one at 7, it stops at
  // 2 and steps back to 1; with i = 0 that makes two runs, so the result is false.
  SInt32 j = 0;
  while (j < count - 1 && start(j) < length - 1) ++j;
  if (j > 0 && start(j) != length - 1) --j;
  SInt32 n = j - i + 1;
  if (start(j) == length - 1) --n;
  return n == 1;
}

void DrawTextEdit(ChartArea* area, const Rect& rect, TEHandle te) {
  if (!te || !*te) return;
  PenState pen;
  GetPenState(&pen);
  const SInt16 keptMode = (**te).txMode;
  // An inverting pen makes the text invert too, so drawing it twice removes it. The record's own
  // mode is put back at the end.
  if (pen.pnMode == patXor) (**te).txMode = srcXor;
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  CQDProcs* previous = port ? GetPortGrafProcs(port) : nullptr;
  CQDProcs quiet;
  if (!TextPictureOutput(area) && port) {
    // The erase TEUpdate does is suppressed: the text draws over what lies
    // behind it.
    if (previous)
      quiet = *previous;
    else
      SetStdCProcs(&quiet);
    quiet.rectProc = NoRect;
    SetPortGrafProcs(port, &quiet);
  }
  ChartTEUpdate(area, &rect, te);
  // quiet lives on this function's stack, so it must be off the port before the return.
  if (!TextPictureOutput(area) && port) SetPortGrafProcs(port, previous);
  (**te).txMode = keptMode;
}

void DrawTextFrame(ChartArea* area, Handle object) {
  const ChartPen pen = ObjGetPen(object, chartobj::kFramePen);
  if (pen.paint.kind == 0) return;
  ChartDocRect r;
  ObjectBounds(area, &r, object);
  // From two pixels on, the frame moves outward by half its width, one pixel less at the bottom
  // and right. A width of 4,096 moves top and left by 2,048 and bottom and right by 1,024.
  if (pen.width >= 2048) {
    const SInt32 g = pen.width >> 1;
    r.top += g;
    r.left -= g;
    r.bottom -= g - 1024;
    r.right += g - 1024;
  }
  ChartPenState saved;
  ChartGetPenFromState(area, &saved);
  ChartForeColorPacked(UInt32(pen.paint.color));
  ChartSetPenWidth(area, std::max<SInt16>(pen.width, 1));
  ChartFrameDocRect(area, r);
  if (TextPictureOutput(area)) {
    ChartPicLineWidth(area, 1, 1);
    PenSize(1, 1);
  }
  ChartSetPenFromState(area, saved);
  ChartForeBlack();
}

// Draws the text upright into a new image; turning it is left to PrepareRotatedCache. The
// rectangles move to 0,0 for the drawing at unchanged size, so no reflow is needed, and are then
// restored. On failure neither they nor *image are touched, and on success the caller owns the
// image.
bool RenderTextForRotation(ChartArea* area, Handle object, SInt16 depth,
                           ChartOffscreenImage* image) {
  TEHandle te = ObjectTextRecord(object);
  if (!te || !image) return false;
  const Rect dest = (**te).destRect, view = (**te).viewRect;
  const Rect r{0, 0, SInt16(dest.bottom - dest.top), SInt16(dest.right - dest.left)};
  ChartOffscreenImage made;
  if (NewOffscreenImage(area, false, depth, r, &made) != noErr) return false;
  (**te).destRect = r;
  (**te).viewRect = r;
  TextRender args{te, r};
  DrawIntoOffscreenImage(area, &made, &args, RenderText);
  (**te).destRect = dest;
  (**te).viewRect = view;
  *image = made;
  return true;
}

void DrawTextObject(ChartArea* area, Handle object) {
  TEHandle te = ObjectTextRecord(object);
  if (!area || !te) return;
  SyncRects(area, object, te);
  const bool output = TextPictureOutput(area);
  const bool begun = output && WriteTextBegin(area, object, te);
  ChartDocRect bounds;
  ObjectBounds(area, &bounds, object);
  Rect r100, zoomed;
  ChartDocRectToPixel100(area, bounds, &r100);
  ChartDocRectToPixel(area, bounds, &zoomed);
  const SInt16 angle = ObjectAngle(object);
  if (angle != 0) {
    ChartObjectSide* side = ChartObjectSidePart(object);
    // The turned image is made on the first drawing and reused until SetTextObjectBounds or
    // another release drops it.
    if (side && !side->imageCache.pixels) {
      ChartOffscreenImage turned;
      PrepareRotatedCache(area, &turned, object, RenderTextForRotation);
      side = ChartObjectSidePart(object);
      side->imageCache = turned;
    }
    DrawObjectCache(area, object);
    if (output) {
      RgnHandle saved = nullptr;
      ChartSaveClip(&saved);
      const Rect none{0, 0, 0, 0};
      // With an empty clip the text itself leaves no mark, since the image already shows it, but
      // it still enters the picture for a reader that follows the text comments.
      ClipRect(&none);
      if (begun) WriteTextCenter(area, r100, te);
      DrawTextEdit(area, r100, te);
      ChartRestoreClip(&saved);
    }
  } else if (r100.right - r100.left == zoomed.right - zoomed.left &&
             r100.bottom - r100.top == zoomed.bottom - zoomed.top && r100.top == zoomed.top &&
             r100.left == zoomed.left) {
    DrawTextEdit(area, r100, te);
  } else {
    // Another zoom: the text recorded at 100 % and drawn scaled.
    RgnHandle saved = nullptr;
    ChartSaveClip(&saved);
    // The clip is recorded in the picture, so it is narrowed to the block before recording starts.
    ClipRect(&r100);
    PicHandle picture = OpenPicture(&r100);
    DrawTextEdit(area, r100, te);
    if (picture) ClosePicture();
    ChartRestoreClip(&saved);
    if (picture) {
      // Mapping the 100 % frame to the zoomed one scales the finished lines: at 200 %, 120 by 40
      // pixels become 240 by 80 with the same line breaks.
      DrawPicture(picture, &zoomed);
      KillPicture(picture);
    }
  }
  if (!(ObjectFlags(object) & kChartObjEditing)) DrawTextFrame(area, object);
  // Closes the text comment only if WriteTextBegin opened one, so the pair stays balanced.
  if (begun) PicComment(151, 0, nullptr);
}
