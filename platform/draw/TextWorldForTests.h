// A world for tests of text layout: the test font at 12 in a 1-bit world of
// 100 by 200, and the lines its text calls drew. The font's metrics there:
// ascent 9, descent 3, leading 1 (lines of 13); "a" 6, "b" 7, "c" 5, "d" 6,
// "e" 7, "f" 5, the blank 6.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"

namespace platform::test {

// One line drawn: its text and the pen where it started.
struct DrawnLine {
  std::string text;
  SInt16 h, v;
  bool operator==(const DrawnLine&) const = default;
  friend std::ostream& operator<<(std::ostream& os, const DrawnLine& l) {
    return os << "\"" << l.text << "\"@" << l.h << "," << l.v;
  }
};

// Registers the test font and makes the world, set as the current port with
// the font at 12; null when the world cannot be made. The caller disposes of
// the world and resets the fonts and ports.
inline GWorldPtr NewTestFontWorld() {
  platform::sim::RegisterTestFont();
  const Rect bounds{0, 0, 100, 200};
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 1, &bounds, nullptr, nullptr, 0) != noErr) return nullptr;
  SetGWorld(world, nullptr);
  TextFont(kTestFontFamily);
  TextSize(12);
  return world;
}

// The text the world's port drew since its log was last cleared, line by line.
inline std::vector<DrawnLine> DrawnLines(CGrafPtr world) {
  std::vector<DrawnLine> lines;
  for (const auto& op : platform::sim::PortDrawLog(world))
    if (op.kind == platform::sim::DrawKind::kText)
      lines.push_back({op.text, op.pen.pnLoc.h, op.pen.pnLoc.v});
  return lines;
}

}  // namespace platform::test
