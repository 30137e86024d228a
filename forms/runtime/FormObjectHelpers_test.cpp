// The room of a graduated object's labels and the hit test of object
// rectangles.
#include "forms/runtime/FormObjectHelpers.h"

#include <gtest/gtest.h>

#include "forms/runtime/FormRecords.h"
#include "platform/draw/TextMetrics.h"

namespace forms::helpers_test {
namespace {

// Expected values are built from the current port's own font metrics, with the same halving and
// rounding as the code, so the test holds for whatever font the host supplies.
TEST(FormObjectHelpersTest, GraduationLabelsTakeTheirRoomBySideAndFlags) {
  // Must match the default sample in ReserveGraduationLabelRoom, because the cases pass an empty
  // string and rely on that fallback.
  const UInt8 nines[] = {5, '9', '9', '9', '9', '9'};
  const SInt16 width = StringWidth(nines);
  FontInfo info{};
  GetFontInfo(&info);
  const SInt16 line = SInt16(info.ascent + info.descent + info.leading);
  // With a zero width the rows could not show that the sample's width is taken into account.
  ASSERT_GT(width, 0);
  const UInt8 empty[] = {0};
  struct Case {
    const char* what;
    Rect rect;
    SInt16 flags;
    Rect expected;
    SInt16 answer;
  };
  // Rect is top, left, bottom, right, so {0, 0, 40, 200} is 200 wide and 40 high. Flags 0x11
  // combine bit 0 (before) with bit 4 (shown); flags 1 alone show nothing, so the rectangle stays
  // whole and the answer is 0.
  const Case cases[] = {
      {"200 x 40 ruler, labels after", Rect{0, 0, 40, 200}, 2,
       Rect{0, SInt16(width / 2 + 5), SInt16(40 - line - 5), SInt16(200 - width / 2 - 5)}, width},
      {"labels before (bit 0), shown by bit 4", Rect{0, 0, 40, 200}, 0x11,
       Rect{SInt16(line + 5), SInt16(width / 2 + 5), 40, SInt16(200 - width / 2 - 5)}, width},
      {"a vertical bar, labels after", Rect{0, 0, 200, 40}, 2,
       Rect{SInt16(line / 2), 0, SInt16(200 - line / 2), SInt16(40 - width - 5)}, width},
      {"a vertical bar, labels before", Rect{0, 0, 200, 40}, 3,
       Rect{SInt16(line / 2), SInt16(width + 5), SInt16(200 - line / 2), 40}, width},
      {"no labels", Rect{0, 0, 40, 200}, 1, Rect{0, 0, 40, 200}, 0},
  };
  for (const Case& t : cases) {
    // The call changes the rectangle in place, so each row works on a copy.
    Rect r = t.rect;
    EXPECT_EQ(ReserveGraduationLabelRoom(&r, t.flags, empty), t.answer) << t.what;
    EXPECT_EQ(r.top, t.expected.top) << t.what;
    EXPECT_EQ(r.left, t.expected.left) << t.what;
    EXPECT_EQ(r.bottom, t.expected.bottom) << t.what;
    EXPECT_EQ(r.right, t.expected.right) << t.what;
  }
  // A sample text of its own is measured instead.
  const UInt8 one[] = {1, '1'};
  Rect r{0, 0, 40, 200};
  EXPECT_EQ(ReserveGraduationLabelRoom(&r, 2, one), StringWidth(one));
}

TEST(FormObjectHelpersTest, ObjectRectsMeetByKind) {
  struct Case {
    const char* what;
    Rect r, object;
    UInt8 kind;
    bool meets;
  };
  // The line at x = 10 is widened to 10..11 and so meets a rectangle starting at 10, while the one
  // at x = 21 becomes 21..22 and misses a right edge of 20. The backwards line's corners are
  // reordered to 5..30 before the test.
  const Case cases[] = {
      {"a zero-width line on the left edge", Rect{0, 10, 50, 50}, Rect{5, 10, 40, 10}, kLineObject,
       true},
      {"a zero-height line on the top edge", Rect{10, 0, 50, 50}, Rect{10, 5, 10, 40}, kLineObject,
       true},
      {"a line drawn backwards", Rect{0, 0, 20, 20}, Rect{30, 30, 5, 5}, kLineObject, true},
      {"a line beside", Rect{0, 0, 20, 20}, Rect{0, 21, 20, 21}, kLineObject, false},
      {"a rect touching at the edge does not meet", Rect{0, 0, 10, 10}, Rect{0, 10, 10, 20},
       kRectObject, false},
      {"overlapping rects", Rect{0, 0, 10, 10}, Rect{5, 5, 15, 15}, kFieldObject, true},
      {"an empty object rect", Rect{0, 0, 10, 10}, Rect{5, 5, 5, 8}, kVariableObject, false},
  };
  for (const Case& t : cases) EXPECT_EQ(ObjectMeetsRect(t.r, t.object, t.kind), t.meets) << t.what;
}

}  // namespace
}  // namespace forms::helpers_test
