/*
 * Drives the field value selectors through the host's entry point: a test makes a record current,
 * fills a fresh parameter block, calls a selector and then checks both the block and the record
 * buffer behind it. Selectors called with a minus sign take the path of the program's own callers,
 * whose value travels in `variable`. Later tests hold the read without a block, and the reads
 * VEngine makes, to the same answers. The tests that go through VEngine install process-wide
 * hooks, which have to be cleared again so that the next test starts without them.
 */
#include "plugins/host/FieldValueSelectors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/records/RecordImage.h"
#include "framework/system/FieldReadHooks.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/HostVariable.h"
#include "framework/system/VEngine.h"
#include "platform/Extended80.h"
#include "platform/Memory.h"
#include "plugins/host/HostEntryPoint.h"
#include "plugins/host/RecordSelectorsTestSupport.h"

namespace plugins {
namespace {

using namespace recordtest;
using test::HostRecordFixture;

class FieldValueSelectorsTest : public HostRecordFixture {
 protected:
  // Record 2 current.
  void LoadPerson(SInt32 record = 2) {
    // Selecting alone leaves the table without a current record, a state several tests use as it
    // is; the move then loads one. The assertion returns from this helper only, so after a failed
    // load the calling test still runs on.
    Select(kPeople);
    ASSERT_EQ(GotoRecord(record, people_), noErr);
  }
  HostParamBlock Block(SInt16 field) {
    HostParamBlock b;
    b.tableNumber = people_;
    b.fieldNumber = field;
    return b;
  }
  static double RealOf(const HostParamBlock& b) { return x80tod(&b.real.extended); }
  static void PutReal(HostParamBlock& b, double v) { dtox80(&v, &b.real.extended); }
  // The handle holds exactly the given bytes, without a terminator, and an empty string gives a
  // handle of size 0. Who frees it depends on the call it is passed to: 18 uses it up, 27 and -18
  // leave it with the caller.
  static Handle HandleOf(const std::string& bytes) {
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    return h;
  }
  // A null handle reads as "-", so that it can't be mistaken for an empty one, which reads as "".
  static std::string BytesOf(Handle h) {
    return h ? std::string(*h, size_t(GetHandleSize(h))) : std::string("-");
  }
  // Looks into the record buffer directly, past the selectors, so tests can compare handle
  // identity and not just content. Field numbers start at 1 and the array at 0.
  Handle FieldHandle(SInt16 field) { return People().record->large[size_t(field - 1)]; }
  // The current record's image as 26 gives it; the caller frees it.
  Handle Image() {
    HostParamBlock b;
    b.tableNumber = people_;
    EXPECT_EQ(Call(26, b), 0);
    return static_cast<Handle>(b.handleOrPtr);
  }
};

// The fixture derives a person's values from the record number, so record 3 holds "P3", 3.5, a
// date in 2003, longint 30 and time 180. A wrong record or slot therefore shows up as a wrong
// number.
TEST_F(FieldValueSelectorsTest, ReadsEveryFixedTypeFromItsSlot) {
  LoadPerson(3);
  struct Case {
    SInt16 field;
    UInt8 type;
  };
  for (const Case c :
       {Case{kAlpha, kFieldAlpha}, Case{kReal, kFieldReal}, Case{kDate, kFieldDate},
        Case{kBoolean, kFieldBoolean}, Case{kInteger, kFieldInteger}, Case{kLongint, kFieldLongint},
        Case{kTime, kFieldTime}, Case{kWide, kFieldInteger64}}) {
    SCOPED_TRACE(c.field);
    HostParamBlock b = Block(c.field);
    EXPECT_EQ(Call(17, b), 0);
    // The type comes back in the first long, which tells the caller which slot of the block to
    // read.
    EXPECT_EQ(b.longs[0], c.type);
    switch (c.type) {
      case kFieldAlpha:
        EXPECT_EQ(std::string(reinterpret_cast<char*>(b.text2 + 1), b.text2[0]), "P3");
        break;
      case kFieldReal: EXPECT_EQ(RealOf(b), 3.5); break;
      case kFieldDate:
        EXPECT_EQ(b.date.day, 1);
        EXPECT_EQ(b.date.month, 1);
        EXPECT_EQ(b.date.year, 2003);
        break;
      case kFieldBoolean: EXPECT_EQ(b.shortArgument, 1); break;
      case kFieldInteger: EXPECT_EQ(b.shortArgument, 3); break;
      case kFieldLongint: EXPECT_EQ(SInt32(b.pointer), 30); break;
      case kFieldTime: EXPECT_EQ(SInt32(b.pointer), 180); break;
      // Both 32-bit halves are 3, so a value cut to its low half would read 3 and fail here.
      case kFieldInteger64: EXPECT_EQ(b.int64.value, (SInt64(3) << 32) + 3); break;
    }
  }
}

// Each write marks its own field, and the values must survive a save and a fresh load of the
// record. The values are picked to show loss: negative numbers for the sign, and a wide integer
// whose low 32 bits are all zero.
TEST_F(FieldValueSelectorsTest, WritesEveryFixedTypeAndMarksItModified) {
  LoadPerson();
  HostParamBlock b = Block(kReal);
  PutReal(b, -2.25);
  EXPECT_EQ(Call(18, b), 0);
  EXPECT_EQ(b.longs[0], kFieldReal);
  b = Block(kDate);
  b.date = {24, 12, 1999};
  EXPECT_EQ(Call(18, b), 0);
  b = Block(kBoolean);
  // Any non-zero value counts as true: the 7 written here reads back as 1 further down.
  b.shortArgument = 7;
  EXPECT_EQ(Call(18, b), 0);
  b = Block(kInteger);
  b.shortArgument = -5;
  EXPECT_EQ(Call(18, b), 0);
  b = Block(kLongint);
  b.pointer = -123456;
  EXPECT_EQ(Call(18, b), 0);
  b = Block(kWide);
  b.int64.value = SInt64(1) << 40;
  EXPECT_EQ(Call(18, b), 0);
  // An alpha value longer than the field: the caller's length byte is cut too.
  b = Block(kAlpha);
  // The field holds 20 characters. Of these 30 the first 20 are stored, and the length byte in the
  // caller's block drops from 30 to 20.
  const std::string longName(30, 'n');
  b.text2[0] = UInt8(longName.size());
  std::memcpy(b.text2 + 1, longName.data(), longName.size());
  EXPECT_EQ(Call(18, b), 0);
  EXPECT_EQ(b.text2[0], 20);

  for (SInt16 f : {kAlpha, kReal, kDate, kBoolean, kInteger, kLongint, kWide})
    EXPECT_TRUE(IsFieldChanged(*People().record, f)) << f;
  // Time is the one fixed type not written above, so its mark must still be off: marks are kept
  // per field, not per record.
  EXPECT_FALSE(IsFieldChanged(*People().record, kTime));
  // Selector 2 saves the record. Moving to record 2 again loads it afresh, so the checks below see
  // stored values and not what was left in the buffer.
  HostParamBlock save;
  save.tableNumber = people_;
  EXPECT_EQ(Call(2, save), 0);
  ASSERT_EQ(GotoRecord(2, people_), noErr);
  FieldValue v;
  ASSERT_EQ(GetRecordFieldValue(Structure(), *People().record, kReal, &v), noErr);
  EXPECT_EQ(v.real, -2.25);
  b = Block(kDate);
  EXPECT_EQ(Call(17, b), 0);
  EXPECT_EQ(b.date.year, 1999);
  b = Block(kBoolean);
  EXPECT_EQ(Call(17, b), 0);
  EXPECT_EQ(b.shortArgument, 1);
  b = Block(kInteger);
  EXPECT_EQ(Call(17, b), 0);
  EXPECT_EQ(b.shortArgument, -5);
  EXPECT_EQ(CurrentLongint(people_, kLongint), -123456);
  b = Block(kWide);
  EXPECT_EQ(Call(17, b), 0);
  EXPECT_EQ(b.int64.value, SInt64(1) << 40);
  b = Block(kAlpha);
  EXPECT_EQ(Call(17, b), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.text2 + 1), b.text2[0]), std::string(20, 'n'));
}

// Ownership is the point here. After a successful 18 the caller must not free the handle it gave,
// whether the record copied it (text) or kept it (picture, BLOB), which is why nothing is disposed
// in this test.
TEST_F(FieldValueSelectorsTest, LargeValuesTravelAsHandles) {
  LoadPerson();
  // A text is copied into a handle of the record's; the caller's is used up.
  HostParamBlock b = Block(kText);
  Handle given = HandleOf("hello");
  b.textLength = 5;
  b.textPointer = given;
  EXPECT_EQ(Call(18, b), 0);
  EXPECT_EQ(b.longs[0], kFieldText);
  EXPECT_EQ(b.textPointer, FieldHandle(kText));
  EXPECT_EQ(b.handleOrPtr, FieldHandle(kText));
  EXPECT_EQ(BytesOf(FieldHandle(kText)), "hello");
  // A picture or BLOB handle becomes the record's itself.
  for (SInt16 f : {kPicture, kBlob}) {
    b = Block(f);
    // "data" and a two-digit field number make six bytes, the size given below and read back for
    // the BLOB.
    Handle data = HandleOf("data" + std::to_string(f));
    b.textLength = 6;
    b.textPointer = data;
    EXPECT_EQ(Call(18, b), 0);
    EXPECT_EQ(FieldHandle(f), data);
  }
  // Reading hands the record's own handle with its size.
  b = Block(kBlob);
  EXPECT_EQ(Call(17, b), 0);
  EXPECT_EQ(b.textPointer, FieldHandle(kBlob));
  EXPECT_EQ(b.textLength, 6);
  // Over 32,767 bytes the size reads -1.
  b = Block(kBlob);
  // No `textLength` is given for this write. The later read takes the size from the record's
  // handle: 40,000 is above 32,767 and so doesn't fit the short, hence -1.
  b.textPointer = HandleOf(std::string(40000, 'z'));
  EXPECT_EQ(Call(18, b), 0);
  b = Block(kBlob);
  EXPECT_EQ(Call(17, b), 0);
  EXPECT_EQ(b.textLength, -1);
  // No data: size 0 and no handle.
  LoadPerson(1);
  b = Block(kText);
  // A stale size is put in first, so the 0 expected below must have been written by the service.
  b.textLength = 9;
  EXPECT_EQ(Call(17, b), 0);
  EXPECT_EQ(b.textLength, 0);
}

// A failing call must leave the block's value slots and the record as they were. Each case runs
// for reading and writing, with 77 and 55 planted in the block as markers.
TEST_F(FieldValueSelectorsTest, FailuresTouchNoSlot) {
  struct Case {
    SInt16 table, field;
    bool loaded;
    SInt16 error;
  };
  // Table 1 stands for the fixture's own table, whose real number is filled in below. Fields 0 and
  // 13 lie just outside its range, and the last case selects the table without loading a record.
  const Case cases[] = {
      {0, kLongint, true, 4001},  // table 0 without a field array
      {99, kLongint, true, 4001}, {1, 0, true, 4003},
      {1, 13, true, 4003},        {1, kLongint, false, 4004},
  };
  for (const Case& c : cases) {
    for (SInt32 selector : {17, 18}) {
      SCOPED_TRACE(testing::Message() << selector << " table " << c.table << " field " << c.field);
      if (c.loaded)
        LoadPerson();
      else
        Select(kPeople);
      HostParamBlock b = Block(c.field);
      b.tableNumber = c.table == 1 ? people_ : c.table;
      b.longs[0] = 77;
      // For 18 this is also the value that would be stored, so a longint still at 20 proves that
      // the refused write never reached record 2.
      b.pointer = 55;
      EXPECT_EQ(Call(selector, b), c.error);
      EXPECT_EQ(b.longs[0], 77);
      EXPECT_EQ(SInt32(b.pointer), 55);
      if (c.loaded) {
        EXPECT_EQ(CurrentLongint(people_, kLongint), 20);
      }
    }
  }
  // A subtable named by its field array has no current record of its own.
  LoadPerson();
  HostParamBlock b = Block(kLineCount);
  b.tableNumber = 0;
  b.handleOrPtr = Structure().Subtable(kLines);
  EXPECT_EQ(Call(17, b), 4004);
  // The subtable still has no current record, yet the answer is 4003 and not 4004: the field
  // number is checked before the record.
  b.fieldNumber = 4;
  EXPECT_EQ(Call(17, b), 4003);
  // An address that is no field array of the structure is not read.
  Handle notFields = NewHandleClear(64);
  b.handleOrPtr = notFields;
  b.fieldNumber = kLineCount;
  EXPECT_EQ(Call(17, b), 4001);
  EXPECT_EQ(Call(18, b), 4001);
  DisposeHandle(notFields);
}

// Three lines are added with the values 100, 200 and 300, so the value read tells which subrecord
// was reached. The lines live in the loaded record's buffer and needn't be saved to be counted or
// read.
TEST_F(FieldValueSelectorsTest, Subrecords) {
  LoadPerson();
  for (SInt32 n = 1; n <= 3; ++n) {
    RecordBuffer* sub = AddSubrecord(*People().record, kLines);
    ASSERT_NE(sub, nullptr);
    FieldValue v;
    v.longValue = 100 * n;
    ASSERT_EQ(SetRecordFieldValue(*sub->structure, *sub, kLineCount, v), noErr);
  }
  HostParamBlock b = Block(kLines);
  EXPECT_EQ(Call(36, b), 0);
  EXPECT_EQ(b.longs[0], 3);
  b = Block(kLongint);  // not a subtable field
  EXPECT_EQ(Call(36, b), 0);
  EXPECT_EQ(b.longs[0], 0);

  struct Case {
    SInt32 n;
    SInt32 subfield;
    SInt32 type;
    SInt32 value;
  };
  // A subrecord number below 1 means the first, so -4 reads 100, while 4 is past the end and does
  // not fall back to the last. With no such subrecord or subfield the error word is still 0; the
  // caller can tell only by the 5 in the first long, and `pointer` keeps its 55.
  for (const Case c :
       {Case{-4, kLineCount, kFieldLongint, 100}, Case{1, kLineCount, kFieldLongint, 100},
        Case{3, kLineCount, kFieldLongint, 300}, Case{4, kLineCount, 5, 55}, Case{2, 0, 5, 55},
        Case{2, 4, 5, 55}}) {
    SCOPED_TRACE(testing::Message() << c.n << " " << c.subfield);
    b = Block(kLines);
    // The first long works both ways: it carries the subfield number in and the type out, so it
    // has to be set again before every call.
    b.longs[0] = c.subfield;
    b.longs[1] = c.n;
    b.pointer = 55;
    EXPECT_EQ(Call(559, b), 0);
    EXPECT_EQ(b.longs[0], c.type);
    EXPECT_EQ(SInt32(b.pointer), c.value);
  }
  // Without a current record there are none.
  UnloadCurrentRecord(people_);
  b = Block(kLines);
  EXPECT_EQ(Call(36, b), 0);
  EXPECT_EQ(b.longs[0], 0);
}

TEST_F(FieldValueSelectorsTest, RecordImagesGoOutAndComeBackInEitherByteOrder) {
  // No current record: no image.
  Select(kPeople);
  HostParamBlock none;
  none.tableNumber = people_;
  // Any address that isn't null will do: the service must overwrite it with null, not merely leave
  // the slot alone.
  none.handleOrPtr = &none;
  EXPECT_EQ(Call(26, none), 0);
  EXPECT_EQ(none.handleOrPtr, nullptr);

  LoadPerson(3);
  Handle image = Image();
  ASSERT_NE(image, nullptr);
  Handle foreign = nullptr;
  DuplicateHandleNilSafe(image, &foreign);
  ASSERT_EQ(SwapRecordBytes(*foreign, SInt32(GetHandleSize(foreign)), kSwapToForeign), noErr);
  for (Handle h : {image, foreign}) {
    // Record 1 is loaded afresh for each image, so the second pass can't succeed on what the first
    // left behind. The image of record 3 replaces the values (longint 10 becomes 30) but not the
    // position, which stays at record 1.
    LoadPerson(1);
    HostParamBlock b;
    b.tableNumber = people_;
    b.handleOrPtr = h;
    EXPECT_EQ(Call(27, b), 0);
    EXPECT_EQ(People().currentRecord, 1);
    EXPECT_EQ(CurrentLongint(people_, kLongint), 30);
    EXPECT_TRUE(IsFieldChanged(*People().record, kTime));
  }
  // The caller's handle stays as it was given.
  EXPECT_EQ(static_cast<UInt8>((*foreign)[0]), 1);
  EXPECT_EQ(static_cast<UInt8>((*foreign)[1]), 0);

  // Without a current record a new one is made, every field counted as changed.
  Select(kPeople);
  HostParamBlock b;
  b.tableNumber = people_;
  b.handleOrPtr = image;
  EXPECT_EQ(Call(27, b), 0);
  EXPECT_EQ(People().currentRecord, kNewCurrentRecord);
  // The loop stops before the subtable field, which is not checked for a mark.
  for (SInt16 f = 1; f < kLines; ++f) EXPECT_TRUE(IsFieldChanged(*People().record, f)) << f;
  EXPECT_EQ(CurrentLongint(people_, kLongint), 30);
  DisposeHandle(image);
  DisposeHandle(foreign);
}

// A refused image must leave nothing half applied. With a record loaded, its number, value and
// change marks stay; without one, no new record may remain from the attempt.
TEST_F(FieldValueSelectorsTest, ADamagedImageAnswers10502AndKeepsTheRecord) {
  LoadPerson(3);
  Handle image = Image();
  const std::string good = BytesOf(image);
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string longCount = good;
  // Only this one byte of the count differs from the good image; the length stays right, so a
  // check of the size alone would not catch it.
  longCount[4] = char(0x7F);  // more fields than the image holds
  std::string badOffset = good;
  badOffset[kRecordImageHeaderSize + 2] = char(0xFF);
  badOffset[kRecordImageHeaderSize + 3] = char(0xF0);
  const Case cases[] = {
      {"cut short", good.substr(0, good.size() / 2)},
      {"only a header", good.substr(0, 6)},
      {"empty", ""},
      {"field count", longCount},
      {"value offset", badOffset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool loaded : {true, false}) {
      if (loaded)
        LoadPerson(1);
      else
        Select(kPeople);
      Handle h = HandleOf(c.bytes);
      HostParamBlock b;
      b.tableNumber = people_;
      b.handleOrPtr = h;
      EXPECT_EQ(Call(27, b), -10502);
      // The image stays the caller's on failure too, with its bytes untouched, so it is disposed
      // below.
      EXPECT_EQ(BytesOf(h), c.bytes);
      if (loaded) {
        EXPECT_EQ(People().currentRecord, 1);
        EXPECT_EQ(CurrentLongint(people_, kLongint), 10);
        EXPECT_FALSE(HasModifiedFields(*People().record));
      } else {
        EXPECT_EQ(People().loaded, 0);
      }
      DisposeHandle(h);
    }
  }
  DisposeHandle(image);
  // A null handle does nothing.
  LoadPerson(1);
  HostParamBlock b;
  b.tableNumber = people_;
  EXPECT_EQ(Call(27, b), 0);
  EXPECT_FALSE(HasModifiedFields(*People().record));
}

// With -17 and -18 the variable's type says which member holds the value. A variable's handle is
// treated differently in each direction: -17 lends the record's own, which the caller must not
// free, while -18 copies the caller's.
TEST_F(FieldValueSelectorsTest, TheProgramsOwnCallersUseTheVariableRecord) {
  LoadPerson(4);
  HostParamBlock b = Block(kReal);
  EXPECT_EQ(Call(-17, b), 0);
  EXPECT_EQ(b.variable.type, kHostTypeReal);
  EXPECT_EQ(b.variable.real, 4.5);
  b = Block(kAlpha);
  EXPECT_EQ(Call(-17, b), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.variable.string + 1), b.variable.string[0]),
            "P4");

  b = Block(kLongint);
  b.variable.type = kHostTypeLongint;
  b.variable.number = 4242;
  EXPECT_EQ(Call(-18, b), 0);
  EXPECT_EQ(CurrentLongint(people_, kLongint), 4242);
  // A BLOB is copied: the caller keeps and frees its own handle.
  b = Block(kBlob);
  b.variable.type = kHostTypeBlob;
  b.variable.handle = HandleOf("blob");
  b.variable.length = 4;
  EXPECT_EQ(Call(-18, b), 0);
  EXPECT_NE(FieldHandle(kBlob), b.variable.handle);
  EXPECT_EQ(BytesOf(FieldHandle(kBlob)), "blob");
  DisposeHostVariable(&b.variable);
  b = Block(kText);
  EXPECT_EQ(StoreHostText(&b.variable, reinterpret_cast<const UInt8*>("text"), 4), noErr);
  b.variable.type = kHostTypeText;
  EXPECT_EQ(Call(-18, b), 0);
  EXPECT_EQ(BytesOf(FieldHandle(kText)), "text");
  DisposeHostVariable(&b.variable);
}

// The field read the framework makes without a block answers what the
// block call answers the program's own callers, field by field, including
// the handles (the record's own) and the error words.
TEST_F(FieldValueSelectorsTest, TheReadWithoutABlockAnswersAsTheBlockCall) {
  LoadPerson(3);
  // The record is given a text first, so that the comparison of handles below meets a real one and
  // not just null against null.
  HostParamBlock text = Block(kText);
  text.variable.type = kHostTypeText;
  ASSERT_EQ(StoreHostText(&text.variable, reinterpret_cast<const UInt8*>("notes"), 5), noErr);
  ASSERT_EQ(Call(-18, text), 0);
  DisposeHostVariable(&text.variable);
  // This relies on the field numbers running without a gap from the alpha to the BLOB field, with
  // the subtable field after them.
  for (SInt16 field = kAlpha; field <= kBlob; ++field) {
    SCOPED_TRACE(field);
    HostParamBlock b = Block(field);
    ASSERT_EQ(Call(-17, b), 0);
    HostVariable direct;
    ASSERT_EQ(ReadFieldForProgram(people_, field, &direct), 0);
    EXPECT_EQ(direct.type, b.variable.type);
    EXPECT_EQ(direct.number, b.variable.number);
    EXPECT_EQ(direct.real, b.variable.real);
    EXPECT_EQ(direct.boolean, b.variable.boolean);
    EXPECT_EQ(direct.day, b.variable.day);
    EXPECT_EQ(direct.month, b.variable.month);
    EXPECT_EQ(direct.year, b.variable.year);
    // The whole buffer is compared, not just the part the length byte covers, so both paths must
    // also agree on the bytes after the string.
    EXPECT_EQ(std::memcmp(direct.string, b.variable.string, sizeof direct.string), 0);
    EXPECT_EQ(direct.handle, b.variable.handle);
    EXPECT_EQ(direct.length, b.variable.length);
  }
  EXPECT_NE(FieldHandle(kText), nullptr);

  struct Case {
    SInt16 table, field;
    SInt16 error;
  } cases[] = {{99, kAlpha, 4001}, {0, kAlpha, 4001}, {people_, 40, 4003}, {people_, 0, 4003}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table * 100 + c.field);
    HostParamBlock b = Block(c.field);
    b.tableNumber = c.table;
    EXPECT_EQ(Call(-17, b), c.error);
    HostVariable direct;
    EXPECT_EQ(ReadFieldForProgram(c.table, c.field, &direct), c.error);
    // On an error the variable keeps the undefined type it started with, so a caller can't take it
    // for a value.
    EXPECT_EQ(direct.type, kHostTypeUndefined);
  }
  UnloadCurrentRecord(people_);
  HostVariable none;
  EXPECT_EQ(ReadFieldForProgram(people_, kAlpha, &none), 4004);
}

// A field read reaches the services without a block only while the entry
// point it came with is the framework's host: a scripted host put in its
// place sees every read.
TEST_F(FieldValueSelectorsTest, TheFrameworkReadsWithoutABlockOnlyThroughItsOwnEntryPoint) {
  LoadPerson(2);
  // Static, because a lambda with captures couldn't be turned into the plain function pointer the
  // hook takes. It is zeroed separately since it would keep its count if the test ran again in the
  // same process.
  static int scriptedReads;
  scriptedReads = 0;
  CurrentFieldReadHooks().readFieldForProgram = ReadFieldForProgram;
  CurrentFieldReadHooks().readFieldHost = HostEntryPoint;
  HostHooks().hostCallback = HostEntryPoint;
  VEngine engine;
  std::unique_ptr<VValue> direct(engine.GetFieldValue(people_, kReal, 0));
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(direct->GetReal(), 2.5);
  EXPECT_EQ(engine.GetFieldValue(people_, 40, 0), nullptr);
  // This forwards to the same entry point but has another address, and that difference alone must
  // send the read through the block call: one read, one count of -17.
  HostHooks().hostCallback = [](int32_t selector, HostParamBlock* block) {
    if (selector == -17) ++scriptedReads;
    HostEntryPoint(selector, block);
  };
  std::unique_ptr<VValue> scripted(engine.GetFieldValue(people_, kReal, 0));
  ASSERT_NE(scripted, nullptr);
  EXPECT_EQ(scripted->GetReal(), 2.5);
  EXPECT_EQ(scriptedReads, 1);
  HostHooks().hostCallback = nullptr;
  CurrentFieldReadHooks().readFieldForProgram = nullptr;
  CurrentFieldReadHooks().readFieldHost = nullptr;
}

}  // namespace
}  // namespace plugins

namespace plugins {
namespace {

// The framework's own caller of the record services gets its answers here.
class VEngineOverRecordSelectorsTest : public test::HostRecordFixture {
 protected:
  // The host hook goes in after the fixture is up and comes out before it is torn down, so it is
  // set only while the records behind it exist.
  void SetUp() override {
    HostRecordFixture::SetUp();
    HostHooks().hostCallback = HostEntryPoint;
  }
  void TearDown() override {
    HostHooks().hostCallback = nullptr;
    HostRecordFixture::TearDown();
  }
};

TEST_F(VEngineOverRecordSelectorsTest, MovesReadsAndCounts) {
  using namespace recordtest;
  Select(kPeople);
  VEngine engine;
  EXPECT_EQ(engine.CountSelectedRecords(people_), kPeople);
  EXPECT_EQ(engine.GotoSelectedRecord(people_, 3, 0, 0), 0);
  // Positions in the selection count from 1 and record numbers from 0, so position 3 is record 2,
  // whose longint is 20.
  EXPECT_EQ(People().currentRecord, 2);
  // Position 9 is past the end. The refused move leaves record 2 current, as the read of 20 below
  // shows.
  EXPECT_EQ(engine.GotoSelectedRecord(people_, 9, 0, 0), 4002);
  std::unique_ptr<VValue> count(engine.GetFieldValue(people_, kLongint, 0));
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->GetLong(), 20);
  std::unique_ptr<VValue> name(engine.GetFieldValue(people_, kAlpha, 0));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(engine.GetFieldValue(people_, 40, 0), nullptr);

  for (SInt32 n = 1; n <= 2; ++n) {
    RecordBuffer* sub = AddSubrecord(*People().record, kLines);
    FieldValue v;
    v.longValue = 100 * n;
    ASSERT_EQ(SetRecordFieldValue(*sub->structure, *sub, kLineCount, v), noErr);
  }
  EXPECT_EQ(engine.CountSubrecords(people_, kLines), 2);
  std::unique_ptr<VValue> second(
      engine.GetSubrecordFieldValue(people_, kLines, kLineCount, 2, false));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetLong(), 200);
  EXPECT_EQ(engine.SaveCurrentRecord(people_), 0);
  // For an unknown table the count simply answers 0, with no sign of an error, whereas the save
  // hands back the error word.
  EXPECT_EQ(engine.CountSelectedRecords(99), 0);
  EXPECT_EQ(engine.SaveCurrentRecord(99), 4001);
}

}  // namespace
}  // namespace plugins
