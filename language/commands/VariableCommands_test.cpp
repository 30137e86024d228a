#include "language/commands/VariableCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "debugger/ACodeDesc.h"
#include "debugger/AStack.h"
#include "debugger/DebuggerHooks.h"
#include "debugger/ProcessDebugger.h"
#include "language/commands/CommandTestSupport.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "language/core/MethodCalls.h"
#include "language/core/Statements.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"

namespace language::commands {
namespace {

using language::test::MakeFixed;
using language::test::MakeLongint;
using language::test::MakeReal;
using language::test::MakeText;
using language::test::MakeTextArray;
using language::test::PStr;
using language::test::Str;
using language::test::TextOf;

class VariableCommandsTest : public test::PackCommandFixture {
 protected:
  void TearDown() override {
    for (shell::taskuser* other : others_) {
      ReleaseProcessVariableTable(other->variables);
      other->variables = nullptr;
    }
    shell::ResetProcessContextTable();
    PackCommandFixture::TearDown();
  }

  // Runs the line as a method called with these parameters would, and
  // gives back what the parameters hold afterwards, with their declared
  // bytes.
  std::vector<LangValue> RunWithParameters(const std::string& text,
                                           std::vector<LangValue> parameters) {
    const SInt16 count = SInt16(parameters.size());
    Handle values = NewHandleClear(Size((count + 1) * sizeof(LangValue)));
    auto* p = reinterpret_cast<LangValue*>(*values);
    for (SInt16 i = 0; i <= count; ++i) new (&p[i]) LangValue;
    for (SInt16 i = 0; i < count; ++i) p[i + 1] = parameters[size_t(i)];
    shell::LanguageErrorCode() = 0;
    Handle code = language::test::TokenizePackLine(text, nullptr);
    LangValue ignored;
    ExecuteCode(nullptr, nullptr, code, true, &ignored, 0, 0, nullptr, count, values, nullptr);
    DisposeHandle(code);
    CurrentMethodFrame() = &frame_;
    std::vector<LangValue> after;
    for (SInt16 i = 1; i <= count; ++i) {
      LangValue copy;
      CopyValue(&p[i], &copy);
      copy.flag = p[i].flag;
      after.push_back(copy);
      DisposeValue(&p[i]);
    }
    DisposeHandle(values);
    return after;
  }

  // A second process with a variable table of its own, at its slot.
  shell::taskuser* OtherProcess(SInt16* slot) {
    *slot = shell::TakeContextSlot();
    shell::taskuser* other = shell::GetContextAt(*slot);
    other->variables = NewProcessVariableTable();
    others_.push_back(other);
    return other;
  }
  void PutIn(shell::taskuser* other, std::string_view name, LangValue v) {
    ASSERT_TRUE(
        static_cast<VQ7Variables*>(other->variables)->SetValue(PStr(name), &v, nullptr, nullptr));
  }
  LangValue GetIn(shell::taskuser* other, std::string_view name) {
    LangValue v;
    static_cast<VQ7Variables*>(other->variables)
        ->GetValue(PStr(name), &v, nullptr, nullptr, nullptr);
    return v;
  }
  UInt8 EntryFlags(std::string_view name) {
    Handle entry = ProcessVariableTable()->GetEntry(PStr(name));
    return entry != nullptr ? reinterpret_cast<VariableEntryHeader*>(*entry)->flags : 0;
  }
  SInt32 LongIn(std::string_view name) {
    const LangValue v = Get(name);
    return v.type == kLongintType ? v.longint : SInt32(v.real);
  }

  std::vector<shell::taskuser*> others_;
};

LangValue MakeArray(UInt8 type, std::initializer_list<LangValue> elements) {
  LangValue v;
  MakeArrayValue(&v, type, type == kStringArrayType ? 11 : 0);
  for (const LangValue& e : elements) {
    EXPECT_TRUE(AppendValueToArray(&v, &e));
    LangValue owned = e;
    DisposeValue(&owned);
  }
  return v;
}

TEST_F(VariableCommandsTest, TypeOfVariablesElementsAndParameters) {
  Put("ta", MakeTextArray({"a", "b"}));
  Put("pic", language::test::MakeData(kPictureType, "pict"));
  Put("ra", MakeArray(kRealArrayType, {MakeReal(1.5), MakeReal(2)}));
  Put("ba", MakeArray(kBooleanArrayType, {language::test::MakeBoolean(true)}));
  Put("sa", MakeArray(kStringArrayType, {language::test::MakeAlpha("x")}));
  Put("pa", MakeArray(kPictureArrayType, {language::test::MakeData(kPictureType, "p")}));
  Put("grid", language::test::MakeTwoDimLongintArray({{1, 2}, {3}}));
  Put("n", MakeLongint(4));
  struct Case {
    std::string value;
    SInt32 type;
  } cases[] = {
      {"ta{2}", kTextType},
      {"ta", kTextArrayType},
      // The element's type comes from the array, whatever its count.
      {"ta{9}", kTextType},
      {"pic", 3},
      {"ra{1}", kRealType},
      {"ba{1}", kBooleanType},
      {"sa{1}", kFixedStringType},
      {"pa{1}", 3},
      {"grid{1}", kTwoDimArrayType},
      {"grid", kTwoDimArrayType},
      {"n", kLongintType},
      {"never", kUndefinedType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_EQ(Run("t:=TYPE(" + c.value + ")"), 0);
    EXPECT_EQ(LongIn("t"), c.type);
  }

  // Parameters: the type of $n while the method has that many, else 5;
  // a picture parameter reads as the picture field's type.
  struct ParameterCase {
    std::string line;
    SInt32 type;
  } parameters[] = {
      {"t:=TYPE($1)", kRealType},
      {"t:=TYPE($2)", 3},
      {"t:=TYPE($5)", kUndefinedType},
  };
  for (const ParameterCase& c : parameters) {
    SCOPED_TRACE(c.line);
    auto after =
        RunWithParameters(c.line, {MakeReal(2), language::test::MakeData(kPictureType, "pict")});
    for (LangValue& v : after) DisposeValue(&v);
    EXPECT_EQ(shell::LanguageErrorCode(), 0);
    EXPECT_EQ(LongIn("t"), c.type);
  }
}

TEST_F(VariableCommandsTest, ClearVariable) {
  // A variable becomes undefined and stays in the table.
  Put("v", MakeText("some text"));
  ASSERT_EQ(Run("CLEAR VARIABLE(v)"), 0);
  EXPECT_EQ(Get("v").type, kUndefinedType);
  EXPECT_NE(ProcessVariableTable()->GetEntry(PStr("v")), nullptr);

  // An element of a two-dimensional array: its row goes, the other rows and
  // the array stay; nothing is freed twice when the array goes.
  Put("grid", language::test::MakeTwoDimLongintArray({{1, 2}, {3, 4, 5}}));
  ASSERT_EQ(Run("CLEAR VARIABLE(grid{1})"), 0);
  LangValue grid = Get("grid");
  ASSERT_EQ(grid.type, kTwoDimArrayType);
  EXPECT_EQ(grid.array.count, 2);
  LangValue row;
  GetArrayElementValue(&grid, 1, -1, false, &row);
  EXPECT_EQ(row.type, kUndefinedType);
  GetArrayElementValue(&grid, 2, -1, false, &row);
  EXPECT_EQ(row.type, kLongintArrayType);
  EXPECT_EQ(row.array.count, 3);
  EXPECT_EQ(Run("CLEAR VARIABLE(grid{3})"), kErrElementOutOfRange);
  // A row cleared twice is released once.
  ASSERT_EQ(Run("CLEAR VARIABLE(grid{1})"), 0);
  ASSERT_EQ(Run("CLEAR VARIABLE(grid)"), 0);
  EXPECT_EQ(Get("grid").type, kUndefinedType);

  // An element of a one-dimensional array takes its kind's empty value;
  // the array stays.
  Put("ta", MakeTextArray({"a", "b"}));
  ASSERT_EQ(Run("CLEAR VARIABLE(ta{1})"), 0);
  EXPECT_EQ(Get("ta").type, kTextArrayType);
  EXPECT_EQ(language::test::ElementText(Get("ta"), 1), "");
  EXPECT_EQ(language::test::ElementText(Get("ta"), 2), "b");
  Put("la", language::test::MakeLongintArray({7, 8}));
  ASSERT_EQ(Run("CLEAR VARIABLE(la{2})"), 0);
  ASSERT_EQ(Run("t:=la{2}+la{1}"), 0);
  EXPECT_EQ(LongIn("t"), 7);

  // A BLOB, empty or not, gives its bytes back when it is cleared.
  ASSERT_EQ(Run("DECLARE BLOB(emptyBlob)"), 0);
  ASSERT_EQ(Run("CLEAR VARIABLE(emptyBlob)"), 0);
  EXPECT_EQ(Get("emptyBlob").type, kUndefinedType);
  ASSERT_EQ(Run("DECLARE BLOB(fullBlob)"), 0);
  ASSERT_EQ(Run("SET BLOB SIZE(fullBlob;10)"), 0);
  ASSERT_EQ(Run("CLEAR VARIABLE(fullBlob)"), 0);
  EXPECT_EQ(Get("fullBlob").type, kUndefinedType);

  // Given a name, the process variable of that name goes, whatever its
  // letter case; a name that names none changes nothing.
  Put("gone", MakeLongint(1));
  Put("kept", MakeLongint(2));
  ASSERT_EQ(Run("CLEAR VARIABLE(\"GONE\")"), 0);
  EXPECT_EQ(ProcessVariableTable()->GetEntry(PStr("gone")), nullptr);
  ASSERT_EQ(Run("CLEAR VARIABLE(\"none\")"), 0);
  EXPECT_EQ(Get("kept").longint, 2);
}

TEST_F(VariableCommandsTest, ConvertForDeclaration) {
  const LangValue real = MakeReal(2.6);
  const LangValue negative = MakeReal(-2.5);
  const LangValue longint = MakeLongint(7);
  LangValue text = MakeText("abcdefg");
  const LangValue fixed = MakeFixed(20, "abcdefg");
  const LangValue wide = language::test::MakeInt64(SInt64(1) << 33);
  struct Case {
    const char* what;
    const LangValue* from;
    UInt8 type;
    SInt16 length;
    double number;     // reals, longints, 8-byte integers
    std::string text;  // texts and strings
  } cases[] = {
      {"real to longint, rounded", &real, kLongintType, 0, 3, ""},
      // Ties go to the even neighbour, as RoundToLong rounds.
      {"negative tie", &negative, kLongintType, 0, -2, ""},
      {"real to time", &real, kTimeType, 0, 3, ""},
      {"real to text: empty", &real, kTextType, 0, 0, ""},
      {"longint to real", &longint, kRealType, 0, 7, ""},
      {"text to real: 0", &text, kRealType, 0, 0, ""},
      {"8-byte integer to real", &wide, kRealType, 0, 8589934592.0, ""},
      {"8-byte integer to longint: its low word", &wide, kLongintType, 0, 0, ""},
      {"longint to 8-byte integer", &longint, kInt64Type, 0, 7, ""},
      {"text to string, cut", &text, kFixedStringType, 5, 0, "abcde"},
      {"string to string, cut", &fixed, kFixedStringType, 3, 0, "abc"},
      {"string to text", &fixed, kTextType, 0, 0, "abcdefg"},
      {"longint to string: empty", &longint, kFixedStringType, 5, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LangValue made;
    ConvertForDeclaration(*c.from, c.type, c.length, &made);
    EXPECT_EQ(made.type, c.type);
    switch (c.type) {
      case kRealType: EXPECT_EQ(made.real, c.number); break;
      case kLongintType:
      case kTimeType: EXPECT_EQ(made.longint, SInt32(c.number)); break;
      case kInt64Type: EXPECT_EQ(Int64ToReal(&made.int64), c.number); break;
      case kTextType: EXPECT_EQ(TextOf(made), c.text); break;
      case kFixedStringType:
        EXPECT_EQ(Str(made.string), c.text);
        EXPECT_EQ(made.declaredLength, c.length);
        break;
    }
    DisposeValue(&made);
  }
  DisposeValue(&text);

  // The types made empty: a nil table pointer, a date 0/0/0, false.
  LangValue made;
  ConvertForDeclaration(real, kPointerType, 0, &made);
  EXPECT_EQ(made.type, kPointerType);
  const PointerTarget nil = ReadPointerRecord(PointerValueRecord(&made));
  EXPECT_EQ(nil.kind, kFieldPointerKind);
  EXPECT_EQ(nil.field.table, 0);
  DisposeValue(&made);
  ConvertForDeclaration(real, kDateType, 0, &made);
  EXPECT_EQ(made.date.year, 0);
  EXPECT_EQ(made.date.day, 0);
  ConvertForDeclaration(real, kBooleanType, 0, &made);
  EXPECT_EQ(made.boolean, 0);
}

TEST_F(VariableCommandsTest, DeclaringVariables) {
  struct Case {
    std::string line;
    LangValue before;
    UInt8 type;
    std::string text;  // what a text or string holds after
    SInt32 number;     // what a longint holds after
  } cases[] = {
      {"DECLARE LONGINT(v)", MakeReal(2.6), kLongintType, "", 3},
      {"DECLARE TEXT(v)", MakeReal(2.6), kTextType, "", 0},
      {"DECLARE STRING(5;v)", MakeText("abcdefg"), kFixedStringType, "abcde", 0},
      {"DECLARE INTEGER(v)", MakeReal(-1.5), kLongintType, "", -2},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.line);
    Put("v", c.before);
    ASSERT_EQ(Run(c.line), 0);
    const LangValue v = Get("v");
    EXPECT_EQ(v.type, c.type);
    if (c.type == kTextType) {
      EXPECT_EQ(TextOf(v), c.text);
    }
    if (c.type == kFixedStringType) {
      EXPECT_EQ(Str(v.string), c.text);
    }
    if (c.type == kLongintType) {
      EXPECT_EQ(v.longint, c.number);
    }
    EXPECT_NE(EntryFlags("v") & kVariableTypeLocked, 0) << "a declared variable is typed";
  }

  // A variable of the type is left alone, its flag byte included; one of
  // another string length is converted.
  Put("same", MakeLongint(41));
  ASSERT_EQ(Run("DECLARE LONGINT(same)"), 0);
  EXPECT_EQ(Get("same").longint, 41);
  EXPECT_EQ(EntryFlags("same") & kVariableTypeLocked, 0);
  Put("s", MakeFixed(10, "abcdefgh"));
  ASSERT_EQ(Run("DECLARE STRING(4;s)"), 0);
  EXPECT_EQ(Get("s").declaredLength, 4);
  EXPECT_EQ(Str(Get("s").string), "abcd");

  // An unknown name is made with the type, typed; an element reference
  // declares the whole variable.
  ASSERT_EQ(Run("DECLARE DATE(fresh;fresh2)"), 0);
  EXPECT_EQ(Get("fresh").type, kDateType);
  EXPECT_EQ(Get("fresh2").type, kDateType);
  EXPECT_NE(EntryFlags("fresh") & kVariableTypeLocked, 0);
  ASSERT_EQ(Run("DECLARE POINTER(p)"), 0);
  EXPECT_EQ(Get("p").type, kPointerType);

  // Local variables are declared in the running method's table.
  ASSERT_EQ(Run("DECLARE REAL($local)"), 0);
  EXPECT_EQ(Get("local", kLocalScope).type, kRealType);
  EXPECT_EQ(Get("local").type, kUndefinedType);
}

TEST_F(VariableCommandsTest, DeclaringParameters) {
  // ${2} in a method called with four parameters converts 2, 3 and 4 and
  // marks them declared; $1 stays.
  auto after = RunWithParameters("DECLARE LONGINT(${2})",
                                 {MakeReal(1.4), MakeReal(2.6), MakeText("x"), MakeLongint(9)});
  EXPECT_EQ(shell::LanguageErrorCode(), 0);
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[0].type, kRealType);
  EXPECT_EQ(after[0].flag, 0);
  EXPECT_EQ(after[1].type, kLongintType);
  EXPECT_EQ(after[1].longint, 3);
  EXPECT_EQ(after[1].flag, 1);
  EXPECT_EQ(after[2].type, kLongintType);
  EXPECT_EQ(after[2].longint, 0);
  EXPECT_EQ(after[2].flag, 1);
  // Already a longint: left alone, not marked.
  EXPECT_EQ(after[3].longint, 9);
  EXPECT_EQ(after[3].flag, 0);
  for (LangValue& v : after) DisposeValue(&v);

  // One parameter by number; one beyond the count changes nothing.
  after = RunWithParameters("DECLARE TEXT($1;$3)", {MakeFixed(8, "abc")});
  EXPECT_EQ(shell::LanguageErrorCode(), 0);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].type, kTextType);
  EXPECT_EQ(TextOf(after[0]), "abc");
  EXPECT_EQ(after[0].flag, 1);
  DisposeValue(&after[0]);
}

TEST_F(VariableCommandsTest, NumberOfParameters) {
  auto after = RunWithParameters("n:=NUMBER OF PARAMETERS", {MakeReal(1), MakeReal(2)});
  for (LangValue& v : after) DisposeValue(&v);
  EXPECT_EQ(LongIn("n"), 2);
  frame_.parameterCount = -1;
  ASSERT_EQ(Run("n:=NUMBER OF PARAMETERS"), 0);
  EXPECT_EQ(LongIn("n"), 0);
}

TEST_F(VariableCommandsTest, AnotherProcesssVariables) {
  SInt16 slot = 0;
  shell::taskuser* other = OtherProcess(&slot);
  const std::string n = std::to_string(slot);

  // 370: values converted to the receiver's type; the process number's
  // magnitude counts.
  PutIn(other, "count", MakeLongint(0));
  PutIn(other, "label", MakeText("old"));
  ASSERT_EQ(Run("SET PROCESS VARIABLE(-" + n + ";count;2.6;label;\"new\")"), 0);
  EXPECT_EQ(GetIn(other, "count").type, kLongintType);
  EXPECT_EQ(GetIn(other, "count").longint, 3);
  EXPECT_EQ(TextOf(GetIn(other, "label")), "new");
  EXPECT_EQ(Get("count").type, kUndefinedType) << "this process's table is its own again";

  // 371: the other process's values into this process's variables, in
  // their types.
  Put("mine", MakeReal(0));
  PutIn(other, "theirs", MakeLongint(42));
  PutIn(other, "words", MakeText("shared text"));
  Put("copy", MakeLongint(0));
  ASSERT_EQ(Run("GET PROCESS VARIABLE(" + n + ";theirs;mine;words;copy2)"), 0);
  EXPECT_EQ(Get("mine").type, kRealType);
  EXPECT_EQ(Get("mine").real, 42);
  EXPECT_EQ(TextOf(Get("copy2")), "shared text");
  // A copy: changing it leaves the other process's text alone.
  ASSERT_EQ(Run("copy2:=\"changed\""), 0);
  EXPECT_EQ(TextOf(GetIn(other, "words")), "shared text");

  // 635: this process's values into the other's variables, in their types.
  Put("here", MakeReal(7.4));
  Put("label", MakeText("from here"));
  ASSERT_EQ(Run("VARIABLE TO VARIABLE(" + n + ";count;here;label;label)"), 0);
  EXPECT_EQ(GetIn(other, "count").longint, 7);
  EXPECT_EQ(TextOf(GetIn(other, "label")), "from here");
  ASSERT_EQ(Run("label:=\"again\""), 0);
  EXPECT_EQ(TextOf(GetIn(other, "label")), "from here");
}

TEST_F(VariableCommandsTest, AnotherProcesssVariablesEdgeCases) {
  SInt16 slot = 0;
  shell::taskuser* other = OtherProcess(&slot);
  const std::string n = std::to_string(slot);
  PutIn(other, "count", MakeLongint(1));
  PutIn(other, "total", MakeLongint(1));
  Put("here", MakeLongint(5));

  // No such process: nothing happens, nothing is reported.
  for (const std::string& number : {std::string("0"), std::to_string(slot + 1)}) {
    SCOPED_TRACE(number);
    ASSERT_EQ(Run("SET PROCESS VARIABLE(" + number + ";count;9)"), 0);
    ASSERT_EQ(Run("VARIABLE TO VARIABLE(" + number + ";count;here)"), 0);
    ASSERT_EQ(Run("GET PROCESS VARIABLE(" + number + ";count;here)"), 0);
    EXPECT_EQ(GetIn(other, "count").longint, 1);
    EXPECT_EQ(Get("here").longint, 5);
    EXPECT_EQ(Get("count").type, kUndefinedType);
  }

  // 370 with a variable left without its value (the syntax refuses it in
  // a method, compiled code and plug-ins do not): the pairs before it are
  // set, then 54.
  {
    LangValue number = MakeLongint(slot);
    CommandParam count = language::test::VariableParam("count");
    LangValue four = MakeLongint(4);
    CommandParam total = language::test::VariableParam("total");
    std::vector<CommandSlot> slots = {&number, &count, &four, &total};
    CommandArgs args;
    args.frame = &frame_;
    args.params = slots.data();
    args.count = SInt16(slots.size());
    shell::LanguageErrorCode() = 0;
    Command370(&args, CommandConstants{});
    EXPECT_EQ(shell::LanguageErrorCode(), kErrMissingProcessValue);
    EXPECT_EQ(GetIn(other, "count").longint, 4);
    EXPECT_EQ(GetIn(other, "total").longint, 1);
  }

  // 635 stops at the first variable that is not a process variable.
  PutIn(other, "a", MakeLongint(0));
  PutIn(other, "b", MakeLongint(0));
  ASSERT_EQ(Run("VARIABLE TO VARIABLE(" + n + ";a;here;<>shared;here;b;here)"), 0);
  EXPECT_EQ(GetIn(other, "a").longint, 5);
  EXPECT_EQ(GetIn(other, "b").longint, 0);

  // An ended process is no longer reached.
  ReleaseProcessVariableTable(other->variables);
  other->variables = nullptr;
  others_.clear();
  shell::ReleaseProcessContext(slot);
  ASSERT_EQ(Run("SET PROCESS VARIABLE(" + n + ";count;9)"), 0);
  EXPECT_EQ(Get("count").type, kUndefinedType);
}

TEST_F(VariableCommandsTest, ErrorMethod) {
  const std::string forty(40, 'm');
  struct Case {
    std::string line;
    std::string installed;
    UInt8 armed;
  } cases[] = {
      {"SET ERROR METHOD(\"OnErr\")", "OnErr", 1},
      {"SET ERROR METHOD(\"" + forty + "\";\"unused\")", std::string(31, 'm'), 1},
      {"SET ERROR METHOD(\"\")", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(Run(c.line), 0);
    EXPECT_EQ(Str(ErrorMethodName(process_)), c.installed);
    EXPECT_EQ(ErrorMethodArmed(process_), c.armed);
    ASSERT_EQ(Run("t:=ERROR METHOD NAME"), 0);
    EXPECT_EQ(TextOf(Get("t")), c.installed);
  }

  // A double-byte character across the cut is left out whole.
  {
    language::test::DoubleByteScriptScope doubleByte;
    LangValue name = MakeText(std::string(30, 'm') + "\x81\x40");
    std::vector<CommandSlot> slots = {&name};
    CommandArgs args;
    args.frame = &frame_;
    args.params = slots.data();
    args.count = 1;
    Command155(&args, CommandConstants{});
    DisposeValue(&name);
    EXPECT_EQ(Str(ErrorMethodName(process_)), std::string(30, 'm'));
  }

  // The answer is a copy: changing it leaves the installed name.
  ASSERT_EQ(Run("SET ERROR METHOD(\"Handler\")"), 0);
  ASSERT_EQ(Run("t:=ERROR METHOD NAME"), 0);
  ASSERT_EQ(Run("t:=t+\"x\""), 0);
  EXPECT_EQ(Str(ErrorMethodName(process_)), "Handler");
}

// The running method's name, for each kind of code the call chain names.
class CurrentMethodNameTest : public VariableCommandsTest {
 protected:
  void SetUp() override {
    VariableCommandsTest::SetUp();
    debugger::DebuggerHooks& hooks = debugger::CurrentDebuggerHooks();
    hooks.projectMethod = [](SInt16 index, SInt16* id, StringPtr name) {
      if (index < 1 || index > 2) return false;
      *id = SInt16(300 + index);
      const char* text = index == 1 ? "\x0B"
                                      "CountTables"
                                    : "\x04"
                                      "Tidy";
      std::memcpy(name, text, size_t(text[0]) + 1);
      return true;
    };
    // A table reference is the table's number here.
    hooks.tableOfReference = [](const void* ref) { return *static_cast<const SInt16*>(ref); };
    hooks.bracketedTableName = [](SInt16 table, StringPtr name) {
      const char* text = table == 1 ? "\x0B[Employees]" : table == 2 ? "\x07[Tasks]" : "\x00";
      std::memcpy(name, text, size_t(UInt8(text[0])) + 1);
    };
    hooks.formNameById = [](SInt16 table, SInt16 formId, StringPtr name) {
      const char* text = table == 1 && formId == 7   ? "\x05Input"
                         : table == 2 && formId == 9 ? "\x05"
                                                       "Entry"
                                                     : nullptr;
      if (text == nullptr) return false;
      std::memcpy(name, text, size_t(UInt8(text[0])) + 1);
      return true;
    };
  }

  // The line's answer while the descriptor is the top of the call chain.
  std::string NameWhileRunning(std::unique_ptr<debugger::ACodeDesc> descriptor) {
    debugger::AStack* chain = debugger::RunningCallChain();
    chain->Push(std::move(descriptor), nullptr);
    EXPECT_EQ(Run("t:=CURRENT METHOD NAME"), 0);
    chain->Pop();
    return TextOf(Get("t"));
  }

  static constexpr SInt16 kEmployees = 1;
  static constexpr SInt16 kTasks = 2;
  static constexpr SInt16 kNoTable = 0;
};

TEST_F(CurrentMethodNameTest, NamesEveryKindOfCode) {
  auto object = [](SInt16 formId, SInt16 originTable, SInt16 originForm) {
    auto d = std::make_unique<debugger::AScriptDynaDesc>(&kEmployees, Handle(nullptr), nullptr);
    d->SetFormId(formId);
    d->SetObjectName(PStr("bOK"));
    d->SetOrigin(originTable, originForm);
    return d;
  };
  auto form = [](SInt16 formId) {
    auto d = std::make_unique<debugger::ALayoutDesc>(&kEmployees, Handle(nullptr));
    d->SetFormId(formId);
    return d;
  };
  struct Case {
    const char* what;
    std::unique_ptr<debugger::ACodeDesc> descriptor;
    std::string name;
  };
  std::vector<Case> cases;
  cases.push_back(
      {"project method by place", std::make_unique<debugger::AProcDesc>(1, false), "CountTables"});
  // Read by its code id, as a client's request runs it: named through the
  // method table.
  cases.push_back(
      {"project method by code id", std::make_unique<debugger::AProcDesc>(302, true), "Tidy"});
  cases.push_back(
      {"project method no longer there", std::make_unique<debugger::AProcDesc>(399, true), ""});
  cases.push_back(
      {"project method by name", std::make_unique<debugger::AProcDesc>(PStr("Named")), "Named"});
  cases.push_back({"form method", form(7), "[Employees]: Input"});
  cases.push_back({"form method of a form no longer there", form(8), ""});
  cases.push_back({"object method", object(7, 0, 0), "[Employees]: Input: bOK"});
  cases.push_back({"object of another form", object(7, kTasks, 9), "[Tasks]: Entry: bOK"});
  cases.push_back({"object of another form no longer there", object(7, kTasks, 4), "[Tasks]"});
  cases.push_back({"table method for a form event",
                   std::make_unique<debugger::AFileFormulaDesc>(&kEmployees), "[Employees]"});
  cases.push_back(
      {"table method without a table", std::make_unique<debugger::AFileFormulaDesc>(nullptr), ""});
  cases.push_back(
      {"database method", std::make_unique<debugger::ADBProcDesc>(2), "On Server Startup"});
  cases.push_back(
      {"trigger", std::make_unique<debugger::ATriggerDesc>(&kTasks), "Trigger of [Tasks]"});
  cases.push_back(
      {"plug-in call", std::make_unique<debugger::AExternalCallBackDesc>(5), "Expression"});
  cases.push_back({"expression", std::make_unique<debugger::AExpressionDesc>(0), "Expression"});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NameWhileRunning(std::move(c.descriptor)), c.name);
  }

  // No level on the chain: the empty text.
  Put("t", MakeText("stale"));
  ASSERT_EQ(Run("t:=CURRENT METHOD NAME"), 0);
  EXPECT_EQ(TextOf(Get("t")), "");
}

TEST_F(CurrentMethodNameTest, TheTopLevelIsTheRunningOne) {
  debugger::PushDBProcDesc(2);
  debugger::PushProcDesc(1, false);
  ASSERT_EQ(Run("t:=CURRENT METHOD NAME"), 0);
  EXPECT_EQ(TextOf(Get("t")), "CountTables");
  debugger::PopCodeDesc();
  ASSERT_EQ(Run("t:=CURRENT METHOD NAME"), 0);
  EXPECT_EQ(TextOf(Get("t")), "On Server Startup");
  debugger::PopCodeDesc();
}

TEST_F(CurrentMethodNameTest, DisplayNamesAreCutToTheBuffer) {
  debugger::ADBProcDesc database(4);  // "On Server Shutdown"
  Str255 text;
  struct Case {
    SInt32 size;
    std::string name;
  } cases[] = {{256, "On Server Shutdown"}, {6, "On Se"}, {1, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::memset(text, 0xEE, sizeof text);
    database.GetDisplayName(text, c.size, false);
    EXPECT_EQ(Str(text), c.name);
  }
  debugger::ATriggerDesc trigger(&kEmployees);
  trigger.GetDisplayName(text, 8, true);
  EXPECT_EQ(Str(text), "Trigger");
}

}  // namespace
}  // namespace language::commands
