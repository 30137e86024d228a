// Character-set conversions into and out of strings.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/StringTestSupport.h"
#include "framework/core/VByteString.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"

namespace {

class VStringConvertTest : public FrameworkTest {};

TEST_F(VStringConvertTest, ToPStringLimitsDifferBetweenCopyAndConversion) {
  VText uni;
  VMacText mac;
  VAnsiText ansi;
  // With 300 characters each string is longer than any limit in the table, so the limit alone
  // decides the resulting length.
  for (int i = 0; i < 300; ++i) {
    uni.AppendChar('u', kCharSetMacRoman);
    mac.AppendChar('m', kCharSetMacRoman);
    ansi.AppendChar('a', kCharSetMacRoman);
  }
  struct Case {
    const VString* s;
    SInt32 max, set;
    // The rule behind the column is max for a copy in the string's own set and max - 1 for a
    // conversion, so the Mac Roman string gives 255 or 254 for the same max.
    size_t want;
  } cases[] = {
      {&uni, 255, kCharSetMacRoman, 254},  {&mac, 255, kCharSetMacRoman, 255},
      {&mac, 255, kCharSetOwn, 255},       {&mac, 255, kCharSetWindowsLatin, 254},
      {&ansi, 255, kCharSetMacRoman, 254}, {&uni, 256, kCharSetMacRoman, 255},
      {&mac, 10, kCharSetMacRoman, 10},    {&uni, 10, kCharSetWindowsLatin, 9},
  };
  for (const Case& c : cases) {
    unsigned char out[300];
    // The filler shows how far the call wrote: the byte behind the last character must still be
    // 0xEE.
    std::memset(out, 0xEE, sizeof out);
    c.s->ToPString(out, c.max, c.set);
    EXPECT_EQ(out[0], c.want) << c.s->GetStringClass() << " " << c.max << " " << c.set;
    EXPECT_EQ(out[c.want + 1], 0xEE);  // no terminator
  }
  // A Windows Latin string asked for a set it cannot give writes nothing at all.
  unsigned char out[8] = {0x55};
  // The marker 0x55 in the length byte must survive, which tells a refusal from an empty result.
  ansi.ToPString(out, 8, kCharSetUTF16);
  EXPECT_EQ(out[0], 0x55);
}

TEST_F(VStringConvertTest, ToCStringAndLineSeparators) {
  VStr<15> uni;
  SetUnits(uni, u"a\u2029b\u2028\u00E9");
  char out[16];
  // Mac Roman gets one CR for either separator, while the Windows Latin call below gets CR LF.
  uni.ToCString(out, sizeof out, kCharSetMacRoman);
  EXPECT_EQ(std::string(out), "a\rb\r\x8E");
  uni.ToCString(out, sizeof out, kCharSetWindowsLatin);
  EXPECT_EQ(std::string(out), "a\r\nb\r\n\xE9");
  std::memset(out, 'x', sizeof out);
  // A size of 1 has room for the terminator alone, and the 'x' behind it shows that nothing more
  // was written.
  uni.ToCString(out, 1, kCharSetMacRoman);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 'x');
  // A separator that no longer fits whole stops the conversion before it.
  uni.ToCString(out, 4, kCharSetWindowsLatin);
  EXPECT_EQ(std::string(out), "a\r\n");
  // Of 3 bytes one is for the terminator. After 'a' a single byte is left, too little for CR LF,
  // so no half separator is written.
  uni.ToCString(out, 3, kCharSetWindowsLatin);
  EXPECT_EQ(std::string(out), "a");

  VMacStr<15> mac;
  mac.FromCString("caf\x8E", kCharSetMacRoman);
  mac.ToCString(out, sizeof out, kCharSetWindowsLatin);
  EXPECT_EQ(std::string(out), "caf\xE9");
  mac.ToCString(out, 3, kCharSetOwn);
  EXPECT_EQ(std::string(out), "ca");
}

TEST_F(VStringConvertTest, AppendUniCharByTargetSet) {
  VMacText mac;
  mac.AppendUniChar(0x2028);
  EXPECT_EQ(Raw(mac), "\r");
  VAnsiText ansi;
  ansi.AppendUniChar(0x2028);
  EXPECT_EQ(Raw(ansi), "\r\n");
  // The separator goes in front as two characters, so inserting one unit can lengthen a Windows
  // Latin string by two.
  ansi.InsertUniChar(0x2029, 1);
  EXPECT_EQ(Raw(ansi), "\r\n\r\n");
  ansi.FromCString("xy", kCharSetWindowsLatin);
  // Setting a character replaces one position by one byte, so the separator becomes a single CR
  // here and the length stays 2.
  ansi.SetUniChar(1, 0x2029);
  EXPECT_EQ(Raw(ansi), "\ry");
  mac.FromCString("", kCharSetMacRoman);
  mac.AppendUniChar(0x0391);  // no Mac Roman byte
  EXPECT_EQ(Raw(mac), "?");
}

TEST_F(VStringConvertTest, FromBlockInEverySet) {
  // The second row is a lone continuation byte, and the third encodes a value above U+10FFFF.
  // Neither is valid UTF-8, and the whole block is refused, even the good "ok" before the bad
  // bytes.
  struct Case {
    SInt32 set;
    std::string bytes;
    std::u16string want;  // empty: unchanged
  } cases[] = {
      {kCharSetUTF8, "\xC3\xA9", u"\u00E9"},
      {kCharSetUTF8, "\x80", u""},
      {kCharSetUTF8, "ok\xF4\x90\x80\x80", u""},
      {kCharSetMacRoman, "\x8E\xDB", u"\u00E9\u20AC"},
      {kCharSetWindowsLatin, "\xE9\x80", u"\u00E9\u20AC"},
  };
  for (const Case& c : cases) {
    for (bool uniTarget : {true, false}) {
      std::unique_ptr<VString> s(uniTarget ? static_cast<VString*>(new VText) : new VMacText);
      s->FromCString("old", kCharSetMacRoman);
      s->SetNull(true);
      s->FromCString("old", kCharSetMacRoman);
      s->FromBlock(c.bytes.data(), 0, SInt32(c.bytes.size()), c.set, nullptr);
      if (c.want.empty()) {
        EXPECT_EQ(Units(*s), u"old") << Show(c.want);
      } else {
        EXPECT_EQ(Units(*s), c.want) << c.set;
        EXPECT_FALSE(s->IsNull());
      }
    }
  }
  // In the string's own set the null flag stays; from the other 8-bit set it clears.
  VMacText mac;
  mac.SetNull(true);
  // The numbers are an offset from 0 and a count, so "bc" is taken out of "abc".
  mac.FromBlock("abc", 1, 2, kCharSetOwn, nullptr);
  EXPECT_EQ(Raw(mac), "bc");
  EXPECT_TRUE(mac.IsNull());
  mac.FromBlock("\xE9", 0, 1, kCharSetWindowsLatin, nullptr);
  EXPECT_EQ(Raw(mac), "\x8E");
  EXPECT_FALSE(mac.IsNull());
  // A UTF-16 string ignores set 2 and its own set.
  VText uni;
  uni.FromCString("keep", kCharSetMacRoman);
  uni.FromBlock("ab", 0, 2, kCharSetUTF16, nullptr);
  // For a UTF-16 string -1 is its own set, so both calls ask for the same thing and the old text
  // stays.
  uni.FromBlock("ab", 0, 2, kCharSetOwn, nullptr);
  EXPECT_EQ(Units(uni), u"keep");
}

TEST_F(VStringConvertTest, CFStringsComeInComposed) {
  // These are three units but two visible characters. Both receivers must hold the composed form,
  // which the length of 2 below confirms.
  const UniChar decomposed[] = {'e', 0x0301, '!'};
  CFStringRef cf = CFStringCreateWithCharacters(nullptr, decomposed, 3);
  for (VString* s : {static_cast<VString*>(new VStr<8>), static_cast<VString*>(new VMacText)}) {
    // Starting from null shows that taking over a CFString clears the flag.
    s->SetNull(true);
    s->FromCFString(cf);
    EXPECT_EQ(Units(*s), u"\u00E9!");
    EXPECT_FALSE(s->IsNull());
    // The string handed back is owned by the caller, hence the release of each one made in this
    // loop.
    CFStringRef back = s->MakeCFString();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(CFStringGetLength(back), 2);
    EXPECT_EQ(CFStringGetCharacterAtIndex(back, 0), 0x00E9);
    CFRelease(back);
    CFMutableStringRef mutableBack = s->MakeMutableCFString();
    EXPECT_EQ(CFStringGetLength(mutableBack), 2);
    CFRelease(mutableBack);
    s->SetNull(true);
    // A null string gives an empty CFString, not a null reference.
    CFStringRef empty = s->MakeCFString();
    EXPECT_EQ(CFStringGetLength(empty), 0);
    CFRelease(empty);
    delete s;
  }
  CFRelease(cf);
  // Runs of 255: a long CFString arrives whole in a text.
  std::u16string longText(600, u'q');
  CFStringRef big =
      CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(longText.data()), 600);
  VText t;
  // The 600 characters exceed two runs of 255, so a lost remainder of 90 would show in the length
  // if the string is fetched in runs.
  t.FromCFString(big);
  EXPECT_EQ(t.GetLength(), 600);
  VStr<4> small;
  // A receiver of limited capacity keeps the beginning and drops the rest.
  small.FromCFString(big);
  EXPECT_EQ(Units(small), u"qqqq");
  CFRelease(big);
}

TEST_F(VStringConvertTest, UnitOutputs) {
  VAnsiStr<31> ansi;
  // Byte 0x80 is the euro sign in Windows Latin, so the unit 0x20AC proves a real conversion and
  // not a widened byte.
  ansi.FromCString("\x80x", kCharSetWindowsLatin);
  UniChar buf[8] = {0};
  EXPECT_EQ(ansi.ToUniBuffer(buf, 0, 8, nullptr), 2);
  EXPECT_EQ(buf[0], 0x20AC);
  UniChar str255[8];
  ansi.ToUniStr255(str255, 8);
  EXPECT_EQ(str255[0], 2);
  ansi.ToUniStr255(str255, 2);  // converted: room - 1
  EXPECT_EQ(str255[0], 1);
  VStr<8> uni;
  uni.FromCString("abc", kCharSetMacRoman);
  uni.ToUniStr255(str255, 2);  // same set: room
  EXPECT_EQ(str255[0], 2);
  UniChar cstr[3];
  // Three units hold two characters and the terminating zero.
  uni.ToUniCString(cstr, 3);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(cstr)), u"ab");
  // A buffer copy has no terminator, so both units are filled with text.
  EXPECT_EQ(uni.ToUniBuffer(buf, 0, 2, nullptr), 2);
}

TEST_F(VStringConvertTest, BlocksAndTextBlocks) {
  VStr<15> uni;
  SetUnits(uni, u"\u00E9\u20AC");
  UInt8 out[16];
  EXPECT_EQ(uni.ToBlock(out, sizeof out, kCharSetUTF8), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 5), "\xC3\xA9\xE2\x82\xAC");
  // The first character takes 2 bytes, and the 3 of the euro sign do not fit into the 2 that are
  // left.
  EXPECT_EQ(uni.ToBlock(out, 4, kCharSetUTF8), 2);  // never splits a character
  EXPECT_EQ(uni.ToBlock(out, sizeof out, kCharSetWindowsLatin), 2);
  // An unknown set code writes nothing and gives 0.
  EXPECT_EQ(uni.ToBlock(out, sizeof out, 9), 0);
  VMacStr<15> mac;
  mac.FromCString("\x8E", kCharSetMacRoman);
  EXPECT_EQ(mac.ToBlock(out, sizeof out, kCharSetUTF8), 2);

  Handle h = uni.NewTextBlock(kCharSetUTF16, false);
  ASSERT_NE(h, nullptr);
  // Two units without a terminator make 4 bytes: the block has been trimmed from its first, larger
  // size.
  EXPECT_EQ(Framework().memoryMgr->GetHandleSize(h), 4);
  Framework().memoryMgr->DisposeHandle(h);
  h = uni.NewTextBlock(kCharSetMacRoman, true);
  ASSERT_NE(h, nullptr);
  // Two Mac Roman bytes and the requested terminator make 3, and that terminator is what lets the
  // block be read as a C string below.
  EXPECT_EQ(Framework().memoryMgr->GetHandleSize(h), 3);
  EXPECT_EQ(std::string(*h), "\x8E\xDB");
  Framework().memoryMgr->DisposeHandle(h);

  OSType type = 0;
  VStr<8> text("TEXT");
  text.ToOSType(&type);
  EXPECT_EQ(type, OSType('TEXT'));
  VStr<8> ab("ab");
  ab.ToOSType(&type);
  // The codes of 'a' and 'b' fill the upper two bytes, and the missing characters count as zero,
  // not as spaces.
  EXPECT_EQ(type, OSType(0x61620000));
}

TEST_F(VStringConvertTest, CopiesStopAtTheFirstZeroCharacter) {
  VStr<8> withZero;
  const UniChar units[] = {'a', 0, 'b'};
  // The explicit count lets the zero into the string as an ordinary character, so its length is 3.
  withZero.FromUniText(units, 0, 3, nullptr);
  EXPECT_EQ(withZero.GetLength(), 3);
  VMacText copy;
  // The copy goes through a zero-terminated append and loses everything from the zero on.
  copy.AssignString(withZero);
  EXPECT_EQ(Raw(copy), "a");
}

TEST_F(VStringConvertTest, AppendPStringMinusOneByReceiver) {
  const unsigned char text[] = {1, 0x8E};  // é in Mac Roman, Ž in Windows Latin
  VText uni;
  uni.AppendPString(text, kCharSetOwn);  // UTF-16: -1 means Mac Roman
  EXPECT_EQ(Units(uni), u"\u00E9");
  VAnsiText ansi;
  ansi.AppendPString(text, kCharSetOwn);  // own set: unchanged
  EXPECT_EQ(Raw(ansi), "\x8E");
  // Naming the set makes the difference: the same byte is now converted to 0xE9 and added behind
  // the unconverted one.
  ansi.AppendPString(text, kCharSetMacRoman);
  EXPECT_EQ(Raw(ansi), "\x8E\xE9");
}

}  // namespace
