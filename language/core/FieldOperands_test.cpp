/*
 * Exercises field operands end to end on tables held in a record store: records are filled, then
 * read, assigned and checked through field reference tokens. The base fixture builds two tables
 * and installs its own method frame, so references with table number 0 resolve against the default
 * table a test puts into that frame. Expected data is set up and inspected with the engine's own
 * field calls, while values read through the operand code are compared as short "type:payload"
 * strings. A derived fixture adds nested subrecords and makes the second line current. Tear-down
 * puts back the frame pointer and the error code, which are program-wide.
 */
#include "language/core/FieldOperands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/records/RecordStoreTestSupport.h"
#include "engine/data/records/RecordTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodFrame.h"
#include "language/core/RuntimeLookups.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

namespace field_operand_test {

using namespace recordtest;
using namespace language;
using language::test::MakeBoolean;
using language::test::MakeData;
using language::test::MakeDate;
using language::test::MakeFixed;
using language::test::MakeInt64;
using language::test::MakeInteger;
using language::test::MakeLongint;
using language::test::MakeReal;
using language::test::MakeText;

namespace {

// Installed as the process number hook in SetUp, so that the tests run as process 1, whose record
// buffers the references resolve to.
SInt16 FieldOperandTestProcess() { return 1; }

// The value as "type:payload", the payload as the type shows it.
std::string RenderOperand(const LangValue& v) {
  char buf[64];
  std::string payload;
  switch (v.type) {
    case kAlphaType:
    case kFixedStringType: payload = test::Str(v.string); break;
    case kTextType: payload = test::TextOf(v); break;
    case kRealType:
      // Fifteen digits print 2.7 as "2.7" without its binary tail, and still show whole numbers
      // such as 1099511627776 in full, without an exponent.
      std::snprintf(buf, sizeof buf, "%.15g", v.real);
      payload = buf;
      break;
    case kIntegerType: payload = std::to_string(v.integer); break;
    case kLongintType:
    case kTimeType: payload = std::to_string(v.longint); break;
    case kBooleanType: payload = std::to_string(v.boolean); break;
    case kInt64Type: payload = std::to_string(Int64Value(v.int64)); break;
    case kDateType:
      payload = std::to_string(v.date.day) + "/" + std::to_string(v.date.month) + "/" +
                std::to_string(v.date.year);
      break;
    case kPictureType:
    // Size and handle are shown separately, so an empty value that holds no handle reads "0 none"
    // and differs from a handle of zero bytes.
    case kBlobType: payload = std::to_string(v.size) + (v.handle ? " bytes" : " none"); break;
    // Types without a case here, such as undefined, keep an empty payload and render as the type
    // number alone, "5:" for undefined.
    default: break;
  }
  return std::to_string(v.type) + ":" + payload;
}

// With a path, `field` is the subtable field in the main table and the last path entry is the
// field actually named: (every_, kLines, {kLineNotes, kNoteText}) goes from the lines to their
// notes and ends at the note's text.
CodeToken OperandRef(SInt16 table, SInt16 field, std::initializer_list<SInt16> path = {}) {
  CodeToken tok;
  MakeFieldToken(&tok, table, field, path.begin(), SInt16(path.size()));
  return tok;
}

// A data file with the table of every field type (alpha of 80) and the
// six-field table (alpha of 30); a record of every type is stored and
// loaded back as the current record.
class FieldOperandTest : public RecordStoreTest {
 protected:
  void SetUp() override {
    RecordStoreTest::SetUp();
    YieldHooks().processNumber = FieldOperandTestProcess;
    auto every = EveryTypeTable(0);
    // The field's own length equals the 80-character limit of alpha assignments. The shorter cut
    // to a field's length is tested on people_, whose alpha holds 30.
    every->Field(kAlpha).SetAlphaLength(80);
    every_ = AddTable(std::move(every));
    people_ = AddTable(SixFieldTable(0));
    // EvalFieldOperand and AssignFieldArgument take their subtable context from the current frame.
    // The old pointer is kept because frame_ dies with the fixture and must not stay installed
    // after TearDown.
    savedFrame_ = CurrentMethodFrame();
    CurrentMethodFrame() = &frame_;
  }
  void TearDown() override {
    CurrentMethodFrame() = savedFrame_;
    // The error code is program-wide, and the failed-copy test leaves memFullErr in it.
    shell::LanguageErrorCode() = 0;
    // The current subrecords named here are freed with the records.
    ResetSubtableStates(every_);
    RecordStoreTest::TearDown();
    engine_base::ResetForTests();
    language::ResetForTests();
    platform::sim::ResetMemoryHooks();
  }
  const TableStructure& S(SInt16 table) { return *OpenTableStructures().Structure(table); }
  // Dereferences the table state's record, so a record must be current; tests without a loaded
  // record look at GetTableState directly.
  RecordBuffer& Current(SInt16 table) { return *GetTableState(table)->record; }

  // Stores through the engine rather than AssignFieldArgument, so the read tests do not depend on
  // the assignment code. A failed ASSERT in here ends only this helper, not the test that called
  // it.
  void Put(SInt16 table, SInt16 field, const std::function<void(FieldValue&)>& fill) {
    FieldValue v;
    fill(v);
    ASSERT_EQ(SetRecordFieldValue(S(table), Current(table), field, v), noErr);
  }
  static void Alpha(FieldValue& v, const std::string& s) {
    // Alpha values are Pascal strings: the length byte comes first and there is no terminator, so
    // a string must fit the alpha buffer without its length being checked here.
    v.alpha[0] = UInt8(s.size());
    std::memcpy(v.alpha + 1, s.data(), s.size());
  }

  // Saves a record of every type and loads it back from the file.
  void StoreEveryTypeRecord() {
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, every_), noErr);
    Put(every_, kAlpha, [](FieldValue& v) { Alpha(v, std::string(80, 'a')); });
    Put(every_, kReal, [](FieldValue& v) { v.real = 2.7; });
    // The text handle is disposed after the store because the field takes a copy of the
    // characters. The picture and BLOB handles below are not disposed: they become the field's own
    // data.
    Handle text = test::NewTextHandle(std::string(40, 't'));
    Put(every_, kText, [&](FieldValue& v) { v.handle = text; });
    DisposeHandle(text);
    // Above 32,767 bytes the engine gives the size word -1.
    Put(every_, kPicture, [](FieldValue& v) {
      v.handle = NewHandleClear(40000);
      v.size = -1;
    });
    Put(every_, kDate, [](FieldValue& v) { v.day = 14, v.month = 7, v.year = 1999; });
    Put(every_, kBoolean, [](FieldValue& v) { v.word = 1; });
    Put(every_, kInteger, [](FieldValue& v) { v.word = -5; });
    // 70000 does not fit in 16 bits, so a read as an integer must show its low word, 70000 - 65536
    // = 4464.
    Put(every_, kLongint, [](FieldValue& v) { v.longValue = 70000; });
    Put(every_, kTime, [](FieldValue& v) { v.longValue = 3600; });
    // 2^40 + 3 = 1099511627779 is beyond 32 bits but still exact in a double, so it can be
    // expected in full both as an int64 and as a real.
    Put(every_, kWide, [](FieldValue& v) { v.wide = (SInt64(1) << 40) + 3; });
    Put(every_, kBlob, [](FieldValue& v) {
      v.handle = test::NewTextHandle("xyz");
      v.size = 3;
    });
    ASSERT_EQ(SaveNewRecord(every_), noErr);
    ASSERT_EQ(GotoRecord(0, every_), noErr);
  }

  SInt16 every_ = 0;
  SInt16 people_ = 0;
  MethodFrame frame_;
  MethodFrame* savedFrame_ = nullptr;
};

// Builds what ReadFieldOperand expects on entry: a value that owns nothing and carries only the
// wanted type and, for a fixed string, its declared length.
LangValue WantedType(UInt8 type, SInt16 declared = 0) {
  LangValue v;
  v.type = type;
  v.declaredLength = declared;
  return v;
}

TEST_F(FieldOperandTest, ReadsConvertByFieldTypeAndKeepTypes) {
  StoreEveryTypeRecord();
  const std::string a80(80, 'a'), t40(40, 't');
  // Reading a real into an integer kind cuts the fraction: 2.7 gives 2, where an assignment would
  // round. The wanted type counts only with keep set and only among related kinds, so an alpha
  // wanted as a real still reads as text, and a boolean stays a boolean. The subtable field and
  // the field numbers 0 and 13 read as undefined without an error.
  struct Case {
    SInt16 field;
    LangValue wanted;
    bool keep;
    std::string expected;
  } cases[] = {
      {kAlpha, WantedType(kFixedStringType, 20), true, "24:" + a80.substr(0, 20)},
      {kAlpha, WantedType(kFixedStringType, 20), false, "2:" + a80},
      {kAlpha, WantedType(kAlphaType), true, "0:" + a80},
      {kAlpha, WantedType(kRealType), true, "2:" + a80},
      {kReal, WantedType(kLongintType), true, "9:2"},
      {kReal, WantedType(kIntegerType), true, "8:2"},
      {kReal, WantedType(kLongintType), false, "1:2.7"},
      {kReal, WantedType(kTextType), true, "1:2.7"},
      {kInteger, WantedType(kLongintType), true, "9:-5"},
      {kInteger, WantedType(kLongintType), false, "1:-5"},
      {kLongint, WantedType(kIntegerType), true, "8:4464"},
      {kLongint, WantedType(kUndefinedType), true, "1:70000"},
      {kWide, WantedType(kInt64Type), true, "25:1099511627779"},
      {kWide, WantedType(kUndefinedType), false, "1:1099511627779"},
      {kText, WantedType(kFixedStringType, 20), true, "24:" + t40.substr(0, 20)},
      {kText, WantedType(kFixedStringType, 20), false, "2:" + t40},
      {kPicture, WantedType(kUndefinedType), false, "10:40000 bytes"},
      {kBlob, WantedType(kUndefinedType), true, "30:3 bytes"},
      {kDate, WantedType(kUndefinedType), false, "4:14/7/1999"},
      {kBoolean, WantedType(kIntegerType), true, "6:1"},
      {kTime, WantedType(kLongintType), true, "11:3600"},
      {kLines, WantedType(kLongintType), true, "5:"},
      {0, WantedType(kLongintType), true, "5:"},
      {13, WantedType(kLongintType), true, "5:"},
  };
  for (const Case& c : cases) {
    // The read overwrites the type and may attach a handle, so it works on a copy of the wanted
    // value, which is disposed at the end of the pass.
    LangValue v = c.wanted;
    EXPECT_EQ(ReadFieldOperand(&S(every_), &Current(every_), c.field, &v, c.keep), noErr);
    EXPECT_EQ(RenderOperand(v), c.expected) << "field " << c.field << " keep " << c.keep;
    DisposeValue(&v);
  }
}

TEST_F(FieldOperandTest, ReadCopiesAreTheValuesOwn) {
  StoreEveryTypeRecord();
  LangValue v;
  ASSERT_EQ(ReadFieldOperand(&S(every_), &Current(every_), kBlob, &v, false), noErr);
  FieldValue stored;
  // GetRecordFieldValue hands out the field's own handle, so `stored` is not disposed here. Its
  // text is looked at after the read value is freed, which would fail if both shared one handle.
  ASSERT_EQ(GetRecordFieldValue(S(every_), Current(every_), kBlob, &stored), noErr);
  EXPECT_NE(v.handle, stored.handle);
  DisposeValue(&v);
  EXPECT_EQ(test::HandleText(stored.handle), "xyz");
}

TEST_F(FieldOperandTest, FailedCopyLeavesNoHandleAndReportsTheError) {
  StoreEveryTypeRecord();
  // Armed only once the record is stored and loaded, so the allocation that fails is the text copy
  // made by the read.
  platform::sim::FailAllocationAfter(1);
  LangValue v;
  const CodeToken ref = OperandRef(every_, kText);
  EXPECT_EQ(EvalFieldOperand(ref, &v), memFullErr);
  EXPECT_EQ(v.type, kTextType);
  EXPECT_EQ(v.size, 0);
  EXPECT_EQ(v.handle, nullptr);
  EXPECT_EQ(shell::LanguageErrorCode(), memFullErr);
}

TEST_F(FieldOperandTest, UnloadedTableResolvesToFieldZeroAndReadsEmptyValues) {
  // No record of the table is current: reads give the type's empty value.
  struct Case {
    SInt16 field;
    std::string expected;
  } cases[] = {
      {kAlpha, "2:"},     {kReal, "1:0"},    {kText, "2:"},     {kPicture, "10:0 none"},
      {kDate, "4:0/0/0"}, {kBoolean, "6:0"}, {kLongint, "1:0"}, {kBlob, "30:0 none"},
  };
  for (const Case& c : cases) {
    TableStructure* descriptor = nullptr;
    RecordBuffer* record = nullptr;
    // Starts at -1 so that the 0 expected below must have been written by the call.
    SInt16 field = -1;
    EXPECT_EQ(
        ResolveFieldArgument(OperandRef(every_, c.field), &descriptor, &record, &field, nullptr),
        c.field);
    EXPECT_EQ(LastFieldNumber(), c.field);
    EXPECT_EQ(descriptor, &S(every_));
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(field, 0);
    LangValue v;
    // The value asks for no type and KeepFieldTypes is clear, so the empty longint comes back as
    // the real "1:0" and the empty alpha as the text "2:".
    EXPECT_EQ(EvalFieldOperand(OperandRef(every_, c.field), &v), noErr);
    EXPECT_EQ(RenderOperand(v), c.expected) << "field " << c.field;
    DisposeValue(&v);
  }
  // An assignment does nothing and makes no table state current.
  LangValue three = MakeLongint(3);
  AssignFieldArgument(OperandRef(every_, kLongint), &three);
  EXPECT_EQ(GetTableState(every_)->record, nullptr);
  EXPECT_EQ(GetTableState(every_)->modified, 0);
}

TEST_F(FieldOperandTest, ReferencesThatLeadNowhereResolveToNothing) {
  StoreEveryTypeRecord();
  CodeToken notAField;
  MakeLongConstantToken(&notAField, kConstLong, 7);
  CodeToken deepPath = OperandRef(every_, kLines, {kLineNotes});
  // Overwrites the path depth, a big-endian word at offset 6, with one more than the deepest path
  // allowed, while the token still carries a single path entry.
  platform::WriteBE16(deepPath.bytes + 6, UInt16(kMaxSubtableDepth + 1));
  const CodeToken cases[] = {
      notAField,
      OperandRef(every_, kAlpha, {1}),  // a path through a field that is not a
                                        // subtable
      OperandRef(300, 1),
      OperandRef(every_, 40),
      deepPath,
  };
  for (const CodeToken& ref : cases) {
    TableStructure* descriptor = nullptr;
    RecordBuffer* record = nullptr;
    SInt16 field = -1;
    ResolveFieldArgument(ref, &descriptor, &record, &field, nullptr);
    EXPECT_EQ(field, 0);
    LangValue v = WantedType(kLongintType);
    EXPECT_EQ(EvalFieldOperand(ref, &v), noErr);
    EXPECT_EQ(v.type, kUndefinedType);
    AssignFieldArgument(ref, &v);
  }
  // Assignments mark the table state before they convert, so even the undefined value assigned in
  // the loop would have left a 1 here had one of the references resolved.
  EXPECT_EQ(GetTableState(every_)->modified, 0);
}

// Every pair of AssignFieldArgument's table that matters, on a loaded
// record: what the field holds afterwards, read back with keep types set
// and the field's own kind wanted ("=" means unchanged).
TEST_F(FieldOperandTest, AssignFieldArgumentConvertsListedPairsOnly) {
  StoreEveryTypeRecord();
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and 59.5 gives 60. 70000.4 is first
  // rounded to 70000 and then narrowed to 4464. Some near pairs are not listed and must leave the
  // field alone: a boolean goes into an integer but not a longint, and an alpha value does not go
  // into an alpha field although texts and fixed strings do.
  struct Case {
    SInt16 field;
    // A function rather than a value, because a LangValue may own a handle: the value is made when
    // its case runs and disposed at the end of that pass.
    std::function<LangValue()> value;
    std::string expected;
  } cases[] = {
      {kLongint, [] { return MakeReal(2.5); }, "9:2"},
      {kLongint, [] { return MakeReal(3.5); }, "9:4"},
      {kLongint, [] { return MakeReal(-2.5); }, "9:-2"},
      {kInteger, [] { return MakeReal(70000.4); }, "8:4464"},
      {kInteger, [] { return MakeBoolean(true); }, "8:1"},
      {kInteger, [] { return MakeBoolean(false); }, "8:0"},
      {kLongint, [] { return MakeBoolean(true); }, "="},
      {kInteger, [] { return MakeLongint(70000); }, "8:4464"},
      {kLongint, [] { return MakeInteger(-5); }, "9:-5"},
      {kTime, [] { return MakeInteger(-5); }, "11:-5"},
      {kTime, [] { return MakeReal(59.5); }, "11:60"},
      {kReal, [] { return MakeLongint(60, kTimeType); }, "1:60"},
      {kReal, [] { return MakeInt64(SInt64(1) << 40); }, "1:1099511627776"},
      {kWide, [] { return MakeLongint(-7); }, "25:-7"},
      {kBoolean, [] { return MakeBoolean(false); }, "6:0"},
      {kBoolean, [] { return MakeLongint(0); }, "="},
      {kDate, [] { return MakeDate(1, 2, 2003); }, "4:1/2/2003"},
      {kAlpha, [] { return MakeText(std::string(120, 'x')); }, "0:" + std::string(80, 'x')},
      {kAlpha, [] { return MakeFixed(30, "fixed"); }, "0:fixed"},
      {kAlpha, [] { return test::MakeAlpha("alpha"); }, "="},
      {kText, [] { return MakeText("new text"); }, "2:new text"},
      {kText, [] { return MakeFixed(10, "short"); }, "2:short"},
      {kText, [] { return MakeText(""); }, "2:"},
      {kText, [] { return MakeLongint(4); }, "="},
      {kReal, [] { return MakeText("4"); }, "="},
      {kPicture, [] { return MakeData(kPictureType, "pict"); }, "10:4 bytes"},
      {kPicture, [] { return MakeData(kBlobType, "blob"); }, "="},
      {kBlob, [] { return MakeData(kBlobType, "blob!"); }, "30:5 bytes"},
      {kBlob, [] { return MakeData(kBlobType, ""); }, "30:0 none"},
      {kLongint, [] { return LangValue{}; }, "="},
      {kLongint,
       [] {
         return test::MakeLongintArray({1, 2});
       },
       "="},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(GotoRecord(0, every_), noErr);
    // Asking for the field's own type with keep set shows what is stored: a longint renders as
    // "9:" and not as the real "1:". The value read here, just before the assignment, is what "="
    // compares with, so such a case does not depend on what earlier ones left.
    LangValue before = WantedType(S(every_).Field(c.field).Type());
    ASSERT_EQ(ReadFieldOperand(&S(every_), &Current(every_), c.field, &before, true), noErr);
    LangValue value = c.value();
    AssignFieldArgument(OperandRef(every_, c.field), &value);
    LangValue after = WantedType(S(every_).Field(c.field).Type());
    ASSERT_EQ(ReadFieldOperand(&S(every_), &Current(every_), c.field, &after, true), noErr);
    const std::string expected = c.expected == "=" ? RenderOperand(before) : c.expected;
    EXPECT_EQ(RenderOperand(after), expected)
        << "field " << c.field << " value " << RenderOperand(value);
    // The marks come before the conversion, so an unlisted pair leaves them too.
    EXPECT_EQ(GetTableState(every_)->modified, 1) << "field " << c.field;
    EXPECT_TRUE(IsFieldChanged(Current(every_), c.field));
    // The change sets count bits from the low end of each byte: field 9 is byte 1, mask 2.
    EXPECT_NE(Current(every_).changes2[c.field / 8] & (1 << (c.field % 8)), 0);
    DisposeValue(&before);
    DisposeValue(&after);
    DisposeValue(&value);
  }
}

TEST_F(FieldOperandTest, AlphaAssignmentsCutToTheFieldsLength) {
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, people_), noErr);
  LangValue text = MakeText(std::string(120, 'n'));
  AssignFieldArgument(OperandRef(people_, 1), &text);
  FieldValue stored;
  ASSERT_EQ(GetRecordFieldValue(S(people_), Current(people_), 1, &stored), noErr);
  EXPECT_EQ(test::Str(stored.alpha), std::string(30, 'n'));
  DisposeValue(&text);

  // A double-byte character is never split at the cut.
  test::DoubleByteScriptScope doubleByte;
  // 29 single bytes and one two-byte character make 31 bytes. A plain cut at 30 would keep half of
  // that character, so the whole character has to go and 29 bytes remain.
  std::string chars(29, 'n');
  chars += "\x88\x9f";
  LangValue wide = MakeText(chars);
  AssignFieldArgument(OperandRef(people_, 1), &wide);
  ASSERT_EQ(GetRecordFieldValue(S(people_), Current(people_), 1, &stored), noErr);
  EXPECT_EQ(test::Str(stored.alpha), std::string(29, 'n'));
  DisposeValue(&wide);
}

TEST_F(FieldOperandTest, ReplacingPictureAndBlobDataFreesTheOldData) {
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, every_), noErr);
  LangValue blob = MakeData(kBlobType, "first");
  AssignFieldArgument(OperandRef(every_, kBlob), &blob);
  // Counted after the first assignment, when the field already holds one copy. Each further
  // assignment adds a copy and must free the one before it, so the count stays level.
  const SInt32 handles = platform::sim::LiveHandleCount();
  for (int i = 0; i < 3; ++i) AssignFieldArgument(OperandRef(every_, kBlob), &blob);
  EXPECT_EQ(platform::sim::LiveHandleCount(), handles);
  // The value keeps its own data; the field holds a copy.
  FieldValue stored;
  ASSERT_EQ(GetRecordFieldValue(S(every_), Current(every_), kBlob, &stored), noErr);
  EXPECT_NE(stored.handle, blob.handle);
  EXPECT_EQ(test::HandleText(stored.handle), "first");
  DisposeValue(&blob);
}

TEST_F(FieldOperandTest, StorePathAnswersWhatItDid) {
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, every_), noErr);
  RecordBuffer& record = Current(every_);
  LangValue text = MakeText("kept");
  ASSERT_EQ(StoreFieldValue(S(every_), record, kText, text, FieldConversion::kTextCopy), noErr);
  LangValue other = MakeText("other");
  // A conversion that does not fit the value or the field stores nothing.
  EXPECT_EQ(StoreFieldValue(S(every_), record, kText, other, FieldConversion::kNotListed),
            kFieldPairNotStored);
  EXPECT_EQ(StoreFieldValue(S(every_), record, kText, other, FieldConversion::kNumber),
            kFieldPairNotStored);
  EXPECT_EQ(StoreFieldValue(S(every_), record, kReal, other, FieldConversion::kTextCopy),
            kFieldPairNotStored);
  // A field number outside the structure gives the engine's own error, not kFieldPairNotStored,
  // which is kept for pairs that do not fit.
  EXPECT_EQ(StoreFieldValue(S(every_), record, 99, other, FieldConversion::kTextCopy),
            kErrFieldOutOfRange);
  // Without memory for the copy the field keeps its text.
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(StoreFieldValue(S(every_), record, kText, other, FieldConversion::kTextCopy),
            memFullErr);
  // Allocation must work again before the check, because reading the text back makes a copy too.
  platform::sim::FailAllocationAfter(0);
  LangValue v;
  ASSERT_EQ(ReadFieldOperand(&S(every_), &record, kText, &v, false), noErr);
  EXPECT_EQ(test::TextOf(v), "kept");
  DisposeValue(&v);
  DisposeValue(&text);
  DisposeValue(&other);
}

TEST_F(FieldOperandTest, ExactTypeStoreRefusesOtherTypes) {
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, every_), noErr);
  RecordBuffer& record = Current(every_);
  LangValue real = MakeReal(1.5);
  EXPECT_EQ(SetFieldValueExactType(&S(every_), &record, kReal, real), noErr);
  // AssignFieldArgument would round a real into a longint field; the exact-type store converts
  // nothing and refuses the pair.
  EXPECT_EQ(SetFieldValueExactType(&S(every_), &record, kLongint, real), kFieldPairNotStored);
  EXPECT_EQ(SetFieldValueExactType(&S(every_), nullptr, kReal, real), kFieldPairNotStored);
  LangValue v;
  ASSERT_EQ(ReadFieldOperand(&S(every_), &record, kReal, &v, false), noErr);
  EXPECT_EQ(RenderOperand(v), "1:1.5");
}

// A record of the every-type table with two lines, the second current, and
// a note under each line.
class SubtableOperandTest : public FieldOperandTest {
 protected:
  void SetUp() override {
    FieldOperandTest::SetUp();
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, every_), noErr);
    lines_ = S(every_).Subtable(kLines);
    for (const char* name : {"first", "second"}) {
      RecordBuffer* line = AddSubrecord(Current(every_), kLines);
      ASSERT_NE(line, nullptr);
      FieldValue v;
      Alpha(v, name);
      ASSERT_EQ(SetRecordFieldValue(*lines_, *line, kLineName, v), noErr);
      RecordBuffer* note = AddSubrecord(*line, kLineNotes);
      ASSERT_NE(note, nullptr);
      Handle text = test::NewTextHandle(std::string("note of ") + name);
      v.handle = text;
      ASSERT_EQ(SetRecordFieldValue(*lines_->Subtable(kLineNotes), *note, kNoteText, v), noErr);
      DisposeHandle(text);
      second_ = line;
    }
    ASSERT_NE(CurrentSubrecord(every_, kLines), nullptr);
    // Subtable states are indexed by field number less one. Making the second line current lets
    // the tests tell the current subrecord from the first one, which a wrong walk could reach
    // instead.
    GetTableState(every_)->subtables[kLines - 1].current = second_;
  }

  // KeepFieldTypes stays clear here, so the alpha line name comes back as a text, "2:second".
  std::string Read(const CodeToken& ref) {
    LangValue v;
    EXPECT_EQ(EvalFieldOperand(ref, &v), noErr);
    std::string s = RenderOperand(v);
    DisposeValue(&v);
    return s;
  }

  TableStructure* lines_ = nullptr;
  RecordBuffer* second_ = nullptr;
};

TEST_F(SubtableOperandTest, TableZeroResolvesInTheRunningMethodsSubtableContext) {
  frame_.defaultTable = lines_;
  EXPECT_EQ(Read(OperandRef(0, kLineName)), "2:second");
  EXPECT_EQ(Read(OperandRef(every_, kLines, {kLineName})), "2:second");
  EXPECT_EQ(Read(OperandRef(every_, kLines, {kLineNotes, kNoteText})), "2:note of second");
  // With the notes as context, table 0 must find the current note of the current line, two levels
  // below the main record.
  frame_.defaultTable = lines_->Subtable(kLineNotes);
  EXPECT_EQ(Read(OperandRef(0, kNoteText)), "2:note of second");

  // An assignment reaches the current subrecord, not the first.
  frame_.defaultTable = lines_;
  LangValue name = MakeText("renamed");
  AssignFieldArgument(OperandRef(0, kLineName), &name);
  DisposeValue(&name);
  FieldValue v;
  ASSERT_EQ(GetRecordFieldValue(*lines_, *second_, kLineName, &v), noErr);
  EXPECT_EQ(test::Str(v.alpha), "renamed");
  ASSERT_EQ(
      GetRecordFieldValue(*lines_, *Current(every_).subrecords[kLines - 1].first, kLineName, &v),
      noErr);
  EXPECT_EQ(test::Str(v.alpha), "first");

  // Without a context, table 0 names nothing.
  frame_.defaultTable = nullptr;
  EXPECT_EQ(Read(OperandRef(0, kLineName)), "5:");
}

TEST_F(SubtableOperandTest, StructureWalkNeedsNoRecord) {
  TableStructure* descriptor = nullptr;
  SInt16 field = 0;
  GetFieldArgumentStructure(OperandRef(every_, kLines, {kLineNotes, kNoteText}), &descriptor,
                            &field, nullptr);
  EXPECT_EQ(descriptor, lines_->Subtable(kLineNotes));
  EXPECT_EQ(field, kNoteText);
  // The structure walk has to give the same place with the record gone, since it follows
  // structures and not buffers.
  UnloadCurrentRecord(every_);
  GetFieldArgumentStructure(OperandRef(every_, kLines, {kLineName}), &descriptor, &field, nullptr);
  EXPECT_EQ(descriptor, lines_);
  EXPECT_EQ(field, kLineName);
  // Without a record the read gives the empty value of the subtable's field.
  EXPECT_EQ(Read(OperandRef(every_, kLines, {kLineName})), "2:");
}

}  // namespace
}  // namespace field_operand_test
