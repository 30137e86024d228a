/*
 * Moves the bounds of cell blocks when columns or rows come and go, and adds or subtracts blocks
 * on a list whose elements do not overlap. Adding and subtracting walk the list, settle an element
 * that meets the block, and hand the leftover pieces back to the same methods. Such a nested call
 * can rewrite the list and delete elements, so a walk returns once it has made one. Piece bounds
 * are worked out in 64 bits, and empty pieces are dropped on the way.
 */
#include "framework/ui/controls/cells/VCellRange.h"

#include <algorithm>

namespace {

using RangeNode = VChainNode<VObject*>;

VCellRange* RangeAtNode(RangeNode* node) { return static_cast<VCellRange*>(node->element); }

// A range from 64-bit bounds; one that cannot be a block of the sheet (a
// bound below 1 or above the last number, or inverted) comes back empty so
// the callers can skip it.
VCellRange RangePiece(SInt64 firstColumn, SInt64 firstRow, SInt64 lastColumn, SInt64 lastRow) {
  // Callers take an edge plus or minus one without checking it. The piece left of a block starting
  // in column 1 would end in column 0, and the piece right of one ending at kToTheEnd would start
  // at 2147483648; both come out inverted and so empty.
  if (firstColumn < 1 || firstRow < 1 || lastColumn > VCellRange::kToTheEnd ||
      lastRow > VCellRange::kToTheEnd || lastColumn < firstColumn || lastRow < firstRow)
    return VCellRange();
  return VCellRange(SInt32(firstColumn), SInt32(firstRow), SInt32(lastColumn), SInt32(lastRow));
}

// The deletion shift on one axis: first and last are the range's bounds.
void ShiftRangeForRemoval(SInt32* first, SInt32* last, SInt32 position, SInt32 count) {
  const SInt64 end = SInt64(position) + count;
  const bool open = *last == VCellRange::kToTheEnd;
  if (*first >= end) {
    *first -= count;
    if (!open) *last -= count;
  } else if (*first >= position) {
    // The first bound was deleted; cells behind the stretch, if there are some, close up to
    // position. Deleting 2 from position 3 gives end 5, so 4..8 becomes 3..6, while 3..4 becomes
    // empty.
    if (*last >= end) {
      *first = position;
      if (!open) *last -= count;
    } else {
      *first = *last = 0;
    }
  } else if (!open) {
    // With that same deletion 1..8 becomes 1..6, and 1..3, which loses its tail, becomes 1..2.
    if (*last >= end)
      *last -= count;
    else if (*last >= position)
      *last = position - 1;
  }
}

// The insertion shift on one axis, carried in 64 bits: a last bound pushed
// past the last number is held at it; a range whose first bound is pushed
// past it has left the sheet and becomes empty.
void ShiftRangeForInsertion(SInt32* first, SInt32* last, SInt32 position, SInt32 count) {
  const bool open = *last == VCellRange::kToTheEnd;
  auto grown = [count](SInt32 v) {
    return SInt32(std::min<SInt64>(SInt64(v) + count, VCellRange::kToTheEnd));
  };
  // An insertion at the first bound pushes the whole range along, one further in stretches it:
  // inserting 2 at 3 turns 3..4 into 5..6 and 1..3 into 1..5.
  if (*first >= position) {
    if (SInt64(*first) + count > VCellRange::kToTheEnd) {
      // Every cell of the range moved past the sheet's end.
      *first = *last = 0;
      return;
    }
    *first = grown(*first);
    if (!open) *last = grown(*last);
  } else if (position <= *last && !open) {
    *last = grown(*last);
  }
}

void AddRangePiece(const VCellRange& piece, VCellRangeList* list) {
  if (!piece.IsEmpty()) piece.AddToList(list);
}

void SubtractRangePiece(const VCellRange& piece, VCellRangeList* list) {
  if (!piece.IsEmpty()) piece.SubtractFromList(list);
}

// Bypasses the merging of AddToList, so the parts of a split element stay separate and in the
// order given.
void AppendRangePiece(const VCellRange& piece, VCellRangeList* list) {
  if (!piece.IsEmpty()) list->Add(new VCellRange(piece));
}

}  // namespace

void VCellRange::IntersectWith(const VCellRange& other) {
  fFirstColumn = std::max(fFirstColumn, other.fFirstColumn);
  fFirstRow = std::max(fFirstRow, other.fFirstRow);
  fLastColumn = std::min(fLastColumn, other.fLastColumn);
  fLastRow = std::min(fLastRow, other.fLastRow);
  // Crossed bounds mean no common cell. Zeroing all four makes the result equal to a default-built
  // range, not merely empty.
  if (fLastColumn < fFirstColumn || fLastRow < fFirstRow) SetBounds(0, 0, 0, 0);
}

void VCellRange::RemoveColumns(SInt32 position, SInt32 count) {
  ShiftRangeForRemoval(&fFirstColumn, &fLastColumn, position, count);
}

void VCellRange::RemoveRows(SInt32 position, SInt32 count) {
  ShiftRangeForRemoval(&fFirstRow, &fLastRow, position, count);
}

void VCellRange::InsertColumns(SInt32 position, SInt32 count) {
  ShiftRangeForInsertion(&fFirstColumn, &fLastColumn, position, count);
}

void VCellRange::InsertRows(SInt32 position, SInt32 count) {
  ShiftRangeForInsertion(&fFirstRow, &fLastRow, position, count);
}

void VCellRange::AddToList(VCellRangeList* list) const {
  const VCellRange& r = *this;
  // Elements this range holds whole go first: the range replaces them.
  for (RangeNode* node = list->GetFirstNode(); node;) {
    RangeNode* next = node->next;
    if (r.Contains(*RangeAtNode(node))) list->Remove(node->element, false);
    node = next;
  }
  for (RangeNode* node = list->GetFirstNode(); node; node = node->next) {
    VCellRange* e = RangeAtNode(node);
    if (e->Contains(r)) return;
    const bool sameRows = e->fFirstRow == r.fFirstRow && e->fLastRow == r.fLastRow;
    const bool sameColumns = e->fFirstColumn == r.fFirstColumn && e->fLastColumn == r.fLastColumn;
    // Touching is enough: columns 1..2 and 3..4 qualify, since 3 <= 2 + 1.
    if (sameRows && SInt64(r.fFirstColumn) <= SInt64(e->fLastColumn) + 1 &&
        SInt64(r.fLastColumn) >= SInt64(e->fFirstColumn) - 1) {
      // Neighbours in a row merge; adding the merged block again completes a
      // chain of merges.
      e->fFirstColumn = std::min(e->fFirstColumn, r.fFirstColumn);
      e->fLastColumn = std::max(e->fLastColumn, r.fLastColumn);
      // e has to leave the list, kept alive by the flag, before it is added again; otherwise the
      // first loop of the nested call would find e inside itself and delete it. The nested call
      // stores no more than a copy, so e is deleted here.
      list->Remove(e, true);
      e->AddToList(list);
      delete e;
      return;
    }
    if (sameColumns && SInt64(r.fFirstRow) <= SInt64(e->fLastRow) + 1 &&
        SInt64(r.fLastRow) >= SInt64(e->fFirstRow) - 1) {
      e->fFirstRow = std::min(e->fFirstRow, r.fFirstRow);
      e->fLastRow = std::max(e->fLastRow, r.fLastRow);
      list->Remove(e, true);
      e->AddToList(list);
      delete e;
      return;
    }
    if (e->IsDisjointFrom(r)) continue;
    // e covers r's rows without containing r, so r sticks out on one side. For e (1,1,4,4) and r
    // (3,2,6,3) the part to add is (5,2,6,3).
    if (e->fFirstRow <= r.fFirstRow && r.fLastRow <= e->fLastRow &&
        (e->fFirstColumn <= r.fFirstColumn || r.fLastColumn <= e->fLastColumn)) {
      VCellRange side(r);
      if (e->fLastColumn < r.fLastColumn)
        side.fFirstColumn = e->fLastColumn + 1;
      else
        side.fLastColumn = e->fFirstColumn - 1;
      AddRangePiece(side, list);
      return;
    }
    if (e->fFirstColumn <= r.fFirstColumn && r.fLastColumn <= e->fLastColumn &&
        (e->fFirstRow <= r.fFirstRow || r.fLastRow <= e->fLastRow)) {
      VCellRange side(r);
      if (e->fLastRow < r.fLastRow)
        side.fFirstRow = e->fLastRow + 1;
      else
        side.fLastRow = e->fFirstRow - 1;
      AddRangePiece(side, list);
      return;
    }
    // Overlapping on both axes or passing through: the pieces of r around
    // e, which may overlap one another; their own adds sort that out.
    const VCellRange saved(*e);
    if (r.fFirstColumn < saved.fFirstColumn)
      AddRangePiece(
          RangePiece(r.fFirstColumn, r.fFirstRow, SInt64(saved.fFirstColumn) - 1, r.fLastRow),
          list);
    if (r.fFirstRow < saved.fFirstRow)
      AddRangePiece(
          RangePiece(r.fFirstColumn, r.fFirstRow, r.fLastColumn, SInt64(saved.fFirstRow) - 1),
          list);
    if (saved.fLastColumn < r.fLastColumn)
      AddRangePiece(
          RangePiece(SInt64(saved.fLastColumn) + 1, r.fFirstRow, r.fLastColumn, r.fLastRow), list);
    if (saved.fLastRow < r.fLastRow)
      AddRangePiece(
          RangePiece(r.fFirstColumn, SInt64(saved.fLastRow) + 1, r.fLastColumn, r.fLastRow), list);
    return;
  }
  list->Add(new VCellRange(r));
}

void VCellRange::SubtractFromList(VCellRangeList* list) const {
  VCellRange s(*this);
  RangeNode* previous = nullptr;
  for (RangeNode* node = list->GetFirstNode(); node && !s.IsEmpty();) {
    VCellRange* e = RangeAtNode(node);
    if (s.Contains(*e)) {
      const VCellRange taken(*e);
      list->Remove(e, true);
      // Other elements may still hold cells of s, so the four pieces around e are subtracted in
      // turn. Left and right take the full height, above and below just e's columns, so they do
      // not overlap.
      SubtractRangePiece(
          RangePiece(s.fFirstColumn, s.fFirstRow, SInt64(taken.fFirstColumn) - 1, s.fLastRow),
          list);
      SubtractRangePiece(RangePiece(taken.fFirstColumn, s.fFirstRow, taken.fLastColumn,
                                    SInt64(taken.fFirstRow) - 1),
                         list);
      SubtractRangePiece(
          RangePiece(taken.fFirstColumn, SInt64(taken.fLastRow) + 1, taken.fLastColumn, s.fLastRow),
          list);
      SubtractRangePiece(
          RangePiece(SInt64(taken.fLastColumn) + 1, s.fFirstRow, s.fLastColumn, s.fLastRow), list);
      delete e;
      return;
    }
    if (e->Contains(s)) {
      // The list is disjoint, so no other element holds a cell of s and the walk can end here.
      // Taking (2,2,2,2) from (1,1,3,3) appends (1,1,1,3), (2,1,2,1), (2,3,2,3) and (3,1,3,3).
      list->Remove(e, true);
      AppendRangePiece(
          RangePiece(e->fFirstColumn, e->fFirstRow, SInt64(s.fFirstColumn) - 1, e->fLastRow), list);
      AppendRangePiece(
          RangePiece(s.fFirstColumn, e->fFirstRow, s.fLastColumn, SInt64(s.fFirstRow) - 1), list);
      AppendRangePiece(
          RangePiece(s.fFirstColumn, SInt64(s.fLastRow) + 1, s.fLastColumn, e->fLastRow), list);
      AppendRangePiece(
          RangePiece(SInt64(s.fLastColumn) + 1, e->fFirstRow, e->fLastColumn, e->fLastRow), list);
      delete e;
      return;
    }
    if (e->IsDisjointFrom(s)) {
      previous = node;
      node = node->next;
      continue;
    }
    const bool sameRows = e->fFirstRow == s.fFirstRow && e->fLastRow == s.fLastRow;
    const bool sameColumns = e->fFirstColumn == s.fFirstColumn && e->fLastColumn == s.fLastColumn;
    if (sameRows || sameColumns) {
      // The part of e inside s is cut off; s keeps what is still to go.
      SInt32& sFirst = sameRows ? s.fFirstColumn : s.fFirstRow;
      SInt32& sLast = sameRows ? s.fLastColumn : s.fLastRow;
      SInt32& eFirst = sameRows ? e->fFirstColumn : e->fFirstRow;
      SInt32& eLast = sameRows ? e->fLastColumn : e->fLastRow;
      // Neither block contains the other, so they overlap at one end. With e on columns 3..5 and s
      // on 1..4, s shrinks to 1..2 and e to 5..5. e is changed in place and keeps its position in
      // the list.
      if (sFirst < eFirst) {
        const SInt32 oldLast = sLast;
        sLast = eFirst - 1;
        eFirst = oldLast + 1;
      } else {
        const SInt32 oldFirst = sFirst;
        sFirst = eLast + 1;
        eLast = oldFirst - 1;
      }
      if (!e->IsEmpty()) {
        previous = node;
        node = node->next;
      } else {
        list->Remove(e, false);
        node = previous ? previous->next : list->GetFirstNode();
      }
      continue;
    }
    VCellRange inside(s);
    inside.IntersectWith(*e);
    // Splits e and deletes it, so e must not be used below. For e (1,1,3,3) and s (2,2,5,5) the
    // common part is (2,2,3,3); the pieces of s around it are then taken from the remaining
    // elements.
    SubtractRangePiece(inside, list);
    SubtractRangePiece(
        RangePiece(s.fFirstColumn, s.fFirstRow, SInt64(inside.fFirstColumn) - 1, s.fLastRow), list);
    SubtractRangePiece(RangePiece(inside.fFirstColumn, s.fFirstRow, inside.fLastColumn,
                                  SInt64(inside.fFirstRow) - 1),
                       list);
    SubtractRangePiece(RangePiece(inside.fFirstColumn, SInt64(inside.fLastRow) + 1,
                                  inside.fLastColumn, s.fLastRow),
                       list);
    SubtractRangePiece(
        RangePiece(SInt64(inside.fLastColumn) + 1, s.fFirstRow, s.fLastColumn, s.fLastRow), list);
    return;
  }
}
