#include "platform/draw/RegionRecording.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/draw/PortState.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Shapes.h"

namespace {

// What one port has drawn since OpenRgn: the lines' crossings, and the
// areas of framed shapes toggled into one region (even-odd adds by XOR).
struct RegionInProgress {
  GrafPtr port = nullptr;
  platform::draw::EdgeCrossings edges;
  RgnHandle outlines = nullptr;

  ~RegionInProgress() { DisposeRgn(outlines); }
};

struct OpenRegions {
  std::vector<std::unique_ptr<RegionInProgress>> open;

  RegionInProgress* Of(GrafPtr port) {
    for (auto& r : open)
      if (r->port == port) return r.get();
    return nullptr;
  }
  void Forget(GrafPtr port) {
    std::erase_if(open, [port](const auto& r) { return r->port == port; });
  }
};
OpenRegions gOpenRegions;

}  // namespace

void OpenRgn() {
  GrafPtr port = platform::draw::CurrentPort();
  if (!port) return;
  gOpenRegions.Forget(port);
  auto region = std::make_unique<RegionInProgress>();
  region->port = port;
  region->outlines = NewRgn();
  if (!region->outlines) return;
  gOpenRegions.open.push_back(std::move(region));
}

void CloseRgn(RgnHandle dstRgn) {
  GrafPtr port = platform::draw::CurrentPort();
  RegionInProgress* region = gOpenRegions.Of(port);
  if (!region) {
    SetEmptyRgn(dstRgn);
    return;
  }
  if (dstRgn) {
    region->edges.ToRegion(dstRgn);
    XorRgn(dstRgn, region->outlines, dstRgn);
  }
  gOpenRegions.Forget(port);
}

namespace platform::draw {

bool RegionBeingDefined() { return gOpenRegions.Of(platform::draw::CurrentPort()) != nullptr; }

void AddRegionEdge(Point from, Point to) {
  if (RegionInProgress* region = gOpenRegions.Of(platform::draw::CurrentPort()))
    region->edges.AddEdge(from, to);
}

void AddRegionOutline(RgnHandle area) {
  if (RegionInProgress* region = gOpenRegions.Of(platform::draw::CurrentPort()))
    XorRgn(region->outlines, area, region->outlines);
}

void BitsToRegion(const UInt8* bits, size_t rowBytes, const Rect& bounds, RgnHandle out) {
  std::vector<RegionBand> bands;
  const int width = std::max(0, int(bounds.right) - bounds.left);
  const int height = std::max(0, int(bounds.bottom) - bounds.top);
  for (int y = 0; y < height; ++y) {
    const UInt8* row = bits + size_t(y) * rowBytes;
    RegionBand band{bounds.top + y, bounds.top + y + 1, {}};
    int x = 0;
    while (x < width) {
      // Whole bytes of zeroes are skipped at once: images are mostly empty.
      if (x % 8 == 0 && row[x / 8] == 0) {
        x += 8;
        continue;
      }
      if (!(row[x / 8] & (0x80 >> (x % 8)))) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < width && (row[x / 8] & (0x80 >> (x % 8)))) ++x;
      band.spans.emplace_back(bounds.left + start, bounds.left + x);
    }
    bands.push_back(std::move(band));
  }
  SetRegionBands(out, std::move(bands));
}

}  // namespace platform::draw
