// The array view and the check list: column layout with the stretch share,
// the current row set in every column by clicks and arrow keys, toggling
// by a click on a box or the space bar, the commands sent, the current row
// scrolled just into view, the boxes the look is asked to draw, and the
// whole list against a golden drawn with the test font.
#include "framework/ui/views/splitters/VCheckList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/SmallBlockPool.h"
#include "framework/core/VObjectArrays.h"
#include "framework/core/VScalarArrays.h"
#include "framework/core/VString.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/KeyCodes.h"
#include "framework/system/LookHandlerTable.h"
#include "framework/ui/views/ScrollingForTests.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VScrollBar.h"
#include "framework/ui/views/VViewScroller.h"
#include "framework/ui/views/VWindow.h"
#include "platform/Events.h"
#include "platform/draw/GoldenImages.h"

namespace check_list_test {

using views::test::DrawnBox;
using views::test::MessageRecorder;
using views::test::RecordingLook;

constexpr const char* kCheckListGoldenFolder = "framework/ui/views/splitters/testdata/golden";
// Both commands are nonzero because the view takes 0 to mean that nothing is sent.
constexpr SInt32 kCheckListToggled = 800;
constexpr SInt32 kCheckListOpen = 801;

// A look that shows what the list asks for: a check box (13) as a framed
// square crossed when its state is 1; a text box (3) as its title in the
// test font, white on dark blue when drawn selected (-100).
class CheckListLook : public VLookHandler {
 public:
  // Answers true for the two box types it draws and false for the rest. The text branch picks its
  // colour on every call, so a selected row's white cannot carry over to the next row.
  bool DrawBox(VPainter* painter, SInt32 type, SInt32 state, SInt32 left, SInt32 top, SInt32 width,
               SInt32 height, const VString* title, const SInt32*) override {
    if (type == 13) {
      // Centres the 10-pixel square in the box: in a 20 x 12 cell at the origin it starts at x =
      // 5, y = 1.
      const SInt32 x = left + (width - 10) / 2, y = top + (height - 10) / 2;
      painter->SetLineColorRGB(0, 0, 0);
      painter->FrameRectCoords(x, y, 10, 10);
      if (state == 1) {
        painter->DrawLine(x + 2, y + 2, x + 7, y + 7);
        painter->DrawLine(x + 7, y + 2, x + 2, y + 7);
      }
      return true;
    }
    if (type == 3) {
      if (state == -100) {
        painter->SetFillColorBytes(0x20, 0x30, 0x90);
        painter->FillRectCoords(left, top, width, height);
        painter->SetTextColorBytes(0xFF, 0xFF, 0xFF);
      } else {
        painter->SetTextColorBytes(0, 0, 0);
      }
      if (title) {
        painter->SetTextPosition(left + 2, top + height - 3);
        painter->DrawString(*title);
      }
      return true;
    }
    return false;
  }
};

// Fixture that owns the two arrays while the window owns the list showing them. That split sets
// the order everywhere below: the window goes first, then the arrays, then the framework they took
// their blocks from.
class CheckListTest : public views::test::ScrolledListTest {
 protected:
  void SetUp() override {
    ScrolledListTest::SetUp();
    look_ = views::test::InstallRecordingLook(RecordingLook::Metrics{});
    NewArrays();
  }
  // Fresh arrays (no elements, no current row); the old ones go.
  void NewArrays() {
    // Assigning the new arrays destroys the old ones, so a test that calls this again has to reset
    // window_ first; otherwise a living list would point at freed arrays.
    checksOwned_ = std::make_unique<VArrayBoolean>();
    textsOwned_ = std::make_unique<VArrayString>();
    checks_ = checksOwned_.get();
    texts_ = textsOwned_.get();
  }
  void TearDown() override {
    // The list goes with the window before its arrays.
    window_.reset();
    checksOwned_.reset();
    textsOwned_.reset();
    ScrolledListTest::TearDown();
  }
  // The check list, viewWidth x viewHeight, as the scroller's view, over
  // rows (check, text).
  VCheckList* MakeList(SInt32 viewWidth, SInt32 viewHeight,
                       const std::vector<std::pair<bool, const char*>>& rows) {
    for (const auto& row : rows) {
      // Rows are appended to whatever the arrays hold, so a test that makes several lists calls
      // NewArrays between them.
      checks_->AppendBoolean(row.first, false);
      VStr<255> text;
      text.FromCString(row.second, kCharSetMacRoman);
      texts_->AppendString(text, false);
    }
    MakeListScroller(viewWidth, viewHeight);
    auto* list = new VCheckList(scroller_, kCheckListToggled, kCheckListOpen);
    // Laid out before the arrays are set, so that the list already has its real width when
    // SetArrays works out the text column.
    scroller_->Layout(kInvalNone);
    list->SetArrays(checks_, texts_);
    return list;
  }
  std::vector<std::pair<bool, const char*>> Rows(SInt32 n) {
    static const char* kNames[] = {"Tools",  "Format", "Style", "Arrange", "Objects",
                                   "Rulers", "Zoom",   "Grid",  "Colors",  "Lines"};
    std::vector<std::pair<bool, const char*>> rows;
    // Odd rows, counted from 1, start checked and even rows unchecked; the names repeat after ten
    // rows.
    for (SInt32 i = 0; i < n; ++i) rows.push_back({i % 2 == 0, kNames[i % 10]});
    return rows;
  }
  // The same conversion of an address to an integer that the view uses for its command parameter,
  // so the two can be compared directly.
  SInt64 Param(const VArrayValue& array) const { return SInt64(intptr_t(&array)); }
  std::vector<bool> Checks() const {
    std::vector<bool> out;
    for (SInt32 i = 1; i <= checks_->GetCount(); ++i) out.push_back(checks_->GetBoolean(i));
    return out;
  }

  std::shared_ptr<views::test::LookLog> look_;
  // Made once the framework runs (arrays take their blocks from it).
  std::unique_ptr<VArrayBoolean> checksOwned_;
  std::unique_ptr<VArrayString> textsOwned_;
  VArrayBoolean* checks_ = nullptr;
  VArrayString* texts_ = nullptr;
};

TEST_F(CheckListTest, TheTextColumnStretchesToTheViewWidth) {
  VCheckList* list = MakeList(200, 70, Rows(8));
  ASSERT_EQ(list->CountColumns(), 2);
  EXPECT_TRUE(list->GetWidthFollowsView()) << "no horizontal bar";
  EXPECT_EQ(list->GetColumn(1)->width, 20);
  EXPECT_EQ(list->GetColumn(2)->width, 180);
  EXPECT_EQ(list->GetContentHeight(), 8 * 14);
  EXPECT_EQ(list->GetCurrentArray(), checks_);
  // The list comes out 15 pixels narrower than its scroller. Its width grows from 200 to 260, and
  // the 60 gained go to the text column: 180 + 60 = 240.
  scroller_->ResizeTo(275, 70, false);
  EXPECT_EQ(list->GetWidth(), 260);
  EXPECT_EQ(list->GetColumn(1)->width, 20) << "the check column does not stretch";
  EXPECT_EQ(list->GetColumn(2)->width, 240);
  // Shrinking takes the same path with a negative difference: the list is 150 wide, 110 less than
  // before, and 240 - 110 = 130.
  scroller_->ResizeTo(165, 70, false);
  EXPECT_EQ(list->GetColumn(2)->width, 130);
}

TEST_F(CheckListTest, WithAHorizontalBarTheContentTakesTheColumnsWidth) {
  owner_ = std::make_unique<MessageRecorder>();
  const VRect rect(0, 0, 215, 115);
  VViewScroller scroller(nullptr, true, true, false, &rect);
  auto* list = new VCheckList(&scroller, 0, 0);
  scroller.Layout(kInvalNone);
  EXPECT_FALSE(list->GetWidthFollowsView());
  for (const auto& row : Rows(3)) checks_->AppendBoolean(row.first, false);
  texts_->SetCount(3, false);
  // The text column starts at 200 - 20 = 180 from the width the list has now. Since the width does
  // not follow the view, Relayout makes the content as wide as the columns, and widening the
  // scroller later leaves both alone.
  list->SetArrays(checks_, texts_);
  EXPECT_EQ(list->GetColumn(2)->width, 180);
  EXPECT_EQ(list->GetContentWidth(), 200);
  scroller.ResizeTo(315, 115, false);
  EXPECT_EQ(list->GetColumn(2)->width, 180) << "nothing stretches";
  EXPECT_EQ(list->GetContentWidth(), 200);
}

TEST_F(CheckListTest, ClicksMakeTheRowCurrentAndToggleOnlyBoxes) {
  struct Case {
    const char* name;
    SInt32 currentBefore;
    SInt32 h, v;
    std::vector<bool> checks;
    SInt32 current;
    bool toChecks;  // the command's parameter is the check array (else the texts)
    bool sent;
  };
  // Rows of 14: row 3 spans 28..41. Checks start true, false, true, false.
  const Case cases[] = {
      {"the box of row 3 toggles it", 0, 10, 30, {true, false, false, false}, 3, true, true},
      {"the box of the current row still toggles",
       3,
       10,
       30,
       {true, false, false, false},
       3,
       true,
       true},
      {"the text of another row", 1, 100, 30, {true, false, true, false}, 3, false, true},
      {"the text of the current row changes nothing",
       3,
       100,
       30,
       {true, false, true, false},
       3,
       false,
       false},
  };
  for (const Case& c : cases) {
    VCheckList* list = MakeList(200, 70, Rows(4));
    // SelectRow sends no command, so whatever is recorded afterwards comes from the click.
    if (c.currentBefore) list->SelectRow(c.currentBefore);
    ClickAt(c.h, c.v);
    EXPECT_EQ(Checks(), c.checks) << c.name;
    EXPECT_EQ(checks_->GetCurrentElement(), c.current) << c.name;
    EXPECT_EQ(texts_->GetCurrentElement(), c.current) << c.name;
    const std::vector<SInt64> expected =
        c.sent ? std::vector<SInt64>{c.toChecks ? Param(*checks_) : Param(*texts_)}
               : std::vector<SInt64>{};
    EXPECT_EQ(Sent(kCheckListToggled), expected) << c.name;
    window_.reset();
    NewArrays();
  }
}

TEST_F(CheckListTest, AClickBelowTheRowsKeepsTheLastRowWithoutACommand) {
  VCheckList* list = MakeList(200, 100, Rows(3));
  // v = 80 gives row 80 / 14 + 1 = 6, which the three-element arrays hold as 3. That is a change
  // from no current row, so one command goes out.
  ClickAt(100, 80);
  EXPECT_EQ(texts_->GetCurrentElement(), 3) << "the arrays hold the row within their count";
  EXPECT_EQ(Sent(kCheckListToggled).size(), 1u);
  // v = 90 gives row 7, again held as 3. The view compares the row as the arrays will hold it, so
  // it sees no change; comparing the raw row would send a second command.
  ClickAt(100, 90, 500);
  EXPECT_EQ(Sent(kCheckListToggled).size(), 1u) << "nothing changed the second time";
  EXPECT_EQ(list->GetCurrentArray(), texts_);
}

TEST_F(CheckListTest, KeysMoveAndToggleTheCurrentRow) {
  struct Case {
    const char* name;
    SInt32 current;
    SInt16 key;
    SInt32 result, after;
    std::vector<bool> checks;
    size_t commands;
  };
  // Three rows, checks true, false, true.
  const Case cases[] = {
      {"space toggles the current row", 2, ' ', 0, 2, {true, true, true}, 1},
      {"space without a current row is taken, nothing else", 0, ' ', 0, 0, {true, false, true}, 0},
      {"down", 1, kKeyCharDownArrow, 0, 2, {true, false, true}, 1},
      {"down on the last row is taken without effect",
       3,
       kKeyCharDownArrow,
       0,
       3,
       {true, false, true},
       0},
      {"up", 3, kKeyCharUpArrow, 0, 2, {true, false, true}, 1},
      {"up on the first row", 1, kKeyCharUpArrow, 0, 1, {true, false, true}, 0},
      {"another key is passed on", 2, 'a', 1, 2, {true, false, true}, 0},
  };
  for (const Case& c : cases) {
    VCheckList* list = MakeList(200, 70, Rows(3));
    if (c.current) list->SelectRow(c.current);
    EXPECT_EQ(list->HandleKey(Key(c.key)), c.result) << c.name;
    EXPECT_EQ(checks_->GetCurrentElement(), c.after) << c.name;
    EXPECT_EQ(texts_->GetCurrentElement(), c.after) << c.name;
    EXPECT_EQ(Checks(), c.checks) << c.name;
    EXPECT_EQ(Sent(kCheckListToggled).size(), c.commands) << c.name;
    window_.reset();
    NewArrays();
  }
}

TEST_F(CheckListTest, ReturnAndADoubleClickSendTheDoubleClickCommand) {
  VCheckList* list = MakeList(200, 70, Rows(3));
  EXPECT_EQ(list->HandleKey(Key(13)), 0);
  EXPECT_EQ(list->HandleKey(Key(kKeyCharEnter)), 0);
  // These two clicks make up one double click. The first selects the row and makes the text array
  // current, which is why the last parameter expected below is the texts, while the two keys
  // before it still sent the checks set by SetArrays.
  ClickAt(100, 5, 100);
  ClickAt(100, 5, 110);
  EXPECT_EQ(Sent(kCheckListOpen),
            (std::vector<SInt64>{Param(*checks_), Param(*checks_), Param(*texts_)}));
  VArrayView quiet(nullptr, 0, 0);
  EXPECT_EQ(quiet.HandleKey(Key(13)), 1) << "without a command Return is passed on";
}

TEST_F(CheckListTest, SelectRowScrollsTheRowJustIntoView) {
  // 70 high (5 rows of 14), 10 rows (content 140).
  VCheckList* list = MakeList(200, 70, Rows(10));
  VScrollBar* bar = scroller_->GetVerticalBar();
  struct Step {
    const char* name;
    SInt32 row, scrollV;
  };
  // Each step starts from the scroll position the one before left, so the order matters. Row 4
  // spans 42 to 56 and stays put because the view then shows 14 to 84; from the end position of 70
  // it would have scrolled.
  const Step steps[] = {
      {"row 5 shows whole", 5, 0},  {"row 8 below: its bottom (112) meets the bottom edge", 8, 42},
      {"row 10: the end", 10, 70},  {"row 2 above: its top (14) meets the top edge", 2, 14},
      {"row 4 shows whole", 4, 14},
  };
  for (const Step& s : steps) {
    list->SelectRow(s.row);
    EXPECT_EQ(list->GetScrollV(), s.scrollV) << s.name;
    EXPECT_EQ(bar->GetValue(), s.scrollV) << s.name;
    EXPECT_EQ(checks_->GetCurrentElement(), s.row) << s.name;
  }
}

TEST_F(CheckListTest, ChecksDrawAsBoxesAndTextsAsTitledBoxes) {
  VCheckList* list = MakeList(200, 70, Rows(3));
  list->SelectRow(2);
  // Drops the boxes logged while the list was made and the row selected, so that the log holds the
  // one Draw call below.
  look_->boxes.clear();
  VPainter painter(MakeWorld(200, 70), true);
  list->Draw(&painter);
  // Boxes come column by column, not row by row: all checks first, then all texts. The state of a
  // check is its value, and just the text of row 2 carries the selected state -100.
  const std::vector<DrawnBox> expected = {
      {13, 1, 0, 0, 20, 14},  {13, 0, 0, 14, 20, 14},     {13, 1, 0, 28, 20, 14},
      {3, 0, 20, 0, 180, 14}, {3, -100, 20, 14, 180, 14}, {3, 0, 20, 28, 180, 14},
  };
  EXPECT_EQ(look_->boxes, expected);
}

TEST_F(CheckListTest, ColumnRecordsComeFromThePoolAndGoBackToIt) {
  SmallBlockPool* pool = Framework().pool;
  ASSERT_NE(pool, nullptr);
  const SInt64 freeBefore = pool->GetStats().freeBytes;
  VCheckList* list = MakeList(200, 70, Rows(3));
  EXPECT_LT(pool->GetStats().freeBytes, freeBefore);
  // Each call replaces both records. One that was not given back would leave the free bytes below
  // freeBefore once the window is gone.
  list->SetArrays(checks_, texts_);
  list->SetArrays(checks_, texts_);
  EXPECT_EQ(list->CountColumns(), 2) << "the old records were replaced";
  window_.reset();
  EXPECT_EQ(pool->GetStats().freeBytes, freeBefore);
  EXPECT_TRUE(pool->CheckIntegrity());
}

TEST_F(CheckListTest, WithoutRecordsTheListHasNoColumnsAndStaysQuiet) {
  SmallBlockPool* pool = Framework().pool;
  // The pool may not grow, and every block it has is taken.
  pool->SetGrowthEnabled(false);
  std::vector<void*> taken;
  // Takes blocks of each size until none is left, then halves the size, so that the smaller gaps
  // left by large blocks are used up as well. A column record then finds no block.
  for (SInt32 size = 4096; size >= 16; size /= 2)
    while (void* block = pool->Alloc(size)) taken.push_back(block);
  VCheckList* list = MakeList(200, 70, Rows(3));
  EXPECT_EQ(list->CountColumns(), 0);
  // SetArrays makes the checks current only when their column was added, so the failure leaves
  // null here and not an array without a column.
  EXPECT_EQ(list->GetCurrentArray(), nullptr);
  // The click returns at once for want of columns, and the keys find no first array. Both keys
  // still count as handled, yet no check changes and no message is sent.
  ClickAt(10, 5);
  EXPECT_EQ(list->HandleKey(Key(' ')), 0);
  EXPECT_EQ(list->HandleKey(Key(kKeyCharDownArrow)), 0);
  EXPECT_EQ(Checks(), (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(owner_->messages.empty());
  // The blocks go back and growth is allowed again before the fixture is torn down, so the pool is
  // usable for whatever runs next.
  for (void* block : taken) pool->Free(block);
  pool->SetGrowthEnabled(true);
}

// Records the titles of the text boxes it is asked to draw.
class TitleRecordingLook : public VLookHandler {
 public:
  // Writes into the caller's vector, which it does not own, so the vector must live as long as the
  // look is asked to draw.
  explicit TitleRecordingLook(std::vector<std::string>* titles) : titles_(titles) {}
  bool DrawBox(VPainter*, SInt32 type, SInt32 state, SInt32 left, SInt32 top, SInt32, SInt32,
               const VString* title, const SInt32*) override {
    // Zeroed so that a box without a title, such as a check box, adds an empty string after its
    // position.
    char bytes[256] = {};
    if (title) title->ToCString(bytes, sizeof bytes, kCharSetMacRoman);
    titles_->push_back(std::to_string(type) + "/" + std::to_string(state) + " " +
                       std::to_string(left) + "," + std::to_string(top) + " " + bytes);
    return true;
  }

 private:
  std::vector<std::string>* titles_;
};

TEST_F(CheckListTest, AnArrayViewShowsEveryArrayKindAndTogglesNothing) {
  std::vector<std::string> titles;
  for (int i = kFirstLook; i < kLookHandlerCount; ++i)
    SetLookHandler(i, new TitleRecordingLook(&titles));
  // Declared before the view, so it is destroyed after it: the view does not own its arrays, and
  // they must outlive its columns.
  VArrayLong numbers;
  numbers.AppendLong(-12, false);
  numbers.AppendLong(345, false);
  checks_->AppendBoolean(true, false);
  checks_->AppendBoolean(false, false);
  checks_->AppendBoolean(true, false);
  VStr<16> name;
  name.FromCString("one", kCharSetMacRoman);
  texts_->AppendString(name, false);
  owner_ = std::make_unique<MessageRecorder>();
  VArrayView view(owner_.get(), kCheckListToggled, 0);
  view.ResizeTo(150, 60, false);
  // Held while the columns go in, so the stretch is computed once from all three widths: 40 + 20 +
  // 60 = 120 in a view of 150, and the last column takes the missing 30. A relayout after each
  // column would work from partial totals.
  view.HoldLayout();
  ASSERT_TRUE(view.AddColumn(&numbers, 40, false));
  ASSERT_TRUE(view.AddColumn(checks_, 20, false));
  ASSERT_TRUE(view.AddColumn(texts_, 60, true));
  view.ReleaseLayout();
  EXPECT_EQ(view.GetColumn(3)->width, 90) << "the one stretching column takes the rest";
  EXPECT_EQ(view.CountRows(), 3) << "the longest array";
  EXPECT_EQ(view.GetContentHeight(), 42);
  // A click on a check box of a plain array view only makes the row current.
  VClic clic;
  // Falls in row 16 / 14 + 1 = 2 and in the second column, which ends at 40 + 20 = 60.
  clic.Set(50, 16);
  clic.released = false;
  EXPECT_TRUE(view.Click(&clic));
  EXPECT_EQ(Checks(), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(numbers.GetCurrentElement(), 2);
  EXPECT_EQ(view.GetCurrentArray(), checks_);
  EXPECT_EQ(Sent(kCheckListToggled), std::vector<SInt64>{Param(*checks_)});
  VPainter painter(MakeWorld(150, 60), true);
  painter.SetLookHandler(kFirstLook);
  view.Draw(&painter);
  // Each entry reads type/state left,top title. The number column shows its elements converted to
  // text, and each column stops at its own array's count, so the texts give a single entry.
  EXPECT_EQ(titles, (std::vector<std::string>{"3/0 0,0 -12", "3/-100 0,14 345", "13/1 40,0 ",
                                              "13/0 40,14 ", "13/1 40,28 ", "3/-100 60,0 one"}))
      << "the one-element text array holds row 2 as its last, row 1";
}

// A 100 x 70 list (row height 12) of 10 rows, row 4 toggled by a click
// and row 7 made current by the Down key three times, scrolled so that it
// ends at the bottom edge.
TEST_F(CheckListTest, TheListMatchesTheGolden) {
  // Every look slot is filled, so the picture does not depend on which look the window draws with.
  for (int i = kFirstLook; i < kLookHandlerCount; ++i) SetLookHandler(i, new CheckListLook);
  VCheckList* list = MakeList(100, 70, Rows(10));
  // Set before the click, because the row height decides which row is hit: 3 * 12 + 5 = 41 gives
  // 41 / 12 + 1 = 4.
  list->SetRowHeight(12);
  ClickAt(10, 3 * 12 + 5);
  ASSERT_EQ(Checks()[3], true);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list->HandleKey(Key(kKeyCharDownArrow)), 0);
  ASSERT_EQ(checks_->GetCurrentElement(), 7);
  // Rows 5, 6 and 7 are selected in turn. Row 5 ends at 60 and fits; row 6 ends at 72 and scrolls
  // to 2; row 7 ends at 84 and scrolls to 84 - 70 = 14.
  EXPECT_EQ(list->GetScrollV(), 14);
  window_->Invalidate(kInvalNow);
  platform::draw::test::ExpectPortMatchesGolden(GetWindowPort(window_->GetWindowRef()),
                                                "check-list", kCheckListGoldenFolder);
}

}  // namespace check_list_test
