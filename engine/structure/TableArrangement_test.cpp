// The automatic arrangement of table boxes: the segment and line geometry
// as tables of cases, then whole structures arranged in a file.
#include "engine/structure/TableArrangement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/structure/DatabaseCreationTestSupport.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/StructureBuilding.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "shell/Progress.h"
#include "shell/ProgressIndicator.h"
#include "shell/ShellServices.h"

namespace {

using ArrangedBytes = std::vector<UInt8>;

// Box (top 100, left 100, bottom 200, right 300).
TEST(SegmentOverlapTest, MeasuresThePartInsideTheBox) {
  const Rect box{100, 100, 200, 300};
  struct Case {
    const char* what;
    SInt16 x1, y1, x2, y2;
    SInt16 expected;
  } cases[] = {
      {"vertical through", 150, 50, 150, 250, 100},
      {"vertical, ends reversed", 150, 250, 150, 50, 100},
      {"vertical, from inside", 150, 150, 150, 400, 50},
      {"horizontal through", 50, 150, 400, 150, 200},
      {"horizontal, ends reversed", 400, 150, 50, 150, 200},
      {"horizontal, half in", 200, 150, 400, 150, 100},
      {"vertical on the right edge", 300, 0, 300, 150, 50},
      {"horizontal on the top edge", 50, 100, 150, 100, 50},
      {"touching a corner only", 300, 100, 400, 100, 0},
      {"just above", 50, 99, 400, 99, 0},
      {"just left", 99, 0, 99, 300, 0},
      {"ending before the box", 150, 0, 150, 99, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SegmentOverlap(c.x1, c.y1, c.x2, c.y2, box), c.expected) << c.what;
}

ArrangementNode ArrangedNode(SInt16 x, SInt16 y, SInt16 width, SInt16 height, bool placed = true) {
  ArrangementNode node;
  node.x = x, node.y = y, node.width = width, node.height = height;
  node.placed = placed;
  return node;
}

// Node a is the box (100, 100) to (200, 180). Field 1's row is 16 + 14 = 30
// below its top, inside the 80 - 13 units that rows may take: the line meets
// it at 136. Field 0 and field 4 (row 69, past 67) meet it in the title
// band, at 100 + 10 + 6 = 116.
TEST(LinkCostTest, RoutesEachCaseAroundTheBoxes) {
  StructureMetrics() = StructureWindowMetrics{};
  struct Case {
    const char* what;
    SInt16 aX, bX;  // lefts: a 100 wide, b as wide as given
    SInt16 bWidth;
    SInt16 fieldA, fieldB;
    SInt32 length;
  } cases[] = {
      // gap 100: c = 250, straight across.
      {"b right, wide gap", 100, 300, 100, 1, 1, 50 + 50},
      // gap exactly 46: the middle route.
      {"b right, gap 46", 100, 246, 100, 1, 1, 23 + 23},
      // gap 30: around b's right side, c = 330 + 23.
      {"b right, narrow gap", 100, 230, 100, 1, 1, 153 + 23},
      // a at 400: gap 200, c = 300.
      {"b left, wide gap", 400, 100, 100, 1, 1, 100 + 100},
      // a at 230: gap 30, c = 100 - 23.
      {"b left, narrow gap", 230, 100, 100, 1, 1, 153 + 23},
      // b 50..150: from a's left to c = 27, back to b's left.
      {"overlap, b further left", 100, 50, 100, 1, 1, 73 + 23},
      // b 120..180: from a's right out to 223, back to b's right.
      {"overlap, b inside", 100, 120, 60, 1, 1, 23 + 43},
      // b 120..250: out to 273 past b's right.
      {"overlap, b further right", 100, 120, 130, 1, 1, 73 + 23},
      // title band on b (116) against field 1 on a (136).
      {"field 0 on b", 100, 300, 100, 1, 0, 50 + 20 + 50},
      {"field row past the box", 100, 300, 100, 1, 4, 50 + 20 + 50},
  };
  for (const Case& c : cases) {
    std::vector<ArrangementNode> nodes = {ArrangedNode(c.aX, 100, 100, 80),
                                          ArrangedNode(c.bX, 100, c.bWidth, 80)};
    SInt32 crossing = -1, length = -1;
    LinkCost(0, c.fieldA, 1, c.fieldB, nodes, &crossing, &length);
    EXPECT_EQ(length, c.length) << c.what;
    EXPECT_EQ(crossing, 0) << c.what;
  }
}

TEST(LinkCostTest, SelfRelationsRunOnTheLeftAndCrossNothing) {
  StructureMetrics() = StructureWindowMetrics{};
  // The box's own edges never count; a third box on the line's route does.
  std::vector<ArrangementNode> nodes = {ArrangedNode(100, 100, 100, 80)};
  SInt32 crossing = -1, length = -1;
  LinkCost(0, 1, 0, 1, nodes, &crossing, &length);
  EXPECT_EQ(crossing, 0);
  EXPECT_EQ(length, 0) << "a field with itself draws nothing";
  LinkCost(0, 1, 0, 0, nodes, &crossing, &length);
  EXPECT_EQ(length, 23 + 20 + 23);
  EXPECT_EQ(crossing, 0);
  // A placed box under the turn at x = 77 is crossed by the vertical part.
  nodes.push_back(ArrangedNode(60, 110, 30, 40));
  LinkCost(0, 1, 0, 0, nodes, &crossing, &length);
  EXPECT_EQ(crossing, (90 - 77) + (136 - 116) + (90 - 77))
      << "both horizontals run from 77 to the box's edge at 90, the vertical from 116 to 136";
}

// A line through a third box counts its length inside; an unplaced box has
// no position yet and counts nothing.
TEST(LinkCostTest, CrossingsCountOnlyPlacedBoxesOtherThanTheEnds) {
  StructureMetrics() = StructureWindowMetrics{};
  for (const bool placed : {true, false}) {
    // a 100..200, b 400..500 at the same height: c = 300; the third box
    // (280..320, 50..250) takes 20 of each horizontal part.
    std::vector<ArrangementNode> nodes = {ArrangedNode(100, 100, 100, 80),
                                          ArrangedNode(400, 100, 100, 80),
                                          ArrangedNode(280, 50, 40, 200, placed)};
    SInt32 crossing = -1, length = -1;
    LinkCost(0, 1, 1, 1, nodes, &crossing, &length);
    EXPECT_EQ(length, 200);
    EXPECT_EQ(crossing, placed ? 40 : 0);
  }
}

TEST(LinkNodesTest, LinksOnceAndCountsEveryLink) {
  std::vector<ArrangementNode> nodes(3);
  LinkNodes(nodes, 0, 1);
  LinkNodes(nodes, 0, 1);
  LinkNodes(nodes, 2, 0);
  EXPECT_EQ(nodes[0].links, (std::vector<SInt32>{1, 2}));
  EXPECT_EQ(nodes[1].links, (std::vector<SInt32>{0}));
  EXPECT_EQ(nodes[2].links, (std::vector<SInt32>{0}));
  EXPECT_EQ(nodes[0].outCount, 2);
  EXPECT_EQ(nodes[0].inCount, 1);
  EXPECT_EQ(nodes[1].inCount, 2);
  EXPECT_EQ(nodes[2].outCount, 1);
}

// What the arrangement's progress indicator was told.
struct ArrangementProgressSeen {
  int made = 0;
  int updates = 0;
  SInt32 lastCurrent = -1, lastMaximum = -1;
  bool finished = false;
};
ArrangementProgressSeen gArrangementProgress;

class ArrangementProgressRecorder : public shell::ProgressIndicator {
 public:
  void Relabel(ConstStr255Param, UInt8, UInt32) override {}
  void SetProgress(SInt32 current, SInt32 maximum, UInt8) override {
    ++gArrangementProgress.updates;
    EXPECT_GE(current, gArrangementProgress.lastCurrent) << "progress only moves on";
    gArrangementProgress.lastCurrent = current;
    gArrangementProgress.lastMaximum = maximum;
  }
  void PushMessage(ConstStr255Param) override {}
  void RestoreMessage() override {}
  void Finish() override { gArrangementProgress.finished = true; }
};

class TableArrangementTest : public pseudorestest::PseudoResTest {
 protected:
  void SetUp() override {
    PseudoResTest::SetUp();
    // The arrangement reports to an indicator (as a client's process
    // would), which also keeps it from running the main loop's passes.
    gArrangementProgress = {};
    shell::CurrentProgressServices().servesClient = [] { return true; };
    shell::CurrentProgressServices().newClientIndicator = [](ConstStr255Param, UInt8,
                                                             UInt32) -> shell::ProgressIndicator* {
      ++gArrangementProgress.made;
      return new ArrangementProgressRecorder;
    };
    creationtest::ConnectCreationShellServices();
    CurrentStructureBuildingHooks().nameWidth = [](const UInt8*, SInt32 count, bool bold) {
      return SInt16(count * (bold ? 7 : 6));
    };
    other_ = CreatePseudoResFile("Disk:Other.Q7B", 'Q706', 'BAS5');
    file_ = NewStructure("Disk:Arranged.Q7B");
    UsePseudoResFile(other_);
  }
  void TearDown() override {
    shell::CurrentProgressServices() = shell::ProgressServices{};
    shell::CurrentShellServices() = shell::ShellServices{};
    CurrentStructureBuildingHooks() = StructureBuildingHooks{};
    PseudoResTest::TearDown();
  }
  SInt16 NewStructure(const std::string& path) {
    const SInt16 file = CreatePseudoResFile(path, 'Q706', 'BAS5');
    EXPECT_GT(file, 0);
    EXPECT_TRUE(InitStructureFile(file));
    return file;
  }
  SInt16 AddTable(SInt16 file, const std::string& name, SInt16 left, SInt16 top) {
    SInt16 n = 0;
    EXPECT_EQ(AddTableToFile(file, name, false, false, left, top, &n), noErr);
    return n;
  }
  void AddField(SInt16 file, SInt16 table, const std::string& name, UInt8 type) {
    SInt16 n = 0;
    EXPECT_EQ(AddFieldToFile(file, name, table, 0, type, 0, 0, &n), noErr);
  }
  ArrangedBytes Structure(SInt16 file, SInt16 t) {
    const SInt16 saved = CurPseudoResFile();
    UsePseudoResFile(file);
    const ArrangedBytes prefs = pseudorestest::HandleBytes(Get1PseudoResource('PRQ7', 0));
    const SInt16 id = SInt16(platform::ReadBE16(&prefs[TableListEntryOffset(t)]));
    ArrangedBytes out = pseudorestest::HandleBytes(Get1PseudoResource('FIQ7', id));
    UsePseudoResFile(saved);
    return out;
  }
  static Rect BoxOf(const ArrangedBytes& s) {
    auto w = [&](size_t at) { return SInt16(platform::ReadBE16(&s[at])); };
    return Rect{w(kTsBox), w(kTsBox + 2), w(kTsBox + 4), w(kTsBox + 6)};
  }

  SInt16 file_ = 0;
  SInt16 other_ = 0;
};

// A lone table, related to itself or not, ends at (50, 50) with its size;
// the rest of its structure is untouched and the file is written.
TEST_F(TableArrangementTest, ALoneTableEndsAtTheOrigin) {
  const SInt16 t = AddTable(file_, "Alone", 700, 900);
  AddField(file_, t, "ID", kFieldLongint);
  AddField(file_, t, "Parent", kFieldLongint);
  ASSERT_EQ(AddRelationToFile(file_, t, 2, t, 1), noErr);
  const ArrangedBytes before = Structure(file_, t);

  ASSERT_EQ(ArrangeTables(file_), noErr);
  EXPECT_EQ(CurPseudoResFile(), other_);
  ArrangedBytes expected = before;
  const Rect box = BoxOf(before);
  for (const auto& [at, v] :
       {std::pair{0, 50}, {2, 50}, {4, 50 + box.bottom - box.top}, {6, 50 + box.right - box.left}})
    platform::WriteBE16(&expected[kTsBox + at], UInt16(v));
  EXPECT_EQ(Structure(file_, t), expected);
  // Written back: the file read afresh holds the new box.
  ClosePseudoResFile(file_, false);
  file_ = OpenPseudoResFile("Disk:Arranged.Q7B", true);
  ASSERT_GT(file_, 0);
  EXPECT_EQ(Structure(file_, t), expected);
}

// Two unrelated tables of one size (41 x 55): the first takes the grid's
// centre; the second, the first spiral position whose box grown by 20 keeps
// clear of it: (930, 1070), reached on the left run of the sixth turn. The
// layout then moves so that it starts at (50, 50). The arranged structures
// equal those of tables made at those places.
TEST_F(TableArrangementTest, TwoUnrelatedTablesTakeTheCentreAndTheFirstClearSpiralPlace) {
  AddTable(file_, "A", 10, 10);
  AddTable(file_, "B", 10, 10);
  ASSERT_EQ(ArrangeTables(file_), noErr);

  const SInt16 expectedFile = NewStructure("Disk:Expected.Q7B");
  AddTable(expectedFile, "A", 1000 - 930 + 50, 50);
  AddTable(expectedFile, "B", 50, 1070 - 1000 + 50);
  for (const SInt16 t : {1, 2}) {
    // The form lists' ids come from the id generator, drawn in another order.
    ArrangedBytes expected = Structure(expectedFile, t);
    const ArrangedBytes arranged = Structure(file_, t);
    ASSERT_EQ(arranged.size(), expected.size());
    std::copy_n(&arranged[kTsFormListId], 2, &expected[kTsFormListId]);
    EXPECT_EQ(arranged, expected) << t;
  }
  // One indicator, told of every node's 40,000 steps and closed.
  EXPECT_EQ(gArrangementProgress.made, 1);
  EXPECT_EQ(gArrangementProgress.lastMaximum, 2 * 40000);
  EXPECT_EQ(gArrangementProgress.lastCurrent, 2 * 40000);
  EXPECT_TRUE(gArrangementProgress.finished);
  EXPECT_EQ(BoxOf(Structure(file_, 1)).right - BoxOf(Structure(file_, 1)).left, 41);
}

// Two related tables end side by side at one height, far enough apart for
// the straight route (a gap of at least 46) and no further than the grid
// allows; nothing lies on their line.
TEST_F(TableArrangementTest, RelatedTablesEndSideBySide) {
  const SInt16 invoices = AddTable(file_, "Invoices", 10, 10);
  const SInt16 customers = AddTable(file_, "Customers", 10, 300);
  AddField(file_, invoices, "Customer", kFieldLongint);
  AddField(file_, customers, "ID", kFieldLongint);
  AddField(file_, customers, "Name", kFieldAlpha);
  ASSERT_EQ(AddRelationToFile(file_, invoices, 1, customers, 1), noErr);
  ASSERT_EQ(ArrangeTables(file_), noErr);

  const Rect a = BoxOf(Structure(file_, invoices)), b = BoxOf(Structure(file_, customers));
  EXPECT_EQ(a.top, 50);
  EXPECT_EQ(b.top, 50);
  const SInt16 gap = a.left < b.left ? SInt16(b.left - a.right) : SInt16(a.left - b.right);
  EXPECT_GE(gap, 46);
  EXPECT_LT(gap, 46 + 10) << "the spiral's step is 10";
  EXPECT_EQ(std::min(a.left, b.left), 50);

  std::vector<ArrangementNode> nodes = {
      ArrangedNode(a.left, a.top, a.right - a.left, a.bottom - a.top),
      ArrangedNode(b.left, b.top, b.right - b.left, b.bottom - b.top)};
  SInt32 crossing = -1, length = -1;
  LinkCost(0, 1, 1, 1, nodes, &crossing, &length);
  EXPECT_EQ(crossing, 0);
  EXPECT_EQ(length, gap);
}

// Files the arrangement leaves alone: without tables, and with a link to a
// structure the file does not hold (answered -5 rather than the 0 the
// pseudo-resource layer holds then). The file's bytes stay the same.
TEST_F(TableArrangementTest, NothingMovesWithoutTablesOrWithAMissingTarget) {
  struct Case {
    const char* what;
    bool withTables;
    OSErr expected;
  } cases[] = {{"no tables", false, noErr}, {"missing subtable", true, kPseudoResNotFoundErr}};
  for (const Case& c : cases) {
    const std::string path = std::string("Disk:") + (c.withTables ? "Missing" : "Empty") + ".Q7B";
    const SInt16 file = NewStructure(path);
    UsePseudoResFile(other_);
    if (c.withTables) {
      const SInt16 t = AddTable(file, "Orders", 300, 300);
      AddTable(file, "Lines", 600, 300);
      AddField(file, t, "Rows", kFieldSubtable);
      const ArrangedBytes orders = Structure(file, t);
      FieldDescriptor f(const_cast<UInt8*>(&orders[kTableStructureHeaderSize]));
      UsePseudoResFile(file);
      RemovePseudoResourceById('FIQ7', f.SubtableId(), true);
      ASSERT_EQ(PseudoResError(), noErr);
      UpdatePseudoResFile(file);
      UsePseudoResFile(other_);
    }
    const ArrangedBytes before = volume_.Contents(path);
    EXPECT_EQ(ArrangeTables(file), c.expected) << c.what;
    EXPECT_EQ(CurPseudoResFile(), other_) << c.what;
    UpdatePseudoResFile(file);
    EXPECT_EQ(volume_.Contents(path), before) << c.what;
    EXPECT_EQ(gArrangementProgress.made, 0) << "stopped before the search: " << c.what;
  }
  EXPECT_EQ(ArrangeTables(SInt16(file_ + 50)), kPseudoResNoFileErr);
}

// A subtable reached through a relation path is the line's target: a field
// related to table 2 through its subtable field links to the subtable.
TEST_F(TableArrangementTest, RelationPathsLeadToTheSubtableReached) {
  const SInt16 orders = AddTable(file_, "Orders", 10, 10);
  const SInt16 parts = AddTable(file_, "Parts", 10, 10);
  AddField(file_, orders, "Lines", kFieldSubtable);
  SInt16 n = 0;
  ASSERT_EQ(AddFieldToFile(file_, "Part", orders, 1, kFieldLongint, 0, 0, &n), noErr);
  AddField(file_, parts, "Lines seen", kFieldLongint);
  ASSERT_EQ(AddRelationToFile(file_, parts, 1, orders, 1), noErr);
  // Step through field 1 of Orders (its subtable).
  UsePseudoResFile(file_);
  const ArrangedBytes prefs = pseudorestest::HandleBytes(Get1PseudoResource('PRQ7', 0));
  Handle h =
      Get1PseudoResource('FIQ7', SInt16(platform::ReadBE16(&prefs[TableListEntryOffset(parts)])));
  ASSERT_NE(h, nullptr);
  FieldDescriptor f(reinterpret_cast<UInt8*>(*h) + kTableStructureHeaderSize);
  f.SetPathCount(1);
  f.SetPathStep(0, 1);
  const ArrangedBytes ordersBytes = Structure(file_, orders);
  const SInt16 subtableId = FieldDescriptor(const_cast<UInt8*>(&ordersBytes[30])).SubtableId();

  SInt16 target = -1, field = -1;
  ASSERT_TRUE(
      RelatedStructureOf(reinterpret_cast<UInt8*>(*h), GetHandleSize(h), 1, &target, &field));
  EXPECT_EQ(target, subtableId);
  EXPECT_EQ(field, 1);
  ASSERT_TRUE(RelatedStructureOf(ordersBytes.data(), Size(ordersBytes.size()), 1, &target, &field));
  EXPECT_EQ(target, subtableId) << "a subtable field links to its subtable";
  EXPECT_EQ(field, 0);
  // No link from a text field, nor from a field number out of range.
  AddField(file_, orders, "Notes", kFieldText);
  const ArrangedBytes withText = Structure(file_, orders);
  EXPECT_FALSE(RelatedStructureOf(withText.data(), Size(withText.size()), 2, &target, &field));
  EXPECT_FALSE(RelatedStructureOf(withText.data(), Size(withText.size()), 3, &target, &field));
  EXPECT_FALSE(RelatedStructureOf(withText.data(), Size(withText.size()), 0, &target, &field));
  UsePseudoResFile(other_);
}

}  // namespace
