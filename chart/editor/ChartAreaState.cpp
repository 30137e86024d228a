// The area's editing state: defaults, ids, the selection group and its
// handles, and teardown.
//
// The selection group is a shell over the document's own objects, so it is
// always made with NewChartObject and given its member list afterwards:
// NewGroupObject frees the members it was given when it fails, which for
// the selection would free objects of the document.
#include "chart/editor/ChartAreaState.h"
// --- arrange: publications ---
#include "chart/editor/ChartLinks.h"
// --- end arrange ---

#include <limits>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartDevices.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartHostWrappers.h"
#include "chart/editor/ChartAreaPreparation.h"
#include "chart/editor/ChartAreaSettings.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectDrawing.h"
#include "chart/editor/ChartObjectGeometry.h"
// --- texted ---
#include "chart/editor/ChartTextEditing.h"
// --- end texted ---
#include "chart/editor/ChartUndoEdits.h"
#include "chart/editor/ChartView.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/Fonts.h"
#include "platform/ui/Windows.h"

namespace {

constexpr SInt32 kAreaStateCornerRadius = 20480;
constexpr SInt16 kAreaStatePenShade = 10000;
constexpr SInt16 kAreaStatePenWidth = 256;
constexpr SInt32 kAreaStateGridStep = 1024;
constexpr ResType kAreaStatePatternList = 'PAT#';

// 'PAT#' lists: an int16 count, then 8-byte patterns; pattern index i
// (from 1) goes to slot i - 1. A missing or short list leaves zeros.
void LoadAreaStatePatterns(SInt16 id, UInt8 (*slots)[8]) {
  Handle list = GetResource(kAreaStatePatternList, id);
  if (list == nullptr || *list == nullptr) return;
  const Size size = GetHandleSize(list);
  if (size < 2) return;
  const auto* bytes = reinterpret_cast<const UInt8*>(*list);
  const SInt32 count = static_cast<SInt16>(platform::ReadBE16(bytes));
  for (SInt32 i = 0; i < count && i < kChartPatternCount; ++i) {
    const Size at = 2 + Size(i) * 8;
    if (at + 8 > size) break;
    for (int b = 0; b < 8; ++b) slots[i][b] = bytes[at + b];
  }
}

// Runs draw with the pen in patXor and black, the caller's pen put back.
template <typename Draw>
void WithAreaStateXorPen(Draw draw) {
  PenState saved;
  GetPenState(&saved);
  Pattern black;
  PenPat(GetQDGlobalsBlack(&black));
  PenMode(patXor);
  draw();
  SetPenState(&saved);
}

bool AreaStateSelectable(ChartArea* area, Handle object) {
  return object != nullptr && IsObjectVisible(area, object);
}

bool AreaStateSelected(Handle object) { return (ObjectFlags(object) & kChartObjSelected) != 0; }

// Ends text editing without the text editor: the block is no longer the
// open one. The editor of the text block (and its undo) closes it properly
// when it lands; until then nothing else holds the open state.
void CloseAreaStateTextBlockImpl(ChartArea* area) {
  if (area->textEdit == nullptr) return;
  if (ChartIsUsableHandle(area->textEdit))
    ObjSet8(area->textEdit, chartobj::kFlags,
            UInt8(ObjectFlags(area->textEdit) & ~kChartObjEditing));
  area->textEdit = nullptr;
}

// The number of ids an object and its members need.
SInt64 AreaStateIdsNeeded(Handle object) {
  SInt64 n = 1;
  if (Handle members = ObjectMembers(object)) {
    const SInt16 count = ObjectArrayCount(members);
    for (SInt16 i = 0; i < count; ++i) n += AreaStateIdsNeeded(ObjectArrayAt(members, i));
  }
  return n;
}

}  // namespace

// --- texted: the text editor closes the open block ---
void ChartEndTextEditing(ChartArea* area) {
  if (area != nullptr && area->textEdit != nullptr && ChartIsUsableHandle(area->textEdit))
    EndTextEditing(area, area->textEdit);
  CloseAreaStateTextBlockImpl(area);
}
// --- end texted ---

// ---------------------------------------------------------------------------
// Defaults

void NewAreaPrintRecord(ChartArea*, Handle* record) { ChartGetPrintRecord(record); }

void PageMargins(ChartArea*, SInt16 margins[4], Handle printRecord) {
  Rect paper;
  Rect page;
  ChartPaperRect(&paper, printRecord);
  ChartPageRect(&page, printRecord);
  // The margins are the paper's overhang on each side. (Taking the right
  // and bottom ones as paper left + paper right - page right would give 0
  // for every page whose paper starts above and left of it.)
  margins[0] = static_cast<SInt16>(page.left - paper.left);
  margins[1] = static_cast<SInt16>(page.top - paper.top);
  margins[2] = static_cast<SInt16>(paper.right - page.right);
  margins[3] = static_cast<SInt16>(paper.bottom - page.bottom);
}

OSErr InitAreaDefaults(const Rect& areaRect, ChartArea* area) {
  area->areaRect = areaRect;
  if (area->objects == nullptr) {
    if (const OSErr err = NewObjectArray(area, 0, &area->objects); err != noErr) return err;
  }
  area->selection = nullptr;
  area->textEdit = nullptr;
  area->links = nullptr;
  area->nextObjectId = 0;
  area->undo.kind = 0;
  area->undo.flag = 1;
  area->undo.record = nullptr;

  ChartPen pen;
  pen.paint.kind = 1;
  pen.paint.SetShade(kAreaStatePenShade);
  pen.width = kAreaStatePenWidth;
  SetAreaDefaultPen(area, pen);
  ChartPaint fill;
  fill.kind = 1;
  fill.SetShade(0);
  SetAreaDefaultFill(area, fill);
  SetAreaSetting32(area, chartset::kCornerRadius, kAreaStateCornerRadius);
  SetAreaSetting8(area, chartset::kArrowStyle, 1);
  SetAreaSetting8(area, chartset::kArrowEnds, 0);
  SetAreaSetting16(area, chartset::kTextFont,
                   gChartGlobals != nullptr && gChartGlobals->appFont != 0 ? gChartGlobals->appFont
                                                                           : GetAppFont());
  SetAreaSetting16(area, chartset::kTextSize, GetDefFontSize());
  SetAreaSetting16(area, chartset::kTextFace, 0);
  SetAreaSetting32(area, chartset::kTextColor, 0);
  SetAreaSetting8(area, chartset::kTextAlignment, 0);

  UInt8 fillPatterns[kChartPatternCount][8] = {};
  LoadAreaStatePatterns(14500, fillPatterns);
  for (int i = 0; i < kChartPatternCount; ++i)
    for (int b = 0; b < 8; ++b)
      SetAreaSetting8(area, chartset::kFillPatterns + i * 8 + b, fillPatterns[i][b]);
  LoadAreaStatePatterns(14501, area->penPatterns);

  ChartDisposeHandle(&area->printRecord);
  if (area->mode != kChartAreaPrinted) NewAreaPrintRecord(area, &area->printRecord);
  Fixed pageWidth = 0;
  Fixed pageHeight = 0;
  ChartPageSize(&pageWidth, &pageHeight, area->printRecord);
  // Fixed points to document units: 65536 per point, 1024 units per point.
  const SInt32 w = pageWidth / 64;
  const SInt32 h = pageHeight / 64;
  area->pageWidth = w;
  area->pageHeight = h;
  SInt16 margins[4] = {};
  PageMargins(area, margins, area->printRecord);
  area->pageMargins[0] = margins[1];  // the view keeps top, left, bottom, right
  area->pageMargins[1] = margins[0];
  area->pageMargins[2] = margins[3];
  area->pageMargins[3] = margins[2];
  // Three pages wide and two high; the page sizes are at most a few
  // thousand points, far inside 32 bits at 1024 units a point.
  area->docBounds = ChartDocRect{h, 5 * w, -h, 8 * w};
  ChartSetDocOrigin(area, 5 * w, h);
  area->rulerStep = 51200;
  area->rulerLabelStep = 50;
  area->rulerDivisions = 10;
  area->coords.rulerOffsetX = 0;
  area->coords.rulerOffsetY = 0;
  area->coords.gridStep = kAreaStateGridStep;
  area->coords.gridOn = 0;
  area->lastClickX = SInt32(0x80000000);
  area->lastClickY = SInt32(0x80000000);
  area->showFlags =
      kChartShowHScrollBar | kChartShowVScrollBar | kChartShowChartButton | kChartShowPalette;
  area->coords.hBarShown = 1;
  area->coords.vBarShown = 1;
  area->liveData = 1;
  area->scrollBarWidth = (area->ownWindow || area->mode == kChartAreaWindowMode) ? 16 : 13;
  SetAreaSetting8(area, chartset::kHandleStyle, 2);
  area->handleStyle = 2;
  for (int i = 0; i < kChartToolCount; ++i) {
    area->toolEnabled[i] = 1;
    area->buttonStates[i] = 0;
  }
  area->currentTool = 0;
  SetAreaSetting8(area, chartset::kToolSticky, 0);
  area->linkFlags = 0;
  area->linksNeedRedraw = 0;
  area->dirty = 0;
  area->modified = 0;
  area->eventCode = 0;
  ChartDisposeHandle(&area->zoomHistory);
  area->zoomHistory = NewZoomHistory(0);
  LayoutAreaRulers(area);
  LayoutContent(area);
  return noErr;
}

// ---------------------------------------------------------------------------
// Teardown

void DisposeChartDefaults(ChartArea*, Handle* defaults) { ChartDisposeHandle(defaults); }

void CloseDocumentFile(ChartArea* area) {
  if (area->fileRef == 0) return;
  (void)FSClose(area->fileRef);
  (void)FlushVolumes();
  area->fileRef = 0;
}

void DisposeDocumentData(ChartArea* area) {
  ForgetUndo(area);
  ChartEndTextEditing(area);
  area->chartPart = 0;
  area->chartPartObject = nullptr;
  // The selection shell first: it only refers to objects of the list.
  DisposeGroupShell(area, &area->selection);
  DisposeObjectArray(area, &area->objects);
  // --- arrange: publications with their arrays, withdrawn from the store ---
  DisposeAllLinks(area);
  // --- end arrange ---
  ChartDisposeHandle(&area->zoomHistory);
  ChartDisposeHandle(&area->printRecord);
  DisposeChartDefaults(area, &area->defaultSeriesFills);
}

void CloseAreaWindow(ChartArea* area) {
  WindowRef window = area->editWindow;
  if (window != nullptr) HideWindow(window);
  CloseDocumentFile(area);
  DisposeDocumentData(area);
  if (window != nullptr) {
    DisposeWindow(window);
    area->editWindow = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Ids and defaults of new objects

void GiveObjectIds(ChartArea* area, Handle object) {
  if (object == nullptr) return;
  SetObjectId(area, ++area->nextObjectId, object);
  if (Handle members = ObjectMembers(object)) {
    const SInt16 count = ObjectArrayCount(members);
    for (SInt16 i = 0; i < count; ++i) GiveObjectIds(area, ObjectArrayAt(members, i));
  }
}

OSErr AppendWithIds(ChartArea* area, Handle list) {
  if (list == nullptr) return noErr;
  SInt64 needed = 0;
  const SInt16 count = ObjectArrayCount(list);
  for (SInt16 i = 0; i < count; ++i) needed += AreaStateIdsNeeded(ObjectArrayAt(list, i));
  // Ids are never reused: an area that has given them all takes no more.
  if (SInt64(area->nextObjectId) + needed > std::numeric_limits<SInt32>::max())
    return kChartTooManyObjects;
  if (area->objects == nullptr) {
    if (const OSErr err = NewObjectArray(area, 0, &area->objects); err != noErr) return err;
  }
  if (const OSErr err = AppendObjectArray(area, list, area->objects); err != noErr) return err;
  for (SInt16 i = 0; i < count; ++i) GiveObjectIds(area, ObjectArrayAt(list, i));
  return noErr;
}

OSErr AppendObjectWithId(ChartArea* area, Handle object) {
  Handle list = nullptr;
  if (const OSErr err = NewObjectArray(area, 1, &list); err != noErr) return err;
  SetObjectArrayAt(list, 0, object);
  const OSErr err = AppendWithIds(area, list);
  ChartDisposeHandle(&list);  // the list block only: its objects are the document's
  return err;
}

void ApplyDefaultsToObject(ChartArea* area, Handle object) {
  const UInt8 kind = ObjectKind(object);
  if (kind < kChartRectObject || kind > kChartLineObject) return;
  ObjSetPen(object, chartobj::kPen, AreaDefaultPen(area));
  if (kind == kChartLineObject) {
    ObjSet8(object, chartobj::kArrowStyle, AreaSetting8(area, chartset::kArrowStyle));
    ObjSet8(object, chartobj::kArrowEnds, AreaSetting8(area, chartset::kArrowEnds));
    return;
  }
  ObjSetPaint(object, chartobj::kFill, AreaDefaultFill(area));
  if (kind == kChartRectObject && ObjGet32(object, chartobj::kCornerRadius) != 0)
    ObjSet32(object, chartobj::kCornerRadius, AreaSetting32(area, chartset::kCornerRadius));
}

// ---------------------------------------------------------------------------
// Selection

OSErr SelectedObjects(ChartArea* area, Handle list, Handle* selected) {
  *selected = nullptr;
  const SInt16 count = ObjectArrayCount(list);
  SInt16 n = 0;
  for (SInt16 i = 0; i < count; ++i) {
    Handle entry = ObjectArrayAt(list, i);
    if (entry != nullptr && AreaStateSelected(entry)) ++n;
  }
  if (n == 0) return noErr;
  if (n == count) {
    Handle copy = list;
    if (const OSErr err = ChartHandToHand(&copy); err != noErr) return err;
    *selected = copy;
    return noErr;
  }
  Handle out = nullptr;
  if (const OSErr err = NewObjectArray(area, n, &out); err != noErr) return err;
  SInt16 at = 0;
  for (SInt16 i = 0; i < count; ++i) {
    Handle entry = ObjectArrayAt(list, i);
    if (entry != nullptr && AreaStateSelected(entry)) SetObjectArrayAt(out, at++, entry);
  }
  *selected = out;
  return noErr;
}

void RebuildSelection(ChartArea* area) {
  DisposeGroupShell(area, &area->selection);
  Handle list = nullptr;
  Handle group = nullptr;
  if (SelectedObjects(area, area->objects, &list) == noErr && list != nullptr) {
    if (NewChartObject(area, kChartGroupObject, &group) == noErr) {
      SetObjectData(group, list);
      RefitDerivedBounds(area, group);
    } else {
      ChartDisposeHandle(&list);  // the list block only: its objects are the document's
      group = nullptr;
    }
  }
  ChartSetSelectionObject(area, group);
}

void UpdateSelectionBounds(ChartArea* area) {
  if (area->selection != nullptr) RefitDerivedBounds(area, area->selection);
}

void ToggleObjectHandles(ChartArea* area, Handle object) {
  if (!area->active || object == nullptr) return;
  WithAreaStateXorPen([&] { DrawObjectHandles(area, area->handleStyle, object); });
}

void DrawListHandles(ChartArea* area, Handle list) {
  if (!area->active) return;
  WithAreaStateXorPen([&] {
    const SInt16 count = ObjectArrayCount(list);
    for (SInt16 i = 0; i < count; ++i)
      if (Handle entry = ObjectArrayAt(list, i)) DrawObjectHandles(area, area->handleStyle, entry);
  });
}

void DrawAreaSelectionHandles(ChartArea* area) {
  if (area->selection != nullptr) DrawListHandles(area, ChartSelectionList(area));
}

void SetChartPart(ChartArea* area, SInt16 part, Handle chartObject) {
  auto frame = [area](Handle object) {
    auto chart = reinterpret_cast<ChartRecordHandle>(ObjectData(object));
    if (!area->active || chart == nullptr || ChartGet32(chart, chartrec::kSelection) == 0) return;
    WithAreaStateXorPen([&] { (void)DrawChartSelection(area, 0, 0, chart); });
  };
  if (area->chartPartObject != nullptr && ObjectKind(area->chartPartObject) == kChartGraphObject) {
    frame(area->chartPartObject);  // erases the old frame
    if (auto old = reinterpret_cast<ChartRecordHandle>(ObjectData(area->chartPartObject)))
      ChartSet32(old, chartrec::kSelection, 0);
  }
  area->chartPart = 0;
  area->chartPartObject = nullptr;
  if (chartObject == nullptr || ObjectKind(chartObject) != kChartGraphObject) return;
  auto chart = reinterpret_cast<ChartRecordHandle>(ObjectData(chartObject));
  if (chart == nullptr) return;
  ChartSet32(chart, chartrec::kSelection, part);
  if (part == 0) return;
  area->chartPart = part;
  area->chartPartObject = chartObject;
  frame(chartObject);
}

void SelectInRect(ChartArea* area, SInt16 mode, bool exclusive, SInt16 action,
                  const ChartDocRect& rect) {
  bool changed = false;
  const SInt16 count = ObjectArrayCount(area->objects);
  for (SInt16 i = 0; i < count; ++i) {
    Handle object = ObjectArrayAt(area->objects, i);
    if (object == nullptr) continue;
    if (object == area->chartPartObject && area->chartPart != 0 && AreaStateSelected(object)) {
      SetChartPart(area, 0, object);
      ToggleObjectHandles(area, object);
      SetObjectSelected(area, false, object);
      changed = true;
    }
    ChartDocRect box;
    ObjectBounds(area, &box, object);
    bool hit;
    if (mode == kChartMarqueeTouch) {
      hit = ChartDocRectsIntersect(area, box, rect);
    } else {
      // y grows upward: a corner is inside when it lies between bottom and
      // top and between left and right.
      auto inside = [&rect](SInt32 x, SInt32 y) {
        return x >= rect.left && x <= rect.right && y <= rect.top && y >= rect.bottom;
      };
      hit = inside(box.left, box.top) && inside(box.right, box.bottom);
    }
    const bool was = AreaStateSelected(object);
    bool now = was;
    if (hit) {
      if (action == kChartMarqueeSelect)
        now = true;
      else if (action == kChartMarqueeToggle)
        now = !was;
      else if (action == kChartMarqueeDeselect)
        now = false;
    } else if (exclusive) {
      now = false;
    }
    if (now && !IsObjectVisible(area, object)) now = false;
    if (now != was) {
      if (was) ToggleObjectHandles(area, object);
      SetObjectSelected(area, now, object);
      if (now) ToggleObjectHandles(area, object);
      changed = true;
    }
  }
  if (changed) RebuildSelection(area);
}

void DeselectAll(ChartArea* area) {
  DrawAreaSelectionHandles(area);
  if (Handle members = ChartSelectionList(area)) {
    const SInt16 count = ObjectArrayCount(members);
    for (SInt16 i = 0; i < count; ++i)
      if (Handle entry = ObjectArrayAt(members, i)) SetObjectSelected(area, false, entry);
  }
  area->chartPart = 0;
  area->chartPartObject = nullptr;
  ChartEndTextEditing(area);
  DisposeGroupShell(area, &area->selection);
  area->selection = nullptr;
}

void SelectAll(ChartArea* area) {
  const SInt16 count = ObjectArrayCount(area->objects);
  bool any = false;
  for (SInt16 i = 0; i < count; ++i) {
    Handle object = ObjectArrayAt(area->objects, i);
    if (!AreaStateSelectable(area, object) || AreaStateSelected(object)) continue;
    SetObjectSelected(area, true, object);
    ToggleObjectHandles(area, object);
    any = true;
  }
  if (any) RebuildSelection(area);
}

void InvalidateStrip(ChartArea* area) {
  const Rect& strip = area->stripRect;
  if (strip.bottom > strip.top && strip.right > strip.left) InvalidateRect(area, strip);
}
