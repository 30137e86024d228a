#include "platform/draw/RegionRecording.h"

#include <algorithm>
#include <vector>

#include "platform/draw/PortState.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Shapes.h"

namespace {

// A line's crossings as half-lines: each crossing at x on row y becomes
// the span from x to the right edge of the coordinate space. Even-odd
// parity adds by XOR, so half-lines XORed in add up to the area a closed
// path encloses, and framed areas XORed in add their outlines.
void HalfLines(Point from, Point to, RgnHandle out) {
  platform::draw::EdgeCrossings edge;
  edge.AddEdge(from, to);
  edge.ToHalfLines(out);
}

}  // namespace

// The port keeps what has been collected in its rgnSave (DisposePort frees
// it with the port).
void OpenRgn() {
  GrafPtr port = platform::draw::CurrentPort();
  if (!port) return;
  if (port->rgnSave)
    SetEmptyRgn(port->rgnSave);
  else
    port->rgnSave = NewRgn();
}

void CloseRgn(RgnHandle dstRgn) {
  GrafPtr port = platform::draw::CurrentPort();
  if (!port || !port->rgnSave) {
    SetEmptyRgn(dstRgn);
    return;
  }
  if (dstRgn) CopyRgn(port->rgnSave, dstRgn);
  DisposeRgn(port->rgnSave);
  port->rgnSave = nullptr;
}

namespace platform::draw {

bool RegionBeingDefined() {
  GrafPtr port = CurrentPort();
  return port && port->rgnSave;
}

void AddRegionEdge(Point from, Point to) {
  GrafPtr port = CurrentPort();
  if (!port || !port->rgnSave) return;
  RgnHandle lines = NewRgn();
  if (!lines) return;
  HalfLines(from, to, lines);
  XorRgn(port->rgnSave, lines, port->rgnSave);
  DisposeRgn(lines);
}

void AddRegionOutline(RgnHandle area) {
  GrafPtr port = CurrentPort();
  if (port && port->rgnSave) XorRgn(port->rgnSave, area, port->rgnSave);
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
