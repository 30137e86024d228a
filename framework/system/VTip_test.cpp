// The help tip object: what a tip shown over a frame hands the host.
#include "framework/system/VTip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VUniString.h"
#include "framework/system/VPoint.h"
#include "framework/system/VShape.h"

namespace {

using VTipTest = FrameworkTest;

// A handler put in the fake host's table records each tip request, and each case compares that
// record with what Show was given.
TEST_F(VTipTest, ATipHandsTheHostItsTextRectangleAndPoint) {
  struct Seen {
    std::string text;
    SInt32 tag;
    Rect rect;
    // Without a point all three are 0; with one, place holds 'WHER' and h and v its horizontal and
    // vertical coordinates.
    SInt32 place, h, v;
  };
  Seen seen{};
  FakeHost::Instance().handlers[kHostSelShowTip] = [&](HostParamBlock* b) {
    // Text and rectangle are copied during the call, as the block's pointers need not hold once
    // Show has returned.
    seen = {std::string(reinterpret_cast<const char*>(b->text + 1), b->text[0]),
            SInt32(b->pointer),
            *static_cast<const Rect*>(b->longAddresses[0]),
            b->longs[1],
            b->longs[2],
            b->longs[3]};
  };
  struct Case {
    const char* what;
    std::string text;
    VRect frame;
    bool withPoint;
    VPoint point;
    std::string shown;
    Rect rect;
    SInt32 place, h, v;
  };
  const std::string longText(300, 'x');
  // VRect takes left, top, width and height, while Rect lists top, left, bottom, right: VRect(20,
  // 30, 80, 20) becomes {30, 20, 50, 100}. In the last case left 70000 and right 70010 both pin to
  // 32767, while -5 and 5 fit as they are.
  const Case cases[] = {
      {"no point: the host places it by the mouse", "Save (Cmd-S)", VRect(20, 30, 80, 20), false,
       VPoint(), "Save (Cmd-S)", Rect{30, 20, 50, 100}, 0, 0, 0},
      {"a point", "Save", VRect(0, 0, 10, 10), true, VPoint(7, 9), "Save", Rect{0, 0, 10, 10},
       SInt32('WHER'), 7, 9},
      // Converting to the host's characters keeps one byte spare.
      {"cut to the host's string", longText, VRect(0, 0, 10, 10), false, VPoint(),
       std::string(254, 'x'), Rect{0, 0, 10, 10}, 0, 0, 0},
      {"a frame far out is pinned, not wrapped", "Far", VRect(70000, -5, 10, 10), true,
       VPoint(70000, 40000), "Far", Rect{-5, 32767, 5, 32767}, SInt32('WHER'), 32767, 32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Longer than the host's 255 characters.
    VStr<400> longer;
    // The string has room for 400 characters, so the 300 arrive whole and the cut to 254 happens
    // inside Show.
    longer.FromCString(c.text.c_str(), kCharSetMacRoman);
    Framework().tip->Show(longer, c.frame, c.withPoint ? &c.point : nullptr);
    EXPECT_EQ(seen.text, c.shown);
    EXPECT_EQ(seen.tag, SInt32('TIPS'));
    EXPECT_EQ(
        (std::vector<SInt16>{seen.rect.top, seen.rect.left, seen.rect.bottom, seen.rect.right}),
        (std::vector<SInt16>{c.rect.top, c.rect.left, c.rect.bottom, c.rect.right}));
    EXPECT_EQ(seen.place, c.place);
    EXPECT_EQ(seen.h, c.h);
    EXPECT_EQ(seen.v, c.v);
  }
}

}  // namespace
