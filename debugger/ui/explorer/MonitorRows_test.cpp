/*
 * Checks the row table through its public methods: growth, clicks, selection by process number,
 * and the look of a main row. The click test replays lists of steps and compares the table after
 * each step with a short string from Shape, so one comparison covers the open flags and the detail
 * heights of every process. Selection is checked separately, through SelectedProcess and the rows'
 * own flags.
 */
#include "debugger/ui/explorer/MonitorRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace explorer {
namespace {

// The detail heights and the main rows' open flags, process by process.
std::string Shape(const MonitorRows& rows) {
  std::string out;
  for (SInt16 k = 1; k <= rows.ProcessCount(); ++k) {
    // Process 2 has main row 3 and detail row 4. With only process 1 of three open the string is
    // "+50 -0 -0 ", with a space after the last entry too.
    const SInt16 main = SInt16(2 * k - 1);
    out += rows.Follower(main)->expanded ? "+" : "-";
    out += std::to_string(rows.RowHeight(SInt16(main + 1)));
    out += " ";
  }
  return out;
}

// Growing from two processes to three must append one pair and leave the count at six rows. Rows 0
// and 7 lie just outside that table and must give null or height 0.
TEST(MonitorRowsTest, GrowingAddsAMainAndAClosedDetailRowPerNewProcess) {
  MonitorRows rows;
  EXPECT_TRUE(rows.Grow(2));
  EXPECT_FALSE(rows.Grow(2)) << "nothing new";
  EXPECT_FALSE(rows.Grow(1)) << "rows are never taken away";
  ASSERT_TRUE(rows.Grow(3));
  ASSERT_EQ(rows.RowCount(), 6);
  for (SInt16 row = 1; row <= 6; ++row) {
    const MonitorRowFollower* f = rows.Follower(row);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->mainRow, row % 2 == 1) << row;
    // Integer division pairs the rows: 1 and 2 belong to index 0, 5 and 6 to index 2.
    EXPECT_EQ(f->processIndex, (row - 1) / 2) << row;
    EXPECT_EQ(rows.RowHeight(row), row % 2 == 1 ? kMainRowHeight : 0) << row;
  }
  EXPECT_EQ(rows.Follower(0), nullptr);
  EXPECT_EQ(rows.Follower(7), nullptr);
  EXPECT_EQ(rows.RowHeight(7), 0);
}

TEST(MonitorRowsTest, ClicksOpenCloseOrSelectRows) {
  // One click and what must hold after it: the method's answer, the shape of the table and the
  // selected process, 0 for none. The released flag picks ClickReleased instead of Click.
  struct Step {
    MonitorRowClick click;
    bool released;
    bool changed;
    const char* shape;
    SInt16 selectedProcess;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"the triangle opens and closes",
       {{{1, 10, false, false}, false, true, "+50 -0 -0 ", 0},
        {{1, 23, false, false}, false, true, "-0 -0 -0 ", 0}}},
      {"a double click anywhere on the row toggles it",
       {{{3, 200, true, false}, false, true, "-0 +50 -0 ", 0}}},
      {"a single click right of the triangle selects",
       {{{5, 24, false, false}, false, true, "-0 -0 -0 ", 3},
        {{3, 100, false, false}, false, true, "-0 -0 -0 ", 2}}},
      {"Option opens every row when the clicked one is closed",
       {{{3, 10, false, false}, false, true, "-0 +50 -0 ", 0},
        {{1, 10, false, true}, false, true, "+50 +50 +50 ", 0},
        {{5, 10, false, true}, false, true, "-0 -0 -0 ", 0}}},
      {"detail rows and rows outside the table take no click",
       {{{2, 10, false, false}, false, false, "-0 -0 -0 ", 0},
        {{9, 10, true, false}, false, false, "-0 -0 -0 ", 0},
        {{0, 10, false, false}, true, false, "-0 -0 -0 ", 0}}},
      {"a release on the triangle toggles, Option or not; elsewhere nothing",
       {{{1, 5, false, true}, true, true, "+50 -0 -0 ", 0},
        {{1, 30, false, false}, true, false, "+50 -0 -0 ", 0},
        {{1, 5, true, false}, true, true, "-0 -0 -0 ", 0}}},
  };
  for (const Case& c : cases) {
    MonitorRows rows;
    // Three processes make rows 1, 3 and 5 main rows and 2, 4 and 6 detail rows, so the clicks on
    // rows 0 and 9 fall outside the table.
    rows.Grow(3);
    // The steps of a case share one table, so each expected shape includes the effect of the steps
    // before it. In the Option case, row 3 is opened first; the Option click on closed row 1 then
    // opens the rest, and the one on open row 5 closes them.
    for (const Step& s : c.steps) {
      const bool changed = s.released ? rows.ClickReleased(s.click) : rows.Click(s.click);
      EXPECT_EQ(changed, s.changed) << c.what << ", row " << s.click.row;
      EXPECT_EQ(Shape(rows), s.shape) << c.what << ", row " << s.click.row;
      EXPECT_EQ(rows.SelectedProcess(), s.selectedProcess) << c.what << ", row " << s.click.row;
    }
    // One row at most is marked selected, and it is the selected row.
    for (SInt16 row = 1; row <= rows.RowCount(); ++row)
      EXPECT_EQ(rows.Follower(row)->selected, row == rows.SelectedRow()) << c.what << " " << row;
  }
}

TEST(MonitorRowsTest, SelectingAProcessRowMarksOnlyItsMainRow) {
  MonitorRows rows;
  rows.Grow(4);
  // With no row selected, (0 + 1) / 2 gives 0, which no process uses because processes count from
  // 1.
  EXPECT_EQ(rows.SelectedProcess(), 0);
  EXPECT_TRUE(rows.SelectProcessRow(3));
  EXPECT_EQ(rows.SelectedRow(), 5);
  EXPECT_EQ(rows.SelectedProcess(), 3);
  // Moving from process 3 to process 1 must clear the flag on row 5 as well as set the one on row
  // 1.
  EXPECT_TRUE(rows.SelectProcessRow(1));
  EXPECT_FALSE(rows.Follower(5)->selected);
  EXPECT_TRUE(rows.Follower(1)->selected);
  // Just below, just above and negative, for four processes. A refused number must leave the
  // earlier selection, process 1, in place.
  for (SInt16 k : {SInt16(0), SInt16(5), SInt16(-1)}) {
    EXPECT_FALSE(rows.SelectProcessRow(k)) << k;
    EXPECT_EQ(rows.SelectedProcess(), 1) << k;
  }
}

TEST(MonitorRowsTest, ARowShowsItsStateIconTriangleTitleAndTimes) {
  struct Case {
    const char* what;
    SInt16 state;
    bool expanded, ended;
    SInt64 ticks;
    SInt16 icon, triangle;
    bool italic;
    const char* right;
  } cases[] = {
      {"running, closed", 0, false, false, 125, 540, 140, false, "Executing  2 s  "},
      {"delayed, open", 3, true, false, 59, 543, 141, false, "Executing  0 s  "},
      {"last known state", 6, false, false, 600, 546, 140, false, "Executing  10 s  "},
      {"ended: its own icon, italic", 2, false, true, 61, 547, 140, true, "Executing  1 s  "},
      {"a state without an icon", 7, false, false, 0, 547, 140, false, "Executing  0 s  "},
      {"a negative state", -1, false, false, 0, 547, 140, false, "Executing  0 s  "},
  };
  for (const Case& c : cases) {
    // The title takes its number from the argument 5, not from the follower's index 4. The state
    // picks the icon only for a live process: state 2 would give 542, but the ended case expects
    // 547.
    MonitorRowFollower row{true, 4, c.expanded, false, c.state};
    const ProcessRowLook look = LookOfProcessRow(row, 5, "Worker", c.ended, c.ticks, "Executing");
    EXPECT_EQ(look.stateIcon, c.icon) << c.what;
    EXPECT_EQ(look.triangleIcon, c.triangle) << c.what;
    EXPECT_EQ(look.italic, c.italic) << c.what;
    EXPECT_EQ(look.title, "  (5) Worker") << c.what;
    EXPECT_EQ(look.rightText, c.right) << c.what;
  }
}

}  // namespace
}  // namespace explorer
