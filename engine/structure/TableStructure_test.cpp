// Table structures: the layout read by offset, fields added in place, the
// bytes written back, and the checks that refuse damaged or hostile
// structures before anything trusts them.
#include "engine/structure/TableStructure.h"

#include <gtest/gtest.h>

#include "engine/structure/TableStructureTestSupport.h"

using namespace structtest;

namespace {

// Checks the table structure class directly on byte images, with no resource file involved. The
// tests build an image with TableImage or start from zero bytes, wrap it in a structure, and
// compare what the accessors, the field adding, the stored form, the validation and the path
// lookup give with values worked out from the offsets. Descriptors follow the 30-byte header at 66
// bytes each, so the second field starts at 96.
TEST(TableStructureTest, FieldsSitAtTheirOffsets) {
  std::vector<UInt8> image = TableImage({{"Name", kFieldAlpha, 0, 0, kFieldIndexed},
                                         {"Amount", kFieldReal, 2, 3},
                                         {"Lines", kFieldSubtable, 0, 0, 0, 0, 77}},
                                        12);
  ASSERT_EQ(image.size(), 228u);  // 30 + 3 x 66
  image[9] = 1;
  Put16(image, 14, 20);  // box
  Put16(image, 16, 30);
  Put16(image, 18, 120);
  Put16(image, 20, 90);
  image[26] = 1;  // trigger on deleting
  TableStructure t(image);
  EXPECT_EQ(t.FieldCount(), 3);
  EXPECT_EQ(t.FormListId(), 12);
  EXPECT_TRUE(t.HasSubtable());
  EXPECT_FALSE(t.HasLargeValues());
  EXPECT_EQ(t.Box().top, 20);
  EXPECT_EQ(t.Box().right, 90);
  EXPECT_TRUE(t.TriggerRunsOn(kTriggerDeleting));
  EXPECT_FALSE(t.TriggerRunsOn(kTriggerLoading));
  EXPECT_FALSE(t.TriggerRunsOn(5));

  // The second descriptor follows the header and one field: 30 + 66 = 96.
  EXPECT_EQ(t.Field(2).Bytes() - t.Bytes().data(), 96);
  EXPECT_EQ(t.Field(1).Name(), "Name");
  EXPECT_TRUE(t.Field(1).IsIndexed());
  EXPECT_EQ(t.Field(2).RelatedTable(), 2);
  EXPECT_EQ(t.Field(2).RelatedField(), 3);
  EXPECT_EQ(t.Field(2).IndexNumber(), -1);
  EXPECT_TRUE(t.Field(3).IsSubtable());
  EXPECT_EQ(t.Field(3).SubtableId(), 77);
  // A subtable field's id overlays the flag bytes: it never reads as indexed.
  Put16(t.Bytes(), 30 + 2 * 66 + 48, SInt16(0x8002));
  // Stored high byte first, 0x8002 puts 0x80 at +48 and 0x02 at +49, the two bytes where other
  // fields keep their flags.
  EXPECT_FALSE(t.Field(3).IsIndexed());
  EXPECT_FALSE(t.Field(3).IsIndexMissing());
}

TEST(TableStructureTest, VisibilityReadsTheFieldsOwnByte) {
  // Plain fields hide by bit 0 of +48 whatever the other bits; a subtable
  // field's +48 holds its id, so it hides by its byte at +50 instead.
  struct Case {
    UInt8 type;
    UInt8 flags;
    UInt8 byte50;
    bool visible;
  } cases[] = {
      {kFieldAlpha, 0, 0, true},
      {kFieldAlpha, kFieldInvisible, 0, false},
      {kFieldLongint, kFieldIndexed | kFieldIndexMissing, 0, true},
      {kFieldLongint, kFieldIndexed | kFieldInvisible, 0, false},
      {kFieldSubtable, kFieldInvisible, 0, true},  // +48 is the id's high byte here
      {kFieldSubtable, 0, 1, false},
  };
  for (const Case& c : cases) {
    std::vector<UInt8> image = TableImage({{"F", c.type}}, 1);
    // The bytes are set directly because TableImage writes a subtable field's id at +48 and
    // ignores its flags. With one field they are bytes 78 and 80 of the image.
    image[30 + 48] = c.flags;
    image[30 + 50] = c.byte50;
    TableStructure t(image);
    EXPECT_EQ(t.Field(1).IsVisibleEntry(), c.visible)
        << "type " << int(c.type) << " flags " << int(c.flags) << " +50 " << int(c.byte50);
  }
}

TEST(TableStructureTest, AddFieldGrowsAndKeepsTheHeaderBytes) {
  // An image of zeros has a field count of 0, so it is already a valid table with no fields.
  TableStructure t(std::vector<UInt8>(kNewTableStructureSize, 0));
  EXPECT_EQ(t.FieldCount(), 0);
  struct Case {
    const char* name;
    UInt8 type;
    bool large;
    bool subtable;
  };
  const Case cases[] = {{"A", kFieldAlpha, false, false},
                        {"Notes", kFieldText, true, false},
                        {"Sub", kFieldSubtable, true, true}};
  SInt16 expect = 1;
  // All rows add to the same table, so the expected values describe the table so far: the third
  // row still expects large values after the text field of the second.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(t.AddField(c.name, c.type), expect);
    EXPECT_EQ(t.HasLargeValues(), c.large);
    EXPECT_EQ(t.HasSubtable(), c.subtable);
    ++expect;
  }
  // The three fields need 228 bytes; the buffer may be larger, so the check sets only a lower
  // limit.
  EXPECT_GE(t.Bytes().size(), 30u + 3 * 66u);
  EXPECT_EQ(t.Field(2).Name(), "Notes");
  EXPECT_EQ(t.Field(2).IndexNumber(), -1);
  EXPECT_EQ(t.Field(2).Get16(kFdWord46), -1);
  // A long name is cut to 31 characters.
  const SInt16 n = t.AddField(std::string(40, 'x'), kFieldLongint);
  EXPECT_EQ(t.Field(n).Name(), std::string(31, 'x'));
  while (t.FieldCount() < kMaxFieldsPerTable) ASSERT_NE(t.AddField("f", kFieldInteger), 0);
  // Field numbers start at 1, which leaves 0 free to mean that the field was refused. The count
  // must then stay as it was.
  EXPECT_EQ(t.AddField("one too many", kFieldInteger), 0);
  EXPECT_EQ(t.FieldCount(), kMaxFieldsPerTable);
  // A table filled to the limit must still pass the check made at opening; -1 leaves related
  // tables unchecked.
  EXPECT_EQ(ValidateTableStructure(t.Bytes().data(), SInt64(t.Bytes().size()), -1), noErr);
}

TEST(TableStructureTest, StoredBytesDropTheRunTimeValues) {
  const std::vector<UInt8> stored = TableImage(
      {{"Key", kFieldLongint, 0, 0, kFieldIndexed | kFieldIndexMissing, kFieldRelationOption},
       {"Sub", kFieldSubtable, 0, 0, 0, 0, 0x1234}},
      5);
  TableStructure t(stored);
  // This and the next two statements put run-time values into the loaded table: an index number
  // where the image has -1, an attached subtable, and a word in the form list slot. The stored
  // bytes must show none of them.
  t.Field(1).SetIndexNumber(7);
  t.SetSubtable(2, std::make_unique<TableStructure>());
  platform::WriteBE32(t.Bytes().data() + kTsFormListSlot, 0x12345678);
  EXPECT_NE(t.Subtable(2), nullptr);
  // Field 1 is a plain field, so asking for its subtable gives null.
  EXPECT_EQ(t.Subtable(1), nullptr);
  // The index still to be built stays marked so the next opening builds it.
  EXPECT_EQ(t.StoredBytes(), stored);
}

TEST(TableStructureTest, ValidationRefusesDamagedStructures) {
  // Builds a fresh image for each case and damages it in one place, so that a refusal can have
  // only that cause.
  auto with = [](std::vector<FieldSpec> fields, auto edit) {
    std::vector<UInt8> b = TableImage(fields, 1);
    edit(b);
    return b;
  };
  // B relates to table 3, so these same bytes pass with three tables, fail with two, and pass with
  // -1, where related tables are not checked. B's descriptor starts at 96, which is the base of
  // the offsets edited below.
  const std::vector<FieldSpec> two = {{"A", kFieldAlpha}, {"B", kFieldInteger, 3, 1}};
  struct Case {
    const char* what;
    std::vector<UInt8> bytes;
    SInt32 tableCount;
    OSErr expect;
  };
  const Case cases[] = {
      {"two fields", TableImage(two, 1), 3, noErr},
      {"a new table's 96 bytes with no field", std::vector<UInt8>(96, 0), 0, noErr},
      {"shorter than the header", std::vector<UInt8>(29, 0), -1, kErrDamagedTableStructure},
      {"count beyond the bytes", with(two, [](auto& b) { Put16(b, 0, 3); }), -1,
       kErrDamagedTableStructure},
      {"negative count", with(two, [](auto& b) { Put16(b, 0, -1); }), -1,
       kErrDamagedTableStructure},
      {"unknown type 5", with(two, [](auto& b) { b[30 + 32] = 5; }), -1, kErrDamagedTableStructure},
      {"name of 32 characters", with(two, [](auto& b) { b[30] = 32; }), -1,
       kErrDamagedTableStructure},
      {"five path steps", with(two, [](auto& b) { Put16(b, 96 + 50, 5); }), -1,
       kErrDamagedTableStructure},
      {"related table beyond the tables", TableImage(two, 1), 2, kErrDamagedTableStructure},
      {"related table unchecked without a count", TableImage(two, 1), -1, noErr},
      {"negative related table", with(two, [](auto& b) { Put16(b, 96 + 40, -2); }), 3,
       kErrDamagedTableStructure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ValidateTableStructure(c.bytes.data(), SInt64(c.bytes.size()), c.tableCount),
              c.expect);
  }
  // The image has room for all 102 descriptors, 30 + 6732 = 6762 bytes, so this differs from the
  // case where the count runs beyond the bytes.
  std::vector<UInt8> many(30 + 66 * 102, 0);
  Put16(many, 0, 102);
  EXPECT_EQ(ValidateTableStructure(many.data(), SInt64(many.size()), -1),
            kErrDamagedTableStructure);
  EXPECT_EQ(ValidateTableStructure(nullptr, 0, -1), kErrDamagedTableStructure);
}

TEST(TableStructureTest, FieldAtPathFollowsLoadedSubtables) {
  auto top = std::make_unique<TableStructure>(
      TableImage({{"A", kFieldAlpha}, {"Sub", kFieldSubtable, 0, 0, 0, 0, 2}}, 1));
  auto sub = std::make_unique<TableStructure>(
      TableImage({{"X", kFieldInteger}, {"Y", kFieldDate}, {"Z", kFieldTime}}, 1));
  // Taken before the move below. Ownership passes to the parent, but the object stays at the same
  // address, so the pointer can still be compared.
  TableStructure* subPtr = sub.get();
  top->SetSubtable(2, std::move(sub));
  struct Case {
    std::vector<SInt16> path;
    bool found;
    TableStructure* owner;
    SInt16 field;
  };
  // The last number of a path is the field and those before it are subtable fields to enter. {2,
  // 3} enters field 2's subtable and finds its field 3, {1, 1} fails because field 1 has no
  // subtable, and {2, 4} goes past the subtable's three fields.
  const Case cases[] = {
      {{1}, true, top.get(), 1},   {{2}, true, top.get(), 2},   {{2, 3}, true, subPtr, 3},
      {{1, 1}, false, nullptr, 0}, {{2, 4}, false, nullptr, 0}, {{3}, false, nullptr, 0},
      {{0}, false, nullptr, 0},    {{}, false, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.path));
    TableStructure* owner = nullptr;
    SInt16 field = 0;
    EXPECT_EQ(FieldAtPath(*top, c.path.data(), SInt32(c.path.size()), &owner, &field), c.found);
    // The owner and field are compared only for a path that was found; nothing is required of them
    // after a failed lookup.
    if (c.found) {
      EXPECT_EQ(owner, c.owner);
      EXPECT_EQ(field, c.field);
    }
  }
}

}  // namespace
