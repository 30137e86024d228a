/*
 * Checks the helpers the command routines share for reading parameters, storing results and
 * raising errors. Each test builds parameter slots, calls one helper directly rather than through
 * the dispatcher, and compares the value, slot or error code left behind. Most are tables of cases
 * run in a loop, with a trace naming the failing row. The error code and the current frame are
 * shared state that outlives a call, so a test that reads the error after several calls clears it
 * before each one.
 */
#include "language/commands/CommandConventions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/system/HandleUtilities.h"
#include "language/core/LanguageTestSupport.h"
#include "shell/ErrorReporting.h"

namespace language::commands {
namespace {

using language::test::MakeAlpha;
using language::test::MakeFixed;
using language::test::MakeLongint;
using language::test::MakeText;
using language::test::OperatorParam;
using language::test::Str;
using language::test::TableParam;
using language::test::TextOf;
using language::test::VariableParam;

using CommandConventionsTest = language::test::CommandArgsFixture;

// Truncation goes toward zero, so -7.9 gives -7 where rounding down would give -8. The value
// 2147483647.5 lies above the largest SInt32 but still truncates to it, so a range test must not
// refuse it. 3e9, NaN and infinity have no SInt32 value, and converting them directly is undefined
// in C++, so they must be caught before the conversion.
TEST_F(CommandConventionsTest, RecordNumbersFromRealsAreTruncated) {
  struct Case {
    double real;
    SInt32 number;
  } cases[] = {
      {7.9, 7},
      {-7.9, -7},
      {2147483647.5, 2147483647},
      {3e9, 0},
      {-3e9, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.real);
    EXPECT_EQ(RecordNumberFromReal(c.real), c.number);
  }
}

TEST_F(CommandConventionsTest, NamesAreCutToTheirLimits) {
  const std::string forty(40, 'a');
  const std::string hundred(100, 'b');
  struct Case {
    const char* what;
    LangValue value;
    SInt16 limit;
    size_t kept;
  } cases[] = {
      {"object name", MakeAlpha(forty), kObjectNameLength, 31},
      {"set name", MakeText(hundred), kSetNameLength, 80},
      {"form name", MakeText(hundred), kFormNameLength, 100},
      {"short name", MakeAlpha("abc"), kObjectNameLength, 3},
  };
  // Rows are taken by non-const reference because the parameter slot points at the row's own
  // value, which is disposed of at the end of the pass.
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommandArgs args = Args({&c.value});
    Str255 name;
    ParamName(&args, 1, name, c.limit);
    // Byte 0 of a Str255 is its length, so the 100 characters under the 255 limit must give 100,
    // and the forty under the 31 limit must give 31.
    EXPECT_EQ(size_t(name[0]), c.kept);
    DisposeValue(&c.value);
  }
}

TEST_F(CommandConventionsTest, TextResultsFitTheirSlot) {
  const std::string long_text(40000, 'x');
  struct Case {
    const char* what;
    LangValue result;
    std::string text;
    UInt8 type;
    std::string kept;
  } cases[] = {
      {"fixed-length slot cut to its length", MakeFixed(5, ""), "abcdefg", kFixedStringType,
       "abcde"},
      {"fixed-length slot keeps a short text", MakeFixed(5, "zz"), "ab", kFixedStringType, "ab"},
      {"a number slot becomes a text", MakeLongint(3), "abc", kTextType, "abc"},
      {"a text stops at 32,000", LangValue{}, long_text, kTextType, long_text.substr(0, 32000)},
  };
  // The result slot points into the row, so what it held before the call matters: a fixed-length
  // slot keeps its type and its length of 5, while the longint and the undefined value turn into
  // texts.
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommandArgs args = Args({});
    args.result = &c.result;
    SetTextResult(&args, c.text.data(), SInt32(c.text.size()));
    ASSERT_EQ(c.result.type, c.type);
    // The type decides where the characters are: a text is read through TextOf, a fixed-length
    // string from the value itself. The type is therefore asserted first.
    EXPECT_EQ(c.type == kTextType ? TextOf(c.result) : Str(c.result.string), c.kept);
    DisposeValue(&c.result);
  }
  CommandArgs none = Args({});
  SetTextResult(&none, reinterpret_cast<ConstStr255Param>("\x02hi"));  // no slot: nothing
}

TEST_F(CommandConventionsTest, CutsKeepDoubleByteCharactersWhole) {
  // "a" then two Shift-JIS characters (0x82 0xA0 each) then "b".
  const std::string text =
      "a\x82\xA0\x82\xA0"
      "b";
  // With the double-byte script on, a limit of 2 would keep "a" and 0x82, half a character, so
  // only 1 byte stays. A limit of 3 ends on the second byte 0xA0 and keeps all 3. The text is 6
  // bytes long, so a limit of 40 answers 6, not 40.
  struct Case {
    const char* what;
    bool doubleByte;
    SInt32 limit;
    SInt32 kept;
  } cases[] = {
      {"roman script cuts on bytes", false, 2, 2},
      {"the cut would leave a first byte last", true, 2, 1},
      {"the cut falls after a whole character", true, 3, 3},
      {"the cut falls after a second byte", true, 5, 5},
      {"everything fits", true, 40, 6},
      {"a zero limit keeps nothing", true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The optional lets a row run without the scope object; it is destroyed at the end of each
    // pass, so one row's script setting is not held into the next.
    std::optional<language::test::DoubleByteScriptScope> script;
    if (c.doubleByte) script.emplace();
    EXPECT_EQ(WholeCharacterLength(text.data(), SInt32(text.size()), c.limit), c.kept);
  }
}

TEST_F(CommandConventionsTest, TheLeadingTableOrTheDefaultOne) {
  struct Case {
    const char* what;
    SInt16 given;  // a table reference as parameter 1; 0 none
    SInt16 fieldGiven;
    SInt16 defaultTable;
    SInt16 missingError;
    SInt16 table;
    SInt16 next;
    SInt16 error;
  } cases[] = {
      {"table given", 4, 0, 2, kErrNoDefaultTable, 4, 2, 0},
      {"a field is no table", 4, 3, 2, kErrNoDefaultTable, 2, 1, 0},
      {"the default table", 0, 0, 2, kErrNoDefaultTable, 2, 1, 0},
      {"neither: 5", 0, 0, 0, kErrNoDefaultTable, 0, 1, 5},
      {"neither, where a command says 1", 0, 0, 0, kErrNoTable, 0, 1, 1},
      {"neither, where a command raises nothing", 0, 0, 0, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A row that expects 5 or 1 leaves that code behind, and the next row would read it as its
    // own.
    shell::LanguageErrorCode() = 0;
    process_.defaultTable = c.defaultTable;
    CommandParam table = TableParam(c.given, c.fieldGiven);
    LangValue other = MakeLongint(9);
    // The table slot is built for every row but passed only when one is given. A field reference
    // is passed too, yet must not count as the leading table: the default table 2 is answered and
    // next stays at 1.
    CommandArgs args = c.given != 0 ? Args({&table, &other}) : Args({&other});
    // Zero is an answer no row expects, so the check below proves that next was written even when
    // no table was found.
    SInt16 next = 0;
    EXPECT_EQ(LeadingTable(&args, &next, c.missingError), c.table);
    EXPECT_EQ(next, c.next);
    EXPECT_EQ(Error(), c.error);
  }
}

TEST_F(CommandConventionsTest, OperatorMarkersAreFoundByPosition) {
  LangValue value = MakeLongint(1);
  CommandParam less = OperatorParam(4);
  CommandParam variable = VariableParam("v");
  CommandArgs args = Args({&value, &less, &variable});
  EXPECT_EQ(OperatorMarker(&args, 1), 0);
  EXPECT_EQ(OperatorMarker(&args, 2), 4);
  EXPECT_EQ(OperatorMarker(&args, 3), 0);
  EXPECT_EQ(OperatorMarker(&args, 4), 0) << "past the count";
}

TEST_F(CommandConventionsTest, TheFrameGuardRestoresTheCallersFrameOnEveryPath) {
  MethodFrame other;
  CommandArgs args = Args({});
  {
    // The guard takes the frame from args when it is built and puts it back when the block ends,
    // so the check has to stand after the closing brace.
    CommandFrameGuard guard(&args);
    CurrentMethodFrame() = &other;
  }
  EXPECT_EQ(CurrentMethodFrame(), &frame_);
  try {
    CommandFrameGuard guard(&args);
    CurrentMethodFrame() = nullptr;
    // Unwinding destroys the guard before the handler is entered, so the frame is back even though
    // the routine never reached its end.
    throw std::runtime_error("a method failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(CurrentMethodFrame(), &frame_);
}

TEST_F(CommandConventionsTest, MemoryFailuresLeaveTheirCodeAndAreReported) {
  // Cleared first, so that a code left by an earlier failure cannot pass for the one this call
  // must store.
  LastFileError() = noErr;
  ReportMemoryFailure(62);
  EXPECT_EQ(LastFileError(), memFullErr);
  EXPECT_EQ(Error(), memFullErr);
}

TEST_F(CommandConventionsTest, StoreTextInVariableArgument) {
  struct Case {
    const char* what;
    bool asVariable;
    LangValue before;
    SInt16 error;
    UInt8 type;
    std::string text;
  } cases[] = {
      {"a fixed-length string keeps its type, cut", true, MakeFixed(3, "zz"), 0, kFixedStringType,
       "abc"},
      {"a longint becomes a text", true, MakeLongint(5), 0, kTextType, "abcdef"},
      {"an undefined variable becomes a text", true, LangValue{}, 0, kTextType, "abcdef"},
      {"a value is no variable: 30", false, MakeLongint(5), kErrNotAVariable, kLongintType, ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell::LanguageErrorCode() = 0;
    // The variable is set in every row, even where a plain value is passed instead, so the last
    // row can show that a refused call leaves v a longint.
    Put("v", c.before);
    CommandParam variable = VariableParam("v");
    LangValue value = MakeLongint(5);
    CommandArgs args = c.asVariable ? Args({&variable}) : Args({&value});
    // The length byte and the letters are separate literals because a hex escape takes in every
    // hex digit after it: written together, "abcdef" would become part of the escape.
    StoreTextInVariableArgument(args, 1,
                                reinterpret_cast<ConstStr255Param>("\x06"
                                                                   "abcdef"));
    EXPECT_EQ(Error(), c.error);
    LangValue after = Get("v");
    // The type is asserted before the characters are read. In the error row it is a longint, so
    // neither branch below runs and the row's empty text is not compared.
    ASSERT_EQ(after.type, c.type);
    if (c.type == kTextType) {
      EXPECT_EQ(TextOf(after), c.text);
    }
    if (c.type == kFixedStringType) {
      EXPECT_EQ(Str(after.string), c.text);
    }
  }
  // Fewer parameters than the position: nothing, and no error.
  shell::LanguageErrorCode() = 0;
  Put("v", MakeLongint(8));
  CommandArgs none = Args({});
  StoreTextInVariableArgument(none, 1, reinterpret_cast<ConstStr255Param>("\x01x"));
  EXPECT_EQ(Error(), 0);
  // The 8 stored above must survive, which shows the missing parameter was noticed before anything
  // was written.
  EXPECT_EQ(Get("v").longint, 8);
}

}  // namespace
}  // namespace language::commands
