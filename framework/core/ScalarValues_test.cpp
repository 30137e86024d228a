// Boolean, word, long and real values: conversions, null-flag conventions,
// comparison, raw memory and streams.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/StringTestSupport.h"
#include "framework/core/VBoolean.h"
#include "framework/core/VLong.h"
#include "framework/core/VReal.h"
#include "framework/core/VUniString.h"
#include "framework/core/VWord.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VHandleStream.h"
#include "framework/system/VSystem.h"

namespace {

class ScalarValuesTest : public FrameworkTest {
 protected:
  FakeResourceStore resources;
};

// Writes the value to a big-endian stream and answers the bytes.
std::vector<UInt8> Streamed(const VValue& value, OSType tag = 0) {
  Handle block = nullptr;
  EXPECT_EQ(value.SaveToHandle(&block, tag), 0);
  // The bytes are copied out before the handle is disposed, since the vector must outlive it.
  std::vector<UInt8> bytes(reinterpret_cast<UInt8*>(*block),
                           reinterpret_cast<UInt8*>(*block) + GetHandleSize(block));
  DisposeHandle(block);
  return bytes;
}

// Puts the bytes into a temporary handle and loads with tag 0, the counterpart of Streamed without
// a tag.
void LoadFrom(VValue& value, const std::vector<UInt8>& bytes) {
  Handle block = NewHandle(Size(bytes.size()));
  std::memcpy(*block, bytes.data(), bytes.size());
  EXPECT_EQ(value.LoadFromHandle(block, 0), 0);
  DisposeHandle(block);
}

TEST_F(ScalarValuesTest, RealsConvertByTruncationAndClamping) {
  // A word is cut from the clamped long, not clamped itself: 1e10 gives INT_MAX, whose low 16 bits
  // are all ones, so -1; -1e10 gives INT_MIN, whose low 16 bits are 0. NaN goes to opposite ends,
  // INT_MIN as a long and LLONG_MAX as a 64-bit value, and counts as true.
  const struct {
    double value;
    SInt32 asLong;
    SInt16 asWord;
    SInt64 asLong8;
    bool asBoolean;
  } cases[] = {
      {3.99, 3, 3, 3, true},
      {-3.99, -3, -3, -3, true},
      {1e10, INT_MAX, -1, 10000000000LL, true},
      {-1e10, INT_MIN, 0, -10000000000LL, true},
      {0.0, 0, 0, 0, false},
      {std::nan(""), INT_MIN, 0, LLONG_MAX, true},
  };
  for (const auto& c : cases) {
    VReal r(c.value);
    EXPECT_EQ(r.GetLong(), c.asLong) << c.value;
    EXPECT_EQ(r.GetHour(), c.asLong) << c.value;
    EXPECT_EQ(r.GetWord(), c.asWord) << c.value;
    EXPECT_EQ(r.GetLong8(), c.asLong8) << c.value;
    EXPECT_EQ(r.GetBoolean(), c.asBoolean) << c.value;
  }
}

TEST_F(ScalarValuesTest, IntegersAreCutNotClamped) {
  VWord w;
  w.FromLong(70000);
  // 70000 - 65536 = 4464: the low 16 bits are kept.
  EXPECT_EQ(w.GetWord(), 4464);
  w.FromLong(-1);
  EXPECT_EQ(w.GetWord(), -1);
  w.FromReal(1e10);  // the low 16 bits of INT32_MAX
  EXPECT_EQ(w.GetWord(), -1);
  w.FromLong8(0x123456789LL);
  // The low 16 bits are the last four hex digits.
  EXPECT_EQ(w.GetWord(), 0x6789);
  w.FromBoolean(true);
  EXPECT_EQ(w.GetWord(), 1);
  w.FromWord(-2);
  EXPECT_EQ(w.GetLong(), -2);
  EXPECT_EQ(w.GetLong8(), -2);

  VLong l;
  l.FromLong8(0x1FFFFFFFFLL);
  // The low 32 bits are all ones, which read as -1.
  EXPECT_EQ(l.GetLong(), -1);
  l.FromLong(70000);
  EXPECT_EQ(l.GetWord(), 4464);
  l.FromReal(-1e12);
  // Reals differ from integers here: the value is clamped to the range of a long and not cut.
  EXPECT_EQ(l.GetLong(), INT_MIN);

  VReal r;
  // From 2^53 on, doubles are 2 apart, so 2^53 + 1 lies midway between 2^53 and 2^53 + 2 and goes
  // down. 2^53 + 3 lies midway between + 2 and + 4 and goes up, to the value ending in 996.
  r.FromLong8((SInt64(1) << 53) + 1);  // a tie: to the even neighbour
  EXPECT_EQ(r.GetReal(), 9007199254740992.0);
  r.FromLong8((SInt64(1) << 53) + 3);
  EXPECT_EQ(r.GetReal(), 9007199254740996.0);
}

TEST_F(ScalarValuesTest, BooleansTestTheWholeNumber) {
  VBoolean b;
  // The low byte of 256 is 0, so a test of that byte alone would give false. The value kept is 1,
  // not 256.
  b.FromLong(256);
  EXPECT_TRUE(b.GetBoolean());
  EXPECT_EQ(b.GetLong(), 1);
  b.FromReal(std::nan(""));
  EXPECT_TRUE(b.GetBoolean());
  b.FromReal(0.0);
  EXPECT_FALSE(b.GetBoolean());
  // The low 32 bits are 0, so cutting to a long before the test would give false.
  b.FromLong8(SInt64(1) << 40);
  EXPECT_TRUE(b.GetBoolean());

  VText text;
  b.GetString(text);
  // The plain string is the number and the formatted one is the word.
  EXPECT_EQ(Units(text), u"1");
  b.GetFormattedString(text, nullptr);
  EXPECT_EQ(Units(text), u"True");
  VBoolean f(false);
  f.GetFormattedString(text, nullptr);
  EXPECT_EQ(Units(text), u"False");
}

TEST_F(ScalarValuesTest, ComparisonsReadTheOtherInFull) {
  VWord w(4464);
  VLong l(70000);
  // Cut to a word, 70000 would be 4464 and the two would be equal; -1 shows that the long is read
  // whole.
  EXPECT_EQ(w.CompareTo(l, false), -1);
  EXPECT_EQ(l.CompareTo(w, false), 1);
  VBoolean t(true), f(false);
  EXPECT_EQ(t.CompareTo(f, false), 1);
  EXPECT_EQ(f.CompareTo(t, false), -1);
  EXPECT_EQ(t.CompareTo(l, false), 0);  // 70000 reads as true
  VReal a(1.5), b(2.5);
  EXPECT_EQ(a.CompareTo(b, false), -1);
  EXPECT_EQ(b.CompareTo(a, false), 1);
  EXPECT_EQ(a.CompareTo(a, false), 0);
}

TEST_F(ScalarValuesTest, NaNSortsAfterEveryNumber) {
  // The language's own comparisons with NaN are false, which would leave a sort without a
  // consistent order. CompareTo has to place it: equal to any NaN, and above even positive
  // infinity.
  VReal nan(std::nan("")), other(std::nan("")), big(HUGE_VAL), small(-HUGE_VAL);
  EXPECT_EQ(nan.CompareTo(nan, false), 0);
  EXPECT_EQ(nan.CompareTo(other, false), 0);
  EXPECT_EQ(nan.CompareTo(big, false), 1);
  EXPECT_EQ(big.CompareTo(nan, false), -1);
  EXPECT_EQ(small.CompareTo(nan, false), -1);
  VLong l(3);
  // The rule holds across kinds too, with a long on the other side.
  EXPECT_EQ(nan.CompareTo(l, false), 1);
}

TEST_F(ScalarValuesTest, NullFlagConventions) {
  VLong source(7);
  // The flag leaves the 7 in place, which the checks below depend on. The clone takes the value
  // and starts out not null.
  source.SetNull(true);
  std::unique_ptr<VValue> clone(source.Clone());
  EXPECT_EQ(clone->GetLong(), 7);
  EXPECT_FALSE(clone->IsNull());

  VReal viaGet(1.0), viaFrom(1.0);
  // Two ways to copy the same null source: GetValue delivers the 7 without the flag, FromValue
  // delivers both.
  source.GetValue(viaGet);
  EXPECT_EQ(viaGet.GetReal(), 7.0);
  EXPECT_FALSE(viaGet.IsNull());
  viaFrom.FromValue(source);
  EXPECT_EQ(viaFrom.GetReal(), 7.0);
  EXPECT_TRUE(viaFrom.IsNull());

  VText nullText;
  SetUnits(nullText, u"5");
  nullText.SetNull(true);  // empties the text
  VLong l(9);
  // A null text sets the flag and leaves the 9 alone, whereas the boolean below also changes its
  // value, from true to false.
  l.FromString(nullText);
  EXPECT_EQ(l.GetLong(), 9);
  EXPECT_TRUE(l.IsNull());
  VBoolean b(true);
  b.FromString(nullText);  // reads the (empty) text anyway
  EXPECT_TRUE(b.IsNull());
  EXPECT_FALSE(b.GetBoolean());

  VText five;
  SetUnits(five, u"5");
  l.FromString(five);
  EXPECT_EQ(l.GetLong(), 5);
  EXPECT_FALSE(l.IsNull());
  l.SetNull(true);
  l.FromLong(6);
  EXPECT_FALSE(l.IsNull());  // typed setters clear the flag

  VWord w(3);
  w.SetNull(true);
  VLong same(1);
  // Here the old 1 stays, unlike with FromValue above, which copied the 7 along with the flag.
  same.FromValueSameKind(w);
  EXPECT_TRUE(same.IsNull());
  EXPECT_EQ(same.GetLong(), 1);  // a null source leaves the value
}

TEST_F(ScalarValuesTest, PointingValuesWorkOnOutsideStorage) {
  SInt32 field = 12;
  // Works directly on field, which must therefore outlive it.
  VLongInMem pointing(&field);
  pointing.FromLong(40);
  EXPECT_EQ(field, 40);
  std::unique_ptr<VValue> clone(pointing.Clone());
  EXPECT_NE(dynamic_cast<VLong*>(clone.get()), nullptr);  // a holding clone
  // Changed after cloning: the clone still answers 40, so it has storage of its own.
  field = 41;
  EXPECT_EQ(clone->GetLong(), 40);

  double real = 0;
  VRealInMem r(&real);
  const double stored = 2.25;
  // The answer points just past the bytes read, 8 for a real, so that calls can be chained through
  // a record.
  EXPECT_EQ(r.LoadFromPtr(&stored), reinterpret_cast<const char*>(&stored) + 8);
  EXPECT_EQ(real, 2.25);
  SInt16 word = 0;
  VWordInMem w(&word);
  w.SetNull(true);
  const SInt16 raw = -5;
  w.LoadFromPtr(&raw);
  EXPECT_EQ(word, -5);
  // Loading from raw memory clears the null flag, as the typed setters do.
  EXPECT_FALSE(w.IsNull());
  SInt16 out = 0;
  EXPECT_EQ(w.WriteToPtr(&out), reinterpret_cast<char*>(&out) + 2);
  EXPECT_EQ(out, -5);
}

TEST_F(ScalarValuesTest, StreamsCarryTheStreamsByteOrder) {
  // A boolean takes two bytes in the stream, although KindsAndProperties expects a space of 1 for
  // it.
  EXPECT_EQ(Streamed(VBoolean(true)), (std::vector<UInt8>{0, 1}));
  EXPECT_EQ(Streamed(VWord(-2)), (std::vector<UInt8>{0xFF, 0xFE}));
  EXPECT_EQ(Streamed(VLong(0x01020304)), (std::vector<UInt8>{1, 2, 3, 4}));
  EXPECT_EQ(Streamed(VReal(1.0)), (std::vector<UInt8>{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
  // With the tag, four bytes come ahead of the value's own four.
  EXPECT_EQ(Streamed(VLong(5), kValueStreamTag), (std::vector<UInt8>{0, 0, 0, 3, 0, 0, 0, 5}));

  VBoolean b;
  // Any nonzero word loads as true and is reduced to 1, so the 2 does not survive.
  LoadFrom(b, {0, 2});
  EXPECT_TRUE(b.GetBoolean());
  EXPECT_EQ(b.GetLong(), 1);
  VLong l;
  LoadFrom(l, {0xFF, 0xFF, 0xFF, 0xFE});
  EXPECT_EQ(l.GetLong(), -2);
  VReal r;
  // -2.5 is -1.25 * 2: the sign bit and exponent 1024 give C00, and the fraction .25 gives the
  // following 4.
  LoadFrom(r, {0xC0, 0x04, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(r.GetReal(), -2.5);
}

TEST_F(ScalarValuesTest, FormattedTextOfNumbers) {
  // The separator comes from the system object, not from the value, so it is set before
  // formatting.
  Framework().system->SetDecimalSeparator(u',');
  VText text;
  VReal(2.5).GetFormattedString(text, nullptr);
  EXPECT_EQ(Units(text), u"2,5");
  VLong(-42).GetFormattedString(text, nullptr);
  EXPECT_EQ(Units(text), u"-42");
  VLong(7).GetString(text);
  EXPECT_EQ(Units(text), u"7");
  EXPECT_FALSE(text.IsNull());
}

TEST_F(ScalarValuesTest, KindsAndProperties) {
  const struct {
    std::unique_ptr<VValue> value;
    VValueKind kind;
    bool numeric;
    SInt32 space;
  } cases[] = {
      {std::make_unique<VBoolean>(), kValueKindBoolean, false, 1},
      {std::make_unique<VWord>(), kValueKindWord, true, 2},
      {std::make_unique<VLong>(), kValueKindLong, true, 4},
      {std::make_unique<VReal>(), kValueKindReal, true, 8},
  };
  // By reference, since a case owns its value through a unique_ptr and cannot be copied.
  for (const auto& c : cases) {
    EXPECT_EQ(c.value->GetValueKind(), c.kind);
    EXPECT_EQ(c.value->IsNumeric(), c.numeric);
    EXPECT_EQ(c.value->GetSpace(), c.space);
    EXPECT_TRUE(c.value->IsSortable());
    // Filled beforehand, so that an empty record proves GetDate cleared it.
    DateRecord d{1, 2, 3};
    c.value->GetDate(d);
    EXPECT_TRUE(d.IsEmpty());
  }
}

}  // namespace
