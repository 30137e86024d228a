/*
 * Checks the range algebra in two ways: tables of small cases with exact results, and a long
 * random run compared with a plain set of cells. The list tables compare the order of the ranges
 * as well as their bounds, so a change that covers the same cells with other blocks, or in another
 * order, fails there. The random run ignores order and checks coverage, emptiness and overlap
 * after each step.
 */
#include "framework/ui/controls/cells/VCellRange.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace cell_range_test {

constexpr SInt32 kEnd = VCellRange::kToTheEnd;

using Bounds = std::array<SInt32, 4>;  // first column, first row, last column, last row
using Bounds64 = std::vector<Bounds>;

// Owns the ranges of a list for the length of a case.
struct RangeList {
  VCellRangeList list;
  explicit RangeList(const Bounds64& ranges) {
    // Adds the ranges as they are, with no merging or overlap check, so a case must start from
    // ranges that are already disjoint.
    for (const Bounds& b : ranges) list.Add(new VCellRange(b[0], b[1], b[2], b[3]));
  }
  // Without the keep flag the list deletes its ranges, including those that AddToList and
  // SubtractFromList created.
  ~RangeList() { list.RemoveAll(false); }
  Bounds64 Read() const {
    Bounds64 out;
    for (auto* node = list.GetFirstNode(); node; node = node->next) {
      const auto* r = static_cast<const VCellRange*>(node->element);
      out.push_back({r->GetFirstColumn(), r->GetFirstRow(), r->GetLastColumn(), r->GetLastRow()});
    }
    return out;
  }
};

// Comparing this text instead of the arrays makes a failed expectation print both lists in
// readable form.
std::string Show(const Bounds64& ranges) {
  std::string out;
  for (const Bounds& b : ranges)
    out += std::string("(").append(std::to_string(b[0])) + "," + std::to_string(b[1]) + "," +
           std::to_string(b[2]) + "," + std::to_string(b[3]) + ")";
  return out;
}

// The steps run in order on one list built from before; after is the whole list, front to back.
struct ListCase {
  const char* name;
  Bounds64 before;
  std::vector<std::pair<char, Bounds>> steps;  // '+' adds, '-' subtracts
  Bounds64 after;
};

TEST(CellRangeList, AddAndSubtractGiveTheseListsInThisOrder) {
  // The corner overlap shows how the order arises. Adding (3,3,6,6) to (1,1,4,4) first appends the
  // right piece (5,3,6,6). The lower piece (3,5,6,6) then meets that new element and is cut down
  // to (3,5,4,6), which goes last.
  const ListCase cases[] = {
      {"neighbours in a row merge", {}, {{'+', {1, 1, 2, 2}}, {'+', {3, 1, 4, 2}}}, {{1, 1, 4, 2}}},
      {"then a row below merges",
       {},
       {{'+', {1, 1, 2, 2}}, {'+', {3, 1, 4, 2}}, {'+', {1, 3, 4, 3}}},
       {{1, 1, 4, 3}}},
      {"a contained range adds nothing", {{1, 1, 4, 4}}, {{'+', {2, 2, 3, 3}}}, {{1, 1, 4, 4}}},
      {"a range containing several replaces them",
       {{1, 1, 1, 1}, {3, 3, 4, 4}, {9, 9, 9, 9}},
       {{'+', {1, 1, 5, 5}}},
       {{9, 9, 9, 9}, {1, 1, 5, 5}}},
      {"a corner overlap adds the two pieces outside",
       {{1, 1, 4, 4}},
       {{'+', {3, 3, 6, 6}}},
       {{1, 1, 4, 4}, {5, 3, 6, 6}, {3, 5, 4, 6}}},
      {"a range passing through adds both sides",
       {{3, 1, 4, 9}},
       {{'+', {1, 4, 6, 5}}},
       {{3, 1, 4, 9}, {1, 4, 2, 5}, {5, 4, 6, 5}}},
      {"a range sticking out of the end of the sheet merges",
       {{1, 1, kEnd, 2}},
       {{'+', {5, 1, kEnd, 2}}},
       {{1, 1, kEnd, 2}}},
      {"subtracting one cell leaves four",
       {{1, 1, 3, 3}},
       {{'-', {2, 2, 2, 2}}},
       {{1, 1, 1, 3}, {2, 1, 2, 1}, {2, 3, 2, 3}, {3, 1, 3, 3}}},
      {"subtracting it again changes nothing",
       {{1, 1, 3, 3}},
       {{'-', {2, 2, 2, 2}}, {'-', {2, 2, 2, 2}}},
       {{1, 1, 1, 3}, {2, 1, 2, 1}, {2, 3, 2, 3}, {3, 1, 3, 3}}},
      {"a whole column leaves every row of the range",
       {{1, 1, 4, 6}},
       {{'-', {2, 1, 2, kEnd}}},
       {{1, 1, 1, 6}, {3, 1, 4, 6}}},
      {"a whole column through two ranges",
       {{1, 1, 3, 2}, {2, 5, 2, 7}},
       {{'-', {2, 1, 2, kEnd}}},
       {{1, 1, 1, 2}, {3, 1, 3, 2}}},
      {"a whole row of an unbounded range",
       {{1, 1, kEnd, 3}},
       {{'-', {1, 2, kEnd, 2}}},
       {{1, 1, kEnd, 1}, {1, 3, kEnd, 3}}},
      {"the same rows: a block reaching left",
       {{3, 1, 5, 2}},
       {{'-', {1, 1, 4, 2}}},
       {{5, 1, 5, 2}}},
      {"the same columns: a block reaching below",
       {{1, 1, 2, 5}},
       {{'-', {1, 4, 2, 9}}},
       {{1, 1, 2, 3}}},
      {"a partial overlap on both axes",
       {{1, 1, 3, 3}},
       {{'-', {2, 2, 5, 5}}},
       {{1, 1, 1, 3}, {2, 1, 3, 1}}},
      {"adding the cell back covers the block again",
       {{1, 1, 3, 3}},
       {{'-', {2, 2, 2, 2}}, {'+', {2, 2, 2, 2}}},
       {{1, 1, 3, 3}}},
  };
  for (const ListCase& c : cases) {
    RangeList list(c.before);
    for (const auto& [op, b] : c.steps) {
      const VCellRange r(b[0], b[1], b[2], b[3]);
      if (op == '+')
        r.AddToList(&list.list);
      else
        r.SubtractFromList(&list.list);
    }
    EXPECT_EQ(Show(list.Read()), Show(c.after)) << c.name;
  }
}

// Bounds are in the order of the VCellRange constructor, so a column operation changes the first
// and third numbers and a row operation the second and fourth.
struct ShiftCase {
  Bounds before;
  char op;  // 'd' deletes, 'i' inserts columns; 'D', 'I' the same on rows
  SInt32 position, count;
  Bounds after;
};

TEST(CellRange, InsertionAndDeletionMoveTheBounds) {
  // Most column cases use position 3 and count 2 and vary where the range lies: before the
  // stretch, across its start or end, inside it, or behind it. A range that is swallowed shows 0
  // for both column bounds and keeps its rows, as in (0,1,0,5).
  const ShiftCase cases[] = {
      {{1, 1, 3, 5}, 'd', 3, 2, {1, 1, 2, 5}},
      {{3, 1, 4, 5}, 'd', 3, 2, {0, 1, 0, 5}},
      {{4, 1, 8, 5}, 'd', 3, 2, {3, 1, 6, 5}},
      {{1, 1, kEnd, 5}, 'd', 3, 2, {1, 1, kEnd, 5}},
      {{4, 1, kEnd, 5}, 'd', 3, 2, {3, 1, kEnd, 5}},
      {{3, 1, kEnd, 5}, 'd', 3, 2, {3, 1, kEnd, 5}},
      {{7, 1, 9, 5}, 'd', 3, 2, {5, 1, 7, 5}},
      {{1, 1, 2, 5}, 'd', 3, 2, {1, 1, 2, 5}},
      {{1, 1, 3, 5}, 'i', 3, 2, {1, 1, 5, 5}},
      {{3, 1, 4, 5}, 'i', 3, 2, {5, 1, 6, 5}},
      {{1, 1, 2, 5}, 'i', 3, 2, {1, 1, 2, 5}},
      {{1, 1, kEnd, 5}, 'i', 3, 2, {1, 1, kEnd, 5}},
      {{4, 1, kEnd, 5}, 'i', 3, 2, {6, 1, kEnd, 5}},
      {{1, 2, 5, 6}, 'D', 2, 3, {1, 2, 5, 3}},
      {{1, 2, 5, 6}, 'I', 6, 1, {1, 2, 5, 7}},
      // Pushed past the sheet's last number: the end becomes "to the end",
      // a range wholly pushed out is gone.
      {{1, 1, kEnd - 1, 5}, 'i', 1, 5, {6, 1, kEnd, 5}},
      {{1, 1, kEnd - 1, 5}, 'i', 3, 5, {1, 1, kEnd, 5}},
      {{kEnd - 1, 1, kEnd - 1, 5}, 'i', 3, 5, {0, 1, 0, 5}},
  };
  for (const ShiftCase& c : cases) {
    VCellRange r(c.before[0], c.before[1], c.before[2], c.before[3]);
    switch (c.op) {
      case 'd': r.RemoveColumns(c.position, c.count); break;
      case 'i': r.InsertColumns(c.position, c.count); break;
      case 'D': r.RemoveRows(c.position, c.count); break;
      default: r.InsertRows(c.position, c.count); break;
    }
    // The bounds are compared one by one, not just tested for emptiness, so the values left on the
    // untouched axis are checked too.
    EXPECT_EQ(Show({{r.GetFirstColumn(), r.GetFirstRow(), r.GetLastColumn(), r.GetLastRow()}}),
              Show({c.after}))
        << Show({c.before}) << " " << c.op << " " << c.position << "+" << c.count;
  }
}

TEST(CellRange, EmptinessAndIntersection) {
  EXPECT_TRUE(VCellRange().IsEmpty());
  EXPECT_TRUE(VCellRange(1, 1, 0, 9).IsEmpty());
  // The last column 0 is not below the first column -5, so this case depends on the separate test
  // for a last bound of 0.
  EXPECT_TRUE(VCellRange(-5, -5, 0, 9).IsEmpty());
  EXPECT_TRUE(VCellRange(3, 1, 2, 9).IsEmpty());
  EXPECT_TRUE(VCellRange(1, 3, 9, 2).IsEmpty());
  EXPECT_FALSE(VCellRange(2, 2, 2, 2).IsEmpty());
  VCellRange r(1, 1, 4, 4);
  // Columns 1..4 and 3..9 share 3..4, rows 1..4 and 2..3 share 2..3.
  r.IntersectWith(VCellRange(3, 2, 9, 3));
  EXPECT_TRUE(r == VCellRange(3, 2, 4, 3));
  // The columns would come out as 5..4. Equality with a default range also demands that the bounds
  // were reset to 0.
  r.IntersectWith(VCellRange(5, 5, 6, 6));
  EXPECT_TRUE(r == VCellRange());
}

// Random adds and subtracts over a 12 x 12 corner of the sheet (some ranges
// reaching its end) against a plain set of cells: after every step the list
// holds exactly the set's cells and no two of its ranges overlap.
TEST(CellRangeList, RandomAddsAndSubtractsMatchASetOfCells) {
  // The fixed seed gives the same sequence of numbers in each run, so a failing step can be
  // reproduced.
  std::mt19937 random(1229);
  constexpr SInt32 kSide = 12;
  // The last bound lies up to 4 past the first but not past kSide, or, about once in 16 draws, at
  // kEnd. As first is at most kSide, the range is never empty.
  auto bound = [&](SInt32 first) {
    const SInt32 last = first + SInt32(random() % 5);
    return random() % 16 == 0 ? kEnd : std::min(last, kSide);
  };
  // Cells up to kSide + 2 stand for the unbounded tail.
  constexpr SInt32 kProbe = kSide + 2;
  RangeList list({});
  std::set<std::pair<SInt32, SInt32>> cells;
  for (int step = 0; step < 400; ++step) {
    const SInt32 c1 = 1 + SInt32(random() % kSide), r1 = 1 + SInt32(random() % kSide);
    const VCellRange r(c1, r1, bound(c1), bound(r1));
    // About two steps in three add, so the list fills up and subtractions have something to cut.
    const bool add = random() % 3 != 0;
    if (add)
      r.AddToList(&list.list);
    else
      r.SubtractFromList(&list.list);
    // Clipping at kProbe keeps a range that ends at kEnd from looping over two billion columns or
    // rows. Finite bounds stop at 12, so 13 and 14 are reached just by unbounded ranges.
    for (SInt32 c = r.GetFirstColumn(); c <= std::min(r.GetLastColumn(), kProbe); ++c)
      for (SInt32 w = r.GetFirstRow(); w <= std::min(r.GetLastRow(), kProbe); ++w) {
        if (add)
          cells.insert({c, w});
        else
          cells.erase({c, w});
      }
    const Bounds64 ranges = list.Read();
    std::set<std::pair<SInt32, SInt32>> held;
    for (size_t i = 0; i < ranges.size(); ++i) {
      const Bounds& a = ranges[i];
      // An empty element would add nothing to held, so the comparison of cells below could not
      // reveal it.
      ASSERT_FALSE(VCellRange(a[0], a[1], a[2], a[3]).IsEmpty()) << step << " " << Show(ranges);
      for (size_t j = i + 1; j < ranges.size(); ++j) {
        const Bounds& b = ranges[j];
        // A cell held by two ranges appears once in held, so overlap needs this check of each
        // pair.
        ASSERT_TRUE(
            VCellRange(a[0], a[1], a[2], a[3]).IsDisjointFrom(VCellRange(b[0], b[1], b[2], b[3])))
            << "step " << step << ": " << Show(ranges);
      }
      for (SInt32 c = a[0]; c <= std::min(a[2], kProbe); ++c)
        for (SInt32 w = a[1]; w <= std::min(a[3], kProbe); ++w) held.insert({c, w});
    }
    // Equality catches both a cell that was lost and one that should have gone. The message names
    // the step, the operation and its range.
    ASSERT_EQ(held, cells) << "step " << step << " " << (add ? "+" : "-")
                           << Show({{r.GetFirstColumn(), r.GetFirstRow(), r.GetLastColumn(),
                                     r.GetLastRow()}})
                           << " gives " << Show(ranges);
  }
}

}  // namespace cell_range_test
