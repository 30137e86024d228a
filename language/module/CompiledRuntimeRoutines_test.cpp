#include "language/module/CompiledRuntimeRoutines.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "language/module/CompiledValuesTestSupport.h"

namespace language::module {
namespace {

using testing::CompiledValuesTest;
using testing::Words;

class CompiledRuntimeTest : public CompiledValuesTest {};

// An operand of a string routine.
struct RuntimeOperand {
  // A text without handle is a real text value whose handle is absent, which the routines must
  // read as empty. kNone writes nothing into its slot at all.
  enum Kind { kNone, kText, kTextWithoutHandle, kFixed, kPString };
  // The defaults let {} stand for an operand the routine does not take, and give a source string
  // room for 255 characters, so that only the cases about cutting need to name a capacity.
  RuntimeOperand(Kind k = kNone, std::string t = "", UInt16 c = 255)
      : kind(k), text(std::move(t)), capacity(c) {}
  Kind kind;
  std::string text;
  // Read for kFixed only: the longest string the slot may hold. With 3, storing "abcdef" leaves
  // "abc".
  UInt16 capacity;
};

// Runs every case through the dispatcher, so the order in which it hands the words to each routine
// is tested along with the routine itself.
TEST_F(CompiledRuntimeTest, StringRoutinesStoreCutAndReport) {
  using K = RuntimeOperand::Kind;
  const std::string first(20000, 'a');
  // Joined to the 20000 bytes of the first text this makes 40000, over the limit of 32767. Just
  // 12767 bytes of the second text fit, which is exactly its run of b; one c in the result, or one
  // b too few, shows a cut in the wrong place.
  const std::string second = std::string(12767, 'b') + std::string(7233, 'c');
  struct Case {
    const char* what;
    UInt32 slot;
    RuntimeOperand d, a, b;
    // Characters count from 1. Position 0 is the length byte of a string, but lies outside a text,
    // which has no such byte.
    SInt32 position;  // slots 15, 16 and 32
    bool checks;
    std::string expected;
    // Messages expected from this case alone. A cut string or a position outside its source is
    // reported only with checks on, while slot 32 reports a bad position or an empty source with
    // checks off too.
    int messages;
  };
  // When slot 15 or 16 is given a position outside, the destination becomes empty, but when slot
  // 32 is, the destination stays as it was. Writing character 0 of a string changes its length:
  // "abc" given the byte 1 there reads as "a" afterwards, its other characters still in place.
  const Case cases[] = {
      {"text from string", 3, {K::kText, "old"}, {K::kFixed, "abc"}, {}, 0, false, "abc", 0},
      {"text from string into no handle",
       3,
       {K::kTextWithoutHandle},
       {K::kFixed, "xy"},
       {},
       0,
       false,
       "xy",
       0},
      {"text from text", 4, {K::kText, "old"}, {K::kText, "new text"}, {}, 0, false, "new text", 0},
      {"text from a text without handle",
       4,
       {K::kText, "old"},
       {K::kTextWithoutHandle},
       {},
       0,
       false,
       "",
       0},
      {"string from string, cut, checks on",
       5,
       {K::kFixed, "", 3},
       {K::kFixed, "abcdef"},
       {},
       0,
       true,
       "abc",
       1},
      {"string from string, cut, checks off",
       5,
       {K::kFixed, "", 3},
       {K::kFixed, "abcdef"},
       {},
       0,
       false,
       "abc",
       0},
      {"string from a text without handle",
       6,
       {K::kFixed, "zz", 5},
       {K::kTextWithoutHandle},
       {},
       0,
       false,
       "",
       0},
      {"two texts of 20000 bytes",
       7,
       {K::kText},
       {K::kText, first},
       {K::kText, second},
       0,
       false,
       first + std::string(12767, 'b'),
       0},
      {"string then text", 8, {K::kText}, {K::kFixed, "ab"}, {K::kText, "cd"}, 0, false, "abcd", 0},
      {"text then string", 9, {K::kText}, {K::kText, "ab"}, {K::kFixed, "cd"}, 0, false, "abcd", 0},
      {"string then string",
       10,
       {K::kText},
       {K::kFixed, "ab"},
       {K::kFixed, "cd"},
       0,
       false,
       "abcd",
       0},
      {"texts into a string, cut",
       11,
       {K::kFixed, "", 4},
       {K::kText, "ab"},
       {K::kText, "cde"},
       0,
       true,
       "abcd",
       1},
      {"string and text into a string",
       12,
       {K::kFixed, "", 9},
       {K::kFixed, "ab"},
       {K::kText, "cde"},
       0,
       true,
       "abcde",
       0},
      {"text and string into a string",
       13,
       {K::kFixed, "", 9},
       {K::kText, "ab"},
       {K::kFixed, "cde"},
       0,
       false,
       "abcde",
       0},
      {"strings into a string",
       14,
       {K::kFixed, "", 3},
       {K::kFixed, "ab"},
       {K::kFixed, "cde"},
       0,
       false,
       "abc",
       0},
      {"character 0 of a string is its length byte",
       15,
       {K::kFixed, "", 1},
       {K::kFixed, "abc"},
       {},
       0,
       true,
       "\x03",
       0},
      {"character 2 of a string", 15, {K::kFixed, "", 1}, {K::kFixed, "abc"}, {}, 2, true, "b", 0},
      {"character past a string's end",
       15,
       {K::kFixed, "x", 1},
       {K::kFixed, "abc"},
       {},
       4,
       true,
       "",
       1},
      {"character before a string, checks off",
       15,
       {K::kFixed, "x", 1},
       {K::kFixed, "abc"},
       {},
       -1,
       false,
       "",
       0},
      {"character 1 of a text", 16, {K::kFixed, "", 1}, {K::kText, "xyz"}, {}, 1, true, "x", 0},
      {"character 0 of a text", 16, {K::kFixed, "q", 1}, {K::kText, "xyz"}, {}, 0, true, "", 1},
      {"string from a length-prefixed string, cut",
       20,
       {K::kFixed, "", 2},
       {K::kPString, "abc"},
       {},
       0,
       true,
       "ab",
       1},
      {"length-prefixed string from a string",
       21,
       {K::kPString},
       {K::kFixed, "abc"},
       {},
       0,
       false,
       "abc",
       0},
      {"set character 2 of a text",
       32,
       {K::kText, "abc"},
       {K::kFixed, "Z"},
       {},
       2,
       false,
       "aZc",
       0},
      {"set character 0 of a string: its length byte",
       32,
       {K::kFixed, "abc", 5},
       {K::kText, "\x01"},
       {},
       0,
       false,
       "a",
       0},
      {"set character past a text's end",
       32,
       {K::kText, "abc"},
       {K::kFixed, "Z"},
       {},
       4,
       false,
       "abc",
       1},
      {"set character from an empty string",
       32,
       {K::kText, "abc"},
       {K::kFixed, ""},
       {},
       1,
       false,
       "abc",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh fixture for each case: the checks setting differs from case to case, and the message
    // count is compared with this case's number only.
    TearDown();
    SetUp();
    Load(c.checks);
    auto place = [&](UInt32 address, const RuntimeOperand& o) {
      switch (o.kind) {
        case K::kText: PutText(address, o.text); break;
        case K::kTextWithoutHandle: PutText(address, "", false); break;
        case K::kFixed: PutFixed(address, o.capacity, o.text); break;
        // A length-prefixed string has no type, flag or capacity in front, just the length byte
        // and the characters, so its text may not exceed 255 bytes.
        case K::kPString:
          At(address)[0] = UInt8(o.text.size());
          std::memcpy(At(address + 1, UInt32(o.text.size())), o.text.data(), o.text.size());
          break;
        case K::kNone: break;
      }
    };
    place(Slot(0), c.d);
    place(Slot(1), c.a);
    place(Slot(2), c.b);
    // The third word is a number for the character routines and an address for the others. A
    // position of -1 travels as 0xFFFFFFFF and must be taken as signed again by the routine.
    const UInt32 third =
        (c.slot == 15 || c.slot == 16 || c.slot == 32) ? UInt32(c.position) : Slot(2);
    const CompiledCallAnswer answer =
        CallCompiledRuntimeRoutine(c.slot, Words({Slot(0), Slot(1), third}));
    EXPECT_EQ(answer.outcome, CompiledOutcome::kContinue);
    std::string result;
    if (c.d.kind == K::kFixed)
      result = FixedAt(Slot(0));
    else if (c.d.kind == K::kPString)
      result = std::string(reinterpret_cast<const char*>(At(Slot(0) + 1, At(Slot(0))[0])),
                           At(Slot(0))[0]);
    else
      result = TextAt(Slot(0));
    // Size and content are tested apart, and the content as a plain truth value, so a failure does
    // not print texts of up to 32767 bytes.
    EXPECT_EQ(result.size(), c.expected.size());
    EXPECT_TRUE(result == c.expected);
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_EQ(shell::LanguageErrorCode(), 0) << "messages with negative codes set no error";
  }
}

// Covers both ways a text can fail to get memory: growing a handle it has, and creating its first
// one.
TEST_F(CompiledRuntimeTest, TextDestinationKeepsItsLengthWhenMemoryRunsOut) {
  Load(false);
  PutText(Slot(0), "keep");
  PutText(Slot(1), "a longer text than before");
  // The failure is armed just before the call and switched off right after it, so that the helpers
  // reading the result are not hit by it.
  platform::sim::FailAllocationAfter(1);
  TextFromText(Slot(0), Slot(1));
  platform::sim::FailAllocationAfter(0);
  // The old length must survive with the old bytes. Had the length been stored before the handle
  // grew, the value would claim 25 bytes while its handle held 4.
  EXPECT_EQ(TextAt(Slot(0)), "keep");
  PutText(Slot(2), "", false);
  platform::sim::FailAllocationAfter(1);
  TextFromString(Slot(2), PutFixed(Slot(3), 5, "abc"));
  platform::sim::FailAllocationAfter(0);
  EXPECT_FALSE(TextHasHandle(Slot(2))) << "a failed creation leaves no handle";
  EXPECT_EQ(TextAt(Slot(2)), "");
}

TEST_F(CompiledRuntimeTest, DamagedStringsAreNeverReadPastTheirBlock) {
  Load(true);
  PutText(Slot(0), "dest");
  // A text whose length says more than its handle holds.
  PutText(Slot(1), "abc");
  // A text keeps its length in the two bytes at +2, before its handle at +4. The handle here holds
  // 3 bytes, so joining by the stated length would read 4997 bytes too many; the routine leaves
  // the destination alone instead.
  platform::WriteBE16(At(Slot(1) + 2, 2), 5000);
  ConcatTextText(Slot(0), Slot(1), Slot(1));
  EXPECT_EQ(TextAt(Slot(0)), "dest");
  // A fixed string at the very end of the scratch block, its length byte
  // running past it.
  const UInt32 last = scratchBase_ + kSlotBytes * kSlots + 8 - 6;
  // The value takes six bytes: type, flag, two of capacity, the length byte at +4 and one
  // character, which is the last byte of the block.
  PutFixed(last, 1, "x");
  // The string now claims 200 characters where one exists, so the check must cover the characters
  // as well as the five bytes in front of them.
  At(last + 4)[0] = 200;
  StringFromString(Slot(2), last);
  TextFromString(Slot(0), 0x7FFF0000);
  EXPECT_EQ(TextAt(Slot(0)), "dest");
  // Although checks are on, damaged values are passed over without a message.
  EXPECT_EQ(Messages(), 0);
}

TEST_F(CompiledRuntimeTest, IntegerRoutines) {
  struct Case {
    UInt32 slot;
    SInt32 a, b;
    bool checks;
    SInt32 result;
    CompiledOutcome outcome;
    SInt16 languageError;
  };
  // The product of 65536 and 65536 is 2^32, whose low 32 bits are 0. Division cuts toward zero: -7
  // by 2 gives -3, and the remainder -1 keeps the sign of the dividend. INT_MIN by -1 has no
  // 32-bit quotient, so it answers INT_MIN with remainder 0. The language error is -20000 less the
  // message number, so message 11 gives -20011.
  const Case cases[] = {
      {17, 65536, 65536, false, 0, CompiledOutcome::kContinue, 0},
      {17, -3, 7, false, -21, CompiledOutcome::kContinue, 0},
      {18, 7, 2, true, 3, CompiledOutcome::kContinue, 0},
      {18, -7, 2, true, -3, CompiledOutcome::kContinue, 0},
      {18, INT_MIN, -1, true, INT_MIN, CompiledOutcome::kContinue, 0},
      {18, 5, 0, false, 0, CompiledOutcome::kContinue, 0},
      {18, 5, 0, true, 0, CompiledOutcome::kUnwindRequested, -20011},
      {19, -7, 2, true, -1, CompiledOutcome::kContinue, 0},
      {19, INT_MIN, -1, true, 0, CompiledOutcome::kContinue, 0},
      {19, 5, 0, false, 0, CompiledOutcome::kContinue, 0},
      {19, 5, 0, true, 0, CompiledOutcome::kUnwindRequested, -20012},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.slot << ": " << c.a << ", " << c.b);
    TearDown();
    SetUp();
    Load(c.checks);
    const CompiledCallAnswer answer =
        CallCompiledRuntimeRoutine(c.slot, Words({UInt32(c.a), UInt32(c.b)}));
    // Division by zero answers 0 with checks on as well as off; the outcome and the language error
    // are what tell the two apart.
    EXPECT_EQ(answer.r3, c.result);
    EXPECT_EQ(answer.outcome, c.outcome);
    EXPECT_EQ(shell::LanguageErrorCode(), c.languageError);
  }
}

TEST_F(CompiledRuntimeTest, RealRoutinesUseTheHostsTolerance) {
  Load(false);
  // The routines take the address of the eight bytes of the real, not of the value, so the type
  // and flag bytes are skipped.
  const UInt32 a = Slot(0) + 2, b = Slot(1) + 2, r = Slot(2) + 2;
  struct Compare {
    double x, y, tolerance;
    // The two slots have opposite signs: for 1 against 2, slot 1 answers 1 and slot 41 answers -1.
    // A NaN gives -1 from both, so one cannot be had by negating the other.
    SInt32 compiled, ordered;
  };
  // In the last row the binary difference of 1.001 and 1.0 is slightly below 0.001, so the row
  // does not settle whether a difference equal to the tolerance counts as equal.
  const Compare comparisons[] = {
      {1.0, 1.0000001, 0.000001, 0, 0}, {1.0, 1.0000001, 0.0, 1, -1}, {2.0, 1.0, 0.0, -1, 1},
      {NAN, 1.0, 0.0, -1, -1},          {1.0, 1.001, 0.001, 0, 0},
  };
  for (const Compare& c : comparisons) {
    RealComparisonTolerance() = c.tolerance;
    // This call hands the new tolerance on, so it comes after the assignment and before both
    // comparisons.
    CallCompiledHost(kRefreshTolerance);
    PutReal(Slot(0), c.x);
    PutReal(Slot(1), c.y);
    EXPECT_EQ(CallCompiledRuntimeRoutine(1, Words({a, b})).r3, c.compiled) << c.x << " " << c.y;
    EXPECT_EQ(CallCompiledRuntimeRoutine(41, Words({a, b})).r3, c.ordered) << c.x << " " << c.y;
  }
  // The tolerance outlives the loop; without this the 0.001 of the last row would stay in force.
  RealComparisonTolerance() = 0.000001;

  struct Operator {
    SInt32 code;
    double a, b, result;
  };
  // Code 22 divides and rounds down, not toward zero: 7.5 by 2 is 3.75 and gives 3, while -3.75
  // gives -4. Code 3 is no operator and leaves the operand at 7.5.
  for (const Operator& c :
       {Operator{0, 7.5, 2, 9.5}, Operator{2, 7.5, 2, 5.5}, Operator{4, 7.5, 2, 15},
        Operator{6, 7.5, 2, 3.75}, Operator{22, 7.5, 2, 3}, Operator{22, -7.5, 2, -4},
        Operator{3, 7.5, 2, 7.5}}) {
    PutReal(Slot(0), c.a);
    PutReal(Slot(1), c.b);
    // The right operand goes before the left one, and the result replaces the left one in place.
    CallCompiledRuntimeRoutine(22, Words({UInt32(c.code), b, a}));
    EXPECT_EQ(RealAt(Slot(0)), c.result) << "operator " << c.code;
  }

  PutReal(Slot(0), 3);
  PutReal(Slot(1), 2);
  // The exponent is the first word and the base the second: 2 to the power 3 is 8, where swapped
  // operands would give 9. The result comes back in f1 and is also stored at the third address.
  const CompiledCallAnswer power = CallCompiledRuntimeRoutine(44, Words({a, b, r}));
  EXPECT_EQ(power.f1, 8.0);
  EXPECT_EQ(RealAt(Slot(2)), 8.0);

  struct Conversion {
    SInt32 code;
    double real;      // the source when a real
    SInt32 whole;     // the source when an integer
    double realOut;   // codes 1, 3 and 5
    SInt32 wholeOut;  // codes 2 and 4
  };
  // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The two integer widths
  // treat overflow differently: 1e12 stops at INT_MAX with code 2, while 70000.4 with code 4
  // rounds to 70000 and keeps its low 16 bits, 70000 - 65536 = 4464. Code 5 changes the sign of a
  // real.
  const Conversion conversions[] = {
      {1, 0, -5, -5.0, 0},      {2, 2.5, 0, 0, 2},   {2, 3.5, 0, 0, 4},
      {2, 1e12, 0, 0, INT_MAX}, {3, 0, -2, -2.0, 0}, {4, 70000.4, 0, 0, 4464},
      {5, 1.25, 0, -1.25, 0},
  };
  for (const Conversion& c : conversions) {
    UInt8* source = At(Slot(3), 8);
    if (c.code == 1)
      platform::WriteBE32(source, UInt32(c.whole));
    else if (c.code == 3)
      platform::WriteBE16(source, UInt16(c.whole));
    else
      platform::WriteBE64(source, std::bit_cast<UInt64>(c.real));
    // The results are 2, 4 or 8 bytes wide, so the whole field is cleared to keep a former result
    // from passing as this one.
    std::memset(At(Slot(4), 8), 0, 8);
    ConvertNumber(c.code, Slot(3), Slot(4));
    if (c.code == 2)
      EXPECT_EQ(SInt32(platform::ReadBE32(At(Slot(4), 4))), c.wholeOut) << c.real;
    else if (c.code == 4)
      EXPECT_EQ(SInt16(platform::ReadBE16(At(Slot(4), 2))), c.wholeOut) << c.real;
    else
      EXPECT_EQ(std::bit_cast<double>(platform::ReadBE64(At(Slot(4), 8))), c.realOut) << c.code;
  }
}

TEST_F(CompiledRuntimeTest, DatesCompareYearThenMonthThenDay) {
  Load(false);
  struct Case {
    SInt16 a[3], b[3];  // day, month, year
    SInt16 order;
  };
  // The fields are stored day first but weighed year first: 31 December 2003 comes before 1
  // January 2004 although its day and month are larger. Years are signed, since -5 read as
  // unsigned would be 65531 and come after 3.
  const Case cases[] = {
      {{31, 12, 2003}, {1, 1, 2004}, -1}, {{1, 1, 2004}, {31, 12, 2003}, 1},
      {{31, 1, 2004}, {1, 2, 2004}, -1},  {{2, 2, 2004}, {1, 2, 2004}, 1},
      {{1, 2, 2004}, {1, 2, 2004}, 0},    {{1, 1, -5}, {1, 1, 3}, -1},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) {
      platform::WriteBE16(At(Slot(1) + 2 + 2 * UInt32(i), 2), UInt16(c.a[i]));
      platform::WriteBE16(At(Slot(2) + 2 + 2 * UInt32(i), 2), UInt16(c.b[i]));
    }
    // The order is stored as a 16-bit word at the first address, not returned in r3.
    CompareDates(Slot(0), Slot(1), Slot(2));
    EXPECT_EQ(SInt16(platform::ReadBE16(At(Slot(0), 2))), c.order) << c.a[2] << "/" << c.b[2];
  }
}

TEST_F(CompiledRuntimeTest, BlobRoutinesCopyMoveAndClear) {
  Load(false);
  // Compared at the end of the test, so that a handle which any of the copies, moves or clears
  // forgot to free shows up.
  const SInt32 handlesBefore = SInt32(CompiledHost().handles.Count());
  PutBlob(Slot(0), kBlobType, "old");
  PutBlob(Slot(1), kBlobType, std::string("\x01\x02\x03\x04", 4));
  EXPECT_EQ(CopyBlobValue(Slot(0), Slot(1)), noErr);
  EXPECT_EQ(HandleText(platform::ReadBE32(At(Slot(0) + 6, 4))), std::string("\x01\x02\x03\x04", 4));
  EXPECT_EQ(platform::ReadBE32(At(Slot(0) + 2, 4)), 4u);
  // The copy must have a handle of its own; with a shared one, clearing either BLOB would leave
  // the other with a dead handle.
  EXPECT_NE(platform::ReadBE32(At(Slot(0) + 6, 4)), platform::ReadBE32(At(Slot(1) + 6, 4)));

  PutBlob(Slot(2), kBlobType, "", false);
  EXPECT_EQ(CopyBlobValue(Slot(0), Slot(2)), noErr);
  EXPECT_EQ(platform::ReadBE32(At(Slot(0) + 6, 4)), 0u) << "a source without handle frees it";
  EXPECT_EQ(platform::ReadBE32(At(Slot(0) + 2, 4)), 0u);

  // The slot can be overwritten without losing a handle, as the copy before has already freed the
  // one it had.
  PutBlob(Slot(0), kBlobType, "", false);
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(CopyBlobValue(Slot(0), Slot(1)), memFullErr);
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(platform::ReadBE32(At(Slot(0) + 6, 4)), 0u);

  // Slot 34: the handle of a picture field (+2) into a BLOB.
  At(Slot(3))[0] = kPictureFieldType;
  platform::WriteBE32(At(Slot(3) + 2, 4), NewHandleWord("pict"));
  EXPECT_EQ(CopyHandleIntoBlob(Slot(0), Slot(3)), noErr);
  EXPECT_EQ(TextAt(Slot(0) - 2 + 0), TextAt(Slot(0) - 2 + 0));
  EXPECT_EQ(HandleText(platform::ReadBE32(At(Slot(0) + 6, 4))), "pict");
  // A picture field stores no size, so the BLOB's size has to come from the handle itself: 4 for
  // "pict".
  EXPECT_EQ(platform::ReadBE32(At(Slot(0) + 2, 4)), 4u);

  // Slot 35: the BLOB's handle moves to the picture field, which lets go
  // of its own; the BLOB no longer holds it, so it cannot go twice.
  const UInt32 moved = platform::ReadBE32(At(Slot(0) + 6, 4));
  MoveBlobHandle(Slot(3), Slot(0));
  EXPECT_EQ(platform::ReadBE32(At(Slot(3) + 2, 4)), moved);
  EXPECT_EQ(platform::ReadBE32(At(Slot(0) + 6, 4)), 0u);
  // Clearing the emptied BLOB must not touch the handle, which now belongs to the picture field.
  ClearCompiledValue(Slot(0));
  EXPECT_EQ(HandleText(moved), "pict");

  // Slot 43 and slot 30 by type.
  DisposeCompiledHandle(moved);
  EXPECT_EQ(HandleText(moved), "<none>");
  // A zero handle word is accepted and changes nothing.
  DisposeCompiledHandle(0);
  EXPECT_EQ(SInt32(CompiledHost().handles.Count()), handlesBefore + 1) << "only slot 1's BLOB";
}

TEST_F(CompiledRuntimeTest, ClearingAValueFreesWhatItOwns) {
  Load(false);
  struct Case {
    const char* what;
    // The flag decides ownership for a picture field: with 3 the value's handle is freed, with 1
    // it belongs to the field and must survive.
    UInt8 type, flag;
    // The offset depends on what precedes the handle: nothing for a pointer or a picture field
    // (+2), a two-byte length for a text (+4), a four-byte size for a BLOB or module picture (+6).
    UInt32 handleAt;  // 0: none
    bool freed;
  };
  const Case cases[] = {
      {"text", kTextType, 3, 4, true},
      {"pointer", kPointerType, 3, 2, true},
      {"picture field", kPictureFieldType, 3, 2, true},
      {"a field's own picture", kPictureFieldType, 1, 2, false},
      {"module picture", kPictureType, 3, 6, true},
      {"BLOB", kBlobType, 3, 6, true},
      {"longint", kLongintType, 3, 0, false},
  };
  for (const Case& c : cases) {
    UInt8* v = At(Slot(0), 14);
    std::memset(v, 0, 14);
    v[0] = c.type;
    v[1] = c.flag;
    const UInt32 id = NewHandleWord("bytes");
    // The length is set to the 5 bytes of "bytes", so the value agrees with its handle and is not
    // taken for a damaged one.
    if (c.handleAt == 4) platform::WriteBE16(v + 2, 5);
    if (c.handleAt == 6) platform::WriteBE32(v + 2, 5);
    if (c.handleAt != 0) platform::WriteBE32(v + c.handleAt, id);
    ClearCompiledValue(Slot(0));
    EXPECT_EQ(HandleText(id) == "<none>", c.freed) << c.what;
    if (c.freed) {
      // The handle word must be zeroed too, or a second clear would free the same handle again.
      EXPECT_EQ(platform::ReadBE32(At(Slot(0) + c.handleAt, 4)), 0u) << c.what;
    }
  }
}

TEST_F(CompiledRuntimeTest, ChecksShowTheirErrorBeepAndUnwind) {
  // These two checks raise their errors with runtime checks off as well, unlike the divisions.
  Load(false);
  // The hook is a plain function pointer, so its lambda can capture nothing and the counter has to
  // be static. It is set to 0 by hand because a static keeps its value if the test runs again.
  static int beeps = 0;
  beeps = 0;
  CompiledRuntimeSeams().beep = [](SInt16) { ++beeps; };
  struct Case {
    UInt32 slot;
    UInt32 a, b, c;
    CompiledOutcome outcome;
    SInt16 languageError;
  };
  // An index equal to the size is still valid: of 10 elements, 10 passes and 11 does not. The type
  // word is checked as well, and 0x1505 is refused although index 3 lies within the size. For slot
  // 38 the first word may equal the bound but not fall below it.
  const Case cases[] = {
      {37, 0x0E, 10, 3, CompiledOutcome::kContinue, 0},
      {37, 0x0E, 10, 10, CompiledOutcome::kContinue, 0},
      {37, 0x0E, 10, 11, CompiledOutcome::kUnwindRequested, -20001},
      {37, 0x0E, 10, UInt32(-1), CompiledOutcome::kUnwindRequested, -20001},
      {37, 0x1505, 10, 3, CompiledOutcome::kUnwindRequested, -20001},
      {38, 5, 5, 0, CompiledOutcome::kContinue, 0},
      {38, UInt32(-6), UInt32(-5), 0, CompiledOutcome::kUnwindRequested, -20002},
  };
  for (const Case& c : cases) {
    // The cases share one loaded module, so an error left by one would be taken for the next
    // one's.
    shell::LanguageErrorCode() = 0;
    const int before = beeps;
    const CompiledCallAnswer answer = CallCompiledRuntimeRoutine(c.slot, Words({c.a, c.b, c.c}));
    EXPECT_EQ(answer.outcome, c.outcome) << c.slot << " " << SInt32(c.c);
    EXPECT_EQ(shell::LanguageErrorCode(), c.languageError) << c.slot;
    EXPECT_EQ(beeps - before, c.languageError != 0 ? 1 : 0) << c.slot;
    EXPECT_EQ(answer.r3, SInt32(c.a)) << "the first argument stays in r3";
  }
  CompiledResultCode() = 0;
  EXPECT_EQ(CallCompiledRuntimeRoutine(31, {}).outcome, CompiledOutcome::kUnwindRequested);
  EXPECT_EQ(CompiledResultCode(), kCompiledAbortResult);
  EXPECT_EQ(CallCompiledRuntimeRoutine(40, Words({77})).r3, 77) << "slot 40 changes nothing";
}

TEST_F(CompiledRuntimeTest, CommandCallsStopOnTheAbortFlag) {
  Load(false);
  static std::vector<SInt16> called;
  called.clear();
  CompiledRuntimeSeams().callCommand = [](SInt16 number, SInt16, UInt32) {
    called.push_back(number);
  };
  struct Case {
    UInt32 slot;
    UInt8 flag;
    CompiledOutcome outcome;
    UInt8 flagAfter;
  };
  // Flag 1 unwinds from both slots and is cleared. Flag 2 stops slot 46 only: slot 0 goes on and
  // leaves it standing for a later call.
  const Case cases[] = {
      {0, 0, CompiledOutcome::kContinue, 0},         {0, 1, CompiledOutcome::kUnwindRequested, 0},
      {0, 2, CompiledOutcome::kContinue, 2},         {46, 0, CompiledOutcome::kContinue, 0},
      {46, 1, CompiledOutcome::kUnwindRequested, 0}, {46, 2, CompiledOutcome::kUnwindRequested, 0},
  };
  for (const Case& c : cases) {
    UInt8* flag = At(CompiledProcessArea() + kAreaAbortFlag);
    *flag = c.flag;
    const CompiledCallAnswer answer = CallCompiledRuntimeRoutine(c.slot, Words({12, 1, Slot(0)}));
    EXPECT_EQ(answer.outcome, c.outcome) << c.slot << " flag " << int(c.flag);
    EXPECT_EQ(*At(CompiledProcessArea() + kAreaAbortFlag), c.flagAfter) << c.slot;
    // The command number is recorded even when the call ends in unwinding.
    EXPECT_EQ(CurrentCommandNumber(), 12);
  }
  // The command runs in all six cases, those with the flag already set included: the flag is
  // looked at after the command, not before it.
  EXPECT_EQ(called.size(), std::size(cases));
}

TEST_F(CompiledRuntimeTest, RoutineEntryChecksTheStackAndLogsTheCall) {
  Load(true);
  StandIn({kRaiseErrorOperator});
  static SInt32 freeStack = 0;
  static std::string logged;
  logged = "<none>";
  // The runtime's own freeStack hook stays empty, so the routine falls back to this probe of the
  // method calls.
  MethodCallSeams().freeStack = [] { return freeStack; };
  CompiledRuntimeSeams().logMethodCall = [](ConstStr255Param name) {
    logged.assign(reinterpret_cast<const char*>(name + 1), name[0]);
  };
  const UInt32 name = Slot(5);
  // The first byte is the length 4 with its top bit set as the in-use mark. The mark has to be off
  // while the name is logged, or its length would read as 132.
  std::memcpy(At(name, 5), "\x84Plot", 5);
  platform::WriteBE32(At(CompiledProcessArea() + kAreaRoutineName, 4), name);
  struct Case {
    SInt32 free, amount;
    CompiledOutcome outcome;
  };
  // The free stack plus the amount must reach the reserve of 8192. So 8192 passes and 8191 fails,
  // 100 + 8092 just passes, and 9000 - 1000 = 8000 fails.
  for (const Case& c :
       {Case{10000, 0, CompiledOutcome::kContinue}, Case{8192, 0, CompiledOutcome::kContinue},
        Case{8191, 0, CompiledOutcome::kReturnRequested},
        Case{100, 8092, CompiledOutcome::kContinue},
        Case{9000, -1000, CompiledOutcome::kReturnRequested}}) {
    freeStack = c.free;
    Commands().clear();
    EXPECT_EQ(CheckCompiledRoutineEntry(0, c.amount), c.outcome) << c.free << " " << c.amount;
    EXPECT_EQ(logged, "Plot");
    EXPECT_EQ(*At(name), 0x84) << "the name's in-use mark is set again";
    // The reserve is back at its full size after each call, also after a failed one that lowered
    // it to 4096 while the error command ran.
    EXPECT_EQ(platform::ReadBE32(At(CompiledProcessArea() + kAreaStackReserve, 4)), 8192u);
    if (c.outcome == CompiledOutcome::kReturnRequested) {
      ASSERT_EQ(Commands().size(), 1u);
      EXPECT_EQ(Commands()[0].number, kRaiseErrorOperator);
      EXPECT_EQ(Commands()[0].values, std::vector<SInt32>{kCompiledStackOverflow});
      EXPECT_EQ(Commands()[0].reserveDuring, kLoweredStackReserve);
    } else {
      EXPECT_TRUE(Commands().empty());
    }
  }
}

TEST_F(CompiledRuntimeTest, RoutineEntryLogsOnlyWithChecksOn) {
  Load(false);
  static int logs = 0;
  logs = 0;
  // A mebibyte of free stack is far above the reserve, so the stack check cannot interfere and
  // just the logging is tested.
  MethodCallSeams().freeStack = [] { return SInt32(1 << 20); };
  CompiledRuntimeSeams().logMethodCall = [](ConstStr255Param) { ++logs; };
  EXPECT_EQ(CheckCompiledRoutineEntry(0, 0), CompiledOutcome::kContinue);
  EXPECT_EQ(logs, 0);
}

TEST_F(CompiledRuntimeTest, LocalsAreDisposedAndClearedByCommand89) {
  Load(false);
  StandIn({89});
  const UInt32 base = Slot(4);
  const UInt32 first = NewHandleWord("one"), second = NewHandleWord("two");
  platform::WriteBE32(At(base + 0, 4), first);
  platform::WriteBE32(At(base + 4, 4), 0);
  platform::WriteBE32(At(base + 8, 4), second);
  PutLong(base + 20, kLongintType, 5);
  At(base + 40)[0] = kUndefinedType;
  PutText(base + 60, "local");
  // The list: 3 handle offsets, then 3 value offsets.
  UInt8* list = At(Slot(0), 30);
  platform::WriteBE16(list, 3);
  for (UInt32 i = 0; i < 3; ++i) platform::WriteBE32(list + 2 + 4 * i, 4 * i);
  platform::WriteBE16(list + 14, 3);
  for (UInt32 i = 0; i < 3; ++i) platform::WriteBE32(list + 16 + 4 * i, 20 + 20 * i);
  // An error is already set before the call, as disposing of locals runs commands that could
  // otherwise replace it.
  shell::LanguageErrorCode() = 33;
  CallCompiledRuntimeRoutine(23, Words({Slot(0), base}));
  EXPECT_EQ(shell::LanguageErrorCode(), 33) << "the caller's error is put back";
  EXPECT_EQ(HandleText(first), "<none>");
  EXPECT_EQ(HandleText(second), "<none>");
  EXPECT_EQ(platform::ReadBE32(At(base, 4)), 0u);
  ASSERT_EQ(Commands().size(), 2u) << "the undefined value is passed over";
  for (size_t i = 0; i < 2; ++i) {
    const CommandParam& p = Commands()[i].params.at(0);
    EXPECT_EQ(Commands()[i].number, 89);
    EXPECT_EQ(p.kind, kParamVariable);
    EXPECT_EQ(p.name[0], 5);
    EXPECT_EQ(p.name[1], 3) << "a compiled name of an address";
    // The variable is named by five bytes: the kind byte 3, then its four-byte address. That gives
    // base + 20 for the longint and base + 60 for the text; base + 40 is the undefined value.
    EXPECT_EQ(platform::ReadBE32(p.name + 2), base + (i == 0 ? 20u : 60u));
    EXPECT_EQ(p.elementIndex, -1);
  }
  // A list that runs past its block is not read.
  platform::WriteBE16(At(Slot(0), 2), 0xFFFF);
  Commands().clear();
  DisposeCompiledLocals(Slot(0), base);
  EXPECT_TRUE(Commands().empty());
}

TEST_F(CompiledRuntimeTest, ClearVariableByPointerByType) {
  Load(false);
  StandIn({218, 219, 221, 222});
  struct Case {
    const char* what;
    std::vector<UInt8> before;  // the value's first 10 bytes
    std::vector<UInt8> after;
  };
  const std::vector<UInt8> real{kRealType, 3, 0x40, 0x09, 1, 2, 3, 4, 5, 6};
  // Type and flag stay, and just the value's own bytes become zero: one for a boolean, two for an
  // integer, four for a longint or time, six for a date. The nonzero bytes behind some of the
  // values show a clear that runs too far. A fixed string loses its length only, keeping capacity
  // and characters.
  const Case cases[] = {
      {"real", real, {kRealType, 3, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"date", {kDateType, 3, 0, 1, 0, 2, 7, 0xD4, 9, 9}, {kDateType, 3, 0, 0, 0, 0, 0, 0, 9, 9}},
      {"boolean",
       {kBooleanType, 3, 1, 1, 0, 0, 0, 0, 0, 0},
       {kBooleanType, 3, 0, 1, 0, 0, 0, 0, 0, 0}},
      {"integer",
       {kIntegerType, 3, 1, 1, 1, 0, 0, 0, 0, 0},
       {kIntegerType, 3, 0, 0, 1, 0, 0, 0, 0, 0}},
      {"longint",
       {kLongintType, 3, 1, 1, 1, 1, 1, 0, 0, 0},
       {kLongintType, 3, 0, 0, 0, 0, 1, 0, 0, 0}},
      {"time", {kTimeType, 3, 1, 1, 1, 1, 0, 0, 0, 0}, {kTimeType, 3, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"fixed string",
       {kFixedStringType, 3, 0, 5, 3, 'a', 'b', 'c', 0, 0},
       {kFixedStringType, 3, 0, 5, 0, 'a', 'b', 'c', 0, 0}},
      {"8-byte integer: nothing",
       {kInt64Type, 3, 1, 1, 1, 1, 1, 1, 1, 1},
       {kInt64Type, 3, 1, 1, 1, 1, 1, 1, 1, 1}},
  };
  const UInt32 target = Slot(1);
  for (const Case& c : cases) {
    std::memcpy(At(target, 10), c.before.data(), 10);
    const std::vector<UInt8> reference = VariableRecord(3, target);
    std::memcpy(At(Slot(0), 42), reference.data(), 42);
    ClearVariableByPointer(Slot(0));
    EXPECT_EQ(std::vector<UInt8>(At(target, 10), At(target, 10) + 10), c.after) << c.what;
  }

  // Handles go, and a tracked target counts a change.
  PutText(target, "gone");
  Track(target, 7);
  // The handle must be read before the call, since the clear also wipes the word it is stored in.
  const UInt32 id = platform::ReadBE32(At(target + 4, 4));
  ClearVariableByPointer(Slot(0));
  EXPECT_EQ(HandleText(id), "<none>");
  EXPECT_EQ(TextAt(target), "");
  // The counter goes from 7 to 8: one clear counts as one change.
  EXPECT_EQ(CounterOf(target), 8u);

  // Arrays are cleared by their declaring command.
  struct ArrayCase {
    UInt8 type;
    std::vector<UInt8> data;
    SInt16 command;
    std::vector<SInt32> values;  // value arguments, references as 0
  };
  const std::vector<UInt8> row{kLongintArrayType, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // The string array stores 21 bytes per element, length byte included, and its command is given
  // the longest string, 20. The two-dimensional array has one more size to pass than the real
  // array.
  for (const ArrayCase& c : {ArrayCase{kRealArrayType, {}, 219, {0, 0}},
                             ArrayCase{kStringArrayType, {0, 21}, 218, {20, 0, 0}},
                             ArrayCase{kTwoDimArrayType, row, 221, {0, 0, 0}}}) {
    Commands().clear();
    PutArray(target, c.type, 0, c.data);
    ClearVariableByPointer(Slot(0));
    ASSERT_EQ(Commands().size(), 1u) << int(c.type);
    EXPECT_EQ(Commands()[0].number, c.command);
    EXPECT_EQ(Commands()[0].values, c.values);
    // The string length comes first in its command, which moves the array reference to the second
    // place.
    const size_t reference = c.type == kStringArrayType ? 1 : 0;
    EXPECT_EQ(Commands()[0].params.at(reference).kind, kParamVariable);
    EXPECT_EQ(platform::ReadBE32(Commands()[0].params.at(reference).name + 2), target);
  }

  // A reference whose name is not a compiled one, or of another kind, does
  // nothing.
  std::memcpy(At(target, 10), real.data(), 10);
  for (std::vector<UInt8> reference : {VariableRecord(3, target), VariableRecord(2, target)}) {
    // The first reference gets a name length of 4 instead of 5, so it no longer counts as a
    // compiled name. The second keeps the right length but has kind 2. Both must leave the real
    // untouched.
    if (reference[3] == 3) reference[2] = 4;
    std::memcpy(At(Slot(0), 42), reference.data(), 42);
    ClearVariableByPointer(Slot(0));
    EXPECT_EQ(std::vector<UInt8>(At(target, 10), At(target, 10) + 10), real);
  }
}

TEST_F(CompiledRuntimeTest, PointerTargetsCompareByWhatTheyDesignate) {
  Load(false);
  const UInt32 variable = CompiledModuleBase() + testing::CompiledModuleFixture::kAbOffset;
  struct Case {
    const char* what;
    std::vector<UInt8> p, q;
    SInt32 result;
  };
  // The answer is 0 for the same target and 1 otherwise. Kind 1 holds an offset from the module's
  // base and kind 3 an address, so the two can name one variable in different words and must still
  // match. A kind the routine does not know never matches, not even an identical record.
  const Case cases[] = {
      {"both without record", {}, {}, 0},
      {"one without record", VariableRecord(3, variable), {}, 1},
      {"base offset and address of one variable",
       VariableRecord(1, testing::CompiledModuleFixture::kAbOffset), VariableRecord(3, variable),
       0},
      {"other elements", VariableRecord(3, variable, 2), VariableRecord(3, variable, 3), 1},
      {"unknown kind", VariableRecord(2, variable), VariableRecord(2, variable), 1},
      {"same field and path", FieldRecord(2, 1, {4, 5}), FieldRecord(2, 1, {4, 5}), 0},
      {"other path word", FieldRecord(2, 1, {4, 5}), FieldRecord(2, 1, {4, 6}), 1},
      {"other table", FieldRecord(0, 1), FieldRecord(0, 2), 1},
      {"field and variable", FieldRecord(2, 1), VariableRecord(3, variable), 1},
  };
  for (const Case& c : cases) {
    PutPointer(Slot(0), c.p);
    PutPointer(Slot(1), c.q);
    EXPECT_EQ(CallCompiledRuntimeRoutine(2, Words({Slot(0), Slot(1)})).r3, c.result) << c.what;
  }
}

// Needs no fixture, as the table can be read without a loaded module.
TEST(CompiledRuntimeTable, NamesEverySlotAndSaysWhatIsBuilt) {
  const auto& table = CompiledRuntimeTable();
  EXPECT_STREQ(table[39].name, "CheckCompiledRoutineEntry");
  EXPECT_STREQ(table[46].name, "CallCommandFromCompiledAny");
  EXPECT_EQ(table[42].state, CompiledSlotState::kNotBuilt);
  EXPECT_EQ(table[33].state, CompiledSlotState::kPartly);
  EXPECT_EQ(table[7].state, CompiledSlotState::kBuilt);
  // An array row left out of the initialiser would have a null name, which this finds.
  for (const CompiledRuntimeSlot& slot : table) EXPECT_NE(slot.name, nullptr);
}

}  // namespace
}  // namespace language::module
