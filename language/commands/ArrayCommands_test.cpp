/*
 * Checks the array commands from both ends: most tests run command lines against variables planted
 * by the fixture, then read the variables back and compare type, count and elements. The memory
 * tests call a command routine directly instead, with one chosen allocation made to fail, and
 * raise that number until the call succeeds, so the failure points are visited in turn. Variables
 * live on between lines of a test, and a loop over cases therefore plants its starting values
 * again on each pass. Expected lists start with element 0, which arrays hold besides their counted
 * elements.
 */
#include "language/commands/ArrayCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/system/HandleUtilities.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandTestSupport.h"
#include "language/core/ArrayStorage.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

namespace language::commands {
namespace {

using language::test::ElementText;
using language::test::MakeLongint;
using language::test::MakeLongintArray;
using language::test::MakeReal;
using language::test::MakeText;
using language::test::MakeTextArray;

// The Mac memFullErr value, written as a number because the tests expect it both as the language
// error and in LastFileError.
constexpr SInt16 kOutOfMemory = -108;

// Adds to the command fixture a direct call with a failing allocation and readers that turn a
// variable, or one row of it, into plain vectors. The readers fetch the variable again on each
// call, so they show what a command stored and not a value kept from before.
class ArrayCommandsTest : public test::PackCommandFixture {
 protected:
  // The memory hooks are reset before the base class tears down, so a failure still armed cannot
  // strike the clean-up or the next test.
  void TearDown() override {
    platform::sim::ResetMemoryHooks();
    test::PackCommandFixture::TearDown();
  }

  // Calls the routine directly over the slots with the nth allocation of
  // the call failing; answers the language error it left.
  SInt16 CallFailing(CommandRoutine routine, SInt16 command, std::vector<CommandSlot> slots,
                     SInt32 n) {
    // The arguments point into slots, which is a by-value copy and so lives until the routine has
    // returned.
    CommandArgs args;
    args.command = command;
    args.frame = &frame_;
    args.params = slots.data();
    args.count = SInt16(slots.size());
    // Both error places are cleared first, so what is read afterwards comes from this call. When n
    // is larger than the number of allocations the routine makes, nothing fails and the answer is
    // 0, which is how the calling loops know to stop.
    shell::LanguageErrorCode() = 0;
    LastFileError() = noErr;
    platform::sim::FailAllocationAfter(n);
    routine(&args, CommandConstants{});
    // Disarmed before returning, since the caller's own Get and Put may allocate.
    platform::sim::FailAllocationAfter(0);
    return shell::LanguageErrorCode();
  }

  // Elements 0..count of a numeric or boolean array (or of row `row` of a
  // two-dimensional one).
  std::vector<SInt32> Numbers(std::string_view name, SInt32 row = -1, UInt8 scope = kProcessScope) {
    // Runs from 0 to the count inclusive, so an array of 3 gives four numbers and an empty one
    // still gives element 0. Booleans are packed as bits and need their own reader; integer and
    // longint arrays both go through the longint one.
    LangValue v = Value(name, row, scope);
    std::vector<SInt32> out;
    for (SInt32 i = 0; i <= v.array.count; ++i) {
      out.push_back(v.type == kBooleanArrayType ? GetBooleanArrayElement(&v, i)
                                                : GetLongintArrayElement(&v, i));
    }
    return out;
  }
  // Reads string and text arrays alike, element 0 first, with each element limited to 255
  // characters by the Str255 it passes through.
  std::vector<std::string> Texts(std::string_view name) {
    LangValue v = Get(name);
    std::vector<std::string> out;
    for (SInt32 i = 0; i <= v.array.count; ++i) {
      Str255 s;
      GetTextArrayElement(&v, i, s, 255);
      out.push_back(language::test::Str(s));
    }
    return out;
  }
  // The variable, or its row.
  LangValue Value(std::string_view name, SInt32 row = -1, UInt8 scope = kProcessScope) {
    LangValue v = Get(name, scope);
    // Row 0 is a real row, so only a negative number can mean the variable itself.
    if (row < 0) return v;
    EXPECT_EQ(v.type, kTwoDimArrayType) << name;
    // If the variable has no rows, the expectation above records the failure and a default value
    // is returned; its storage is not read as row records.
    LangValue r;
    if (v.type == kTwoDimArrayType)
      RowToValue(LoadArrayElement<ArrayRow>(v.array.storage, SInt32(row * sizeof(ArrayRow))), &r);
    return r;
  }
  // Gives -1 for an array without storage, which keeps that case apart from a handle of 0 bytes.
  SInt32 StorageBytes(std::string_view name) {
    const LangValue v = Get(name);
    return v.array.storage == nullptr ? -1 : SInt32(GetHandleSize(v.array.storage));
  }
  // Reads a numeric result whichever way the command delivered it: a longint is widened, and for
  // other types the real field is taken, so it suits numeric variables only.
  double Number(std::string_view name) {
    const LangValue v = Get(name);
    return v.type == kLongintType ? double(v.longint) : v.real;
  }
};

// The lengths cover the rounding and both limits: 80 gives 82, 7 gives 9 and is rounded down to 8,
// 300 is limited to 255 and gives 257 rounded to 256, and 0 is raised to 1 and gives 3 rounded to
// 2. The 80 is a real, so the length need not arrive as a longint.
TEST_F(ArrayCommandsTest, SlotSizesByTypeAndDeclaredLength) {
  const LangValue eighty = MakeReal(80);
  const LangValue all = MakeLongint(255);
  const LangValue over = MakeLongint(300);
  const LangValue none = MakeLongint(0);
  const LangValue odd = MakeLongint(7);
  struct Case {
    UInt8 type;
    const LangValue* length;
    SInt32 size;
  } cases[] = {
      {kStringArrayType, &eighty, 82}, {kStringArrayType, &all, 256},
      {kStringArrayType, &over, 256},  {kStringArrayType, &none, 2},
      {kStringArrayType, &odd, 8},     {kStringArrayType, nullptr, 0},
      {kRealArrayType, nullptr, 8},    {kIntegerArrayType, nullptr, 2},
      {kLongintArrayType, nullptr, 4}, {kPointerArrayType, nullptr, kPointerRecordSize},
      {kBooleanArrayType, nullptr, 0}, {kTwoDimArrayType, nullptr, 0},
      {kTextType, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    EXPECT_EQ(ArrayElementSize(c.type, c.length), c.size);
  }
}

TEST_F(ArrayCommandsTest, EachDeclarationMakesItsTypeOfSize) {
  struct Case {
    std::string line;
    UInt8 type;
  } cases[] = {
      {"STRING ARRAY(30;a;4)", kStringArrayType}, {"REAL ARRAY(a;4)", kRealArrayType},
      {"INTEGER ARRAY(a;4)", kIntegerArrayType},  {"LONGINT ARRAY(a;4)", kLongintArrayType},
      {"TEXT ARRAY(a;4)", kTextArrayType},        {"BOOLEAN ARRAY(a;4)", kBooleanArrayType},
      {"DATE ARRAY(a;4)", kDateArrayType},        {"PICTURE ARRAY(a;4)", kPictureArrayType},
      {"POINTER ARRAY(a;4)", kPointerArrayType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Each pass starts from a text, so every declaration also has to replace a value that is no
    // array at all.
    Put("a", MakeText("before"));
    ASSERT_EQ(Run(c.line), 0);
    const LangValue a = Get("a");
    EXPECT_EQ(a.type, c.type);
    EXPECT_EQ(a.array.count, 4);
    EXPECT_EQ(a.array.current, 0);
    if (c.type == kStringArrayType) {
      // The declared length 30 plus 2 is the slot size kept in the storage.
      EXPECT_EQ(StringElementSize(a.array.storage), 32);
    }
    ASSERT_EQ(Run("n:=ARRAY SIZE(a)"), 0);
    EXPECT_EQ(Number("n"), 4);
  }

  // A negative size leaves the variable alone.
  Put("b", MakeLongintArray({1, 2}));
  ASSERT_EQ(Run("TEXT ARRAY(b;-1)"), 0);
  // The type is checked as well as the elements, because a TEXT declaration that went through
  // would have replaced the longints.
  EXPECT_EQ(Get("b").type, kLongintArrayType);
  EXPECT_EQ(Numbers("b"), (std::vector<SInt32>{0, 1, 2}));
}

TEST_F(ArrayCommandsTest, RedeclaringKeepsWhatTheSameStorageCanHold) {
  Put("a", MakeLongintArray({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  ASSERT_EQ(Run("LONGINT ARRAY(a;5)"), 0);
  EXPECT_EQ(Numbers("a"), (std::vector<SInt32>{0, 1, 2, 3, 4, 5}));
  Put("a", MakeLongintArray({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  ASSERT_EQ(Run("LONGINT ARRAY(a;20)"), 0);
  std::vector<SInt32> grown = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // A size of 20 means 21 slots, counting element 0; the ten added ones must read as 0.
  grown.resize(21, 0);
  EXPECT_EQ(Numbers("a"), grown);

  // Strings of another declared length are another slot size: recreated.
  ASSERT_EQ(Run("STRING ARRAY(30;s;2)"), 0);
  ASSERT_EQ(Run("s{1}:=\"kept\""), 0);
  ASSERT_EQ(Run("STRING ARRAY(30;s;3)"), 0);
  // Both declarations ask for length 30, hence the same slot of 32 bytes, and the array is resized
  // in place with its text kept.
  EXPECT_EQ(ElementText(Get("s"), 1), "kept");
  ASSERT_EQ(Run("STRING ARRAY(20;s;3)"), 0);
  // Length 20 makes the slot 22 bytes instead of 32. The existing slots no longer fit, so the
  // array is made anew and the text is gone.
  EXPECT_EQ(StringElementSize(Get("s").array.storage), 22);
  EXPECT_EQ(ElementText(Get("s"), 1), "");

  // Booleans cut and grown again come back false, bit by bit.
  ASSERT_EQ(Run("BOOLEAN ARRAY(f;12)"), 0);
  // With 12 elements the bits 0 to 12 take two bytes; cut to 2 elements they take one, and that
  // byte still has room for bits 3 to 7. Shortening the storage alone would let those five come
  // back as True, so they have to be cleared explicitly.
  for (int i = 1; i <= 12; ++i) ASSERT_EQ(Run("f{" + std::to_string(i) + "}:=True"), 0);
  ASSERT_EQ(Run("BOOLEAN ARRAY(f;2)"), 0);
  ASSERT_EQ(Run("BOOLEAN ARRAY(f;12)"), 0);
  EXPECT_EQ(Numbers("f"), (std::vector<SInt32>{0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  // Another type replaces the array.
  Put("r", language::test::MakeData(kUndefinedType, ""));
  ASSERT_EQ(Run("REAL ARRAY(r;3)"), 0);
  ASSERT_EQ(Run("r{2}:=2.5"), 0);
  ASSERT_EQ(Run("TEXT ARRAY(r;2)"), 0);
  EXPECT_EQ(Get("r").type, kTextArrayType);
  EXPECT_EQ(Texts("r"), (std::vector<std::string>{"", "", ""}));
}

// Walks one array through changes to its rows, each step building on the one before, so the
// expected lists below depend on the order of the lines.
TEST_F(ArrayCommandsTest, TwoDimensionalArraysHaveRowsZeroToN) {
  ASSERT_EQ(Run("LONGINT ARRAY(a;2;3)"), 0);
  const LangValue a = Get("a");
  ASSERT_EQ(a.type, kTwoDimArrayType);
  EXPECT_EQ(a.array.count, 2);
  // Row 0 is made like the others: a size of 2 gives three rows, each with four slots for a size
  // of 3.
  for (SInt32 row = 0; row <= 2; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Value("a", row).type, kLongintArrayType);
    EXPECT_EQ(Numbers("a", row), (std::vector<SInt32>{0, 0, 0, 0}));
  }
  ASSERT_EQ(Run("a{2}{3}:=7"), 0);
  EXPECT_EQ(Numbers("a", 2), (std::vector<SInt32>{0, 0, 0, 7}));

  // A row is an array parameter of its own, read and written in place.
  ASSERT_EQ(Run("n:=ARRAY SIZE(a{1})"), 0);
  EXPECT_EQ(Number("n"), 3);
  ASSERT_EQ(Run("LONGINT ARRAY(a{2};5)"), 0);
  EXPECT_EQ(Numbers("a", 2), (std::vector<SInt32>{0, 0, 0, 7, 0, 0}));
  ASSERT_EQ(Run("APPEND TO ARRAY(a{1};9)"), 0);
  EXPECT_EQ(Numbers("a", 1), (std::vector<SInt32>{0, 0, 0, 0, 9}));
  ASSERT_EQ(Run("INSERT ELEMENT(a{2};1)"), 0);
  // Row 2 had five elements with the 7 at 3; one slot inserted before 1 moves it to 4 and makes
  // the count 6.
  EXPECT_EQ(Numbers("a", 2), (std::vector<SInt32>{0, 0, 0, 0, 7, 0, 0}));
  // Rows hold no rows; anything appended to the whole array is refused.
  EXPECT_EQ(Run("LONGINT ARRAY(a{1};2;2)"), kErrNotAnArray);
  EXPECT_EQ(Run("APPEND TO ARRAY(a;1)"), kErrElementKindMismatch);
  EXPECT_EQ(Get("a").array.count, 2);

  // Redeclared with the same rows, the rows keep their elements.
  ASSERT_EQ(Run("LONGINT ARRAY(a;2;6)"), 0);
  // Row 2 already has six elements after the insertion, so a column size of 6 neither cuts nor
  // extends it.
  EXPECT_EQ(Numbers("a", 2), (std::vector<SInt32>{0, 0, 0, 0, 7, 0, 0}));
}

// Every allocation of a declaration failing in turn: the variable ends as
// it was or undefined, never half made, and nothing is left behind.
TEST_F(ArrayCommandsTest, ADeclarationThatRunsOutOfMemoryLeavesNoHalfArray) {
  language::test::ErrorFirstLines texts;
  texts.Start(70);
  ReportMemoryFailure(kArraySizeMessage);  // the texts are read once, then kept
  Put("a", MakeLongint(0));                // the variable's entry exists from here
  // Counted only after the error texts are loaded and the variable has its entry, since both may
  // hold handles that would otherwise look like a leak.
  const SInt32 handles = NewHandles();
  bool failedOnce = false;
  bool rowFailed = false;
  // The limit of 40 only bounds the loop; it normally ends at the first n for which the
  // declaration succeeds.
  for (SInt32 n = 1; n < 40; ++n) {
    SCOPED_TRACE(n);
    Put("a", MakeLongint(1));
    LastFileError() = noErr;
    CommandParam param = language::test::VariableParam("a");
    LangValue rows = MakeLongint(2);
    LangValue columns = MakeLongint(3);
    // Command218 serves the whole family of declarations and is told which one by the command
    // number. Three slots, the variable and two sizes, ask for a two-dimensional array.
    const SInt16 error = CallFailing(Command218, 222, {&param, &rows, &columns}, n);
    const LangValue a = Get("a");
    if (error == 0) {
      EXPECT_EQ(a.type, kTwoDimArrayType);
      for (SInt32 row = 0; row <= 2; ++row) EXPECT_EQ(Value("a", row).array.count, 3);
      break;
    }
    failedOnce = true;
    EXPECT_EQ(error, kOutOfMemory);
    EXPECT_EQ(LastFileError(), kOutOfMemory);
    // A longint means the failure came before the variable was touched; undefined means the array
    // was already under way and was given up whole.
    EXPECT_TRUE(a.type == kUndefinedType || a.type == kLongintType) << int(a.type);
    rowFailed = rowFailed || a.type == kUndefinedType;
    // The array's own allocations report 62; the variable's entry, 54.
    ASSERT_FALSE(texts.shown.empty());
    EXPECT_TRUE(texts.shown.back() == "91.62" || texts.shown.back() == "91.54")
        << texts.shown.back();
    // What the variable still owns is disposed and a plain number put back before counting, so a
    // handle left over can only be one the failed declaration lost track of.
    LangValue dropped = Get("a");
    DisposeValue(&dropped);
    Put("a", MakeLongint(0));
    EXPECT_EQ(NewHandles(), handles);
  }
  EXPECT_TRUE(failedOnce);
  EXPECT_TRUE(rowFailed) << "a row's failure disposes the whole array";
  texts.Stop();
}

// The XML layer's use: a count of 0 on an array variable empties it, its
// elements freed, and keeps its type and slot size.
TEST_F(ArrayCommandsTest, SizingToZeroEmptiesAndKeepsTheType) {
  ASSERT_EQ(Run("TEXT ARRAY(t;3)"), 0);
  ASSERT_EQ(Run("t{1}:=\"one\""), 0);
  ASSERT_EQ(Run("t{3}:=\"three\""), 0);
  ASSERT_EQ(Run("STRING ARRAY(20;s;2)"), 0);
  // Taken after both arrays are filled, so the difference at the end counts only what the sizing
  // freed.
  const SInt32 handles = NewHandles();
  struct Case {
    const char* name;
    UInt8 type;
    SInt32 slotSize;
  } cases[] = {
      {"t", kTextArrayType, ArrayElementSize(kTextArrayType, nullptr)},
      {"s", kStringArrayType, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reference is built by hand: the name is a Pascal string, with its length 1 in the first
    // byte and the letter after it, and the scope is given separately.
    ArraySizing sizing;
    sizing.ref.name[0] = 1;
    sizing.ref.name[1] = UInt8(c.name[0]);
    sizing.ref.scope = kProcessScope;
    // Starts out empty on purpose: valueOnly is left false, so the routine itself loads the array
    // from the variable and stores the result back.
    LangValue value;
    ASSERT_EQ(SizeArrayValue(&value, 0, c.slotSize, c.type, &sizing), noErr);
    const LangValue after = Get(c.name);
    EXPECT_EQ(after.type, c.type);
    EXPECT_EQ(after.array.count, 0);
    // Even a count of 0 keeps one slot, for element 0. String storage has two more bytes besides
    // its slots, hence 2 + 22.
    EXPECT_EQ(sizing.bytes, c.type == kStringArrayType ? 2 + 22 : c.slotSize);
  }
  EXPECT_EQ(StringElementSize(Get("s").array.storage), 22);
  // The two texts' handles are freed.
  EXPECT_EQ(handles - NewHandles(), 2);
}

// Byte counts are computed in 64 bits: a size no handle holds is refused
// before anything changes, where 32 bits would have wrapped to a small one.
TEST_F(ArrayCommandsTest, ASizeBeyondAHandleChangesNothing) {
  language::test::ErrorFirstLines texts;
  texts.Start(70);
  // The other sizes are out of reach too: the longints need 4 x 2^31 bytes, which is 8 GB and
  // wraps to 0 in 32 bits, and the strings need 256 x 10000001 + 2 = 2560000258, which is past the
  // signed 32-bit limit of 2147483647.
  const char* lines[] = {
      "REAL ARRAY(a;536870912)",  // 8 x (2^29 + 1): just past 4 GB, 8 bytes when wrapped
      "LONGINT ARRAY(a;2147483647)",
      "STRING ARRAY(255;a;10000000)",
      "TEXT ARRAY(a;2;300000000)",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    Put("a", MakeLongintArray({4, 5}));
    EXPECT_EQ(Run(line), kOutOfMemory);
    ASSERT_FALSE(texts.shown.empty());
    EXPECT_EQ(texts.shown.back(), "91.62");
    EXPECT_EQ(Get("a").type, kLongintArrayType);
    EXPECT_EQ(Numbers("a"), (std::vector<SInt32>{0, 4, 5}));
  }
  // Inserting past what a handle holds is refused the same way.
  EXPECT_EQ(Run("INSERT ELEMENT(a;1;2147483647)"), kOutOfMemory);
  // The array is still the one planted for the last line of the loop, because that line was
  // refused.
  EXPECT_EQ(Numbers("a"), (std::vector<SInt32>{0, 4, 5}));
  texts.Stop();
}

TEST_F(ArrayCommandsTest, SizeOfNonArraysRaises52) {
  Put("t", MakeText("abc"));
  Put("n", MakeLongint(-5));
  EXPECT_EQ(Run("n:=ARRAY SIZE(t)"), kErrNotAnArray);
  // The old value of n shows that a failing line stops before its assignment.
  EXPECT_EQ(Number("n"), -5);
  Put("l", MakeLongintArray({1, 2}));
  // An element of a plain array is a number, not a row, so it is refused like any other non-array.
  EXPECT_EQ(Run("n:=ARRAY SIZE(l{1})"), kErrNotAnArray);
  EXPECT_EQ(Number("n"), -5);
  ASSERT_EQ(Run("n:=ARRAY SIZE(l)"), 0);
  EXPECT_EQ(Number("n"), 2);
}

// Acceptance goes by kind, not by exact type: integers take a real and reals take a time, but
// texts refuse a date. An undefined variable becomes an array of the appended value's type, and a
// refused value leaves the type and count as they were.
TEST_F(ArrayCommandsTest, AppendTakesTheKindsItsArrayHolds) {
  struct Case {
    const char* what;
    std::string declare;  // "" for an undefined variable
    std::string value;
    SInt16 error;
    UInt8 type;  // the array's type after
    SInt32 count;
  } cases[] = {
      {"text into longints", "LONGINT ARRAY(a;1)", "\"x\"", kErrElementKindMismatch,
       kLongintArrayType, 1},
      {"real into integers", "INTEGER ARRAY(a;1)", "3.7", 0, kIntegerArrayType, 2},
      {"time into reals", "REAL ARRAY(a;0)", "tm", 0, kRealArrayType, 1},
      {"date into texts", "TEXT ARRAY(a;0)", "d", kErrElementKindMismatch, kTextArrayType, 0},
      {"text into strings", "STRING ARRAY(3;a;0)", "\"abcdef\"", 0, kStringArrayType, 1},
      {"boolean into booleans", "BOOLEAN ARRAY(a;0)", "True", 0, kBooleanArrayType, 1},
      {"number into booleans", "BOOLEAN ARRAY(a;0)", "1", kErrElementKindMismatch,
       kBooleanArrayType, 0},
      {"date into undefined", "", "d", 0, kDateArrayType, 1},
      {"text into undefined", "", "\"x\"", 0, kTextArrayType, 1},
      {"anything into rows", "LONGINT ARRAY(a;2;2)", "1", kErrElementKindMismatch, kTwoDimArrayType,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("d", language::test::MakeDate(31, 1, 2003));
    Put("tm", MakeLongint(3600, kTimeType));
    // Undefined before each case, so nothing of the previous array survives and a case without a
    // declaration really starts from nothing.
    Put("a", language::test::MakeData(kUndefinedType, ""));
    if (!c.declare.empty()) {
      ASSERT_EQ(Run(c.declare), 0);
    }
    EXPECT_EQ(Run("APPEND TO ARRAY(a;" + c.value + ")"), c.error);
    const LangValue a = Get("a");
    EXPECT_EQ(a.type, c.type);
    EXPECT_EQ(a.array.count, c.count);
  }
  // The table looks only at type and count; these lines look at what was stored. 3.7 is rounded to
  // 4, and a text longer than the declared 3 characters is cut.
  ASSERT_EQ(Run("INTEGER ARRAY(i;0)"), 0);
  ASSERT_EQ(Run("APPEND TO ARRAY(i;3.7)"), 0);
  EXPECT_EQ(Numbers("i"), (std::vector<SInt32>{0, 4}));
  ASSERT_EQ(Run("STRING ARRAY(3;s;0)"), 0);
  ASSERT_EQ(Run("APPEND TO ARRAY(s;\"abcdef\")"), 0);
  EXPECT_EQ(ElementText(Get("s"), 1), "abc");
}

TEST_F(ArrayCommandsTest, CopyTakesEveryElementAndElementZero) {
  ASSERT_EQ(Run("TEXT ARRAY(a;2)"), 0);
  ASSERT_EQ(Run("a{0}:=\"zero\""), 0);
  ASSERT_EQ(Run("a{2}:=\"two\""), 0);
  // The destination holds longints, so the copy has to bring the source's type along with its
  // elements.
  Put("b", MakeLongintArray({9}));
  ASSERT_EQ(Run("COPY ARRAY(a;b)"), 0);
  EXPECT_EQ(Texts("b"), (std::vector<std::string>{"zero", "", "two"}));
  // A deep copy: changing the source leaves the copy.
  ASSERT_EQ(Run("a{2}:=\"changed\""), 0);
  EXPECT_EQ(Texts("b"), (std::vector<std::string>{"zero", "", "two"}));
  // Onto itself, and into a row.
  ASSERT_EQ(Run("COPY ARRAY(b;b)"), 0);
  EXPECT_EQ(Texts("b"), (std::vector<std::string>{"zero", "", "two"}));
  ASSERT_EQ(Run("TEXT ARRAY(m;1;1)"), 0);
  ASSERT_EQ(Run("COPY ARRAY(b;m{1})"), 0);
  // The row was declared with one element and now has the two of the source: copying replaces the
  // row's size as well.
  EXPECT_EQ(Value("m", 1).array.count, 2);

  Put("t", MakeText("abc"));
  Put("d", MakeLongintArray({1}));
  EXPECT_EQ(Run("COPY ARRAY(t;d)"), kErrNotAnArray);
  EXPECT_EQ(Numbers("d"), (std::vector<SInt32>{0, 1}));
}

// The destination is undefined at every failing point, the first allocation included, so a caller
// cannot count on its former contents after an error. The source must come through whole. Three
// texts give the copy several allocations to fail at, as each text has a handle of its own.
TEST_F(ArrayCommandsTest, ACopyThatRunsOutOfMemoryLeavesTheDestinationUndefined) {
  language::test::ErrorFirstLines texts;
  texts.Start(70);
  Put("a", MakeTextArray({"one", "two", "three"}));
  bool failedOnce = false;
  for (SInt32 n = 1; n < 20; ++n) {
    SCOPED_TRACE(n);
    Put("b", MakeLongintArray({9}));
    CommandParam a = language::test::VariableParam("a");
    CommandParam b = language::test::VariableParam("b");
    const SInt16 error = CallFailing(Command226, 226, {&a, &b}, n);
    if (error == 0) {
      EXPECT_EQ(Texts("b"), (std::vector<std::string>{"", "one", "two", "three"}));
      break;
    }
    failedOnce = true;
    EXPECT_EQ(error, kOutOfMemory);
    EXPECT_EQ(Get("b").type, kUndefinedType);
    ASSERT_FALSE(texts.shown.empty());
    EXPECT_EQ(texts.shown.back(), "91.68");
    EXPECT_EQ(Texts("a"), (std::vector<std::string>{"", "one", "two", "three"}));
  }
  EXPECT_TRUE(failedOnce);
  texts.Stop();
}

TEST_F(ArrayCommandsTest, InsertAndDeleteMoveSlotsAndCheckPositions) {
  // Element 0 takes part in insertions: two slots inserted at 0 push its 9 up to slot 2. Position
  // 100 is beyond the count and appends, and a deletion of 10 from 2 stops at the end. Deleting at
  // 0 or 4 is an error for a count of 3, while a negative position is passed over without one.
  struct Case {
    const char* line;
    SInt16 error;
    std::vector<SInt32> after;  // slots 0..count
  } cases[] = {
      {"INSERT ELEMENT(a;0;2)", 0, {0, 0, 9, 1, 2, 3}},
      {"INSERT ELEMENT(a;2)", 0, {9, 1, 0, 2, 3}},
      {"INSERT ELEMENT(a;100)", 0, {9, 1, 2, 3, 0}},
      {"INSERT ELEMENT(a;1;-3)", 0, {9, 1, 2, 3}},
      {"INSERT ELEMENT(a;-1)", 0, {9, 1, 2, 3}},
      {"DELETE ELEMENT(a;2;10)", 0, {9, 1}},
      {"DELETE ELEMENT(a;1)", 0, {9, 2, 3}},
      {"DELETE ELEMENT(a;0)", kErrElementOutOfRange, {9, 1, 2, 3}},
      {"DELETE ELEMENT(a;4)", kErrElementOutOfRange, {9, 1, 2, 3}},
      {"DELETE ELEMENT(a;-1)", 0, {9, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Put("a", MakeLongintArray({1, 2, 3}));
    // A value that stands out in element 0 makes it visible whether that slot was moved or left
    // alone.
    ASSERT_EQ(Run("a{0}:=9"), 0);
    EXPECT_EQ(Run(c.line), c.error);
    EXPECT_EQ(Numbers("a"), c.after);
  }
  Put("t", MakeText("x"));
  EXPECT_EQ(Run("INSERT ELEMENT(t;1)"), kErrNotAnArray);
}

TEST_F(ArrayCommandsTest, BooleanInsertAndDeleteMoveBits) {
  // Position 2 lies inside a byte, so neither change can be done by moving whole bytes. Inserting
  // 8 there keeps bits 0 and 1 and moves the rest from 2 to 10; deleting 2 drops elements 2 and 3
  // and closes the gap.
  struct Case {
    const char* line;
    SInt16 error;
    std::vector<SInt32> after;
  } cases[] = {
      {"INSERT ELEMENT(f;2;8)", 0, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1}},
      {"DELETE ELEMENT(f;2;2)", 0, {0, 1, 0, 1}},
      {"DELETE ELEMENT(f;0)", kErrElementOutOfRange, {0, 1, 0, 1, 0, 1}},
      {"DELETE ELEMENT(f;6)", kErrElementOutOfRange, {0, 1, 0, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(Run("BOOLEAN ARRAY(f;5)"), 0);
    // All five are set, the False ones too, because declaring the array again keeps the elements
    // left by the previous case.
    for (const char* set : {"f{1}:=True", "f{2}:=False", "f{3}:=True", "f{4}:=False", "f{5}:=True"})
      ASSERT_EQ(Run(set), 0);
    EXPECT_EQ(Run(c.line), c.error);
    const std::vector<SInt32> before = {0, 1, 0, 1, 0, 1};
    EXPECT_EQ(Numbers("f"), c.error != 0 ? before : c.after);
    // The expected list includes element 0, so its length is one more than the count.
    const SInt32 count = SInt32(c.after.size()) - 1;
    if (c.error == 0) {
      // One bit for each of the elements 0 to count, rounded up to whole bytes: a count of 13
      // needs 14 bits and (13 + 8) / 8 = 2 bytes, a count of 3 needs one.
      EXPECT_EQ(StorageBytes("f"), (count + 8) / 8);
    }
  }
}

// New rows are not left undefined: they take type, size and slot from row 0, here strings of 10 +
// 2 = 12 bytes with two elements, all empty.
TEST_F(ArrayCommandsTest, InsertingRowsMakesThemLikeRowZero) {
  ASSERT_EQ(Run("STRING ARRAY(10;a;1;2)"), 0);
  ASSERT_EQ(Run("a{1}{1}:=\"row one\""), 0);
  ASSERT_EQ(Run("INSERT ELEMENT(a;1;2)"), 0);
  ASSERT_EQ(Get("a").array.count, 3);
  for (SInt32 row = 1; row <= 2; ++row) {
    SCOPED_TRACE(row);
    const LangValue r = Value("a", row);
    EXPECT_EQ(r.type, kStringArrayType);
    EXPECT_EQ(r.array.count, 2);
    EXPECT_EQ(StringElementSize(r.array.storage), 12);
    EXPECT_EQ(ElementText(r, 1), "");
  }
  // The old row 1 moved up by two, together with its elements.
  EXPECT_EQ(ElementText(Value("a", 3), 1), "row one");
  ASSERT_EQ(Run("a{2}{2}:=\"new\""), 0);
  // Writing into a new row shows that it has usable storage.
  EXPECT_EQ(ElementText(Value("a", 2), 2), "new");
  ASSERT_EQ(Run("DELETE ELEMENT(a;1;2)"), 0);
  EXPECT_EQ(ElementText(Value("a", 1), 1), "row one");
}

TEST_F(ArrayCommandsTest, InterprocessArraysAreEditedAlike) {
  ASSERT_EQ(Run("LONGINT ARRAY(<>a;3)"), 0);
  ASSERT_EQ(Run("<>a{1}:=5"), 0);
  EXPECT_EQ(Run("DELETE ELEMENT(<>a;0)"), kErrElementOutOfRange);
  // The name is looked up without its prefix, in the interprocess scope; the refused deletion has
  // to leave that variable unchanged too.
  EXPECT_EQ(Numbers("a", -1, kInterprocessScope), (std::vector<SInt32>{0, 5, 0, 0}));
  ASSERT_EQ(Run("DELETE ELEMENT(<>a;1)"), 0);
  EXPECT_EQ(Numbers("a", -1, kInterprocessScope), (std::vector<SInt32>{0, 0, 0}));
}

// A search may start at a given element: from 3 the 7 at position 2 is passed over and the one at
// 5 is found. A value that is absent gives position -1 but a count of 0, and texts match without
// regard to case.
TEST_F(ArrayCommandsTest, FindAndCountCompareByKind) {
  Put("a", MakeLongintArray({1, 7, 3, 4, 7}));
  Put("t", MakeTextArray({"a", "b", "c", "b"}));
  ASSERT_EQ(Run("TEXT ARRAY(e;0)"), 0);
  struct Case {
    const char* line;
    SInt16 error;
    double result;
  } cases[] = {
      {"n:=POSITION IN ARRAY(a;7;3)", 0, 5},    {"n:=POSITION IN ARRAY(a;7)", 0, 2},
      {"n:=POSITION IN ARRAY(a;8)", 0, -1},     {"n:=COUNT IN ARRAY(a;7)", 0, 2},
      {"n:=COUNT IN ARRAY(a;7;3)", 0, 1},       {"n:=COUNT IN ARRAY(a;8)", 0, 0},
      {"n:=POSITION IN ARRAY(t;\"B\")", 0, 2},  {"n:=COUNT IN ARRAY(t;\"B\")", 0, 2},
      {"n:=POSITION IN ARRAY(e;\"B\")", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The -99 is none of the expected results, so a line that failed to assign n would be noticed.
    Put("n", MakeLongint(-99));
    EXPECT_EQ(Run(c.line), c.error);
    EXPECT_EQ(Number("n"), c.result);
  }
  // Wrong kinds: the routine answers -1 and the line stops on the error.
  const char* wrong[] = {"n:=POSITION IN ARRAY(a;\"7\")", "n:=COUNT IN ARRAY(t;7)"};
  for (const char* line : wrong) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Run(line), kErrElementKindMismatch);
  }
  Put("x", MakeText("abc"));
  EXPECT_EQ(Run("n:=POSITION IN ARRAY(x;\"a\")"), kErrNotAnArray);
}

// Only the first array is the key, and the others are rearranged with it: < puts the texts in
// descending order c, b, a, and both number arrays follow. Element 0 takes no part and stays in
// front in either direction.
TEST_F(ArrayCommandsTest, SortArrayCarriesTheOthersByTheFirst) {
  Put("t", MakeTextArray({"b", "c", "a"}));
  Put("l", MakeLongintArray({2, 3, 1}));
  Put("r", MakeLongintArray({20, 30, 10}));
  ASSERT_EQ(Run("SORT ARRAY(t;l;r;<)"), 0);
  EXPECT_EQ(Texts("t"), (std::vector<std::string>{"", "c", "b", "a"}));
  EXPECT_EQ(Numbers("l"), (std::vector<SInt32>{0, 3, 2, 1}));
  EXPECT_EQ(Numbers("r"), (std::vector<SInt32>{0, 30, 20, 10}));
  // The last marker wins.
  ASSERT_EQ(Run("SORT ARRAY(t;<;l;>)"), 0);
  EXPECT_EQ(Texts("t"), (std::vector<std::string>{"", "a", "b", "c"}));
  EXPECT_EQ(Numbers("l"), (std::vector<SInt32>{0, 1, 2, 3}));
  ASSERT_EQ(Run("SORT ARRAY(l;<)"), 0);
  EXPECT_EQ(Numbers("l"), (std::vector<SInt32>{0, 3, 2, 1}));

  Put("x", MakeText("abc"));
  EXPECT_EQ(Run("SORT ARRAY(x)"), kErrNotAnArray);
  EXPECT_EQ(Run("SORT ARRAY(l;x)"), kErrNotAnArray);
  // Without a marker the sort is ascending and would have given 1, 2, 3, so the unchanged order
  // proves the bad second parameter was found before anything moved.
  EXPECT_EQ(Numbers("l"), (std::vector<SInt32>{0, 3, 2, 1})) << "nothing sorted";
}

// A failure at whichever allocation must find both arrays untouched, so a sort has to obtain its
// memory before it moves the first element. The arrays are planted again for each n, since the
// successful pass is to start from the same order.
TEST_F(ArrayCommandsTest, AFailingSortReports68) {
  language::test::ErrorFirstLines texts;
  texts.Start(70);
  bool failedOnce = false;
  for (SInt32 n = 1; n < 20; ++n) {
    SCOPED_TRACE(n);
    Put("t", MakeTextArray({"b", "c", "a"}));
    Put("l", MakeLongintArray({2, 3, 1}));
    CommandParam t = language::test::VariableParam("t");
    CommandParam l = language::test::VariableParam("l");
    const SInt16 error = CallFailing(Command229, 229, {&t, &l}, n);
    if (error == 0) {
      EXPECT_EQ(Numbers("l"), (std::vector<SInt32>{0, 1, 2, 3}));
      break;
    }
    failedOnce = true;
    EXPECT_EQ(error, kOutOfMemory);
    ASSERT_FALSE(texts.shown.empty());
    EXPECT_EQ(texts.shown.back(), "91.68");
    // Nothing moved: never the keys without the array they carry.
    EXPECT_EQ(Texts("t"), (std::vector<std::string>{"", "b", "c", "a"}));
    EXPECT_EQ(Numbers("l"), (std::vector<SInt32>{0, 2, 3, 1}));
  }
  EXPECT_TRUE(failedOnce);
  texts.Stop();
}

class MultiSortTest : public ArrayCommandsTest {
 protected:
  // p points to a and b; k holds the keys.
  void PointTo(const std::string& first, const std::string& second) {
    // An ASSERT that fails here leaves only this helper, not the test that called it, which then
    // goes on with p half set.
    ASSERT_EQ(Run("POINTER ARRAY(p;2)"), 0);
    ASSERT_EQ(Run("p{1}:=VARIABLE POINTER(\"" + first + "\")"), 0);
    ASSERT_EQ(Run("p{2}:=VARIABLE POINTER(\"" + second + "\")"), 0);
  }
  // The two arrays are ordered differently, so the resulting order tells which one served as the
  // key.
  void Fill() {
    Put("a", MakeLongintArray({1, 2, 3}));
    Put("b", MakeTextArray({"c", "a", "b"}));
  }
};

TEST_F(MultiSortTest, PointerFormSortsByTheKeysTheNumbersName) {
  Fill();
  PointTo("a", "b");
  ASSERT_EQ(Run("LONGINT ARRAY(k;2)"), 0);
  // The key list runs parallel to the pointers: 1 sorts that array ascending, -1 descending, and 0
  // only carries it along. k{1} is still 0 from the declaration, so b is the key and a follows it.
  ASSERT_EQ(Run("k{2}:=1"), 0);
  ASSERT_EQ(Run("MULTI SORT ARRAY(p;k)"), 0);
  EXPECT_EQ(Texts("b"), (std::vector<std::string>{"", "a", "b", "c"}));
  EXPECT_EQ(Numbers("a"), (std::vector<SInt32>{0, 2, 3, 1}));
  // Now a is the descending key and b is carried, starting from the order the first sort left.
  ASSERT_EQ(Run("k{1}:=-1"), 0);
  ASSERT_EQ(Run("k{2}:=0"), 0);
  ASSERT_EQ(Run("MULTI SORT ARRAY(p;k)"), 0);
  EXPECT_EQ(Numbers("a"), (std::vector<SInt32>{0, 3, 2, 1}));
}

// Each request breaks one rule and has to be refused with its own error before any array is
// rearranged. The pointer form checks the key list and the variables pointed to; the parameter
// form needs an array first, at least one direction marker and arrays of equal size.
TEST_F(MultiSortTest, BadRequestsSortNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> setup;
    const char* line;
    SInt16 error;
  } cases[] = {
      {"a key of 2", {"LONGINT ARRAY(k;2)", "k{1}:=2"}, "MULTI SORT ARRAY(p;k)", kErrSortBadKey},
      {"a key list of another size",
       {"LONGINT ARRAY(k;3)", "k{1}:=1"},
       "MULTI SORT ARRAY(p;k)",
       kErrSortSizeMismatch},
      {"a text key list", {"TEXT ARRAY(k;2)"}, "MULTI SORT ARRAY(p;k)", kErrSortKeysNotNumeric},
      {"an undefined pointed variable",
       {"LONGINT ARRAY(k;2)", "k{1}:=1", "p{2}:=VARIABLE POINTER(\"nothing\")"},
       "MULTI SORT ARRAY(p;k)",
       kErrSortPointedUndefined},
      {"a pointed text",
       {"LONGINT ARRAY(k;2)", "k{1}:=1", "p{2}:=VARIABLE POINTER(\"x\")"},
       "MULTI SORT ARRAY(p;k)",
       kErrSortNotAnArray},
      {"no marker", {}, "MULTI SORT ARRAY(a;b)", kErrSortBadKey},
      {"a marker first", {}, "MULTI SORT ARRAY(>;a)", kErrSortBadKey},
      {"arrays of two sizes",
       {"LONGINT ARRAY(c;5)"},
       "MULTI SORT ARRAY(a;>;c)",
       kErrSortSizeMismatch},
      {"a text among arrays", {}, "MULTI SORT ARRAY(a;>;x)", kErrSortNotAnArray},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fill();
    Put("x", MakeText("abc"));
    PointTo("a", "b");
    // Run after the arrays and pointers are in place, because some cases point p{2} elsewhere. k
    // lives on from case to case, so each case that uses it declares it again and, where it
    // matters, sets its first key.
    for (const std::string& line : c.setup) ASSERT_EQ(Run(line), 0) << line;
    EXPECT_EQ(Run(c.line), c.error);
    EXPECT_EQ(Numbers("a"), (std::vector<SInt32>{0, 1, 2, 3}));
    EXPECT_EQ(Texts("b"), (std::vector<std::string>{"", "c", "a", "b"}));
  }
}

// The syntax lets only "<" and ">" through; a routine called with another
// operator (compiled code, the plug-in host) refuses it.
TEST_F(MultiSortTest, AnOperatorThatIsNoDirectionRaises78) {
  Fill();
  CommandParam a = language::test::VariableParam("a");
  CommandParam star = language::test::OperatorParam(3);
  std::vector<CommandSlot> slots = {&a, &star};
  CommandArgs args;
  args.frame = &frame_;
  args.params = slots.data();
  args.count = SInt16(slots.size());
  // The routine is called without Run, so the error has to be cleared here before it is read
  // below.
  shell::LanguageErrorCode() = 0;
  Command718(&args, CommandConstants{});
  EXPECT_EQ(shell::LanguageErrorCode(), kErrSortBadKey);
  EXPECT_EQ(Numbers("a"), (std::vector<SInt32>{0, 1, 2, 3}));
}

// The first key decides and the second orders its ties: the two rows with 1 come first, with y
// before w because b is descending, then the two with 2 as z and x. c has no marker and is only
// carried, ending as 2, 4, 3, 1.
TEST_F(MultiSortTest, ParameterFormTakesKeysInOrder) {
  Put("a", MakeLongintArray({2, 1, 2, 1}));
  Put("b", MakeTextArray({"x", "y", "z", "w"}));
  Put("c", MakeLongintArray({1, 2, 3, 4}));
  ASSERT_EQ(Run("MULTI SORT ARRAY(a;>;b;<;c)"), 0);
  EXPECT_EQ(Numbers("a"), (std::vector<SInt32>{0, 1, 1, 2, 2}));
  EXPECT_EQ(Texts("b"), (std::vector<std::string>{"", "y", "w", "z", "x"}));
  EXPECT_EQ(Numbers("c"), (std::vector<SInt32>{0, 2, 4, 3, 1}));
}

// The lines a method runs end to end: declare, append, sort descending,
// find, delete and size.
TEST_F(ArrayCommandsTest, AMethodsArrayFromDeclarationToSize) {
  const char* lines[] = {
      "LONGINT ARRAY(v;0)",    "APPEND TO ARRAY(v;30)", "APPEND TO ARRAY(v;10)",
      "APPEND TO ARRAY(v;20)", "SORT ARRAY(v;<)",       "p:=POSITION IN ARRAY(v;20)",
      "DELETE ELEMENT(v;1)",   "s:=ARRAY SIZE(v)",
  };
  for (const char* line : lines) {
    ASSERT_EQ(Run(line), 0) << line;
    // Looked at in mid-run, because the deletion that follows removes the 30 from the front.
    if (std::string(line) == "SORT ARRAY(v;<)") {
      EXPECT_EQ(Numbers("v"), (std::vector<SInt32>{0, 30, 20, 10}));
    }
  }
  // The position was taken while the array was still 30, 20, 10; the later deletion does not
  // change the stored result.
  EXPECT_EQ(Number("p"), 2);
  EXPECT_EQ(Number("s"), 2);
}

// The array commands leave OK as it was.
TEST_F(ArrayCommandsTest, ArrayCommandsLeaveOK) {
  // c is not planted, so the copy in the list writes to a variable that this test has not set.
  Put("a", MakeLongintArray({3, 1, 2}));
  Put("b", MakeLongintArray({1, 2, 3}));
  ExpectLinesLeaveOK({
      "LONGINT ARRAY(a;3)",
      "n:=ARRAY SIZE(a)",
      "APPEND TO ARRAY(a;4)",
      "COPY ARRAY(a;c)",
      "INSERT ELEMENT(a;1)",
      "DELETE ELEMENT(a;1)",
      "n:=POSITION IN ARRAY(a;1)",
      "n:=COUNT IN ARRAY(a;1)",
      "SORT ARRAY(a;b)",
      "MULTI SORT ARRAY(a;>)",
  });
}

}  // namespace
}  // namespace language::commands
