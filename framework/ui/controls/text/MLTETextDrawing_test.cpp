/*
 * Checks the 8-bit line breaking and drawing, the drops, the own-drawn fields and the drag
 * scrolling against a simulated platform. The drawing tests draw into an offscreen world and read
 * back its log of drawn lines, which is cleared before each drawing that is checked by itself. The
 * drop tests feed a scrap held in memory to the receiver and collect the calls in a global list,
 * cleared before each case. The scrolling test replaces the clock and scripts the mouse, so its
 * waits can be counted in exact ticks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "framework/system/VScrap.h"
#include "framework/ui/controls/text/MLTEText.h"
#include "framework/ui/controls/text/MLTETextTestFixture.h"
#include "framework/ui/views/VCursor.h"
#include "framework/ui/views/VDragDropDragger.h"
#include "framework/ui/views/VDragger.h"
#include "framework/ui/views/VPainter.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/TextMetrics.h"
#include "platform/draw/TextWorldForTests.h"

namespace mlte::test {
namespace {

// The 8-bit calls take unsigned bytes; the pointer is good as long as the string lives and is not
// changed.
const UInt8* Bytes(const std::string& s) { return reinterpret_cast<const UInt8*>(s.data()); }

// The test font at 12: ascent 9, descent 3, leading 1 (lines of 13); "a" 6,
// "b" 7, "c" 5, "d" 6, "e" 7, "f" 5, the blank 6.
class MLTEMacTextTest : public MLTETextTest {
 protected:
  void SetUp() override {
    MLTETextTest::SetUp();
    world_ = platform::test::NewTestFontWorld();
    ASSERT_NE(world_, nullptr);
  }
  void TearDown() override {
    // The world goes first, then the simulated fonts and ports are reset, so the next test does
    // not inherit this one's font.
    DisposeGWorld(world_);
    platform::sim::ResetFonts();
    platform::sim::ResetPorts();
    MLTETextTest::TearDown();
  }
  GWorldPtr world_ = nullptr;
};

TEST_F(MLTEMacTextTest, FitCharsAndFindLineBreakByWidth) {
  // "ab cd ef" ends its characters at 6, 13, 19, 24, 30, 36, 43, 48.
  const std::string text = "ab cd ef";
  // A bare record without an engine object is enough, because these two functions measure with the
  // current port and do not use the object.
  MLTEText t;
  struct Row {
    SInt32 width;
    SInt32 fit;        // the first count wider than the width, at most all
    SInt32 lineBreak;  // what the line takes
  };
  // At width 30 the fit is 6, since 36 is the first end past 30. The line then steps back over 36
  // and 30 to 4, and from there to after the blank at index 2, which gives 3. At width 0 both
  // results are held at 1.
  const Row rows[] = {
      {0, 1, 1},   // never less than one byte
      {13, 3, 1},  // a width it only reaches is not below it: back to "a"
      {14, 3, 2},  // no space to go back to: "ab"
      {30, 6, 3},  // back to after the last space: "ab "
      {48, 8, 8},  // the whole text fits
      {100, 8, 8},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.width);
    // Filled with -1 so that an entry that was not written shows; the first entry must become 0
    // and the entry at the fit must equal the measured width.
    std::vector<SInt16> widths(text.size() + 1, -1);
    EXPECT_EQ(MLTEFitChars(&t, SInt32(text.size()), Bytes(text), widths.data(), r.width), r.fit);
    EXPECT_EQ(widths[0], 0);
    EXPECT_EQ(widths[size_t(r.fit)], TextWidth(text.data(), 0, SInt16(r.fit)));
    EXPECT_EQ(MLTEFindLineBreak(&t, Bytes(text), SInt32(text.size()), r.width), r.lineBreak);
  }
  EXPECT_EQ(MLTEFindLineBreak(&t, Bytes(text), 0, 30), 0);
}

TEST_F(MLTEMacTextTest, TheMacTextBoxDrawsLinesOrOneLineCutAtTheFirstReturn) {
  MLTEText t;
  struct Case {
    const char* what;
    std::string text;
    Rect box;
    std::vector<platform::test::DrawnLine> lines;
  };
  // Rectangles are top, left, bottom, right, and each expected line is its text, h and v.
  // Left-aligned text starts 1 pixel in and its baseline is 9 below the line's top, so a box at
  // top 10 gives v 19. The first box is 19 high, just under the 19.5 that broken lines need; in
  // the box of height 26 a third line would start at 26, where the box ends.
  const Case cases[] = {
      {"lower than 1.5 lines: one line up to the return",
       "ab\rcd",
       Rect{10, 0, 29, 100},
       {{"ab", 1, 19}}},
      {"one line wider than the box keeps what fits",
       "abcdef",
       Rect{10, 0, 25, 20},
       {{"abc", 1, 19}}},
      {"lines broken at returns and after spaces",
       "ab\rcd ef",
       Rect{0, 0, 60, 25},
       {{"ab", 1, 9}, {"cd ", 1, 22}, {"ef", 1, 35}}},
      {"the lines end at the box's bottom",
       "ab\rcd\ref",
       Rect{0, 0, 26, 100},
       {{"ab", 1, 9}, {"cd", 1, 22}}},
      {"an empty text draws nothing", "", Rect{0, 0, 60, 100}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::sim::ClearPortDrawLog(world_);
    MLTEDrawMacTextBox(&t, world_, &c.box, nullptr, Bytes(c.text), SInt32(c.text.size()));
    EXPECT_EQ(platform::test::DrawnLines(world_), c.lines);
  }
  // The other box, when given, is the one drawn in.
  platform::sim::ClearPortDrawLog(world_);
  // The box of 5 by 5 would give other positions; h 21 and v 49 come from the left 20 + 1 and the
  // top 40 + 9 of the second one.
  const Rect ignored{0, 0, 5, 5}, other{40, 20, 55, 120};
  MLTEDrawMacTextBox(&t, world_, &ignored, &other, Bytes("ab"), 2);
  EXPECT_EQ(platform::test::DrawnLines(world_),
            (std::vector<platform::test::DrawnLine>{{"ab", 21, 49}}));
}

// A scrap of flavours in memory; a declared size may lie about the bytes.
class MemoryScrap : public VScrap {
 public:
  std::map<OSType, std::vector<UInt8>> flavors;
  std::map<OSType, SInt32> declared;
  SInt32 CountAvailableFlavors() override { return SInt32(flavors.size()); }
  bool HasFlavor(OSType type) override { return flavors.count(type) != 0; }
  // Makes a new handle for each call, which the receiver disposes of, so the stored bytes can be
  // dropped again.
  Handle GetFlavorData(OSType type) override {
    auto it = flavors.find(type);
    if (it == flavors.end()) return nullptr;
    Handle h = NewHandle(Size(it->second.size()));
    if (!it->second.empty()) std::memcpy(*h, it->second.data(), it->second.size());
    return h;
  }
  SInt32 GetFlavorSize(OSType type) override {
    // A size set in declared wins over the real one, which lets a case claim 4,096 bytes while
    // handing over 4.
    if (declared.count(type)) return declared[type];
    auto it = flavors.find(type);
    return it == flavors.end() ? 0 : SInt32(it->second.size());
  }
  bool PutFlavor(OSType type, const void* data, SInt32 size) override {
    const auto* b = static_cast<const UInt8*>(data);
    flavors[type].assign(b, b + size);
    return true;
  }
};

struct Drop {
  std::vector<UInt8> bytes;  // with what follows them
  UInt64 count = 0;
  SInt32 kind = 0;
  bool fromSameSource = true;
  bool optionDown = false;
};
// Global because the drop callback is a plain function; a test clears it before each case.
std::vector<Drop> gDrops;

// Keeps two bytes more than count, so it relies on the receiver placing them after the text. The
// result is 7 with a refCon and 0 without, which shows that both the refCon and the callback's
// return value get through.
SInt32 RecordDrop(MLTEText*, const void* data, UInt64 count, SInt32 kind, Point, bool same,
                  const DragDropInfo* info, void* refCon) {
  const auto* b = static_cast<const UInt8*>(data);
  gDrops.push_back(
      {std::vector<UInt8>(b, b + count + 2), count, kind, same, info && info->optionDown != 0});
  return refCon ? 7 : 0;
}

TEST_F(MLTETextTest, DropsHandTheUnicodeOrElseTheMacTextWithTwoZerosAfterIt) {
  MLTEText* t = Make(0);
  int refCon = 0;
  MLTESetDropCallback(t, RecordDrop, &refCon);
  DragDropInfo info;
  info.optionDown = 1;
  const std::vector<UInt8> utxt = {0, 'h', 0, 'i'};
  const std::vector<UInt8> mac = {'h', 'o'};
  struct Case {
    const char* what;
    std::map<OSType, std::vector<UInt8>> flavors;
    std::map<OSType, SInt32> declared;
    std::vector<Drop> drops;
  };
  const Case cases[] = {
      {"both: the Unicode text, kind 2",
       {{kTXNUnicodeTextData, utxt}, {kTXNTextData, mac}},
       {},
       {{{0, 'h', 0, 'i', 0, 0}, 4, 2, false, true}}},
      {"Mac text alone: kind 3",
       {{kTXNTextData, mac}},
       {},
       {{{'h', 'o', 0, 0}, 2, 3, false, true}}},
      {"neither: nothing is called", {{'PICT', mac}}, {}, {}},
      {"a declared size past the bytes handed over copies nothing",
       {{kTXNUnicodeTextData, utxt}},
       {{kTXNUnicodeTextData, 4096}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gDrops.clear();
    MemoryScrap scrap;
    scrap.flavors = c.flavors;
    scrap.declared = c.declared;
    // Values other than -1, so the checks below prove the reset even in the cases where the
    // callback is not called.
    t->dropCaretShown = 3;
    t->dropCaretTarget = 4;
    const SInt32 result = MLTEReceiveDropFrom(t, &scrap, false, Point{15, 20}, &info);
    // Stops the test on a mismatch, because the loop below uses the same index for both lists.
    ASSERT_EQ(gDrops.size(), c.drops.size());
    for (size_t i = 0; i < gDrops.size(); ++i) {
      EXPECT_EQ(gDrops[i].bytes, c.drops[i].bytes);
      EXPECT_EQ(gDrops[i].count, c.drops[i].count);
      EXPECT_EQ(gDrops[i].kind, c.drops[i].kind);
      EXPECT_EQ(gDrops[i].fromSameSource, c.drops[i].fromSameSource);
      EXPECT_EQ(gDrops[i].optionDown, c.drops[i].optionDown);
    }
    EXPECT_EQ(result, c.drops.empty() ? 0 : 7);
    EXPECT_EQ(t->dropCaretShown, -1);
    EXPECT_EQ(t->dropCaretTarget, -1);
  }
}

// Own-drawn unfocused single-line fields, drawn into a world as labels.
class MLTEOwnDrawTest : public MLTETextTest {
 protected:
  // The fields are drawn into a world of 120 by 44 pixels, erased first so that the comparison
  // with the stored image starts from a known background.
  void SetUp() override {
    MLTETextTest::SetUp();
    const Rect bounds{0, 0, 44, 120};
    ASSERT_EQ(NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world_, nullptr);
    EraseRect(&bounds);
  }
  void TearDown() override {
    DisposeGWorld(world_);
    platform::sim::ResetPorts();
    MLTETextTest::TearDown();
  }
  // Makes a field that the program draws itself while it has no focus, on a white background. The
  // tests use frames one above the other to keep two fields apart in the same world.
  MLTEText* Field(const Rect& frame, const std::u16string& text, SInt32 justification) {
    MLTEText* t = Make(kMLTECreateOwnDrawUnfocused, frame, false);
    SetText(t, text);
    MLTESetJustification(t, justification, true);
    MLTESetBackground(t, PackedRGB(0xFFFFFF));
    return t;
  }
  // The characters the world was drawn with, in order.
  std::string DrawnText() const {
    // Joins the pieces in drawing order, so a test can look for characters without depending on
    // how the text was split into lines.
    std::string all;
    for (const auto& line : platform::test::DrawnLines(world_)) all += line.text;
    return all;
  }
  GWorldPtr world_ = nullptr;
};

TEST_F(MLTEOwnDrawTest, RightAlignedFieldsShowTheStartOfALongTextAndKeepTrailingSpaces) {
  MLTEText* longText = Field(Rect{4, 10, 20, 70}, u"abcdefghijklmnop", 2);
  MLTEText* spaces = Field(Rect{24, 10, 40, 70}, u"ab  ", 2);
  MLTEText* plain = Field(Rect{24, 10, 40, 70}, u"ab", 2);
  platform::sim::ClearPortDrawLog(world_);
  MLTEDraw(longText, world_);
  auto lines = platform::test::DrawnLines(world_);
  ASSERT_FALSE(lines.empty());
  // The 16 letters are wider than the frame's 60 pixels, so the layout switches to the start
  // alignment and begins at the left side, 10.
  EXPECT_EQ(lines.front().h, 10);  // the text's start at the left edge

  // "ab" alone ends at the right edge; followed by two blanks it ends two
  // blanks' width before it.
  SInt32 plainWidth = 0, height = 0, spacedWidth = 0;
  MLTEMeasure(plain, &plainWidth, &height, reinterpret_cast<const UniChar*>(u"ab"), 2);
  MLTEMeasure(plain, &spacedWidth, &height, reinterpret_cast<const UniChar*>(u"a  "), 3);
  SInt32 aWidth = 0;
  MLTEMeasure(plain, &aWidth, &height, reinterpret_cast<const UniChar*>(u"a"), 1);
  platform::sim::ClearPortDrawLog(world_);
  MLTEDraw(plain, world_);
  lines = platform::test::DrawnLines(world_);
  ASSERT_FALSE(lines.empty());
  // A text that fits keeps its right alignment: it starts its own width left of the frame's right
  // side at 70.
  EXPECT_EQ(lines.front().h, 70 - plainWidth);
  platform::sim::ClearPortDrawLog(world_);
  const Rect all{0, 0, 44, 120};
  // The field with the blanks has the same frame as the plain one drawn before, so the world is
  // erased before both rows are drawn for the image.
  EraseRect(&all);
  MLTEDraw(longText, world_);
  MLTEDraw(spaces, world_);
  lines = platform::test::DrawnLines(world_);
  ASSERT_FALSE(lines.empty());
  // The last line drawn belongs to the field with the blanks; it must start further left than "ab"
  // alone, because the blanks take up room at the right.
  EXPECT_LT(lines.back().h, 70 - plainWidth);
  platform::draw::test::ExpectPortMatchesGolden(world_, "text-object-right-aligned-labels",
                                                "framework/ui/controls/testdata/golden");
}

TEST_F(MLTEOwnDrawTest, ALongSingleLineLaysOutAtMostSixteenThousandOverItsSize) {
  // 667 "a", 666 "b", 667 "c": 16000 / 12 = 1333 characters are drawn.
  const std::u16string text =
      std::u16string(667, u'a') + std::u16string(666, u'b') + std::u16string(667, u'c');
  struct Row {
    SInt32 justification;
    bool hasA, hasC;  // which end is cut
  };
  // Left alignment keeps 667 "a" and 666 "b", exactly 1,333, so no "c" is left. Right alignment
  // skips the 667 "a". Centring skips 333 and keeps 334 "a", 666 "b" and 333 "c".
  for (const Row& r : {Row{1, true, false}, Row{2, false, true}, Row{3, true, true}}) {
    SCOPED_TRACE(r.justification);
    MLTEText* t = Field(Rect{4, 10, 20, 70}, text, r.justification);
    platform::sim::ClearPortDrawLog(world_);
    MLTEDraw(t, world_);
    const std::string drawn = DrawnText();
    EXPECT_LE(drawn.size(), 1333u);
    EXPECT_EQ(drawn.find('a') != std::string::npos, r.hasA);
    EXPECT_EQ(drawn.find('c') != std::string::npos, r.hasC);
    EXPECT_NE(drawn.find('b'), std::string::npos);
  }
}

TEST_F(MLTEOwnDrawTest, APasswordFieldShowsAndMeasuresBulletsWhenTheProgramDrawsIt) {
  MLTEText* secret = Field(Rect{4, 10, 20, 110}, u"abc", 1);
  // Holds real bullets without the echo, so its drawing and its width are what the password field
  // has to match.
  MLTEText* bullets = Field(Rect{24, 10, 40, 110}, u"\u2022\u2022\u2022", 1);
  MLTESetOption(secret, 10, 1);
  platform::sim::ClearPortDrawLog(world_);
  MLTEDraw(secret, world_);
  const std::string shown = DrawnText();
  EXPECT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown.find_first_of("abc"), std::string::npos) << shown;
  platform::sim::ClearPortDrawLog(world_);
  MLTEDraw(bullets, world_);
  EXPECT_EQ(DrawnText(), shown);
  // Measured as shown, a string given or the field's own text.
  SInt32 w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  // The given string has other letters but the same length, so equal widths show that the count is
  // measured and not the characters.
  MLTEMeasure(secret, &w1, &h1, reinterpret_cast<const UniChar*>(u"xyz"), 3);
  MLTEMeasure(bullets, &w2, &h2, reinterpret_cast<const UniChar*>(u"\u2022\u2022\u2022"), 3);
  EXPECT_EQ(w1, w2);
  // Echo off: the characters again.
  MLTESetOption(secret, 10, 0);
  platform::sim::ClearPortDrawLog(world_);
  MLTEDraw(secret, world_);
  EXPECT_EQ(DrawnText(), "abc");
}

TEST_F(MLTEOwnDrawTest, MeasuringATextThatDoesNotWrapGivesItsNaturalWidth) {
  // The views are 100 and 10 pixels wide. Equal results show that the view's width plays no part
  // while wrapping is off, and a width over 10 shows that the narrow view did not cut the text.
  MLTEText* wide = Field(Rect{4, 10, 20, 110}, u"", 1);
  MLTEText* narrow = Field(Rect{24, 10, 40, 20}, u"", 1);
  const std::u16string text = u"abc def";
  SInt32 w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  MLTEMeasure(wide, &w1, &h1, reinterpret_cast<const UniChar*>(text.data()), UInt32(text.size()));
  MLTEMeasure(narrow, &w2, &h2, reinterpret_cast<const UniChar*>(text.data()), UInt32(text.size()));
  EXPECT_GT(w1, 10);
  EXPECT_EQ(w1, w2);
  EXPECT_EQ(h1, h2);
}

TEST_F(MLTETextTest, DraggingOntoTheOwnSelectionDropsNothingAndJustBeforeItDrops) {
  MLTEText* t = Make(kMLTECreateDragAndDrop, Rect{10, 10, 30, 210});
  SetText(t, u"hello world");
  // Selects "world", from offset 6 to the end of the text at 11.
  MLTESetSelection(t, 6, 11);
  MLTESetDropCallback(t, RecordDrop, nullptr);
  MemoryScrap scrap;
  scrap.flavors[kTXNUnicodeTextData] = {0, 'w'};
  SInt32 sh = 0, sv = 0, eh = 0, ev = 0;
  MLTEOffsetToPoint(t, 6, &sh, &sv);
  MLTEOffsetToPoint(t, 11, &eh, &ev);
  DragDropInfo info;
  struct Case {
    const char* what;
    bool fromSameSource;
    SInt32 h;  // from the view's left
    bool dropped;
  };
  // One pixel left of the selection's start still maps to an edge where a drop is allowed, and h =
  // 2 lies near the beginning of the text. The last case repeats the point inside the selection,
  // which is refused just for a drop from the same source.
  const Case cases[] = {
      {"inside the selection", true, (sh + eh) / 2, false},
      {"just before the selection's start", true, sh - 1, true},
      {"before the text's middle", true, 2, true},
      {"from another frame, inside", false, (sh + eh) / 2, true},
  };
  VPainter painter(GetWindowPort(window_), false);
  VDragger dragger;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A point is given as v, h. The view starts at 10, 10, and 5 more pixels down put the point
    // inside the line.
    const Point where{SInt16(10 + sv + 5), SInt16(10 + c.h)};
    // The caret shows where a drop would land, never inside the selection.
    MLTEDrawDropCaret(t, &dragger, where, 0, &painter);
    // The caret call is not told where the drag came from and hides the caret over the selection
    // for foreign drags too, so it is compared for the same source alone.
    if (c.fromSameSource) {
      EXPECT_EQ(t->dropCaretShown != -1, c.dropped);
    }
    MLTEDrawDropCaret(t, &dragger, where, 1, &painter);
    EXPECT_EQ(t->dropCaretShown, -1);
    gDrops.clear();
    (void)MLTEReceiveDropFrom(t, &scrap, c.fromSameSource,
                              Point{SInt16(10 + sv + 5), SInt16(10 + c.h)}, &info);
    EXPECT_EQ(gDrops.size(), c.dropped ? 1u : 0u);
  }
}

TEST_F(MLTETextTest, ADragHeldInsideTheRightEdgeScrollsInShorteningStepsUntilTheEndShows) {
  platform::ManualClock clock;
  platform::SetClock(&clock);
  ShowWindow(window_);
  MLTEText* t = Make(kMLTECreateDragAndDrop, Rect{10, 10, 30, 110});
  MLTESetOption(t, 5, 1);  // may scroll horizontally
  SetText(t, std::u16string(40, u'a'));
  // An empty selection at 0 keeps the caret from being hidden, as it would be over selected text.
  MLTESetSelection(t, 0, 0);
  SInt32 endH = 0, endV = 0;
  MLTEOffsetToPoint(t, 40, &endH, &endV);
  // The text must be wider than the view's 100 pixels, or there would be nothing to scroll.
  ASSERT_GT(endH, 100);
  // Held still 5 pixels inside the right edge, one tick a poll of the button.
  Point global{};
  GetGlobalMouse(&global);
  // Each poll of the button takes one step of this path and moves the clock by one tick. The steps
  // share one position, so the drag point does not move.
  std::vector<platform::sim::MouseStep> path(400, platform::sim::MouseStep{global, true, 1});
  platform::sim::QueueMousePath(path);
  VPainter painter(GetWindowPort(window_), false);
  VDragger dragger;
  const UInt32 start = TickCount();
  // h = 105 lies 95 pixels into a view of 100, which gives a step of 10 - (100 - 95) = 5. Option 5
  // allows the horizontal scrolling.
  MLTETrackDrag(t, &dragger, Point{20, 105}, 2, &painter);
  const UInt32 elapsed = TickCount() - start;
  MLTEOffsetToPoint(t, 40, &endH, &endV);
  EXPECT_LE(endH, 100);  // the end shows
  // Steps of 5 pixels; waits of 5, 4, 3, then 2 ticks from one scroll to
  // the next, each followed by the one poll that asks whether the button is
  // still down.
  const SInt32 scrolled = MLTEGetFirstVisibleOffset(t);
  EXPECT_GT(scrolled, 0);
  SInt32 h0 = 0, v0 = 0;
  MLTEOffsetToPoint(t, 0, &h0, &v0);
  const SInt32 steps = -h0 / 5;
  // At least four steps are needed for the wait to come down to its lowest value, 2.
  ASSERT_GE(steps, 4);
  EXPECT_EQ(-h0 % 5, 0);
  UInt32 expected = 0;
  // Four steps make 6 + 5 + 4 + 3 = 18 ticks; each further step adds 3. The last pass does not
  // scroll, so it neither waits nor polls.
  for (SInt32 i = 0; i < steps; ++i) expected += UInt32(std::max<SInt32>(5 - i, 2)) + 1;
  EXPECT_EQ(elapsed, expected);
  platform::sim::ResetInputState();
  // The clock is a local object, so the platform must let go of it before the test returns.
  platform::SetClock(nullptr);
}

TEST_F(MLTETextTest, ADragFromElsewhereShowsTheCopyCursorAndLeavingShowsTheArrow) {
  // Starts the framework again with its views hooks installed, so that there is a cursor object
  // for the drag to set.
  TermFramework();
  InstallFrameworkViewsHooks();
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  ASSERT_NE(TheCursor(), nullptr);
  MLTEText* t = Make(kMLTECreateDragAndDrop, Rect{10, 10, 30, 210});
  SetText(t, u"hello");
  VPainter painter(GetWindowPort(window_), false);
  VDragger foreign;  // no source frame: not this one
  MLTETrackDrag(t, &foreign, Point{20, 100}, 0, &painter);
  EXPECT_EQ(TheCursor()->GetCurrent(), kDragDropCursor);
  // Kind 1 sets the plain cursor even for a foreign drag and removes the caret, which leaves
  // dropCaretShown at -1.
  MLTETrackDrag(t, &foreign, Point{20, 100}, 1, &painter);
  EXPECT_EQ(TheCursor()->GetCurrent(), 0);
  EXPECT_EQ(t->dropCaretShown, -1);
}

}  // namespace
}  // namespace mlte::test
