// Statements that assign fields of current records: the statement's own table
// of value and field types, character and byte indexes, and the marks that
// stay after an error.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/records/RecordStoreTestSupport.h"
#include "engine/data/records/RecordTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/MethodFrame.h"
#include "language/core/Statements.h"
#include "language/core/VQ7Variables.h"
#include "language/core/ValueOperators.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"
#include "shell/TaskUser.h"

namespace language::statement_fields_test {
namespace {

using test::LineBuilder;
using namespace recordtest;

// Installed as the process number hook, so the engine is told that process 1 is running.
SInt16 StatementFieldsProcess() { return 1; }

// A loaded record of every field type (alpha of 20) in table 1.
class StatementFieldsTest : public RecordStoreTest {
 protected:
  // Fills a new record, saves it and loads it again. The saved copy is the baseline that the cases
  // return to with GotoRecord(0), so their expected values rest on what is stored here.
  void SetUp() override {
    RecordStoreTest::SetUp();
    YieldHooks().processNumber = StatementFieldsProcess;
    process_.mayInteract = 0;
    platform::gProcessGlobals.processContext = &process_;
    table_ = AddTable(EveryTypeTable(0));
    // Put writes through the table state's record, so a new record has to be current before the
    // first Put.
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    Put(kAlpha, [](FieldValue& v) { SetAlphaValue(v, "abcdef"); });
    Handle text = test::NewTextHandle("hello");
    Put(kText, [&](FieldValue& v) { v.handle = text; });
    DisposeHandle(text);
    Put(kInteger, [](FieldValue& v) { v.word = -5; });
    Put(kLongint, [](FieldValue& v) { v.longValue = 77; });
    Put(kBlob, [](FieldValue& v) {
      v.handle = test::NewTextHandle("xyz");
      // A BLOB value carries its byte count beside the handle; "xyz" has 3.
      v.size = 3;
    });
    ASSERT_EQ(SaveNewRecord(table_), noErr);
    ASSERT_EQ(GotoRecord(0, table_), noErr);
    CurrentMethodFrame() = &frame_;
    shell::LanguageErrorCode() = 0;
  }
  // The frame and process pointers lead to members of this fixture, so they are cleared before the
  // fixture goes away.
  void TearDown() override {
    CurrentMethodFrame() = nullptr;
    platform::gProcessGlobals.processContext = nullptr;
    shell::LanguageErrorCode() = 0;
    RecordStoreTest::TearDown();
    engine_base::ResetForTests();
    language::ResetForTests();
  }
  // Builds a length-prefixed string: "abcdef" becomes a 6 followed by six characters, with no
  // terminator. The text must fit the array and a one-byte length.
  static void SetAlphaValue(FieldValue& v, const std::string& s) {
    v.alpha[0] = UInt8(s.size());
    std::memcpy(v.alpha + 1, s.data(), s.size());
  }
  const TableStructure& S() { return *OpenTableStructures().Structure(table_); }
  RecordBuffer& Current() { return *GetTableState(table_)->record; }
  void Put(SInt16 field, const std::function<void(FieldValue&)>& fill) {
    FieldValue v;
    fill(v);
    ASSERT_EQ(SetRecordFieldValue(S(), Current(), field, v), noErr);
  }
  // Uses EXPECT rather than ASSERT because a fatal assertion can only stand in a function that
  // returns void.
  FieldValue Read(SInt16 field) {
    FieldValue v;
    EXPECT_EQ(GetRecordFieldValue(S(), Current(), field, &v), noErr);
    return v;
  }
  // The field as text: alpha and text characters, numbers in decimal.
  std::string Shown(SInt16 field) {
    // Reals come out of std::to_string with six decimals, so 1.5 reads "1.500000". A field type
    // not listed gives "?", which fails the comparison visibly.
    const FieldValue v = Read(field);
    switch (field) {
      case kAlpha: return std::string(reinterpret_cast<const char*>(v.alpha + 1), v.alpha[0]);
      case kText:
      case kBlob: return test::HandleText(v.handle);
      case kInteger:
      case kBoolean: return std::to_string(v.word);
      case kLongint:
      case kTime: return std::to_string(v.longValue);
      case kWide: return std::to_string(v.wide);
      case kReal: return std::to_string(v.real);
      default: return "?";
    }
  }
  // The result value is dropped: a test judges the statement by the language error code and by the
  // field afterwards. The fourth argument is true for these statements, and false where the last
  // test only reads a value.
  void Run(LineBuilder& line) {
    LangValue result;
    ExecuteCode(nullptr, nullptr, line.Get(), true, &result, table_, 0, nullptr, 0, nullptr,
                nullptr);
  }

  shell::taskuser process_;
  MethodFrame frame_;
  SInt16 table_ = 0;
};

TEST_F(StatementFieldsTest, ValueAndFieldTypes) {
  struct Case {
    const char* what;
    SInt16 field;
    // Appends the right side of the assignment to a line that already holds the field and the
    // assignment sign.
    std::function<void(LineBuilder&)> value;
    std::string expected;
    SInt16 error;
  };
  // A refused case expects the value stored by SetUp, -5 or 77. Keeping the low 16 bits of 70000
  // gives 70000 - 65536 = 4464. Booleans are made by comparing 1 with 1 or 2, and the 30 letters
  // for the alpha field are cut to its 20.
  const Case cases[] = {
      {"longint into integer keeps the low 16 bits", kInteger,
       [](LineBuilder& b) { b.Long(70000); }, "4464", 0},
      {"real into integer rounds", kInteger, [](LineBuilder& b) { b.Real(3.6); }, "4", 0},
      {"time into integer is refused", kInteger, [](LineBuilder& b) { b.Time(3600); }, "-5",
       kErrValueNotForField},
      {"true into integer", kInteger, [](LineBuilder& b) { b.Long(1).Op(kOpEqual).Long(1); }, "1",
       0},
      {"false into integer", kInteger, [](LineBuilder& b) { b.Long(1).Op(kOpEqual).Long(2); }, "0",
       0},
      {"boolean into longint is refused", kLongint,
       [](LineBuilder& b) { b.Long(1).Op(kOpEqual).Long(1); }, "77", kErrValueNotForField},
      {"8-byte integer into longint converts", kLongint, [](LineBuilder& b) { b.Int64(123456); },
       "123456", 0},
      {"longint into 8-byte integer converts", kWide, [](LineBuilder& b) { b.Long(-9); }, "-9", 0},
      {"text into alpha is cut to its length", kAlpha,
       [](LineBuilder& b) { b.Text(std::string(30, 'q')); }, std::string(20, 'q'), 0},
      {"text into text", kText, [](LineBuilder& b) { b.Text("bye"); }, "bye", 0},
      {"text into longint is refused", kLongint, [](LineBuilder& b) { b.Text("5"); }, "77",
       kErrValueNotForField},
      {"date into integer is refused", kInteger, [](LineBuilder& b) { b.Date(1, 2, 2003); }, "-5",
       kErrValueNotForField},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A refused case leaves its error code set, which the next case would otherwise report as its
    // own.
    shell::LanguageErrorCode() = 0;
    ASSERT_EQ(GotoRecord(0, table_), noErr);  // the stored record again
    // With the marks cleared, a mark found after the run can only come from this assignment.
    ClearFieldChangeBits(S(), Current());
    LineBuilder line;
    line.Field(table_, c.field).Assign();
    c.value(line);
    Run(line);
    EXPECT_EQ(shell::LanguageErrorCode(), c.error);
    EXPECT_EQ(Shown(c.field), c.expected);
    // Marked before the conversion: also after a refusal.
    EXPECT_TRUE(IsFieldChanged(Current(), c.field));
    EXPECT_TRUE(GetTableState(table_)->modified);
    // Gives up the changed record without saving it, so the next case starts from the stored
    // values and not from this result.
    UnloadCurrentRecord(table_);
  }
}

// Character indexes into alpha and text fields and byte indexes into a BLOB
// never write outside the value.
TEST_F(StatementFieldsTest, CharacterAndByteIndexes) {
  struct Case {
    const char* what;
    SInt16 field;
    // Appends the index right after the field and before the assignment sign.
    std::function<void(LineBuilder&)> target;
    std::string expected;
    // Two characters by default, so that a case shows how much is taken: an indexed character
    // receives only the X, while the whole field becomes "XY".
    std::string value = "XY";
  };
  // Characters count from 1 and BLOB bytes from 0, so character 2 of "hello" is the e, byte 1 of
  // "xyz" is the y, and byte 3 is already past the end. Index 0 of an alpha field is its length
  // byte: a 3 shortens "abcdef" to "abc", while X, which is 88, exceeds the 20 characters of
  // storage and is ignored.
  const Case cases[] = {
      {"text character 2", kText, [](LineBuilder& b) { b.CharOpen().Long(2).CharClose(); },
       "hXllo"},
      {"text past its end: nothing", kText,
       [](LineBuilder& b) { b.CharOpen().Long(6).CharClose(); }, "hello"},
      {"text index 0: the whole field", kText,
       [](LineBuilder& b) { b.CharOpen().Long(0).CharClose(); }, "XY"},
      {"alpha character 3", kAlpha, [](LineBuilder& b) { b.CharOpen().Long(3).CharClose(); },
       "abXdef"},
      {"alpha past its characters: nothing", kAlpha,
       [](LineBuilder& b) { b.CharOpen().Long(40).CharClose(); }, "abcdef"},
      {"alpha length byte", kAlpha, [](LineBuilder& b) { b.CharOpen().Long(0).CharClose(); }, "abc",
       "\x03"},
      {"alpha length byte past the storage: nothing", kAlpha,
       [](LineBuilder& b) { b.CharOpen().Long(0).CharClose(); }, "abcdef"},
      {"BLOB byte 1", kBlob, [](LineBuilder& b) { b.Brace().Long(1).EndBrace(); }, "xAz"},
      {"BLOB byte past its size: nothing", kBlob,
       [](LineBuilder& b) { b.Brace().Long(3).EndBrace(); }, "xyz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell::LanguageErrorCode() = 0;
    ASSERT_EQ(GotoRecord(0, table_), noErr);
    LineBuilder line;
    line.Field(table_, c.field);
    c.target(line);
    line.Assign();
    // A BLOB byte is assigned a number, and 65 shows as A; a character position is assigned text.
    if (c.field == kBlob)
      line.Long(65);
    else
      line.Text(c.value);
    Run(line);
    // An index outside the value is ignored without an error, so the code is 0 for each case here.
    EXPECT_EQ(shell::LanguageErrorCode(), 0);
    EXPECT_EQ(Shown(c.field), c.expected);
    UnloadCurrentRecord(table_);
  }
}

// A value of a type the statement's table does not speak of (an integer
// variable) stores nothing and raises nothing, though the field is marked.
TEST_F(StatementFieldsTest, AnUnlistedValueTypeStoresNothingSilently) {
  // The integer comes from a local variable because the number literals in the cases above are
  // longints, 8-byte integers or reals.
  VQ7Variables* locals = new VQ7Variables;
  SetLocalVariableTable(locals);
  LangValue small = test::MakeInteger(12);
  ASSERT_TRUE(locals->SetValue(test::PStr("i"), &small, nullptr, nullptr));
  LineBuilder read;
  read.Local("i");
  LangValue seen;
  ExecuteCode(nullptr, nullptr, read.Get(), false, &seen, table_, 0, nullptr, 0, nullptr, nullptr);
  // Checked first because a variable that came back as a longint would be a type the table lists,
  // and the assignment below would then test something else.
  ASSERT_EQ(seen.type, kIntegerType) << "the value the assignment is given";
  ClearFieldChangeBits(S(), Current());
  LineBuilder line;
  line.Field(table_, kLongint).Assign().Local("i");
  Run(line);
  // The table is detached before it is released, so the local variable table no longer points to
  // it.
  SetLocalVariableTable(nullptr);
  locals->Release();
  EXPECT_EQ(shell::LanguageErrorCode(), 0);
  EXPECT_EQ(Shown(kLongint), "77");
  // The field is marked before the value's type is looked at, so it counts as changed although it
  // still holds 77.
  EXPECT_TRUE(IsFieldChanged(Current(), kLongint));
}

}  // namespace
}  // namespace language::statement_fields_test
