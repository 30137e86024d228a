// VCellSizeIndex: the cumulative index of one axis of a cell view, kept
// beside its records (VCellColumn.h) so positions and lookups cost
// logarithmic time however many columns or rows carry a size of their own.
//
// The geometry of an axis is defined by walking its records in index order:
// a hidden record adds 0 and counts as an explicit size, a visible one with
// size -1 counts as a default, any other adds its size (zoomed: sum =
// truncate(sum + zoom x size), record by record); a column's position is the
// explicit sum below it plus the default size for every other column below
// it. The index holds, per record in index order, the sum and the count of
// explicit sizes below it, so that walk becomes a binary search; zoomed sums
// are made in the same order with the same truncations, so the answers are
// those of the walk to the pixel.
//
// The view marks the index stale on every change of a record, insertion and
// deletion; the next query rebuilds it from the records. All sums are 64-bit.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

class VIndexedList;
class VObject;

class VCellSizeIndex {
 public:
  // What a record says about its size: -1 for the default; hidden.
  using SizeOf = void (*)(VObject* record, SInt16* size, bool* visible);

  explicit VCellSizeIndex(SizeOf sizeOf) : fSizeOf(sizeOf) {}

  void MarkStale() { fStale = true; }

  // The left (top) edge of number n >= 1, the default size d being given in
  // the same unit (zoomed or not). Not clamped.
  SInt64 Position(const VIndexedList& records, SInt32 n, bool zoomed, double zoom, SInt64 d);
  // The number whose span [position, position + size) holds x >= 0, or 0
  // when none does (x past the last record with d = 0). Not checked against
  // the count.
  SInt64 NumberAt(const VIndexedList& records, SInt64 x, bool zoomed, double zoom, SInt64 d);

 private:
  void Refresh(const VIndexedList& records, bool zoomed, double zoom);
  const std::vector<SInt64>& Sums(bool zoomed) const { return zoomed ? fZoomedSums : fSums; }

  SizeOf fSizeOf;
  bool fStale = true;
  bool fZoomedStale = true;
  double fZoomedFor = 0;
  // Per record k in index order: its number, its size (-1: default, -2:
  // hidden). fSums[k] and fExplicit[k] are the explicit sum and count below
  // record k; one more element each holds the totals.
  std::vector<SInt32> fNumbers;
  std::vector<SInt16> fSizes;
  std::vector<SInt64> fSums;
  std::vector<SInt64> fZoomedSums;
  std::vector<SInt32> fExplicit;
};
