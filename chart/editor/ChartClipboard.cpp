/*
 * Keeps the editor's private clipboard in step with the system scrap, and turns objects, text and
 * host pictures into content of an area's document. A remembered scrap value in the shared globals
 * tells whether the private copies are still current; when it no longer matches, they are dropped.
 * Placing appends the objects, positions them from the old selection, last click or visible
 * content, and only then replaces the selection, redraws and records the undo. The placing and
 * text routines take over the handles they are given, also when they fail, while the picture
 * routine copies and leaves the original with its caller.
 */
#include "chart/editor/ChartClipboard.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "chart/base/ChartArithmetic.h"
#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/editor/ChartAreaPreparation.h"
#include "chart/editor/ChartAreaSettings.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartFieldRefs.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectDrawing.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartPalette.h"
#include "chart/editor/ChartPictureObjects.h"
#include "chart/editor/ChartTextObjects.h"
#include "chart/editor/ChartUndoEdits.h"
#include "chart/editor/ChartView.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Scrap.h"
#include "platform/draw/Palettes.h"

namespace {

// The module palette a colour area's windows use.
constexpr SInt16 kClipModulePaletteId = 2000;
// How far a paste over a selection of the same size moves: one point right
// and down, so that repeated pastes step away from each other.
constexpr SInt32 kClipPasteStep = 1024;
// A new text block without a selection to take its box from: 216 points
// square.
constexpr SInt32 kClipNewTextSide = 216 * 1024;
// The host appends this many bytes to a picture value.
constexpr Size kClipHostValueTrailer = 6;
// With the 6-byte trailer removed, 17 bytes leave 11: the 10-byte picture header and at least one
// byte after it.
constexpr Size kClipSmallestHostPicture = 17;

// The scrap reference itself, cut to 32 bits, serves as the mark of the current contents. It is
// compared for equality and never used to reach the scrap; 0 stands for a scrap that cannot be
// had.
SInt32 ClipScrapGeneration() {
  ScrapRef scrap = nullptr;
  if (GetCurrentScrap(&scrap) != noErr) return 0;
  return SInt32(UInt32(reinterpret_cast<std::uintptr_t>(scrap)));
}

// Document y grows upwards, so top is the larger value. Points on an edge count as inside.
bool ClipDocRectHolds(const ChartDocRect& r, const ChartDocPoint& p) {
  return p.y <= r.top && p.y >= r.bottom && p.x >= r.left && p.x <= r.right;
}

// Where pasted objects are centred: the selection's centre, else the last
// click, else the visible content's centre; a point that is not visible
// gives the content's centre.
ChartDocPoint ClipPastePosition(ChartArea* area) {
  ChartDocRect visible;
  ChartPixelRectToDoc(area, area->contentRect, &visible);
  const ChartDocPoint centre = {SInt32((SInt64(visible.top) + visible.bottom) >> 1),
                                SInt32((SInt64(visible.left) + visible.right) >> 1)};
  ChartDocPoint point = centre;
  if (area->selection != nullptr) {
    ChartDocRect box = ObjGetDocRect(area->selection, chartobj::kBounds);
    ObjectDocBox(area, &box, area->selection);
    point = {SInt32((SInt64(box.top) + box.bottom) >> 1),
             SInt32((SInt64(box.left) + box.right) >> 1)};
  } else if (area->lastClickX != SInt32(0x80000000) || area->lastClickY != SInt32(0x80000000)) {
    // Both coordinates at 0x80000000 mean that there was no click. A click with just one
    // coordinate at that value still counts.
    point = {area->lastClickY, area->lastClickX};
  }
  return ClipDocRectHolds(visible, point) ? point : centre;
}

// A 'styl' describes its text when its elements are all there and their
// starts rise from 0 within the text; anything else is not used.
bool ClipStylesFitText(Handle styles, Size textLength) {
  if (styles == nullptr || *styles == nullptr) return false;
  const SInt64 size = GetHandleSize(styles);
  if (size < kStyleScrapHeaderSize) return false;
  const auto* bytes = reinterpret_cast<const UInt8*>(*styles);
  const SInt64 count = platform::ReadBE16(bytes);
  // The count comes from the data, so it is checked against the handle's real size before the loop
  // reads any element.
  if (count <= 0 || kStyleScrapHeaderSize + count * kScrpSTElementSize > size) return false;
  SInt64 previous = -1;
  for (SInt64 i = 0; i < count; ++i) {
    const SInt64 start =
        SInt32(platform::ReadBE32(bytes + kStyleScrapHeaderSize + i * kScrpSTElementSize));
    // For a text of 10 bytes the starts 0, 4, 4 pass and so does a start of 10, while 0, 5, 3
    // fails for falling back. Starts above 0x7FFFFFFF turn negative in the cast and are refused.
    if (start < 0 || start > textLength || start < previous || (i == 0 && start != 0)) return false;
    previous = start;
  }
  return true;
}

bool ClipTextHasReferences(Handle object) {
  ChartObjectSide* side = ChartObjectSidePart(object);
  return side != nullptr && FieldRefCount(side->fieldRefs) > 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// The private clipboard.

void RememberCurrentScrap() {
  if (gChartGlobals != nullptr) gChartGlobals->scrapCount = ClipScrapGeneration();
}

bool ScrapIsRemembered() {
  return gChartGlobals != nullptr && gChartGlobals->scrapCount == ClipScrapGeneration();
}

void FollowScrapChanges() {
  if (gChartGlobals == nullptr || ScrapIsRemembered()) return;
  // The copies go first and the new scrap is remembered afterwards, so that later calls return
  // early until the scrap changes again.
  DiscardPrivateClipboard();
  RememberCurrentScrap();
}

void DiscardPrivateClipboard() {
  ChartGlobals* g = gChartGlobals;
  if (g == nullptr) return;
  // The copies belong to no area: a blank one stands in for the object
  // routines' first argument.
  if (g->clip[kChartClipObjects] != nullptr) {
    auto scratch = std::make_unique<ChartArea>();
    DisposeObjectArray(scratch.get(), &g->clip[kChartClipObjects]);
  }
  if (g->clip[kChartClipText] != nullptr) {
    // This slot holds a text edit record, which owns further handles; TEDispose releases those
    // too, where disposing of the handle alone would leak them.
    TEDispose(reinterpret_cast<TEHandle>(g->clip[kChartClipText]));
    g->clip[kChartClipText] = nullptr;
  }
  DisposeFieldRefList(&g->clip[kChartClipTextRuns]);
}

void InitPrivateClipboard() {
  ChartGlobals* g = gChartGlobals;
  if (g == nullptr) return;
  DiscardPrivateClipboard();
  RememberCurrentScrap();
  if (g->usePalette && g->palette == nullptr) {
    g->palette = GetNewPalette(kClipModulePaletteId);
    // Palette 0 is the fallback when the module's own palette cannot be loaded.
    if (g->palette == nullptr) g->palette = GetNewPalette(0);
  }
  g->busyCount = 0;
}

// ---------------------------------------------------------------------------
// Placing.

OSErr PlaceObjects(ChartArea* area, bool makeUndo, bool drawNow, bool selectNew, SInt32 h, SInt32 v,
                   Handle list) {
  // The list is taken over on every path: disposed of when empty or when appending fails, kept as
  // the undo record, or freed as a bare block once the document holds its objects.
  if (ObjectArrayCount(list) == 0) {
    DisposeObjectArray(area, &list);
    return noErr;
  }
  if (const OSErr err = AppendWithIds(area, list); err != noErr) {
    DisposeObjectArray(area, &list);
    return err;
  }
  (void)RefreshReferencesIfAny(area, false, list);

  ChartDocRect box = ObjGetDocRect(ObjectArrayAt(list, 0), chartobj::kBounds);
  ObjectsDocBox(area, &box, list);
  const SInt64 width = SInt64(box.right) - box.left;
  const SInt64 height = SInt64(box.top) - box.bottom;
  SInt32 left = 0, top = 0;
  if (h == kChartPastePosition && v == kChartPastePosition) {
    const ChartDocPoint centre = ClipPastePosition(area);
    // Centring in a y-up system subtracts half the width but adds half the height: a centre of
    // 1000, 1000 with a box 300 wide and 200 high gives left 850 and top 1100.
    left = ChartPin32(SInt64(centre.x) - width / 2);
    top = ChartPin32(SInt64(centre.y) + height / 2);
    if (area->coords.gridOn) ChartSnapDocPoint(area, left, top, &left, &top);
    if (area->selection != nullptr) {
      ChartDocRect selected = ObjGetDocRect(area->selection, chartobj::kBounds);
      ObjectDocBox(area, &selected, area->selection);
      // This runs after the grid snap and replaces its result, so the step stays exactly one
      // point. As the pasted objects usually become the selection, the next paste of the same size
      // steps on from them.
      if (SInt64(selected.right) - selected.left == width &&
          SInt64(selected.top) - selected.bottom == height) {
        left = ChartPin32(SInt64(selected.left) + kClipPasteStep);
        top = ChartPin32(SInt64(selected.top) - kClipPasteStep);
      }
    }
  } else {
    left = ChartPin32(SInt64(area->docBounds.left) + h);
    // v counts downwards from the document's top, so it is subtracted.
    top = ChartPin32(SInt64(area->docBounds.top) - v);
  }
  OffsetObjects(area, ChartPin32(SInt64(left) - box.left), ChartPin32(SInt64(top) - box.top), list);

  // The old selection must last until here, because the paste position and the size comparison
  // above are taken from it.
  DeselectAll(area);
  SelectTool(area, 0);
  if (selectNew) {
    SetObjectsSelected(area, true, list);
    RebuildSelection(area);
  }
  const UInt8 suppressed = area->drawingSuppressed;
  // Suppression is lifted just for this call, so that the area of the new objects is marked for
  // redrawing even when drawing is held back, and then put back as it was.
  area->drawingSuppressed = 0;
  InvalidateObjects(area, list);
  area->drawingSuppressed = suppressed;
  if (drawNow) {
    const UInt8 recording = area->recordingPicture;
    area->recordingPicture = 0;
    const SInt16 count = ObjectArrayCount(list);
    for (SInt16 i = 0; i < count; ++i) DrawObject(area, ObjectArrayAt(list, i));
    area->recordingPicture = recording;
    // The handles follow in a pass of their own, so that no object drawn later covers them.
    if (selectNew) DrawListHandles(area, list);
  }
  if (makeUndo) {
    BeginUndo(area, kChartUndoAdd);
    area->undo.record = list;
  } else {
    ChartDisposeHandle(&list);  // the block only: its objects are the document's now
  }
  return noErr;
}

OSErr PlaceObject(ChartArea* area, bool makeUndo, bool drawNow, bool selectNew, SInt32 h, SInt32 v,
                  Handle object) {
  Handle list = nullptr;
  if (const OSErr err = NewObjectArray(area, 1, &list); err != noErr) {
    // The object belongs to this function from the call on, so it is disposed of when no list can
    // be made for it.
    DisposeChartObject(area, &object);
    return err;
  }
  SetObjectArrayAt(list, 0, object);
  return PlaceObjects(area, makeUndo, drawNow, selectNew, h, v, list);
}

OSErr NewStyledTextObject(ChartArea* area, Handle text, Handle styles, Handle* object) {
  *object = nullptr;
  // Missing text counts as length 0 and still gives a block, just an empty one.
  const Size length = text != nullptr && *text != nullptr ? GetHandleSize(text) : 0;
  if (length > kChartMaxTextLength) {
    ChartDisposeHandle(&text);
    ChartDisposeHandle(&styles);
    return paramErr;
  }
  // Styles that do not fit are dropped, not treated as an error. The text then takes the area's
  // default font, size, face and colour, as if it had come without styles.
  if (styles != nullptr && !ClipStylesFitText(styles, length)) ChartDisposeHandle(&styles);

  ChartDocRect box;
  if (area->selection != nullptr) {
    box = ObjGetDocRect(area->selection, chartobj::kBounds);
  } else {
    const ChartDocPoint at = ClipPastePosition(area);
    // The paste point becomes the top left corner, not the centre. A y of 300000 gives a bottom of
    // 300000 - 221184 = 78816.
    box = {at.y, at.x, ChartPin32(SInt64(at.y) - kClipNewTextSide),
           ChartPin32(SInt64(at.x) + kClipNewTextSide)};
  }
  Rect frame;
  ChartDocRectToPixel100(area, box, &frame);
  Rect dest = frame;
  // The frame's height must not limit the text, so the bottom is set near the end of the 16-bit
  // coordinate range.
  dest.bottom = 32000;

  ChartTextState saved;
  ChartSaveTextState(&saved);
  RGBColor fore;
  GetForeColor(&fore);
  if (styles == nullptr) {
    // TEStyleNew takes its first style from the current port, so the defaults are set there before
    // the record is made, and the port's own state is restored afterwards.
    TextFont(AreaSetting16(area, chartset::kTextFont));
    TextSize(AreaSetting16(area, chartset::kTextSize));
    TextFace(Style(AreaSetting16(area, chartset::kTextFace)));
    TextMode(srcOr);
    ChartForeColorPacked(UInt32(AreaSetting32(area, chartset::kTextColor)));
  }
  TEHandle record = TEStyleNew(&dest, &dest);
  OSErr err = record != nullptr ? OSErr(noErr) : OSErr(memFullErr);
  if (record != nullptr) {
    // The setting is an unsigned byte, while alignments can be negative: teFlushRight is -1,
    // stored as 255, and the cast makes it -1 again.
    TESetAlignment(SInt8(AreaSetting8(area, chartset::kTextAlignment)), record);
    if (length > 0) {
      // The insertion allocates memory, which can move unlocked blocks and would leave the pointer
      // *text dangling.
      HLock(text);
      TEStyleInsert(*text, SInt32(length), styles, record);
      HUnlock(text);
      err = MemError();
    }
    if (err != noErr) {
      TEDispose(record);
    } else {
      err = NewTextObject(area, record, box, object);
    }
  }
  ChartRestoreTextState(saved);
  RGBForeColor(&fore);
  ChartDisposeHandle(&text);
  ChartDisposeHandle(&styles);
  return err;
}

OSErr PictureFromHostValue(Handle value, PicHandle* copy) {
  *copy = nullptr;
  if (value == nullptr || *value == nullptr) return 8;
  const Size size = GetHandleSize(value);
  if (size < kClipSmallestHostPicture) return 8;
  Handle h = value;
  // h is replaced by a copy, so the trailer is cut from that and the host's value keeps its size.
  if (const OSErr err = ChartHandToHand(&h); err != noErr) return err;
  SetHandleSize(h, size - kClipHostValueTrailer);
  *copy = reinterpret_cast<PicHandle>(h);
  return noErr;
}

// ---------------------------------------------------------------------------
// References.

bool HasLinkedContent(ChartArea* area, Handle list) {
  const SInt16 count = ObjectArrayCount(list);
  for (SInt16 i = 0; i < count; ++i) {
    Handle object = ObjectArrayAt(list, i);
    if (object == nullptr) continue;
    switch (ObjectKind(object)) {
      case kChartTextObject:
        if (ClipTextHasReferences(object)) return true;
        break;
      case kChartPictureObject:
        if (IsPictureFieldBound(area, object)) return true;
        break;
      case kChartGroupObject:
        // Groups are searched to any depth, and the first linked object found ends the search.
        if (HasLinkedContent(area, ObjectMembers(object))) return true;
        break;
      default: break;
    }
  }
  return false;
}

bool RefreshReferencesIfAny(ChartArea* area, bool invalidate, Handle list) {
  if (!HasLinkedContent(area, list)) return false;
  // The values come from the host for the current record; until the
  // publication layer evaluates them here, the objects are only marked so
  // the next update draws them afresh.
  SetObjectsChanged(area, true, list);
  area->linksToRefresh = 1;
  // PlaceObjects passes false because it moves the objects after this call and invalidates them
  // itself at their final place.
  if (invalidate) InvalidateObjects(area, list);
  return false;
}
