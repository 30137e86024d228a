// Area preparation, selection access, the tool, and Duplicate.
//
// A duplicate is a copy of the selection group and its members: the
// members go into the document (with new ids, inside its limit of objects)
// and the copy's shell becomes the selection, placed by the remembered
// offset so that duplicating again repeats the step the user last chose.
#include "chart/editor/ChartAreaPreparation.h"

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/editor/ChartAreaSettings.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectDrawing.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartPalette.h"
#include "chart/editor/ChartUndoEdits.h"
#include "chart/editor/ChartView.h"
#include "platform/Script.h"
#include "platform/ui/Windows.h"

namespace {

constexpr SInt16 kPreparationSelectionChanged = 11;
constexpr SInt16 kPreparationKeyboardScript = 22;

// The page rectangle a duplicate must meet: the document's bounds.
ChartDocRect PreparationPage(ChartArea* area) { return area->docBounds; }

bool PreparationObjectFitsOffset(ChartArea* area, SInt32 dx, SInt32 dy, Handle object) {
  if (Handle members = ObjectMembers(object)) return ChartMembersFitOffset(area, dx, dy, members);
  ChartDocRect box;
  ObjectBounds(area, &box, object);
  // 64-bit sums: an offset near the 32-bit edge must not wrap onto the page.
  const SInt64 top = SInt64(box.top) + dy;
  const SInt64 bottom = SInt64(box.bottom) + dy;
  const SInt64 left = SInt64(box.left) + dx;
  const SInt64 right = SInt64(box.right) + dx;
  const ChartDocRect page = PreparationPage(area);
  return left <= page.right && right >= page.left && bottom <= page.top && top >= page.bottom;
}

}  // namespace

void ChartPrepareArea(ChartArea* area) {
  if (area == nullptr) return;
  SInt16 h = 0;
  SInt16 v = 0;
  ChartGetOrigin(area, &h, &v);
  ChartSetOrigin(area, h, v);
  if (gChartGlobals != nullptr && gChartGlobals->enabledScripts >= 2)
    area->keyScript = static_cast<SInt16>(GetScriptManagerVariable(kPreparationKeyboardScript));
}

Handle ChartSelectionList(ChartArea* area) {
  return area->selection != nullptr ? ObjectMembers(area->selection) : nullptr;
}

Handle ChartSingleSelectedObject(ChartArea* area, bool groupsAllowed) {
  Handle list = ChartSelectionList(area);
  if (ObjectArrayCount(list) != 1) return nullptr;
  Handle object = ObjectArrayAt(list, 0);
  if (object != nullptr && ObjectKind(object) == kChartGroupObject && !groupsAllowed)
    return nullptr;
  return object;
}

void ChartSetSelectionObject(ChartArea* area, Handle object) {
  area->selection = object;
  const SInt16 code = area->eventCode;
  const bool kept = code > 0 && code <= 32 && (UInt32(area->eventMask) >> (code - 1)) & 1;
  if (code == 0 || (code > 0 && !kept)) area->eventCode = kPreparationSelectionChanged;
  area->refreshPending = 1;
  area->menusChanged = 1;
  area->pasteOffset.active = 0;
}

void ChartSetTool(ChartArea* area, SInt16 tool) {
  if (tool < 0 || tool >= kChartToolCount) return;
  area->currentTool = tool;
  SetAreaSetting8(area, chartset::kToolSticky, 0);
}

SInt8 ChartToolCreationMode(ChartArea* area) {
  if (gChartGlobals == nullptr) return 0;
  return static_cast<SInt8>(gChartGlobals->tools[AreaCurrentTool(area)].subtype);
}

Handle ChartToolTemplate(ChartArea* area) {
  if (gChartGlobals == nullptr) return nullptr;
  return gChartGlobals->tools[AreaCurrentTool(area)].prototype;
}

bool ChartMembersFitOffset(ChartArea* area, SInt32 dx, SInt32 dy, Handle members) {
  for (SInt16 i = static_cast<SInt16>(ObjectArrayCount(members) - 1); i >= 0; --i) {
    Handle entry = ObjectArrayAt(members, i);
    if (entry != nullptr && !PreparationObjectFitsOffset(area, dx, dy, entry)) return false;
  }
  return true;
}

bool ChartMembersOnPage(ChartArea* area, Handle members) {
  return ChartMembersFitOffset(area, 0, 0, members);
}

bool ChartObjectOnPage(ChartArea* area, Handle object) {
  return PreparationObjectFitsOffset(area, 0, 0, object);
}

void ChartPlaceDuplicate(ChartArea* area, bool again, Handle object) {
  area->pasteOffset.active = 1;
  struct Candidate {
    SInt32 dx;
    SInt32 dy;
    bool remembered;
  };
  Candidate candidates[3];
  int n = 0;
  if (again) candidates[n++] = {area->pasteOffset.h, area->pasteOffset.v, true};
  candidates[n++] = {kChartDuplicateOffsetX, kChartDuplicateOffsetY, false};
  candidates[n++] = {0, 0, false};
  bool beeped = false;
  for (int i = 0; i < n; ++i) {
    const Candidate& c = candidates[i];
    const bool last = i == n - 1;
    if (!last && !(c.dx == 0 && c.dy == 0) &&
        !PreparationObjectFitsOffset(area, c.dx, c.dy, object)) {
      if (!beeped) SysBeep(2);
      beeped = true;
      continue;
    }
    if (!c.remembered) {
      area->pasteOffset.h = c.dx;
      area->pasteOffset.v = c.dy;
    }
    break;
  }
  OffsetObject(area, area->pasteOffset.h, area->pasteOffset.v, object);
}

OSErr ChartDuplicateSelection(ChartArea* area) {
  if (area->selection == nullptr) return noErr;
  BeginBusy(area);
  ForgetUndo(area);
  Handle copy = nullptr;
  if (const OSErr err = DuplicateChartObject(area, area->selection, &copy); err != noErr) {
    EndBusy();
    return err;
  }
  // The copy's members join the document (the document's limit of objects
  // and of ids checked there); its shell becomes the selection.
  if (const OSErr err = AppendWithIds(area, ObjectMembers(copy)); err != noErr) {
    DisposeChartObject(area, &copy);
    EndBusy();
    return err;
  }
  MarkAreaDirty(area);
  const bool again = area->pasteOffset.active != 0;
  DrawAreaSelectionHandles(area);
  if (Handle old = ChartSelectionList(area)) SetObjectsSelected(area, false, old);
  DisposeGroupShell(area, &area->selection);
  ChartSetSelectionObject(area, copy);
  ChartPlaceDuplicate(area, again, copy);
  RefitDerivedBounds(area, copy);
  const UInt8 suppressed = area->drawingSuppressed;
  area->drawingSuppressed = 0;
  InvalidateObjects(area, ObjectMembers(copy));
  area->drawingSuppressed = suppressed;
  // Undone as objects added: Undo takes the copies out of the document
  // again, Redo puts them back.
  Handle added = ObjectMembers(copy);
  if (ChartHandToHand(&added) == noErr) {
    BeginUndo(area, 1);
    area->undo.record = added;
  }
  EndBusy();
  return noErr;
}

SInt16 ChartStartupCheck() { return 0; }
SInt32 ChartReturnSelf(SInt32 value) { return value; }
void ChartNoteFreeMemory(SInt32) {}
