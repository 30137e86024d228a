// Building a structure into a pseudo-resource file from outside the editor:
// the empty structure's resources, tables, fields and relations, with the
// limits and refusals of each call.
#include "engine/structure/StructureBuilding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/structure/DatabaseCreationTestSupport.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/UsersAndGroups.h"
#include "shell/ShellServices.h"

namespace {

using Built = std::vector<UInt8>;  // a resource's bytes

class StructureBuildingTest : public pseudorestest::PseudoResTest {
 protected:
  void SetUp() override {
    PseudoResTest::SetUp();
    creationtest::ConnectCreationShellServices();
    // Each character measures 6, 7 in bold: widths that show which face
    // and which text were measured.
    CurrentStructureBuildingHooks().nameWidth = [](const UInt8*, SInt32 count, bool bold) {
      return SInt16(count * (bold ? 7 : 6));
    };
    other_ = CreatePseudoResFile("Disk:Other.Q7B", 'Q706', 'BAS5');
    file_ = CreatePseudoResFile("Disk:Built.Q7B", 'Q706', 'BAS5');
    ASSERT_GT(file_, 0);
    UsePseudoResFile(other_);
    ASSERT_TRUE(InitStructureFile(file_));
  }
  void TearDown() override {
    shell::CurrentShellServices() = shell::ShellServices{};
    PseudoResTest::TearDown();
  }
  Built Resource(ResType type, SInt16 id) {
    const SInt16 saved = CurPseudoResFile();
    UsePseudoResFile(file_);
    Handle h = Get1PseudoResource(type, id);
    Built out = h ? Built(*h, *h + GetHandleSize(h)) : Built{};
    UsePseudoResFile(saved);
    return out;
  }
  // Table t's structure as the file holds it.
  Built Table(SInt16 t) {
    const Built prefs = Resource('PRQ7', 0);
    return Resource('FIQ7', SInt16(platform::ReadBE16(&prefs[TableListEntryOffset(t)])));
  }
  static SInt16 Word(const Built& b, size_t at) { return SInt16(platform::ReadBE16(&b[at])); }
  static Rect BoxOf(const Built& table) {
    return Rect{Word(table, kTsBox), Word(table, kTsBox + 2), Word(table, kTsBox + 4),
                Word(table, kTsBox + 6)};
  }
  SInt16 AddTable(const std::string& name, SInt16 left = 10, SInt16 top = 40) {
    SInt16 n = 0;
    EXPECT_EQ(AddTableToFile(file_, name, false, false, left, top, &n), noErr);
    return n;
  }
  OSErr AddField(SInt16 table, const std::string& name, UInt8 type, SInt16 second = 0,
                 SInt16 subtableField = 0, SInt16* out = nullptr) {
    SInt16 n = 0;
    const OSErr err = AddFieldToFile(file_, name, table, subtableField, type, 0, second, &n);
    if (out) *out = n;
    return err;
  }

  SInt16 file_ = 0;
  SInt16 other_ = 0;
};

// The empty structure: every resource in place with its first bytes, the
// users' lists scrambled as stored ones are, and the file written. The
// caller's current file is current again afterwards.
TEST_F(StructureBuildingTest, AnEmptyStructureHoldsItsResourcesAndIsWritten) {
  EXPECT_EQ(CurPseudoResFile(), other_);
  const Built prefs = Resource('PRQ7', 0);
  ASSERT_EQ(prefs.size(), size_t(kStructurePrefsHeaderSize));
  EXPECT_EQ(Word(prefs, kPrTableCount), 0);
  EXPECT_EQ(Word(prefs, kPrSignature), kStructurePrefsSignature);
  EXPECT_EQ(prefs[71], 1);
  EXPECT_EQ((Built{prefs[75], prefs[76], prefs[77]}), (Built{0, 0, 0}));
  for (const SInt16 id : {0, 1}) {
    Built users = Resource('PAQ7', id);
    ASSERT_EQ(users.size(), 4u);
    EXPECT_NE(users, Built(4, 0)) << "stored scrambled";
    UnscrambleUsersContent(users.data(), 4);
    EXPECT_EQ(users, Built(4, 0));
  }
  EXPECT_EQ(Resource('DBPR', 0), Built(20, 0xFF));
  EXPECT_EQ(Resource('schd', 2).size(), 26u);
  EXPECT_EQ(Resource('LEQ7', 0), Built(50, 0));
  EXPECT_EQ(Resource('LIBA', 0), Built(2, 0));
  for (const ResType empty : {'WNQ7', 'TPQ7', 'LiHe'}) {
    EXPECT_TRUE(Resource(empty, 0).empty());
    EXPECT_EQ(PseudoResError(), noErr);
  }
  EXPECT_EQ(Resource('Look', 128), Built{0xFF});
  EXPECT_FALSE(Resource('xfon', 0).empty());
  for (const ResType absent : {'INQ7', 'KEYS', 'ALDN'}) {
    EXPECT_TRUE(Resource(absent, 0).empty());
    EXPECT_TRUE(Resource(absent, -1).empty());
  }
  // Reopened from its bytes, the file has the same resources.
  ClosePseudoResFile(file_, true);
  file_ = OpenPseudoResFile("Disk:Built.Q7B", true);
  ASSERT_GT(file_, 0);
  EXPECT_EQ(Resource('PRQ7', 0), prefs);

  EXPECT_FALSE(InitStructureFile(SInt16(file_ + 50)));
  EXPECT_EQ(PseudoResError(), kPseudoResNoFileErr);
}

// A table: its form list, its structure sized to its name (plain), its name
// and its table list entry; the count is raised last.
TEST_F(StructureBuildingTest, ATableIsListedWithABoxAroundItsName) {
  EXPECT_EQ(AddTable("Customers", 30, 40), 1);
  EXPECT_EQ(AddTable("Invoices", 300, 40), 2);
  EXPECT_EQ(CurPseudoResFile(), other_);
  const Built prefs = Resource('PRQ7', 0);
  ASSERT_EQ(prefs.size(), size_t(TableListEntryOffset(2) + kTableListEntrySize));
  EXPECT_EQ(Word(prefs, kPrTableCount), 2);
  EXPECT_EQ(TableNameAt(Resource('WNQ7', 0).data(), 64, 2), "Invoices");
  const Built table = Table(2);
  ASSERT_EQ(table.size(), size_t(kTableStructureHeaderSize));
  EXPECT_EQ(Word(table, kTsFieldCount), 0);
  EXPECT_EQ(Word(table, kTsTableNumber), 2);
  EXPECT_EQ(Resource('TFQ7', Word(table, kTsFormListId)), Built(6, 0));
  const Rect box = BoxOf(table);
  EXPECT_EQ(box.left, 300);
  EXPECT_EQ(box.top, 40);
  EXPECT_EQ(box.right, 300 + 8 * 6 + 35);
  EXPECT_EQ(box.bottom, 40 + 55);
  EXPECT_FALSE(TableListEntryInvisible(prefs.data(), SInt64(prefs.size()), 2));

  SInt16 n = 0;
  ASSERT_EQ(AddTableToFile(file_, "Hidden", false, true, 0, 0, &n), noErr);
  const Built after = Resource('PRQ7', 0);
  EXPECT_TRUE(TableListEntryInvisible(after.data(), SInt64(after.size()), n));
}

TEST_F(StructureBuildingTest, The256thTableIsRefused) {
  for (int t = 1; t <= kMaxTables; ++t) ASSERT_EQ(AddTable("T" + std::to_string(t)), t);
  UsePseudoResFile(file_);
  const SInt32 formLists = CountPseudoResources('TFQ7', true);
  ASSERT_EQ(formLists, kMaxTables);
  SInt16 n = 0;
  EXPECT_EQ(AddTableToFile(file_, "One too many", false, false, 0, 0, &n),
            kErrNoSuchStructureTable);
  EXPECT_EQ(Word(Resource('PRQ7', 0), kPrTableCount), kMaxTables);
  EXPECT_EQ(CountPseudoResources('TFQ7', true), formLists);
  // In subtable mode the list is not counted: only the structure is made.
  ASSERT_EQ(AddTableToFile(file_, "Lines", true, false, 0, 0, &n), noErr);
  EXPECT_EQ(Resource('FIQ7', n).size(), size_t(kTableStructureHeaderSize));
}

// Fields: the descriptor's values, the flag word from the second word, the
// box growing with the fields and widening to a long name (bold), and the
// large-value byte.
TEST_F(StructureBuildingTest, FieldsFillTheirDescriptorsAndGrowTheBox) {
  const SInt16 t = AddTable("Sales", 10, 40);
  SInt16 n = 0;
  ASSERT_EQ(AddFieldToFile(file_, "Code", t, 0, kFieldAlpha, 10, SInt16(0x8000), &n), noErr);
  EXPECT_EQ(n, 1);
  ASSERT_EQ(AddField(t, "Price", kFieldReal), noErr);
  Built table = Table(t);
  EXPECT_EQ(table[kTsHasLargeValues], 0);
  ASSERT_EQ(AddField(t, "A rather long field name", kFieldBlob, 0, 0, &n), noErr);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(CurPseudoResFile(), other_);
  table = Table(t);
  ASSERT_EQ(table.size(), size_t(kTableStructureHeaderSize + 3 * kFieldDescriptorSize));
  EXPECT_EQ(Word(table, kTsFieldCount), 3);
  EXPECT_EQ(table[kTsHasLargeValues], 1);
  FieldDescriptor code(&table[kTableStructureHeaderSize]);
  EXPECT_EQ(code.Name(), "Code");
  EXPECT_EQ(code.AlphaLength(), 10);
  EXPECT_EQ(code.Flags(), kFieldIndexed);
  EXPECT_EQ(code.Flags2(), 0);
  EXPECT_EQ(code.IndexNumber(), -1);
  EXPECT_EQ(code.Get16(kFdWord46), -1);
  EXPECT_EQ(code.RelatedTable(), 0);
  EXPECT_EQ(code.OptionWord(), 0x4000);
  const Rect box = BoxOf(table);
  EXPECT_EQ(box.bottom, 40 + 16 + 13 * 3 + 14);
  EXPECT_EQ(box.right, 10 + 24 * 7 + 2 * 5 + 23);

  // Text sets the large-value byte as well.
  const SInt16 notes = AddTable("Notes");
  ASSERT_EQ(AddField(notes, "Body", kFieldText), noErr);
  EXPECT_EQ(Table(notes)[kTsHasLargeValues], 1);
}

// A subtable field makes the subtable's structure below and to the right of
// its table's box; fields go into it through the subtable field's number,
// and a number naming another kind of field is refused.
TEST_F(StructureBuildingTest, ASubtableFieldHoldsItsOwnStructure) {
  const SInt16 t = AddTable("Orders", 10, 40);
  ASSERT_EQ(AddField(t, "Number", kFieldLongint), noErr);
  SInt16 lines = 0;
  ASSERT_EQ(AddField(t, "Lines", kFieldSubtable, 0, 0, &lines), noErr);
  const Built table = Table(t);
  EXPECT_EQ(table[kTsHasSubtable], 1);
  const Rect box = BoxOf(table);
  const SInt16 subId =
      FieldDescriptor(const_cast<UInt8*>(&table[kTableStructureHeaderSize + 66])).SubtableId();
  ASSERT_EQ(AddField(t, "Item", kFieldAlpha, 0, lines), noErr);
  const Built sub = Resource('FIQ7', subId);
  ASSERT_GE(sub.size(), size_t(kTableStructureHeaderSize + 66));
  EXPECT_EQ(Word(sub, kTsFieldCount), 1);
  EXPECT_EQ(Word(sub, kTsTableNumber), 1);
  EXPECT_EQ(BoxOf(sub).left, box.left + 260);
  // The subtable's box starts where the table's box ended before it grew
  // with the subtable field.
  EXPECT_EQ(BoxOf(sub).top, 40 + 16 + 13 + 14);
  EXPECT_EQ(Word(Resource('PRQ7', 0), kPrTableCount), 1) << "a subtable is no table";

  struct Case {
    SInt16 table, subtableField;
    OSErr err;
  } cases[] = {{t, 1, kErrNotASubtableField},
               {t, 3, kErrNotASubtableField},
               {t, -1, kErrNotASubtableField},
               {2, 0, kErrNoSuchStructureTable},
               {0, 0, kErrNoSuchStructureTable}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.table << "/" << c.subtableField);
    EXPECT_EQ(AddField(c.table, "X", kFieldAlpha, 0, c.subtableField), c.err);
  }
}

// A field's type decides the header's large-value byte (any of the four
// kinds whose values live outside the record), and a type the structure
// check would refuse at the next opening is refused here, with nothing
// written.
TEST_F(StructureBuildingTest, FieldTypesSetTheLargeValueByteOrAreRefused) {
  struct Case {
    UInt8 type;
    OSErr err;
    UInt8 largeValues;
  } cases[] = {
      {kFieldText, noErr, 1},
      {kFieldPicture, noErr, 1},
      {kFieldPictureLike, noErr, 1},
      {kFieldBlob, noErr, 1},
      {kFieldLongint, noErr, 0},
      {kFieldAlpha, noErr, 0},
      {5, kErrFieldRefusedByStructure, 0},
      {12, kErrFieldRefusedByStructure, 0},
      {255, kErrFieldRefusedByStructure, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    const SInt16 t = AddTable("T" + std::to_string(c.type));
    const std::vector<UInt8> before = volume_.Contents("Disk:Built.Q7B");
    SInt16 n = -1;
    EXPECT_EQ(AddField(t, "Value", c.type, 0, 0, &n), c.err);
    const Built table = Table(t);
    EXPECT_EQ(table[kTsHasLargeValues], c.largeValues);
    if (c.err != noErr) {
      EXPECT_EQ(Word(table, kTsFieldCount), 0);
      EXPECT_EQ(volume_.Contents("Disk:Built.Q7B"), before);
    }
  }
}

TEST_F(StructureBuildingTest, The102ndFieldIsRefused) {
  const SInt16 t = AddTable("Wide");
  for (int f = 1; f <= kMaxFieldsPerTable; ++f)
    ASSERT_EQ(AddField(t, "F" + std::to_string(f), kFieldInteger), noErr) << f;
  EXPECT_EQ(AddField(t, "One too many", kFieldInteger), kErrFieldRefusedByStructure);
  EXPECT_EQ(Word(Table(t), kTsFieldCount), kMaxFieldsPerTable);
}

// A relation: only the scalar types that have indexes may start one; it
// stores the target and marks the field indexed with its index missing.
TEST_F(StructureBuildingTest, ARelationMarksItsFieldIndexedAndMissing) {
  const SInt16 customers = AddTable("Customers");
  const SInt16 invoices = AddTable("Invoices");
  ASSERT_EQ(AddField(customers, "ID", kFieldLongint, SInt16(0x8000)), noErr);
  const UInt8 types[] = {kFieldAlpha, kFieldReal,    kFieldText,    kFieldPicture,
                         kFieldDate,  kFieldBoolean, kFieldInteger, kFieldLongint,
                         kFieldTime,  kFieldBlob,    kFieldSubtable};
  for (const UInt8 type : types) ASSERT_EQ(AddField(invoices, "F", type), noErr);
  for (SInt16 f = 1; f <= SInt16(std::size(types)); ++f) {
    const UInt8 type = types[f - 1];
    SCOPED_TRACE(int(type));
    const bool relatable = IsIndexableFieldType(type);
    EXPECT_EQ(AddRelationToFile(file_, invoices, f, customers, 1),
              relatable ? OSErr(noErr) : OSErr(kErrFieldRefusedByStructure));
    Built table = Table(invoices);
    FieldDescriptor d(&table[kTableStructureHeaderSize + 66 * (f - 1)]);
    if (relatable) {
      EXPECT_EQ(d.RelatedTable(), customers);
      EXPECT_EQ(d.RelatedField(), 1);
      EXPECT_EQ(d.Flags(), kFieldIndexed | kFieldIndexMissing);
      EXPECT_EQ(d.PathCount(), 0);
    } else if (type != kFieldSubtable) {
      EXPECT_EQ(d.RelatedTable(), 0);
      EXPECT_EQ(d.Flags(), 0);
    }
  }
  struct Case {
    SInt16 table, field, relatedTable, relatedField;
    OSErr err;
  } cases[] = {
      {invoices, 0, customers, 1, kErrFieldRefusedByStructure},
      {invoices, 12, customers, 1, kErrFieldRefusedByStructure},
      {invoices, 8, customers, 0, kErrFieldRefusedByStructure},
      {invoices, 8, customers, 2, kErrFieldRefusedByStructure},
      {3, 8, customers, 1, kErrNoSuchStructureTable},
      {invoices, 8, 0, 1, kErrNoSuchStructureTable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.table << "." << c.field << " -> " << c.relatedTable << "." << c.relatedField);
    EXPECT_EQ(AddRelationToFile(file_, c.table, c.field, c.relatedTable, c.relatedField), c.err);
  }
}

}  // namespace
