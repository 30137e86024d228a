// The savers put back exactly what they took, into the port they took it
// from, and nothing into another port.
#include "shell/DrawingSavers.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

class DrawingSaversTest : public ::testing::Test {
 protected:
  // Port a_ is current when a test starts; outer_ keeps the port that was current before.
  void SetUp() override {
    GetPort(&outer_);
    a_ = CreateNewPort();
    b_ = CreateNewPort();
    SetPort(a_);
  }
  void TearDown() override {
    // The outer port comes back first, so that neither disposed port is still the current one.
    SetPort(outer_);
    DisposePort(a_);
    DisposePort(b_);
  }
  // Reads a port's clip by making it current for the moment, then puts the caller's port back, so
  // the checks do not disturb the state they examine. An empty clip is returned as four zeros,
  // whatever bounds the region reports, so that expected values can be written simply.
  static Rect ClipBounds(GrafPtr port) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(port);
    RgnHandle rgn = NewRgn();
    GetClip(rgn);
    Rect r{};
    GetRegionBounds(rgn, &r);
    const bool empty = EmptyRgn(rgn);
    DisposeRgn(rgn);
    SetPort(saved);
    return empty ? Rect{0, 0, 0, 0} : r;
  }
  static void ClipTo(GrafPtr port, Rect r) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(port);
    ClipRect(&r);
    SetPort(saved);
  }
  GrafPtr outer_ = nullptr;
  GrafPtr a_ = nullptr;
  GrafPtr b_ = nullptr;
};

bool SameClipRect(const Rect& x, const Rect& y) {
  return x.top == y.top && x.left == y.left && x.bottom == y.bottom && x.right == y.right;
}

TEST_F(DrawingSaversTest, PortSaverComesBackToThePortItFound) {
  PortSaver saver;
  SavePortAndSet(&saver, b_);
  GrafPtr now = nullptr;
  GetPort(&now);
  EXPECT_EQ(now, b_);
  EXPECT_EQ(saver.port, a_);
  RestoreSavedPort(&saver);
  GetPort(&now);
  EXPECT_EQ(now, a_);

  SavePortAndSet(&saver, a_);  // already current: stays
  GetPort(&now);
  EXPECT_EQ(now, a_);
  EXPECT_EQ(saver.port, a_);
}

// The clip calls work on the saver's port whatever port is current, and
// leave the current one as it was.
TEST_F(DrawingSaversTest, ClipSaversWorkOnTheirOwnPortAndKeepTheCurrentOne) {
  ClipTo(b_, Rect{10, 10, 50, 60});
  ClipSaver saver;
  saver.clip = NewRgn();
  SetPort(b_);
  GetClip(saver.clip);
  saver.port = b_;
  // Another port is made current on purpose: the clip calls must find b_ through the saver alone.
  SetPort(a_);

  struct Case {
    const char* what;
    Rect rect;
    Rect expected;  // 0,0,0,0: empty
  };
  // Rectangles read top, left, bottom, right. The saved clip is 10,10,50,60, so 0,0,20,20 leaves
  // 10,10,20,20. The cases run on one saver in turn, and this second one would come out empty if
  // it were cut with the 20,20,30,30 left by the first.
  const Case cases[] = {
      {"inside the saved clip", {20, 20, 30, 30}, {20, 20, 30, 30}},
      {"overlapping its corner", {0, 0, 20, 20}, {10, 10, 20, 20}},
      {"covering it", {-100, -100, 200, 200}, {10, 10, 50, 60}},
      {"outside it", {100, 100, 120, 120}, {0, 0, 0, 0}},
      {"empty", {30, 30, 30, 30}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ClipToRectWithinSaved(&saver, &c.rect);
    EXPECT_TRUE(SameClipRect(ClipBounds(b_), c.expected)) << c.what;
    GrafPtr now = nullptr;
    GetPort(&now);
    EXPECT_EQ(now, a_) << c.what;
  }

  RestoreSavedClip(&saver);
  EXPECT_TRUE(SameClipRect(ClipBounds(b_), Rect{10, 10, 50, 60}));
  // Moving the clip away between the two restores shows that the first one left the saved region
  // intact for the second.
  ClipTo(b_, Rect{0, 0, 5, 5});
  RestoreClipAndDispose(&saver);
  EXPECT_EQ(saver.clip, nullptr);
  EXPECT_TRUE(SameClipRect(ClipBounds(b_), Rect{10, 10, 50, 60}));
  GrafPtr now = nullptr;
  GetPort(&now);
  EXPECT_EQ(now, a_);
}

TEST_F(DrawingSaversTest, FontSaverRestoresOnlyIntoItsOwnCurrentPortAndOnlyOnce) {
  TextFont(20);
  TextSize(14);
  TextFace(bold);
  {
    FontSaver saver(true);
    TextFont(4);
    TextSize(9);
    TextFace(italic);
  }  // the destructor restores
  EXPECT_EQ(GetPortTextFont(a_), 20);
  EXPECT_EQ(GetPortTextSize(a_), 14);
  EXPECT_EQ(GetPortTextFace(a_), bold);

  FontSaver saver;
  saver.Save();
  // Port a_ now holds font 4 while the saver remembers 20. The value 4 in the later checks
  // therefore proves that no restore reached a_.
  TextFont(4);
  SetPort(b_);
  TextFont(3);
  saver.Restore();  // another port is current: nothing, and the saver forgets
  EXPECT_EQ(GetPortTextFont(b_), 3);
  EXPECT_EQ(GetPortTextFont(a_), 4);
  SetPort(a_);
  saver.Restore();  // nothing left to restore
  EXPECT_EQ(GetPortTextFont(a_), 4);

  // A saver that never saved has no port, so its initial zeros must not be written as font
  // settings.
  FontSaver unsaved;
  unsaved.Restore();
  EXPECT_EQ(GetPortTextFont(a_), 4);
}

}  // namespace
}  // namespace shell
