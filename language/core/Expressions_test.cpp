#include "language/core/Expressions.h"

#include <cstring>
#include <string>
#include <vector>

#include "debugger/DebuggerHooks.h"
#include "debugger/ProcessDebugger.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordStoreTestSupport.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TableState.h"
#include "framework/system/PStrings.h"
#include "language/core/ArrayStorage.h"
#include "language/core/CommandStandIns.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodFrame.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "language/core/ValueNumbers.h"
#include "language/core/ValueOperators.h"
#include "language/core/VariableAccess.h"
#include "language/core/VariableRef.h"
#include "platform/Endian.h"
#include "platform/Resources.h"
#include "shell/ApplicationConstants.h"
#include "shell/ApplicationTestFiles.h"
#include "shell/ErrorReporting.h"
#include "shell/TaskUser.h"

// Named apart: the tests of the library are compiled in batches.
namespace language::expressions_test {
namespace {

using test::MakeData;
using test::MakeLongint;
using test::MakeLongintArray;
using test::MakeReal;
using test::MakeText;
using test::Mark;
using test::Op;
using test::Param;
using test::PStr;
using test::TextOf;

// Tokens of a line, as the tokenizer would store them.
CodeToken Long(SInt32 n) {
  CodeToken t;
  MakeLongConstantToken(&t, kConstLong, n);
  return t;
}
CodeToken Real(double d) {
  CodeToken t;
  MakeRealConstantToken(&t, d);
  return t;
}
CodeToken Alpha(std::string_view s) {
  CodeToken t;
  MakeStringConstantToken(&t, PStr(s));
  return t;
}
CodeToken Date(SInt16 day, SInt16 month, SInt16 year) {
  CodeToken t;
  MakeDateConstantToken(&t, day, month, year);
  return t;
}
// The kind picks the scope: the default names a process variable, and cases pass kTokLocalVar or
// kTokInterprocessVar for the others.
CodeToken Var(std::string_view name, UInt8 kind = kTokProcessVar) {
  CodeToken t;
  MakeNameToken(&t, kind, PStr(name));
  return t;
}
// Table 0 stands for the cursor's default table: Field(0, 5) read with default table 4 means field
// 5 of table 4.
CodeToken Field(SInt16 table, SInt16 field) {
  CodeToken t;
  MakeFieldToken(&t, table, field, nullptr, 0);
  return t;
}
// Text that the tokenizer could give no meaning to; meeting it in an expression raises error 48
// and keeps the value reached so far.
CodeToken Unresolved(std::string_view text) {
  CodeToken t;
  MakeTextToken(&t, kTokUnresolved, PStr(text));
  return t;
}
const CodeToken kOpen = Mark(kTokOpenParen), kClose = Mark(kTokCloseParen),
                kBrace = Mark(kTokOpenBrace), kEndBrace = Mark(kTokCloseBrace),
                kCharOpen = Mark(kTokCharRefOpen), kCharClose = Mark(kTokCharRefClose),
                kPtr = Mark(kTokDereference), kAssign = Mark(kTokAssign),
                kSep = Mark(kTokSeparator);
// One minus token serves both uses. Its position decides whether it negates the next operand or
// subtracts it from the value so far.
const CodeToken kPlus = Op(kOpAdd), kMinus = Op(kOpSubtract), kTimes = Op(kOpMultiply),
                kEqual = Op(kOpEqual);

// Brings the numeric types to double so that one column of a case table can hold any of them; a
// true boolean counts as 1. Other types give -12345, which no case expects, so a comparison by
// mistake fails instead of matching 0.
double Number(const LangValue& v) {
  switch (v.type) {
    case kRealType: return v.real;
    case kLongintType:
    case kTimeType: return v.longint;
    case kBooleanType: return v.boolean;
    default: return -12345;
  }
}

// Declared ahead because the fixture names it in EvaluateEach's signature. The body of that method
// has to follow the full definition, since it reads the members.
struct ValueCase;

// A process context of its own with its variable tables and call chain, a
// method frame in force, and runtime errors recorded without a dialog.
class ExpressionsTest : public test::ProcessLanguageFixture {
 protected:
  // The base fixture comes first: it creates the process context and variable tables that Put
  // writes into.
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    // The hook asks for the local table at each call rather than keeping one, so a test that swaps
    // tables with SetLocalVariableTable is followed.
    debugger::CurrentDebuggerHooks().currentLocalTable = [] {
      return static_cast<void*>(LocalVariableTable());
    };
    Put("n", MakeLongint(5));
    // The three names belong together: an index on the scalar total extends its name, so total{3}
    // reads total3 (33) and total{"x"} reads totalx (99). The distinct values show which variable
    // was read.
    Put("total", MakeReal(7));
    Put("total3", MakeLongint(33));
    Put("totalx", MakeLongint(99));
    LangValue arr = MakeLongintArray({10, 20, 30});
    // The selected element is what the array gives when read without an index, so a bare arr
    // evaluates to 2, not to the element 20.
    arr.array.current = 2;
    Put("arr", arr);
    Put("t", MakeText("hello"));
    Put("s", test::MakeFixed(10, "abc"));
    // Bytes are numbered from 0, unlike array elements: blob{1} is 2, and blob{3} is already past
    // the end.
    Put("blob", MakeData(kBlobType, std::string("\x01\x02\x03", 3)));
    // The rows differ in length, so grid{2}{3} = 5 exists only if the first index picks the row;
    // swapped indexes would find no such element.
    Put("grid", TwoDim({{1, 2}, {3, 4, 5}}));
  }
  // Values go before the block that holds them, because each may own a handle of its own. The base
  // fixture is torn down last.
  void TearDown() override {
    for (Handle h : lines_) DisposeHandle(h);
    if (parameters_ != nullptr) {
      LangValue* p = reinterpret_cast<LangValue*>(*parameters_);
      // The bound is inclusive: the count leaves out $0, so a count of 2 means three values to
      // dispose.
      for (SInt32 i = 0; i <= parameterCount_; ++i) DisposeValue(&p[i]);
      DisposeHandle(parameters_);
    }
    ProcessLanguageFixture::TearDown();
  }

  static LangValue TwoDim(std::initializer_list<std::initializer_list<SInt32>> rows) {
    return test::MakeTwoDimLongintArray(rows);
  }

  // The line stays alive until TearDown. A test that compares live handle counts must therefore
  // call this before it takes the first count, or the line itself shows up as a leak. EXPECT is
  // used because gtest's ASSERT macros can't return from a function with a result.
  Handle Line(const std::vector<CodeToken>& tokens) {
    Handle line = NewTokenizedLine();
    for (const CodeToken& t : tokens) EXPECT_EQ(AppendToken(line, t), noErr);
    lines_.push_back(line);
    return line;
  }

  // $0 to $n of the running method.
  void SetParameters(std::vector<LangValue> values) {
    // The values are copied bit by bit, so the block takes over any handles they own and the
    // caller must not dispose them. The list starts with $0 and can't be empty: {40, "one", 2}
    // gives $0 to $2 and a count of 2. Call it at most once in a test, since TearDown frees only
    // the block held at the end.
    parameters_ = NewHandleClear(Size(values.size() * sizeof(LangValue)));
    std::memcpy(*parameters_, values.data(), values.size() * sizeof(LangValue));
    parameterCount_ = SInt16(values.size() - 1);
  }

  // The cursor copies the table number and the parameters as they are now, so a test sets
  // tableNumber_ or calls SetParameters before aiming. The position is left at its initial value,
  // which is the first token.
  void Aim(LineCursor* cursor, Handle line) {
    cursor->code = line;
    cursor->frame = &frame_;
    cursor->tableNumber = tableNumber_;
    cursor->parameterCount = parameterCount_;
    cursor->parameters = parameters_;
  }

  // Evaluates the line; the result belongs to the caller.
  LangValue Eval(const std::vector<CodeToken>& tokens) { return EvalLine(Line(tokens)); }
  LangValue EvalLine(Handle line) {
    // The cursor lives only for this call. What a test may want of its final state is copied out
    // below, and describes the latest evaluation only.
    LineCursor cursor;
    Aim(&cursor, line);
    LangValue result;
    EvaluateExpression(&result, &cursor);
    lastPosition_ = cursor.position;
    endedWithSeparator_ = cursor.endedWithSeparator;
    endedWithParenthesis_ = cursor.endedWithParenthesis;
    return result;
  }

  // Reads the shared error code and does not clear it, so a test that evaluates several lines has
  // to zero it in between.
  SInt16 Error() const { return shell::LanguageErrorCode(); }
  // Evaluates each case's line, each with no error before it, and checks
  // its value and error.
  void EvaluateEach(const std::vector<ValueCase>& cases);

  // 0 means the code has no default table; a field token with table 0 then has nothing to refer
  // to.
  SInt16 tableNumber_ = 0;
  // A block of LangValue owned by the fixture, with $0 at index 0. Null when the test gives the
  // running method no parameters.
  Handle parameters_ = nullptr;
  // Counts $1 onwards, so the block holds one value more than this.
  SInt16 parameterCount_ = 0;
  std::vector<Handle> lines_;
  // A byte offset into the line, not a token index.
  SInt16 lastPosition_ = 0;
  UInt8 endedWithSeparator_ = 0;
  UInt8 endedWithParenthesis_ = 0;
};

// What one line should give. The type decides which of number and text is compared, and an
// undefined result compares neither. An error of 0 means the line must raise none.
struct ValueCase {
  const char* what;
  std::vector<CodeToken> tokens;
  UInt8 type;
  double number;     // numeric results
  std::string text;  // text results
  SInt16 error;
};

void Check(const ValueCase& c, const LangValue& v, SInt16 error) {
  SCOPED_TRACE(c.what);
  // The error is checked first and does not end the check, so a case that fails in both error and
  // type reports both.
  EXPECT_EQ(error, c.error);
  // A wrong type stops here, since the rest picks its comparison by the expected type. The ASSERT
  // returns only from Check, so the caller goes on to dispose the value and run the next case.
  ASSERT_EQ(v.type, c.type);
  if (c.type == kTextType) {
    EXPECT_EQ(TextOf(v), c.text);
  } else if (c.type == kFixedStringType) {
    EXPECT_EQ(test::Str(v.string), c.text);
  } else if (c.type != kUndefinedType) {
    EXPECT_DOUBLE_EQ(Number(v), c.number);
  }
}

void ExpressionsTest::EvaluateEach(const std::vector<ValueCase>& cases) {
  for (const ValueCase& c : cases) {
    // Without this, an error raised by one case would be counted against the next one.
    shell::LanguageErrorCode() = 0;
    LangValue v = Eval(c.tokens);
    Check(c, v, Error());
    DisposeValue(&v);
  }
}

// No operator outranks another: 2 + 3 * 4 is (2 + 3) * 4 = 20, and only parentheses make it 2 + 12
// = 14. Two operands side by side multiply, so 3 4 is 12.
TEST_F(ExpressionsTest, OperandsCombineStrictlyFromLeftToRight) {
  const CodeToken ifKeyword = Mark(kTokIf);
  // Many errors keep the value reached so far: an assignment after 1 gives 1 with error 49, and an
  // index that is no number gives the whole text with error 7. A leading plus and a failing
  // operator leave the result undefined. A character position outside a text, 0 or 4 in "abc", is
  // an empty text and no error. The index binds more tightly than the operator: "ab" + "cd"
  // indexed by 1 is "ab" + "c".
  const std::vector<ValueCase> cases = {
      {"no precedence", {Long(2), kPlus, Long(3), kTimes, Long(4)}, kLongintType, 20, "", 0},
      {"parentheses group",
       {Long(2), kPlus, kOpen, Long(3), kTimes, Long(4), kClose},
       kLongintType,
       14,
       "",
       0},
      {"a leading minus negates", {kMinus, Long(5), kPlus, Long(2)}, kLongintType, -3, "", 0},
      {"a minus after an operator", {Long(2), kTimes, kMinus, Real(1.5)}, kRealType, -3, "", 0},
      {"two minuses cancel", {kMinus, kMinus, Long(4)}, kLongintType, 4, "", 0},
      {"a leading plus", {kPlus, Long(5)}, kUndefinedType, 0, "", 50},
      {"one constant", {Real(2.5)}, kRealType, 2.5, "", 0},
      {"nothing", {}, kUndefinedType, 0, "", 0},
      {"two operands without an operator multiply", {Long(3), Long(4)}, kLongintType, 12, "", 0},
      {"an assignment first is skipped", {kAssign, Long(7)}, kLongintType, 7, "", 0},
      {"an assignment later", {Long(1), kAssign, Long(2)}, kLongintType, 1, "", 49},
      {"a keyword first is skipped", {ifKeyword, Long(1), kEqual, Long(1)}, kBooleanType, 1, "", 0},
      {"unresolved text", {Long(1), kPlus, Unresolved("zz")}, kLongintType, 1, "", 48},
      {"an operator error", {Alpha("a"), kMinus, Long(1)}, kUndefinedType, 0, "", kOpErrMismatch},
      {"a character of a text",
       {Alpha("abc"), kCharOpen, Long(2), kCharClose},
       kTextType,
       0,
       "b",
       0},
      {"a character past the text",
       {Alpha("abc"), kCharOpen, Long(4), kCharClose},
       kTextType,
       0,
       "",
       0},
      {"character 0 of a text",
       {Alpha("abc"), kCharOpen, Long(0), kCharClose},
       kTextType,
       0,
       "",
       0},
      {"a character of a number",
       {Long(5), kCharOpen, Long(1), kCharClose},
       kLongintType,
       5,
       "",
       8},
      {"a character index that is no number",
       {Alpha("abc"), kCharOpen, Alpha("x"), kCharClose},
       kTextType,
       0,
       "abc",
       7},
      {"the index binds to its operand",
       {Alpha("ab"), kPlus, Alpha("cd"), kCharOpen, Long(1), kCharClose},
       kTextType,
       0,
       "abc",
       0},
      {"a character of a parenthesised text",
       {kOpen, Alpha("ab"), kPlus, Alpha("cd"), kClose, kCharOpen, Long(3), kCharClose},
       kTextType,
       0,
       "c",
       0},
  };
  for (const ValueCase& c : cases) {
    shell::LanguageErrorCode() = 0;
    // Counted before the line is created. The line is therefore built and disposed here rather
    // than through Line, which would keep it until TearDown.
    const SInt32 handles = platform::sim::LiveHandleCount();
    // Declared outside the block so that the result outlives the cursor. The cursor has to be gone
    // before the final count, because it may still own the text of a constant that no operand
    // took.
    LangValue v;
    {
      LineCursor cursor;
      Handle line = NewTokenizedLine();
      for (const CodeToken& t : c.tokens) ASSERT_EQ(AppendToken(line, t), noErr);
      Aim(&cursor, line);
      EvaluateExpression(&v, &cursor);
      Check(c, v, Error());
      DisposeHandle(line);
    }
    DisposeValue(&v);
    // Covers failing cases too: an error in the middle of a line must release the operands read
    // before it.
    EXPECT_EQ(platform::sim::LiveHandleCount(), handles) << c.what << ": every handle freed";
  }
}

// A separator or an unmatched closing parenthesis ends the expression, and the tokens after it are
// left for the caller. The flags tell a reader of parameter lists whether another one follows.
TEST_F(ExpressionsTest, TheEndingTokenIsConsumedAndReported) {
  LangValue v = Eval({Long(1), kSep, Long(2)});
  EXPECT_EQ(Number(v), 1);
  EXPECT_TRUE(endedWithSeparator_);
  EXPECT_FALSE(endedWithParenthesis_);
  // The longint token takes 8 bytes and the separator 2, so the position is 10, which is the start
  // of the second constant.
  EXPECT_EQ(lastPosition_, 8 + 2) << "after the separator";
  v = Eval({Long(1), kClose, Long(2)});
  EXPECT_FALSE(endedWithSeparator_);
  EXPECT_TRUE(endedWithParenthesis_);
}

TEST_F(ExpressionsTest, AnAlphaConstantIsANewTextAtEveryRead) {
  LineCursor cursor;
  // Both constants have the same text, so a different handle on the second read can only come from
  // a new allocation, not from different contents.
  Aim(&cursor, Line({Alpha("ab"), Alpha("ab")}));
  const UInt8* first = ReadExprToken(&cursor);
  ASSERT_EQ(first[0], kTokConstant);
  ASSERT_EQ(first[2], kConstScratchText);
  const Handle firstText = cursor.scratchText.handle;
  LangValue taken;
  // Taking the value moves the handle out of the cursor and into the operand. From here on the
  // test must dispose it.
  ConstantTokenValue(first, &taken, &cursor);
  EXPECT_EQ(TextOf(taken), "ab");
  EXPECT_EQ(cursor.scratchText.handle, nullptr) << "the operand owns it now";
  ReadExprToken(&cursor);
  EXPECT_NE(cursor.scratchText.handle, nullptr);
  // This comparison means something only because the first text is still held in taken. Had it
  // been freed, the new text could get the same handle back.
  EXPECT_NE(cursor.scratchText.handle, firstText);
  DisposeValue(&taken);
  // The cursor frees the text nobody took.
}

TEST_F(ExpressionsTest, VariablesReadAsOperandsOfTheirOwn) {
  // An index on a scalar is added to the name: total{3} reads total3 but raises 52, while
  // total{"x"} reads totalx without an error. A date can be neither, so total itself is read with
  // error 46. Array elements out of range are undefined with error 53; BLOB bytes out of range are
  // 0 with the same error. Character 0 of the fixed string is its length byte, 3, whereas
  // character 0 of a text is empty. The interprocess n is a different variable from the process's
  // n and reads as undefined without an error.
  const std::vector<ValueCase> cases = {
      {"a longint", {Var("n"), kPlus, Long(1)}, kLongintType, 6, "", 0},
      {"an array without index: its selected element", {Var("arr")}, kRealType, 2, "", 0},
      {"an element", {Var("arr"), kBrace, Long(3), kEndBrace}, kLongintType, 30, "", 0},
      {"an element out of range",
       {Var("arr"), kBrace, Long(9), kEndBrace},
       kUndefinedType,
       0,
       "",
       53},
      {"a braced -1 is no whole array",
       {Var("arr"), kBrace, kMinus, Long(1), kEndBrace},
       kUndefinedType,
       0,
       "",
       53},
      {"an index on a scalar reads the name with the digits",
       {Var("total"), kBrace, Long(3), kEndBrace},
       kLongintType,
       33,
       "",
       52},
      {"a text index always extends the name",
       {Var("total"), kBrace, Alpha("x"), kEndBrace},
       kLongintType,
       99,
       "",
       0},
      {"an index that is neither",
       {Var("total"), kBrace, Date(1, 2, 2003), kEndBrace},
       kRealType,
       7,
       "",
       46},
      {"a BLOB byte", {Var("blob"), kBrace, Long(1), kEndBrace}, kLongintType, 2, "", 0},
      {"a BLOB byte before the first",
       {Var("blob"), kBrace, kMinus, Long(1), kEndBrace},
       kLongintType,
       0,
       "",
       53},
      {"a BLOB byte at the size",
       {Var("blob"), kBrace, Long(3), kEndBrace},
       kLongintType,
       0,
       "",
       53},
      {"an element of a row",
       {Var("grid"), kBrace, Long(2), kEndBrace, kBrace, Long(3), kEndBrace},
       kLongintType,
       5,
       "",
       0},
      {"a row without its second index",
       {Var("grid"), kBrace, Long(2), kEndBrace},
       kRealType,
       3,
       "",
       0},
      {"a character of a text variable",
       {Var("t"), kCharOpen, Long(2), kCharClose},
       kTextType,
       0,
       "e",
       0},
      {"a character of a string",
       {Var("s"), kCharOpen, Long(2), kCharClose},
       kFixedStringType,
       0,
       "b",
       0},
      {"character 0 of a string: its length",
       {Var("s"), kCharOpen, Long(0), kCharClose},
       kFixedStringType,
       0,
       "\x03",
       0},
      {"a character past the string",
       {Var("s"), kCharOpen, Long(4), kCharClose},
       kFixedStringType,
       0,
       "",
       0},
      {"a variable named by a text",
       {Mark(kTokIndirectVar), kOpen, Alpha("n"), kClose},
       kLongintType,
       5,
       "",
       0},
      {"a variable named by a number",
       {Mark(kTokIndirectVar), kOpen, Long(1), kClose},
       kUndefinedType,
       0,
       "",
       8},
      {"an interprocess variable", {Var("n", kTokInterprocessVar)}, kUndefinedType, 0, "", 0},
  };
  EvaluateEach(cases);
}

// An operand that shared the variable's handle would destroy the variable's text when the operand
// is disposed, so the read has to hand out a duplicate.
TEST_F(ExpressionsTest, AVariablesTextIsDuplicatedBeforeTheOperandIsDisposed) {
  const Handle stored = Get("t").handle;
  LangValue v = Eval({Var("t")});
  EXPECT_EQ(TextOf(v), "hello");
  EXPECT_NE(v.handle, stored);
  DisposeValue(&v);
  // A sum must not append to the stored text in place: the checks below find the variable with the
  // same handle and still reading "hello".
  v = Eval({Var("t"), kPlus, Alpha("!")});
  EXPECT_EQ(TextOf(v), "hello!");
  DisposeValue(&v);
  EXPECT_EQ(Get("t").handle, stored);
  EXPECT_EQ(TextOf(Get("t")), "hello");
}

// The value is the same 33 as in the strict case; the flag removes only error 52.
TEST_F(ExpressionsTest, ALenientLanguageReadsTheDigitNameWithoutAnError) {
  LenientLanguageFlag() = 1;
  LangValue v = Eval({Var("total"), kBrace, Long(3), kEndBrace});
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(Number(v), 33);
}

TEST_F(ExpressionsTest, ParametersAreCopiesAndThoseBeyondTheCountAreUndefined) {
  // $0 is 40, $1 is "one" and $2 is 2, so the count is 2 and $3 lies above it.
  SetParameters({MakeLongint(40), MakeText("one"), MakeLongint(2)});
  // Param(-1) takes its number from the braces that follow: ${1 + 1} is $2, which holds 2. A text
  // in the braces raises 46, while a plain number above the count is undefined without an error.
  const std::vector<ValueCase> cases = {
      {"$0, the result so far", {Param(0), kPlus, Long(2)}, kLongintType, 42, "", 0},
      {"$1", {Param(1)}, kTextType, 0, "one", 0},
      {"above the count", {Param(3)}, kUndefinedType, 0, "", 0},
      {"a computed number",
       {Param(-1), kBrace, Long(1), kPlus, Long(1), kEndBrace},
       kLongintType,
       2,
       "",
       0},
      {"a computed number that is no number",
       {Param(-1), kBrace, Alpha("x"), kEndBrace},
       kUndefinedType,
       0,
       "",
       46},
  };
  EvaluateEach(cases);
  // The loop disposed the operand read from $1. The parameter still has its text, so the operand
  // was a copy.
  EXPECT_EQ(TextOf(reinterpret_cast<LangValue*>(*parameters_)[1]), "one");
}

// An operator that meets an operand read from a variable or a parameter
// holding nothing reports the variable as undefined, on either side and
// through parentheses; a value that merely does not combine stays 15. An
// undefined first operand under "*", written or implied, still gives the
// other operand: that is how every expression takes its first value, and
// how a misspelt method name followed by its arguments reads.
TEST_F(ExpressionsTest, AnUndefinedVariableMetByAnOperatorIsReportedAsUndefined) {
  // Only $1 exists, with the value 2; $2 is above the count and stands for the undefined
  // parameter.
  SetParameters({MakeLongint(0), MakeLongint(2)});
  // The product cases show where the report ends: an undefined variable times 2 is 2, and that
  // result is defined, so adding 1 gives 3 without an error. The misspelt name works the same way:
  // its arguments 3 and 4 multiply to 12. Empty parentheses are undefined too, but no variable was
  // read, so the operator reports a plain mismatch and not 75.
  const std::vector<ValueCase> cases = {
      {"on the left", {Var("never"), kPlus, Long(1)}, kUndefinedType, 0, "", 75},
      {"on the right", {Long(1), kPlus, Var("never")}, kUndefinedType, 0, "", 75},
      {"a local", {Var("never", kTokLocalVar), kMinus, Long(2)}, kUndefinedType, 0, "", 75},
      {"in a comparison", {Var("never"), kEqual, Long(1)}, kUndefinedType, 0, "", 75},
      {"named by a text",
       {Mark(kTokIndirectVar), kOpen, Alpha("never"), kClose, kPlus, Long(1)},
       kUndefinedType,
       0,
       "",
       75},
      {"in parentheses", {kOpen, Var("never"), kClose, kPlus, Long(1)}, kUndefinedType, 0, "", 75},
      {"in parentheses on the right",
       {Long(1), kPlus, kOpen, Var("never"), kClose},
       kUndefinedType,
       0,
       "",
       75},
      {"in nested parentheses",
       {kOpen, kOpen, Var("never"), kClose, kClose, kEqual, Long(1)},
       kUndefinedType,
       0,
       "",
       75},
      {"a parameter in parentheses",
       {kOpen, Param(2), kClose, kMinus, Long(1)},
       kUndefinedType,
       0,
       "",
       75},
      {"a parameter above the count", {Param(2), kPlus, Long(1)}, kUndefinedType, 0, "", 75},
      {"a defined parameter", {Param(1), kPlus, Long(1)}, kLongintType, 3, "", 0},
      {"two values that do not combine",
       {Var("t"), kMinus, Long(1)},
       kUndefinedType,
       0,
       "",
       kOpErrMismatch},
      {"an undefined variable times a value",
       {Var("never"), kTimes, Long(2)},
       kLongintType,
       2,
       "",
       0},
      {"the same product in parentheses, then a sum",
       {kOpen, Var("never"), kTimes, Long(2), kClose, kPlus, Long(1)},
       kLongintType,
       3,
       "",
       0},
      {"a parenthesised value that does not combine",
       {kOpen, Var("t"), kClose, kMinus, Long(1)},
       kUndefinedType,
       0,
       "",
       kOpErrMismatch},
      {"parentheses around an expression that holds no variable",
       {kOpen, kClose, kPlus, Long(1)},
       kUndefinedType,
       0,
       "",
       kOpErrMismatch},
      {"a misspelt name and its arguments",
       {Var("never"), kOpen, Long(3), kSep, Long(4), kClose},
       kLongintType,
       12,
       "",
       0},
  };
  EvaluateEach(cases);
}

TEST_F(ExpressionsTest, ThePointerPrefixMakesPointerRecords) {
  struct Case {
    const char* what;
    std::vector<CodeToken> tokens;
    SInt16 tableNumber;  // the code's default table
    PointerTarget expected;
    SInt16 error;
  };
  // An element index of -1 means the pointer is to the variable as a whole.
  auto variable = [](const char* name, SInt32 element, UInt8 scope = kProcessScope) {
    PointerTarget t;
    MakePString(name, t.name, SInt16(std::strlen(name)));
    t.elementIndex = element;
    t.scope = scope;
    return t;
  };
  // Only the table and field numbers identify the target, so the name and the element index keep
  // their defaults.
  auto field = [](SInt16 table, SInt16 number) {
    PointerTarget t;
    t.kind = kFieldPointerKind;
    t.scope = 0;
    t.field.table = table;
    t.field.field = number;
    return t;
  };
  // A table number in the token wins over the default: Field(2, 5) stays in table 2 although the
  // default is 4. With neither, the result is still a pointer, but one with an empty name, and no
  // error is raised. An index on a scalar (52), an index that is no number (46) and a constant
  // (56) give no pointer at all.
  const std::vector<Case> cases = {
      {"a variable", {kPtr, Var("n")}, 0, variable("n", -1), 0},
      {"an element", {kPtr, Var("arr"), kBrace, Long(2), kEndBrace}, 0, variable("arr", 2), 0},
      {"an interprocess variable",
       {kPtr, Var("g", kTokInterprocessVar)},
       0,
       variable("g", -1, kInterprocessScope),
       0},
      {"an index on a scalar",
       {kPtr, Var("n"), kBrace, Long(3), kEndBrace},
       0,
       PointerTarget{},
       52},
      {"an index that is no number",
       {kPtr, Var("arr"), kBrace, Alpha("x"), kEndBrace},
       0,
       PointerTarget{},
       46},
      {"a field of a table", {kPtr, Field(2, 5)}, 4, field(2, 5), 0},
      {"a field of the default table", {kPtr, Field(0, 5)}, 4, field(4, 5), 0},
      {"a field without a default table points to nothing",
       {kPtr, Field(0, 5)},
       0,
       variable("", -1),
       0},
      {"a constant", {kPtr, Long(5)}, 0, PointerTarget{}, 56},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell::LanguageErrorCode() = 0;
    // Has to be set before Eval, which copies it into the cursor.
    tableNumber_ = c.tableNumber;
    LangValue v = Eval(c.tokens);
    EXPECT_EQ(Error(), c.error);
    if (c.error != 0) {
      // The type is all that is checked after an error. No pointer record can be read from such a
      // value.
      EXPECT_NE(v.type, kPointerType);
    } else {
      ASSERT_EQ(v.type, kPointerType);
      const PointerTarget p = ReadPointerRecord(PointerValueRecord(&v));
      EXPECT_EQ(p.kind, c.expected.kind);
      EXPECT_EQ(p.scope, c.expected.scope);
      EXPECT_EQ(test::Str(p.name), test::Str(c.expected.name));
      EXPECT_EQ(p.elementIndex, c.expected.elementIndex);
      EXPECT_EQ(p.field.table, c.expected.field.table);
      EXPECT_EQ(p.field.field, c.expected.field.field);
      // Only a pointer to a local carries a key to its method's table, and no case here makes one.
      EXPECT_EQ(p.localTableKey, 0);
    }
    DisposeValue(&v);
  }
}

// No variable n3 exists. Making the pointer only records the name, so the digits become part of it
// and the element index stays at -1.
TEST_F(ExpressionsTest, ALenientIndexOnAScalarPointsToTheDigitName) {
  LenientLanguageFlag() = 1;
  LangValue v = Eval({kPtr, Var("n"), kBrace, Long(3), kEndBrace});
  EXPECT_EQ(Error(), 0);
  const PointerTarget p = ReadPointerRecord(PointerValueRecord(&v));
  EXPECT_EQ(test::Str(p.name), "n3");
  EXPECT_EQ(p.elementIndex, -1);
  DisposeValue(&v);
}

TEST_F(ExpressionsTest, PointersAreFollowedThroughTheDereference) {
  auto pointer = [](const char* name, SInt32 element) {
    PointerTarget t;
    MakePString(name, t.name, SInt16(std::strlen(name)));
    t.elementIndex = element;
    LangValue v;
    // Each value gets a pointer record of its own, built from the target.
    EXPECT_TRUE(SetPointerValueRecord(&v, MakePointerRecord(t)));
    return v;
  };
  // The targets cover a scalar, a whole array, its first element, a text, and an empty name, which
  // is a pointer to nothing.
  Put("pn", pointer("n", -1));
  Put("parr", pointer("arr", -1));
  Put("pel", pointer("arr", 1));
  Put("pt", pointer("t", -1));
  Put("none", pointer("", -1));
  // The dereference yields the target itself, so what follows applies to the target: parr->
  // indexed by 2 is arr{2} = 20, and pt-> can be indexed by character. An index that is no number
  // raises 7 here, not the 46 it raises directly after a variable's name. Following the pointer to
  // nothing is undefined without an error.
  const std::vector<ValueCase> cases = {
      {"to a variable", {Var("pn"), kPtr, kPlus, Long(1)}, kLongintType, 6, "", 0},
      {"to an element", {Var("pel"), kPtr}, kLongintType, 10, "", 0},
      {"to an array, indexed after",
       {Var("parr"), kPtr, kBrace, Long(2), kEndBrace},
       kLongintType,
       20,
       "",
       0},
      {"to an array, index no number",
       {Var("parr"), kPtr, kBrace, Alpha("x"), kEndBrace},
       kUndefinedType,
       0,
       "",
       7},
      {"to a text, then a character",
       {Var("pt"), kPtr, kCharOpen, Long(1), kCharClose},
       kTextType,
       0,
       "h",
       0},
      {"a pointer made in parentheses",
       {kOpen, kPtr, Var("n"), kClose, kPtr},
       kLongintType,
       5,
       "",
       0},
      {"to nothing", {Var("none"), kPtr}, kUndefinedType, 0, "", 0},
  };
  EvaluateEach(cases);
  EXPECT_EQ(TextOf(Get("t")), "hello") << "the pointed text keeps its handle";
}

TEST_F(ExpressionsTest, APointerToALocalFindsItsMethodsTableUntilTheMethodReturns) {
  // Stand for a caller and the method it calls, each with its own local table.
  MethodFrame outerFrame, innerFrame;
  VQ7Variables* outer = new VQ7Variables;
  VQ7Variables* inner = new VQ7Variables;
  // Both tables have an x, with 8 in the caller's and 9 in the callee's. A pointer followed by
  // name alone in the running method would give 9.
  LangValue value = MakeLongint(8);
  outer->SetValue(PStr("x"), &value, nullptr, nullptr);
  value = MakeLongint(9);
  inner->SetValue(PStr("x"), &value, nullptr, nullptr);

  debugger::PushProcDesc(1, true);
  SetLocalVariableTable(outer);
  debugger::AttachInterpreterFrame(&outerFrame, 1);
  // Made while the caller's table is in force, so the key it receives belongs to that table.
  LangValue pointer = Eval({kPtr, Var("x", kTokLocalVar)});
  const PointerTarget made = ReadPointerRecord(PointerValueRecord(&pointer));
  EXPECT_EQ(made.scope, kLocalScope);
  EXPECT_NE(made.localTableKey, 0);

  // Called further down, the pointer still reads the caller's x.
  debugger::PushProcDesc(2, true);
  SetLocalVariableTable(inner);
  debugger::AttachInterpreterFrame(&innerFrame, 2);
  // Hands the pointer to the callee as its local p, as a parameter would be.
  inner->SetValue(PStr("p"), &pointer, nullptr, nullptr);
  LangValue v = Eval({Var("p", kTokLocalVar), kPtr});
  EXPECT_EQ(Number(v), 8);

  // Once the caller has returned, there is nothing to read.
  debugger::PopCodeDesc();
  debugger::PopCodeDesc();
  // The inner table is still set as the current one, so p itself can be read. Only its target is
  // gone, because the caller's entry has left the call chain; the result is undefined and not an
  // error.
  v = Eval({Var("p", kTokLocalVar), kPtr});
  EXPECT_EQ(v.type, kUndefinedType);
  EXPECT_EQ(Error(), 0);
  // The fixture's own table goes back in force before the two are released, so that the current
  // table is never one already given up.
  SetLocalVariableTable(locals_);
  outer->Release();
  inner->Release();
}

// The reference expected from ParseReference. An element of -1 means no index was given, and scope
// and element2 are compared for variables only.
struct ReferenceCase {
  const char* what;
  std::vector<CodeToken> tokens;
  UInt8 kind;
  std::string name;
  SInt32 element;
  SInt32 element2;
  UInt8 scope;
  FieldRefWords field;
  SInt16 error;
};

TEST_F(ExpressionsTest, ReferencesAreParsedForAssignments) {
  auto pointer = [](PointerTarget t) {
    LangValue v;
    EXPECT_TRUE(SetPointerValueRecord(&v, MakePointerRecord(t)));
    return v;
  };
  // There is no variable w. Parsing a reference needs only the target's name, so an assignment can
  // create the variable later.
  PointerTarget w;
  MakePString("w", w.name, 1);
  PointerTarget f;
  f.kind = kFieldPointerKind;
  f.field.table = 3;
  f.field.field = 2;
  Put("pw", pointer(w));
  Put("pf", pointer(f));
  Put("ptrs", TwoDim({}));
  // $0 is left undefined and $1 points to w, which allows assigning through a parameter.
  SetParameters({LangValue{}, pointer(w)});
  FieldRefWords none;
  FieldRefWords field32;
  field32.table = 3;
  field32.field = 2;
  const CodeToken indirect = Mark(kTokIndirectVar);
  // A braced -1 becomes element -2, because -1 already means that there was no index. An index
  // that is no number raises 46 and leaves the element at -1. A parameter itself and a constant
  // give no target but raise no error here, so the caller must look at the kind.
  const std::vector<ReferenceCase> cases = {
      {"a variable", {Var("n"), kAssign}, kTargetVariable, "n", -1, -1, 1, none, 0},
      {"a local", {Var("x", kTokLocalVar)}, kTargetVariable, "x", -1, -1, 0, none, 0},
      {"an element",
       {Var("arr"), kBrace, Long(2), kEndBrace},
       kTargetVariable,
       "arr",
       2,
       -1,
       1,
       none,
       0},
      {"a braced -1",
       {Var("arr"), kBrace, kMinus, Long(1), kEndBrace},
       kTargetVariable,
       "arr",
       -2,
       -1,
       1,
       none,
       0},
      {"two indexes",
       {Var("grid"), kBrace, Long(2), kEndBrace, kBrace, Long(3), kEndBrace},
       kTargetVariable,
       "grid",
       2,
       3,
       1,
       none,
       0},
      {"an index that is no number",
       {Var("arr"), kBrace, Alpha("x"), kEndBrace},
       kTargetVariable,
       "arr",
       -1,
       -1,
       1,
       none,
       46},
      {"a field with an index",
       {Field(3, 2), kBrace, Long(4), kEndBrace},
       kTargetField,
       "",
       4,
       -1,
       1,
       field32,
       0},
      {"through a variable pointer",
       {Var("pw"), kPtr, kAssign},
       kTargetVariable,
       "w",
       -1,
       -1,
       1,
       none,
       0},
      {"through a pointer, then indexed",
       {Var("pw"), kPtr, kBrace, Long(5), kEndBrace},
       kTargetVariable,
       "w",
       5,
       -1,
       1,
       none,
       0},
      {"through a field pointer", {Var("pf"), kPtr}, kTargetField, "", -1, -1, 1, field32, 0},
      {"through a parameter", {Param(1), kPtr}, kTargetVariable, "w", -1, -1, 1, none, 0},
      {"a parameter itself is no target", {Param(1), kAssign}, kTargetNone, "", -1, -1, 1, none, 0},
      {"named by a text",
       {indirect, kOpen, Alpha("n"), kClose},
       kTargetVariable,
       "n",
       -1,
       -1,
       1,
       none,
       0},
      {"through a pointer made in parentheses",
       {kOpen, kPtr, Var("w"), kClose, kPtr},
       kTargetVariable,
       "w",
       -1,
       -1,
       1,
       none,
       0},
      {"a constant", {Long(1)}, kTargetNone, "", -1, -1, 1, none, 0},
  };
  for (const ReferenceCase& c : cases) {
    SCOPED_TRACE(c.what);
    shell::LanguageErrorCode() = 0;
    LineCursor cursor;
    Aim(&cursor, Line(c.tokens));
    TargetReference target;
    // A value that parsing must overwrite: the check for 0 below fails if the key is left
    // untouched.
    SInt32 key = -7;
    ParseReference(&target, &key, &cursor);
    EXPECT_EQ(Error(), c.error);
    EXPECT_EQ(target.kind, c.kind);
    EXPECT_EQ(test::Str(target.name), c.name);
    EXPECT_EQ(target.elementIndex, c.element);
    if (c.kind == kTargetVariable) {
      EXPECT_EQ(target.scope, c.scope);
      // The second index is not part of the target. It is kept apart and read through this call,
      // so it has to be fetched before another reference is parsed.
      EXPECT_EQ(PendingElementIndex2(), c.element2);
    }
    EXPECT_EQ(target.field.table, c.field.table);
    EXPECT_EQ(target.field.field, c.field.field);
    // The key is 0 in each case, even for the local x: only a pointer to a local would carry one.
    EXPECT_EQ(key, 0);
  }
}

TEST_F(ExpressionsTest, ATermStopsBeforeTheAssignmentAndTheDereference) {
  LineCursor cursor;
  // The term is n + 1 = 6. The assignment and the 9 after it must remain unread.
  Aim(&cursor, Line({Var("n"), kPlus, Long(1), kAssign, Long(9)}));
  LangValue v;
  EvaluateTerm(&v, &cursor);
  EXPECT_EQ(Number(v), 6);
  EXPECT_EQ(ReadExprToken(&cursor)[0], kTokAssign) << "the caller reads it next";
  // The stop flag is cleared again on the way out. Left set, it would make later ordinary
  // evaluations stop early as well.
  EXPECT_EQ(Expressions().stopAtAssign, 0);

  PointerTarget t;
  MakePString("n", t.name, 1);
  LangValue p;
  ASSERT_TRUE(SetPointerValueRecord(&p, MakePointerRecord(t)));
  Put("pn", p);
  LineCursor second;
  Aim(&second, Line({Var("pn"), kPtr}));
  EvaluateTerm(&v, &second);
  EXPECT_EQ(v.type, kPointerType) << "left undereferenced";
  // The dereference is still in the line, so the caller can decide between following the pointer
  // and assigning through it.
  EXPECT_EQ(ReadExprToken(&second)[0], kTokDereference);
  DisposeValue(&v);
  // Only the outermost evaluation stops: one in parentheses follows it.
  LineCursor third;
  Aim(&third, Line({kOpen, Var("pn"), kPtr, kClose}));
  EvaluateTerm(&v, &third);
  EXPECT_EQ(Number(v), 5);
  DisposeValue(&v);
}

// The structure's project methods: 44-byte entries of a name, the code's id
// at 32 and the access group at 36.
class MethodCallTest : public ExpressionsTest {
 protected:
  void TearDown() override {
    // The shared list is emptied before its table is freed, so it never refers to a disposed
    // handle.
    ProjectMethodList() = ProjectMethodListState{};
    DisposeHandle(methods_);
    ExpressionsTest::TearDown();
  }
  void AddMethod(std::string_view name, SInt16 codeId, SInt16 group) {
    if (methods_ == nullptr) methods_ = NewHandle(0);
    // The old size is also the offset of the new entry, as the table holds entries back to back.
    const Size at = GetHandleSize(methods_);
    SetHandleSize(methods_, at + kMethodEntrySize);
    // Taken only after the resize, because growing a handle may move its block.
    UInt8* entry = reinterpret_cast<UInt8*>(*methods_) + at;
    // Newly added bytes of a handle have no defined content, so the whole entry is cleared before
    // fields are set.
    std::memset(entry, 0, kMethodEntrySize);
    // A length byte and then the characters. With the code's id at offset 32, a name may have at
    // most 31 characters.
    entry[0] = UInt8(name.size());
    std::memcpy(entry + 1, name.data(), name.size());
    // Entries are stored big-endian whatever the host's byte order, so the numbers go through the
    // conversion calls.
    platform::WriteBE16(entry + kMethodEntryCodeId, UInt16(codeId));
    platform::WriteBE16(entry + kMethodEntryAccessGroup, UInt16(group));
    ProjectMethodList().table = methods_;
    // Worked out from the size, so it can't drift from the table: two entries are 88 bytes, and 88
    // / 44 = 2.
    ProjectMethodList().count = SInt16(GetHandleSize(methods_) / kMethodEntrySize);
  }
  CodeToken Method(std::string_view name) {
    CodeToken t;
    MakeNameToken(&t, kTokMethodName, PStr(name));
    return t;
  }
  Handle methods_ = nullptr;
};

TEST_F(MethodCallTest, AMethodThatIsMissingUnloadableOrRefusedDoesNotRun) {
  AddMethod("stored", 500, 0);  // no code 500 anywhere
  AddMethod("guarded", 501, 2);
  process_.clientNumber = 1;  // a client's process, whose user is in no group
  struct Case {
    const char* what;
    const char* name;
    SInt16 error;
  };
  const std::vector<Case> cases = {
      {"no method of that name", "absent", kErrMethodNotFound},
      {"a method without code", "stored", kErrMethodNotFound},
      {"a user outside the access group", "guarded", kErrAccessRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell::LanguageErrorCode() = 0;
    Handle line = Line({Method(c.name), kOpen, Long(1), kClose});
    // The line exists before the count and belongs to the fixture, so any difference comes from
    // the attempted call.
    const SInt32 handles = platform::sim::LiveHandleCount();
    LangValue v = EvalLine(line);
    EXPECT_EQ(Error(), c.error);
    EXPECT_EQ(v.type, kUndefinedType);
    EXPECT_EQ(platform::sim::LiveHandleCount(), handles);
    // Stays 0 when the call did not get as far as running, whichever of the three reasons stopped
    // it.
    EXPECT_EQ(Expressions().methodCalled, 0);
  }
}

// What the fake method body saw, and the result it leaves in $0.
struct MethodRun {
  // The defaults of -99 parameters and table -1 are values a real call does not produce, so a
  // field that was never filled in is noticed.
  SInt16 methodId = 0;
  SInt16 parameterCount = -99;
  std::vector<std::string> parameters;  // texts, or numbers as text
  SInt16 tableNumber = -1;
  UInt8 formEvent = 0;
  void* object = nullptr;
};
// Global because the runner below captures nothing and has no other place to leave its records.
// SetUp empties it for each test.
std::vector<MethodRun> gRuns;

// Turns a parameter into text for comparing whole lists at once. Numbers pass through long, so a
// real loses its fraction; an undefined value shows as "?".
std::string Shown(const LangValue& v) {
  if (v.type == kTextType) return TextOf(v);
  if (v.type == kUndefinedType) return "?";
  return std::to_string(static_cast<long>(Number(v)));
}

class CalledMethodTest : public MethodCallTest {
 protected:
  void SetUp() override {
    MethodCallTest::SetUp();
    gRuns.clear();
    // Takes the place of running a method's code. It notes down what the frame holds during the
    // call, since the parameters are freed once the call is over.
    MethodCallSeams().interpretedRunner = [](MethodFrame* frame, SInt16 id, Handle, SInt16) {
      MethodRun run;
      run.methodId = id;
      run.parameterCount = frame->parameterCount;
      LangValue* p = reinterpret_cast<LangValue*>(*frame->parameters);
      // Starts at 1 because index 0 is $0, the result and not an argument.
      for (SInt16 i = 1; i <= frame->parameterCount; ++i) run.parameters.push_back(Shown(p[i]));
      run.tableNumber = frame->tableNumber;
      run.formEvent = frame->formEvent;
      run.object = frame->object;
      gRuns.push_back(run);
      // The old $0 may own storage, so it is disposed before the result is written over it.
      DisposeValue(&p[0]);
      p[0] = MakeLongint(42);
    };
    test::InstallApplicationMethodM();
  }
};

TEST_F(CalledMethodTest, ParametersAreEvaluatedWhileEachEndsWithASeparator) {
  tableNumber_ = 3;
  // The caller's own $1 is 10, so passing $1 on shows that arguments are evaluated with the
  // caller's parameters and not the callee's.
  SetParameters({LangValue{}, MakeLongint(10)});
  const CodeToken m = Method("m");
  struct Case {
    const char* what;
    std::vector<CodeToken> tokens;
    std::vector<std::string> parameters;
    double result;
  };
  // The call yields 42 as an ordinary operand: m + 1 is 43, and 2 + m(1) * 2 is (2 + 42) * 2 = 88
  // from left to right. In the nested call the inner m runs first with 5, and its 42 becomes the
  // outer call's first parameter.
  const std::vector<Case> cases = {
      {"three parameters",
       {m, kOpen, Long(1), kSep, Long(2), kPlus, Long(3), kSep, Alpha("x"), kClose},
       {"1", "5", "x"},
       42},
      {"the caller's parameter", {m, kOpen, Param(1), kClose}, {"10"}, 42},
      {"no parentheses", {m, kPlus, Long(1)}, {}, 43},
      {"empty parentheses", {m, kOpen, kClose}, {}, 42},
      {"a call as an operand",
       {Long(2), kPlus, m, kOpen, Long(1), kClose, kTimes, Long(2)},
       {"1"},
       88},
      {"a call inside a parameter",
       {m, kOpen, m, kOpen, Long(5), kClose, kSep, Long(6), kClose},
       {"42", "6"},
       42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gRuns.clear();
    Expressions().methodCalled = 0;
    Handle line = Line(c.tokens);
    const SInt32 handles = platform::sim::LiveHandleCount();
    LangValue v = EvalLine(line);
    EXPECT_EQ(Error(), 0);
    EXPECT_EQ(Number(v), c.result);
    ASSERT_FALSE(gRuns.empty());
    // The last record is the outermost call, because a call inside a parameter finishes before the
    // method it is passed to starts.
    const MethodRun& run = gRuns.back();
    EXPECT_EQ(run.methodId, 7);
    EXPECT_EQ(run.parameters, c.parameters);
    EXPECT_EQ(run.parameterCount, SInt16(c.parameters.size()));
    EXPECT_EQ(run.tableNumber, 3) << "the calling code's context";
    // A flag and not a count: it is 1 even in the nested case, which runs two methods.
    EXPECT_EQ(Expressions().methodCalled, 1);
    // The caller's frame must be in force again after the call, or the rest of the line would be
    // read in the callee's context.
    EXPECT_EQ(CurrentMethodFrame(), &frame_);
    DisposeValue(&v);
    EXPECT_EQ(platform::sim::LiveHandleCount(), handles) << "the parameters are freed";
  }
}

TEST_F(CalledMethodTest, AMethodCalledFromAnObjectsMethodRunsForThatObject) {
  int formObject = 0;
  // Only the address matters; nothing reads the object, so a plain int will do.
  frame_.object = &formObject;
  LangValue v = Eval({Method("m")});
  ASSERT_EQ(gRuns.size(), 1u);
  EXPECT_EQ(gRuns[0].object, &formObject);
  EXPECT_EQ(Number(v), 42);
  // The frame outlives this test body, so the pointer to a local must not stay in it.
  frame_.object = nullptr;
}

TEST_F(CalledMethodTest, ARefusedUserDoesNotRunTheMethod) {
  process_.useApplicationForms = 0;
  // The entry requires access group 2, and the client's user set on the next line is in no group.
  AddMethod("m", 7, 2);
  process_.clientNumber = 1;
  LangValue v = Eval({Method("m"), kOpen, Long(1), kClose});
  EXPECT_EQ(Error(), kErrAccessRefused);
  EXPECT_EQ(v.type, kUndefinedType);
  // The refusal has to come before the body runs, not merely replace its result afterwards.
  EXPECT_TRUE(gRuns.empty());
}

TEST_F(ExpressionsTest, TooLittleStackStopsTheEvaluationBeforeItsFirstToken) {
  // Static so that the lambda, which captures nothing, can read it while each case changes it.
  static SInt32 freeBytes;
  MethodCallSeams().freeStack = [] { return freeBytes; };
  struct Case {
    const char* what;
    SInt32 free;
    SInt16 client;
    SInt32 reserve;
    bool runs;
  };
  // The limit is 8,000 bytes for an ordinary process and 4,000 for a client's, and having exactly
  // the limit is enough. In the last case 4,000 suffices for an ordinary process, because a
  // non-zero reserve shows that the extra stack is already lent out.
  const std::vector<Case> cases = {
      {"an ordinary process below 8,000", 7999, 0, 0, false},
      {"an ordinary process at 8,000", 8000, 0, 0, true},
      {"a client's process below 4,000", 3999, 1, 0, false},
      {"a client's process at 4,000", 4000, 1, 0, true},
      {"while the reserve is lent", 4000, 0, kStackOverflowReserve, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell::LanguageErrorCode() = 0;
    freeBytes = c.free;
    process_.clientNumber = c.client;
    StackReserve() = c.reserve;
    // The test keeps its own cursor, since it looks at the position afterwards.
    LineCursor cursor;
    Aim(&cursor, Line({Long(1), kPlus, Long(2)}));
    LangValue v;
    EvaluateExpression(&v, &cursor);
    if (c.runs) {
      EXPECT_EQ(Error(), 0);
      EXPECT_EQ(Number(v), 3);
    } else {
      EXPECT_EQ(Error(), kStackOverflowCode);
      EXPECT_EQ(v.type, kUndefinedType);
      EXPECT_EQ(cursor.position, 0) << "no token read";
      // Reported as ended by a parenthesis and not by a separator, so a caller that reads
      // parameters as long as separators follow has no reason to go on.
      EXPECT_TRUE(cursor.endedWithParenthesis);
    }
  }
}

TEST_F(ExpressionsTest, ConstantNamesReadTheConstantsTable) {
  shell::test::ScratchFolder folder;
  // Each entry is a name, a value and an optional kind: r makes a real, t a text, and without a
  // kind the value is a longint.
  folder.WriteResourceFile(
      "app.rsrc",
      {{'Q7K#', 100, shell::test::MakeStringList({"One:1", "Half:2.5:r", "Word:abc:t"})}});
  // The file has to be open before the constants are loaded, because loading reads them from the
  // open resource files.
  const SInt16 file = platform::OpenResFileAtPath(folder.Path("app.rsrc"), fsRdPerm);
  ASSERT_GT(file, 0);
  shell::LoadConstantsResources();
  auto constant = [](std::string_view name) {
    CodeToken t;
    MakeNameToken(&t, kTokConstantName, PStr(name));
    return t;
  };
  // An unknown name is undefined and raises no error. Using Word twice in one expression checks
  // that the first use does not consume the constant's text.
  const std::vector<ValueCase> cases = {
      {"a longint", {constant("One"), kPlus, Long(1)}, kLongintType, 2, "", 0},
      {"a real", {constant("Half"), kTimes, Long(2)}, kRealType, 5, "", 0},
      {"a text, indexed", {constant("Word"), kCharOpen, Long(2), kCharClose}, kTextType, 0, "b", 0},
      {"a text twice", {constant("Word"), kPlus, constant("Word")}, kTextType, 0, "abcabc", 0},
      {"no such constant", {constant("None")}, kUndefinedType, 0, "", 0},
  };
  for (const ValueCase& c : cases) {
    shell::LanguageErrorCode() = 0;
    Handle line = Line(c.tokens);
    // Taken after the line is built, as the fixture keeps the line until TearDown.
    const SInt32 handles = platform::sim::LiveHandleCount();
    LangValue v = EvalLine(line);
    Check(c, v, Error());
    DisposeValue(&v);
    EXPECT_EQ(platform::sim::LiveHandleCount(), handles) << c.what;
  }
  // The operands were disposed several times by now, and the table still has its text, so they
  // were copies.
  EXPECT_EQ(shell::FindConstant("Word")->text, "abc");
  platform::CloseAllResFiles();
}

// A command that takes one parenthesised number and answers ten times it,
// or a pointer to n for command 2; what it found on entry is kept.
struct CommandCall {
  SInt16 number = 0;
  UInt8 resultTypeOnEntry = 0;
  MethodFrame* frame = nullptr;
};
std::vector<CommandCall> gCommands;

TEST_F(ExpressionsTest, CommandsAndPluginRoutinesAreOperands) {
  gCommands.clear();
  // The hook gets the cursor just behind the command's token, so a command reads its own arguments
  // from the line.
  CommandCallHooks().builtin = [](LangValue* result, MethodFrame* frame, LineCursor* cursor) {
    gCommands.push_back({CurrentCommandNumber(), result->type, frame});
    // Command 2 reads no token at all, which leaves the dereference behind it for the evaluator.
    if (CurrentCommandNumber() == 2) {
      PointerTarget n;
      MakePString("n", n.name, 1);
      EXPECT_TRUE(SetPointerValueRecord(result, MakePointerRecord(n)));
      return;
    }
    ASSERT_EQ(ReadExprToken(cursor)[0], kTokOpenParen);
    LangValue argument;
    // Also consumes the closing parenthesis that ends the argument, so the evaluator continues
    // with the operator after the call.
    EvaluateExpression(&argument, cursor);
    *result = MakeLongint(10 * ValueToLongint(&argument));
  };
  CommandCallHooks().pluginFunction = [](const UInt8*, LangValue* operand, LineCursor*) {
    *operand = MakeText("plug");
  };
  CodeToken command, command2, routine;
  MakeCommandToken(&command, 99);
  MakeCommandToken(&command2, 2);
  MakeNameToken(&routine, kTokPluginRoutine, PStr("routine"));
  // The first line is 2 + 30 = 32, then times 2 = 64. In the second the command's pointer to n is
  // followed at once, giving 5 + 1 = 6. The routine answers "plug", whose first character is "p".
  const std::vector<ValueCase> cases = {
      {"a command's result",
       {Long(2), kPlus, command, kOpen, Long(3), kClose, kTimes, Long(2)},
       kLongintType,
       64,
       "",
       0},
      {"a command's pointer, followed", {command2, kPtr, kPlus, Long(1)}, kLongintType, 6, "", 0},
      {"a routine's text, indexed",
       {routine, kCharOpen, Long(1), kCharClose},
       kTextType,
       0,
       "p",
       0},
  };
  EvaluateEach(cases);
  // Only the two commands arrive here; the plug-in routine goes through its own hook.
  ASSERT_EQ(gCommands.size(), 2u);
  EXPECT_EQ(gCommands[0].number, 99);
  // The command starts with an empty result, not with the 2 already read as the left operand.
  EXPECT_EQ(gCommands[0].resultTypeOnEntry, kUndefinedType);
  EXPECT_EQ(gCommands[0].frame, &frame_);
}

// A loaded record of the table of every field type, for fields as operands.
class ExpressionFieldTest : public ::RecordStoreTest {
 protected:
  void SetUp() override {
    RecordStoreTest::SetUp();
    YieldHooks().processNumber = [] { return SInt16(1); };
    table_ = AddTable(recordtest::EveryTypeTable(0));
    CurrentMethodFrame() = &frame_;
    // Creates a new current record first, because Put writes into the table's current record.
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    Put(recordtest::kAlpha, [](FieldValue& v) {
      // A length byte followed by three characters. The literal is split because a, b and c are
      // hex digits and would otherwise be read as part of the \x escape.
      std::memcpy(v.alpha,
                  "\x03"
                  "abc",
                  4);
    });
    Put(recordtest::kReal, [](FieldValue& v) { v.real = 2.5; });
    Put(recordtest::kLongint, [](FieldValue& v) { v.longValue = 70000; });
    Put(recordtest::kBlob, [](FieldValue& v) {
      v.handle = test::NewTextHandle("xyz");
      v.size = 3;
    });
  }
  void TearDown() override {
    // The global must let go of frame_ before the fixture, which owns it, is destroyed.
    CurrentMethodFrame() = nullptr;
    shell::LanguageErrorCode() = 0;
    RecordStoreTest::TearDown();
    engine_base::ResetForTests();
    language::ResetForTests();
  }
  // The fill functions capture nothing, so a plain function pointer is enough. The current record
  // is looked up again at each call.
  void Put(SInt16 field, void (*fill)(FieldValue&)) {
    FieldValue v;
    fill(v);
    ASSERT_EQ(SetRecordFieldValue(*OpenTableStructures().Structure(table_),
                                  *GetTableState(table_)->record, field, v),
              noErr);  // a BLOB's handle becomes the field's own
  }
  CodeToken F(SInt16 field) { return Field(table_, field); }

  SInt16 table_ = 0;
  MethodFrame frame_;
};

TEST_F(ExpressionFieldTest, FieldsReadAsTextsAndRealsWhateverTheirKind) {
  // Alpha fields become texts and longint fields become reals, so 70000 + 1 is the real 70001.
  // BLOB bytes count from 0 here as well: byte 1 of "xyz" is 'y'.
  const std::vector<ValueCase> cases = {
      {"an alpha field as a text", {F(recordtest::kAlpha)}, kTextType, 0, "abc", 0},
      {"a character of it",
       {F(recordtest::kAlpha), kCharOpen, Long(2), kCharClose},
       kTextType,
       0,
       "b",
       0},
      {"a longint field as a real",
       {F(recordtest::kLongint), kPlus, Long(1)},
       kRealType,
       70001,
       "",
       0},
      {"a real field", {F(recordtest::kReal), kTimes, Long(2)}, kRealType, 5, "", 0},
      {"a byte of a BLOB field",
       {F(recordtest::kBlob), kBrace, Long(1), kEndBrace},
       kLongintType,
       'y',
       "",
       0},
      {"through a field pointer",
       {kOpen, kPtr, F(recordtest::kReal), kClose, kPtr},
       kRealType,
       2.5,
       "",
       0},
  };
  // This fixture has no Aim, so the cursor gets only a line and a frame. No default table is
  // needed, as F puts the table number into every token.
  for (const ValueCase& c : cases) {
    shell::LanguageErrorCode() = 0;
    LineCursor cursor;
    Handle line = NewTokenizedLine();
    for (const CodeToken& t : c.tokens) ASSERT_EQ(AppendToken(line, t), noErr);
    cursor.code = line;
    cursor.frame = &frame_;
    LangValue v;
    EvaluateExpression(&v, &cursor);
    Check(c, v, shell::LanguageErrorCode());
    DisposeValue(&v);
    // No fixture list keeps this line, so the loop disposes it itself.
    DisposeHandle(line);
  }
}

}  // namespace
}  // namespace language::expressions_test
