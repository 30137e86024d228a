/*
 * Runs the pointer commands as lines of the language and checks the variables they leave behind.
 * Where a line cannot show the result, as with a malformed name, the test calls the record builder
 * itself. Results are either decoded by ReadPointerRecord into a PointerTarget or compared byte by
 * byte with a record written out by hand. Tables of cases run under SCOPED_TRACE, so a failure
 * names its case. The tests share the fixture's variables and its process_ record, so a loop
 * resets what an earlier case could have left.
 */
#include "language/commands/PointerCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "language/commands/CommandTestSupport.h"
#include "language/core/Expressions.h"
#include "language/core/InlineCommands.h"
#include "language/core/LangValue.h"
#include "language/core/MethodCalls.h"
#include "language/core/VariableAccess.h"

namespace language::commands {
namespace {

using language::test::MakeFixed;
using language::test::MakeLongint;
using language::test::MakeText;
using language::test::Str;

// The whole fixed-size record, so a comparison also catches stray values in bytes that the
// record's kind does not use.
std::vector<UInt8> Bytes(const PointerRecord& record) {
  return std::vector<UInt8>(record.bytes, record.bytes + kPointerRecordSize);
}

// The template argument sets the width written: PutWord<SInt32> at 34 fills bytes 34 to 37. memcpy
// is used because such an offset need not be aligned for the type. The caller keeps offset plus
// width inside the vector.
template <typename T>
void PutWord(std::vector<UInt8>* bytes, size_t offset, T value) {
  std::memcpy(bytes->data() + offset, &value, sizeof value);
}

// Builds the length-prefixed text by hand, so the name must not exceed 255 bytes.
PointerRecord NameRecord(const std::string& name, bool malformed = false) {
  Str255 text;
  text[0] = UInt8(name.size());
  std::memcpy(text + 1, name.data(), name.size());
  // Starts as the opposite of the expected answer, so the check fails if the function leaves the
  // flag unwritten.
  bool seen = !malformed;
  const PointerRecord record = PointerRecordFromName(text, &seen);
  EXPECT_EQ(seen, malformed);
  return record;
}

class PointerCommandsTest : public test::PackCommandFixture {
 protected:
  // The type check does not stop the test; it reports the variable's name and the read goes on.
  PointerTarget PointerIn(std::string_view name) {
    LangValue v = Get(name);
    EXPECT_EQ(v.type, kPointerType) << name;
    return ReadPointerRecord(PointerValueRecord(&v));
  }
  // The raw record, for comparing bytes; unlike PointerIn it does not check the variable's type.
  PointerRecord RecordIn(std::string_view name) {
    LangValue v = Get(name);
    return PointerValueRecord(&v);
  }
  bool BooleanIn(std::string_view name) {
    LangValue v = Get(name);
    EXPECT_EQ(v.type, kBooleanType) << name;
    return v.boolean != 0;
  }
};

// The record 304 makes, read back; a malformed name raises 77 and the
// statement stops, so its record is read from the function the routine
// builds it with.
TEST_F(PointerCommandsTest, VariablePointerReadsTheNameTheBracesAndTheScope) {
  // 36 letters; with "{12}" behind them the text is 40 bytes, over the 31 a name keeps.
  const std::string forty(36, 'n');
  struct Case {
    std::string name;
    SInt16 error;
    UInt8 scope;
    std::string target;
    SInt32 index;
  } cases[] = {
      {"total{12}", 0, kProcessScope, "total", 12},
      {"total{}", 0, kProcessScope, "total", 0},
      {"total", 0, kProcessScope, "total", -1},
      {"total{x}", kErrMalformedElementName, kProcessScope, "total{x}", -1},
      {"total}", kErrMalformedElementName, kProcessScope, "total}", -1},
      {"total{3", kErrMalformedElementName, kProcessScope, "total{3", -1},
      {"}{", kErrMalformedElementName, kProcessScope, "}{", -1},
      {"a{1}{x}", kErrMalformedElementName, kProcessScope, "a{1}{x}", -1},
      // Cut to 31 before the braces are looked for: they are lost.
      {forty + "{12}", 0, kProcessScope, std::string(31, 'n'), -1},
      {"<>total", 0, kInterprocessScope, "total", -1},
      {"\xD7total{2}", 0, kInterprocessScope, "total", 2},
      {"<>t{x}", kErrMalformedElementName, kInterprocessScope, "t{x}", -1},
      {"", 0, kProcessScope, "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A number in p makes sure that a pointer from the case before cannot pass for this one's
    // result.
    Put("p", MakeLongint(0));
    EXPECT_EQ(Run("p:=VARIABLE POINTER(\"" + c.name + "\")"), c.error);
    if (c.error == 0) {
      EXPECT_EQ(Bytes(RecordIn("p")), Bytes(NameRecord(c.name))) << "the line's own result";
    }
    // For a malformed name only the function's record is checked: the whole text as name, without
    // its scope mark, and index -1.
    const PointerTarget target = ReadPointerRecord(NameRecord(c.name, c.error != 0));
    EXPECT_EQ(target.kind, kVariablePointerKind);
    EXPECT_EQ(target.scope, c.scope);
    EXPECT_EQ(Str(target.name), c.target);
    EXPECT_EQ(target.elementIndex, c.index);
    EXPECT_EQ(target.localTableKey, 0);
  }
}

// In a double-byte script the second byte of a character is never a
// brace, and the cut to 31 keeps whole characters.
TEST_F(PointerCommandsTest, DoubleByteNamesKeepTheirCharactersWhole) {
  // In the first case \x81 and the brace after it are one character, so only the later brace opens
  // the index 2. In the second, 30 letters and a two-byte character make 32 bytes; a cut at 31
  // would split the pair, so 30 bytes remain.
  language::test::DoubleByteScriptScope doubleByte;
  struct Case {
    const char* what;
    std::string name;
    std::string target;
    SInt32 index;
  } cases[] = {
      {"a second byte that reads as a brace", "a\x81{b{2}", "a\x81{b", 2},
      {"a character across the cut", std::string(30, 'n') + "\x81\x40", std::string(30, 'n'), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PointerTarget target = ReadPointerRecord(NameRecord(c.name));
    EXPECT_EQ(Str(target.name), c.target);
    EXPECT_EQ(target.elementIndex, c.index);
  }
}

// The record's words are in host order (it is never stored as it stands):
// the offsets are what binds.
TEST_F(PointerCommandsTest, RecordsKeepTheirLayout) {
  ASSERT_EQ(Run("p:=VARIABLE POINTER(\"total{12}\")"), 0);
  // Zeroed first, so the bytes not set below are expected to be 0 in the command's record too.
  std::vector<UInt8> variable(kPointerRecordSize, 0);
  variable[0] = 1;  // kind
  variable[1] = 1;  // process scope
  const std::string name = "\x05total";
  // The length byte lands at offset 2 and the five letters at 3 to 7.
  std::copy(name.begin(), name.end(), variable.begin() + 2);
  PutWord<SInt32>(&variable, 34, 12);  // the element index; no local table at 38
  EXPECT_EQ(Bytes(RecordIn("p")), variable);

  process_.defaultTable = 3;
  ASSERT_EQ(Run("p:=DEFAULT TABLE POINTER"), 0);
  std::vector<UInt8> table(kPointerRecordSize, 0);
  // The kind byte stays 0 for a table or field, yet the scope byte is 1 as for a process variable,
  // and the element index below is -1.
  table[1] = 1;
  PutWord<SInt16>(&table, 4, 3);  // table 3, field 0 at 2, no subfield
  PutWord<SInt32>(&table, 34, -1);
  EXPECT_EQ(Bytes(RecordIn("p")), table);

  // Field 4 of table 2 with one path step, 6: the field's word at 2 comes before the table's at 4,
  // then the path count at 6 and the first step at 8.
  PointerTarget subfield;
  subfield.kind = kFieldPointerKind;
  subfield.field.table = 2;
  subfield.field.field = 4;
  subfield.field.pathCount = 1;
  subfield.field.path[0] = 6;
  std::vector<UInt8> field(kPointerRecordSize, 0);
  field[1] = 1;
  PutWord<SInt16>(&field, 2, 4);
  PutWord<SInt16>(&field, 4, 2);
  PutWord<SInt16>(&field, 6, 1);
  PutWord<SInt16>(&field, 8, 6);
  PutWord<SInt32>(&field, 34, -1);
  EXPECT_EQ(Bytes(MakePointerRecord(subfield)), field);
}

TEST_F(PointerCommandsTest, NilPointers) {
  PointerTarget emptyField;
  emptyField.kind = kFieldPointerKind;
  PointerTarget table;
  table.kind = kFieldPointerKind;
  table.field.table = 1;
  // Nothing is set here: the case relies on a new PointerTarget being a variable without a name.
  PointerTarget unnamed;
  PointerTarget named;
  named.name[0] = 1;
  named.name[1] = 'v';
  const PointerRecord none{};
  struct Case {
    const char* what;
    PointerRecord record;
    bool nil;
  } cases[] = {
      {"no record", none, true},
      {"table 0, field 0", MakePointerRecord(emptyField), true},
      {"table 1", MakePointerRecord(table), false},
      {"variable without a name", MakePointerRecord(unnamed), true},
      {"variable v", MakePointerRecord(named), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsNilPointer(c.record), c.nil);
  }

  // 363 without a default table answers a nil variable pointer.
  ASSERT_EQ(Run("p:=DEFAULT TABLE POINTER"), 0);
  // This record is not all zeros (it has a kind, a scope and index -1) and still counts as nil,
  // because its name is empty.
  const PointerTarget target = PointerIn("p");
  EXPECT_EQ(target.kind, kVariablePointerKind);
  EXPECT_EQ(target.scope, kProcessScope);
  EXPECT_EQ(target.name[0], 0);
  EXPECT_EQ(target.elementIndex, -1);
  ASSERT_EQ(Run("b:=IS NIL POINTER(p)"), 0);
  EXPECT_TRUE(BooleanIn("b"));
  ASSERT_EQ(Run("b:=IS NIL POINTER(VARIABLE POINTER(\"v\"))"), 0);
  EXPECT_FALSE(BooleanIn("b"));
  // No running object has been set in this process, so the command answers a nil pointer.
  ASSERT_EQ(Run("b:=IS NIL POINTER(RUNNING OBJECT)"), 0);
  EXPECT_TRUE(BooleanIn("b"));
}

TEST_F(PointerCommandsTest, RunningObjectIsACopyOfTheProcesssRecord) {
  PointerTarget object;
  object.name[0] = 3;
  object.name[1] = 'b';
  object.name[2] = 't';
  object.name[3] = 'n';
  PointerRecord record = MakePointerRecord(object);
  SelfReference(process_) = &record;
  ASSERT_EQ(Run("p:=RUNNING OBJECT"), 0);
  // The process held the address of a local record; it is cleared before the test can end, and the
  // second run below needs it null.
  SelfReference(process_) = nullptr;
  // Byte 3 is the first letter, after kind, scope and length, so the process's record now reads
  // "xtn".
  record.bytes[3] = 'x';  // the answer does not share the process's record
  EXPECT_EQ(Str(PointerIn("p").name), "btn");

  // With no running object the answer reads as a field pointer of table 0 and field 0, not as a
  // nameless variable.
  ASSERT_EQ(Run("p:=RUNNING OBJECT"), 0);
  const PointerTarget nil = PointerIn("p");
  EXPECT_EQ(nil.kind, kFieldPointerKind);
  EXPECT_EQ(nil.field.table, 0);
  EXPECT_EQ(nil.field.field, 0);
}

TEST_F(PointerCommandsTest, ResolvePointerWritesNameAndNumbers) {
  PointerTarget field;
  field.kind = kFieldPointerKind;
  field.field.table = 3;
  field.field.field = 7;
  PointerTarget local;
  local.scope = kLocalScope;
  local.name[0] = 1;
  local.name[1] = 'i';
  local.elementIndex = 4;
  // The second and third results depend on the kind: the element index and 0 for a variable, the
  // table and the field for a field. The name comes back with its scope mark, "$" for a local and
  // the single byte \xD7 for an interprocess variable, even if "<>" was written.
  struct Case {
    const char* what;
    std::string make;  // the line that sets p, or "" for a record put in p
    PointerRecord record;
    std::string name;
    SInt32 second;
    SInt32 third;
  } cases[] = {
      {"process variable", "p:=VARIABLE POINTER(\"total{12}\")", {}, "total", 12, 0},
      {"interprocess variable", "p:=VARIABLE POINTER(\"<>vX\")", {}, "\xD7vX", -1, 0},
      {"local variable", "", MakePointerRecord(local), "$i", 4, 0},
      {"field", "", MakePointerRecord(field), "", 3, 7},
      {"nil", "", PointerRecord{}, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.make.empty()) {
      LangValue p;
      ASSERT_TRUE(SetPointerValueRecord(&p, c.record));
      Put("p", p);
    } else {
      ASSERT_EQ(Run(c.make), 0);
    }
    // Old values in all three variables show up any result the command fails to write, above all
    // the empty name and the zeros of a nil pointer.
    Put("n", MakeText("old"));
    Put("t", MakeLongint(99));
    Put("f", MakeLongint(99));
    ASSERT_EQ(Run("RESOLVE POINTER(p;n;t;f)"), 0);
    LangValue n = Get("n");
    EXPECT_EQ(n.type, kTextType);
    EXPECT_EQ(language::test::TextOf(n), c.name);
    EXPECT_EQ(Get("t").longint, c.second);
    EXPECT_EQ(Get("f").longint, c.third);
  }

  // A fixed-length string receives the name cut to its length.
  Put("s", MakeFixed(3, ""));
  ASSERT_EQ(Run("p:=VARIABLE POINTER(\"total\")"), 0);
  ASSERT_EQ(Run("RESOLVE POINTER(p;s;t;f)"), 0);
  LangValue s = Get("s");
  // The variable keeps its own type here, while n above was expected to be a text.
  EXPECT_EQ(s.type, kFixedStringType);
  EXPECT_EQ(Str(s.string), "tot");
}

// The pointer commands leave OK as it was, the variable included.
TEST_F(PointerCommandsTest, PointerCommandsLeaveOK) {
  ExpectLinesLeaveOK({
      "p:=VARIABLE POINTER(\"v\")",
      "p:=RUNNING OBJECT",
      "b:=IS NIL POINTER(p)",
      "p:=DEFAULT TABLE POINTER",
      "RESOLVE POINTER(p;n;t;f)",
  });
}

}  // namespace
}  // namespace language::commands
