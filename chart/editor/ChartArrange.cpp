// Stacking order, grouping and alignment.
//
// The area's list and the publications' lists are reordered in place: a
// stable partition or a rotation of the handles they already hold, so no
// command here needs the list to grow and none can lose an object when
// memory runs short. What is allocated is only what Undo keeps (copies of
// the lists before the change), made before anything moves: without it the
// command runs without undo.
#include "chart/editor/ChartArrange.h"

#include <algorithm>

#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartModifierKeys.h"
#include "chart/editor/ChartAreaPreparation.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartLinks.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartUndoEdits.h"
#include "chart/editor/ChartView.h"
#include "platform/Memory.h"

namespace chart_arrange {
namespace {

bool IsSelected(Handle object) {
  return object != nullptr && (ObjectFlags(object) & kChartObjSelected) != 0;
}

// Entries live at the offset ObjectArrayAt reads them from; the list is
// reordered through SetObjectArrayAt so that the layout stays its own.
void Rotate(Handle list, SInt32 first, SInt32 middle, SInt32 last) {
  // [first, last) becomes [middle, last) then [first, middle).
  auto get = [list](SInt32 i) { return ObjectArrayAt(list, i); };
  auto reverse = [&](SInt32 a, SInt32 b) {
    for (--b; a < b; ++a, --b) {
      Handle x = get(a);
      SetObjectArrayAt(list, a, get(b));
      SetObjectArrayAt(list, b, x);
    }
  };
  reverse(first, middle);
  reverse(middle, last);
  reverse(first, last);
}

// The selected objects of the list moved, in their order, to its end
// (toFront) or start; the others keep theirs. Answers whether anything
// moved.
bool PartitionSelected(Handle list, bool toFront) {
  const SInt32 n = ObjectArrayCount(list);
  bool moved = false;
  // Repeated rotations of runs: quadratic at worst, within 32,700 entries
  // and without any allocation.
  if (toFront) {
    SInt32 end = n;  // [end, n) holds selected objects in order
    while (end > 0 && IsSelected(ObjectArrayAt(list, end - 1))) --end;
    for (SInt32 i = end - 1; i >= 0; --i) {
      if (!IsSelected(ObjectArrayAt(list, i))) continue;
      SInt32 start = i;
      while (start > 0 && IsSelected(ObjectArrayAt(list, start - 1))) --start;
      // [start, i] selected, (i, end) unselected: the run goes up to end.
      Rotate(list, start, i + 1, end);
      end -= i + 1 - start;
      moved = true;
      i = start;
    }
  } else {
    SInt32 begin = 0;  // [0, begin) holds selected objects in order
    while (begin < n && IsSelected(ObjectArrayAt(list, begin))) ++begin;
    for (SInt32 i = begin; i < n; ++i) {
      if (!IsSelected(ObjectArrayAt(list, i))) continue;
      SInt32 last = i;
      while (last + 1 < n && IsSelected(ObjectArrayAt(list, last + 1))) ++last;
      Rotate(list, begin, i, last + 1);
      begin += last + 1 - i;
      moved = true;
      i = last;
    }
  }
  return moved;
}

// The ungroup mark on an object and everything inside it.
void MarkForUngroup(Handle object) {
  if (object == nullptr) return;
  ObjSet8(object, chartobj::kMarks, UInt8(ObjectMarks(object) | kChartMarkUngroup));
  Handle members = ObjectMembers(object);
  for (SInt16 i = 0; i < ObjectArrayCount(members); ++i) MarkForUngroup(ObjectArrayAt(members, i));
}

bool HoldsSelected(Handle list) {
  const SInt16 n = ObjectArrayCount(list);
  for (SInt16 i = 0; i < n; ++i)
    if (IsSelected(ObjectArrayAt(list, i))) return true;
  return false;
}

// Marks the selected objects changed and the change mask's bit 0.
void MarkSelectedChanged(ChartArea* area) {
  const SInt16 n = ObjectArrayCount(area->objects);
  for (SInt16 i = 0; i < n; ++i)
    if (Handle object = ObjectArrayAt(area->objects, i); IsSelected(object))
      SetObjectChanged(area, true, object);
  area->linkFlags |= 1;
}

// The copies Undo keeps: the area's list and that of every publication the
// command will touch (`touches` chooses them). All or none: when one copy
// cannot be made the others are freed and the command runs without undo.
template <typename Touches>
bool MakeUndoCopies(ChartArea* area, Handle* listCopy, Touches touches) {
  *listCopy = area->objects;
  if (ChartHandToHand(listCopy) != noErr) {
    *listCopy = nullptr;
    return false;
  }
  for (Handle link = area->links; link != nullptr; link = PublicationOf(link)->next) {
    ChartPublication* p = PublicationOf(link);
    if (p == nullptr) break;
    if (!touches(p->objects)) continue;
    Handle copy = p->objects;
    if (ChartHandToHand(&copy) != noErr) {
      for (Handle l = area->links; l != nullptr && l != link; l = PublicationOf(l)->next)
        ChartDisposeHandle(&PublicationOf(l)->savedObjects);
      ChartDisposeHandle(listCopy);
      return false;
    }
    PublicationOf(link)->savedObjects = copy;
  }
  return true;
}

// The publications the command touches, each reordered by `apply`, which
// answers whether it changed; a changed one is flagged, an unchanged one
// drops its copy.
template <typename Touches, typename Apply>
void ApplyToPublications(ChartArea* area, Touches touches, Apply apply) {
  for (Handle link = area->links; link != nullptr;) {
    ChartPublication* p = PublicationOf(link);
    if (p == nullptr) break;
    Handle next = p->next;
    if (touches(p->objects)) {
      if (apply(p->objects))
        FlagLink(area, link);
      else
        ChartDisposeHandle(&PublicationOf(link)->savedObjects);
    }
    link = next;
  }
}

bool TouchesToEnd(Handle list) { return ObjectArrayCount(list) > 1 && HoldsSelected(list); }
bool TouchesStep(Handle list) { return ObjectArrayCount(list) > 1; }

// Whether the selected objects of the list already form its end or start.
bool SelectionAtEnd(Handle list, bool toFront) {
  const SInt16 n = ObjectArrayCount(list);
  SInt16 selected = 0;
  for (SInt16 i = 0; i < n; ++i)
    if (IsSelected(ObjectArrayAt(list, i))) ++selected;
  if (selected == 0) return true;
  for (SInt16 k = 0; k < selected; ++k)
    if (!IsSelected(ObjectArrayAt(list, toFront ? n - 1 - k : k))) return false;
  return true;
}

// The object's box as the alignment sees it (the one AlignObjects moves).
ChartDocRect AlignBox(ChartArea* area, Handle object) {
  ChartDocRect box = ObjGetDocRect(object, chartobj::kBounds);
  ObjectDocBox(area, &box, object);
  return box;
}

// The offset that brings the object's point of the modes onto (h, v).
void AlignOffset(ChartArea* area, SInt16 hMode, SInt16 vMode, SInt32 h, SInt32 v, Handle object,
                 SInt64* dx, SInt64* dy) {
  SInt32 ph = 0;
  SInt32 pv = 0;
  AlignReference(hMode, vMode, AlignBox(area, object), &ph, &pv);
  *dx = hMode == kChartAlignNone ? 0 : SInt64(h) - ph;
  *dy = vMode == kChartAlignNone ? 0 : SInt64(v) - pv;
}

bool FitsMoved(ChartArea* area, SInt64 dx, SInt64 dy, Handle object, const ChartDocRect& limits) {
  const ChartDocRect b = AlignBox(area, object);
  // top is the larger y.
  if (SInt64(b.left) + dx < limits.left || SInt64(b.right) + dx > limits.right ||
      SInt64(b.top) + dy > limits.top || SInt64(b.bottom) + dy < limits.bottom)
    return false;
  if (Handle members = ObjectMembers(object)) {
    const SInt16 n = ObjectArrayCount(members);
    for (SInt16 i = 0; i < n; ++i)
      if (Handle m = ObjectArrayAt(members, i); m && !FitsMoved(area, dx, dy, m, limits))
        return false;
  }
  return true;
}

}  // namespace
}  // namespace chart_arrange

bool StepSelectedForward(ChartArea*, bool testOnly, Handle list) {
  using namespace chart_arrange;
  const SInt32 n = ObjectArrayCount(list);
  bool moved = false;
  // From the end: an unselected object above a run of selected ones goes
  // below the run; each object moves one place at most.
  for (SInt32 i = n - 1; i > 0;) {
    if (!IsSelected(ObjectArrayAt(list, i)) && IsSelected(ObjectArrayAt(list, i - 1))) {
      if (testOnly) return true;
      SInt32 start = i - 1;
      while (start > 0 && IsSelected(ObjectArrayAt(list, start - 1))) --start;
      Rotate(list, start, i, i + 1);
      moved = true;
      i = start - 1;
    } else {
      --i;
    }
  }
  return moved;
}

bool StepSelectedBackward(ChartArea*, bool testOnly, Handle list) {
  using namespace chart_arrange;
  const SInt32 n = ObjectArrayCount(list);
  bool moved = false;
  for (SInt32 i = 0; i + 1 < n;) {
    if (!IsSelected(ObjectArrayAt(list, i)) && IsSelected(ObjectArrayAt(list, i + 1))) {
      if (testOnly) return true;
      SInt32 last = i + 1;
      while (last + 1 < n && IsSelected(ObjectArrayAt(list, last + 1))) ++last;
      Rotate(list, i, i + 1, last + 1);
      moved = true;
      i = last + 1;
    } else {
      ++i;
    }
  }
  return moved;
}

OSErr ArrangeToEnd(ChartArea* area, bool toFront) {
  using namespace chart_arrange;
  if (area == nullptr || area->objects == nullptr) return noErr;
  if (SelectionAtEnd(area->objects, toFront)) return noErr;
  MarkAreaDirty(area);
  ForgetUndo(area);
  InvalidateObject(area, area->selection);
  MarkSelectedChanged(area);
  Handle copy = nullptr;
  const bool undoable = MakeUndoCopies(area, &copy, TouchesToEnd);
  if (undoable) RememberSelection(area);
  (void)PartitionSelected(area->objects, toFront);
  ApplyToPublications(area, TouchesToEnd,
                      [toFront](Handle list) { return PartitionSelected(list, toFront); });
  if (undoable) {
    BeginUndo(area, kChartUndoFrontBack);
    area->undo.record = copy;
    area->undoParams.flag = toFront ? 1 : 0;
  }
  return noErr;
}

void ArrangeOneStep(ChartArea* area, bool forward) {
  using namespace chart_arrange;
  if (area == nullptr || area->objects == nullptr) return;
  auto step = [area, forward](bool testOnly, Handle list) {
    return forward ? StepSelectedForward(area, testOnly, list)
                   : StepSelectedBackward(area, testOnly, list);
  };
  if (!step(true, area->objects)) return;
  MarkAreaDirty(area);
  ForgetUndo(area);
  InvalidateObject(area, area->selection);
  MarkSelectedChanged(area);
  Handle copy = nullptr;
  const bool undoable = MakeUndoCopies(area, &copy, TouchesStep);
  if (undoable) RememberSelection(area);
  (void)step(false, area->objects);
  ApplyToPublications(area, TouchesStep, [&](Handle list) { return step(false, list); });
  if (undoable) {
    BeginUndo(area, kChartUndoForwardBackward);
    area->undo.record = copy;
    area->undoParams.flag = forward ? 1 : 0;
  }
}

OSErr GroupSelection(ChartArea* area) {
  using namespace chart_arrange;
  if (area == nullptr || area->objects == nullptr || area->selection == nullptr) return noErr;
  Handle members = ObjectMembers(area->selection);
  if (ObjectArrayCount(members) < 2) return noErr;
  // What Undo keeps and the new selection's shell come first: once the list
  // changes nothing may fail.
  Handle copy = area->objects;
  const bool undoable = ChartHandToHand(&copy) == noErr;
  if (!undoable) copy = nullptr;
  Handle shellList = nullptr;
  if (const OSErr err = NewObjectArray(area, 1, &shellList); err != noErr) {
    ChartDisposeHandle(&copy);
    return err;
  }
  Handle shell = nullptr;
  if (const OSErr err = NewChartObject(area, kChartGroupObject, &shell); err != noErr) {
    ChartDisposeHandle(&copy);
    ChartDisposeHandle(&shellList);
    return err;
  }
  MarkAreaDirty(area);
  ForgetUndo(area);
  Handle group = area->selection;
  area->selection = nullptr;
  SetObjectId(area, ++area->nextObjectId, group);
  if (undoable) RememberSelection(area);
  // The group takes the place of the backmost member; the others go.
  const SInt16 n = ObjectArrayCount(area->objects);
  SInt16 out = 0;
  bool placed = false;
  bool between = false;  // unselected objects lay between members
  SInt16 firstPlace = -1;
  SInt16 lastPlace = -1;
  for (SInt16 i = 0; i < n; ++i) {
    Handle object = ObjectArrayAt(area->objects, i);
    if (IsSelected(object)) {
      if (firstPlace < 0) firstPlace = i;
      lastPlace = i;
      if (!placed) SetObjectArrayAt(area->objects, out++, group);
      placed = true;
      continue;
    }
    SetObjectArrayAt(area->objects, out++, object);
  }
  for (SInt16 i = firstPlace + 1; i < lastPlace; ++i)
    if (!IsSelected(ObjectArrayAt(copy ? copy : area->objects, i))) between = true;
  (void)SetObjectArrayCount(area, out, area->objects);  // shrinking
  const SInt16 m = ObjectArrayCount(members);
  if (between || copy == nullptr) {
    InvalidateObject(area, group);
  } else {
    DrawListHandles(area, members);
  }
  for (SInt16 i = 0; i < m; ++i) SetObjectSelected(area, false, ObjectArrayAt(members, i));
  SetObjectSelected(area, true, group);
  RefitDerivedBounds(area, group);
  if (!between && copy != nullptr) ToggleObjectHandles(area, group);
  // The new selection: the group alone.
  SetObjectArrayAt(shellList, 0, group);
  SetObjectData(shell, shellList);
  RefitDerivedBounds(area, shell);
  ChartSetSelectionObject(area, shell);
  SetObjectChanged(area, true, group);
  area->linkFlags |= 1;
  if (undoable) {
    BeginUndo(area, kChartUndoGroup);
    area->undo.record = copy;
    // Until the record is discarded the group is the record's: Undo
    // dissolves the shell, ForgetUndo clears the mark.
    ObjSet8(group, chartobj::kMarks, UInt8(ObjectMarks(group) | kChartMarkDeleted));
  }
  return noErr;
}

void CountUngroupedObjects(ChartArea* area, bool* found, bool* none, SInt32* total) {
  using namespace chart_arrange;
  bool anyGroup = false;
  bool anyMark = false;
  SInt32 count = 0;
  const SInt16 n = ObjectArrayCount(area ? area->objects : nullptr);
  for (SInt16 i = 0; i < n; ++i) {
    Handle object = ObjectArrayAt(area->objects, i);
    if (object == nullptr) continue;
    const bool marked = (ObjectMarks(object) & kChartMarkUngroup) != 0;
    anyMark = anyMark || marked;
    if (marked && ObjectKind(object) == kChartGroupObject) {
      anyGroup = true;
      count += ObjectArrayCount(ObjectMembers(object));
    } else {
      ++count;
    }
  }
  if (found) *found = anyGroup;
  if (none) *none = !anyMark;
  if (total) *total = count;
}

OSErr SpliceGroups(ChartArea* area, bool selectMembers, bool keepForUndo, Handle* newList) {
  using namespace chart_arrange;
  *newList = nullptr;
  if (area == nullptr) return paramErr;
  bool found = false;
  SInt32 total = 0;
  CountUngroupedObjects(area, &found, nullptr, &total);
  if (total > kChartMaxObjects) return kChartTooManyObjects;
  Handle list = nullptr;
  if (const OSErr err = NewObjectArray(area, total, &list); err != noErr) return err;
  // The publications get their new lists too before anything changes.
  struct Pending {
    Handle link;
    Handle list;
  };
  SInt32 links = 0;
  for (Handle l = area->links; l != nullptr && PublicationOf(l); l = PublicationOf(l)->next)
    ++links;
  Handle pending = NewHandleClear(Size(links) * Size(sizeof(Pending)));
  if (pending == nullptr) {
    ChartDisposeHandle(&list);
    return memFullErr;
  }
  SInt32 k = 0;
  OSErr err = noErr;
  for (Handle l = area->links; l != nullptr && PublicationOf(l); l = PublicationOf(l)->next, ++k) {
    Handle objects = PublicationOf(l)->objects;
    SInt32 count = 0;
    bool holds = false;
    for (SInt16 i = 0; i < ObjectArrayCount(objects); ++i) {
      Handle o = ObjectArrayAt(objects, i);
      if (o && ObjectKind(o) == kChartGroupObject && (ObjectMarks(o) & kChartMarkUngroup)) {
        holds = true;
        count += ObjectArrayCount(ObjectMembers(o));
      } else {
        ++count;
      }
    }
    if (!holds) continue;
    Handle made = nullptr;
    if (count > kChartMaxObjects) err = kChartTooManyObjects;
    if (err == noErr) err = NewObjectArray(area, count, &made);
    if (err != noErr) break;
    reinterpret_cast<Pending*>(*pending)[k] = {l, made};
  }
  if (err != noErr) {
    for (SInt32 j = 0; j < links; ++j)
      ChartDisposeHandle(&reinterpret_cast<Pending*>(*pending)[j].list);
    DisposeHandle(pending);
    ChartDisposeHandle(&list);
    return err;
  }
  auto splice = [](Handle from, Handle to) {
    SInt32 out = 0;
    for (SInt16 i = 0; i < ObjectArrayCount(from); ++i) {
      Handle o = ObjectArrayAt(from, i);
      if (o && ObjectKind(o) == kChartGroupObject && (ObjectMarks(o) & kChartMarkUngroup)) {
        Handle members = ObjectMembers(o);
        for (SInt16 j = 0; j < ObjectArrayCount(members); ++j)
          SetObjectArrayAt(to, out++, ObjectArrayAt(members, j));
      } else {
        SetObjectArrayAt(to, out++, o);
      }
    }
  };
  for (SInt32 j = 0; j < links; ++j) {
    Pending p = reinterpret_cast<Pending*>(*pending)[j];
    if (p.list == nullptr) continue;
    splice(PublicationOf(p.link)->objects, p.list);
    ChartPublication* pub = PublicationOf(p.link);
    if (keepForUndo) {
      ChartDisposeHandle(&pub->savedObjects);
      pub->savedObjects = pub->objects;
    } else {
      ChartDisposeHandle(&pub->objects);
    }
    pub->objects = p.list;
    FlagLink(area, p.link);
  }
  DisposeHandle(pending);
  splice(area->objects, list);
  for (SInt16 i = 0; i < ObjectArrayCount(area->objects); ++i) {
    Handle o = ObjectArrayAt(area->objects, i);
    if (!(o && ObjectKind(o) == kChartGroupObject && (ObjectMarks(o) & kChartMarkUngroup)))
      continue;
    Handle members = ObjectMembers(o);
    const bool selected = IsSelected(o);
    if (selected) ToggleObjectHandles(area, o);
    for (SInt16 j = 0; j < ObjectArrayCount(members); ++j) {
      Handle m = ObjectArrayAt(members, j);
      SetObjectSelected(area, selectMembers && selected, m);
      if (selectMembers && selected) ToggleObjectHandles(area, m);
    }
    SetObjectSelected(area, false, o);
    if (keepForUndo) {
      ObjSet8(o, chartobj::kMarks, UInt8(ObjectMarks(o) | kChartMarkDeleted));
    } else {
      Handle shell = o;
      DisposeGroupShell(area, &shell);
      SetObjectArrayAt(area->objects, i, nullptr);
    }
  }
  *newList = list;
  return noErr;
}

OSErr UngroupSelection(ChartArea* area) {
  using namespace chart_arrange;
  if (area == nullptr || area->objects == nullptr) return noErr;
  ForgetUndo(area);
  // The mark on the selected objects and everything inside them.
  const SInt16 n = ObjectArrayCount(area->objects);
  for (SInt16 i = 0; i < n; ++i) {
    Handle object = ObjectArrayAt(area->objects, i);
    if (!IsSelected(object)) continue;
    MarkForUngroup(object);
  }
  bool found = false;
  SInt32 total = 0;
  CountUngroupedObjects(area, &found, nullptr, &total);
  OSErr err = noErr;
  if (found && total <= kChartMaxObjects) {
    // The record remembers the selection of the list as it is now.
    BeginUndo(area, kChartUndoUngroup);
    Handle list = nullptr;
    err = SpliceGroups(area, true, true, &list);
    if (err != noErr) {
      ForgetUndo(area);
    } else {
      MarkAreaDirty(area);
      area->undo.record = area->objects;
      area->objects = list;
      RebuildSelection(area);
      SetObjectsChanged(area, true, ChartSelectionList(area));
      InvalidateObject(area, area->selection);
      area->linkFlags |= 1;
    }
  }
  SetObjectsMarked(area, false, area->objects);
  if (area->undo.kind == kChartUndoUngroup) SetObjectsMarked(area, false, area->undo.record);
  return err;
}

void AlignmentPoint(ChartArea* area, SInt16 hMode, SInt16 vMode, SInt32* h, SInt32* v) {
  using namespace chart_arrange;
  *h = 0;
  *v = 0;
  if (area == nullptr || area->selection == nullptr) return;
  AlignReference(hMode, vMode, AlignBox(area, area->selection), h, v);
}

bool AlignmentFits(ChartArea* area, SInt16 hMode, SInt16 vMode, SInt32 h, SInt32 v, Handle list,
                   const ChartDocRect& bounds) {
  using namespace chart_arrange;
  for (SInt16 i = SInt16(ObjectArrayCount(list) - 1); i >= 0; --i) {
    Handle object = ObjectArrayAt(list, i);
    if (object == nullptr) continue;
    SInt64 dx = 0;
    SInt64 dy = 0;
    AlignOffset(area, hMode, vMode, h, v, object, &dx, &dy);
    if (!FitsMoved(area, dx, dy, object, bounds)) return false;
  }
  return true;
}

OSErr AlignSelection(ChartArea* area, SInt16 hMode, SInt16 vMode, SInt32 h, SInt32 v) {
  using namespace chart_arrange;
  if (area == nullptr || area->selection == nullptr) return noErr;
  Handle list = ChartSelectionList(area);
  if (!AlignmentFits(area, hMode, vMode, h, v, list, area->docBounds)) return kChartOutsideDocument;
  TakeAttributeSnapshot(area, kChartSnapPosition, false, 0x1FF,
                        SnapshotCaptureFor(kChartSnapPosition), list);
  InvalidateObject(area, area->selection);
  // A mode of none leaves that axis alone whatever the point says.
  const UInt32 bits = AlignObjects(area, hMode, vMode, hMode == kChartAlignNone ? 0 : h,
                                   vMode == kChartAlignNone ? 0 : v, list);
  const bool moved = bits != 0;
  if (moved) {
    area->linkFlags = SInt32(UInt32(area->linkFlags) | bits);
    MarkAreaDirty(area);
    UpdateSelectionBounds(area);
    InvalidateObject(area, area->selection);
  } else {
    ForgetUndo(area);
  }
  return noErr;
}

void UngroupAll(ChartArea* area) {
  using namespace chart_arrange;
  if (area == nullptr || area->selection == nullptr || area->objects == nullptr) return;
  ForgetUndo(area);
  MarkAreaDirty(area);
  for (SInt16 i = 0; i < ObjectArrayCount(area->objects); ++i)
    if (Handle object = ObjectArrayAt(area->objects, i); IsSelected(object)) MarkForUngroup(object);
  for (SInt32 pass = 0; pass < 32767; ++pass) {
    bool found = false;
    SInt32 total = 0;
    CountUngroupedObjects(area, &found, nullptr, &total);
    if (!found || total > kChartMaxObjects) break;
    Handle list = nullptr;
    if (SpliceGroups(area, true, false, &list) != noErr) break;
    ChartDisposeHandle(&area->objects);
    area->objects = list;
  }
  RebuildSelection(area);
  SetObjectsChanged(area, true, ChartSelectionList(area));
  InvalidateObject(area, area->selection);
  area->linkFlags |= 1;
  SetObjectsMarked(area, false, area->objects);
}

OSErr ArrangeMenuCommand(ChartArea* area, SInt16 item) {
  using namespace chart_arrange;
  if (area == nullptr || area->selection == nullptr ||
      ObjectArrayCount(ChartSelectionList(area)) == 0)
    return noErr;
  switch (item) {
    case 1: return ArrangeToEnd(area, true);
    case 2: return ArrangeToEnd(area, false);
    case 3: ArrangeOneStep(area, true); return noErr;
    case 4: ArrangeOneStep(area, false); return noErr;
    case 6: return kChartDialogCancelled;
    case 8: return GroupSelection(area);
    case 9:
      if (ChartOptionKeyDown()) {
        UngroupAll(area);
        return noErr;
      }
      return UngroupSelection(area);
    default: return noErr;
  }
}
