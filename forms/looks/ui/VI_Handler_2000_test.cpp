// Look 3 checked pixel by pixel. The interface colours are set to values
// that tell every role apart (the start-up set has three whites), and the
// framework colours come from a NamingLook, so a pixel names the colour
// that painted it.
#include "forms/looks/ui/VI_Handler_2000.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "forms/looks/VI_BevelInfoBlock.h"
#include "forms/looks/ui/LooksUiTestSupport.h"
#include "forms/looks/ui/VIObj.h"
#include "forms/looks/ui/VI_Looks.h"
#include "framework/core/ResListeners.h"
#include "framework/system/DrawingUtilities.h"
#include "framework/system/InterfaceColors.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/ColorIcons.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GWorldsForTests.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"

namespace forms {
namespace {

constexpr const char* kGrey3DGoldens = "forms/looks/ui/testdata/golden";

constexpr UInt32 kFace = 0xDDDDDD, kShadow = 0x888888, kHighlight = 0xFFFF00, kLight = 0x00FFFF,
                 kMidGray = 0xAAAAAA, kFrame = 0x300000, kText = 0x000000, kGreyWhite = 0xFEFEFE;
constexpr UInt32 kPaper = 0xFFFFFF;

RGBColor Color(UInt32 rgb) {
  return RGBColor{UInt16(((rgb >> 16) & 0xFF) * 257), UInt16(((rgb >> 8) & 0xFF) * 257),
                  UInt16((rgb & 0xFF) * 257)};
}

// The framework look 3 colour a NamingLook answers for an index.
UInt32 Fw(SInt32 index) { return (UInt32(index & 0xFF) << 16) | 0x03; }

UInt32 Pixel(SInt16 h, SInt16 v) {
  RGBColor c;
  GetCPixel(h, v, &c);
  return (UInt32(c.red >> 8) << 16) | (UInt32(c.green >> 8) << 8) | UInt32(c.blue >> 8);
}

// Look 3's framework colours given by the test, the others named; it stands
// in for the NamingLook of look 3 while it lives. Titles are drawn in srcOr,
// which mixes their colour with what lies under them, so the tests of titles
// choose colours whose mix still names them.
class Look3Colors : public VLookHandler {
 public:
  explicit Look3Colors(std::initializer_list<std::pair<SInt32, UInt32>> colors) {
    for (int64_t& c : colors_) c = -1;
    for (const auto& [index, rgb] : colors) colors_[index & 0xFF] = int64_t(rgb);
    saved_ = ::Framework().lookHandlers[3];
    ::Framework().lookHandlers[3] = this;
  }
  ~Look3Colors() override { ::Framework().lookHandlers[3] = saved_; }
  Look3Colors(const Look3Colors&) = delete;
  Look3Colors& operator=(const Look3Colors&) = delete;
  PackedRGB GetColor(SInt32 index) override {
    const int64_t rgb = colors_[index & 0xFF];
    if (rgb < 0) return saved_ != nullptr ? saved_->GetColor(index) : kNoPackedRGB;
    return PackedRGB(UInt32(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16)));
  }

 private:
  int64_t colors_[256];
  VLookHandler* saved_ = nullptr;
};

struct Expected {
  SInt16 h, v;
  UInt32 rgb;
};

void ExpectPixels(const std::vector<Expected>& table, const std::string& what) {
  for (const Expected& e : table)
    EXPECT_EQ(Pixel(e.h, e.v), e.rgb) << what << " at (" << e.h << ", " << e.v << ")";
}

class Grey3DLookTest : public platform::test::GWorldsTest {
 protected:
  static constexpr Rect kBounds = {0, 0, 120, 200};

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
    set.white = Color(kGreyWhite);
    InitStandardColors();
    GetGWorld(&savedPort_, &savedDevice_);
    world_ = World(32, kBounds);
    SetGWorld(world_, nullptr);
    Clear();
    TextFont(kTestFontFamily);
    TextSize(9);
  }
  void TearDown() override {
    SetGWorld(savedPort_, savedDevice_);
    ResetInterfaceColors();
    InitStandardColors();
    platform::sim::ResetFonts();
  }
  void Clear() {
    const RGBColor white = Color(kPaper), black = Color(0);
    RGBBackColor(&white);
    RGBForeColor(&black);
    EraseRect(&kBounds);
  }
  // Opens the application's resources and the icon cache, for the glyphs.
  void OpenIcons() {
    const char* path = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(path, nullptr) << "CTest names the compiled application resources";
    file_ = platform::OpenResFileAtPath(path, fsRdPerm);
    ASSERT_GT(file_, 0) << path;
    MakeIconList();
  }
  void CloseIcons() {
    if (file_ > 0) CloseResFile(file_);
    file_ = 0;
  }
  // Pixels of the world that are not paper, outside `r`.
  int DrawnOutside(const Rect& r) {
    int n = 0;
    for (SInt16 v = kBounds.top; v < kBounds.bottom; ++v)
      for (SInt16 h = kBounds.left; h < kBounds.right; ++h) {
        const Point p = {v, h};
        if (!PtInRect(p, &r) && Pixel(h, v) != kPaper) ++n;
      }
    return n;
  }
  int CountColor(const Rect& r, UInt32 rgb) {
    int n = 0;
    for (SInt16 v = r.top; v < r.bottom; ++v)
      for (SInt16 h = r.left; h < r.right; ++h)
        if (Pixel(h, v) == rgb) ++n;
    return n;
  }

  test::NamingLooks looks_;
  VI_Handler_2000 look_;
  GWorldPtr world_ = nullptr;
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
  SInt16 file_ = 0;
};

TEST_F(Grey3DLookTest, LookColoursAndBorderStylesResolveAsTheLookSays) {
  const struct {
    SInt32 kind;
    bool answered;
    UInt32 rgb;
  } kinds[] = {{-1, true, kFrame},    {-2, true, kFace},    {-3, true, kShadow},
               {-4, true, kLight},    {-5, true, kMidGray}, {-6, true, kHighlight},
               {-7, false, 0x123456}, {0, false, 0x123456}, {-50, false, 0x123456}};
  for (const auto& k : kinds) {
    RGBColor out = Color(0x123456);
    EXPECT_EQ(look_.GetLookColor(k.kind, &out), k.answered) << k.kind;
    EXPECT_EQ(out.red >> 8, (k.rgb >> 16) & 0xFF) << k.kind;
    EXPECT_EQ(out.blue >> 8, k.rgb & 0xFF) << k.kind;
  }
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
  VIObj combo(kLookComboBox, Rect{10, 20, 30, 120});
  Rect text;
  look_.GetComboTextRect(combo, &text);
  EXPECT_EQ(text.left, 23);
  EXPECT_EQ(text.right, 102);
  EXPECT_EQ(text.top, 12);
  EXPECT_EQ(text.bottom, 28);
  VIObj bevel(kLookBevelButton, Rect{0, 0, 10, 10});
  EXPECT_TRUE(look_.HasRollover(bevel));
  VIObj button(kLookPushButton, Rect{0, 0, 10, 10});
  EXPECT_FALSE(look_.HasRollover(button));
  VIObj bar(kLookScrollBar, Rect{0, 0, 10, 10});
  EXPECT_TRUE(look_.NeedsBackgroundSnapshot(bar));
  EXPECT_FALSE(look_.NeedsBackgroundSnapshot(button));
}

TEST_F(Grey3DLookTest, DoubleLinesPaintTheirThreeTonesPixelByPixel) {
  // Horizontal, from (10, 20) to (50, 20): every pixel of the three rows.
  VIObj line(kLookLine, Rect{20, 10, 20, 50});
  line.borderStyle = 5;
  look_.DrawLine(line);
  for (SInt16 h = 9; h <= 51; ++h) {
    const UInt32 row20 = h >= 10 && h <= 49 ? kLight : kPaper;
    const UInt32 row21 = h == 10                ? kLight
                         : (h >= 11 && h <= 49) ? kFace
                         : h == 50              ? kShadow
                                                : kPaper;
    const UInt32 row22 = h >= 11 && h <= 50 ? kShadow : kPaper;
    EXPECT_EQ(Pixel(h, 20), row20) << h;
    EXPECT_EQ(Pixel(h, 21), row21) << h;
    EXPECT_EQ(Pixel(h, 22), row22) << h;
  }
  EXPECT_EQ(DrawnOutside(Rect{20, 10, 23, 51}), 0);
  // Vertical, from (10, 60) to (10, 90).
  Clear();
  VIObj vertical(kLookLine, Rect{60, 10, 90, 10});
  vertical.borderStyle = 5;
  look_.DrawLine(vertical);
  ExpectPixels({{10, 60, kLight},
                {11, 60, kLight},
                {10, 89, kLight},
                {10, 90, kPaper},
                {11, 61, kFace},
                {11, 89, kFace},
                {11, 90, kShadow},
                {12, 90, kShadow},
                {12, 61, kShadow},
                {12, 60, kPaper}},
               "vertical double line");
  EXPECT_EQ(DrawnOutside(Rect{60, 10, 91, 13}), 0);
  // Raised and sunken lines with the look's colours: the dark one below.
  Clear();
  for (SInt16 style : {SInt16(3), SInt16(4)}) {
    const SInt16 y = style == 3 ? 100 : 110;
    VIObj etched(kLookLine, Rect{y, 10, y, 40});
    etched.borderStyle = style;
    etched.foreColour = -1;
    look_.DrawLine(etched);
    EXPECT_EQ(Pixel(20, y), style == 3 ? kHighlight : kShadow) << style;
    EXPECT_EQ(Pixel(20, SInt16(y + 1)), style == 3 ? kShadow : kHighlight) << style;
  }
}

TEST_F(Grey3DLookTest, FramesOfAreasRectanglesAndThe3DFrame) {
  // An area of type 0 with the system style: the sunken edge of four lines,
  // its outer lines 2 pixels outside rect.
  VIObj area(kLookArea, Rect{20, 20, 40, 60});
  area.type = 0;
  area.borderStyle = 6;
  look_.DrawAreaFrame(area);
  ExpectPixels({{18, 30, kShadow},
                {30, 18, kShadow},
                {19, 30, kFrame},
                {30, 19, kFrame},
                {61, 30, kHighlight},
                {30, 41, kHighlight},
                {30, 40, kMidGray},
                {60, 30, kMidGray},
                {20, 30, kPaper}},
               "sunken area");
  EXPECT_EQ(DrawnOutside(Rect{18, 18, 42, 62}), 0);
  // A text object with the system style gets no frame.
  Clear();
  VIObj text(kLookArea, Rect{20, 20, 40, 60});
  text.type = 2;
  text.borderStyle = 6;
  look_.DrawAreaFrame(text);
  EXPECT_EQ(DrawnOutside(Rect{0, 0, 0, 0}), 0);

  // A double rectangle leaves rect 4 smaller on every side.
  Clear();
  VIObj rectangle(kLookRectangle, Rect{10, 10, 50, 90});
  rectangle.borderStyle = 5;
  look_.DrawRectangle(rectangle);
  EXPECT_EQ(rectangle.rect.top, 14);
  EXPECT_EQ(rectangle.rect.left, 14);
  EXPECT_EQ(rectangle.rect.bottom, 46);
  EXPECT_EQ(rectangle.rect.right, 86);
  EXPECT_EQ(rectangle.width, 72);
  EXPECT_EQ(rectangle.height, 32);
  ExpectPixels({{10, 10, kHighlight},
                {11, 11, kFace},
                {12, 12, kFace},
                {13, 13, kShadow},
                {89, 49, kShadow},
                {86, 46, kHighlight},
                {14, 14, kPaper}},
               "double rectangle");
  EXPECT_EQ(DrawnOutside(Rect{10, 10, 50, 90}), 0);
  // An area with the double style keeps its rectangle 1 inside.
  VIObj doubleArea(kLookArea, Rect{70, 30, 100, 80});
  doubleArea.type = 0;
  doubleArea.borderStyle = 5;
  look_.DrawAreaFrame(doubleArea);
  EXPECT_EQ(doubleArea.rect.top, 71);
  EXPECT_EQ(doubleArea.rect.left, 31);
  // A style the rectangle does not draw leaves it to the caller.
  VIObj plain(kLookRectangle, Rect{10, 100, 30, 120});
  plain.borderStyle = 1;
  look_.DrawRectangle(plain);
  EXPECT_EQ(plain.notDrawn, 1);

  // The 3D frame at rest and pressed.
  Clear();
  VIObj frame(kLookBevelButton, Rect{10, 10, 30, 50});
  look_.Draw3DFrame(frame);
  ExpectPixels({{10, 10, kHighlight},
                {10, 29, kFrame},
                {49, 10, kFrame},
                {48, 28, kShadow},
                {11, 28, kShadow},
                {11, 11, kPaper}},
               "3D frame at rest");
  frame.value = 1;
  look_.Draw3DFrame(frame);
  ExpectPixels({{10, 10, kFrame}, {49, 29, kHighlight}, {11, 11, kShadow}, {11, 27, kShadow}},
               "3D frame pressed");
}

TEST_F(Grey3DLookTest, PushButtonsFrameDefaultAndTrackedStatesInBlack) {
  const struct {
    UInt8 flags;
    SInt32 state;
    bool outerBlack;
  } cases[] = {
      {kVIAvailable, kVIStateNormal, false},
      {kVIAvailable | kVIDefaultButton, kVIStateNormal, true},
      {kVIAvailable, kVIStateOutside, true},
      {kVIAvailable, kVIStatePressed, true},
  };
  for (const auto& c : cases) {
    Clear();
    VIObj button(kLookPushButton, Rect{10, 10, 30, 70});
    button.flags = c.flags;
    button.state = c.state;
    look_.DrawPushButton(button);
    const std::string what =
        "flags " + std::to_string(c.flags) + " state " + std::to_string(c.state);
    // The outer line: black, or the light frame over the framework's dark
    // one, which shows only on the bottom and right.
    EXPECT_EQ(Pixel(40, 10), c.outerBlack ? kText : kLight) << what;
    EXPECT_EQ(Pixel(69, 20), c.outerBlack ? kText : Fw(22)) << what;
    EXPECT_EQ(Pixel(40, 29), c.outerBlack ? kText : Fw(22)) << what;
    const SInt16 in = c.outerBlack ? 1 : 0;
    if (c.state == kVIStatePressed) {
      EXPECT_EQ(Pixel(40, SInt16(10 + in)), kShadow) << what;
      EXPECT_EQ(Pixel(40, SInt16(29 - in)), kShadow) << what;
      EXPECT_EQ(Pixel(SInt16(69 - in), 20), kShadow) << what;
    } else {
      EXPECT_EQ(Pixel(40, SInt16(10 + in)), kLight) << what;
      EXPECT_EQ(Pixel(SInt16(69 - in), 20), Fw(22)) << what;
      EXPECT_EQ(Pixel(SInt16(68 - in), 20), kShadow) << what;
      EXPECT_EQ(Pixel(40, SInt16(28 - in)), kShadow) << what;
      EXPECT_EQ(Pixel(SInt16(10 + in), 20), kLight) << what;
    }
    EXPECT_EQ(Pixel(40, 20), kFace) << what;
    EXPECT_EQ(DrawnOutside(button.rect), 0) << what;
  }
}

TEST_F(Grey3DLookTest, GlyphIconsFollowValueThreeStatesPressingAndAvailability) {
  const struct {
    SInt16 category;
    UInt8 flags;
    SInt32 value, state;
    SInt16 icon;
  } cases[] = {
      {kLookCheckBox, kVIAvailable, 0, 0, 9018},
      {kLookCheckBox, kVIAvailable, 5, 0, 9019},
      {kLookCheckBox, kVIAvailable, 2, 0, 9019},
      {kLookCheckBox, kVIAvailable | kVIThreeState, 2, 0, 9020},
      {kLookCheckBox, kVIAvailable | kVIThreeState, 7, 0, 9020},
      {kLookCheckBox, kVIAvailable | kVIThreeState, -3, 0, 9018},
      {kLookCheckBox, kVIAvailable, 1, kVIStatePressed, 9022},
      {kLookCheckBox, kVIThreeState, 2, 0, 9026},
      {kLookCheckBox, kVIThreeState, 2, kVIStatePressed, 9026},
      {kLookRadioButton, kVIAvailable, 0, 0, 9027},
      {kLookRadioButton, kVIAvailable, 1, 0, 9028},
      {kLookRadioButton, kVIAvailable, 0, kVIStatePressed, 9030},
      {kLookRadioButton, kVIAvailable, 1, kVIStatePressed, 9031},
      {kLookRadioButton, 0, 0, 0, 9033},
      {kLookRadioButton, 0, 1, 0, 9034},
  };
  for (const auto& c : cases) {
    VIObj box(c.category, Rect{0, 0, 20, 100});
    box.flags = c.flags;
    box.value = c.value;
    box.state = c.state;
    EXPECT_EQ(VI_Handler_2000::kGlyphIconBase + VI_Handler_2000::GlyphIconOffset(box), c.icon)
        << c.category << " value " << c.value << " flags " << int(c.flags);
  }
}

TEST_F(Grey3DLookTest, CheckBoxesDrawTheirIconBesideAOneLineTitle) {
  static const unsigned char kTitle[] = {5, 'C', 'h', 'e', 'c', 'k'};
  VIObj box(kLookCheckBox, Rect{10, 10, 30, 100});
  box.title = kTitle;
  box.flags = kVIAvailable | kVIThreeState;
  box.value = 2;
  // Without the application's icons there is no glyph, only the title.
  look_.DrawRadioCheck(box);
  EXPECT_EQ(CountColor(Rect{14, 10, 26, 22}, kPaper), 12 * 12);
  EXPECT_GT(CountColor(box.rect, kText), 10);
  Clear();
  OpenIcons();
  // Every glyph is 12 x 12; the thumbs have a size of their own.
  for (SInt16 id = 9018; id <= 9034; ++id) {
    CIconHandle icon = GetCIcon(id);
    ASSERT_NE(icon, nullptr) << id;
    const Rect bounds = (**icon).iconPMap.bounds;
    EXPECT_EQ(bounds.right - bounds.left, 12) << id;
    EXPECT_EQ(bounds.bottom - bounds.top, 12) << id;
    DisposeCIcon(icon);
  }
  for (SInt16 id : {SInt16(819), SInt16(821)}) {
    CIconHandle icon = GetCIcon(id);
    EXPECT_NE(icon, nullptr) << id;
    if (icon != nullptr) DisposeCIcon(icon);
  }
  look_.DrawRadioCheck(box);
  // The 12 x 12 glyph at L, T + (20 - 12) / 2; its corner is the shadow grey.
  EXPECT_EQ(Pixel(10, 14), 0x888888u);
  EXPECT_NE(Pixel(15, 19), kPaper) << "the mixed bar";
  EXPECT_EQ(Pixel(10, 13), kPaper);
  EXPECT_EQ(Pixel(22, 20), kPaper);
  int title = 0;
  for (SInt16 h = 22; h < 100; ++h)
    for (SInt16 v = 10; v < 30; ++v) title += Pixel(h, v) == kText ? 1 : 0;
  EXPECT_GT(title, 10) << "the title right of the glyph";
  EXPECT_EQ(DrawnOutside(box.rect), 0);
  CloseIcons();
}

TEST_F(Grey3DLookTest, WrappedRadioTitlesStartRightOfTheGlyphAndStayInside) {
  static const unsigned char kTitle[] = {23,   'O', 'n', 'e',  '\r', 'T', 'w',  'o',
                                         '\r', 'T', 'h', 'r',  'e',  'e', '\r', 'F',
                                         'o',  'u', 'r', '\r', 'F',  'i', 'v',  'e'};
  VIObj radio(kLookRadioButton, Rect{10, 30, 40, 130});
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
  // Five lines do not fit in 30 pixels: the ones that fit, all inside.
  EXPECT_EQ(DrawnOutside(radio.rect), 0);
  SInt16 leftmost = 32767;
  for (SInt16 v = 10; v < 40; ++v)
    for (SInt16 h = 30; h < 130; ++h)
      if (Pixel(h, v) == kText) leftmost = std::min(leftmost, h);
  EXPECT_EQ(leftmost, 30 + 14) << "the focus frame";
  Clear();
  radio.flags = kVIAvailable;
  look_.DrawRadioCheck(radio);
  EXPECT_EQ(DrawnOutside(radio.rect), 0);
  leftmost = 32767;
  for (SInt16 v = 10; v < 40; ++v)
    for (SInt16 h = 30; h < 130; ++h)
      if (Pixel(h, v) == kText) leftmost = std::min(leftmost, h);
  EXPECT_EQ(leftmost, 30 + 16) << "wrapped text starts at L + 16";
  // A title that fits gives the same start for a radio button 60 high.
  Clear();
  static const unsigned char kShort[] = {7, 'A', '\r', 'B', '\r', 'C', 'D', 'E'};
  VIObj tall(kLookRadioButton, Rect{10, 30, 70, 130});
  tall.title = kShort;
  tall.flags = kVIAvailable;
  look_.DrawRadioCheck(tall);
  int lines = 0;
  bool inText = false;
  for (SInt16 v = 10; v < 70; ++v) {
    bool any = false;
    for (SInt16 h = 30; h < 130; ++h) any = any || Pixel(h, v) == kText;
    if (any && !inText) ++lines;
    inText = any;
  }
  EXPECT_EQ(lines, 3);
}

TEST_F(Grey3DLookTest, GridsThermometersAndDialsPlaceTheirParts) {
  // 3 columns over 100 pixels: shadow verticals at L + 31, L + 64, L + 98.
  VIObj grid(kLookButtonGrid, Rect{10, 10, 50, 110});
  static const unsigned char kSize[] = {3, '3', ';', '2'};
  grid.title = kSize;
  look_.DrawButtonGrid(grid);
  for (SInt16 x = 10; x < 110; ++x) {
    const bool shadow = x == 41 || x == 74 || x == 108;
    EXPECT_EQ(Pixel(x, 15) == kShadow, shadow) << x;
  }
  EXPECT_EQ(Pixel(42, 15), kFrame);
  EXPECT_EQ(Pixel(43, 15), kHighlight) << "the next cell's lit edge";

  // A bar 100 pixels wide inside (102 outside), 0 to 100 at 50: 5 blocks.
  Clear();
  static const unsigned char kRange[] = {5, '0', ';', '1', '0', '0'};
  VIObj bar(kLookThermometer, Rect{60, 10, 76, 112});
  bar.title = kRange;
  bar.flags = kVIAvailable | kVIEnterable;
  bar.realValue = 50;
  bar.backColour = -2;
  look_.DrawTrack(bar);
  int blocks = 0;
  for (SInt16 x = 10; x < 112; ++x)
    if (Pixel(x, 68) == Fw(30) && Pixel(SInt16(x - 1), 68) != Fw(30)) ++blocks;
  EXPECT_EQ(blocks, 5);
  EXPECT_EQ(Pixel(14, 68), Fw(30)) << "the first block at L + 3 of the inset bar";
  EXPECT_EQ(Pixel(13, 68), kFace);
  EXPECT_EQ(Pixel(10, 60), kShadow);
  EXPECT_EQ(Pixel(11, 61), kFrame);

  // A dial at its minimum shows no value colour; at its maximum the whole
  // half disc.
  for (double value : {0.0, 100.0, 60.0}) {
    Clear();
    VIObj dial(kLookDial, Rect{10, 130, 40, 190});
    dial.title = kRange;
    dial.flags = kVIAvailable | kVIEnterable;
    dial.realValue = value;
    dial.backColour = -2;
    look_.DrawDial(dial);
    const int valued = CountColor(dial.rect, Fw(30));
    if (value == 0) {
      EXPECT_EQ(valued, 0);
      EXPECT_EQ(Pixel(160, 30), kFace);
    } else if (value == 60) {
      EXPECT_EQ(Pixel(140, 36), Fw(30)) << "the value's part, from the left";
      EXPECT_EQ(Pixel(180, 36), kFace) << "the rest";
    } else {
      EXPECT_GT(valued, 500);
      EXPECT_EQ(Pixel(160, 30), Fw(30));
      EXPECT_EQ(CountColor(Rect{15, 140, 35, 180}, kFace), 0);
    }
    EXPECT_EQ(DrawnOutside(dial.rect), 0);
  }
}

TEST_F(Grey3DLookTest, BevelKindsLayOutAndFrameAsTheLookSays) {
  // Kind 0 with a menu, 40 high: content inset by 2, a 7 x 4 arrow 2 inside
  // its bottom-right corner.
  VI_BevelInfoBlock bevel;
  bevel.bevelKind = 0;
  bevel.arrowKind = VI_BevelInfoBlock::kWholeButtonArrow;
  VIObj button(kLookBevelButton, Rect{10, 10, 50, 90});
  Rect content;
  look_.LayoutBevelButton(&content, button, bevel);
  EXPECT_EQ(content.top, 12);
  EXPECT_EQ(content.bottom, 48);
  EXPECT_EQ(bevel.arrowRect.right - bevel.arrowRect.left, 7);
  EXPECT_EQ(bevel.arrowRect.bottom - bevel.arrowRect.top, 4);
  EXPECT_EQ(bevel.arrowRect.right, 86);
  EXPECT_EQ(bevel.arrowRect.bottom, 46);
  const struct {
    SInt16 kind, arrow, height;
    Rect content, arrowRect;
  } layouts[] = {
      {2001, 0, 40, {12, 13, 48, 87}, {0, 0, 0, 0}},
      {4, 0, 40, {20, 20, 40, 80}, {0, 0, 0, 0}},
      {0, 0, 40, {10, 10, 50, 90}, {0, 0, 0, 0}},
      {3, 1, 40, {12, 12, 48, 77}, {10, 79, 50, 90}},
      {8, 1, 18, {12, 12, 26, 88}, {22, 83, 24, 86}},
      {9, 1, 60, {12, 12, 68, 88}, {61, 77, 66, 86}},
  };
  for (const auto& l : layouts) {
    bevel.bevelKind = l.kind;
    bevel.arrowKind = l.arrow;
    VIObj b(kLookBevelButton, Rect{10, 10, SInt16(10 + l.height), 90});
    look_.LayoutBevelButton(&content, b, bevel);
    const std::string what = "kind " + std::to_string(l.kind);
    EXPECT_TRUE(EqualRect(&content, &l.content))
        << what << " content " << content.top << "," << content.left << "," << content.bottom << ","
        << content.right;
    EXPECT_TRUE(EqualRect(&bevel.arrowRect, &l.arrowRect))
        << what << " arrow " << bevel.arrowRect.top << "," << bevel.arrowRect.left << ","
        << bevel.arrowRect.bottom << "," << bevel.arrowRect.right;
  }

  // Kind 8 with a value: a checkered fill and a sunken edge at rest.
  VIObj flat(kLookBevelButton, Rect{10, 10, 30, 50});
  flat.value = 1;
  look_.DrawBevelFrame(flat, flat.rect, kVIStateNormal, true, 8, 0);
  ExpectPixels({{20, 10, kShadow}, {10, 20, kShadow}, {20, 29, kHighlight}, {49, 20, kHighlight}},
               "kind 8 sunken");
  EXPECT_NE(Pixel(20, 20), Pixel(21, 20)) << "checkered";
  EXPECT_EQ(Pixel(20, 20) == kGreyWhite || Pixel(21, 20) == kGreyWhite, true);
  // At rest without a value a flat kind shows no edge; under the mouse (the
  // rollover's state 2) a raised one.
  Clear();
  flat.value = 0;
  look_.DrawBevelFrame(flat, flat.rect, kVIStateNormal, true, 3, 0);
  EXPECT_EQ(DrawnOutside(Rect{0, 0, 0, 0}), 0);
  look_.DrawBevelFrame(flat, flat.rect, kVIStateOutside, true, 3, 0);
  ExpectPixels({{20, 10, kHighlight}, {20, 29, kShadow}}, "kind 3 lit");

  // Kind 2001 of type 20 in state 1: the C0C0C0 face (framework 17) and the
  // small raised box at the right.
  Clear();
  VIObj radioBevel(kLookBevelButton, Rect{40, 10, 70, 110});
  radioBevel.type = 20;
  look_.DrawBevelFrame(radioBevel, radioBevel.rect, kVIStatePressed, true, 2001, 0);
  const SInt16 g = 40 + 15 - 8;
  ExpectPixels({{20, 45, Fw(17)},
                {90, SInt16(g + 17), Fw(21)},
                {104, SInt16(g + 5), Fw(21)},
                {95, g, Fw(0)},
                {87, SInt16(g + 5), Fw(0)}},
               "kind 2001 pressed");
  Clear();
  radioBevel.type = 18;
  look_.DrawBevelFrame(radioBevel, radioBevel.rect, kVIStatePressed, true, 2001, 0);
  EXPECT_EQ(Pixel(104, SInt16(g + 5)), Fw(17)) << "no box for a push bevel";
}

TEST_F(Grey3DLookTest, GroupBoxesLeaveAGapForTheirTitleByJustification) {
  FontInfo info;
  GetFontInfo(&info);
  const SInt16 y = SInt16(20 + (info.ascent + info.descent + info.leading) / 2);
  static const char kTitle[] = "Title";
  const SInt16 w = TextWidth(kTitle, 0, 5);
  const struct {
    SInt16 justification;
    SInt16 x0;  // where the gap's title starts
  } cases[] = {
      {0, 17},
      {9, SInt16(103 - w)},
      {11, SInt16(17 + (86 - w) / 2)},
  };
  for (const auto& c : cases) {
    Clear();
    Handle title = NewHandle(5);
    ASSERT_NE(title, nullptr);
    std::memcpy(*title, kTitle, 5);
    VIObj group(kLookGroupBox, Rect{20, 10, 60, 110});
    group.items = title;
    group.justification = c.justification;
    look_.DrawGroupBox(group);
    DisposeHandle(title);
    const SInt16 x1 = SInt16(c.x0 + w);
    const std::string what = "justification " + std::to_string(c.justification);
    ExpectPixels({{10, y, Fw(21)},
                  {SInt16(c.x0 - 2), y, Fw(21)},
                  {SInt16(c.x0 - 2), SInt16(y + 1), Fw(20)},
                  {SInt16(x1 + 2), y, Fw(21)},
                  {SInt16(x1 + 2), SInt16(y + 1), Fw(20)},
                  {SInt16(x1 + 1), SInt16(y + 1), kPaper},
                  {108, 40, Fw(21)},
                  {109, 40, Fw(20)},
                  {60, 58, Fw(21)},
                  {60, 59, Fw(20)},
                  {10, 40, Fw(21)},
                  {11, 40, Fw(20)}},
                 what);
    int titleInk = 0;
    for (SInt16 h = 0; h < 200; ++h)
      for (SInt16 v = 20; v < 40; ++v)
        if (Pixel(h, v) == kText) {
          ++titleInk;
          EXPECT_GE(h, c.x0 - 1) << what;
          EXPECT_LT(h, x1) << what;
        }
    EXPECT_GT(titleInk, 5) << what;
  }
  // Without a title the top edge is whole.
  Clear();
  VIObj bare(kLookGroupBox, Rect{20, 10, 60, 110});
  look_.DrawGroupBox(bare);
  for (SInt16 h = 10; h <= 108; ++h) EXPECT_EQ(Pixel(h, y), Fw(21)) << h;
}

TEST_F(Grey3DLookTest, BevelArrowsFollowAvailabilityWindowActivityAndKind) {
  const Rect a = {10, 10, 14, 17};
  const struct {
    SInt16 kind;
    SInt32 value;
    bool available;
    UInt8 active, forceActive;
    UInt32 color;  // 0: nothing drawn
  } cases[] = {
      {0, 0, true, 1, 0, Fw(10)},  {8, 0, true, 0, 0, Fw(21)},    {9, 0, true, 0, 1, Fw(10)},
      {0, 0, false, 1, 0, Fw(21)}, {1970, 0, true, 1, 0, Fw(10)}, {1970, 1, true, 1, 0, 0},
      {3, 0, true, 1, 0, 0},       {2, 0, true, 1, 0, 0},
  };
  for (const auto& c : cases) {
    Clear();
    VIObj bevel(kLookBevelButton, Rect{0, 0, 30, 60});
    bevel.value = c.value;
    bevel.forceActive = c.forceActive;
    bevel.drawingContext.active = c.active;
    const Rect wide = {10, 9, 15, 18};  // kind 1970's triangle is 9 wide
    look_.DrawPopupArrow(bevel, c.kind == 1970 ? wide : a, 0, c.available, c.kind);
    const std::string what = "kind " + std::to_string(c.kind);
    if (c.color == 0) {
      EXPECT_EQ(DrawnOutside(Rect{0, 0, 0, 0}), 0) << what;
    } else {
      EXPECT_EQ(Pixel(10, 10), c.color) << what << ": the triangle's first row is a's width";
      EXPECT_EQ(Pixel(16, 10), c.color) << what;
      EXPECT_EQ(DrawnOutside(c.kind == 1970 ? Rect{10, 9, 15, 18} : a), 0) << what;
    }
  }
  // The layout gives kind 1970 no arrow rectangle: nothing is drawn, rather
  // than a triangle at the port's origin.
  Clear();
  VI_BevelInfoBlock layout;
  layout.bevelKind = 1970;
  layout.arrowKind = VI_BevelInfoBlock::kWholeButtonArrow;
  VIObj kept(kLookBevelButton, Rect{40, 40, 70, 100});
  Rect content;
  look_.LayoutBevelButton(&content, kept, layout);
  EXPECT_TRUE(EmptyRect(&layout.arrowRect));
  look_.DrawPopupArrow(kept, layout.arrowRect, 0, true, 1970);
  EXPECT_EQ(DrawnOutside(Rect{0, 0, 0, 0}), 0);
  // A flat bevel whose menu strip is pressed: raised button, sunken strip.
  Clear();
  VIObj split(kLookBevelButton, Rect{10, 10, 30, 70});
  look_.DrawBevelFrame(split, split.rect, kVIStateArrowPressed, true, 3,
                       VI_BevelInfoBlock::kSeparateArrow);
  ExpectPixels({{20, 10, kHighlight},
                {10, 20, kHighlight},
                {20, 29, kShadow},
                {58, 20, kShadow},
                {59, 12, kShadow},
                {64, 10, kShadow},
                {69, 20, kHighlight},
                {64, 29, kHighlight}},
               "pressed menu strip");
}

TEST_F(Grey3DLookTest, AnUnavailablePopupIsEmbossed) {
  // A white face, so that each copy of the title keeps its own colour.
  Look3Colors colors({{17, 0xFFFFFF}, {20, 0x00FF00}, {29, 0x0000FF}, {25, 0x000000}});
  static const unsigned char kTitle[] = {4, 'M', 'e', 'n', 'u'};
  VIObj popup(kLookPopupMenu, Rect{10, 10, 30, 110});
  popup.type = 24;
  popup.title = kTitle;
  popup.flags = 0;
  look_.DrawPopupMenu(popup);
  const Rect title = {12, 14, 28, 94};
  EXPECT_GT(CountColor(title, 0x0000FF), 5) << "the grey copy";
  EXPECT_GT(CountColor(title, 0x00FF00), 5) << "the light copy";
  // The light copy lies 1 right and 1 down of the grey one.
  int shifted = 0;
  for (SInt16 v = 12; v < 27; ++v)
    for (SInt16 h = 14; h < 93; ++h)
      if (Pixel(h, v) == 0x0000FF && Pixel(SInt16(h + 1), SInt16(v + 1)) == 0x00FF00) ++shifted;
  EXPECT_GT(shifted, 3);
  const Rect arrow = {12, 98, 28, 108};
  EXPECT_GT(CountColor(arrow, Fw(21)), 3);
  EXPECT_GT(CountColor(arrow, 0x00FF00), 3);
  EXPECT_EQ(CountColor(arrow, Fw(10)), 0);
  ExpectPixels({{10, 20, 0x00FF00}, {109, 20, Fw(22)}, {11, 20, 0xFFFFFF}, {108, 20, Fw(21)}},
               "pop-up edges");
  Clear();
  popup.flags = kVIAvailable;
  look_.DrawPopupMenu(popup);
  EXPECT_GT(CountColor(title, 0x000000), 5);
  EXPECT_EQ(CountColor(title, 0x0000FF), 0);
  EXPECT_GT(CountColor(arrow, Fw(10)), 3);
}

TEST_F(Grey3DLookTest, NoColourOfTheCallersRecordOrTheCallersPortReachesTheDrawing) {
  const RGBColor sentinel = Color(0x13579B);
  for (bool withFrameworkLooks : {true, false}) {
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
        EXPECT_NE(std::memcmp(&f, &sentinel, sizeof f), 0) << category << " " << fore;
        EXPECT_NE(std::memcmp(&b, &sentinel, sizeof b), 0) << category << " " << fore;
      }
      Clear();
      RGBForeColor(&sentinel);
      RGBBackColor(&sentinel);
      VIObj element(category, Rect{10, 10, 40, 100});
      static const unsigned char kTitle[] = {5, '1', ';', '9', ';', '1'};
      element.title = kTitle;
      element.foreColour = -1;
      element.backColour = -2;
      element.flags = kVIAvailable | kVIHasFocus;
      element.borderStyle = 5;
      element.type = category == kLookArea ? 0 : 2;
      look_.DrawObject(element, 0, false, false);
      EXPECT_EQ(CountColor(kBounds, 0x13579B), 0)
          << "category " << category << (withFrameworkLooks ? "" : " without framework looks");
    }
    if (!withFrameworkLooks)
      for (int i = 0; i < 8; ++i) Framework().lookHandlers[i] = saved[i];
  }
}

TEST_F(Grey3DLookTest, EachFamilyMatchesItsGolden) {
  OpenIcons();
  ResetInterfaceColors();
  InitStandardColors();
  Look3Colors design({{0, 0x000000},
                      {10, 0x000000},
                      {17, 0xC0C0C0},
                      {20, 0xE0E0E0},
                      {21, 0x7F7F7F},
                      {22, 0x7F7F7F},
                      {25, 0x000000},
                      {27, 0xFFFFFF},
                      {29, 0xAAAAAA},
                      {30, 0x000080}});
  const auto draw = [&](VIObj& element) { look_.DrawObject(element, 1, false, false); };
  // Each family over the look's own form background.
  const auto ground = [&] {
    Clear();
    VIObj background(kLookBackground, kBounds);
    draw(background);
  };

  // Shapes: lines, rectangles, rounded rectangles, ovals, areas and a grid.
  ground();
  const struct {
    SInt16 category, style;
    Rect r;
  } shapes[] = {
      {kLookLine, 5, {10, 10, 10, 60}},       {kLookLine, 5, {15, 70, 45, 70}},
      {kLookLine, 3, {20, 10, 20, 60}},       {kLookLine, 5, {30, 10, 45, 60}},
      {kLookRectangle, 5, {55, 10, 85, 60}},  {kLookRectangle, 3, {55, 70, 85, 100}},
      {kLookRectangle, 4, {90, 10, 110, 40}}, {kLookRoundRect, 5, {90, 50, 115, 100}},
      {kLookOval, 5, {10, 110, 40, 150}},     {kLookOval, 4, {10, 155, 40, 195}},
      {kLookArea, 4, {52, 112, 70, 190}},     {kLookArea, 3, {78, 112, 90, 150}},
  };
  for (const auto& s : shapes) {
    VIObj element(s.category, s.r);
    element.borderStyle = s.style;
    element.type = 0;
    element.foreColour = -1;
    element.backColour = -2;
    draw(element);
  }
  VIObj grid(kLookButtonGrid, Rect{95, 110, 118, 195});
  static const unsigned char kGrid[] = {3, '4', ';', '1'};
  grid.title = kGrid;
  grid.value = 2;
  draw(grid);
  platform::draw::test::ExpectPortMatchesGolden(world_, "grey3d-shapes", kGrey3DGoldens);

  // Buttons and menus.
  ground();
  static const unsigned char kOK[] = {2, 'O', 'K'};
  static const unsigned char kBox[] = {3, 'B', 'o', 'x'};
  static const unsigned char kMenu[] = {4, 'M', 'e', 'n', 'u'};
  static const unsigned char kWrapped[] = {9, 'T', 'w', 'o', '\r', 'l', 'i', 'n', 'e', 's'};
  const struct {
    SInt16 category;
    UInt8 flags;
    SInt32 value, state;
    const unsigned char* title;
    Rect r;
  } buttons[] = {
      {kLookPushButton, kVIAvailable | kVIDefaultButton, 0, 0, kOK, {5, 5, 25, 60}},
      {kLookPushButton, kVIAvailable, 0, kVIStatePressed, kOK, {5, 65, 25, 120}},
      {kLookPushButton, 0, 0, 0, kOK, {5, 125, 25, 180}},
      {kLookCheckBox, kVIAvailable | kVIHasFocus, 1, 0, kBox, {30, 5, 46, 70}},
      {kLookCheckBox, kVIThreeState, 2, 0, kBox, {30, 75, 46, 140}},
      {kLookRadioButton, kVIAvailable, 1, 0, kWrapped, {50, 5, 80, 70}},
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
  VIObj group(kLookGroupBox, Rect{70, 145, 115, 198});
  group.items = groupTitle;
  group.justification = 11;
  group.foreColour = -1;
  group.backColour = -2;
  draw(group);
  DisposeHandle(groupTitle);
  platform::draw::test::ExpectPortMatchesGolden(world_, "grey3d-buttons", kGrey3DGoldens);

  // Bevels: the kinds with frames of their own, at rest and pressed.
  ground();
  const SInt16 kinds[] = {2, 3, 8, 9, 1969, 1970, 1971, 2000, 2001};
  for (int i = 0; i < 9; ++i)
    for (SInt16 state = 0; state < 4; ++state) {
      VIObj element(kLookBevelButton, Rect{SInt16(5 + 12 * i), SInt16(5 + 48 * state),
                                           SInt16(15 + 12 * i), SInt16(50 + 48 * state)});
      element.type = 19;
      element.value = i % 2;
      element.flags = kVIAvailable;
      element.BeginDrawing(nullptr, 1);
      look_.DrawBevelFrame(element, element.rect, state, true, kinds[i],
                           i == 4 ? SInt16(VI_BevelInfoBlock::kSeparateArrow) : SInt16(0));
      element.drawingContext.End(true);
    }
  platform::draw::test::ExpectPortMatchesGolden(world_, "grey3d-bevels", kGrey3DGoldens);

  // Indicators: thermometers, rulers and dials.
  ground();
  static const unsigned char kRange[] = {5, '0', ';', '1', '0', '0'};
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
      // With ticks and labels every 25.
      {kLookThermometer, 60, kVIAvailable, {35, 125, 65, 195}},
      {kLookRuler, 40, kVIAvailable, {75, 125, 110, 195}},
  };
  for (const auto& d : indicators) {
    VIObj element(d.category, d.r);
    static const unsigned char kScale[] = {13,  '0', ';', '1', '0', '0', ';',
                                           '2', '5', ';', '0', ';', '1', '8'};
    element.title = d.r.left == 125 ? kScale : kRange;
    element.flags = UInt8(d.flags | kVIEnterable);
    element.realValue = d.value;
    element.foreColour = -1;
    element.backColour = -2;
    draw(element);
  }
  platform::draw::test::ExpectPortMatchesGolden(world_, "grey3d-indicators", kGrey3DGoldens);
  CloseIcons();
}

}  // namespace
}  // namespace forms
