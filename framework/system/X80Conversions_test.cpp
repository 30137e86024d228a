/*
 * Checks the conversions between doubles and 80-bit extended values against known bytes and by
 * round trips. Small builders pack vectors into handles, arrays or query lines, the routine under
 * test converts them, and readers copy the result out for comparison. The simulated memory hooks
 * and the current query line structure are global, so the fixture resets them around the tests.
 * Handles are freed by hand at the end of a test, which depends on knowing which conversions
 * dispose their input and which leave it with the caller.
 */
#include "framework/system/X80Conversions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/Endian.h"
#include "platform/Memory.h"

namespace {

std::vector<UInt8> Bytes(const extended80& x) { return {x.bytes, x.bytes + 10}; }

Handle HandleOf(const std::vector<UInt8>& bytes) {
  Handle h = NewHandle(Size(bytes.size()));
  // An empty vector may hand out a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

// Relies on DoubleToX80 for the packing, so the handle tests build on the byte patterns checked in
// SingleValuesHaveExactStoredBytes.
Handle X80s(const std::vector<double>& values) {
  std::vector<UInt8> bytes;
  for (double v : values) {
    extended80 x;
    DoubleToX80(v, &x);
    bytes.insert(bytes.end(), x.bytes, x.bytes + 10);
  }
  return HandleOf(bytes);
}

Handle Doubles(const std::vector<double>& values) {
  Handle h = NewHandle(Size(values.size() * 8));
  if (!values.empty()) std::memcpy(*h, values.data(), values.size() * 8);
  return h;
}

std::vector<double> DoublesIn(Handle h) {
  // Whole doubles only: 24 bytes give 3 values, and a remainder under 8 bytes is dropped.
  std::vector<double> v(size_t(GetHandleSize(h)) / 8);
  if (!v.empty()) std::memcpy(v.data(), *h, v.size() * 8);
  return v;
}

class X80ConversionsTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::sim::ResetMemoryHooks(); }
  // Runs even when an ASSERT leaves a test early, so neither an armed allocation failure nor the
  // function pointers of a query line test reach the next test.
  void TearDown() override {
    platform::sim::ResetMemoryHooks();
    CurrentQueryLineStructure() = QueryLineStructure{};
  }
};

// The first two bytes are the sign and the exponent biased by 0x3FFF, then comes the significand
// with its leading 1 stored. So 3.0, which is 1.5 x 2, gives 0x4000 and 0xC0, and the sign bit
// turns the 0x3FFE of 0.5 into 0xBFFE.
TEST_F(X80ConversionsTest, SingleValuesHaveExactStoredBytes) {
  struct Case {
    double value;
    std::vector<UInt8> bytes;
  } cases[] = {
      {1.0, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {-0.5, {0xBF, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {3.0, {0x40, 0x00, 0xC0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    extended80 x;
    DoubleToX80(c.value, &x);
    EXPECT_EQ(Bytes(x), c.bytes) << c.value;
    // None of the cases has the value 99, so an output that was not written would show.
    double back = 99;
    EXPECT_EQ(X80ToDouble(&x, &back), c.value);
    EXPECT_EQ(back, c.value);
  }
}

TEST_F(X80ConversionsTest, WholeHandles) {
  // 30 bytes of extended values: 24 bytes of doubles.
  Handle x = X80s({1.5, -2.0, 1e300});
  Handle d = NewHandle(0);
  ASSERT_EQ(X80HandleToDoubleArray(x, d), noErr);
  EXPECT_EQ(DoublesIn(d), (std::vector<double>{1.5, -2.0, 1e300}));

  // A failed resize converts nothing and answers the memory error.
  Handle small = NewHandle(0);
  // The argument counts up to the allocation that fails, so 1 makes the very next one fail.
  platform::sim::FailAllocationAfter(1);
  EXPECT_NE(X80HandleToDoubleArray(x, small), noErr);
  platform::sim::ResetMemoryHooks();
  EXPECT_EQ(GetHandleSize(small), 0);

  // Works on a copy of the handle, because x is still needed for the byte comparison further down
  // and for disposal.
  Handle variable = x;
  ASSERT_EQ(X80HandleToNewDoubleHandle(&variable), noErr);
  ASSERT_NE(variable, x) << "a new handle; the old one stays the caller's";
  EXPECT_EQ(DoublesIn(variable), (std::vector<double>{1.5, -2.0, 1e300}));

  // 7 bytes of doubles hold no whole value: an empty extended handle.
  Handle seven = NewHandle(7);
  Handle converted = seven;
  ASSERT_EQ(DoubleArrayToX80Handle(&converted), noErr);
  EXPECT_EQ(GetHandleSize(converted), 0);

  Handle none = nullptr;
  EXPECT_EQ(DoubleArrayToX80Handle(&none), noErr);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(X80HandleToNewDoubleHandle(&none), nilHandleErr);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(X80HandleToDoubleArray(nullptr, d), nilHandleErr);
  EXPECT_EQ(DoublesIn(d).size(), 3u) << "left as it was";

  // Three doubles in 24 bytes become 3 x 10 = 30 bytes, which must match the original handle
  // exactly.
  Handle roundTrip = variable;
  ASSERT_EQ(DoubleArrayToX80Handle(&roundTrip), noErr);
  ASSERT_EQ(GetHandleSize(roundTrip), 30);
  EXPECT_EQ(std::memcmp(*roundTrip, *x, 30), 0);

  // Failure leaves the variable alone.
  Handle kept = variable;
  platform::sim::FailAllocationAfter(1);
  EXPECT_NE(DoubleArrayToX80Handle(&kept), noErr);
  platform::sim::ResetMemoryHooks();
  EXPECT_EQ(kept, variable);

  // `kept` is left out because it still equals `variable`, and listing both would dispose one
  // handle twice.
  for (Handle h : {x, d, small, variable, seven, converted, roundTrip}) DisposeHandle(h);
}

// Copies the entries with their row handles, so the rows passed in are from then on reached
// through the array.
Handle TwoLevel(const std::vector<TwoLevelArrayEntry>& entries) {
  Handle h = NewHandle(Size(entries.size() * sizeof(TwoLevelArrayEntry)));
  if (!entries.empty())
    std::memcpy(*h, entries.data(), entries.size() * sizeof(TwoLevelArrayEntry));
  return h;
}

// The reference points into the handle's block, which may move when the handle is resized, so
// fetch it again after a conversion.
TwoLevelArrayEntry& EntryOf(Handle h, size_t i) {
  return reinterpret_cast<TwoLevelArrayEntry*>(*h)[i];
}

TEST_F(X80ConversionsTest, TwoLevelArraysBothWays) {
  Handle rows = TwoLevel({
      {kTwoLevelRealArrayKind, 7, 2, Doubles({0, 1.25, 2.5}), 11},
      {kTwoLevelRealArrayKind, 8, 0, nullptr, 12},
  });
  // `rows` stays intact as the source of three separate conversions in this test, since building
  // the stored form leaves the old array with its owner.
  Handle stored = rows;
  ASSERT_EQ(DoubleTwoLevelArrayToX80(&stored), noErr);
  ASSERT_NE(stored, rows);
  EXPECT_EQ(EntryOf(stored, 0).second, 7);
  EXPECT_EQ(EntryOf(stored, 0).count, 2);
  EXPECT_EQ(EntryOf(stored, 0).field, 11);
  // A count of 2 leaves out element 0, so the row holds 3 values of 10 bytes.
  ASSERT_EQ(GetHandleSize(EntryOf(stored, 0).row), 30);
  EXPECT_EQ(EntryOf(stored, 1).row, nullptr) << "a nil row stays nil";

  // Back into a destination with one entry too many: that entry's row goes.
  Handle destination = TwoLevel({
      {kTwoLevelRealArrayKind, 0, 5, Doubles({9, 9}), 0},
      {kTwoLevelRealArrayKind, 0, 5, Doubles({9}), 0},
      {kTwoLevelRealArrayKind, 0, 5, Doubles({9}), 0},
  });
  // `stored` must not be touched after this call. The row of the third destination entry is
  // disposed here too, so the cleanup loop sees just the two entries that remain.
  X80TwoLevelArrayToDoubles(stored, destination);  // disposes `stored` and its rows
  ASSERT_EQ(GetHandleSize(destination), Size(2 * sizeof(TwoLevelArrayEntry)));
  EXPECT_EQ(DoublesIn(EntryOf(destination, 0).row), (std::vector<double>{0, 1.25, 2.5}));
  EXPECT_EQ(EntryOf(destination, 0).count, 2);
  EXPECT_EQ(EntryOf(destination, 1).count, -1) << "its row received no values";

  // A growing destination gives its new entries an empty row, kind and field.
  Handle stored2 = rows;
  ASSERT_EQ(DoubleTwoLevelArrayToX80(&stored2), noErr);
  Handle empty = NewHandle(0);
  X80TwoLevelArrayToDoubles(stored2, empty);
  ASSERT_EQ(GetHandleSize(empty), Size(2 * sizeof(TwoLevelArrayEntry)));
  EXPECT_EQ(EntryOf(empty, 1).kind, kTwoLevelRealArrayKind);
  EXPECT_EQ(EntryOf(empty, 1).field, 12);
  EXPECT_EQ(DoublesIn(EntryOf(empty, 0).row), (std::vector<double>{0, 1.25, 2.5}));

  // The same array as source and destination: rows converted in place and
  // the array kept (converting a row onto itself would lose its values).
  Handle same = rows;
  ASSERT_EQ(DoubleTwoLevelArrayToX80(&same), noErr);
  X80TwoLevelArrayToDoubles(same, same);
  EXPECT_EQ(DoublesIn(EntryOf(same, 0).row), (std::vector<double>{0, 1.25, 2.5}));
  EXPECT_EQ(EntryOf(same, 0).count, 2);

  // Not a two-level real array: nothing done.
  EntryOf(rows, 0).kind = 3;
  // The second entry still has kind 14, so the unchanged answer shows that the first entry
  // decides.
  Handle other = rows;
  EXPECT_EQ(DoubleTwoLevelArrayToX80(&other), noErr);
  EXPECT_EQ(other, rows);
  EntryOf(rows, 0).kind = kTwoLevelRealArrayKind;

  // `stored` and `stored2` are absent because their conversions disposed them, and `other` because
  // it is the same handle as `rows`.
  for (Handle array : {rows, destination, empty, same}) {
    for (size_t i = 0; i < size_t(GetHandleSize(array)) / sizeof(TwoLevelArrayEntry); ++i)
      DisposeHandle(EntryOf(array, i).row);
    DisposeHandle(array);
  }
}

TEST_F(X80ConversionsTest, TwoLevelArrayMemoryFailureDisposesWhatWasMade) {
  Handle rows = TwoLevel({
      {kTwoLevelRealArrayKind, 0, 1, Doubles({0, 1}), 0},
      {kTwoLevelRealArrayKind, 0, 1, Doubles({0, 2}), 0},
  });
  // Taken after the input is built, so the input array and its two rows are already in the count.
  const SInt32 handlesBefore = platform::sim::LiveHandleCount();
  Handle variable = rows;
  // The third allocation, for the second row, fails. By then an array and one converted row exist,
  // and both must be gone afterwards.
  platform::sim::FailAllocationAfter(3);  // the copy and the first row succeed
  EXPECT_NE(DoubleTwoLevelArrayToX80(&variable), noErr);
  platform::sim::ResetMemoryHooks();
  EXPECT_EQ(variable, rows);
  EXPECT_EQ(platform::sim::LiveHandleCount(), handlesBefore) << "nothing new is left";
  DisposeHandle(EntryOf(rows, 0).row);
  DisposeHandle(EntryOf(rows, 1).row);
  DisposeHandle(rows);
}

// Bytes that are not set stay zero, so a comparison of the whole line also reveals writes outside
// the value.
std::vector<UInt8> QueryLine(SInt16 field, SInt16 table, UInt8 type, double value) {
  std::vector<UInt8> line(kQueryLineBytes, 0);
  // The cast keeps the bit pattern of a negative field: -1 is stored as FF FF.
  platform::WriteBE16(line.data(), UInt16(field));
  platform::WriteBE16(line.data() + 2, UInt16(table));
  line[6] = type;
  extended80 x;
  DoubleToX80(value, &x);
  std::memcpy(line.data() + 8, x.bytes, 10);
  return line;
}

TEST_F(X80ConversionsTest, QueryLineReals) {
  // Table 2 has 4 fields; table 9 does not exist.
  CurrentQueryLineStructure().isValidTable = [](SInt16 t) { return t == 2; };
  // Answers 4 for any table, so the line for table 9 can be turned down only by isValidTable.
  CurrentQueryLineStructure().fieldCount = [](SInt16) { return SInt32(4); };
  struct Case {
    std::vector<UInt8> line;
    bool converted;
  } cases[] = {
      {QueryLine(3, 2, 1, 2.75), true},  {QueryLine(3, 0, 1, 2.75), true},  // the default table
      {QueryLine(-1, 2, 1, 2.75), true},  // negative field numbers count
      {QueryLine(0, 2, 1, 2.75), false},  // field 0
      {QueryLine(5, 2, 1, 2.75), false},  // beyond the table's fields
      {QueryLine(3, 2, 2, 2.75), false},  // not a real
      {QueryLine(3, 9, 1, 2.75), false},  // unknown table
  };
  std::vector<UInt8> all;
  for (const Case& c : cases) all.insert(all.end(), c.line.begin(), c.line.end());
  Handle lines = HandleOf(all);
  // The last argument is the default table, which the line with table number 0 falls back on.
  QueryLineRealsToDoubles(lines, SInt32(std::size(cases)), 2);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const UInt8* line = reinterpret_cast<UInt8*>(*lines) + i * kQueryLineBytes;
    if (cases[i].converted) {
      // The converted double is big-endian, so its bits are read into host order first and then
      // copied into a double.
      const UInt64 bits = platform::ReadBE64(line + 8);
      double d;
      std::memcpy(&d, &bits, 8);
      EXPECT_EQ(d, 2.75) << "line " << i;
    } else {
      EXPECT_EQ(std::memcmp(line, cases[i].line.data(), kQueryLineBytes), 0) << "line " << i;
    }
  }
  // And back: the lines are as they came.
  ConvertQueryLineReals(lines, SInt32(std::size(cases)), 2, false);
  // Compares all 7 x 96 = 672 bytes, which covers the lines that neither pass should touch.
  EXPECT_EQ(std::memcmp(*lines, all.data(), all.size()), 0);
  // A count beyond the handle reads only the lines it holds.
  ConvertQueryLineReals(lines, 1000, 2, true);
  DisposeHandle(lines);
}

}  // namespace
