// The text list of an open drop-down: its rows and bar, the rows it draws
// and redraws, the keys and the type-ahead search on the virtual clock, the
// mouse, and the whole-row scroll steps.
#include "framework/ui/controls/controls/VTextDropDownList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/core/VObjectArrays.h"
#include "framework/system/KeyCodes.h"
#include "framework/ui/VSystemFonts.h"
#include "framework/ui/controls/controls/ControlsTestFixture.h"
#include "framework/ui/controls/controls/VControl.h"
#include "framework/ui/views/VViewScroller.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/QuickDraw.h"

namespace text_list_test {

using controls::test::DrawnBox;

// Records the messages that climb to it from the list (answered) and passes
// the others on.
class MessageRecorder : public VView {
 public:
  explicit MessageRecorder(VView* parent) : VView(parent) {}
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override {
    if (message == kFrameMsgListMovedByKey || message == kFrameMsgListChoice) {
      messages.push_back(message);
      // Answering here stops the climb, so the host above does not see the list's messages.
      return 1;
    }
    return VView::HandleMessage(sender, message, param);
  }
  std::vector<SInt32> messages;
};

// With the default character 0, a key the list does not handle by its number falls into the branch
// that ends the search.
VKeySwitch Key(SInt16 keyNumber, UniChar character = 0, bool command = false) {
  return VKeySwitch(character, keyNumber, command, false, false);
}
// The step through UInt8 keeps a char above 127 from turning into a negative key number.
VKeySwitch Char(char c) { return Key(SInt16(UInt8(c)), UniChar(UInt8(c))); }

// Eight texts in ascending order, so that the search for the first not smaller has one clear
// answer. At 14 a row they are 112 high, more than the default scroller height of 70, which shows
// five.
const std::vector<std::string> kFruits = {"apple", "banana", "bar",   "cherry",
                                          "date",  "fig",    "grape", "kiwi"};

// The fixture owns the array, while the recorder, the scroller and the list are views in the
// window's tree, held here by plain pointers. A test calls MakeList first, then acts on the list
// and reads the current element, the messages sent and the boxes drawn.
class TextListTest : public controls::test::ControlsTest {
 protected:
  void SetUp() override {
    controls::test::ControlsTest::SetUp();
    items_ = std::make_unique<VArrayString>();
  }
  // The list goes with the window, before its items.
  void TearDown() override {
    window_.reset();
    items_.reset();
    framework_ui::ResetForTests();  // the font lists some cases build
    controls::test::ControlsTest::TearDown();
  }
  // A list of the texts in a scroller of the height at (10, 10), 120 wide.
  void MakeList(const std::vector<std::string>& texts, SInt32 height = 70) {
    // The recorder stands between the host and the scroller, on the path the list's messages
    // climb.
    recorder_ = new MessageRecorder(host_);
    const VRect rect(10, 10, 120, height);
    scroller_ = new VViewScroller(recorder_, false, false, false, &rect);
    // The array is filled before the list is made, because the constructor measures the rows and
    // decides on the bar.
    for (const std::string& t : texts) items_->AppendString(controls::test::Str(t), false);
    list_ = new VTextDropDownList(scroller_, items_.get(), false);
    scroller_->SetScrolledView(list_, true);
  }
  SInt32 Current() const { return items_->GetCurrentElement(); }
  std::vector<SInt32>& Sent() { return recorder_->messages; }
  // The rows of a box log: (title, state, top).
  static std::vector<std::tuple<std::string, SInt32, SInt32>> Rows(
      const std::vector<DrawnBox>& log) {
    // Other boxes, such as those of a scroll bar, are left out. The tops are content coordinates:
    // row 3 is at 28 wherever the list stands in the window.
    std::vector<std::tuple<std::string, SInt32, SInt32>> rows;
    for (const DrawnBox& b : log)
      if (b.type == kBoxListRow) rows.emplace_back(b.title, b.state, b.top);
    return rows;
  }

  std::unique_ptr<VArrayString> items_;
  MessageRecorder* recorder_ = nullptr;
  VViewScroller* scroller_ = nullptr;
  VTextDropDownList* list_ = nullptr;
};

TEST_F(TextListTest, AnEmptyListDrawsOnlyItsBackgroundAndFindsNothing) {
  MakeList({});
  auto log = RecordBoxes();
  // Redraws at once, so the log can be read on the next line.
  scroller_->Invalidate(kInvalNow);
  EXPECT_TRUE(Rows(*log).empty());
  EXPECT_EQ(list_->GetContentHeight(), 0);
  EXPECT_EQ(scroller_->GetVerticalBar(), nullptr);

  list_->MouseWithin(VPoint(5, 20));
  // A pause of 20 ticks makes the letter start a new search. The keys are still answered with 0,
  // consumed, though there is no row to move to.
  clock_.AdvanceTicks(20);
  EXPECT_EQ(list_->HandleKey(Char('a')), 0);
  EXPECT_EQ(list_->HandleKey(Key(kKeyCharUpArrow)), 0);
  EXPECT_EQ(list_->HandleKey(Key(kKeyCharDownArrow)), 0);
  EXPECT_TRUE(Rows(*log).empty());
  EXPECT_EQ(Current(), 0);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(TextListTest, TheBarShowsExactlyWhenTheRowsDoNotFit) {
  struct Case {
    SInt32 rows, height;
    bool bar;
  };
  // Rows are 14 high, so five need exactly 70: at 70 they fit and at 69 they do not. One row in 13
  // is the same edge for a single row.
  for (const Case& c : {Case{5, 70, false}, Case{5, 69, true}, Case{0, 0, false}, Case{1, 13, true},
                        Case{8, 200, false}}) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows, " + std::to_string(c.height) + " high");
    // MakeList appends to the array, so it is emptied first. Deleting the recorder then clears
    // away the views of the case before.
    items_->SetCount(0, true);
    delete recorder_;
    MakeList(std::vector<std::string>(kFruits.begin(), kFruits.begin() + c.rows), c.height);
    EXPECT_EQ(scroller_->GetVerticalBar() != nullptr, c.bar);
    EXPECT_EQ(list_->GetContentHeight(), c.rows * 14);
    // Compared with the list's own width and not with 120, since the list gives up room when the
    // bar shows.
    EXPECT_EQ(list_->GetContentWidth(), list_->GetWidth());
  }
}

TEST_F(TextListTest, DrawingWalksTheRowsFromOneAboveToOneBelowTheVisiblePart) {
  std::vector<std::string> many;
  for (int i = 1; i <= 40; ++i) many.push_back("row " + std::to_string(i));
  MakeList(many);
  items_->SetCurrentElement(9);
  list_->ScrollTo(0, 7 * 14, false, 0);  // row 8 at the top, row 12 the last shown
  // Recording starts after the scroll, so the log holds the one redraw asked for below.
  auto log = RecordBoxes();
  scroller_->Invalidate(kInvalNow);
  const auto rows = Rows(*log);
  ASSERT_FALSE(rows.empty());
  // Rows 7 (above) to 14 (one row's height below the last shown, 12).
  EXPECT_EQ(std::get<0>(rows.front()), "row 7");
  EXPECT_EQ(std::get<0>(rows.back()), "row 14");
  // At scroll 98 the walk starts at the top 98 - 14 = 84, row 7, and its limit is 70 + 14 + 98 =
  // 182, the top of row 14: eight rows.
  EXPECT_EQ(rows.size(), 8u);
  for (const auto& [title, state, top] : rows) {
    EXPECT_EQ(state, title == "row 9" ? kBoxStatePressed : kBoxStateOff) << title;
  }
}

TEST_F(TextListTest, HoveringRedrawsOnlyTheTwoRowsWhoseHighlightChanges) {
  MakeList(kFruits);
  items_->SetCurrentElement(1);
  auto log = RecordBoxes();
  // v 31 falls in row 3, which covers 28 to 41.
  list_->MouseWithin(VPoint(5, 2 * 14 + 3));
  using Row = std::tuple<std::string, SInt32, SInt32>;
  std::vector<Row> rows = Rows(*log);
  // Sorted by title, so the check does not depend on which of the two rows is painted first.
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<Row>{{"apple", kBoxStateOff, 0}, {"bar", kBoxStatePressed, 28}}));
  EXPECT_EQ(Current(), 3);

  log->clear();
  // v 38 gives 38 / 14 + 1 = 3 again, and MouseWithin returns before it takes a painter.
  list_->MouseWithin(VPoint(5, 2 * 14 + 10));  // the same row
  EXPECT_TRUE(log->empty());
  // Below the rows stands for the last one.
  list_->MouseWithin(VPoint(5, 500));
  // 500 / 14 + 1 is 36, which is cut to the count of 8.
  EXPECT_EQ(Current(), 8);
  EXPECT_TRUE(Sent().empty());  // hovering tells nobody
}

TEST_F(TextListTest, UpAndDownMoveOneRowAndTellTheOwnerOnlyWhenTheyMove) {
  MakeList(kFruits);
  struct Case {
    const char* name;
    SInt32 from;
    SInt16 key;
    SInt32 to;
    bool told;
  };
  // With no current row, Up enters the list from its end and Down from its start. At both ends the
  // key is consumed without a move, and so without a message.
  const Case cases[] = {
      {"up on the first row", 1, kKeyCharUpArrow, 1, false},
      {"up with none", 0, kKeyCharUpArrow, 8, true},
      {"up", 4, kKeyCharUpArrow, 3, true},
      {"down with none", 0, kKeyCharDownArrow, 1, true},
      {"down", 4, kKeyCharDownArrow, 5, true},
      {"down on the last row", 8, kKeyCharDownArrow, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set on the array itself, past the list, so this sends nothing and redraws nothing.
    items_->SetCurrentElement(c.from);
    Sent().clear();
    EXPECT_EQ(list_->HandleKey(Key(c.key)), 0);
    EXPECT_EQ(Current(), c.to);
    EXPECT_EQ(Sent(),
              c.told ? std::vector<SInt32>{kFrameMsgListMovedByKey} : std::vector<SInt32>{});
  }
}

TEST_F(TextListTest, AMoveToAHiddenRowScrollsAndAMoveToAShownOneRedrawsTheScroller) {
  MakeList(kFruits);  // rows 1 to 5 show
  items_->SetCurrentElement(5);
  auto log = RecordBoxes();
  EXPECT_EQ(list_->HandleKey(Key(kKeyCharDownArrow)), 0);
  EXPECT_EQ(Current(), 6);
  // Row 6 ends at 84 and the list is 70 high, so it scrolls by 84 - 70 = 14.
  EXPECT_EQ(list_->GetScrollV(), 14);  // just enough for row 6
  // Row 1 lies above scroll 14, so the delta is 0 - 14 = -14.
  list_->ShowItem(1);
  EXPECT_EQ(list_->GetScrollV(), 0);

  log->clear();
  list_->ShowItem(3);  // shown: redrawn off screen, the scroller's whole tree
  EXPECT_EQ(list_->GetScrollV(), 0);
  const auto rows = Rows(*log);
  ASSERT_EQ(rows.size(), 7u);  // rows 1 to 5 and, within a row's height below, 6 and 7
  // The log starts with row 1 as nothing is scrolled, so index 2 is row 3, the new highlight.
  EXPECT_EQ(std::get<1>(rows[2]), kBoxStatePressed);
  log->clear();
  list_->ShowItem(3);  // neither hidden nor changed: nothing
  EXPECT_TRUE(log->empty());

  // Home and End scroll without moving the current row.
  EXPECT_EQ(list_->HandleKey(Key(kKeyCharEnd)), 0);
  // The rows are 112 high and 70 of that shows, so the scroll stops at 42 although End asks for
  // the full 112.
  EXPECT_EQ(list_->GetScrollV(), 8 * 14 - 70);
  EXPECT_EQ(list_->HandleKey(Key(kKeyCharHome)), 0);
  EXPECT_EQ(list_->GetScrollV(), 0);
  EXPECT_EQ(Current(), 3);
}

TEST_F(TextListTest, TypeAheadExtendsTheSearchWithin14TicksAndStartsAnewAfter15) {
  MakeList(kFruits);
  struct Case {
    SInt32 pause;  // ticks before "a", after "b"
    const char* typed;
    SInt32 current;
  };
  for (const Case& c : {Case{14, "ba", 3}, Case{15, "a", 1}, Case{0, "ba", 3}}) {
    SCOPED_TRACE(c.pause);
    // No current row, so the search for "b" starts at row 1.
    items_->SetCurrentElement(0);
    // Long enough to end the search left over from the case before.
    clock_.AdvanceTicks(100);
    Sent().clear();
    EXPECT_EQ(list_->HandleKey(Char('b')), 0);
    EXPECT_EQ(Current(), 2);  // banana: the first beginning with b
    clock_.AdvanceTicks(c.pause);
    EXPECT_EQ(list_->HandleKey(Char('a')), 0);
    EXPECT_EQ(controls::test::TextOf(list_->GetTyped()), c.typed);
    // "ba" goes on from banana to the next element it begins.
    EXPECT_EQ(Current(), c.current);
    // Both letters moved the highlight: "b" from none to row 2, then "ba" on to bar in row 3, or a
    // fresh "a" past the end and round to apple in row 1.
    EXPECT_EQ(Sent().size(), 2u);
    EXPECT_EQ(list_->GetLastKeyTime(), SInt32(TickCount()));
  }
}

TEST_F(TextListTest, ASearchWithoutAHitOrOnTheCurrentRowTellsNobody) {
  MakeList(kFruits);
  struct Case {
    const char* name;
    SInt32 current;
    char typed;
    SInt32 after;
    bool told;
  };
  // In the first case nothing after row 4 begins with c and the search from the top comes back to
  // row 4, which is no move. For z neither kind of search finds an element, so the current row
  // stays.
  const Case cases[] = {
      {"the only element beginning with c", 4, 'c', 4, false},
      {"past every element", 2, 'z', 2, false},
      {"the first not smaller", 1, 'e', 6, true},  // no "e...": fig follows
      {"wrapping to the start", 7, 'a', 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    items_->SetCurrentElement(c.current);
    // More than 15 ticks, so each case searches for its one letter and not for the letters of
    // earlier cases too.
    clock_.AdvanceTicks(30);
    Sent().clear();
    EXPECT_EQ(list_->HandleKey(Char(c.typed)), 0);
    EXPECT_EQ(Current(), c.after);
    EXPECT_EQ(Sent().size(), c.told ? 1u : 0u);
  }
}

TEST_F(TextListTest, KeysWithoutACharacterTabReturnAndCommandKeysEndTheSearchAndGoOn) {
  MakeList(kFruits);
  struct Case {
    const char* name;
    VKeySwitch key;
  };
  // The last case carries a character that could extend the search; the Command flag alone sends
  // it on.
  const Case cases[] = {
      {"tab", Key('\t')},
      {"return", Key('\r')},
      {"left arrow", Key(kKeyCharLeftArrow)},
      {"escape", Key(kKeyCharEscape)},
      {"command-b", Key('b', 'b', true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    items_->SetCurrentElement(1);
    clock_.AdvanceTicks(30);
    EXPECT_EQ(list_->HandleKey(Char('b')), 0);
    ASSERT_EQ(controls::test::TextOf(list_->GetTyped()), "b");
    // Just 3 ticks, so the empty text checked below comes from the key and not from a pause that
    // ran out.
    clock_.AdvanceTicks(3);
    // Drops the message of the "b" that moved to banana, so the check at the end sees the
    // passed-on key alone.
    Sent().clear();
    EXPECT_EQ(list_->HandleKey(c.key), 1);
    EXPECT_EQ(controls::test::TextOf(list_->GetTyped()), "");
    // The time is kept even for a key that goes on to the owner.
    EXPECT_EQ(list_->GetLastKeyTime(), SInt32(TickCount()));
    EXPECT_EQ(Current(), 2);
    EXPECT_TRUE(Sent().empty());
  }
}

TEST_F(TextListTest, ADetachedListPassesEveryKeyOn) {
  // Without a parent the constructor's Refresh does nothing, so it does not matter that the array
  // is filled afterwards.
  VTextDropDownList detached(nullptr, items_.get(), false);
  for (const std::string& t : kFruits) items_->AppendString(controls::test::Str(t), false);
  clock_.AdvanceTicks(50);
  // One key from each path: the search, a move of the current row and a plain scroll.
  for (const VKeySwitch& key : {Char('b'), Key(kKeyCharDownArrow), Key(kKeyCharHome)}) {
    EXPECT_EQ(detached.HandleKey(key), 1);
  }
  EXPECT_EQ(items_->GetCurrentElement(), 0);
  // HandleKey returns before it notes the time, so the field still has its initial 0.
  EXPECT_EQ(detached.GetLastKeyTime(), 0);
}

TEST_F(TextListTest, ScrollStepsAreWholeRows) {
  MakeList(kFruits);
  struct Case {
    SInt32 delta, snapped;
  };
  // Up to one row either way becomes a full row, so 3 and 14 both give 14. Beyond that the
  // division drops the remainder: -48 / 14 is -3, hence -42, and -20 becomes -14. Zero stays zero.
  for (const Case& c : {Case{3, 14}, Case{-20, -14}, Case{30, 28}, Case{14, 14}, Case{-14, -14},
                        Case{-3, -14}, Case{0, 0}, Case{-48, -42}}) {
    EXPECT_EQ(list_->AdjustScrollDeltaV(c.delta, 0), c.snapped) << c.delta;
  }
  EXPECT_EQ(list_->GetVerticalLineStep(true), 14);
  EXPECT_EQ(list_->GetVerticalLineStep(false), 14);
}

TEST_F(TextListTest, TheHeldMouseFollowsTheRowsScrollsEveryThirdTickBelowThenChoosesOnce) {
  MakeList(kFruits);
  items_->SetCurrentElement(1);
  // Points in the list's frame: v 20 is row 2 and v 45 is 45 / 14 + 1 = 4, where the drag ends.
  std::vector<platform::sim::MouseStep> path = {At(list_, 5, 20), At(list_, 5, 45)};
  EXPECT_TRUE(Press(list_, 5, 3, path));
  EXPECT_EQ(Current(), 4);
  EXPECT_EQ(Sent(), std::vector<SInt32>{kFrameMsgListChoice});

  Sent().clear();
  path.clear();
  // v 80 is past the height of 70, so these steps take the scrolling branch and not the hovering
  // one.
  for (int i = 0; i < 7; ++i) path.push_back(At(list_, 5, 80, true, 1));
  EXPECT_TRUE(Press(list_, 5, 3, path));
  EXPECT_EQ(list_->GetScrollV(), 28);  // the whole range: 8 rows in 5
  // However many rows went by, the choice is sent once, after the loop.
  EXPECT_EQ(Sent(), std::vector<SInt32>{kFrameMsgListChoice});

  Sent().clear();
  // ClickReleased does not look at the click it is given; the flag just matches the situation in
  // which it is called.
  VClic released;
  released.released = true;
  EXPECT_TRUE(list_->ClickReleased(&released));
  EXPECT_EQ(Sent(), std::vector<SInt32>{kFrameMsgListChoice});
}

TEST_F(TextListTest, InFontModeTheRowsAreTheSecondFontNames) {
  platform::sim::RegisterFontFamily(400, "Geneva Test");
  SystemFonts().BuildFontLists();
  const VArrayString& names = SystemFonts().GetFontNameArray2();
  if (names.GetCount() == 0) GTEST_SKIP() << "no fonts registered";
  // Built by hand, as MakeList makes a list that is not in font mode. items_ stays empty, so a
  // text for row 1 can come from the font names alone.
  recorder_ = new MessageRecorder(host_);
  scroller_ = new VViewScroller(recorder_, false, false, false);
  VTextDropDownList fonts(scroller_, items_.get(), true);
  VStr<255> row, name;
  fonts.GetRowText(1, row);
  names.GetValue(name, 1);
  EXPECT_EQ(controls::test::TextOf(row), controls::test::TextOf(name));
  // The list lives on the stack, so it leaves the scroller before the window's tree is torn down.
  scroller_->RemoveChild(&fonts);
}

// ---- drawn by the program's looks ----

class TextListLookTest : public TextListTest {
 protected:
  void BeforeWindow() override {
    platform::sim::SetGestalt('apvr', 0x0110);
    ASSERT_NO_FATAL_FAILURE(StartWithLooks());
  }
  CGrafPtr Port() const { return GetWindowPort(window_->GetWindowRef()); }
  // Row i of the list in port coordinates (the list unscrolled).
  Rect RowInPort(SInt32 i) const {
    SInt32 h, v;
    list_->GetOrigin(&h, &v);
    const SInt32 top = v + (i - 1) * 14;
    // The fields of a Rect run top, left, bottom, right. Row 3 covers 28 to 42 below the list's
    // origin.
    return Rect{SInt16(top), SInt16(h), SInt16(top + 14), SInt16(h + list_->GetWidth())};
  }
};

TEST_F(TextListLookTest, HoveringDrawsNothingOutsideTheTwoRowsThatChange) {
  MakeList(kFruits);
  items_->SetCurrentElement(1);
  // Paints the whole list first; the log is then cleared, so it holds what hovering draws and
  // nothing else.
  scroller_->Invalidate(kInvalNow);
  platform::sim::ClearPortDrawLog(Port());
  list_->MouseWithin(VPoint(5, 2 * 14 + 3));
  const Rect first = RowInPort(1), third = RowInPort(3);
  const auto inside = [](const Rect& r, const Rect& row) {
    return r.left >= row.left && r.right <= row.right && r.top >= row.top && r.bottom <= row.bottom;
  };
  const auto log = platform::sim::PortDrawLog(Port());
  ASSERT_FALSE(log.empty());
  bool drewFirst = false, drewThird = false;
  for (const platform::sim::DrawOperation& op : log) {
    // Comments put no pixels on the port.
    if (op.kind == platform::sim::DrawKind::kComment) continue;
    // What reaches the port is what the clip lets through.
    Rect drawn = op.kind == platform::sim::DrawKind::kText ? op.clip.front() : op.rect;
    // For a text the start is the clip and not the operation's own rectangle, so it counts as
    // drawing wherever the clip lets it.
    for (const Rect& c : op.clip) SectRect(&drawn, &c, &drawn);
    // An operation clipped away completely changes nothing, wherever its rectangle lies.
    if (EmptyRect(&drawn)) continue;
    const bool inFirst = inside(drawn, first), inThird = inside(drawn, third);
    EXPECT_TRUE(inFirst || inThird)
        << drawn.left << "," << drawn.top << " " << drawn.right << "," << drawn.bottom;
    drewFirst |= inFirst;
    drewThird |= inThird;
  }
  // The loop would also pass if one of the rows were left out, so both are asked for here.
  EXPECT_TRUE(drewFirst);
  EXPECT_TRUE(drewThird);
}

TEST_F(TextListLookTest, AListWithItsBarAndTheCurrentRowMatchesItsGolden) {
  // The fixture's window gives way to a smaller one of 140 by 90. This comes before MakeList, so
  // no list is attached to the old window yet.
  window_.reset();
  window_ = MakeShownWindow(kContentH, kContentV, 140, 90);
  host_ = new controls::test::CommandHost(window_.get());
  host_->SetLookIndex(6);
  MakeList(kFruits);
  items_->SetCurrentElement(3);
  // Scrolled by one row without a redraw; the host is then painted once in its final state, with
  // row 2 at the top and the highlighted row 3 under it.
  list_->ScrollTo(0, 14, true, kInvalNone);
  host_->Invalidate(kInvalNow);
  platform::draw::test::ExpectPortMatchesGolden(Port(), "text-list-theme",
                                                "framework/ui/controls/controls/testdata/golden");
}

}  // namespace text_list_test
