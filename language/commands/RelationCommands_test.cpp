/*
 * Runs the relation commands as lines of the language against a small database set up for each
 * test, and checks errors, language variables and table state. SetUp wires relations and indexes
 * into the structures of three tables and then stores customers and invoices, whose record numbers
 * the expected values rely on. The first tests set and read relation modes; the later ones put a
 * value into the current invoice or make a customer current, run a command and look at what became
 * current and selected on the other side. Case tables run in order on the same tables, so a row
 * can depend on the rows before it.
 */
#include "language/commands/RelationCommands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/RelationModes.h"
#include "engine/data/records/ResetForTests.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/btree/IndexUpkeep.h"
#include "engine/index/selection/SelectionTestSupport.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructureList.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/commands/LanguageCommands.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/RecordDeletion.h"
#include "platform/Resources.h"
#include "shell/ErrorReporting.h"
#include "shell/TaskUser.h"

namespace language::commands {
namespace {

using language::test::MakeLongint;

// [Customers]: the six-field table, Id indexed.
enum : SInt16 { kCName = 1, kCId, kCPrice };
// [Invoices]: Customer (longint, indexed) relates to [Customers]Id; Name to
// [Customers]Name, which has no index; Item to the subfield Item of
// [Every]Lines; Photo (a picture) names a relation it cannot have; Label has
// none.
enum : SInt16 { kICustomer = 1, kIName, kIItem, kIPhoto, kILabel };

// Fields are numbered from 1 in the order they are added, so this order must match the kICustomer
// to kILabel enumeration. The relations are not set here: they need the table numbers that SetUp
// gets when it appends the tables.
std::unique_ptr<TableStructure> InvoiceTable() {
  auto t = std::make_unique<TableStructure>();
  t->AddField("Customer", kFieldLongint);
  t->AddField("Name", kFieldAlpha);
  t->Field(kIName).SetAlphaLength(30);
  t->AddField("Item", kFieldAlpha);
  t->Field(kIItem).SetAlphaLength(10);
  t->AddField("Photo", kFieldPicture);
  t->AddField("Label", kFieldAlpha);
  t->Field(kILabel).SetAlphaLength(10);
  return t;
}

FieldValue InvoiceLongint(SInt32 n) {
  FieldValue v;
  v.longValue = n;
  return v;
}
// Builds a length-prefixed string: "nut" becomes the byte 3 followed by the three letters, with no
// terminator. The length has to fit in one byte.
FieldValue InvoiceAlpha(const char* text) {
  FieldValue v;
  v.alpha[0] = UInt8(std::strlen(text));
  std::memcpy(v.alpha + 1, text, v.alpha[0]);
  return v;
}

// Gives each test customers with Ids 1 to 5 in records 0 to 4 and invoices for customers 4, 2 and
// 4 in records 0 to 2. A customer's record number is therefore its Id minus 1, which is how the
// cases below name them.
class RelationCommandsTest : public test::EngineCommandFixture {
 protected:
  void SetUp() override {
    EngineCommandFixture::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be asked
    // for here before the tables are used.
    if (HasFatalFailure()) return;
    customers_ = AppendTestTable(recordtest::SixFieldTable(0), "Customers");
    invoices_ = AppendTestTable(InvoiceTable(), "Invoices");
    every_ = AppendTestTable(recordtest::EveryTypeTable(0), "Every");
    test::StartPackCommands();
    // Both process-wide flags start off, so that what a test sees loaded or selected comes from
    // the command it runs.
    GetEngineProcessGlobals().allManyToOneAutomatic = false;
    GetEngineProcessGlobals().allOneToManyAutomatic = false;
    Relate(invoices_, kICustomer, customers_, kCId);
    Relate(invoices_, kIName, customers_, kCName);
    Relate(invoices_, kIItem, every_, recordtest::kLineName);
    // The target of Item is a subfield, so the relation also needs a path: one step, through the
    // subtable field Lines of [Every]. The related field number then counts within that subtable.
    Invoice(kIItem).SetPathCount(1);
    Invoice(kIItem).SetPathStep(0, recordtest::kLines);
    Relate(invoices_, kIPhoto, customers_, kCId);
    // Indexes and their upkeep are set up before the first record is stored, so that the saves
    // below can enter their keys. RELATE MANY finds the invoices through the index on Customer.
    ForgetIndexes();
    Index(customers_, kCId, kFieldLongint);
    Index(invoices_, kICustomer, kFieldLongint);
    InstallIndexUpkeep();
    for (SInt32 id = 1; id <= 5; ++id) Store(customers_, {{kCId, InvoiceLongint(id)}});
    for (SInt32 customer : {4, 2, 4}) Store(invoices_, {{kICustomer, InvoiceLongint(customer)}});
    // Leaves the tables with all records selected, none current and no stored relation modes. The
    // second unload covers a record that selecting all may have made current.
    for (SInt16 t : {customers_, invoices_, every_}) {
      UnloadCurrentRecord(t);
      SelectAllRecords(t);
      UnloadCurrentRecord(t);
      GetTableState(t)->relationModes.clear();
    }
  }
  void TearDown() override {
    // The open transaction is cancelled while its layer and the engine still exist; the two calls
    // that remove them come after.
    IgnoreError(CancelTransaction(), "a case may leave its transaction open");
    RemoveTransactionLayer();
    GetEngineProcessGlobals().allManyToOneAutomatic = false;
    GetEngineProcessGlobals().allOneToManyAutomatic = false;
    StopEngineAndLanguage();
  }

  FieldDescriptor Invoice(SInt16 field) {
    return OpenTableStructures().Structure(invoices_)->Field(field);
  }
  // Writes the relation on the pointing field only; the related field is not touched. A path to a
  // subfield is set separately, as SetUp does for Item.
  void Relate(SInt16 table, SInt16 field, SInt16 relatedTable, SInt16 relatedField) {
    FieldDescriptor d = OpenTableStructures().Structure(table)->Field(field);
    d.SetRelatedTable(relatedTable);
    d.SetRelatedField(relatedField);
  }
  // The header alone is not enough: the field must also carry the indexed flag and the number of
  // its index. The flag is or-ed in so that the field's other flags survive.
  void Index(SInt16 table, SInt16 field, UInt8 type) {
    SInt32 index = 0;
    ASSERT_EQ(AddIndexHeader(table, {field}, type, false, &index), noErr);
    FieldDescriptor d = OpenTableStructures().Structure(table)->Field(field);
    d.SetFlags(UInt8(d.Flags() | kFieldIndexed));
    d.SetIndexNumber(SInt16(index));
  }
  // A new record of the table with the values, saved and left current.
  void Store(SInt16 table, std::vector<std::pair<SInt16, FieldValue>> values) {
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table), noErr);
    const TableStructure& s = *OpenTableStructures().Structure(table);
    for (const auto& [field, value] : values)
      ASSERT_EQ(SetRecordFieldValue(s, *GetTableState(table)->record, field, value), noErr);
    ASSERT_EQ(SaveNewRecord(table), noErr);
  }
  void MakeCurrent(SInt16 table, SInt32 record) {
    ASSERT_EQ(GotoRecord(record, table, false, false), noErr);
  }
  // Reads from the loaded buffer, not from the stored record. EXPECT is used because ASSERT cannot
  // return from a function with a result; with no record loaded the test is marked failed and a
  // default value comes back.
  FieldValue CurrentValue(SInt16 table, SInt16 field) {
    FieldValue v;
    const TableState* state = GetTableState(table);
    EXPECT_TRUE(state->record != nullptr);
    if (state->record != nullptr) {
      EXPECT_EQ(
          GetRecordFieldValue(*OpenTableStructures().Structure(table), *state->record, field, &v),
          noErr);
    }
    return v;
  }
  SInt16 Run(const std::string& text) { return test::RunPackLine(text, &frame_); }
  // Takes a longint or a real, since a numeric variable may hold either, and drops the fraction of
  // a real.
  SInt32 Number(std::string_view name) {
    const LangValue v = Get(name);
    EXPECT_TRUE(v.type == kLongintType || v.type == kRealType) << name;
    return v.type == kRealType ? SInt32(v.real) : v.longint;
  }

  SInt16 customers_ = 0;
  SInt16 invoices_ = 0;
  SInt16 every_ = 0;
};

// --- Automatic relation settings.

TEST_F(RelationCommandsTest, ProcessWideFlagsReadBackAsSet) {
  const struct Case {
    const char* line;
    bool manyToOne, oneToMany;
  } cases[] = {
      {"SET AUTOMATIC RELATIONS(True;False)", true, false},
      {"SET AUTOMATIC RELATIONS(False;True)", false, true},
      // Without the second flag the one-to-many one stays.
      {"SET AUTOMATIC RELATIONS(True)", true, true},
  };
  // The rows share the process's flags. Row two turns one-to-many on, and row three passes a
  // single flag, so the true it expects for b is the one left by row two.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(Run(c.line), 0);
    ASSERT_EQ(Run("GET AUTOMATIC RELATIONS(a;b)"), 0);
    EXPECT_EQ(Get("a").type, kBooleanType);
    EXPECT_EQ(Get("a").boolean != 0, c.manyToOne);
    EXPECT_EQ(Get("b").boolean != 0, c.oneToMany);
    EXPECT_EQ(Number("OK"), 1);
  }
}

TEST_F(RelationCommandsTest, FieldModesAreSetReadAndChecked) {
  // The structure says: many-to-one automatic for Customer.
  FieldDescriptor customer = Invoice(kICustomer);
  // The descriptor writes through to the table's structure, so the commands see this bit. With it,
  // mode 1 has the effect of 3 for many-to-one, while one-to-many, whose bit is not set, has the
  // effect of 2.
  customer.SetFlags2(UInt8(customer.Flags2() | kRelationManyToOneAutomatic));
  const struct Case {
    const char* set;  // nullptr: nothing set before reading
    SInt16 error;
    const char* get;
    SInt32 manyToOne, oneToMany;
  } cases[] = {
      {nullptr, 0, "GET FIELD RELATION([Invoices]Customer;m;n)", 1, 1},
      // The structure's bit tells the effective state of mode 1.
      {nullptr, 0, "GET FIELD RELATION([Invoices]Customer;m;n;*)", 3, 2},
      {"SET FIELD RELATION([Invoices]Customer;3;0)", 0,
       "GET FIELD RELATION([Invoices]Customer;m;n)", 3, 1},
      {"SET FIELD RELATION([Invoices]Customer;2;3)", 0,
       "GET FIELD RELATION([Invoices]Customer;m;n;*)", 2, 3},
      // Out of range: refused, nothing changes.
      {"SET FIELD RELATION([Invoices]Customer;4;1)", kErrRelationModeRange,
       "GET FIELD RELATION([Invoices]Customer;m;n)", 2, 3},
      {"SET FIELD RELATION([Invoices]Customer;1;-1)", kErrRelationModeRange,
       "GET FIELD RELATION([Invoices]Customer;m;n)", 2, 3},
      // Both 0 change nothing.
      {"SET FIELD RELATION([Invoices]Customer;0;0)", 0,
       "GET FIELD RELATION([Invoices]Customer;m;n)", 2, 3},
      // A table sets every relation field it has.
      {"SET FIELD RELATION([Invoices];1;2)", 0, "GET FIELD RELATION([Invoices]Name;m;n)", 1, 2},
  };
  // Modes carry over from row to row. Setting 3;0 on fresh modes reads back as 3 and 1, because 0
  // leaves a direction as it was; 2;3 then replaces both and must outlast the two refused rows and
  // the 0;0 row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set != nullptr ? c.set : c.get);
    if (c.set != nullptr) {
      EXPECT_EQ(Run(c.set), c.error);
    }
    // No mode is -7, so a read that leaves a variable untouched shows up as a mismatch.
    Put("m", MakeLongint(-7));
    Put("n", MakeLongint(-7));
    ASSERT_EQ(Run(c.get), 0);
    EXPECT_EQ(Number("m"), c.manyToOne);
    EXPECT_EQ(Number("n"), c.oneToMany);
  }
  // The table row above set many-to-one to mode 1, which the table state keeps as 0, although GET
  // FIELD RELATION answers 1. The list counts from 0 and fields from 1, hence the minus 1.
  EXPECT_EQ(GetTableState(invoices_)->relationModes[kICustomer - 1].manyToOne, 0);
  // The related field is marked while the one-to-many direction is automatic.
  ASSERT_EQ(Run("SET FIELD RELATION([Invoices]Customer;0;3)"), 0);
  // The mark is kept with the related field, in the state of [Customers], although the command
  // names a field of [Invoices]. Mode 3 sets it to 2 and mode 2 takes it back to 0.
  EXPECT_EQ(GetTableState(customers_)->relationModes[kCId - 1].relatedMark, 2);
  ASSERT_EQ(Run("SET FIELD RELATION([Invoices]Customer;0;2)"), 0);
  EXPECT_EQ(GetTableState(customers_)->relationModes[kCId - 1].relatedMark, 0);
}

TEST_F(RelationCommandsTest, FieldsWithoutRelationAreRefused) {
  const struct Case {
    const char* line;
    SInt16 error;
  } cases[] = {
      {"SET FIELD RELATION([Invoices]Photo;2;2)", kErrFieldWithoutRelation},
      {"SET FIELD RELATION([Invoices]Label;2;2)", kErrFieldWithoutRelation},
      {"GET FIELD RELATION([Invoices]Photo;m;n)", kErrFieldWithoutRelation},
      {"GET FIELD RELATION([Every]Lines;m;n)", kErrFieldWithoutRelation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A refused read must leave its output variables alone, so m has to keep this value. For the
    // SET rows it simply stays as put.
    Put("m", MakeLongint(-7));
    EXPECT_EQ(Run(c.line), c.error);
    EXPECT_EQ(Number("OK"), 0);
    EXPECT_EQ(Number("m"), -7);
  }
  // A refusal comes before any mode is stored: the list that SetUp cleared has not even been given
  // its size.
  EXPECT_TRUE(GetTableState(invoices_)->relationModes.empty());
}

// --- Following relations by hand.

TEST_F(RelationCommandsTest, RelateOneLoadsTheRelatedRecordOrNone) {
  const struct Case {
    const char* what;
    SInt32 customer;
    const char* line;
    SInt16 error;
    SInt32 relatedId;  // -1: no current record and an empty selection
  } cases[] = {
      {"a match", 4, "RELATE ONE([Invoices]Customer)", 0, 4},
      {"no match", 9, "RELATE ONE([Invoices]Customer)", 0, -1},
      {"of the subrecord", 2, "RELATE ONE OF SUBRECORD([Invoices]Customer)", 0, 2},
      {"an alternate field of another table", 4, "RELATE ONE([Invoices]Customer;[Every]Count)",
       kErrFieldOfAnotherTable, -1},
      {"an alternate field of another type", 4, "RELATE ONE([Invoices]Customer;[Customers]Price)",
       kErrIncomparableField, -1},
      {"no relation", 4, "RELATE ONE([Invoices]Label)", kErrFieldWithoutRelation, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Customer 3 current and alone selected beforehand.
    MakeCurrent(customers_, 2);
    ASSERT_EQ(SelectOnlyRecord(customers_, 2), noErr);
    // The source is a new invoice that is never saved, which shows that the command takes the
    // value from the record in memory.
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, invoices_), noErr);
    ASSERT_EQ(SetRecordFieldValue(*OpenTableStructures().Structure(invoices_),
                                  *GetTableState(invoices_)->record, kICustomer,
                                  InvoiceLongint(c.customer)),
              noErr);
    EXPECT_EQ(Run(c.line), c.error);
    const TableState& related = *GetTableState(customers_);
    // A wrong alternate field is an error, yet the related table still ends with no record and an
    // empty selection. Label has no relation to follow, so there the customer loaded beforehand,
    // Id 3, stays current and selected.
    if (c.relatedId < 0) {
      EXPECT_FALSE(related.loaded);
      EXPECT_TRUE(engine_.Selected(customers_).empty());
    } else {
      ASSERT_TRUE(related.loaded);
      EXPECT_EQ(CurrentValue(customers_, kCId).longValue, c.relatedId);
      EXPECT_EQ(engine_.Selected(customers_), std::vector<SInt32>{related.currentRecord});
    }
  }
}

TEST_F(RelationCommandsTest, RelateOneWithoutParametersNeedsADefaultTable) {
  EXPECT_EQ(Run("RELATE ONE"), kErrNoDefaultTable);
  EXPECT_EQ(Run("RELATE MANY"), kErrNoDefaultTable);
  // Naming the table does away with the need for a default one. No invoice is current here, and
  // that is not an error.
  EXPECT_EQ(Run("RELATE ONE([Invoices])"), 0);
}

TEST_F(RelationCommandsTest, RelateOneCreatingSavesANewRelatedRecord) {
  // Invoice 0 was stored for customer 4; its value is changed in memory to 9, an Id that no
  // customer has, so the command must create one.
  MakeCurrent(invoices_, 0);
  FieldValue customer = InvoiceLongint(9);
  ASSERT_EQ(SetRecordFieldValue(*OpenTableStructures().Structure(invoices_),
                                *GetTableState(invoices_)->record, kICustomer, customer),
            noErr);
  ASSERT_EQ(Run("RELATE ONE CREATING([Invoices]Customer)"), 0);
  const TableState& related = *GetTableState(customers_);
  ASSERT_TRUE(related.loaded);
  // Saved as it was made: the field's value is not copied into it.
  EXPECT_EQ(related.currentRecord, 5);
  // The five stored customers occupy records 0 to 4, so the created one is record 5, and its Id is
  // 0 rather than 9.
  EXPECT_EQ(CurrentValue(customers_, kCId).longValue, 0);
  EXPECT_EQ(engine_.Selected(customers_), std::vector<SInt32>{5});
  EXPECT_EQ(related.position, 0);
  // A match is loaded, not created again.
  ASSERT_EQ(SetRecordFieldValue(*OpenTableStructures().Structure(invoices_),
                                *GetTableState(invoices_)->record, kICustomer, InvoiceLongint(2)),
            noErr);
  ASSERT_EQ(Run("RELATE ONE CREATING([Invoices]Customer)"), 0);
  EXPECT_EQ(GetTableState(customers_)->currentRecord, 1);
  // Six is the five stored customers plus the one created for 9; the second run must not add
  // another.
  EXPECT_EQ(CountTableRecords(customers_), 6);
}

TEST_F(RelationCommandsTest, RelationsToASubfieldFindOrCreateTheSubrecord) {
  // The [Every] record current with two lines, "bolt" and "nut".
  Store(every_, {});
  // This reference and the list taken from it belong to the [Every] record current now. Once a
  // second record is stored below, the list is fetched again from the new buffer.
  RecordBuffer& record = *GetTableState(every_)->record;
  const TableStructure& lines =
      *OpenTableStructures().Structure(every_)->Subtable(recordtest::kLines);
  for (const char* name : {"bolt", "nut"}) {
    RecordBuffer* line = AddSubrecord(record, recordtest::kLines);
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(SetRecordFieldValue(lines, *line, recordtest::kLineName, InvoiceAlpha(name)), noErr);
  }
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, invoices_), noErr);
  RecordBuffer& invoice = *GetTableState(invoices_)->record;
  const TableStructure& invoices = *OpenTableStructures().Structure(invoices_);
  // The subtable states may not reach as far as Lines yet, so the size is checked before indexing;
  // a short list counts as no current subrecord.
  auto currentLine = [&]() -> RecordBuffer* {
    const TableState& state = *GetTableState(every_);
    return state.subtables.size() >= size_t(recordtest::kLines)
               ? state.subtables[recordtest::kLines - 1].current
               : nullptr;
  };
  RecordBuffer* first = nullptr;
  ASSERT_EQ(GetSubrecordList(record, recordtest::kLines, &first), noErr);

  ASSERT_EQ(SetRecordFieldValue(invoices, invoice, kIItem, InvoiceAlpha("nut")), noErr);
  ASSERT_EQ(Run("RELATE ONE([Invoices]Item)"), 0);
  // The subrecords keep the order in which they were added, bolt then nut, so nut is the one after
  // the first.
  EXPECT_EQ(currentLine(), first->NextSubrecord());

  ASSERT_EQ(SetRecordFieldValue(invoices, invoice, kIItem, InvoiceAlpha("washer")), noErr);
  ASSERT_EQ(Run("RELATE ONE([Invoices]Item)"), 0);
  // A value without a match clears the current subrecord, which was nut, and adds nothing. The
  // creating command then appends a third one at the end and makes it current.
  EXPECT_EQ(currentLine(), nullptr);
  EXPECT_EQ(CountSubrecords(first), 2);
  ASSERT_EQ(Run("RELATE ONE CREATING([Invoices]Item)"), 0);
  EXPECT_EQ(CountSubrecords(first), 3);
  EXPECT_EQ(currentLine(), first->NextSubrecord()->NextSubrecord());

  // Saving the related one of a subfield relation is refused.
  EXPECT_EQ(Run("SAVE RELATED ONE([Invoices]Item)"), kErrFieldWithoutRelation);

  // An empty subtable: the new subrecord becomes the field's value.
  Store(every_, {});
  // The invoice still holds "washer" in Item, but the newly stored [Every] record has no lines to
  // search.
  ASSERT_EQ(Run("RELATE ONE CREATING([Invoices]Item)"), 0);
  RecordBuffer* created = nullptr;
  ASSERT_EQ(GetSubrecordList(*GetTableState(every_)->record, recordtest::kLines, &created), noErr);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(currentLine(), created);
}

TEST_F(RelationCommandsTest, SaveRelatedOneSavesTheLoadedRelatedRecord) {
  MakeCurrent(customers_, 3);
  ASSERT_EQ(
      SetRecordFieldValue(*OpenTableStructures().Structure(customers_),
                          *GetTableState(customers_)->record, kCPrice, FieldValue{.real = 7.5}),
      noErr);
  // The price was written straight into the buffer, so the test itself marks the record as
  // modified for the save.
  GetTableState(customers_)->modified = 1;
  MakeCurrent(invoices_, 0);
  ASSERT_EQ(Run("SAVE RELATED ONE([Invoices]Customer)"), 0);
  // Unloading and loading again makes the check read the stored record instead of the buffer that
  // was changed. Record 3 is customer 4, the one invoice 0 points at.
  UnloadCurrentRecord(customers_);
  MakeCurrent(customers_, 3);
  EXPECT_EQ(CurrentValue(customers_, kCPrice).real, 7.5);
  EXPECT_EQ(Run("SAVE RELATED ONE([Invoices]Label)"), kErrFieldWithoutRelation);
}

TEST_F(RelationCommandsTest, RelateManySelectsTheRecordsPointingAtTheCurrentOne) {
  const struct Case {
    const char* what;
    SInt32 customerRecord;  // -1: none current
    const char* line;
    std::vector<SInt32> invoices;
    SInt32 current;
  } cases[] = {
      {"customer 4", 3, "RELATE MANY([Customers]Id)", {0, 2}, 0},
      {"customer 2", 1, "RELATE MANY([Customers]Id)", {1}, 1},
      {"a customer without invoices", 0, "RELATE MANY([Customers]Id)", {}, -1},
      // The Name relation's field has no index: the selection stays.
      {"a related field without index", 3, "RELATE MANY([Customers]Name)", {0, 1, 2}, -1},
      {"no current customer", -1, "RELATE MANY([Customers]Id)", {}, -1},
  };
  // Each row starts with all three invoices selected and none current. An untouched selection
  // therefore reads {0, 1, 2}, and an emptied one reads {}.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SelectAllRecords(invoices_);
    UnloadCurrentRecord(invoices_);
    UnloadCurrentRecord(customers_);
    if (c.customerRecord >= 0) MakeCurrent(customers_, c.customerRecord);
    // None of these cases is an error, not even a missing index or a missing current customer; the
    // difference shows only in the selection.
    EXPECT_EQ(Run(c.line), 0);
    EXPECT_EQ(engine_.Selected(invoices_), c.invoices);
    const TableState& many = *GetTableState(invoices_);
    EXPECT_EQ(many.loaded ? many.currentRecord : -1, c.current);
  }
}

}  // namespace
}  // namespace language::commands
