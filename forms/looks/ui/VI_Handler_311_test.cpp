// Look 2 checked pixel by pixel. The interface colours are set to values
// that tell every role apart, the port draws in an ink no role uses (so an
// outline in the current foreground names itself), and framework colours
// come from a NamingLook.
#include "forms/looks/ui/VI_Handler_311.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "forms/looks/ui/LooksUiTestSupport.h"
#include "forms/looks/ui/VIObj.h"
#include "forms/looks/ui/VI_Looks.h"
#include "framework/core/IconCache.h"
#include "framework/core/ResListeners.h"
#include "framework/system/DrawingUtilities.h"
#include "framework/system/InterfaceColors.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Script.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GWorldsForTests.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"

namespace forms {
// A named namespace: the test programs are built one file of many, and
// these helpers must not meet the other looks' tests' ones.
namespace outline_look_test {

constexpr const char* kOutlineGoldens = "forms/looks/ui/testdata/golden";

// Colours are written 0xRRGGBB. The look's white is one step off the paper's, so a pixel painted
// white can be told from one left alone.
constexpr UInt32 kFace = 0xDDDDDD, kShadow = 0x888888, kHighlight = 0xFFFF00, kLight = 0x00FFFF,
                 kMidGray = 0xAAAAAA, kFrame = 0x300000, kText = 0x000000, kWhite = 0xFEFEFE;
// The value colour is written out and not taken from the handler, so a change of the handler's
// constant makes these tests fail.
constexpr UInt32 kPaper = 0xFFFFFF, kInk = 0x112233, kValueFill = 0x000080;

// Multiplying by 257 repeats the byte in both halves of a channel: 0x88 becomes 0x8888, and
// Pixel's shift by 8 gives 0x88 back.
RGBColor Color(UInt32 rgb) {
  return RGBColor{UInt16(((rgb >> 16) & 0xFF) * 257), UInt16(((rgb >> 8) & 0xFF) * 257),
                  UInt16((rgb & 0xFF) * 257)};
}

// The mean of two colours as VI_ForeColorBetween takes it (16-bit channels).
UInt32 Between(UInt32 a, UInt32 b) {
  // For the ink 0x112233 and white paper the red is (0x1111 + 0xFFFF) / 2 = 0x8888, so 0x88; the
  // whole colour is 0x889199.
  const RGBColor x = Color(a), y = Color(b);
  const auto mean = [](UInt16 p, UInt16 q) { return UInt32((UInt32(p) + q) / 2) >> 8; };
  return (mean(x.red, y.red) << 16) | (mean(x.green, y.green) << 8) | mean(x.blue, y.blue);
}

// A framework colour that a NamingLook of look 3 answers.
UInt32 Fw3(SInt32 index) { return (UInt32(index & 0xFF) << 16) | 0x03; }

// Reads the current port, with the horizontal coordinate first; the fixture keeps its own world
// current.
UInt32 Pixel(SInt16 h, SInt16 v) {
  RGBColor c;
  GetCPixel(h, v, &c);
  return (UInt32(c.red >> 8) << 16) | (UInt32(c.green >> 8) << 8) | UInt32(c.blue >> 8);
}

// Horizontal comes first here, while a Rect lists top and left first, so the numbers of the two
// tables swap places.
struct Expected {
  SInt16 h, v;
  UInt32 rgb;
};

// Uses EXPECT, so one run reports each wrong pixel of the table with its place and not just the
// first.
void ExpectPixels(const std::vector<Expected>& table, const std::string& what) {
  for (const Expected& e : table)
    EXPECT_EQ(Pixel(e.h, e.v), e.rgb) << what << " at (" << e.h << ", " << e.v << ")";
}

// A title's pixel: text in srcOr keeps only the bits its colour shares
// with what lies under it.
constexpr UInt32 OnTop(UInt32 text, UInt32 under) { return text & under; }

// The extent of the pixels of one colour in a rectangle.
struct Extent {
  // All four bounds are inclusive, unlike a Rect's right and bottom. With no pixel found left
  // stays above right, so the tests that read bounds check the count first.
  SInt16 left = 32767, top = 32767, right = -32768, bottom = -32768;
  int count = 0;
};

// The rectangle searched is half open: Rect{10, 30, 30, 90} covers rows 10 to 29 and columns 30 to
// 89.
Extent ExtentOf(const Rect& r, UInt32 rgb) {
  Extent e;
  for (SInt16 v = r.top; v < r.bottom; ++v)
    for (SInt16 h = r.left; h < r.right; ++h)
      if (Pixel(h, v) == rgb) {
        e.left = std::min(e.left, h);
        e.right = std::max(e.right, h);
        e.top = std::min(e.top, v);
        e.bottom = std::max(e.bottom, v);
        ++e.count;
      }
  return e;
}

// A framework look's colours given by the test, the others named; it
// stands in for the NamingLook of its look while it lives.
class DesignColors : public VLookHandler {
 public:
  // An entry of -1 marks a colour the test did not give, which no 24-bit value can equal. The
  // handler in place is kept before this one takes its slot, because GetColor still asks it.
  DesignColors(int look, std::initializer_list<std::pair<SInt32, UInt32>> colors) : look_(look) {
    for (int64_t& c : colors_) c = -1;
    for (const auto& [index, rgb] : colors) colors_[index & 0xFF] = int64_t(rgb);
    saved_ = ::Framework().lookHandlers[look_];
    ::Framework().lookHandlers[look_] = this;
  }
  // Puts back the handler found at construction, so two objects for the same look must go in
  // reverse order.
  ~DesignColors() override { ::Framework().lookHandlers[look_] = saved_; }
  DesignColors(const DesignColors&) = delete;
  DesignColors& operator=(const DesignColors&) = delete;
  PackedRGB GetColor(SInt32 index) override {
    // Only the low byte of the index is used, here and in the constructor, so the 256 entries
    // suffice for any index.
    const int64_t rgb = colors_[index & 0xFF];
    if (rgb < 0) return saved_ != nullptr ? saved_->GetColor(index) : kNoPackedRGB;
    // PackedRGB holds red in the low byte, so red and blue trade places: 0x112233 is returned as
    // 0x332211.
    return PackedRGB(UInt32(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16)));
  }

 private:
  int look_;
  int64_t colors_[256];
  VLookHandler* saved_ = nullptr;
};

// Each test gets a fresh 32-bit world 120 high and 200 wide, made the current port, with distinct
// role colours and a fixed test font, so that exact pixels can be named.
class BlackOutlineLookTest : public platform::test::GWorldsTest {
 protected:
  static constexpr Rect kBounds = {0, 0, 120, 200};

  // The standard colours are set up again after the roles have changed, because the handler paints
  // with both. The font is chosen last, when the new world is the port it applies to.
  void SetUp() override {
    platform::sim::RegisterTestFont();
    InterfaceColorSet& set = InterfaceColors();
    set.face = Color(kFace);
    set.shadow = Color(kShadow);
    set.highlight = Color(kHighlight);
    set.light = Color(kLight);
    set.midShadow = Color(kMidGray);
    set.foreground = Color(kFrame);
    set.text = Color(kText);
    set.white = Color(kWhite);
    InitStandardColors();
    GetGWorld(&savedPort_, &savedDevice_);
    world_ = World(32, kBounds);
    SetGWorld(world_, nullptr);
    Clear();
    TextFont(kTestFontFamily);
    TextSize(9);
  }
  // The port, interface colours, fonts and system direction are shared by the whole program, so
  // each is put back for the tests that follow.
  void TearDown() override {
    SetGWorld(savedPort_, savedDevice_);
    ResetInterfaceColors();
    InitStandardColors();
    platform::sim::ResetFonts();
    platform::sim::ResetSysDirection();
  }
  // The background colour is set before the erase, which paints with it. Afterwards the ink is the
  // foreground, so a shape drawn without choosing a colour shows up as kInk.
  void Clear() {
    const RGBColor paper = Color(kPaper), ink = Color(kInk);
    RGBBackColor(&paper);
    RGBForeColor(&ink);
    EraseRect(&kBounds);
  }
  // The path comes from the environment, so a run outside CTest needs Q7_RESOURCE_FILE set. The
  // icon list is built once the file is open.
  void OpenIcons() {
    const char* path = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(path, nullptr) << "CTest names the compiled application resources";
    file_ = platform::OpenResFileAtPath(path, fsRdPerm);
    ASSERT_GT(file_, 0) << path;
    MakeIconList();
  }
  // Does nothing when no file was opened, and clearing the number keeps a second call from closing
  // it twice.
  void CloseIcons() {
    if (file_ > 0) CloseResFile(file_);
    file_ = 0;
  }
  // Pixels of the world that are not paper, outside `r`.
  int DrawnOutside(const Rect& r) {
    // With an empty rectangle no point counts as inside, so the whole world is counted; the tests
    // pass {0, 0, 0, 0} to claim that nothing was drawn.
    int n = 0;
    for (SInt16 v = kBounds.top; v < kBounds.bottom; ++v)
      for (SInt16 h = kBounds.left; h < kBounds.right; ++h) {
        const Point p = {v, h};
        if (!PtInRect(p, &r) && Pixel(h, v) != kPaper) ++n;
      }
    return n;
  }

  test::NamingLooks looks_;
  VI_Handler_311 look_;
  GWorldPtr world_ = nullptr;
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
  SInt16 file_ = 0;
};

TEST_F(BlackOutlineLookTest, LookColoursBorderStylesAndWhatIsLeftToTheBase) {
  EXPECT_EQ(look_.GetLookNumber(), 2);
  // Where a kind is not answered, the colour passed in must come back untouched; 0x123456 stands
  // in for it.
  const struct {
    SInt32 kind;
    bool answered;
    UInt32 rgb;
  } kinds[] = {{-1, true, kFrame},    {-2, true, kWhite},   {-3, true, kShadow},
               {-4, true, kLight},    {-5, true, kMidGray}, {-6, true, kLight},
               {-7, false, 0x123456}, {0, false, 0x123456}, {-50, false, 0x123456}};
  for (const auto& k : kinds) {
    RGBColor out = Color(0x123456);
    EXPECT_EQ(look_.GetLookColor(k.kind, &out), k.answered) << k.kind;
    EXPECT_EQ((UInt32(out.red >> 8) << 16) | (UInt32(out.green >> 8) << 8) | (out.blue >> 8), k.rgb)
        << k.kind;
  }
  // Style 6 becomes 4 for some types and -1 for types 2 and 25; styles 3 and 5 pass through as
  // they are.
  const struct {
    SInt8 type;
    SInt16 style, effective;
  } styles[] = {{-1, 6, 4}, {0, 6, 4},  {1, 6, 4},   {6, 6, 4}, {18, 6, 4}, {22, 6, 4},
                {23, 6, 4}, {2, 6, -1}, {25, 6, -1}, {0, 3, 3}, {5, 5, 5}};
  for (const auto& s : styles) {
    VIObj area(kLookArea, Rect{0, 0, 10, 10});
    area.type = s.type;
    area.borderStyle = s.style;
    EXPECT_EQ(look_.GetBorderStyle(area), s.effective) << int(s.type) << "/" << s.style;
  }
  // Focus as the base; bevels, combo boxes and splitters are the base's.
  for (SInt16 category = 0; category <= 20; ++category) {
    VIObj element(category, Rect{0, 0, 10, 10});
    EXPECT_EQ(look_.AcceptsFocus(element), category >= 4 && category <= 7) << category;
    EXPECT_FALSE(look_.HasRollover(element)) << category;
  }
  VIObj combo(kLookComboBox, Rect{10, 20, 30, 120});
  Rect text;
  // The text starts 2 inside the left edge, 20 to 22, and ends 18 before the right, 120 to 102.
  look_.GetComboTextRect(combo, &text);
  EXPECT_EQ(text.left, 22);
  EXPECT_EQ(text.right, 102);
  VIObj bar(kLookScrollBar, Rect{0, 0, 10, 10});
  EXPECT_FALSE(look_.NeedsBackgroundSnapshot(bar));
  // The splitter is inverted, as the base draws it.
  VIObj splitter(kLookSplitter, Rect{10, 10, 20, 30});
  splitter.borderStyle = 1;
  look_.DrawSplitter(splitter);
  // White paper inverted is black, which none of the erased pixels had before.
  EXPECT_EQ(Pixel(15, 15), 0x000000u);
  EXPECT_EQ(DrawnOutside(Rect{10, 10, 20, 30}), 0);
}

TEST_F(BlackOutlineLookTest, PushButtonsRoundTheirBodyAndBevelItWhiteAndGrey) {
  // A default button pressed: the rounded ring outside, a square black
  // frame 1 inside, a grey line along its top and left inside that.
  VIObj pressed(kLookPushButton, Rect{10, 10, 30, 60});
  // Both flags and the pressed state together test the ring and the sunken body in one drawing.
  pressed.flags = kVIAvailable | kVIDefaultButton;
  pressed.state = kVIStatePressed;
  look_.DrawPushButton(pressed);
  // The ring takes row 9 and column 60, outside the object. Column 10 stays paper, since the
  // pressed body starts one inside. The grey line ends at R - 3 = 57, next to the frame at 58, and
  // the face begins at row 13.
  ExpectPixels({{35, 9, kText},
                {9, 20, kText},
                {60, 20, kText},
                {35, 30, kText},
                {9, 9, kPaper},
                {10, 20, kPaper},
                {11, 11, kText},
                {58, 28, kText},
                {35, 11, kText},
                {12, 12, kShadow},
                {57, 12, kShadow},
                {58, 12, kText},
                {57, 13, kFace},
                {12, 27, kShadow},
                {12, 28, kText},
                {30, 20, kFace}},
               "default button pressed");
  EXPECT_EQ(DrawnOutside(Rect{9, 9, 31, 61}), 0);

  // At rest: the body's rounded frame, two grey lines inside the bottom and
  // right, two white ones inside the top and left.
  VIObj rest(kLookPushButton, Rect{40, 10, 60, 60});
  rest.flags = kVIAvailable;
  look_.DrawPushButton(rest);
  // The grey lines are at 58 and 57, counted from R = 60 and B = 60, and the second white line
  // ends at R - 4 = 56. The corner (10, 40) stays paper because the body is rounded.
  ExpectPixels({{35, 40, kText},
                {10, 50, kText},
                {59, 50, kText},
                {35, 59, kText},
                {10, 40, kPaper},
                {35, 58, kShadow},
                {58, 50, kShadow},
                {58, 41, kShadow},
                {35, 57, kShadow},
                {57, 50, kShadow},
                {35, 41, kLight},
                {11, 50, kLight},
                {35, 42, kLight},
                {12, 50, kLight},
                {56, 42, kLight},
                {30, 50, kFace}},
               "button at rest");
  // A state the look does not know draws no body.
  Clear();
  VIObj odd(kLookPushButton, Rect{40, 10, 60, 60});
  // The drawing has no branch for 7 and the button has no title, so the world must stay blank.
  odd.state = 7;
  look_.DrawPushButton(odd);
  EXPECT_EQ(DrawnOutside(Rect{0, 0, 0, 0}), 0);
}

TEST_F(BlackOutlineLookTest, PushButtonTitlesAreCentredShiftedWhenPressedAndClipped) {
  static const unsigned char kOK[] = {2, 'O', 'K'};
  const Rect area = {10, 10, 34, 90};
  // Clears and draws one button per call, then measures the pixels of the colour asked for, so
  // results from different states can be compared.
  const auto titleExtent = [&](SInt32 state, UInt8 flags, UInt32 rgb) {
    Clear();
    VIObj button(kLookPushButton, area);
    button.title = kOK;
    button.flags = flags;
    button.state = state;
    look_.DrawPushButton(button);
    return ExtentOf(area, rgb);
  };
  // srcOr keeps the bits common to text and ground: 0x112233 over the face 0xDDDDDD gives
  // 0x110011.
  const UInt32 title = OnTop(kInk, kFace);
  const Extent rest = titleExtent(kVIStateNormal, kVIAvailable, title);
  const Extent down = titleExtent(kVIStatePressed, kVIAvailable, title);
  ASSERT_GT(rest.count, 0);
  // The same number of pixels, moved by one each way, shows that the pressed title is shifted and
  // not cut.
  EXPECT_EQ(down.count, rest.count);
  EXPECT_EQ(down.left, rest.left + 1);
  EXPECT_EQ(down.top, rest.top + 1);
  // Centred on the middle: x = L + width / 2 - w / 2.
  const SInt16 w = StringWidth(kOK);
  EXPECT_GE(rest.left, 10 + 40 - w / 2);
  EXPECT_LT(rest.right, 10 + 40 - w / 2 + w);
  // Unavailable, the title is in standard colour 5 (the shadow grey).
  const Extent grey = titleExtent(kVIStateNormal, 0, kShadow);
  const Extent none = titleExtent(kVIStateNormal, 0, title);
  EXPECT_EQ(none.count, 0);
  // The bevel is grey as well. For {10, 10, 34, 90} its lines take rows 31 and 32 and columns 87
  // and 88, so this box leaves them out and counts the title alone.
  const Rect titleBox = {13, 13, 31, 87};
  EXPECT_EQ(ExtentOf(titleBox, kShadow).count, rest.count);
  EXPECT_GT(grey.count, rest.count);  // the bevel's grey lines and the title
  // A title wider than the button stays within its title box.
  static const unsigned char kWide[] = {20,  'W', 'W', 'W', 'W', 'W', 'W', 'W', 'W', 'W', 'W',
                                        'W', 'W', 'W', 'W', 'W', 'W', 'W', 'W', 'W', 'W'};
  Clear();
  // The title box of {50, 10, 70, 50} is {53, 13, 67, 47}: the last column that may hold text is
  // 46 and the last row 66.
  VIObj wide(kLookPushButton, Rect{50, 10, 70, 50});
  wide.title = kWide;
  wide.flags = kVIAvailable;
  RgnHandle before = NewRgn();
  GetClip(before);
  look_.DrawPushButton(wide);
  RgnHandle after = NewRgn();
  GetClip(after);
  // The narrowed clip must not outlast the call, or whatever is drawn next would be cut to this
  // button.
  EXPECT_TRUE(EqualRgn(before, after));
  DisposeRgn(before);
  DisposeRgn(after);
  const Extent cut = ExtentOf(kBounds, title);
  ASSERT_GT(cut.count, 0);
  EXPECT_GE(cut.left, 13);
  EXPECT_LE(cut.right, 46);
  EXPECT_GE(cut.top, 53);
  EXPECT_LE(cut.bottom, 66);
}

TEST_F(BlackOutlineLookTest, CheckBoxesCrossRadioButtonsDotAndThreeStatesGrey) {
  // Rect 16 high: the box's top is T + 8 - 6, its left L + 4.
  const Rect r = {10, 100, 26, 180};
  const Rect box = {12, 104, 24, 116};
  // The cross runs from (104, 12) to (115, 23) and from (104, 23) to (115, 12). The pixel (109,
  // 17) is on the first; (108, 14) is on neither, as they cross row 14 at 106 and 113. A filled
  // box would therefore fail.
  const struct {
    SInt16 category;
    UInt8 flags;
    SInt32 value;
    std::vector<Expected> pixels;
  } cases[] = {
      {kLookCheckBox,
       kVIAvailable,
       1,
       {{104, 12, kInk},
        {115, 23, kInk},
        {104, 23, kInk},
        {115, 12, kInk},
        {109, 17, kInk},
        {110, 12, kInk},
        {108, 14, kPaper},
        {103, 17, kPaper},
        {116, 17, kPaper}}},
      {kLookCheckBox, kVIAvailable, 0, {{104, 12, kInk}, {109, 17, kPaper}, {108, 14, kPaper}}},
      // Value 2 without the three-state flag is a cross too.
      {kLookCheckBox, kVIAvailable, 2, {{109, 17, kInk}, {108, 14, kPaper}}},
      // The radio button's dot is the box inset by 3: 6 by 6.
      {kLookRadioButton,
       kVIAvailable,
       1,
       {{109, 17, kInk},
        {110, 18, kInk},
        {107, 17, kInk},
        {112, 18, kInk},
        {106, 17, kPaper},
        {113, 17, kPaper},
        {110, 14, kPaper},
        {110, 12, kInk},
        {104, 12, kPaper}}},
      {kLookRadioButton, kVIAvailable, 0, {{109, 17, kPaper}, {110, 12, kInk}}},
  };
  for (const auto& c : cases) {
    Clear();
    // No title is set, so the pixels found belong to the box or circle and its mark.
    VIObj element(c.category, r);
    element.flags = c.flags;
    element.value = c.value;
    look_.DrawRadioCheck(element);
    ExpectPixels(c.pixels,
                 "category " + std::to_string(c.category) + " value " + std::to_string(c.value));
    EXPECT_EQ(DrawnOutside(r), 0);
  }
  // The three-state box at 2: the box filled in the gray pattern.
  Clear();
  VIObj mixed(kLookCheckBox, r);
  mixed.flags = kVIAvailable | kVIThreeState;
  mixed.value = 2;
  look_.DrawRadioCheck(mixed);
  // Inside its frame the 12 by 12 box leaves 10 by 10, or 100 pixels, and the gray pattern covers
  // half of them.
  int inked = 0, paper = 0;
  for (SInt16 v = SInt16(box.top + 1); v < box.bottom - 1; ++v)
    for (SInt16 h = SInt16(box.left + 1); h < box.right - 1; ++h) {
      ++(Pixel(h, v) == kInk ? inked : paper);
      // Equal counts alone could come from stripes or a half-filled box; neighbours that differ
      // along each row rule out a half-filled one.
      if (h + 1 < box.right - 1) {
        EXPECT_NE(Pixel(h, v), Pixel(SInt16(h + 1), v)) << h << ", " << v << ": a checkerboard";
      }
    }
  EXPECT_EQ(inked, 50);
  EXPECT_EQ(paper, 50);
}

TEST_F(BlackOutlineLookTest, TitlesAndBoxesMirrorInARightToLeftSystem) {
  static const unsigned char kTitle[] = {5, 'T', 'i', 't', 'l', 'e'};
  const Rect r = {10, 20, 30, 180};
  const SInt16 W = StringWidth(kTitle);
  // -1 stands for right to left. TearDown resets the direction.
  for (SInt16 direction : {SInt16(0), SInt16(-1)}) {
    platform::sim::SetSysDirection(direction);
    Clear();
    VIObj check(kLookCheckBox, r);
    check.title = kTitle;
    check.flags = kVIAvailable | kVIHasFocus;
    look_.DrawRadioCheck(check);
    const bool rtl = direction == -1;
    // The box: left L + 4, or R - 16.
    const SInt16 boxLeft = rtl ? 164 : 24;
    // With L = 20 and R = 180 the box starts at 24 from the left, or at 164 when mirrored. Row 20
    // is the middle of the object, where the box's two sides and paper just outside it are
    // checked.
    EXPECT_EQ(Pixel(boxLeft, 20), kInk) << direction;
    EXPECT_EQ(Pixel(SInt16(boxLeft + 11), 20), kInk) << direction;
    EXPECT_EQ(Pixel(SInt16(boxLeft - 1), 20), kPaper) << direction;
    // The title: from L + 20, or ending 20 before R; the focus frame 1
    // around its line box.
    const Rect between = rtl ? Rect{10, 40, 30, 163} : Rect{10, 37, 30, 163};
    // The focus frame is drawn in the normal theme state: black.
    const Extent ink = ExtentOf(between, kInk);
    // The title is in the ink and the focus frame in black, so the two extents are told apart by
    // colour. The rectangle searched leaves out the box, which is in the ink as well.
    const Extent focus = ExtentOf(between, kText);
    ASSERT_GT(ink.count, 0) << direction;
    ASSERT_GT(focus.count, 0) << direction;
    if (rtl) {
      EXPECT_LT(ink.right, 180 - 20) << "the title ends 20 before R";
      EXPECT_GE(ink.left, 180 - 20 - W);
      // The line box ends at 160 and the frame is one larger on each side, so its right bound is
      // 161 and its last pixel column 160.
      EXPECT_EQ(focus.right, 180 - 20) << "the focus frame's right edge";
      EXPECT_EQ(focus.left, 180 - 20 - W - 1) << "the focus frame's left edge";
      // The columns between the frame and the mirrored box must stay free of ink.
      EXPECT_EQ(ExtentOf(Rect{10, 161, 30, 164}, kInk).count, 0);
    } else {
      EXPECT_GE(ink.left, 20 + 20) << "the title starts at L + 20";
      EXPECT_EQ(focus.left, 20 + 20 - 1) << "the focus frame's left edge";
      // The line box spans 40 to 40 + W. Widened by one, its last pixel column is 40 + W.
      EXPECT_EQ(focus.right, 20 + 20 + W) << "the focus frame's right edge";
    }
  }
}

TEST_F(BlackOutlineLookTest, UnavailableBoxesGreyTheirTitleButNotTheirBox) {
  static const unsigned char kTitle[] = {3, 'B', 'o', 'x'};
  const Rect r = {10, 10, 30, 90};
  Clear();
  VIObj on(kLookCheckBox, r);
  on.title = kTitle;
  on.flags = kVIAvailable;
  look_.DrawRadioCheck(on);
  // Counting starts at x = 30, where the title begins, so the box does not add to the number.
  const int whole = ExtentOf(Rect{10, 30, 30, 90}, kInk).count;
  Clear();
  VIObj off(kLookCheckBox, r);
  off.title = kTitle;
  // Flags are left unset, which makes the object unavailable.
  look_.DrawRadioCheck(off);
  const int greyed = ExtentOf(Rect{10, 30, 30, 90}, kInk).count;
  // The gray pattern takes part of the title away: some ink must remain, but less than before. No
  // exact half is asked, since that depends on the glyphs' shapes.
  EXPECT_GT(greyed, 0);
  EXPECT_LT(greyed, whole);
  // The box is drawn after the greying: whole.
  for (SInt16 h = 14; h < 26; ++h) EXPECT_EQ(Pixel(h, 14), kInk) << h;
}

TEST_F(BlackOutlineLookTest, MultiLineTitlesDrawTheLinesThatFitInsideTheObject) {
  // Five lines parted by carriage returns: 3, 3, 5, 4 and 4 letters and 4 returns make the length
  // byte 23.
  static const unsigned char kTitle[] = {23,   'O', 'n', 'e',  '\r', 'T', 'w',  'o',
                                         '\r', 'T', 'h', 'r',  'e',  'e', '\r', 'F',
                                         'o',  'u', 'r', '\r', 'F',  'i', 'v',  'e'};
  FontInfo info;
  GetFontInfo(&info);
  const SInt16 H = SInt16(info.ascent + info.descent + info.leading);
  // Room for two lines and 3 pixels more, so a third line, which needs 3 * H, is left out. The
  // height is taken from the font and not fixed.
  VIObj radio(kLookRadioButton, Rect{10, 30, SInt16(10 + 2 * H + 3), 130});
  radio.title = kTitle;
  radio.flags = kVIAvailable | kVIHasFocus;
  RgnHandle before = NewRgn();
  GetClip(before);
  look_.DrawRadioCheck(radio);
  RgnHandle after = NewRgn();
  GetClip(after);
  EXPECT_TRUE(EqualRgn(before, after));
  DisposeRgn(before);
  DisposeRgn(after);
  EXPECT_EQ(DrawnOutside(radio.rect), 0);
  // Counts bands of rows that hold ink, from x = 50 where the titles start. A blank row ends a
  // band. The focus frame is black and is not counted.
  int lines = 0;
  bool inText = false;
  for (SInt16 v = radio.rect.top; v < radio.rect.bottom; ++v) {
    bool any = false;
    for (SInt16 h = 50; h < 130; ++h) any = any || Pixel(h, v) == kInk;
    if (any && !inText) ++lines;
    inText = any;
  }
  EXPECT_EQ(lines, 2) << "two of five lines fit";
}

TEST_F(BlackOutlineLookTest, AreaFramesSitOneOutsideWithTheirShadeOutsideThat) {
  const Rect r = {10, 10, 30, 60};
  // The shade is the mean of the port's ink and paper, so it shows whether the frame took both
  // colours from the port.
  const UInt32 shade = Between(kInk, kPaper);
  // In each case bounds is the smallest rectangle that may hold any drawing. For style 3 the frame
  // ends at row 30 and column 60 and the shade adds row 31 and column 61, which gives {9, 9, 32,
  // 62}.
  const struct {
    SInt8 type;
    SInt16 style;
    UInt8 flags;
    std::vector<Expected> pixels;
    Rect bounds;
  } cases[] = {
      // Type 0, style 6: resolved to 4, shaded as style 3 (bottom, right).
      {0,
       6,
       0,
       {{9, 9, kInk},
        {60, 30, kInk},
        {35, 9, kInk},
        {35, 31, shade},
        {61, 20, shade},
        {61, 31, shade},
        {9, 31, kPaper},
        {61, 9, kPaper},
        {35, 10, kPaper}},
       {9, 9, 32, 62}},
      {0, 3, 0, {{9, 9, kInk}, {35, 31, shade}, {61, 20, shade}}, {9, 9, 32, 62}},
      // Style 4 stored: the shade outside the top and left.
      {0,
       4,
       0,
       {{9, 9, kInk}, {8, 20, shade}, {35, 8, shade}, {8, 32, shade}, {35, 31, kPaper}},
       {8, 8, 33, 61}},
      {0, 1, 0, {{9, 20, kInk}, {35, 31, kPaper}}, {9, 9, 31, 61}},
      // A text object with the system style: no frame.
      {2, 6, 0, {}, {0, 0, 0, 0}},
      // A focused subform: the focus frame 3 outside in FrameColor.
      {23, 0, kVIHasFocus, {{35, 7, kFrame}, {7, 20, kFrame}, {62, 20, kFrame}}, {7, 7, 33, 63}},
  };
  for (const auto& c : cases) {
    Clear();
    VIObj area(kLookArea, r);
    area.type = c.type;
    area.borderStyle = c.style;
    area.flags = c.flags;
    look_.DrawAreaFrame(area);
    const std::string what = "type " + std::to_string(c.type) + " style " + std::to_string(c.style);
    ExpectPixels(c.pixels, what);
    EXPECT_EQ(DrawnOutside(c.bounds), 0) << what;
    // The frame lies outside the object, and the rectangle itself must come back unchanged.
    EXPECT_EQ(area.rect.top, 10) << what;
  }
  // The double style goes through the rectangle and keeps rect.
  Clear();
  VIObj doubled(kLookArea, r);
  doubled.type = 0;
  doubled.borderStyle = 5;
  look_.DrawAreaFrame(doubled);
  // The double frame has its outer line at row 6 and its inner one at 8, with paper between.
  ExpectPixels({{35, 6, kInk}, {35, 8, kInk}, {35, 7, kPaper}}, "double area");
  // DrawRectangle leaves a smaller rect behind, so an area that borrows it has to put its own
  // back; all four sides are checked.
  EXPECT_EQ(doubled.rect.top, 10);
  EXPECT_EQ(doubled.rect.left, 10);
  EXPECT_EQ(doubled.rect.bottom, 30);
  EXPECT_EQ(doubled.rect.right, 60);
}

TEST_F(BlackOutlineLookTest, RectanglesRoundRectsAndOvalsLeaveTheirRectInside) {
  const Rect r = {10, 10, 40, 60};
  // The field after is the rect each call must leave. For {10, 10, 40, 60} the double style takes
  // 3 from each side, the sunken one 1 at the top and left and 2 at the bottom and right, and the
  // raised one the reverse. Round rectangles and ovals keep theirs.
  const struct {
    SInt16 category, style;
    std::vector<Expected> pixels;
    Rect after;
  } cases[] = {
      // Two frames in the current foreground, 2 apart; rect 3 smaller.
      {kLookRectangle,
       5,
       {{10, 20, kInk}, {11, 20, kPaper}, {12, 20, kInk}, {13, 20, kPaper}, {59, 39, kInk}},
       {13, 13, 37, 57}},
      // Sunken: the second edge inside the bottom and right, in FrameColor.
      {kLookRectangle,
       4,
       {{59, 11, kFrame},
        {59, 10, kPaper},
        {11, 39, kFrame},
        {10, 39, kPaper},
        {58, 20, kFrame},
        {59, 20, kFrame},
        {10, 10, kFrame},
        {11, 11, kPaper}},
       {11, 11, 38, 58}},
      // Raised: the second edge outside the top and left.
      {kLookRectangle,
       3,
       {{10, 38, kFrame},
        {10, 39, kPaper},
        {10, 20, kFrame},
        {11, 20, kFrame},
        {59, 10, kFrame},
        {59, 39, kFrame},
        {12, 20, kPaper}},
       {12, 12, 39, 59}},
      {kLookRoundRect, 5, {{35, 10, kInk}, {35, 11, kPaper}, {35, 12, kInk}, {10, 10, kPaper}}, r},
      {kLookOval, 5, {{35, 10, kInk}, {35, 11, kPaper}, {35, 12, kInk}, {12, 12, kPaper}}, r},
  };
  for (const auto& c : cases) {
    Clear();
    VIObj element(c.category, r);
    element.borderStyle = c.style;
    if (c.category == kLookRectangle)
      look_.DrawRectangle(element);
    else if (c.category == kLookRoundRect)
      look_.DrawRoundRect(element);
    else
      look_.DrawOval(element);
    const std::string what =
        "category " + std::to_string(c.category) + " style " + std::to_string(c.style);
    ExpectPixels(c.pixels, what);
    // A style the shape has drawn leaves this at 0; at 1 the caller is told to draw the shape
    // itself.
    EXPECT_EQ(element.notDrawn, 0) << what;
    EXPECT_EQ(DrawnOutside(r), 0) << what;
    EXPECT_TRUE(element.rect.top == c.after.top && element.rect.left == c.after.left &&
                element.rect.bottom == c.after.bottom && element.rect.right == c.after.right)
        << what;
    // The width must follow the new rect: 57 - 13 = 44 for the double rectangle.
    EXPECT_EQ(element.width, c.after.right - c.after.left) << what;
  }
  // Styles a shape does not draw are left to the caller.
  for (SInt16 category : {SInt16(kLookRectangle), SInt16(kLookRoundRect), SInt16(kLookOval)}) {
    Clear();
    VIObj element(category, r);
    // Style 1 belongs to the caller, so the method must set the mark and leave the paper alone.
    element.borderStyle = 1;
    if (category == kLookRectangle)
      look_.DrawRectangle(element);
    else if (category == kLookRoundRect)
      look_.DrawRoundRect(element);
    else
      look_.DrawOval(element);
    EXPECT_EQ(element.notDrawn, 1) << category;
    EXPECT_EQ(DrawnOutside(Rect{0, 0, 0, 0}), 0) << category;
  }
}

TEST_F(BlackOutlineLookTest, DoubleAndEtchedLinesPixelByPixel) {
  // Vertical, from (10, 10) to (10, 40): columns 10 and 11, rows 10 to 39.
  VIObj vertical(kLookLine, Rect{10, 10, 40, 10});
  vertical.borderStyle = 5;
  look_.DrawLine(vertical);
  // Runs one row past each end, so a line that starts early or reaches its end row 40 is caught.
  for (SInt16 v = 9; v <= 41; ++v) {
    const UInt32 expected = v >= 10 && v <= 39 ? kInk : kPaper;
    EXPECT_EQ(Pixel(10, v), expected) << v;
    EXPECT_EQ(Pixel(11, v), expected) << v;
  }
  EXPECT_EQ(DrawnOutside(Rect{10, 10, 40, 12}), 0);
  // Horizontal, from (20, 60) to (60, 60): rows 60 and 61, x 20 to 59.
  Clear();
  VIObj horizontal(kLookLine, Rect{60, 20, 60, 60});
  horizontal.borderStyle = 5;
  look_.DrawLine(horizontal);
  EXPECT_EQ(DrawnOutside(Rect{60, 20, 62, 60}), 0);
  // 40 columns by 2 rows.
  EXPECT_EQ(ExtentOf(kBounds, kInk).count, 80);
  // Sloped: the line to one short of the end, and again one lower.
  Clear();
  VIObj sloped(kLookLine, Rect{10, 10, 20, 20});
  sloped.borderStyle = 5;
  look_.DrawLine(sloped);
  // The first line stops at (19, 19), and its copy one row lower at (19, 20). The end point (20,
  // 20) is left out.
  ExpectPixels({{10, 10, kInk}, {19, 19, kInk}, {10, 11, kInk}, {19, 20, kInk}, {20, 20, kPaper}},
               "sloped double line");
  // Raised and sunken alike: the foreground one below or right, the shade
  // on the line itself.
  const UInt32 shade = Between(kInk, kPaper);
  for (SInt16 style : {SInt16(3), SInt16(4)}) {
    Clear();
    VIObj etched(kLookLine, Rect{30, 10, 30, 40});
    etched.borderStyle = style;
    look_.DrawLine(etched);
    // The lower line reaches x = 40, one further right than the shaded one's last column would be,
    // and ends there.
    ExpectPixels(
        {{20, 30, shade}, {20, 31, kInk}, {40, 31, kInk}, {41, 31, kPaper}, {9, 30, kPaper}},
        "etched style " + std::to_string(style));
  }
  // A rising line swaps its ends and stops one short of its upper end,
  // as a falling one stops short of its lower end: never beyond its rect.
  Clear();
  VIObj rising(kLookLine, Rect{10, 10, 20, 20});
  rising.borderStyle = 5;
  rising.lineRising = 1;
  look_.DrawLine(rising);
  // The ends swap to (10, 20) and (20, 10). Stopping one short gives (19, 11), and the copy one
  // lower runs from (10, 21) to (19, 12).
  ExpectPixels({{10, 20, kInk}, {19, 11, kInk}, {10, 21, kInk}, {19, 12, kInk}, {19, 10, kPaper}},
               "rising double line");
  EXPECT_EQ(DrawnOutside(Rect{10, 10, 22, 20}), 0);
  Clear();
  VIObj risingUpright(kLookLine, Rect{10, 10, 40, 10});
  risingUpright.borderStyle = 5;
  risingUpright.lineRising = 1;
  look_.DrawLine(risingUpright);
  EXPECT_EQ(DrawnOutside(Rect{10, 10, 41, 12}), 0);
  // From row 40 up to row 11 is 30 rows, in two columns. Row 10 is the end left out, so the bounds
  // reach down to 41 and not 40.
  EXPECT_EQ(ExtentOf(kBounds, kInk).count, 60);
  // No style: nothing.
  Clear();
  VIObj none(kLookLine, Rect{30, 10, 30, 40});
  none.borderStyle = 0;
  look_.DrawLine(none);
  EXPECT_EQ(DrawnOutside(Rect{0, 0, 0, 0}), 0);
}

TEST_F(BlackOutlineLookTest, TheGridAnd3DFrameAreLook3sAndTheFrameEndsInTextColor) {
  // A 3 x 1 grid 100 wide: look 3's shadow verticals at L + 31, 64 and 98.
  VIObj grid(kLookButtonGrid, Rect{10, 10, 40, 110});
  static const unsigned char kGrid[] = {3, '3', ';', '1'};
  grid.title = kGrid;
  look_.DrawButtonGrid(grid);
  ExpectPixels({{41, 20, kShadow}, {74, 20, kShadow}, {108, 20, kShadow}, {42, 20, kFrame}},
               "grid");
  // The 3D frame at rest, then the foreground is TextColor.
  Clear();
  const RGBColor ink = Color(kInk);
  // The foreground starts as the ink, so finding the text colour afterwards proves that the call
  // set it.
  RGBForeColor(&ink);
  VIObj frame(kLookBevelButton, Rect{50, 10, 70, 50});
  look_.Draw3DFrame(frame);
  ExpectPixels({{10, 50, kHighlight}, {10, 69, kFrame}, {48, 68, kShadow}}, "3D frame");
  RGBColor after;
  GetForeColor(&after);
  EXPECT_EQ(after.red, Color(kText).red);
  EXPECT_EQ(after.blue, Color(kText).blue);
  // Raised and sunken ovals are look 3's half arcs in the look's colours.
  Clear();
  VIObj oval(kLookOval, Rect{80, 10, 110, 50});
  oval.borderStyle = 4;
  // -1 asks for the look's own colours, so both the shadow and the highlight arcs must appear.
  oval.foreColour = -1;
  look_.DrawOval(oval);
  EXPECT_EQ(oval.notDrawn, 0);
  EXPECT_GT(ExtentOf(Rect{80, 10, 110, 50}, kShadow).count, 0);
  EXPECT_GT(ExtentOf(Rect{80, 10, 110, 50}, kHighlight).count, 0);
}

TEST_F(BlackOutlineLookTest, PopupMenusFrameTheirArrowPartAndClipTheTitleLeftOfIt) {
  static const unsigned char kLong[] = {20,  'M', 'M', 'M', 'M', 'M', 'M', 'M', 'M', 'M', 'M',
                                        'M', 'M', 'M', 'M', 'M', 'M', 'M', 'M', 'M', 'M'};
  // The inner frame is {10, 10, 29, 99}: its divider falls at 99 - 15 = 84, with the light line at
  // 85. The title's box ends before 83.
  VIObj menu(kLookPopupMenu, Rect{10, 10, 30, 100});
  menu.title = kLong;
  menu.flags = kVIAvailable;
  look_.DrawPopupMenu(menu);
  // The arrow glyph in (11, 86, 27, 97): x0 = 88, y0 = 17.
  ExpectPixels({{35, 10, kLight},
                {99, 20, kText},
                {35, 29, kText},
                {10, 20, kLight},
                {10, 29, kText},
                {98, 20, kShadow},
                {50, 28, kShadow},
                {97, 20, kFace},
                {50, 27, kFace},
                {84, 20, kShadow},
                {85, 20, kLight},
                {88, 17, kFrame},
                {95, 17, kFrame},
                {96, 17, kFace},
                {87, 17, kFace},
                {91, 20, kFrame},
                {92, 20, kFrame},
                {90, 20, kFace},
                {91, 21, kFace}},
               "available pop-up");
  // An available title is drawn in the frame colour the arrow left behind. Over the face, 0x300000
  // keeps only 0x100000, so it differs from the arrow's own pixels.
  const UInt32 title = OnTop(kFrame, kFace);
  EXPECT_GT(ExtentOf(Rect{11, 11, 27, 83}, title).count, 0) << "the title";
  // The title is far wider than the menu, so any text past the clip would land in these columns.
  EXPECT_EQ(ExtentOf(Rect{11, 83, 27, 88}, title).count, 0) << "clipped left of the arrow";
  EXPECT_EQ(DrawnOutside(menu.rect), 0);
  // Unavailable: the arrow over a highlight copy one right and one down,
  // the title embossed in white and grey.
  Clear();
  VIObj grey(kLookPopupMenu, Rect{10, 10, 30, 100});
  static const unsigned char kMenu[] = {4, 'M', 'e', 'n', 'u'};
  grey.title = kMenu;
  look_.DrawPopupMenu(grey);
  // The grey triangle covers (89, 18) to (94, 18) and leaves the highlight at 95 and 96. In the
  // last row, (92, 21) and (93, 21) are highlight only.
  ExpectPixels({{88, 17, kShadow},
                {95, 17, kShadow},
                {89, 18, kShadow},
                {95, 18, kHighlight},
                {96, 18, kHighlight},
                {92, 21, kHighlight},
                {93, 21, kHighlight},
                {94, 21, kFace}},
               "unavailable pop-up");
  // The rectangle ends before the divider at 84 and the grey row at 28, so the shadow pixels
  // counted are the title's. The light copy appears as 0x00DDDD over the face.
  EXPECT_GT(ExtentOf(Rect{11, 11, 28, 84}, OnTop(kShadow, kFace)).count, 0);
  EXPECT_GT(ExtentOf(Rect{11, 11, 28, 84}, OnTop(kLight, kFace)).count, 0);
  EXPECT_EQ(ExtentOf(Rect{11, 11, 28, 84}, OnTop(kFrame, kFace)).count, 0);
  // The base's hidden pop-up draws nothing.
  Clear();
  static const unsigned char kBang[] = {1, '!'};
  VIObj hidden(kLookPopupMenu, Rect{10, 10, 30, 100});
  // This type together with the title "!" is what marks the pop-up as hidden.
  hidden.type = 26;
  hidden.title = kBang;
  look_.DrawPopupMenu(hidden);
  EXPECT_EQ(DrawnOutside(Rect{0, 0, 0, 0}), 0);
}

TEST_F(BlackOutlineLookTest, GroupBoxesGapTheirTopEdgeForATitle) {
  FontInfo info;
  GetFontInfo(&info);
  // The same half line height as in DrawGroupBox, so the test follows the font's size when looking
  // for the top edge.
  const SInt16 y = SInt16(10 + ((info.ascent + info.descent + info.leading) >> 1));
  const Rect r = {10, 10, 60, 100};
  const auto draw = [&](Handle title, SInt16 justification) {
    Clear();
    VIObj group(kLookGroupBox, r);
    group.items = title;
    group.justification = justification;
    look_.DrawGroupBox(group);
  };
  // No title handle: the gap spans x0 - 2 to x1 + 2, leaving the corners.
  draw(nullptr, 0);
  // With L = 10 and R = 100, x0 is 17 and x1 is 93. The line holds up to 15 and resumes at 95,
  // with paper from 16 to 94.
  ExpectPixels({{10, y, Fw3(21)},
                {15, y, Fw3(21)},
                {16, y, kPaper},
                {50, y, kPaper},
                {94, y, kPaper},
                {95, y, Fw3(21)},
                {98, y, Fw3(21)},
                {10, 40, Fw3(21)},
                {11, 40, Fw3(20)},
                {99, 40, Fw3(20)},
                {50, 59, Fw3(20)},
                {50, 58, Fw3(21)}},
               "no title");
  // An empty title: the whole top edge.
  Handle empty = NewHandle(0);
  // A handle of size zero is still a title: it has width 0 and closes the edge, while no handle at
  // all opens it.
  ASSERT_NE(empty, nullptr);
  draw(empty, 0);
  ExpectPixels({{16, y, Fw3(21)}, {50, y, Fw3(21)}, {94, y, Fw3(21)}}, "empty title");
  DisposeHandle(empty);
  // A title at the left: drawn from x0 = L + 7, the gap to x0 + w + 2.
  Handle title = NewHandle(2);
  ASSERT_NE(title, nullptr);
  // The characters go in without a length byte, since the group box takes the length from the
  // handle's size.
  std::memcpy(*title, "Ab", 2);
  const SInt16 w = TextWidth("Ab", 0, 2);
  draw(title, 0);
  const Extent text = ExtentOf(Rect{10, 10, 60, 100}, kInk);
  ASSERT_GT(text.count, 0);
  EXPECT_GE(text.left, 17);
  EXPECT_LT(text.right, 17 + w);
  // x1 moves to 17 + w, so the last open column is 17 + w + 1 and the line resumes at 17 + w + 2.
  ExpectPixels({{15, y, Fw3(21)},
                {16, y, kPaper},
                {SInt16(17 + w + 1), y, kPaper},
                {SInt16(17 + w + 2), y, Fw3(21)},
                {60, y, Fw3(21)}},
               "title at the left");
  // Right-justified: the gap ends at x1 + 2.
  draw(title, 9);
  // Here x1 stays 93 and x0 moves to 93 - w, so the line is whole on the left and at 60, and 94 is
  // still open.
  ExpectPixels({{SInt16(93 - w - 3), y, Fw3(21)}, {60, y, Fw3(21)}, {94, y, kPaper}},
               "title at the right");
  DisposeHandle(title);
}

TEST_F(BlackOutlineLookTest, IndicatorsFillInTheValueColourOrTheirOwn) {
  static const unsigned char kRange[] = {5, '0', ';', '1', '0', '0'};
  // Goes through DrawObject and not the single method, so the object's colours are put into the
  // port first.
  const auto indicator = [&](SInt16 category, const Rect& r, double value, SInt32 fore) {
    Clear();
    VIObj element(category, r);
    element.title = kRange;
    element.flags = kVIAvailable | kVIEnterable;
    element.realValue = value;
    element.foreColour = fore;
    element.backColour = 0xFFFFFF;
    look_.DrawObject(element, 1, false, false);
  };
  // A thermometer: 108 wide inside its frame, 50 of 0 to 100:
  // 50 x 110 / 9 / 100 = 6 blocks of 6 pixels, 9 apart.
  indicator(kLookThermometer, Rect{10, 10, 26, 120}, 50, -1);
  // The frame in the object's foreground: framework look 2's colour 25.
  const UInt32 fore = 0x190002;
  // The first block starts at 14, 4 from the object's edge, and covers 14 to 19. The sixth starts
  // at 14 + 45 = 59 and ends at 64, and 68, where a seventh would start, is paper.
  ExpectPixels({{10, 10, fore},
                {119, 25, fore},
                {12, 12, kPaper},
                {14, 13, kValueFill},
                {19, 22, kValueFill},
                {20, 13, kPaper},
                {59, 13, kValueFill},
                {64, 22, kValueFill},
                {65, 13, kPaper},
                {68, 13, kPaper}},
               "thermometer");
  // 6 blocks, 6 wide and 10 high. The bar is 16 high, less its frame and 2 pixels of margin on
  // each side.
  EXPECT_EQ(ExtentOf(kBounds, kValueFill).count, 6 * 6 * 10);
  // In its own foreground.
  indicator(kLookThermometer, Rect{10, 10, 26, 120}, 50, 0x112233);
  // The frame now shares the blocks' colour: 360 for the blocks, 220 for the two long sides and 28
  // for the short ones without their corners.
  EXPECT_EQ(ExtentOf(kBounds, kInk).count, 6 * 6 * 10 + 2 * 110 + 2 * 14);

  // A dial at its maximum fills the half disc; at its minimum nothing.
  const Rect dial = {10, 10, 40, 70};
  indicator(kLookDial, dial, 100, -1);
  // The base line at row 39 is in the frame colour, as the foreground changes between the filling
  // and the outline.
  ExpectPixels({{40, 30, kValueFill}, {15, 37, kValueFill}, {65, 37, kValueFill}, {40, 39, kFrame}},
               "dial at its maximum");
  indicator(kLookDial, dial, 0, -1);
  ExpectPixels({{40, 30, kPaper}, {15, 37, kPaper}, {40, 39, kFrame}}, "dial at its minimum");
  EXPECT_EQ(ExtentOf(kBounds, kValueFill).count, 0);
  // Half way: the left quarter filled.
  indicator(kLookDial, dial, 50, -1);
  // At 50 of 100 the filling ends at the top of the arc, so a point left of the middle is filled
  // and its mirror image is not.
  ExpectPixels({{20, 35, kValueFill}, {60, 35, kPaper}}, "dial half way");
  // Not the look's foreground: the object's own colour.
  indicator(kLookDial, dial, 100, 0x112233);
  // With a colour of its own, the dial's outline and base line use it as well.
  ExpectPixels({{40, 30, kInk}, {40, 39, kInk}}, "dial in its own colour");
  EXPECT_EQ(ExtentOf(kBounds, kValueFill).count, 0);
  EXPECT_EQ(DrawnOutside(dial), 0);
}

TEST_F(BlackOutlineLookTest, RulersDrawTheirGrooveAndThumbAndEmbossWhenUnavailable) {
  // Without the thumb icon DrawRuler returns before it draws anything, so the resources must be
  // open first.
  OpenIcons();
  static const unsigned char kRange[] = {5, '0', ';', '1', '0', '0'};
  const Rect r = {10, 10, 30, 110};
  // The flags given are joined with the enterable one, so the two calls differ only in
  // availability.
  const auto ruler = [&](UInt8 flags) {
    Clear();
    VIObj element(kLookRuler, r);
    element.title = kRange;
    element.flags = UInt8(flags | kVIEnterable);
    element.realValue = 50;
    element.foreColour = 0x112233;
    element.backColour = 0xFFFFFF;
    look_.DrawObject(element, 1, false, false);
  };
  ruler(kVIAvailable);
  // The groove: 100 long, the thumb (12 wide) at 10 + 88 / 2 = 54.
  ExpectPixels({{11, 14, kFrame},
                {40, 14, kFrame},
                {10, 14, kPaper},
                {109, 15, kFrame},
                {109, 18, kFrame},
                {108, 19, kFrame},
                {11, 19, kFrame},
                {10, 18, kFrame},
                {10, 15, kFrame},
                {108, 16, kShadow},
                {40, 18, kShadow},
                {11, 16, kLight},
                {40, 15, kLight},
                {40, 16, kPaper}},
               "ruler");
  // The thumb takes columns 54 to 65 and rows 10 to 21. The next check looks left of it, where no
  // face colour may show.
  EXPECT_GT(ExtentOf(Rect{10, 54, 22, 66}, kLight).count, 0) << "the thumb's highlight";
  EXPECT_EQ(ExtentOf(Rect{10, 10, 22, 53}, kFace).count, 0);
  EXPECT_GT(ExtentOf(Rect{10, 54, 22, 66}, 0xC0C0C0).count, 0) << "the thumb's face";
  // Unavailable: drawn, then embossed into two tones.
  ruler(0);
  // Counts the pixels of each colour, so a stray colour is reported with its number.
  std::map<UInt32, int> colours;
  for (SInt16 v = r.top; v < r.bottom; ++v)
    for (SInt16 h = r.left; h < r.right; ++h) ++colours[Pixel(h, v)];
  // The embossing's face, shadow and white; none of the groove's colours.
  for (const auto& [rgb, n] : colours)
    EXPECT_TRUE(rgb == kFace || rgb == kShadow || rgb == kPaper) << std::hex << rgb << " " << n;
  // Blank paper would pass the loop above, so both tones must be present too.
  EXPECT_GT(colours[kShadow], 0);
  EXPECT_GT(colours[kFace], 0);
  CloseIcons();
}

TEST_F(BlackOutlineLookTest, NoColourOfTheCallersRecordOrTheCallersPortReachesTheDrawing) {
  // A colour that no role uses. If it turns up in a result or a pixel, something was left unset.
  const RGBColor sentinel = Color(0x13579B);
  for (bool withFrameworkLooks : {true, false}) {
    // Holds the framework's look handlers while they are taken out, which tests the path where no
    // framework look answers; they go back after the categories.
    VLookHandler* saved[8] = {};
    if (!withFrameworkLooks)
      for (int i = 0; i < 8; ++i) {
        saved[i] = Framework().lookHandlers[i];
        Framework().lookHandlers[i] = nullptr;
      }
    for (SInt16 category = 0; category <= 20; ++category) {
      for (SInt32 fore : {SInt32(-1), SInt32(-3), SInt32(-6)}) {
        VIObj element(category, Rect{10, 10, 40, 100});
        element.foreColour = fore;
        element.backColour = -2;
        RGBColor f = sentinel, b = sentinel;
        look_.GetDrawingColors(element, &f, &b);
        // The outputs start as the sentinel, so one still equal to it was never written.
        EXPECT_NE(std::memcmp(&f, &sentinel, sizeof f), 0) << category << " " << fore;
        EXPECT_NE(std::memcmp(&b, &sentinel, sizeof b), 0) << category << " " << fore;
      }
      Clear();
      // Set after Clear, so the paper stays white and the sentinel can reach the world only
      // through the drawing.
      RGBForeColor(&sentinel);
      RGBBackColor(&sentinel);
      VIObj element(category, Rect{10, 10, 40, 100});
      // One string serves the different categories: as plain text, or as numbers parted by
      // semicolons where an element reads them.
      static const unsigned char kTitle[] = {5, '1', ';', '9', ';', '1'};
      element.title = kTitle;
      element.foreColour = -1;
      element.backColour = -2;
      element.flags = kVIAvailable | kVIHasFocus;
      element.borderStyle = 5;
      element.type = category == kLookArea ? 0 : 2;
      look_.DrawObject(element, 0, false, false);
      EXPECT_EQ(ExtentOf(kBounds, 0x13579B).count, 0)
          << "category " << category << (withFrameworkLooks ? "" : " without framework looks");
    }
    if (!withFrameworkLooks)
      for (int i = 0; i < 8; ++i) Framework().lookHandlers[i] = saved[i];
  }
}

TEST_F(BlackOutlineLookTest, EachFamilyMatchesItsGolden) {
  OpenIcons();
  // Undoes the role colours that SetUp chose, since the pictures are drawn in the default ones;
  // the standard colours are set up again to match.
  ResetInterfaceColors();
  InitStandardColors();
  // Black on white for the look's own descriptions, and the etched greys
  // of group boxes.
  DesignColors look2(2, {{17, 0xFFFFFF}, {25, 0x000000}, {26, 0x000000}, {27, 0xFFFFFF}});
  DesignColors look3(3, {{20, 0xE0E0E0}, {21, 0x7F7F7F}});
  const auto draw = [&](VIObj& element) { look_.DrawObject(element, 1, false, false); };
  // Each picture starts from a clean background drawn by the look itself, so nothing carries over
  // from the group before.
  const auto ground = [&] {
    Clear();
    VIObj background(kLookBackground, kBounds);
    draw(background);
  };

  // Shapes: lines, rectangles, rounded rectangles, ovals, areas and a grid.
  ground();
  // Each Rect is top, left, bottom, right; the positions are part of the picture, so moving one
  // changes the golden.
  const struct {
    SInt16 category, style;
    SInt8 type;
    Rect r;
  } shapes[] = {
      {kLookLine, 5, 0, {10, 10, 10, 60}},       {kLookLine, 5, 0, {15, 70, 45, 70}},
      {kLookLine, 3, 0, {20, 10, 20, 60}},       {kLookLine, 5, 0, {30, 10, 45, 60}},
      {kLookRectangle, 5, 0, {55, 10, 85, 60}},  {kLookRectangle, 3, 0, {55, 70, 85, 100}},
      {kLookRectangle, 4, 0, {90, 10, 110, 40}}, {kLookRoundRect, 5, 0, {90, 50, 115, 100}},
      {kLookOval, 5, 0, {10, 110, 40, 150}},     {kLookOval, 4, 0, {10, 155, 40, 195}},
      {kLookArea, 6, 0, {52, 112, 70, 190}},     {kLookArea, 4, 0, {78, 112, 90, 150}},
      {kLookArea, 0, 23, {78, 160, 90, 190}},
  };
  for (const auto& s : shapes) {
    VIObj element(s.category, s.r);
    element.borderStyle = s.style;
    element.type = s.type;
    // Type 23 is the entry with no border style, so it gets the focus flag to have something
    // drawn.
    element.flags = s.type == 23 ? kVIHasFocus : 0;
    element.foreColour = -1;
    element.backColour = -2;
    draw(element);
  }
  VIObj grid(kLookButtonGrid, Rect{95, 110, 118, 195});
  static const unsigned char kGrid[] = {3, '4', ';', '1'};
  grid.title = kGrid;
  grid.value = 2;
  draw(grid);
  // The whole world is compared, so a change in one shape fails the picture for the group.
  platform::draw::test::ExpectPortMatchesGolden(world_, "outline-shapes", kOutlineGoldens);

  // Buttons and menus.
  ground();
  static const unsigned char kOK[] = {2, 'O', 'K'};
  static const unsigned char kBox[] = {3, 'B', 'o', 'x'};
  static const unsigned char kMenu[] = {4, 'M', 'e', 'n', 'u'};
  // A state of 0 is the button at rest; the second entry is the same button pressed.
  const struct {
    SInt16 category;
    UInt8 flags;
    SInt32 value, state;
    const unsigned char* title;
    Rect r;
  } buttons[] = {
      {kLookPushButton, kVIAvailable | kVIDefaultButton, 0, 0, kOK, {5, 5, 25, 60}},
      {kLookPushButton, kVIAvailable | kVIDefaultButton, 0, kVIStatePressed, kOK, {5, 65, 25, 120}},
      {kLookPushButton, kVIHasFocus, 0, 0, kOK, {5, 125, 25, 180}},
      {kLookCheckBox, kVIAvailable | kVIHasFocus, 1, 0, kBox, {30, 5, 46, 70}},
      {kLookCheckBox, kVIAvailable | kVIThreeState, 2, 0, kBox, {30, 75, 46, 140}},
      {kLookCheckBox, 0, 1, 0, kBox, {30, 140, 46, 198}},
      {kLookRadioButton, kVIAvailable, 1, 0, kBox, {50, 5, 66, 70}},
      {kLookRadioButton, 0, 0, 0, kBox, {50, 75, 66, 140}},
      {kLookPopupMenu, kVIAvailable, 0, 0, kMenu, {85, 5, 105, 90}},
      {kLookPopupMenu, 0, 0, 0, kMenu, {85, 100, 105, 185}},
  };
  for (const auto& b : buttons) {
    VIObj element(b.category, b.r);
    element.flags = b.flags;
    element.value = b.value;
    element.state = b.state;
    element.title = b.title;
    element.type = 24;
    element.foreColour = -1;
    element.backColour = -2;
    draw(element);
  }
  Handle groupTitle = NewHandle(5);
  ASSERT_NE(groupTitle, nullptr);
  std::memcpy(*groupTitle, "Group", 5);
  VIObj group(kLookGroupBox, Rect{68, 145, 115, 198});
  group.items = groupTitle;
  // 11 centres the title, a case the group box test above does not cover.
  group.justification = 11;
  group.foreColour = -1;
  group.backColour = -2;
  draw(group);
  // Disposed of only after the drawing, because the object refers to the handle and does not own
  // it.
  DisposeHandle(groupTitle);
  platform::draw::test::ExpectPortMatchesGolden(world_, "outline-buttons", kOutlineGoldens);

  // Indicators: thermometers, rulers and dials.
  ground();
  static const unsigned char kRange[] = {5, '0', ';', '1', '0', '0'};
  // The length byte is 13 for "0;100;25;0;18", five numbers where the other string gives two.
  static const unsigned char kScale[] = {13,  '0', ';', '1', '0', '0', ';',
                                         '2', '5', ';', '0', ';', '1', '8'};
  const struct {
    SInt16 category;
    double value;
    UInt8 flags;
    Rect r;
  } indicators[] = {
      {kLookThermometer, 30, kVIAvailable, {5, 5, 21, 120}},
      {kLookThermometer, 80, kVIAvailable, {25, 5, 110, 21}},
      {kLookRuler, 30, kVIAvailable, {5, 130, 25, 195}},
      {kLookRuler, 70, kVIAvailable, {30, 30, 110, 50}},
      {kLookDial, 60, kVIAvailable, {40, 60, 70, 120}},
      {kLookDial, 25, 0, {80, 60, 110, 120}},
      {kLookRuler, 40, 0, {35, 125, 60, 195}},
      {kLookRuler, 40, kVIAvailable, {75, 125, 110, 195}},
  };
  for (const auto& d : indicators) {
    VIObj element(d.category, d.r);
    // The scale string goes to the entry whose top is 75, the last ruler. Moving that rectangle
    // would also change its string.
    element.title = d.r.top == 75 ? kScale : kRange;
    element.flags = UInt8(d.flags | kVIEnterable);
    element.realValue = d.value;
    element.foreColour = -1;
    element.backColour = -2;
    draw(element);
  }
  platform::draw::test::ExpectPortMatchesGolden(world_, "outline-indicators", kOutlineGoldens);
  // The icons are needed up to the last ruler, so the file is closed after the third picture.
  CloseIcons();
}

}  // namespace outline_look_test
}  // namespace forms
