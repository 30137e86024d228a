#include "forms/looks/ui/DrawLinePrimitive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/looks/ui/LooksPixelTestSupport.h"
#include "platform/draw/QuickDraw.h"

namespace forms {
namespace {

class LinePrimitiveTest : public test::LookPixelTest {};

TEST_F(LinePrimitiveTest, TheLineRunsCornerToCornerWithinItsRectangle) {
  // A 2 x 3 pen over (10, 10)-(40, 30): the ends corrected by the pen so
  // its extent stays inside, except on the sides a flag exchanged.
  struct Case {
    UInt8 flags;
    std::vector<test::Px> pixels;
  } cases[] = {
      {0, {{10, 10, 0}, {39, 29, 0}, {40, 30, 0xFFFFFF}, {10, 29, 0xFFFFFF}}},
      {kLineFromBottom, {{10, 29, 0}, {39, 10, 0}, {10, 10, 0xFFFFFF}, {39, 29, 0xFFFFFF}}},
      // From the right end to the left, the width correction dropped: the
      // pen hangs past the right edge at the start.
      {kLineSwapHorizontal, {{41, 10, 0}, {10, 29, 0}, {9, 29, 0xFFFFFF}}},
      {kLineSwapVertical, {{10, 32, 0}, {39, 10, 0}, {10, 9, 0xFFFFFF}}},
  };
  for (const auto& c : cases) {
    Clear();
    PenSize(2, 3);
    DrawLinePrimitive(Rect{10, 10, 30, 40}, 2, 3, c.flags);
    PenNormal();
    ExpectPixels(c.pixels, "flags " + std::to_string(c.flags));
  }
}

}  // namespace
}  // namespace forms
