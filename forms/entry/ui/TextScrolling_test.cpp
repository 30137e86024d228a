// The scrolling of texts with a native scroll bar: the metrics of both
// modes, the scroll bar's parts, the wheel and the scroll bar kept in step
// with a TextEdit record of a real port, on a field's and a variable's
// records.
#include "forms/entry/ui/TextScrolling.h"

#include <gtest/gtest.h>

#include <string>

#include "forms/runtime/FormRecords.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextEdit.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Windows.h"

namespace forms {
namespace {

// A window with a vertical scroll bar and a TextEdit record of `lines`
// one-word lines in a view `viewHeight` pixels high.
class TextScrollingTest : public ::testing::Test {
 protected:
  // The window's port is made current here because TENew ties a new record to the current port, so
  // this has to come before any MakeRecord.
  void SetUp() override {
    const Rect bounds{40, 40, 240, 340};
    window_ = NewCWindow(nullptr, &bounds, reinterpret_cast<ConstStr255Param>("\004Text"), true, 0,
                         WindowRef(-1), false, 0);
    ASSERT_NE(window_, nullptr);
    SetPortWindowPort(window_);
    const Rect bar{10, 200, 110, 216};
    // Value, minimum and maximum all start at 0, so any range a test reads later was written by
    // the code under test or by the test itself.
    scrollBar_ =
        NewControl(window_, &bar, reinterpret_cast<ConstStr255Param>("\0"), true, 0, 0, 0, 16, 0);
    ASSERT_NE(scrollBar_, nullptr);
  }
  // A test that disposes the record or the object itself must set the member to null, or it would
  // be disposed a second time here. The scroll bar needs no call of its own, since DisposeWindow
  // disposes a window's controls.
  void TearDown() override {
    if (record_ != nullptr) TEDispose(record_);
    if (object_ != nullptr) DisposeHandle(object_);
    DisposeWindow(window_);
  }
  // Overwrites `record_` without disposing the old one, so the caller disposes it first. A failed
  // ASSERT leaves only this helper, which is why the tests wrap the call in
  // ASSERT_NO_FATAL_FAILURE. Destination and view start equal, that is, unscrolled.
  void MakeRecord(int lines, SInt16 viewHeight) {
    const Rect view{10, 10, SInt16(10 + viewHeight), 190};
    record_ = TENew(&view, &view);
    ASSERT_NE(record_, nullptr);
    std::string text;
    // The return goes between lines, not after the last: 3 lines give "line\rline\rline", and a
    // closing return would upset the line count checked below.
    for (int i = 0; i < lines; ++i) text += (i > 0 ? "\r" : "") + std::string("line");
    TESetText(text.data(), SInt32(text.size()), record_);
    TECalText(record_);
    ASSERT_EQ((**record_).nLines, lines);
    ASSERT_GT((**record_).lineHeight, 0);
  }
  // The record is cleared, so its scroll position starts at 0. The kind must be set, because the
  // position is kept only for a field's or a variable's record.
  void MakeObject(FormObjectKind kind) {
    object_ = NewHandleClear(kind == kFieldObject ? kFieldRecordBytes : kVariableRecordBytes);
    ASSERT_NE(object_, nullptr);
    FormObjectRecord::kind::Set(object_, kind);
  }
  WindowRef window_ = nullptr;
  ControlRef scrollBar_ = nullptr;
  TEHandle record_ = nullptr;
  Handle object_ = nullptr;
};

TEST(TextScrollMetricsTest, DrawnTextsByLinesRectangleAndLineHeight) {
  struct Case {
    const char* name;
    SInt32 lines;
    SInt16 height;
    SInt32 lineHeight;
    SInt16 usedHeight;
    SInt32 visible;
    SInt32 lastFirst;
  };
  // The last first line is lines - visible + 1, not below 0. Ten lines in 50 pixels of 10 give 10
  // - 5 + 1 = 6; three lines give 3 - 5 + 1 = -1, so 0; four lines with none visible give 4 - 0 +
  // 1 = 5.
  const Case cases[] = {
      {"an empty text has no line to scroll to", 0, 50, 10, 10, 5, 0},
      {"a text that fits", 3, 50, 10, 10, 5, 0},
      {"ten lines in five", 10, 50, 10, 10, 5, 6},
      {"a part line does not count as visible", 10, 55, 10, 10, 5, 6},
      {"a line height of 0 counts one pixel", 10, 5, 0, 1, 5, 6},
      {"a negative line height counts one pixel", 10, 5, -4, 1, 5, 6},
      {"a view lower than one line", 4, 6, 12, 12, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rectangle starts at 20, not 0, so that taking its bottom for its height would show: 70 /
    // 10 would give 7 visible lines instead of 5.
    const TextScrollMetrics m =
        DrawnTextScrollMetrics(c.lines, Rect{20, 0, SInt16(20 + c.height), 100}, c.lineHeight);
    EXPECT_FALSE(m.textEditMode);
    EXPECT_EQ(m.lineHeight, c.usedHeight);
    EXPECT_EQ(m.visibleLines, c.visible);
    EXPECT_EQ(m.lastFirstLine, c.lastFirst);
  }
}

TEST(TextScrollMetricsTest, TheScrollBarsPartsStayWithinTheText) {
  // Only the two line counts are filled in; the targets are reckoned in lines, so rectangle and
  // line height keep their defaults.
  TextScrollMetrics m;
  m.visibleLines = 4;
  m.lastFirstLine = 6;
  struct Case {
    const char* name;
    SInt16 part;
    SInt32 first;
    SInt32 thumb;
    SInt32 target;  // -1: nothing moves
  };
  // With a page of 4 and a last first line of 6, a page up from 2 gives -2, held at 0, and a page
  // down from 4 gives 8, held at 6. Target 0 is a real move to the top, while -1 means no move.
  const Case cases[] = {
      {"a line up", kTextScrollLineUp, 3, 0, 2},
      {"a line up at the top", kTextScrollLineUp, 0, 0, -1},
      {"a line down", kTextScrollLineDown, 3, 0, 4},
      {"a line down at the last first line", kTextScrollLineDown, 6, 0, -1},
      {"a page up", kTextScrollPageUp, 5, 0, 1},
      {"a page up near the top stops at 0", kTextScrollPageUp, 2, 0, 0},
      {"a page up at the top", kTextScrollPageUp, 0, 0, -1},
      {"a page down", kTextScrollPageDown, 1, 0, 5},
      {"a page down near the end stops at the last first line", kTextScrollPageDown, 4, 0, 6},
      {"a page down at the end", kTextScrollPageDown, 6, 0, -1},
      {"the thumb", kTextScrollThumb, 1, 5, 5},
      {"the thumb past the end", kTextScrollThumb, 1, 40, 6},
      {"a part the action does not know", 24, 3, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextScrollTargetLine(c.part, c.first, c.thumb, m), c.target);
  }
}

TEST(TextScrollMetricsTest, TheWheelStopsExactlyAtEitherEnd) {
  struct Case {
    const char* name;
    SInt32 value;
    SInt32 lines;
    SInt32 maximum;
    SInt32 next;
  };
  // The sum is value - lines, held within 0 and the maximum: 2 - 7 = -5 becomes 0, and 7 + 5 = 12
  // becomes 9.
  const Case cases[] = {
      {"three lines up", 5, 3, 9, 2},
      {"past the top: exactly line 0", 2, 7, 9, 0},
      {"far past the top", 2, 1000000, 9, 0},
      {"onto the top", 3, 3, 9, 0},
      {"down", 2, -3, 9, 5},
      {"past the end: the maximum", 7, -5, 9, 9},
      {"no movement", 4, 0, 9, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WheelScrollValue(c.value, c.lines, 0, c.maximum), c.next);
  }
}

TEST_F(TextScrollingTest, DrawnModeScrollsOneLineFurtherThanTextEditMode) {
  // This first record, with a view of no height, serves only to learn the font's line height, from
  // which the real view of exactly four lines is then made.
  ASSERT_NO_FATAL_FAILURE(MakeRecord(10, 0));
  const SInt16 height = (**record_).lineHeight;
  TEDispose(record_);
  record_ = nullptr;
  ASSERT_NO_FATAL_FAILURE(MakeRecord(10, SInt16(4 * height)));
  const TextScrollMetrics edit = TextEditScrollMetrics(record_);
  EXPECT_TRUE(edit.textEditMode);
  EXPECT_EQ(edit.visibleLines, 4);
  EXPECT_EQ(edit.lastFirstLine, 6);
  // Same view, line height and line count as the record, so the difference of one comes from the
  // two formulas alone: 10 - 4 = 6 against 10 - 4 + 1 = 7.
  const TextScrollMetrics drawn = DrawnTextScrollMetrics(10, (**record_).viewRect, height);
  EXPECT_EQ(drawn.lastFirstLine, edit.lastFirstLine + 1);
}

TEST_F(TextScrollingTest, TheScrollBarFollowsTheRecordOnBothKindsOfObject) {
  for (FormObjectKind kind : {kFieldObject, kVariableObject}) {
    SCOPED_TRACE(int(kind));
    ASSERT_NO_FATAL_FAILURE(MakeRecord(10, 0));
    const SInt16 height = (**record_).lineHeight;
    TEDispose(record_);
    ASSERT_NO_FATAL_FAILURE(MakeRecord(10, SInt16(4 * height)));
    ASSERT_NO_FATAL_FAILURE(MakeObject(kind));
    // Scrolled by three lines: maximum 10 - (4 - 1), value 3.
    TEScroll(0, SInt16(-3 * height), record_);
    SyncTextScrollBar(record_, scrollBar_, object_);
    // The bar's maximum is one more than the 6 that TextEditScrollMetrics gives as last first line
    // for the same ten lines in four.
    EXPECT_EQ(GetControlMaximum(scrollBar_), 7);
    EXPECT_EQ(GetControlValue(scrollBar_), 3);
    EXPECT_EQ(GetTextScrollPosition(object_), 3 * height);
    // The wheel two lines up, then far past the top: exactly line 0.
    EXPECT_EQ(ScrollTextEditByWheel(record_, 2, scrollBar_, object_), 2);
    EXPECT_EQ(GetControlValue(scrollBar_), 1);
    EXPECT_EQ(GetTextScrollPosition(object_), height);
    EXPECT_EQ((**record_).viewRect.top - (**record_).destRect.top, height);
    // The answer is the change made, not the one asked for: from value 1 only one line up is left
    // of the 50.
    EXPECT_EQ(ScrollTextEditByWheel(record_, 50, scrollBar_, object_), 1);
    EXPECT_EQ(GetControlValue(scrollBar_), 0);
    EXPECT_EQ(GetTextScrollPosition(object_), 0);
    EXPECT_EQ((**record_).destRect.top, (**record_).viewRect.top);
    EXPECT_EQ(ScrollTextEditByWheel(record_, 1, scrollBar_, object_), 0) << "already at the top";
    // Far past the end: the maximum.
    EXPECT_EQ(ScrollTextEditByWheel(record_, -50, scrollBar_, object_), -7);
    EXPECT_EQ(GetControlValue(scrollBar_), 7);
    EXPECT_EQ(GetTextScrollPosition(object_), 7 * height);
    TEDispose(record_);
    // Nulled because the next round makes its own record and TearDown disposes whatever is still
    // set.
    record_ = nullptr;
    DisposeHandle(object_);
    object_ = nullptr;
  }
}

TEST_F(TextScrollingTest, AnEmptyTextGivesTheScrollBarNoRange) {
  ASSERT_NO_FATAL_FAILURE(MakeObject(kVariableObject));
  // With no visible line the range formula alone would give 0 - (0 - 1) = 1; a record without text
  // must still give 0.
  const Rect view{10, 10, 12, 190};  // lower than one line
  record_ = TENew(&view, &view);
  ASSERT_NE(record_, nullptr);
  // The bar starts with a range and a value, so the zeros below show that the sync wrote them.
  SetControlMaximum(scrollBar_, 5);
  SetControlValue(scrollBar_, 4);
  SyncTextScrollBar(record_, scrollBar_, object_);
  EXPECT_EQ(TextEditScrollRange(record_).maximum, 0);
  EXPECT_EQ(GetControlMaximum(scrollBar_), 0);
  EXPECT_EQ(GetControlValue(scrollBar_), 0);
  EXPECT_EQ(GetTextScrollPosition(object_), 0);
  // No record, no scroll bar: nothing happens.
  SyncTextScrollBar(nullptr, scrollBar_, object_);
  EXPECT_EQ(ScrollTextEditByWheel(nullptr, 3, scrollBar_, object_), 0);
  EXPECT_EQ(ScrollTextEditByWheel(record_, 3, nullptr, object_), 0);
}

}  // namespace
}  // namespace forms
