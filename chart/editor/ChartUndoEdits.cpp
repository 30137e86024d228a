/*
 * Keeps a single reversible edit per chart area and flips it between done and undone. BeginUndo
 * drops the former edit and marks the selection, and the edit's data then sit in area->undo,
 * undoParams and undoData. UndoLastEdit reads undo.flag, 1 for done and 0 for undone, and by kind
 * swaps the object list, moves or exchanges values in place, reruns a command or calls another
 * layer. Exchanges leave the replaced value in the record, so the same call serves Undo and Redo.
 * ForgetUndo frees what the record owns at that moment, which depends on kind and flag together.
 */
#include "chart/editor/ChartUndoEdits.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/editor/ChartAreaState.h"
// --- attrs: text styles in snapshots and undo kind 9 ---
#include "chart/editor/ChartApplyAttributes.h"
// --- end attrs ---
// --- arrange: the arrange commands' Redo and their publications ---
#include "chart/editor/ChartArrange.h"
#include "chart/editor/ChartLinks.h"
// --- end arrange ---
#include "chart/editor/ChartDeleteObjects.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartPalette.h"
// --- texted ---
#include "chart/editor/ChartTextEditing.h"
// --- end texted ---
#include "chart/editor/ChartView.h"
#include "chart/engine/core/ChartMessages.h"
#include "platform/Memory.h"

namespace chart_undo_edits {
namespace {

// For these kinds undo.record is the whole former object list. Undo puts that list back, and Redo
// does not reuse the record.
bool ListKind(UInt8 kind) {
  return kind == kChartUndoClear || kind == kChartUndoCut || kind == kChartUndoFrontBack ||
         kind == kChartUndoForwardBackward || kind == kChartUndoGroup || kind == kChartUndoUngroup;
}

// Values are copied bytewise because their places in a record need not be aligned: a paint starts
// at byte 4 and its colour 2 bytes further, at byte 6.
SInt32 Get32(const UInt8* p) {
  SInt32 v = 0;
  std::memcpy(&v, p, 4);
  return v;
}
void Put32(UInt8* p, SInt32 v) { std::memcpy(p, &v, 4); }
SInt16 Get16(const UInt8* p) {
  SInt16 v = 0;
  std::memcpy(&v, p, 2);
  return v;
}
void Put16(UInt8* p, SInt16 v) { std::memcpy(p, &v, 2); }

// A paint as the 14 bytes of a snapshot record: kind, spare, colour,
// pattern.
void PutPaint(UInt8* p, const ChartPaint& paint) {
  p[0] = paint.kind;
  p[1] = paint.spare;
  Put32(p + 2, paint.color);
  std::memcpy(p + 6, paint.pattern, 8);
}
ChartPaint GetPaint(const UInt8* p) {
  ChartPaint paint;
  paint.kind = p[0];
  paint.spare = p[1];
  paint.color = Get32(p + 2);
  std::memcpy(paint.pattern, p + 6, 8);
  return paint;
}

// The kinds whose fill the exchange routines reach at chartobj::kFill. Rotated images are tested
// before this, as their paint lies in fields of their own.
bool Filled(UInt8 kind) {
  return kind == kChartRectObject || kind == kChartPolygonObject || kind == kChartArcObject;
}

// ---- Capture routines: the object's value after the record's id.
void CaptureFill(ChartArea*, Ptr record, Handle object) {
  UInt8* p = reinterpret_cast<UInt8*>(record) + 4;
  // A rotated image has no fill record to copy, so a paint is made up from its kind and shade. Its
  // colour is not part of this and is carried by the fill colour snapshot alone.
  if (ObjectKind(object) == kChartRotatedImageObject) {
    ChartPaint paint;
    paint.kind = ObjGet8(object, chartobj::kImagePaintKind);
    paint.SetShade(ObjGet16(object, chartobj::kImageShade));
    PutPaint(p, paint);
    return;
  }
  PutPaint(p, ObjGetPaint(object, chartobj::kFill));
}
void CaptureFillColor(ChartArea*, Ptr record, Handle object) {
  UInt8* p = reinterpret_cast<UInt8*>(record) + 4;
  Put32(p, ObjectKind(object) == kChartRotatedImageObject
               ? ObjGet32(object, chartobj::kImageColor)
               : ObjGetPaint(object, chartobj::kFill).color);
}
void CapturePen(ChartArea*, Ptr record, Handle object) {
  // An object without a pen writes nothing here, and its value bytes keep the zeros the snapshot
  // loop put there. SwapValue skips such objects by the same test.
  const Size at = PenRecordOf(object);
  if (at != 0) PutPaint(reinterpret_cast<UInt8*>(record) + 4, ObjGetPen(object, at).paint);
}
void CapturePenColor(ChartArea*, Ptr record, Handle object) {
  const Size at = PenRecordOf(object);
  if (at != 0) Put32(reinterpret_cast<UInt8*>(record) + 4, ObjGetPen(object, at).paint.color);
}
void CaptureLineWidth(ChartArea*, Ptr record, Handle object) {
  const Size at = PenRecordOf(object);
  if (at != 0) Put16(reinterpret_cast<UInt8*>(record) + 4, ObjGetPen(object, at).width);
}
void CaptureCornerRadius(ChartArea*, Ptr record, Handle object) {
  Put32(reinterpret_cast<UInt8*>(record) + 4, ObjGet32(object, chartobj::kCornerRadius));
}
void CaptureArrows(ChartArea*, Ptr record, Handle object) {
  UInt8* p = reinterpret_cast<UInt8*>(record) + 4;
  p[0] = ObjGet8(object, chartobj::kArrowStyle);
  p[1] = ObjGet8(object, chartobj::kArrowEnds);
}
void CapturePosition(ChartArea* area, Ptr record, Handle object) {
  // The value is 8 bytes, top first and then left. Only the corner is kept, because giving back a
  // position moves the object and does not resize it.
  ChartDocRect bounds;
  ObjectBounds(area, &bounds, object);
  UInt8* p = reinterpret_cast<UInt8*>(record) + 4;
  Put32(p, bounds.top);
  Put32(p + 4, bounds.left);
}

// The bits RestoreSnapshot adds to area->linkFlags after each restored object. A kind that falls
// to the default adds 0 and so leaves the flags as they were.
UInt32 RestoreBits(SInt16 kind) {
  switch (kind) {
    case kChartSnapFill: return 0x800;
    case kChartSnapFillColor: return 0x1000;
    case kChartSnapPen: return 0x2000;
    case kChartSnapPenColor: return 0x4000;
    case kChartSnapLineWidth: return 0x8000;
    case kChartSnapTextStyle: return 0x3C0000;
    case kChartSnapCornerRadius: return 0x800000;
    case kChartSnapArrows: return 0x30000;
    case kChartSnapPosition: return 0x3C0;
    default: return 0;
  }
}

// Exchanges the saved value (record + 4) with the object's.
void SwapValue(ChartArea* area, SInt16 kind, UInt8* value, Handle object) {
  // Each case reads the saved value, writes the object's present one into the same bytes and then
  // sets the saved one. Running it twice therefore gives back the starting state. Objects that
  // lack the attribute leave the record untouched, or get their own saved value back.
  const UInt8 objectKind = ObjectKind(object);
  switch (kind) {
    case kChartSnapFill: {
      ChartPaint old;
      SwapFillRecord(GetPaint(value), &old, object);
      PutPaint(value, old);
      break;
    }
    case kChartSnapFillColor: {
      SInt32 old = 0;
      SwapFillColor(Get32(value), &old, object);
      Put32(value, old);
      break;
    }
    case kChartSnapPen:
    case kChartSnapPenColor:
    case kChartSnapLineWidth: {
      const Size at = PenRecordOf(object);
      if (at == 0) break;
      ChartPen pen = ObjGetPen(object, at);
      if (kind == kChartSnapPen) {
        const ChartPaint saved = GetPaint(value);
        PutPaint(value, pen.paint);
        pen.paint = saved;
      } else if (kind == kChartSnapPenColor) {
        const SInt32 saved = Get32(value);
        Put32(value, pen.paint.color);
        pen.paint.color = saved;
      } else {
        const SInt16 saved = Get16(value);
        Put16(value, pen.width);
        pen.width = saved;
      }
      ObjSetPen(object, at, pen);
      break;
    }
    case kChartSnapCornerRadius: {
      if (objectKind != kChartRectObject) break;
      const SInt32 saved = Get32(value);
      Put32(value, ObjGet32(object, chartobj::kCornerRadius));
      ObjSet32(object, chartobj::kCornerRadius, saved);
      break;
    }
    case kChartSnapArrows: {
      if (objectKind != kChartLineObject) break;
      const UInt8 style = value[0];
      const UInt8 ends = value[1];
      value[0] = ObjGet8(object, chartobj::kArrowStyle);
      value[1] = ObjGet8(object, chartobj::kArrowEnds);
      ObjSet8(object, chartobj::kArrowStyle, style);
      ObjSet8(object, chartobj::kArrowEnds, ends);
      break;
    }
    // The difference between the saved and the present corner is the offset. With a saved top of
    // 700 and a present top of 1000 the object moves by -300 and the record keeps 1000, so the
    // next call moves it by +300. The subtraction is done in 64 bits so that it cannot overflow on
    // the way, and OffsetObject takes the horizontal distance first.
    case kChartSnapPosition: {
      ChartDocRect bounds;
      ObjectBounds(area, &bounds, object);
      const SInt32 top = Get32(value);
      const SInt32 left = Get32(value + 4);
      Put32(value, bounds.top);
      Put32(value + 4, bounds.left);
      OffsetObject(area, SInt32(SInt64(left) - bounds.left), SInt32(SInt64(top) - bounds.top),
                   object);
      break;
    }
    // --- attrs: a text block's styles and alignment ---
    case kChartSnapTextStyle: SwapTextStyleSnapshot(area, value, object); break;
    // --- end attrs ---
    default:
      // Other kinds hold the id alone.
      break;
  }
}

// Matching objects in list order, a group's members right after it.
void Collect(Handle list, bool recurse, UInt32 kindMask, std::vector<Handle>* out) {
  // Bit kind - 1 of the mask admits a kind, so kind 3 is admitted by mask value 4. The range test
  // keeps the shift within 0 to 31. A group's members are visited even when the mask leaves out
  // the group itself, and null slots are skipped.
  const SInt16 n = ObjectArrayCount(list);
  for (SInt16 i = 0; i < n; ++i) {
    Handle object = ObjectArrayAt(list, i);
    if (!object) continue;
    const UInt8 kind = ObjectKind(object);
    if (kind >= 1 && kind <= 32 && (kindMask & (1u << (kind - 1))) != 0) out->push_back(object);
    if (recurse && kind == kChartGroupObject) Collect(ObjectMembers(object), true, kindMask, out);
  }
}

// The exchange of the objects' own bounds a resize remembered; false when
// it remembered none for this list.
bool SwapObjectBounds(ChartArea* area, Handle list) {
  // The handle holds a 4-byte count and then one rectangle per list slot. Size and count must both
  // match the list, or nothing is touched and the caller falls back to RestoreBounds.
  Handle saved = area->undoData[1];
  const SInt16 n = ObjectArrayCount(list);
  if (!saved || !*saved || GetHandleSize(saved) != Size(4 + n * sizeof(ChartDocRect))) return false;
  SInt32 count = 0;
  std::memcpy(&count, *saved, 4);
  if (count != n) return false;
  // The common box is measured before any object changes. It ends up in undoParams.bounds as the
  // box for the opposite direction.
  ChartDocRect group;
  ObjectsDocBox(area, &group, list);
  for (SInt16 i = 0; i < n; ++i) {
    Handle object = ObjectArrayAt(list, i);
    if (!object) continue;
    ChartDocRect old;
    std::memcpy(&old, *saved + 4 + i * sizeof(ChartDocRect), sizeof old);
    ChartDocRect current;
    ObjectBounds(area, &current, object);
    SetObjectBounds(area, old, object);
    std::memcpy(*saved + 4 + i * sizeof(ChartDocRect), &current, sizeof current);
  }
  area->undoParams.bounds = group;
  return true;
}

void SelectionPixelBox(ChartArea* area, Rect* box) {
  *box = Rect{0, 0, 0, 0};
  if (area->selection) ObjectsUpdateBox(area, box, ObjectMembers(area->selection));
}

// The chart object a kind-15 change was made in: the single selected one.
Handle SelectedChartObject(ChartArea* area) {
  // More than one selected chart object gives null just as none does, since it would then be
  // unclear which chart the change belongs to.
  Handle found = nullptr;
  const SInt16 n = ObjectArrayCount(area->objects);
  for (SInt16 i = 0; i < n; ++i) {
    Handle object = ObjectArrayAt(area->objects, i);
    if (!object || ObjectKind(object) != kChartGraphObject) continue;
    if (!(ObjectFlags(object) & kChartObjSelected)) continue;
    if (found) return nullptr;
    found = object;
  }
  return found;
}

}  // namespace
}  // namespace chart_undo_edits

// ---- The record

void BeginUndo(ChartArea* area, UInt8 kind) {
  // Call this before filling in the record, undoParams or undoData: forgetting the former edit
  // disposes of handles in those same slots. The selection is remembered as it stands at this
  // call, so that is the one Undo will give back. The new record starts as done.
  if (!area) return;
  ForgetUndo(area);
  area->undo.kind = kind;
  area->undo.flag = 1;
  RememberSelection(area);
}

// Releases the pending edit for good. Who owns the objects in the record depends on the direction:
// after an undone Add they live only in the record, while after a done Clear or Cut the record's
// list holds the removed objects beside survivors that the document still uses. The kind is reset
// near the end because the disposals before it depend on it.
void ForgetUndo(ChartArea* area) {
  if (!area || area->undo.kind == kChartUndoNone) return;
  const UInt8 kind = area->undo.kind;
  const bool done = area->undo.flag != 0;
  Handle holder = area->undo.record;
  if (holder) {
    if (kind == kChartUndoAdd && !done) {
      // The added objects live only here now.
      SetObjectsDeleted(area, true, holder);
      DisposeObjectArray(area, &holder);
    } else if ((kind == kChartUndoClear || kind == kChartUndoCut) && done) {
      // Only the objects marked deleted are disposed of here. The others in this old list are
      // still in the document.
      RemoveDeletedObjects(area, true, holder);
    } else if (kind == kChartUndoGroup && done) {
      // While the edit can be undone, the deleted mark in the live list shows which group Undo
      // must dissolve. Once the grouping is final the mark has to go, or later code would take the
      // group for a deleted object.
      SetObjectsDeleted(area, false, area->objects);
    } else if (kind == kChartUndoUngroup && done) {
      // The dissolved groups exist only in the old list now, but their members are in the
      // document, so just the shells may be freed.
      ReleaseDeletedShells(area, holder);
    }
    ChartDisposeHandle(&holder);
    area->undo.record = nullptr;
  }
  // undoData[0] holds a different structure for attributes, text styles and typing, and each has
  // its own disposer. The kind picks the right one, so it must still be set at this point.
  if (kind == kChartUndoAttributes) DisposeSnapshot(&area->undoData[0]);
  if (kind == kChartUndoResize) ChartDisposeHandle(&area->undoData[1]);
  // --- attrs: the text-style record of an open text block ---
  if (kind == kChartUndoTextStyle) DisposeTextStyleUndo(&area->undoData[0]);
  // --- end attrs ---
  // --- texted: typing, deleting, Cut, Copy and Paste inside an open block ---
  if (kind == kChartUndoTyping) DisposeTypingUndo(&area->undoData[0]);
  // --- end texted ---
  area->undo.kind = kChartUndoNone;
  area->undo.flag = 1;
  // --- arrange: the publications' copies go with the record ---
  PruneLinks(area);
  // --- end arrange ---
}

void MarkAreaDirty(ChartArea* area) {
  if (!area) return;
  area->modified = 1;
  area->dirty = 1;
}

void RememberSelection(ChartArea* area) {
  // The mark is stored in the objects and not in a separate list, so it stays with them when Undo
  // swaps the object list. Only the top level of the document is visited. Objects that are not
  // selected lose an older mark.
  const SInt16 n = ObjectArrayCount(area->objects);
  for (SInt16 i = 0; i < n; ++i) {
    Handle object = ObjectArrayAt(area->objects, i);
    if (!object) continue;
    const UInt8 marks = ObjectMarks(object);
    const bool selected = (ObjectFlags(object) & kChartObjSelected) != 0;
    ObjSet8(object, chartobj::kMarks,
            UInt8(selected ? marks | kChartMarkWasSelected : marks & ~kChartMarkWasSelected));
  }
}

// Returns -1 when there is nothing to undo, 1 when the next step is an Undo and 0 when it is a
// Redo.
SInt16 UndoMenuState(const ChartArea* area) {
  if (!area || area->undo.kind == kChartUndoNone) return -1;
  return area->undo.flag ? 1 : 0;
}

void UndoLastEdit(ChartArea* area) {
  using namespace chart_undo_edits;
  // The order matters: the former list comes back first, then the selection marks are applied to
  // it, then the change itself is reversed, and last the selection group is rebuilt from the
  // result. A Redo of a list kind leaves early, as the command it runs does all of this itself.
  if (!area || area->undo.kind == kChartUndoNone) return;
  MarkAreaDirty(area);
  const UInt8 kind = area->undo.kind;
  const bool undoing = area->undo.flag != 0;
  if (ListKind(kind)) {
    if (!undoing) {
      // Redo runs the command again, which makes a fresh record.
      if (kind == kChartUndoClear) ClearObjects(area);
      // --- arrange: Redo runs the arrange command again on the selection
      // Undo gave back ---
      if (kind == kChartUndoFrontBack) (void)ArrangeToEnd(area, area->undoParams.flag != 0);
      if (kind == kChartUndoForwardBackward) ArrangeOneStep(area, area->undoParams.flag != 0);
      if (kind == kChartUndoGroup) (void)GroupSelection(area);
      if (kind == kChartUndoUngroup) (void)UngroupSelection(area);
      // --- end arrange ---
      return;
    }
    if (kind == kChartUndoGroup) {
      const SInt16 n = ObjectArrayCount(area->objects);
      for (SInt16 i = 0; i < n; ++i) {
        Handle object = ObjectArrayAt(area->objects, i);
        // The mark identifies the group made by the edit. Its members are unmarked and survive in
        // the record's list, so only the shell is disposed of, and the slot is cleared so that it
        // does not keep a dead handle.
        if (object && (ObjectMarks(object) & kChartMarkDeleted)) {
          // --- arrange: the selection holds the group that goes: it is
          // let go first (and rebuilt below), its place invalidated ---
          InvalidateObject(area, object);
          DisposeGroupShell(area, &area->selection);
          // --- end arrange ---
          Handle members = ObjectMembers(object);
          SetObjectsDeleted(area, false, members);
          DisposeGroupShell(area, &object);
          SetObjectArrayAt(area->objects, i, nullptr);
        }
      }
    }
    // Only the list goes, not the objects, which the record's list refers to as well. From here
    // until the switch below clears undo.record, the record and the document share one handle.
    ChartDisposeHandle(&area->objects);
    area->objects = area->undo.record;
    // --- arrange: the publications' lists as they were; the members of
    // the groups an Ungroup had dissolved are inside their groups again,
    // where nothing is selected ---
    SwapSavedLinkObjects(area);
    if (kind == kChartUndoUngroup) {
      for (SInt16 i = 0; i < ObjectArrayCount(area->objects); ++i)
        if (Handle members = ObjectMembers(ObjectArrayAt(area->objects, i)))
          SetObjectsSelected(area, false, members);
    }
    // --- end arrange ---
  }
  // The selection as it was when the record was made.
  Rect oldBox;
  // Taken before the change, so that the place the selection leaves is redrawn as well as the
  // place it comes to.
  SelectionPixelBox(area, &oldBox);
  {
    const SInt16 n = ObjectArrayCount(area->objects);
    for (SInt16 i = 0; i < n; ++i) {
      Handle object = ObjectArrayAt(area->objects, i);
      if (!object) continue;
      const bool was = (ObjectMarks(object) & kChartMarkWasSelected) != 0;
      const bool is = (ObjectFlags(object) & kChartObjSelected) != 0;
      if (was != is) {
        SetObjectSelected(area, was, object);
        InvalidateObject(area, object);
      }
    }
  }
  BeginBusy(area);
  Handle holder = area->undo.record;
  switch (kind) {
    case kChartUndoAdd:
      if (undoing) {
        // The deleted mark serves as a selector here: it is set on the added objects, the
        // document's list drops whatever carries it, and it is cleared again. Nothing is disposed
        // of, since the record now keeps the objects for Redo. They are deselected so that they
        // come back unselected.
        SetObjectsDeleted(area, true, holder);
        RemoveDeletedObjects(area, false, area->objects);
        SetObjectsDeleted(area, false, holder);
        SetObjectsSelected(area, false, holder);
        InvalidateObjects(area, holder);
      } else if (AppendObjectArray(area, holder, area->objects) != noErr) {
        // Without room the objects stay with the record, still undone.
        EndBusy();
        return;
      }
      break;
    case kChartUndoClear:
    case kChartUndoCut:
      SetObjectsDeleted(area, false, holder);
      // The list belongs to the document now. With the record cleared, a later ForgetUndo cannot
      // dispose of the live list, and the common steps after the switch skip it.
      area->undo.record = nullptr;
      holder = nullptr;
      break;
    case kChartUndoFrontBack:
    case kChartUndoForwardBackward:
    case kChartUndoGroup:
    case kChartUndoUngroup:
      SetObjectsDeleted(area, false, holder);
      area->undo.record = nullptr;
      holder = nullptr;
      break;
    case kChartUndoMove: {
      // The stored distance is that of the original move. A move by dh 720 is undone with -720 and
      // redone with +720, so undoParams itself never changes sign.
      const SInt32 dh = undoing ? -area->undoParams.dh : area->undoParams.dh;
      const SInt32 dv = undoing ? -area->undoParams.dv : area->undoParams.dv;
      InvalidateObjects(area, holder);
      OffsetObjects(area, dh, dv, holder);
      area->eventCode = 8;
      break;
    }
    case kChartUndoResize: {
      // This covers the objects' old places. Their new places are invalidated after the switch,
      // once the bounds have changed.
      InvalidateObjects(area, holder);
      ChartDocRect current;
      // Boxes kept per object are put back one by one. Without them the whole list is fitted into
      // the single remembered box. Either way current becomes the box for the next call.
      if (!SwapObjectBounds(area, holder))
        RestoreBounds(area, area->undoParams.bounds, &current, holder);
      else
        current = area->undoParams.bounds;
      area->undoParams.bounds = current;
      area->eventCode = 9;
      break;
    }
    case kChartUndoReshape:
      if (Handle object = ObjectArrayAt(holder, 0)) {
        InvalidateObject(area, object);
        SwapReshapePoint(area, object);
      }
      area->eventCode = 13;
      break;
    case kChartUndoAttributes: RestoreSnapshot(area, true, area->undoData[0], area->objects); break;
    case kChartUndoChart:
      // This relies on the selection having been given back above. The object is redrawn only if
      // the chart reports that something was undone.
      if (Handle object = SelectedChartObject(area)) {
        Handle chart = ObjectData(object);
        if (chart && UndoChartChange(area, reinterpret_cast<ChartRecordHandle>(chart)) != 0) {
          MarkObjectChanged(area, object);
          RefreshChartObject(area, object);
          InvalidateObject(area, object);
        }
      }
      break;
    // --- attrs: styles changed inside an open text block ---
    case kChartUndoTextStyle: UndoTextStyleEdit(area); break;
    // --- end attrs ---
    // --- texted: typing, deleting, Cut, Copy and Paste inside an open block ---
    case kChartUndoTyping: UndoTypingEdit(area); break;
    // --- end texted ---
    default:
      // Typing inside an open text block is undone by the text layer.
      break;
  }
  // List kinds get here only when undoing, so they always end up as undone.
  area->undo.flag = undoing ? 0 : 1;
  // Null for the list kinds, whose record was handed to the document. For the others these are the
  // objects the edit touched.
  if (holder) {
    SetObjectsChanged(area, true, holder);
    InvalidateObjects(area, holder);
    area->linkFlags |= 1;
  }
  // The selection group again; the event code of the change stays.
  const SInt16 eventCode = area->eventCode;
  RebuildSelection(area);
  if (kind == kChartUndoMove || kind == kChartUndoResize || kind == kChartUndoReshape)
    area->eventCode = eventCode;
  Rect newBox;
  SelectionPixelBox(area, &newBox);
  InvalidateContentRect(area, oldBox);
  InvalidateContentRect(area, newBox);
  EndBusy();
}

// ---- Attribute snapshots

SInt16 SnapshotRecordSize(SInt16 snapshotKind) {
  // Sizes include the 4-byte object id: a paint takes 4 + 14 = 18 bytes, a colour 4 + 4 = 8, a
  // line width 4 + 2 = 6 and a position 4 + 8 = 12. They must agree with what the capture routines
  // write and SwapValue reads. An unlisted kind stores the id alone.
  switch (snapshotKind) {
    case kChartSnapFill:
    case kChartSnapPen: return 18;
    case kChartSnapFillColor:
    case kChartSnapPenColor:
    case kChartSnapCornerRadius: return 8;
    case kChartSnapLineWidth:
    case kChartSnapArrows: return 6;
    // --- attrs: a style scrap handle of the host's width and the alignment ---
    case kChartSnapTextStyle: return kChartTextSnapshotRecordSize;
    // --- end attrs ---
    case kChartSnapPosition: return 12;
    default: return 4;
  }
}

ChartSnapshotCapture SnapshotCaptureFor(SInt16 snapshotKind) {
  using namespace chart_undo_edits;
  // Text styles give null here just as unlisted kinds do, so a caller that wants them captured has
  // to pass a routine of its own.
  switch (snapshotKind) {
    case kChartSnapFill: return CaptureFill;
    case kChartSnapFillColor: return CaptureFillColor;
    case kChartSnapPen: return CapturePen;
    case kChartSnapPenColor: return CapturePenColor;
    case kChartSnapLineWidth: return CaptureLineWidth;
    case kChartSnapCornerRadius: return CaptureCornerRadius;
    case kChartSnapArrows: return CaptureArrows;
    case kChartSnapPosition: return CapturePosition;
    default: return nullptr;
  }
}

// The header holds the count at byte 0, the record size at 4 and the kind at 6. The stored count
// is limited to the records that fit in the handle: a count of 5 with room for 3 gives 3. A
// missing or too short handle, or a size or count that is not positive, gives 0, which makes the
// record access routines refuse every index.
SInt32 SnapshotCount(Handle snapshot) {
  if (!snapshot || !*snapshot || GetHandleSize(snapshot) < Size(kChartSnapshotHeaderSize)) return 0;
  SInt32 count = 0;
  SInt16 size = 0;
  std::memcpy(&count, *snapshot, 4);
  std::memcpy(&size, *snapshot + 4, 2);
  if (size <= 0 || count <= 0) return 0;
  const Size fit = (GetHandleSize(snapshot) - kChartSnapshotHeaderSize) / size;
  return SInt32(std::min<Size>(count, fit));
}

namespace chart_undo_edits {
namespace {
SInt16 SnapshotSize(Handle snapshot) {
  SInt16 size = 0;
  std::memcpy(&size, *snapshot + 4, 2);
  return size;
}
SInt16 SnapshotKind(Handle snapshot) {
  SInt16 kind = 0;
  std::memcpy(&kind, *snapshot + 6, 2);
  return kind;
}
}  // namespace
}  // namespace chart_undo_edits

bool PutSnapshotRecord(SInt32 n, const void* value, Handle snapshot) {
  // Records count from 1, so with 18-byte records number 2 starts 18 bytes after the header. The
  // value must supply a full record, id included.
  if (n < 1 || n > SnapshotCount(snapshot)) return false;
  const SInt16 size = chart_undo_edits::SnapshotSize(snapshot);
  std::memcpy(*snapshot + kChartSnapshotHeaderSize + Size(n - 1) * size, value, size_t(size));
  return true;
}

bool GetSnapshotRecord(SInt32 n, void* value, Handle snapshot) {
  if (n < 1 || n > SnapshotCount(snapshot)) return false;
  const SInt16 size = chart_undo_edits::SnapshotSize(snapshot);
  std::memcpy(value, *snapshot + kChartSnapshotHeaderSize + Size(n - 1) * size, size_t(size));
  return true;
}

void DisposeSnapshot(Handle* holder) {
  // --- attrs: text-style snapshots own a style scrap in every record ---
  if (holder && *holder && **holder &&
      chart_undo_edits::SnapshotKind(*holder) == kChartSnapTextStyle &&
      chart_undo_edits::SnapshotSize(*holder) == kChartTextSnapshotRecordSize) {
    // The style scraps have to be released while the records that refer to them still exist, so
    // this comes before the snapshot's own handle goes.
    const SInt32 n = SnapshotCount(*holder);
    for (SInt32 i = 1; i <= n; ++i) {
      UInt8* record = reinterpret_cast<UInt8*>(**holder) + kChartSnapshotHeaderSize +
                      Size(i - 1) * kChartTextSnapshotRecordSize;
      DisposeTextStyleSnapshotValue(record + 4);
    }
  }
  // --- end attrs ---
  ChartDisposeHandle(holder);
}

void TakeAttributeSnapshot(ChartArea* area, SInt16 snapshotKind, bool recurse, UInt32 kindMask,
                           ChartSnapshotCapture capture, Handle list) {
  // The former edit is dropped before the search, so it is lost even when no object matches or
  // memory runs out. In those cases no new edit is begun and there is nothing to undo.
  ForgetUndo(area);
  std::vector<Handle> objects;
  chart_undo_edits::Collect(list, recurse, kindMask, &objects);
  if (objects.empty()) return;
  const SInt16 size = SnapshotRecordSize(snapshotKind);
  Handle snapshot = NewHandleClear(Size(kChartSnapshotHeaderSize) + Size(objects.size()) * size);
  if (!snapshot) return;
  const SInt32 count = SInt32(objects.size());
  std::memcpy(*snapshot, &count, 4);
  std::memcpy(*snapshot + 4, &size, 2);
  std::memcpy(*snapshot + 6, &snapshotKind, 2);
  SInt32 filled = 0;
  std::vector<UInt8> record(size_t(size), 0);
  for (Handle object : objects) {
    // Clearing the buffer keeps the previous object's value from showing up in the record of an
    // object for which the capture routine writes nothing.
    std::fill(record.begin(), record.end(), UInt8(0));
    if (capture) capture(area, reinterpret_cast<Ptr>(record.data()), object);
    // The id is written after the capture, so it holds whatever the routine did to the first 4
    // bytes.
    const SInt32 id = ObjectId(object);
    std::memcpy(record.data(), &id, 4);
    ++filled;
    PutSnapshotRecord(filled, record.data(), snapshot);
  }
  if (filled == 0) {
    DisposeSnapshot(&snapshot);
    return;
  }
  std::memcpy(*snapshot, &filled, 4);
  SetHandleSize(snapshot, Size(kChartSnapshotHeaderSize) + Size(filled) * size);
  BeginUndo(area, kChartUndoAttributes);
  area->undoData[0] = snapshot;
}

void RestoreSnapshot(ChartArea* area, bool invalidate, Handle snapshot, Handle list) {
  const SInt32 n = SnapshotCount(snapshot);
  if (n == 0) return;
  const SInt16 kind = chart_undo_edits::SnapshotKind(snapshot);
  const SInt16 size = chart_undo_edits::SnapshotSize(snapshot);
  std::vector<UInt8> record(size_t(size), 0);
  // Going from last to first restores a group's members before the group, as they were collected
  // right after it. Each record is written back with the value it replaced, which turns the
  // snapshot into its own opposite for the next call.
  for (SInt32 i = n; i >= 1; --i) {
    GetSnapshotRecord(i, record.data(), snapshot);
    SInt32 id = 0;
    std::memcpy(&id, record.data(), 4);
    Handle object = FindObjectById(area, true, id, list);
    if (!object) continue;  // deleted since the change
    if (invalidate) InvalidateObject(area, object);
    // A record of 4 bytes has no value behind its id, so there is nothing to exchange.
    if (size > 4) chart_undo_edits::SwapValue(area, kind, record.data() + 4, object);
    PutSnapshotRecord(i, record.data(), snapshot);
    MarkObjectChanged(area, object);
    area->linkFlags = SInt32(UInt32(area->linkFlags) | chart_undo_edits::RestoreBits(kind));
    if (invalidate) InvalidateObject(area, object);
  }
  // --- attrs: text blocks took back their heights; their groups follow ---
  if (kind == kChartSnapTextStyle) RefitGroupBounds(area, list);
  // --- end attrs ---
}

// ---- Exchanges

Size PenRecordOf(Handle object) {
  const UInt8 kind = ObjectKind(object);
  if (kind == kChartTextObject) return chartobj::kFramePen;
  if (kind >= kChartRectObject && kind <= kChartLineObject) return chartobj::kPen;
  // Zero means that the object has no pen, and callers must test for it before using the result as
  // an offset.
  return 0;
}

// An object that cannot be filled reports the new value as its old one, so a record that is
// swapped through it stays unchanged.
void SwapFillColor(SInt32 value, SInt32* oldValue, Handle object) {
  const UInt8 kind = ObjectKind(object);
  if (kind == kChartRotatedImageObject) {
    *oldValue = ObjGet32(object, chartobj::kImageColor);
    ObjSet32(object, chartobj::kImageColor, value);
    return;
  }
  if (!chart_undo_edits::Filled(kind)) {
    *oldValue = value;
    return;
  }
  ChartPaint paint = ObjGetPaint(object, chartobj::kFill);
  *oldValue = paint.color;
  paint.color = value;
  ObjSetPaint(object, chartobj::kFill, paint);
}

// As with the colour alone, a kind without a fill hands the given paint back. For a rotated image
// only kind and shade are exchanged, and the image colour is left as it is.
void SwapFillRecord(const ChartPaint& value, ChartPaint* oldValue, Handle object) {
  const UInt8 kind = ObjectKind(object);
  if (kind == kChartRotatedImageObject) {
    // A rotated image keeps a paint kind and a shade of its own.
    ChartPaint old;
    old.kind = ObjGet8(object, chartobj::kImagePaintKind);
    old.SetShade(ObjGet16(object, chartobj::kImageShade));
    ObjSet8(object, chartobj::kImagePaintKind, value.kind);
    ObjSet16(object, chartobj::kImageShade, value.Shade());
    *oldValue = old;
    return;
  }
  if (!chart_undo_edits::Filled(kind)) {
    *oldValue = value;
    return;
  }
  *oldValue = ObjGetPaint(object, chartobj::kFill);
  ObjSetPaint(object, chartobj::kFill, value);
}

// Exchanges one point of a polygon or line with the one in undoParams and does the same with the
// object's centre. For a line, index 0 is the start and any other value the end. A polygon index
// out of range, or another kind of object, changes nothing.
void SwapReshapePoint(ChartArea* area, Handle object) {
  auto& p = area->undoParams;
  ChartDocPoint before;
  ObjectCenter(area, &before, object);
  const UInt8 kind = ObjectKind(object);
  if (kind == kChartPolygonObject) {
    Handle points = ObjectData(object);
    if (p.pointIndex < 0 || p.pointIndex >= ChartPointCount(points)) return;
    const ChartDocPoint old = ChartGetPoint(points, p.pointIndex);
    ChartSetPoint(points, p.pointIndex, p.point);
    p.point = old;
  } else if (kind == kChartLineObject) {
    const Size at = p.pointIndex == 0 ? chartobj::kLineStart : chartobj::kLineEnd;
    const ChartDocPoint old = ObjGetDocPoint(object, at);
    ObjSetDocPoint(object, at, p.point);
    p.point = old;
  } else {
    return;
  }
  RefitDerivedBounds(area, object);
  ChartDocPoint now;
  ObjectCenter(area, &now, object);
  // Changing a point can shift the centre, so the object is moved until its centre is the
  // remembered one. With a remembered h of 500 and a refitted centre at 480, dx is 20. The kept
  // point must move along, from x 900 to 920 for example, or the next exchange would put it in the
  // wrong place relative to the object.
  const SInt32 dx = SInt32(SInt64(p.centerH) - now.x);
  const SInt32 dy = SInt32(SInt64(p.centerV) - now.y);
  OffsetObject(area, dx, dy, object);
  // --- tracking: the point kept moved with the object ---
  p.point.x = SInt32(SInt64(p.point.x) + dx);
  p.point.y = SInt32(SInt64(p.point.y) + dy);
  // --- end tracking ---
  p.centerV = before.y;
  p.centerH = before.x;
}

// Fits the list into the given box and reports the box it had before. An empty list, or a failure
// to make the temporary group, leaves both the objects and current untouched.
void RestoreBounds(ChartArea* area, const ChartDocRect& bounds, ChartDocRect* current,
                   Handle list) {
  const SInt16 n = ObjectArrayCount(list);
  if (n == 0) return;
  if (n == 1) {
    Handle object = ObjectArrayAt(list, 0);
    ObjectBounds(area, current, object);
    SetObjectBounds(area, bounds, object);
    return;
  }
  // Several: a temporary group is resized and thrown away.
  Handle members = list;
  if (ChartHandToHand(&members) != noErr) return;
  Handle group = nullptr;
  if (NewChartObject(area, kChartGroupObject, &group) != noErr) {
    ChartDisposeHandle(&members);
    return;
  }
  // The group gets a copy of the list, so the caller's list is not handed over. The objects
  // themselves are shared, so resizing the group resizes them, and only the shell may be disposed
  // of afterwards.
  SetObjectData(group, members);
  RefitDerivedBounds(area, group);
  ObjectBounds(area, current, group);
  SetObjectBounds(area, bounds, group);
  DisposeGroupShell(area, &group);
}

// Keeps each object's own box for a later resize undo. Call it after BeginUndo, because forgetting
// an earlier resize disposes of undoData[1]. On failure nothing is stored and the error is
// returned.
OSErr RememberObjectBounds(ChartArea* area, Handle list) {
  ChartDisposeHandle(&area->undoData[1]);
  const SInt16 n = ObjectArrayCount(list);
  Handle saved = NewHandleClear(Size(4 + n * sizeof(ChartDocRect)));
  if (!saved) return MemError() != noErr ? MemError() : OSErr(memFullErr);
  const SInt32 count = n;
  std::memcpy(*saved, &count, 4);
  for (SInt16 i = 0; i < n; ++i) {
    ChartDocRect bounds;
    // An empty slot still gets a rectangle, so that entry i goes on matching slot i when
    // SwapObjectBounds reads them.
    if (Handle object = ObjectArrayAt(list, i)) ObjectBounds(area, &bounds, object);
    std::memcpy(*saved + 4 + i * sizeof(ChartDocRect), &bounds, sizeof bounds);
  }
  area->undoData[1] = saved;
  return noErr;
}

// Clears the deleted mark of the marked objects and frees those that are groups, without their
// members. Slots are set to null during the loop and closed up once at the end, so the indexes
// stay valid while it runs.
void ReleaseDeletedShells(ChartArea* area, Handle list) {
  const SInt16 n = ObjectArrayCount(list);
  for (SInt16 i = 0; i < n; ++i) {
    Handle object = ObjectArrayAt(list, i);
    if (!object || !(ObjectMarks(object) & kChartMarkDeleted)) continue;
    SetObjectDeleted(area, false, object);
    if (ObjectKind(object) == kChartGroupObject) {
      DisposeGroupShell(area, &object);
      SetObjectArrayAt(list, i, nullptr);
    }
  }
  CompactObjectArray(area, list);
}

// Pass dispose as true only when this list is the last to hold the marked objects. With false they
// merely leave the list, as when an Add is undone and its record keeps them.
void RemoveDeletedObjects(ChartArea* area, bool dispose, Handle list) {
  const SInt16 n = ObjectArrayCount(list);
  for (SInt16 i = 0; i < n; ++i) {
    Handle object = ObjectArrayAt(list, i);
    if (!object || !(ObjectMarks(object) & kChartMarkDeleted)) continue;
    if (dispose) DisposeChartObject(area, &object);
    SetObjectArrayAt(list, i, nullptr);
  }
  CompactObjectArray(area, list);
}
