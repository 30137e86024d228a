/*
 * Tests what the string classes share: their stored form in streams and in packed memory,
 * conversion between character sets, the null flag, and copying and comparing as values. Stream
 * tests call the fixture's Write, which leaves the bytes in fBlock, and then open a second stream
 * over that handle to read them back. Two tests of failed reads go on to read a second string,
 * which shows that the stream stands at the start of the next value.
 */
#include "framework/core/VString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/StringTestSupport.h"
#include "framework/core/VByteString.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VHandleStream.h"

namespace {

// A number value of another kind, to compare strings against.
class NumberValue : public VValueSingle {
 public:
  explicit NumberValue(SInt32 v) : fValue(v) {}
  VValue* Clone() const override { return new NumberValue(fValue); }
  bool IsSortable() const override { return true; }
  VValueKind GetValueKind() const override { return kValueKindLong; }
  SInt32 GetLong(SInt32 = -1) const override { return fValue; }
  void GetFormattedString(VString& out, const VValue*, SInt32 = -1) const override {
    out.FromLong(fValue);
  }
  // Compares as integers, so a string passed as the other value is parsed by its GetLong.
  SInt32 CompareTo(const VValue& o, bool, SInt32 = -1) const override {
    return fValue < o.GetLong() ? -1 : fValue > o.GetLong() ? 1 : 0;
  }

 private:
  SInt32 fValue;
};

class VStringTest : public FrameworkTest {
 protected:
  void TearDown() override {
    // The block goes back to the framework's memory manager, so this comes before the base class's
    // own tear-down.
    if (fBlock) Framework().memoryMgr->DisposeHandle(fBlock);
    FrameworkTest::TearDown();
  }

  // Writes the values in order (tagged or not) and answers the bytes.
  std::vector<UInt8> Write(std::initializer_list<const VValue*> values, bool tagged = false) {
    if (fBlock) Framework().memoryMgr->DisposeHandle(fBlock);
    fBlock = nullptr;
    // The stream gets the address of fBlock, so the handle it makes stays with the fixture after
    // the stream is gone and can be read again.
    VHandleStream s(&fBlock);
    EXPECT_EQ(s.DoOpenWriting(), 0);
    for (const VValue* v : values) s.PutValue(v, tagged);
    EXPECT_EQ(s.DoCloseWriting(true), 0);
    return std::vector<UInt8>(reinterpret_cast<UInt8*>(*fBlock),
                              reinterpret_cast<UInt8*>(*fBlock) + GetHandleSize(fBlock));
  }

  // The block of the last Write, owned by the fixture; null while there is none.
  Handle fBlock = nullptr;
};

TEST_F(VStringTest, StreamFormLengthSetAndTerminatedCharacters) {
  VStr<31> uni;
  uni.FromCString("ab", kCharSetMacRoman);
  // Four bytes of length, four of character set, then the characters and a zero of the same width:
  // 4 + 4 + 6 = 14 bytes.
  EXPECT_EQ(Write({&uni}), (std::vector<UInt8>{0, 0, 0, 2, 0, 0, 0, 2, 0, 'a', 0, 'b', 0, 0}));
  VMacText mac;
  mac.FromCString("ab", kCharSetMacRoman);
  // Tagging puts eight bytes in front. The second four hold the class code, 4 for VMacText, from
  // which a reader can create the right string.
  EXPECT_EQ(Write({&mac}, true),
            (std::vector<UInt8>{0, 0, 0, 8, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 0, 'a', 'b', 0}));
  VAnsiStr<31> empty;
  // An empty string is its length alone, so a reader must not expect a character set or a
  // terminator after a zero.
  EXPECT_EQ(Write({&empty}), (std::vector<UInt8>{0, 0, 0, 0}));
}

TEST_F(VStringTest, StreamRoundTripsAcrossClassesAndSets) {
  VText source;
  SetUnits(source, u"caf\u00E9 \u20AC");
  VMacStr<31> mac;
  mac.FromCString("na\x8Fve", kCharSetMacRoman);  // naïve? 0x8F is è
  Write({&source, &mac});

  VHandleStream in(&fBlock);
  ASSERT_EQ(in.DoOpenReading(), 0);
  VAnsiText asAnsi;  // cross-set reads convert
  EXPECT_EQ(in.GetValue(&asAnsi), 0);
  EXPECT_EQ(Raw(asAnsi), "caf\xE9 \x80");
  VStr<8> asUni;
  EXPECT_EQ(in.GetValue(&asUni), 0);
  EXPECT_EQ(Units(asUni), u"na\u00E8ve");
  EXPECT_EQ(in.DoCloseReading(), 0);
}

TEST_F(VStringTest, EmptyStoredStringClearsAndAnswersMinusThree) {
  VStr<15> empty;
  Write({&empty});
  VHandleStream in(&fBlock);
  ASSERT_EQ(in.DoOpenReading(), 0);
  VText target;
  target.FromCString("old", kCharSetMacRoman);
  target.SetNull(true);
  // This code reports an empty text, not a failed read: the target is emptied and its null flag
  // cleared.
  EXPECT_EQ(target.ReadFromStream(&in, 0), kStringReadEmpty);
  EXPECT_EQ(target.GetLength(), 0);
  EXPECT_FALSE(target.IsNull());
}

TEST_F(VStringTest, TooLongStoredTextIsSkippedByItsStoredWidth) {
  // The reader is a Unicode string both times, yet it must skip by the width of the source: 300
  // characters and the terminator take 602 bytes from VText but 301 from VMacText.
  for (bool uniSource : {true, false}) {
    VText longUni;
    VMacText longMac;
    VString& longText = uniSource ? static_cast<VString&>(longUni) : longMac;
    for (int i = 0; i < 300; ++i) longText.AppendChar('x', kCharSetMacRoman);
    VStr<15> next;
    next.FromCString("next", kCharSetMacRoman);
    Write({&longText, &next});

    VHandleStream in(&fBlock);
    ASSERT_EQ(in.DoOpenReading(), 0);
    VStr<255> small;
    small.FromCString("keep", kCharSetMacRoman);
    EXPECT_EQ(small.ReadFromStream(&in, 0), kStringTooLong);
    // A text that is too long leaves the target as it was, unlike an empty one.
    EXPECT_EQ(Units(small), u"keep");
    VStr<15> after;
    EXPECT_EQ(after.ReadFromStream(&in, 0), 0);
    EXPECT_EQ(Units(after), u"next");
    EXPECT_EQ(in.DoCloseReading(), 0);
  }
}

TEST_F(VStringTest, CrossSetReadWithoutTemporaryBlockKeepsTheStreamInStep) {
  VMacStr<15> mac;
  mac.FromCString("abc", kCharSetMacRoman);
  VStr<15> next;
  next.FromCString("next", kCharSetMacRoman);
  Write({&mac, &next});
  VHandleStream in(&fBlock);
  ASSERT_EQ(in.DoOpenReading(), 0);
  VStr<15> target;
  // Turning Mac Roman into Unicode needs a temporary block, and this makes its allocation fail.
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(target.ReadFromStream(&in, 0), memFullErr);
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(target.GetLength(), 0);
  // The failed read has still consumed "abc", so the next one starts at the second string.
  EXPECT_EQ(target.ReadFromStream(&in, 0), 0);
  EXPECT_EQ(Units(target), u"next");
}

TEST_F(VStringTest, CorruptLengthBeyondTheStreamIsRefused) {
  // The length claims 0x7FFFFFF0 characters, but only one and its terminator follow, so it has to
  // be checked against what the stream holds.
  const UInt8 bytes[] = {0x7F, 0xFF, 0xFF, 0xF0, 0, 0, 0, 2, 0, 'a', 0, 0};
  fBlock = Framework().memoryMgr->NewHandleFromData(bytes, sizeof bytes);
  VHandleStream in(&fBlock);
  ASSERT_EQ(in.DoOpenReading(), 0);
  VText target;
  EXPECT_NE(target.ReadFromStream(&in, 0), 0);
  EXPECT_EQ(target.GetLength(), 0);
  // Still the size of an empty text: the false length has not left a grown block behind.
  EXPECT_EQ(Framework().memoryMgr->GetHandleSize(target.GetBlock()), 4);
}

TEST_F(VStringTest, NullAndEmptyAreSeparateStates) {
  VStr<31> s;
  s.FromCString("abc", kCharSetMacRoman);
  // Setting null drops the text as well, so the old "abc" can't return when the flag is cleared.
  s.SetNull(true);
  EXPECT_TRUE(s.IsNull());
  EXPECT_EQ(s.GetLength(), 0);
  s.FromLong(5);
  EXPECT_EQ(Units(s), u"5");
  EXPECT_FALSE(s.IsNull());

  VStr<31> nullSource;
  nullSource.SetNull(true);
  VMacText target;
  target.FromCString("old", kCharSetMacRoman);
  // Assigning a null string passes on the null state and empties the target.
  target.AssignString(nullSource);
  EXPECT_TRUE(target.IsNull());
  EXPECT_EQ(target.GetLength(), 0);

  // FromMacCString keeps the flag, FromAnsiCString clears it.
  VText t;
  t.SetNull(true);
  t.FromMacCString("mac");
  EXPECT_TRUE(t.IsNull());
  EXPECT_EQ(Units(t), u"mac");
  t.FromAnsiCString("ansi");
  EXPECT_FALSE(t.IsNull());

  // Appending leaves the flag alone; Clear empties and clears it.
  t.SetNull(true);
  t.AppendCString("x", kCharSetMacRoman);
  EXPECT_TRUE(t.IsNull());
  t.Clear();
  EXPECT_FALSE(t.IsNull());
  EXPECT_EQ(t.GetLength(), 0);
}

TEST_F(VStringTest, ValueOperations) {
  VStr<31> s;
  EXPECT_EQ(s.GetValueKind(), kValueKindString);
  EXPECT_TRUE(s.IsSortable());
  s.FromCString("12", kCharSetMacRoman);
  NumberValue twelve(12), thirteen(13);
  EXPECT_EQ(s.CompareTo(twelve, false), 0);
  EXPECT_EQ(s.CompareTo(thirteen, false), -1);

  VStr<31> other;
  other.FromCString("12", kCharSetMacRoman);
  other.SetNull(true);
  VMacText copy;
  // FromValue carries the flag both ways: a null source sets it, and the source with text below
  // clears it again.
  copy.FromValue(other);
  EXPECT_TRUE(copy.IsNull());
  copy.FromValue(s);
  EXPECT_FALSE(copy.IsNull());
  EXPECT_EQ(Raw(copy), "12");
  VText viaGet;
  s.GetValue(viaGet);
  EXPECT_EQ(Units(viaGet), u"12");
}

TEST_F(VStringTest, MemoryFormSpacesMatchWhatIsWritten) {
  // Besides the characters, the space covers two units of the character width: 3 * 2 + 4 = 10 for
  // VStr and 3 + 2 = 5 for VMacStr. Long texts are cut in this form: 255 * 2 + 4 = 514 for VText,
  // 255 + 2 = 257 for VMacText and 254 + 2 = 256 for VAnsiText.
  struct Case {
    SInt32 classCode;
    SInt32 length;
    SInt32 space;
  } cases[] = {
      {kStringClassStr, 3, 10},         {kStringClassMacStr, 3, 5},
      {kStringClassText, 300, 514},     {kStringClassMacText, 300, 257},
      {kStringClassAnsiText, 300, 256},
  };
  for (const Case& c : cases) {
    VString* s = c.classCode == kStringClassStr       ? static_cast<VString*>(new VStr<255>)
                 : c.classCode == kStringClassMacStr  ? new VMacStr<255>
                 : c.classCode == kStringClassText    ? new VText
                 : c.classCode == kStringClassMacText ? static_cast<VString*>(new VMacText)
                                                      : new VAnsiText;
    for (SInt32 i = 0; i < c.length; ++i) s->AppendChar(char('a' + i % 26), kCharSetMacRoman);
    EXPECT_EQ(s->GetSpace(), c.space) << c.classCode;
    // A packed block: the string at an odd address, then a marker behind it.
    std::vector<UInt8> block(size_t(c.space) + 8, 0xEE);
    // Two-byte units land on an odd address here, so writing and loading must not depend on
    // alignment.
    UInt8* end = static_cast<UInt8*>(s->WriteToPtr(block.data() + 1));
    EXPECT_EQ(end - block.data(), 1 + c.space);
    std::memcpy(end, "MARK", 4);

    VString* back = s->Clone();
    // The clone has the right class but also the text; clearing it means that the length checked
    // below comes from the block.
    back->Clear();
    const UInt8* after = static_cast<const UInt8*>(back->LoadFromPtr(block.data() + 1));
    EXPECT_EQ(after, end) << c.classCode;
    EXPECT_EQ(std::memcmp(after, "MARK", 4), 0);
    // 300 characters come back as 255, or 254 for VAnsiText, the same cut that GetSpace reckoned
    // with.
    EXPECT_EQ(back->GetLength(),
              c.length > 255 ? (c.classCode == kStringClassAnsiText ? 254 : 255) : c.length);
    delete back;
    delete s;
  }
}

TEST_F(VStringTest, LoadFromPtrStepsOverTextThatDoesNotFit) {
  VStr<8> wide;
  wide.FromCString("abcdefgh", kCharSetMacRoman);
  std::vector<UInt8> block(64, 0);
  UInt8* end = static_cast<UInt8*>(wide.WriteToPtr(block.data()));
  VStr<4> narrow;
  // Unlike a stream read, which refuses a text that is too long, this keeps the first four
  // characters. It still answers the end of all eight, so a caller walking through packed values
  // stays in step.
  EXPECT_EQ(narrow.LoadFromPtr(block.data()), end);
  EXPECT_EQ(Units(narrow), u"abcd");
  EXPECT_FALSE(narrow.IsNull());
}

}  // namespace
