/*
 * Checks which rows of a list are inverted, using the drawing log of an offscreen world. The
 * fixture adds table 1 and makes the world current; a test then fills a selection and a user set,
 * runs the routine and compares the tops of the inverted rectangles. Reading the log also clears
 * it, so each reading covers only the drawing since the one before.
 */
#include "debugger/ui/ListRowHighlighting.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/index/selection/SelectionTestSupport.h"
#include "engine/index/sets/VUserSet.h"
#include "platform/draw/QuickDraw.h"

namespace debugger {
namespace {

// A list of rows `rowHeight` high in the area (20, 0)-(80, 100), scrolled
// down by `scroll`; a row not wholly inside the area has an empty rectangle.
class TestListContext : public VFormListContext {
 public:
  SInt16 GetRowHeight() const override { return rowHeight; }
  Rect GetListArea() const override { return Rect{20, 0, 80, 100}; }
  SInt32 GetVerticalScroll() const override { return scroll; }
  Rect GetRowRect(SInt32 row) const override {
    // With a scroll of 5, row 0 has its top at 15, above the area, and gets an empty rectangle;
    // row 1 starts at 25 and fits.
    const SInt32 top = 20 + row * rowHeight - scroll;
    if (top < 20 || top + rowHeight > 80) return Rect{0, 0, 0, 0};
    return Rect{SInt16(top), 0, SInt16(top + rowHeight), 100};
  }
  SInt16 GetTable() const override { return table; }

  SInt16 rowHeight = 10;
  SInt32 scroll = 0;
  SInt16 table = 0;
};

class ListRowHighlightingTest : public SelectionTest {
 protected:
  void SetUp() override {
    SelectionTest::SetUp();
    table_ = AddSlotsTable(100);
    // A list that names no table falls back to table 1, so the tests need the new table to have
    // that number.
    ASSERT_EQ(table_, 1);
    const Rect bounds{0, 0, 100, 100};
    ASSERT_EQ(NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), noErr);
    GetGWorld(&savedPort_, &savedDevice_);
    SetGWorld(world_, nullptr);
  }
  void TearDown() override {
    // The earlier port is made current again before the world is disposed of, so the current port
    // never refers to a world that is gone.
    SetGWorld(savedPort_, savedDevice_);
    DisposeGWorld(world_);
    for (TableState* s : CurrentTableContexts().tables)
      if (s) ReleaseTableUserSet(*s);
    SelectionTest::TearDown();
  }

  // The tops of the rectangles inverted since the log was last cleared.
  std::vector<SInt16> InvertedTops() {
    std::vector<SInt16> tops;
    for (const auto& op : platform::sim::PortDrawLog(world_))
      if (op.kind == platform::sim::DrawKind::kRect && op.verb == kQDGrafVerbInvert)
        tops.push_back(op.rect.top);
    platform::sim::ClearPortDrawLog(world_);
    return tops;
  }

  SInt16 table_ = 0;
  GWorldPtr world_ = nullptr;
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
};

TEST_F(ListRowHighlightingTest, TheRowsOfHighlightedRecordsAreInverted) {
  // Tops follow from 20 + row * height - scroll: record 11 is row 1, so its top is 30, or 20 when
  // scrolled by 10. In the long selection, records 16 and 17 are rows 6 and 7, while the area of
  // 60 holds rows 0 to 5.
  struct Case {
    const char* what;
    std::vector<SInt32> selection;
    std::vector<SInt32> highlighted;
    SInt32 scroll;
    SInt16 rowHeight;
    std::vector<SInt16> invertedTops;
  } cases[] = {
      {"rows 1 and 3 of four; none past the last record",
       {10, 11, 12, 13},
       {11, 13},
       0,
       10,
       {30, 50}},
      {"an empty selection inverts nothing", {}, {11, 13}, 0, 10, {}},
      {"scrolled by a row", {10, 11, 12, 13}, {11, 13}, 10, 10, {20, 40}},
      {"a row half scrolled out is skipped", {10, 11, 12, 13}, {10, 11}, 5, 10, {25}},
      {"the visible area ends the walk", {10, 11, 12, 13, 14, 15, 16, 17}, {16, 17}, 0, 10, {}},
      {"rows of no height: nothing, and no endless walk", {10, 11}, {10, 11}, 0, 0, {}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SelectionFromList(table_, c.selection.data(), SInt32(c.selection.size())), noErr);
    VUserSet* set = GetUserSet(table_);
    ASSERT_NE(set, nullptr);
    // The set belongs to the table and not to the case, so the records of the case before are
    // taken out first.
    set->Empty();
    for (SInt32 r : c.highlighted) ASSERT_EQ(set->Add(r), noErr);
    TestListContext context;
    context.scroll = c.scroll;
    context.rowHeight = c.rowHeight;
    // Called only to empty the log.
    InvertedTops();
    InvertHighlightedListRows(&context);
    EXPECT_EQ(InvertedTops(), c.invertedTops) << c.what;
  }
}

TEST_F(ListRowHighlightingTest, TheListsTableOrTableOneAndInvertingTwiceRestoresTheRows) {
  const SInt16 other = AddSlotsTable(50);
  const SInt32 records[] = {3, 4};
  ASSERT_EQ(SelectionFromList(table_, records, 2), noErr);
  // Both tables select the same records but highlight different ones, so the inverted row tells
  // which table was used: record 3 is row 0 at 20, record 4 is row 1 at 30.
  ASSERT_EQ(SelectionFromList(other, records, 2), noErr);
  ASSERT_EQ(GetUserSet(table_)->Add(3), noErr);
  ASSERT_EQ(GetUserSet(other)->Add(4), noErr);
  TestListContext context;
  InvertHighlightedListRows(&context);
  EXPECT_EQ(InvertedTops(), (std::vector<SInt16>{20})) << "no table: table 1";
  context.table = other;
  RGBColor before, inverted, after;
  // The pixel at h 50, v 35 lies inside row 1, which covers 30 to 40.
  GetCPixel(50, 35, &before);
  InvertHighlightedListRows(&context);
  EXPECT_EQ(InvertedTops(), (std::vector<SInt16>{30}));
  GetCPixel(50, 35, &inverted);
  InvertHighlightedListRows(&context);
  GetCPixel(50, 35, &after);
  InvertedTops();
  EXPECT_NE(inverted.red, before.red);
  EXPECT_EQ(after.red, before.red);
  EXPECT_EQ(after.green, before.green);
  EXPECT_EQ(after.blue, before.blue);

  // One row by itself; an empty rectangle draws nothing.
  InvertListRow(&context, 2);
  // Row 0 now starts at 15 and has an empty rectangle, so the log holds only row 2, inverted
  // before the scroll at 20 + 2 * 10.
  context.scroll = 5;
  InvertListRow(&context, 0);
  EXPECT_EQ(InvertedTops(), (std::vector<SInt16>{40}));
}

}  // namespace
}  // namespace debugger
