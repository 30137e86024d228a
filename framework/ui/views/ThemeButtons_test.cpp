// The native look's theme buttons: state codes as theme states, the kind
// chosen by element and height, the box moved by the painter's origin, the
// label rectangle handed back, and the list header's flags.
#include "framework/ui/views/ThemeButtons.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/ui/views/ViewsTestFixture.h"
#include "platform/Gestalt.h"

namespace {

using views::test::ViewsTest;

// One call of the label procedure. The info and rectangle are copied because the pointers passed
// in need not outlive that call.
struct Drawn {
  ThemeButtonKind kind;
  ThemeButtonDrawInfo info;
  Rect label;
};
// At file scope because a label procedure is a plain function and RecordLabel ignores its user
// data. It must be emptied before a draw whose calls are to be counted.
std::vector<Drawn> gDrawn;

// Shows what reached DrawThemeButton: the kind and info chosen by the code under test come back
// through the label procedure, so they can be compared without reading pixels.
void RecordLabel(const Rect* bounds, ThemeButtonKind kind, const ThemeButtonDrawInfo* info, URefCon,
                 SInt16, Boolean) {
  gDrawn.push_back(Drawn{kind, *info, *bounds});
}

// The codes -98, -101, -93 and -1 lie between or beside the mapped ones and must fall to active
// and off, so replacing the switch by a range check would fail here.
TEST(ThemeStateOfCode, CodesMapToStatesAndValues) {
  struct Case {
    SInt32 code;
    ThemeDrawState state;
    ThemeButtonValue value;
  } cases[] = {
      {0, kThemeStateActive, kThemeButtonOff},      {1, kThemeStateActive, kThemeButtonOn},
      {2, kThemeStateActive, kThemeButtonMixed},    {3, kThemeStateActive, kThemeButtonOff},
      {-1, kThemeStateActive, kThemeButtonOff},     {-93, kThemeStateActive, kThemeButtonOff},
      {-98, kThemeStateActive, kThemeButtonOff},    {-101, kThemeStateActive, kThemeButtonOff},
      {-100, kThemeStatePressed, kThemeButtonOff},  {-99, kThemeStatePressed, kThemeButtonOn},
      {-97, kThemeStatePressed, kThemeButtonMixed}, {-96, kThemeStateInactive, kThemeButtonOff},
      {-95, kThemeStateInactive, kThemeButtonOn},   {-94, kThemeStateInactive, kThemeButtonMixed},
  };
  for (const Case& c : cases) {
    const ThemeStateValue sv = ThemeStateOfCode(c.code);
    EXPECT_EQ(sv.state, c.state) << c.code;
    EXPECT_EQ(sv.value, c.value) << c.code;
  }
}

// The adornments are written as bits so that sums can be checked: flags 5 are sort-up and left
// neighbour, 0x100 | 0x40 = 0x140. State -95 must stay active, as a header knows only -100 and
// -96.
TEST(ListHeaderInfo, StatesAndFlagsGiveValueAndAdornment) {
  struct Case {
    SInt32 state, flags;
    ThemeDrawState drawState;
    ThemeButtonValue value;
    ThemeButtonAdornment adornment;
  } cases[] = {
      {0, 0, kThemeStateActive, kThemeButtonOff, kThemeAdornmentNone},
      {-100, 0, kThemeStatePressed, kThemeButtonOff, kThemeAdornmentNone},
      {-96, 0, kThemeStateInactive, kThemeButtonOff, kThemeAdornmentNone},
      {-95, 0, kThemeStateActive, kThemeButtonOff, kThemeAdornmentNone},
      {0, 1, kThemeStateActive, kThemeButtonOn, 0x100},
      {0, 3, kThemeStateActive, kThemeButtonOn, 0x100},  // sort-up wins over plain on
      {0, 2, kThemeStateActive, kThemeButtonOn, kThemeAdornmentNone},
      {0, 4, kThemeStateActive, kThemeButtonOff, 0x40},
      {0, 8, kThemeStateActive, kThemeButtonOff, 0x80},
      {0, 12, kThemeStateActive, kThemeButtonOff, 0x40},  // left before right
      {0, 5, kThemeStateActive, kThemeButtonOn, 0x140},
  };
  for (const Case& c : cases) {
    const ThemeButtonDrawInfo info = ListHeaderInfo(c.state, c.flags);
    EXPECT_EQ(info.state, c.drawState) << c.state << "/" << c.flags;
    EXPECT_EQ(info.value, c.value) << c.state << "/" << c.flags;
    EXPECT_EQ(info.adornment, c.adornment) << c.state << "/" << c.flags;
  }
}

// Starts each test with no recorded draws and leaves no hooks behind.
class ThemeButtonsTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    gDrawn.clear();
  }
  void TearDown() override {
    // The hook set is one global object, so hooks left in place would also run for list headers
    // drawn by later tests.
    ThemeButtonHooks() = ThemeButtonHookSet{};
    ViewsTest::TearDown();
  }
  // The bounding box of the pixels that are not white.
  static Rect Inked(CGrafPtr port, SInt16 width, SInt16 height) {
    // The box starts inside out, with top and left at the far edges and bottom and right at 0, so
    // the first inked pixel sets all four sides. A blank port leaves left greater than right,
    // which the callers test for.
    Rect box{height, width, 0, 0};
    for (SInt16 y = 0; y < height; ++y)
      for (SInt16 x = 0; x < width; ++x)
        if (PixelRGB(port, x, y) != 0xFFFFFF) {
          box.top = std::min(box.top, y);
          box.left = std::min(box.left, x);
          // Bottom and right lie one past the last inked pixel, as in any Rect: a lone pixel at x
          // 3, y 7 gives left 3, top 7, right 4, bottom 8.
          box.bottom = std::max(box.bottom, SInt16(y + 1));
          box.right = std::max(box.right, SInt16(x + 1));
        }
    return box;
  }
};

// Heights 16 and 17 stand on either side of kSmallButtonHeight. The push button of height 12 shows
// that a low box changes the kind only for elements 12 and 13.
TEST_F(ThemeButtonsTest, ElementAndHeightChooseTheKindAndTheStateCodeTheInfo) {
  GWorldPtr world = MakeWorld(200, 100);
  VPainter painter(world, true);
  struct Case {
    SInt32 element, height, state;
    ThemeButtonKind kind;
    ThemeDrawState drawState;
    ThemeButtonValue value;
  } cases[] = {
      {12, 20, 0, kThemeRadioButton, kThemeStateActive, kThemeButtonOff},
      {12, 16, 1, kThemeSmallRadioButton, kThemeStateActive, kThemeButtonOn},
      {13, 17, -96, kThemeCheckBox, kThemeStateInactive, kThemeButtonOff},
      {13, 16, -95, kThemeSmallCheckBox, kThemeStateInactive, kThemeButtonOn},
      {13, 10, 2, kThemeSmallCheckBox, kThemeStateActive, kThemeButtonMixed},
      {1, 12, -100, kThemePushButton, kThemeStatePressed, kThemeButtonOff},
      {0, 24, -99, kThemePushButton, kThemeStatePressed, kThemeButtonOn},
  };
  for (const Case& c : cases) {
    gDrawn.clear();
    // The small kinds in the table need a 'sysv' answer of at least 0x1000, so an answer set
    // earlier must not linger.
    platform::sim::ResetGestalt();
    DrawThemeCheckOrRadio(nullptr, &painter, c.element, c.state, 10, 10, 120, c.height, RecordLabel,
                          0);
    // Must stop the test on failure, since the next lines index gDrawn[0].
    ASSERT_EQ(gDrawn.size(), 1u) << c.element << "/" << c.height;
    EXPECT_EQ(gDrawn[0].kind, c.kind) << c.element << "/" << c.height;
    EXPECT_EQ(gDrawn[0].info.state, c.drawState) << c.state;
    EXPECT_EQ(gDrawn[0].info.value, c.value) << c.state;
    EXPECT_EQ(gDrawn[0].info.adornment, kThemeAdornmentNone);
  }
  // Before the tenth system there are no small variants.
  platform::sim::SetGestalt('sysv', 0x0922);
  gDrawn.clear();
  // Element 13 at height 16 gave the small check box in the table. Only the system version differs
  // now, and 0x0922 is below 0x1000.
  DrawThemeCheckOrRadio(nullptr, &painter, 13, 0, 10, 10, 120, 16, RecordLabel, 0);
  ASSERT_EQ(gDrawn.size(), 1u);
  EXPECT_EQ(gDrawn[0].kind, kThemeCheckBox);
  platform::sim::ResetGestalt();
}

TEST_F(ThemeButtonsTest, TheBoxMovesWithThePaintersOriginAndTheLabelRectangleComesBack) {
  GWorldPtr world = MakeWorld(200, 100);
  VPainter painter(world, true);
  painter.PushOrigin(30, 40);
  Rect label{0, 0, 0, 0};
  // The address of the local label travels as an integer, which CaptureLabelRect turns back into a
  // Rect pointer.
  DrawThemeCheckOrRadio(nullptr, &painter, 13, 1, 10, 5, 100, 20, CaptureLabelRect,
                        reinterpret_cast<URefCon>(&label));
  painter.PopOrigin();
  // In the order top, left, bottom, right: 5 + 40, 10 + 30, 45 + 20 and 40 + 100.
  const Rect box{45, 40, 65, 140};
  const Rect inked = Inked(world, 200, 100);
  ASSERT_LT(inked.left, inked.right) << "nothing drawn";
  // The theme may leave a margin, so the ink need only stay within the box, not fill it.
  EXPECT_GE(inked.left, box.left);
  EXPECT_GE(inked.top, box.top);
  EXPECT_LE(inked.right, box.right);
  EXPECT_LE(inked.bottom, box.bottom);
  // The check box's label lies inside the box, right of the check mark.
  EXPECT_GT(label.left, box.left);
  EXPECT_LE(label.right, box.right);
  EXPECT_GE(label.top, box.top);
  EXPECT_LE(label.bottom, box.bottom);
  // The bounds are valid here, so only the test of userData keeps the procedure from writing
  // through a null address.
  CaptureLabelRect(&box, 0, nullptr, 0, 32, true);  // no user data: nothing written
}

TEST_F(ThemeButtonsTest, AListHeaderIsDrawnInsideTheHandlersContext) {
  GWorldPtr world = MakeWorld(200, 100);
  VPainter painter(world, true);
  // Static so that the lambdas can reach it without a capture, which lets them convert to the
  // plain function pointers of the hook set. It is cleared because it would keep its entries if
  // the test ran again.
  static std::vector<int> calls;
  calls.clear();
  ThemeButtonHooks().beginContext = [](VLookHandler*, VPainter*) { calls.push_back(1); };
  ThemeButtonHooks().endContext = [](VLookHandler*, VPainter*) { calls.push_back(2); };
  DrawThemeListHeader(nullptr, &painter, nullptr, -100, 1, 0, 0, 80, 18);
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
  const Rect inked = Inked(world, 200, 100);
  // Fails on a blank port, where Inked returns left 200 and right 0.
  EXPECT_LT(inked.left, inked.right);
  EXPECT_LE(inked.right, 80);
  EXPECT_LE(inked.bottom, 18);
}

}  // namespace
