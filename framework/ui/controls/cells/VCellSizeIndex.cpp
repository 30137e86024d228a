/*
 * Turns a column or row number into its edge, and a position into the number covering it, by
 * binary search over running sums of the records' own sizes. Both queries refresh the sums first.
 * The caller supplies the default size each time, so a change of the default alone needs no
 * rebuild.
 */
#include "framework/ui/controls/cells/VCellSizeIndex.h"

#include <algorithm>

#include "framework/core/VIndexedList.h"

namespace {

constexpr SInt16 kCellIndexDefaultSize = -1;
constexpr SInt16 kCellIndexHiddenSize = -2;

}  // namespace

void VCellSizeIndex::Refresh(const VIndexedList& records, bool zoomed, double zoom) {
  if (fStale) {
    fNumbers.clear();
    fSizes.clear();
    fSums.assign(1, 0);
    fExplicit.assign(1, 0);
    VIndexedIterator it(const_cast<VIndexedList*>(&records));
    SInt64 sum = 0;
    SInt32 explicitCount = 0;
    while (VObject* record = it.Next()) {
      SInt16 size = kCellIndexDefaultSize;
      bool visible = true;
      fSizeOf(record, &size, &visible);
      if (!visible) {
        size = kCellIndexHiddenSize;
        ++explicitCount;
      } else if (size != kCellIndexDefaultSize) {
        sum += size;
        ++explicitCount;
      }
      fNumbers.push_back(it.GetIndex());
      fSizes.push_back(size);
      fSums.push_back(sum);
      fExplicit.push_back(explicitCount);
    }
    fStale = false;
    fZoomedStale = true;
  }
  // The zoomed sums are made on demand and kept until the records or the zoom change.
  if (zoomed && (fZoomedStale || fZoomedFor != zoom)) {
    fZoomedSums.assign(1, 0);
    SInt64 sum = 0;
    for (SInt16 size : fSizes) {
      // The fraction goes at every step: at zoom 1.5 two sizes of 5 give 7, then 7 + 7.5 = 14.
      if (size >= 0) sum = SInt64(double(sum) + zoom * size);
      fZoomedSums.push_back(sum);
    }
    fZoomedStale = false;
    fZoomedFor = zoom;
  }
}

SInt64 VCellSizeIndex::Position(const VIndexedList& records, SInt32 n, bool zoomed, double zoom,
                                SInt64 d) {
  Refresh(records, zoomed, zoom);
  const size_t below =
      size_t(std::lower_bound(fNumbers.begin(), fNumbers.end(), n) - fNumbers.begin());
  // With number 3 at size 50 and a default of 80, number 5 starts at 50 + (5 - 1 - 1) x 80 = 290.
  return Sums(zoomed)[below] + (SInt64(n) - 1 - fExplicit[below]) * d;
}

SInt64 VCellSizeIndex::NumberAt(const VIndexedList& records, SInt64 x, bool zoomed, double zoom,
                                SInt64 d) {
  Refresh(records, zoomed, zoom);
  const std::vector<SInt64>& sums = Sums(zoomed);
  // The left edge of record k; it grows with k.
  auto edge = [&](size_t k) { return sums[k] + (SInt64(fNumbers[k]) - 1 - fExplicit[k]) * d; };
  // The last record whose left edge is at or before x.
  size_t low = 0, high = fNumbers.size();
  while (low < high) {
    const size_t mid = low + (high - low) / 2;
    if (edge(mid) <= x)
      low = mid + 1;
    else
      high = mid;
  }
  SInt64 last = 0, pos = 0;
  // On the same axis x = 215 finds record 3, which spans 160 to 210, and the answer is 3 + (215 -
  // 210) / 80 + 1 = 4. A hidden record has no width, so it is never the answer.
  if (low > 0) {
    const size_t k = low - 1;
    const SInt16 size = fSizes[k];
    const SInt64 width = size == kCellIndexHiddenSize    ? 0
                         : size == kCellIndexDefaultSize ? d
                                                         : sums[k + 1] - sums[k];
    last = fNumbers[k];
    pos = edge(k) + width;
    if (pos > x) return last;
  }
  // x lies among the default columns after the record (or before the first).
  if (d == 0) return 0;
  return last + (x - pos) / d + 1;
}
