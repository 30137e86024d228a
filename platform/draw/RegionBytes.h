// The byte form of a region, as pictures and stored clips carry it.
//
// Big-endian 16-bit words: the total size in bytes, the bounding box (top,
// left, bottom, right), and for a region that is not a plain rectangle its
// scanlines: for each row where the region changes, the row's y, the
// inversion points on it in ascending order and 0x7FFF; then a final
// 0x7FFF. An inversion point at (x, y) flips every pixel at or right of x
// and at or below y, so the points of a row are the span edges that differ
// from the row above. An empty or rectangular region is its 10-byte header
// alone. docs/formats/regions.md has the layout with an example.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/MacTypes.h"
#include "platform/draw/Regions.h"

namespace platform::draw {

// The size word cannot say more than this.
constexpr size_t kMaxRegionBytes = 32767;

// Writes rgn's byte form into *bytes. rgnTooBigErr (and *bytes emptied)
// when it would pass kMaxRegionBytes, paramErr for a region that is not a
// rectangle and reaches 32,767 on either axis (the end mark's value): a
// caller then falls back on the bounds.
[[nodiscard]] OSErr RegionToBytes(RgnHandle rgn, std::vector<UInt8>* bytes);

// Reads a byte form of at most `length` bytes into rgn. paramErr, with rgn
// left as it was, when the size word is below 10 or past `length`, a row or
// a point is out of order, a row has an odd count of points, a mark is
// missing or the data ends before the size word says; nothing is read past
// the size word.
[[nodiscard]] OSErr RegionFromBytes(const UInt8* data, size_t length, RgnHandle rgn);

}  // namespace platform::draw
