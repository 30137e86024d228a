// Text tables: the cursors stay inside the text, cells parse and combine
// into column types, the readers build whole tables or none, and damaged
// texts never read past their end nor leave part of a table behind.
#include "chart/editor/ChartTextTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "chart/base/ChartGlobals.h"
#include "platform/Memory.h"

namespace {

// Runs the table readers and their helpers over small literal texts and checks types, values,
// counts and handle use. The fixture owns everything a test makes: Text keeps each handle in
// texts_, and Read puts its three outputs in labels_, categories_ and titles_, from which Series,
// Alpha and Value look entries up. SetUp installs the globals that number parsing reads, so it has
// to run before any cell is parsed. The chart area is nil throughout. The last tests move from
// fixed cases to forced allocation failures and seeded random damage, comparing live handle counts
// before and after.
class TextTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears a failure setting that an earlier test may have left, so that the allocations of this
    // one start unhooked.
    platform::sim::ResetMemoryHooks();
    globals_ = std::make_unique<ChartGlobals>();
    globals_->decimalPoint = '.';
    // The global only borrows the pointer; globals_ keeps ownership, and TearDown sets the global
    // back to nil before the fixture's members are destroyed.
    gChartGlobals = globals_.get();
  }
  void TearDown() override {
    DisposeChartLabelTable(nullptr, &labels_);
    DisposeChartValueTable(nullptr, &categories_);
    DisposeChartValueTable(nullptr, &titles_);
    // The three-column outputs are disposed here as well, so a test that stops at a failed ASSERT
    // does not keep its tables.
    for (ChartValueTableHandle* t : {&a_, &b_, &c_}) DisposeChartValueTable(nullptr, t);
    for (Handle& h : texts_) DisposeHandle(h);
    gChartGlobals = nullptr;
    platform::sim::ResetMemoryHooks();
  }
  // A handle of exactly the text's bytes (so a read past it is caught).
  Handle Text(const std::string& s) {
    Handle h = NewHandle(Size(s.size()));
    // An empty text gives a handle of size 0 and copies nothing; LockedText refuses that size, so
    // the reader answers kChartNotATable.
    if (!s.empty()) std::memcpy(*h, s.data(), s.size());
    texts_.push_back(h);
    return h;
  }
  // The text handle stays last in texts_ after the call, so a test can give the same bytes to
  // another reader through texts_.back().
  OSErr Read(const std::string& s) {
    return ReadChartTable(nullptr, Text(s), &labels_, &categories_, &titles_);
  }
  // s counts from 1: series 1 holds the values of text column 2.
  ChartValueTableHandle Series(SInt16 s) { return GetSeriesEntry(labels_, s).values; }
  static std::string Alpha(ChartValueTableHandle t, SInt32 i) {
    ChartTableValue v;
    (void)GetChartValue(nullptr, i, &v, t);
    // Byte 0 of alpha is the length and the characters start at byte 1, so a NUL inside a cell
    // does not shorten the result.
    return std::string(reinterpret_cast<const char*>(v.alpha + 1), v.alpha[0]);
  }
  static ChartTableValue Value(ChartValueTableHandle t, SInt32 i) {
    ChartTableValue v;
    (void)GetChartValue(nullptr, i, &v, t);
    return v;
  }
  void ExpectNothing() {
    EXPECT_EQ(labels_, nullptr);
    EXPECT_EQ(categories_, nullptr);
    EXPECT_EQ(titles_, nullptr);
  }

  std::unique_ptr<ChartGlobals> globals_;
  std::vector<Handle> texts_;
  ChartLabelTableHandle labels_ = nullptr;
  ChartValueTableHandle categories_ = nullptr;
  ChartValueTableHandle titles_ = nullptr;
  ChartValueTableHandle a_ = nullptr, b_ = nullptr, c_ = nullptr;
};

TEST_F(TextTablesTest, CursorsAnswerMinusOneOutsideTheText) {
  // Offsets: a 0, b 1, tab 2, c 3, return 4, tab 5, x 6, tab 7, so n is 8. Row 2 starts at 5 with
  // an empty cell. Column 3 from offset 0 needs two tabs, finds them at 2 and 5 across the return,
  // and so gives 6.
  const std::string s = "ab\tc\r\tx\t";
  const auto* t = reinterpret_cast<const UInt8*>(s.data());
  const SInt32 n = SInt32(s.size());
  struct Case {
    const char* what;
    SInt32 got;
    SInt32 want;
  } cases[] = {
      {"offset of column 1 is the row start", CellOffset(nullptr, 1, 5, n, t), 5},
      {"column 2 after the first tab", CellOffset(nullptr, 2, 0, n, t), 3},
      {"tabs of later rows count", CellOffset(nullptr, 3, 0, n, t), 6},
      {"too few tabs: the row start", CellOffset(nullptr, 9, 0, n, t), 0},
      {"row start at the end", CellOffset(nullptr, 1, n, n, t), -1},
      {"length up to the tab", CellLength(nullptr, 0, n, t), 2},
      {"length up to the return", CellLength(nullptr, 3, n, t), 1},
      {"empty cell", CellLength(nullptr, 5, n, t), 0},
      {"length at the end", CellLength(nullptr, n, n, t), -1},
      {"next cell after the tab", NextCell(nullptr, 0, n, t), 3},
      {"next cell stops at the return", NextCell(nullptr, 3, n, t), -1},
      {"a last tab gives the end", NextCell(nullptr, 6, n, t), n},
      {"negative offset", NextCell(nullptr, -1, n, t), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// A mismatch found at a return ends the count at once, so the third case reports 3 cells and 2
// rows although a third row follows. In the fourth, the last row has no return and is compared
// only after the loop, which is why all 3 rows are counted there.
TEST_F(TextTablesTest, CountTableCellsComparesEveryRow) {
  struct Case {
    const char* text;
    bool equal;
    SInt32 cells;
    SInt32 rows;
  } cases[] = {
      {"a\tb\r1\t2", true, 2, 2},
      {"a\tb\r1\t2\r", true, 2, 2},  // a last return starts no
                                     // row
      {"a\tb\r1\t2\t\r3\t4", false, 3, 2},
      {"a\tb\r1\t2\r3", false, 1, 3},
      {"abc", true, 1, 1},
  };
  for (const Case& c : cases) {
    SInt32 cells = 0, rows = 0;
    const std::string s = c.text;
    EXPECT_EQ(CountTableCells(nullptr, &cells, &rows, SInt32(s.size()),
                              reinterpret_cast<const UInt8*>(s.data())),
              c.equal)
        << c.text;
    EXPECT_EQ(cells, c.cells) << c.text;
    EXPECT_EQ(rows, c.rows) << c.text;
  }
}

// The type follows from the range and the decimal point: -32768 is the lowest short, 70000 needs a
// long, and 5000000000 exceeds a long and stays real. "3.0" stays real because the separator is
// present, although its value is whole.
TEST_F(TextTablesTest, ParseCellTellsDatesNumbersAndTexts) {
  struct Case {
    const char* text;
    SInt16 type;
    double number;
  } cases[] = {
      {"12/5/99", kChartValueTypeDate, 0},        {"3", kChartValueTypeInteger, 3},
      {"-32768", kChartValueTypeInteger, -32768}, {"70000", kChartValueTypeLongint, 70000},
      {"2.5", kChartValueTypeReal, 2.5},          {"3.0", kChartValueTypeReal, 3},
      {"5000000000", kChartValueTypeReal, 5e9},   {"Q1", kChartValueTypeAlpha, 0},
  };
  for (const Case& c : cases) {
    Str255 s;
    // Builds the length-prefixed form ParseCell takes; the length must fit one byte, so case texts
    // are limited to 255 characters.
    s[0] = UInt8(std::strlen(c.text));
    std::memcpy(s + 1, c.text, s[0]);
    ChartTableCell cell;
    ASSERT_TRUE(ParseCell(nullptr, s, &cell)) << c.text;
    EXPECT_EQ(cell.type, c.type) << c.text;
    switch (cell.type) {
      case kChartValueTypeReal: EXPECT_EQ(cell.value.real, c.number) << c.text; break;
      case kChartValueTypeInteger: EXPECT_EQ(cell.value.integer, c.number) << c.text; break;
      case kChartValueTypeLongint: EXPECT_EQ(cell.value.longint, c.number) << c.text; break;
      case kChartValueTypeDate:
        // The table has one date, so its parts are written out here and the number column is not
        // used for it. The order read is month, day, year, with the two-digit 99 becoming 1999.
        EXPECT_EQ(cell.value.month, 12);
        EXPECT_EQ(cell.value.day, 5);
        EXPECT_EQ(cell.value.year, 1999);
        break;
      default: EXPECT_EQ(cell.value.alpha[0], s[0]) << c.text;
    }
  }
  Str255 empty = {0};
  ChartTableCell cell;
  // An empty string is the one input with a false answer; callers such as StoredCell turn it into
  // the type's zero.
  EXPECT_FALSE(ParseCell(nullptr, empty, &cell));
}

TEST_F(TextTablesTest, ParseCellFollowsTheSystemDecimalPoint) {
  // Changed after SetUp, so the comma has to be honoured twice: by the number parse and by the
  // search for a separator. If the search missed it, 3.25 would be truncated to the short integer
  // 3.
  globals_->decimalPoint = ',';
  ChartTableCell cell;
  const UInt8 text[] = {4, '3', ',', '2', '5'};
  EXPECT_TRUE(ParseCell(nullptr, text, &cell));
  EXPECT_EQ(cell.type, kChartValueTypeReal);
  EXPECT_DOUBLE_EQ(cell.value.real, 3.25);
}

// 70000.7 truncates to 70000, whose low 16 bits are 4464. 1e300 saturates at the largest 64-bit
// integer, whose low 32 bits are all ones, hence -1 as a long. -2.9 goes toward zero and gives -2.
TEST_F(TextTablesTest, ConvertCellTruncatesAndKeepsLowBits) {
  struct Case {
    SInt16 from;
    double real;
    SInt16 integer;
    SInt32 longint;
    SInt16 to;
    double wantReal;
    SInt16 wantInteger;
    SInt32 wantLongint;
  } cases[] = {
      {kChartValueTypeReal, -2.9, 0, 0, kChartValueTypeInteger, -2.9, -2, 0},
      {kChartValueTypeReal, 70000.7, 0, 0, kChartValueTypeInteger, 70000.7, SInt16(70000 & 0xFFFF),
       0},
      {kChartValueTypeReal, 1e300, 0, 0, kChartValueTypeLongint, 1e300, 0, -1},
      {kChartValueTypeInteger, 0, -7, 0, kChartValueTypeLongint, 0, -7, -7},
      {kChartValueTypeInteger, 0, -7, 0, kChartValueTypeReal, -7, -7, 0},
      {kChartValueTypeLongint, 0, 0, 70000, kChartValueTypeInteger, 0, 4464, 70000},
      {kChartValueTypeLongint, 0, 0, 70000, kChartValueTypeReal, 70000, 0, 70000},
  };
  for (const Case& c : cases) {
    ChartTableCell cell;
    cell.type = c.from;
    // All three numbers are set side by side, and those not converted must come back unchanged, so
    // the checks below rely on the fields having separate storage.
    cell.value.real = c.real;
    cell.value.integer = c.integer;
    cell.value.longint = c.longint;
    ConvertCell(nullptr, c.to, &cell);
    EXPECT_EQ(cell.type, c.from) << "the type field stays";
    EXPECT_EQ(cell.value.real, c.wantReal) << c.from << "->" << c.to;
    EXPECT_EQ(cell.value.integer, c.wantInteger) << c.from << "->" << c.to;
    EXPECT_EQ(cell.value.longint, c.wantLongint) << c.from << "->" << c.to;
  }
}

// Dates and numbers combine to text in either order, while shorts widen to long or real. The width
// keeps growing after the type has settled on text: "Q1" then "2003" gives 4. With only empty
// cells nothing is found, and width 0 and the text type are the answers.
TEST_F(TextTablesTest, DetectColumnTypeCombinesTheCells) {
  struct Case {
    const char* column;  // cells of column 2 from row 2, separated by '|'
    bool found;
    SInt16 type;
    SInt16 width;
  } cases[] = {
      {"1|2.5|3", true, kChartValueTypeReal, 3},
      {"1|70000", true, kChartValueTypeLongint, 5},
      {"12/5/99|3", true, kChartValueTypeAlpha, 7},
      {"3|12/5/99", true, kChartValueTypeAlpha, 7},
      {"12/5/99|1/1/00", true, kChartValueTypeDate, 7},
      {"2.5|70000", true, kChartValueTypeReal, 5},
      {"|", false, kChartValueTypeAlpha, 0},
      {"Q1|2003", true, kChartValueTypeAlpha, 4},
  };
  for (const Case& c : cases) {
    // The title row is 3 bytes long and its return sits at offset 3, so row 2 starts at 4, the
    // start passed to DetectColumnType below.
    std::string s = "x\ty";
    for (const char* p = c.column;; ++p) {
      const char* bar = std::strchr(p, '|');
      // Each piece becomes a row with "r" as its first cell. "|" yields two rows with empty second
      // cells, the last of them ending exactly at the end of the text.
      s += "\rr\t" + std::string(p, bar ? size_t(bar - p) : std::strlen(p));
      if (!bar) break;
      // The loop's increment then steps over the bar to the next piece.
      p = bar;
    }
    SInt16 width = -1, type = -1;
    EXPECT_EQ(DetectColumnType(nullptr, 2, 4, SInt32(s.size()),
                               reinterpret_cast<const UInt8*>(s.data()), &width, &type),
              c.found)
        << c.column;
    EXPECT_EQ(type, c.type) << c.column;
    EXPECT_EQ(width, c.width) << c.column;
  }
}

TEST_F(TextTablesTest, ReadChartTableBuildsSeriesCategoriesAndTitles) {
  // The three returns at the end are trimmed, leaving 3 rows of 3 cells: two series with two
  // values each. Series 1 mixes 1 and 70000 and becomes long; series 2 mixes 2.5 and 3 and becomes
  // real, so the 3 is converted before it is stored.
  ASSERT_EQ(Read("\tNorth\tSouth\rQ1\t1\t2.5\r2003\t70000\t3\r\r\r"), noErr);
  ASSERT_EQ(ChartLabelTableCount(labels_), 2);
  EXPECT_EQ(GetSeriesEntry(labels_, 1).source, 2);
  EXPECT_EQ(GetSeriesEntry(labels_, 2).source, 3);
  EXPECT_EQ(ChartValueTableType(Series(1)), kChartValueTypeLongint);
  EXPECT_EQ(Value(Series(1), 1).longint, 1);
  EXPECT_EQ(Value(Series(1), 2).longint, 70000);
  EXPECT_EQ(ChartValueTableType(Series(2)), kChartValueTypeReal);
  EXPECT_EQ(Value(Series(2), 1).real, 2.5);
  EXPECT_EQ(Value(Series(2), 2).real, 3.0);
  // Q1 and 2003: a text column, the number kept as its text.
  EXPECT_EQ(ChartValueTableType(categories_), kChartValueTypeAlpha);
  EXPECT_EQ(ChartValueTableCount(categories_), 2);
  EXPECT_EQ(Alpha(categories_, 1), "Q1");
  EXPECT_EQ(Alpha(categories_, 2), "2003");
  EXPECT_EQ(ChartValueTableCount(titles_), 2);
  EXPECT_EQ(Alpha(titles_, 1), "North");
  EXPECT_EQ(Alpha(titles_, 2), "South");
}

// The first five texts fail on shape before any table is made. The two kChartTableNotNumeric cases
// fail later, when the label table already exists, so they also check that it is disposed again.
// The smallest table is two rows of two cells.
TEST_F(TextTablesTest, ReadChartTableEdgeCases) {
  struct Case {
    const char* what;
    std::string text;
    OSErr want;
  } cases[] = {
      {"empty", "", kChartNotATable},
      {"returns only", "\r\r", kChartNotATable},
      {"a title row only", "\ta\tb", kChartNotATable},
      {"one cell per row", "a\rb", kChartNotATable},
      {"an extra tab in one row", "\ta\rx\t1\t\ry\t2", kChartNotATable},
      {"a data column of text", "\ta\rx\tone\ry\t2", kChartTableNotNumeric},
      {"a date beside a number", "\ta\rx\t12/5/99\ry\t3", kChartTableNotNumeric},
      {"the smallest table", "\ta\rx\t1", noErr},
      {"a column of dates", "\ta\rx\t12/5/99\ry\t1/2/03", noErr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.text), c.want) << c.what;
    if (c.want != noErr) {
      ExpectNothing();
    } else {
      EXPECT_NE(labels_, nullptr) << c.what;
      EXPECT_NE(categories_, nullptr) << c.what;
      EXPECT_NE(titles_, nullptr) << c.what;
    }
    // The reader sets its outputs to nil on entry without disposing what they held, so the tables
    // of this case have to go before the next one is read.
    DisposeChartLabelTable(nullptr, &labels_);
    DisposeChartValueTable(nullptr, &categories_);
    DisposeChartValueTable(nullptr, &titles_);
  }
  // A nil handle is refused while locking, with the same error as an empty text.
  EXPECT_EQ(ReadChartTable(nullptr, nullptr, &labels_, &categories_, &titles_), kChartNotATable);
}

TEST_F(TextTablesTest, EmptyColumnsReadAsZerosOfTheirType) {
  ASSERT_EQ(Read("\ta\tb\rx\t\t1\ry\t\t2.5"), noErr);
  // With no cell to judge by, a data column falls back to short integer. The text type that
  // DetectColumnType reports for it would make the reader refuse the table.
  EXPECT_EQ(ChartValueTableType(Series(1)), kChartValueTypeInteger);
  EXPECT_EQ(ChartValueTableCount(Series(1)), 2);
  EXPECT_EQ(Value(Series(1), 1).integer, 0);
  EXPECT_EQ(Value(Series(1), 2).integer, 0);
  // An empty cell of a real column is 0.0.
  ASSERT_EQ(Read("\ta\rx\t\ry\t2.5\rz\t"), noErr);
  EXPECT_EQ(ChartValueTableType(Series(1)), kChartValueTypeReal);
  EXPECT_EQ(Value(Series(1), 1).real, 0.0);
  // Row z ends right after its tab, so its cell offset equals the text length; the missing cell is
  // read as an empty one.
  EXPECT_EQ(Value(Series(1), 3).real, 0.0);
}

// "-3" parses as a short, which sets only the integer field. ConvertCell has to fill longint
// before the value goes into the long table, with the sign kept.
TEST_F(TextTablesTest, ShortCellsOfALongColumnAreStoredAsLongs) {
  ASSERT_EQ(Read("\ta\rx\t-3\ry\t70000"), noErr);
  EXPECT_EQ(ChartValueTableType(Series(1)), kChartValueTypeLongint);
  EXPECT_EQ(Value(Series(1), 1).longint, -3);
}

TEST_F(TextTablesTest, AllocationFailuresLeaveNothing) {
  Handle h = Text("\ta\tb\rQ1\t1\t2\rQ2\t3\t4");
  // The text handle is made before this reset, so the count read below covers the reader's
  // requests and not the test's own.
  platform::sim::ResetMemoryHooks();
  ASSERT_EQ(ReadChartTable(nullptr, h, &labels_, &categories_, &titles_), noErr);
  const SInt64 requests = platform::sim::AllocationRequests();
  DisposeChartLabelTable(nullptr, &labels_);
  DisposeChartValueTable(nullptr, &categories_);
  DisposeChartValueTable(nullptr, &titles_);
  // Guards the loop below: with a tiny count it would try hardly any of the reader's failure
  // points.
  ASSERT_GT(requests, 3);
  // Fails each request of the successful run in turn, so every point at which the reader can run
  // out of memory is passed once, with more already made each time.
  for (SInt32 n = 1; n <= requests; ++n) {
    const SInt32 live = platform::sim::LiveHandleCount();
    platform::sim::ResetMemoryHooks();
    platform::sim::FailAllocationAfter(n);
    const OSErr err = ReadChartTable(nullptr, h, &labels_, &categories_, &titles_);
    // Lifts the failure before the checks, so that it cannot hit a later allocation.
    platform::sim::ResetMemoryHooks();
    EXPECT_NE(err, noErr) << "failing request " << n;
    ExpectNothing();
    // The baseline includes the text handle h, which stays alive through the loop; an equal count
    // means that the failed read gave back all it had made.
    EXPECT_EQ(platform::sim::LiveHandleCount(), live) << "failing request " << n;
  }
}

// Columns A and B may have any type, and C must be numeric. The final return is trimmed, so two
// data rows remain; C holds 2.5 and 3 and becomes real.
TEST_F(TextTablesTest, ReadTableColumnsGivesThreeTables) {
  Handle text = Text("x\ty\tz\ra\t1\t2.5\rb\t2\t3\r");
  ASSERT_EQ(ReadTableColumns(nullptr, text, 1, 2, 3, &a_, &b_, &c_), noErr);
  EXPECT_EQ(ChartValueTableType(a_), kChartValueTypeAlpha);
  EXPECT_EQ(Alpha(a_, 2), "b");
  EXPECT_EQ(ChartValueTableType(b_), kChartValueTypeInteger);
  EXPECT_EQ(Value(b_, 2).integer, 2);
  EXPECT_EQ(ChartValueTableType(c_), kChartValueTypeReal);
  EXPECT_EQ(Value(c_, 1).real, 2.5);
  for (ChartValueTableHandle* t : {&a_, &b_, &c_}) DisposeChartValueTable(nullptr, t);

  struct Case {
    const char* what;
    // In the first case A and B are already made when C turns out to be text, so both must be
    // disposed. Column 4 is refused up front because CellOffset would count on into the next row's
    // tabs, and column 0 because DetectColumnType takes it to mean along a row.
    SInt16 a, b, c;
    OSErr want;
  } cases[] = {
      {"column C of text", 2, 3, 1, kChartTableNotNumeric},
      {"a column the rows lack", 1, 2, 4, kChartNotATable},
      {"column 0", 0, 2, 3, kChartNotATable},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadTableColumns(nullptr, text, c.a, c.b, c.c, &a_, &b_, &c_), c.want) << c.what;
    EXPECT_EQ(a_, nullptr) << c.what;
    EXPECT_EQ(b_, nullptr) << c.what;
    EXPECT_EQ(c_, nullptr) << c.what;
  }
  // A single row has titles but no data, which fails the two-row minimum.
  EXPECT_EQ(ReadTableColumns(nullptr, Text("x\ty\tz"), 1, 2, 3, &a_, &b_, &c_), kChartNotATable);
}

// Seeded damage over a good table: bytes changed to tabs, returns, digits,
// letters, slashes and NULs, cut short or cut into. Each text is in a handle
// of exactly its size; the reader answers a whole table of the counted
// shape or 56 or 57 with nothing made.
TEST_F(TextTablesTest, DamagedTextsGiveAWholeTableOrAnError) {
  const std::string good = "\tNorth\tSouth\tEast\rQ1\t1\t2.5\t3\rQ2\t4\t5\t6\rQ3\t7\t8\t9\r";
  const char replacements[] = {'\t', '\r', '1', 'x', '/', '.', '\0', '-', '\n'};
  // The fixed seed repeats the same texts on every run, so a round number in a failure message is
  // enough to find its text again.
  std::mt19937 random(1964);
  int tables = 0, errors = 0;
  for (int round = 0; round < 600; ++round) {
    std::string s = good;
    const int edits = 1 + int(random() % 4);
    // A cut at offset 0 can empty the text, and the remainder by its size would then divide by
    // zero.
    for (int e = 0; e < edits && !s.empty(); ++e) {
      const size_t at = random() % s.size();
      switch (random() % 4) {
        case 0: s[at] = replacements[random() % sizeof replacements]; break;
        // Up to 3 bytes go; near the end, erase stops at the last byte.
        case 1: s.erase(at, 1 + random() % 3); break;
        case 2: s.insert(at, 1, replacements[random() % sizeof replacements]); break;
        default: s.resize(at); break;
      }
    }
    // Taken before Read makes its text handle, so that handle has to be disposed before the count
    // is compared at the end of the round.
    const SInt32 live = platform::sim::LiveHandleCount();
    const OSErr err = Read(s);
    if (err == noErr) {
      ++tables;
      SInt32 cells = 0, rows = 0;
      // The reader ignores returns at the end, so the expected shape is counted without them. With
      // two left on, CountTableCells would see a last row of one cell and report unequal rows.
      std::string trimmed = s;
      while (!trimmed.empty() && trimmed.back() == '\r') trimmed.pop_back();
      ASSERT_TRUE(CountTableCells(nullptr, &cells, &rows, SInt32(trimmed.size()),
                                  reinterpret_cast<const UInt8*>(trimmed.data())));
      // The undamaged text has 4 rows of 4 cells, giving 3 series with 3 values each; a damaged
      // one is held to its own counts in the same way.
      ASSERT_EQ(ChartLabelTableCount(labels_), cells - 1) << round;
      for (SInt16 i = 1; i < cells; ++i) {
        ASSERT_NE(Series(i), nullptr) << round;
        EXPECT_EQ(ChartValueTableCount(Series(i)), rows - 1) << round;
      }
      EXPECT_EQ(ChartValueTableCount(categories_), rows - 1) << round;
      EXPECT_EQ(ChartValueTableCount(titles_), cells - 1) << round;
      DisposeChartLabelTable(nullptr, &labels_);
      DisposeChartValueTable(nullptr, &categories_);
      DisposeChartValueTable(nullptr, &titles_);
    } else {
      ++errors;
      // No allocation failure is set here, so only the two errors about the text itself are
      // accepted.
      EXPECT_TRUE(err == kChartTableNotNumeric || err == kChartNotATable) << round << ": " << err;
      ExpectNothing();
    }
    // The three-column reader over the same text.
    const OSErr columns = ReadTableColumns(nullptr, texts_.back(), 1, 2, 3, &a_, &b_, &c_);
    if (columns == noErr) {
      // Table A serves as the measure for the other two; it has at least one entry because the
      // reader demands a title row and a data row.
      const SInt32 rows = ChartValueTableCount(a_);
      EXPECT_GE(rows, 1) << round;
      EXPECT_EQ(ChartValueTableCount(b_), rows) << round;
      EXPECT_EQ(ChartValueTableCount(c_), rows) << round;
      for (ChartValueTableHandle* t : {&a_, &b_, &c_}) DisposeChartValueTable(nullptr, t);
    } else {
      EXPECT_TRUE(columns == kChartTableNotNumeric || columns == kChartNotATable) << round;
      EXPECT_EQ(a_, nullptr) << round;
      EXPECT_EQ(b_, nullptr) << round;
      EXPECT_EQ(c_, nullptr) << round;
    }
    DisposeHandle(texts_.back());
    // Removed from the list once disposed, since TearDown disposes whatever texts_ still holds.
    texts_.pop_back();
    EXPECT_EQ(platform::sim::LiveHandleCount(), live) << round;
  }
  // The damage reaches both outcomes.
  EXPECT_GT(tables, 0);
  // Without both outcomes, one branch of the loop would have gone unchecked while the test still
  // passed.
  EXPECT_GT(errors, 0);
}

}  // namespace
