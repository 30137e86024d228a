#include "platform/draw/RegionBytes.h"

#include <algorithm>

#include "platform/Endian.h"

namespace {

constexpr UInt16 kRegionEndMark = 0x7FFF;
constexpr size_t kRegionHeaderBytes = 10;

// The edges of a row: every span's left and right, ascending.
std::vector<int> RowEdges(const std::vector<std::pair<int, int>>& spans) {
  std::vector<int> edges;
  edges.reserve(spans.size() * 2);
  for (const auto& s : spans) edges.insert(edges.end(), {s.first, s.second});
  return edges;
}

// The points that turn the edges `above` into `below`: those in one list
// and not in the other, ascending.
std::vector<int> Inversions(const std::vector<int>& above, const std::vector<int>& below) {
  std::vector<int> out;
  std::set_symmetric_difference(above.begin(), above.end(), below.begin(), below.end(),
                                std::back_inserter(out));
  return out;
}

void PutWord(std::vector<UInt8>* bytes, int value) {
  const size_t at = bytes->size();
  bytes->resize(at + 2);
  platform::WriteBE16(bytes->data() + at, UInt16(SInt16(value)));
}

void PutScanline(std::vector<UInt8>* bytes, int y, const std::vector<int>& points) {
  PutWord(bytes, y);
  for (int x : points) PutWord(bytes, x);
  PutWord(bytes, kRegionEndMark);
}

}  // namespace

namespace platform::draw {

OSErr RegionToBytes(RgnHandle rgn, std::vector<UInt8>* bytes) {
  bytes->clear();
  Rect box;
  GetRegionBounds(rgn, &box);
  // 32767 is the end mark: an edge there cannot be told from one.
  if (!IsRegionRectangular(rgn) && (box.right == kRegionEndMark || box.bottom == kRegionEndMark))
    return paramErr;
  bytes->resize(2);
  for (SInt16 v : {box.top, box.left, box.bottom, box.right}) PutWord(bytes, v);
  if (!EmptyRgn(rgn) && !IsRegionRectangular(rgn)) {
    std::vector<int> above;
    int lastBottom = 0;
    for (const RegionBand& band : RegionBands(rgn)) {
      if (!above.empty() && band.top != lastBottom) {
        PutScanline(bytes, lastBottom, above);  // a gap: the row turns off
        above.clear();
      }
      std::vector<int> edges = RowEdges(band.spans);
      PutScanline(bytes, band.top, Inversions(above, edges));
      above = std::move(edges);
      lastBottom = band.bottom;
      if (bytes->size() > kMaxRegionBytes) break;
    }
    PutScanline(bytes, lastBottom, above);
    PutWord(bytes, kRegionEndMark);
  }
  if (bytes->size() > kMaxRegionBytes) {
    bytes->clear();
    return rgnTooBigErr;
  }
  platform::WriteBE16(bytes->data(), UInt16(bytes->size()));
  return noErr;
}

OSErr RegionFromBytes(const UInt8* data, size_t length, RgnHandle rgn) {
  if (!data || !rgn || length < kRegionHeaderBytes) return paramErr;
  const size_t size = platform::ReadBE16(data);
  if (size < kRegionHeaderBytes || size > length || size % 2 != 0) return paramErr;
  auto word = [&](size_t at) { return SInt16(platform::ReadBE16(data + at)); };
  const SInt16 top = word(2), left = word(4), bottom = word(6), right = word(8);
  if (size == kRegionHeaderBytes) {
    SetRectRgn(rgn, left, top, right, bottom);
    return noErr;
  }
  std::vector<RegionBand> bands;
  std::vector<int> edges;  // the current row's edges, ascending
  size_t at = kRegionHeaderBytes;
  int lastY = -32769;
  for (;;) {
    if (at + 2 > size) return paramErr;
    const int y = word(at);
    at += 2;
    if (y == kRegionEndMark) break;
    if (y <= lastY) return paramErr;
    std::vector<int> points;
    for (;;) {
      if (at + 2 > size) return paramErr;
      const int x = word(at);
      at += 2;
      if (x == kRegionEndMark) break;
      if (!points.empty() && x <= points.back()) return paramErr;
      points.push_back(x);
    }
    if (points.size() % 2 != 0) return paramErr;
    if (!bands.empty()) bands.back().bottom = y;
    edges = Inversions(edges, points);
    RegionBand band{y, y, {}};
    for (size_t i = 0; i + 1 < edges.size(); i += 2)
      band.spans.emplace_back(edges[i], edges[i + 1]);
    bands.push_back(std::move(band));
    lastY = y;
  }
  // Every row must have been turned off again, and the size word must end
  // where the marks do.
  if (!edges.empty() || at != size) return paramErr;
  SetRegionBands(rgn, std::move(bands));
  return noErr;
}

}  // namespace platform::draw
