// Command parameters that name fields, and the dispatcher's field operators,
// against a record stored in a data file and loaded back as the current
// record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordStoreTestSupport.h"
#include "engine/data/records/RecordTestSupport.h"
#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "language/core/FieldOperands.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodFrame.h"
#include "language/core/TokenizedCode.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

namespace command_params_record_test {

using namespace recordtest;
using namespace language;
using language::test::MakeFixed;
using language::test::MakeLongint;
using language::test::MakeText;

// Installed in SetUp as the processNumber hook, so engine code that asks for the running process
// gets 1 throughout these tests.
SInt16 ParamsRecordTestProcess() { return 1; }

// The table of every field type, with one record holding a picture of four
// bytes and a BLOB of three, stored and loaded back as the current record.
class CommandParamsRecordTest : public RecordStoreTest {
 protected:
  void SetUp() override {
    RecordStoreTest::SetUp();
    YieldHooks().processNumber = ParamsRecordTestProcess;
    table_ = AddTable(EveryTypeTable(0));
    // Has the same fields as table_ but no GotoRecord call, so it has no loaded record; the cases
    // for a field without a record use it.
    unloaded_ = AddTable(EveryTypeTable(0));
    CurrentMethodFrame() = &frame_;
    shell::LanguageErrorCode() = 0;
    // Starts a new record in memory; the field stores below need it as the current record until
    // SaveNewRecord writes it.
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    // Picture and BLOB fields take the handles given.
    FieldValue v;
    // The record takes over each handle, so v.handle is simply overwritten for the next field and
    // nothing is disposed here.
    v.handle = test::NewTextHandle("pict");
    v.size = 4;
    ASSERT_EQ(SetRecordFieldValue(S(), Current(), kPicture, v), noErr);
    v.handle = test::NewTextHandle("xyz");
    v.size = 3;
    ASSERT_EQ(SetRecordFieldValue(S(), Current(), kBlob, v), noErr);
    v.longValue = 70000;
    ASSERT_EQ(SetRecordFieldValue(S(), Current(), kLongint, v), noErr);
    // Seven bytes are the length byte 6 followed by the six letters.
    std::memcpy(v.alpha, "\6Bertha", 7);
    ASSERT_EQ(SetRecordFieldValue(S(), Current(), kAlpha, v), noErr);
    ASSERT_EQ(SaveNewRecord(table_), noErr);
    // Loads record 0, the one just saved, so the tests see field data read back from the store
    // rather than the handles set above.
    ASSERT_EQ(GotoRecord(0, table_), noErr);
  }
  void TearDown() override {
    // The global points at frame_, a member of this fixture, and must not outlive it.
    CurrentMethodFrame() = nullptr;
    shell::LanguageErrorCode() = 0;
    ResetSubtableStates(table_);
    RecordStoreTest::TearDown();
    engine_base::ResetForTests();
    language::ResetForTests();
  }

  const TableStructure& S() { return *OpenTableStructures().Structure(table_); }
  RecordBuffer& Current() { return *GetTableState(table_)->record; }
  // Returns the field as the loaded record holds it now. For a picture or BLOB the handle is the
  // record's own, which is why tests can compare it for identity and must not dispose it.
  FieldValue Stored(SInt16 field) {
    FieldValue v;
    EXPECT_EQ(GetRecordFieldValue(S(), Current(), field, &v), noErr);
    return v;
  }

  // Table 0 is replaced by table_ here, so the reference always carries a real table number and
  // never relies on the running frame's table.
  CommandParam Field(SInt16 field, SInt16 table = 0) {
    return test::TableParam(table == 0 ? table_ : table, field);
  }
  // The block points at the single member slot_, so a later call redirects the parameter of every
  // block made earlier: use one at a time. The CommandParam must outlive the block, since only its
  // address is kept.
  CommandArgs Args(CommandParam* param) {
    slot_ = param;
    CommandArgs args;
    args.frame = &frame_;
    args.params = &slot_;
    args.count = 1;
    return args;
  }

  SInt16 table_ = 0;
  SInt16 unloaded_ = 0;
  MethodFrame frame_;
  CommandSlot slot_ = nullptr;
};

TEST_F(CommandParamsRecordTest, AFieldsHandleIsTheRecordsOwn) {
  struct Case {
    const char* name;
    SInt16 field;
    bool loaded;
    UInt8 kind;
    bool found;
  } cases[] = {
      {"BLOB as a BLOB", kBlob, true, kBlobType, true},
      {"picture as a picture", kPicture, true, kPictureType, true},
      {"BLOB as a picture: none", kBlob, true, kPictureType, false},
      {"text as a BLOB: none", kText, true, kBlobType, false},
      {"no record loaded: none", kBlob, false, kBlobType, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandParam p = Field(c.field, c.loaded ? table_ : unloaded_);
    CommandArgs args = Args(&p);
    // A recognisable longint, so that any write to the buffer shows: a field read must answer the
    // handle without touching it.
    LangValue buffer = MakeLongint(41);
    Handle h = GetArgumentHandle(args, 1, c.kind, &buffer);
    EXPECT_EQ(h, c.found ? Stored(c.field).handle : nullptr);
    EXPECT_EQ(buffer.type, kLongintType) << "the buffer is left";
    EXPECT_EQ(buffer.longint, 41);
    // The field is resolved before the kind is compared, so a BLOB asked for as a picture yields
    // no handle yet still leaves its field and record in args. Without a loaded record both stay
    // empty.
    EXPECT_EQ(args.field, c.loaded ? c.field : 0);
    EXPECT_EQ(args.record != nullptr, c.loaded);
    EXPECT_EQ(shell::LanguageErrorCode(), 0);
  }
}

TEST_F(CommandParamsRecordTest, SettingAFieldsHandleReplacesAndFreesItsData) {
  // Counted before the new handle exists: allocating it adds one and releasing the old BLOB takes
  // one away, so an unchanged count proves exactly one was freed.
  const SInt32 before = platform::sim::LiveHandleCount();
  CommandParam blob = Field(kBlob);
  CommandArgs args = Args(&blob);
  Handle h = test::NewTextHandle("fresh data");
  SetArgumentHandle(args, 1, h, kBlobType);
  EXPECT_EQ(Stored(kBlob).handle, h);
  EXPECT_EQ(Stored(kBlob).size, 10);
  EXPECT_TRUE(HasModifiedFields(Current()));
  EXPECT_EQ(platform::sim::LiveHandleCount(), before) << "the old data went, the new one stays";
  EXPECT_EQ(shell::LanguageErrorCode(), 0);

  // Changed in place and stored again: the field takes the new size.
  LangValue buffer;
  Handle got = GetArgumentHandle(args, 1, kBlobType, &buffer);
  ASSERT_EQ(got, h);
  // Shrinks the record's own handle from 10 bytes to 2. The size kept beside it in the field is
  // brought up to date by the store that follows, which must recognise the same handle and not
  // release it as old data.
  SetHandleSize(got, 2);
  StoreArgumentHandle(args, 1, got, kBlobType, &buffer);
  EXPECT_EQ(Stored(kBlob).size, 2);
  EXPECT_EQ(Stored(kBlob).handle, h);
  EXPECT_EQ(platform::sim::LiveHandleCount(), before);
}

TEST_F(CommandParamsRecordTest, AHandleOfTheWrongKindRaises64OnlyWithAFrame) {
  struct Case {
    const char* name;
    bool frame;
    SInt16 error;
  } cases[] = {{"with a frame", true, kErrArgumentKindLocked}, {"without", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shell::LanguageErrorCode() = 0;
    // Args fills args.frame with &frame_ in both cases, so whether 64 is raised turns on the
    // global current frame, not on the block's.
    CurrentMethodFrame() = c.frame ? &frame_ : nullptr;
    CommandParam picture = Field(kPicture);
    CommandArgs args = Args(&picture);
    const SInt32 before = platform::sim::LiveHandleCount();
    // The 5-byte handle is allocated after the count was taken, so the callee must release it even
    // when no error is raised.
    SetArgumentHandle(args, 1, NewHandle(5), kBlobType);
    EXPECT_EQ(shell::LanguageErrorCode(), c.error);
    EXPECT_EQ(platform::sim::LiveHandleCount(), before) << "the refused handle is released";
    EXPECT_EQ(Stored(kPicture).size, 4) << "the picture stays";
  }
}

TEST_F(CommandParamsRecordTest, AFieldsTypeIsItsDescriptorsLoadedOrNot) {
  struct Case {
    SInt16 table;
    SInt16 field;
    UInt8 type;
  } cases[] = {
      {0, kLongint, kFieldLongint},
      {0, kBlob, kFieldBlob},
      {-1, kDate, kFieldDate},  // a table without a loaded record
      {0, 40, kUndefinedType},  // no such field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // In the case table -1 selects unloaded_, while 0 lets Field pick table_.
    CommandParam p = Field(c.field, c.table == -1 ? unloaded_ : 0);
    CommandArgs args = Args(&p);
    EXPECT_EQ(GetArgumentType(args, 1), c.type);
  }
}

// --- The field operators, as the evaluator calls them: operand 1 the field
// reference token, operand 2 the value.

class FieldOperatorTest : public CommandParamsRecordTest {
 protected:
  // The command number travels through CurrentCommandNumber, not as an argument, so it must be set
  // before the call. The value operand is the destination for the read (2049) and the source for
  // the assignment (2050).
  void Run(SInt16 number, CodeToken* reference, LangValue* value) {
    void* params[] = {reference, value};
    CurrentCommandNumber() = number;
    ExecuteCommandByNumber(params, 2);
  }
  CodeToken Reference(SInt16 field) {
    CodeToken token;
    MakeFieldToken(&token, table_, field, nullptr, 0);
    return token;
  }
};

TEST_F(FieldOperatorTest, TheFieldReadKeepsTheFieldsKindOnlyDuringTheCall) {
  CommandDispatchSeams().yieldIfSliceExpired = [] {};
  struct Case {
    const char* name;
    SInt16 field;
    LangValue wanted;
    UInt8 type;
    std::string text;
    SInt32 number;
  } cases[] = {
      // A fixed-length string keeps its declared length, as only kept kinds do.
      {"alpha into a string of 3", kAlpha, MakeFixed(3, ""), kFixedStringType, "Ber", 0},
      {"longint as a longint", kLongint, MakeLongint(0), kLongintType, "", 70000},
  };
  // Taken by non-const reference because the read writes its result into c.wanted, whose initial
  // type also tells which kind is wanted: a string of 3 turns "Bertha" into "Ber".
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    CodeToken reference = Reference(c.field);
    Run(2049, &reference, &c.wanted);
    // The dispatcher must have put the flag back to 0, or later reads elsewhere would keep field
    // kinds too.
    EXPECT_EQ(KeepFieldTypes(), 0);
    ASSERT_EQ(c.wanted.type, c.type);
    if (c.type == kFixedStringType) {
      EXPECT_EQ(test::Str(c.wanted.string), c.text);
    } else {
      EXPECT_EQ(c.wanted.longint, c.number);
    }
  }
  // Outside the operator a read takes the general kinds.
  LangValue plain = MakeFixed(3, "");
  // Same field and same destination type as the first case, but with the flag off the string of 3
  // is replaced by a text, which the test then owns and disposes.
  ASSERT_EQ(ReadFieldOperand(&S(), &Current(), kAlpha, &plain, KeepFieldTypes() != 0), noErr);
  EXPECT_EQ(plain.type, kTextType);
  DisposeValue(&plain);
}

TEST_F(FieldOperatorTest, TheFieldAssignmentStoresIntoTheCurrentRecord) {
  CommandDispatchSeams().yieldIfSliceExpired = [] {};
  CodeToken count = Reference(kLongint);
  LangValue twelve = MakeLongint(12);
  Run(2050, &count, &twelve);
  // Checks the loaded record in memory, where 12 replaces the 70000 from SetUp; nothing is saved
  // to the data file here.
  EXPECT_EQ(Stored(kLongint).longValue, 12);
  CodeToken name = Reference(kAlpha);
  LangValue longName = MakeText(std::string(30, 'n'));
  Run(2050, &name, &longName);
  EXPECT_EQ(test::Str(Stored(kAlpha).alpha), std::string(20, 'n')) << "cut to the field's length";
  EXPECT_TRUE(HasModifiedFields(Current()));
  // The assignment leaves the source text with the caller, so it is disposed here; the longint
  // operand holds no handle.
  DisposeValue(&longName);
}

}  // namespace command_params_record_test
