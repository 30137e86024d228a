/*
 * Exercises the one-byte string classes in both storage forms, fixed buffer and memory-manager
 * block, and in both character sets. Most tests feed bytes or UTF-16 units in through one entry
 * point and compare the stored bytes through Raw, so a wrong conversion shows as a wrong byte.
 * Conversions and blocks depend on the shared Framework() managers, so a test that swaps one or
 * simulates an allocation failure undoes that before its remaining checks.
 */
#include "framework/core/VByteString.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/StringTestSupport.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VIntlMgr.h"

namespace {

class VByteStringTest : public FrameworkTest {};

TEST_F(VByteStringTest, IdentityAnswers) {
  struct Case {
    std::unique_ptr<VString> s;
    bool mac, text;
    SInt32 set, classCode;
  };
  // Columns after the string: Mac Roman, text storage, set code, class code. IsAnsi has no column
  // because it must be the opposite of the first flag.
  Case cases[] = {
      {std::make_unique<VMacStr<31>>(), true, false, 0, 3},
      {std::make_unique<VMacText>(), true, true, 0, 4},
      {std::make_unique<VAnsiStr<31>>(), false, false, 1, 5},
      {std::make_unique<VAnsiText>(), false, true, 1, 6},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.s->IsUniCode());
    EXPECT_EQ(c.s->IsMacRoman(), c.mac);
    EXPECT_EQ(c.s->IsAnsi(), !c.mac);
    EXPECT_EQ(c.s->IsText(), c.text);
    EXPECT_EQ(c.s->GetCharSet(), c.set);
    EXPECT_EQ(c.s->GetStringClass(), c.classCode);
    EXPECT_EQ(c.s->GetBytesPerChar(), 1);
    EXPECT_FALSE(c.s->IsNull());
    EXPECT_EQ(c.s->GetLength(), 0);
  }
}

TEST_F(VByteStringTest, OtherSetBytesConvertByTheDialect) {
  VMacText mac;
  // 0xE9 is e acute in Windows Latin; Mac Roman keeps that letter at 0x8E.
  mac.AppendChar(char(0xE9), kCharSetWindowsLatin);
  EXPECT_EQ(Raw(mac), "\x8E");
  VIntlMgr* saved = Framework().intlMgr;
  // With this manager as the default, the same byte is appended unconverted, so the result depends
  // on the global at the time of the call.
  VIntlMgr* japanese = new VIntlMgr(1041);
  Framework().intlMgr = japanese;
  mac.AppendChar(char(0xE9), kCharSetWindowsLatin);
  // Restored before the release, so the global does not keep pointing at a manager this test has
  // given up.
  Framework().intlMgr = saved;
  japanese->Release();
  EXPECT_EQ(Raw(mac), "\x8E\xE9");

  VAnsiStr<31> ansi;
  ansi.AppendCString("\x8E\xDB", kCharSetMacRoman);
  EXPECT_EQ(Raw(ansi), "\xE9\x80");
  ansi.AppendCString("\x8E", kCharSetOwn);  // own set: unchanged
  ansi.AppendCString("\x8E", 7);            // any other code: own set too
  EXPECT_EQ(Raw(ansi), "\xE9\x80\x8E\x8E");
  // A Windows Latin string asked for set 0 in AssignString from a Mac string.
  VMacStr<8> m;
  m.FromCString("\xDB", kCharSetMacRoman);
  // Replaces the four bytes already there and converts by the source's own set: the euro sign is
  // 0xDB in Mac Roman and 0x80 in Windows Latin.
  ansi.AssignString(m);
  EXPECT_EQ(Raw(ansi), "\x80");
}

TEST_F(VByteStringTest, CharactersAsUnits) {
  VMacStr<8> mac;
  mac.FromCString("\x8E\xDB", kCharSetMacRoman);
  // Positions count from 1.
  EXPECT_EQ(mac.GetUniChar(1), 0x00E9);
  EXPECT_EQ(mac.GetUniChar(2), 0x20AC);
  mac.SetUniChar(2, 0x00C9);
  EXPECT_EQ(Raw(mac), "\x8E\x83");
  mac.SetUniChar(1, 0x0391);  // no byte: '?'
  EXPECT_EQ(Raw(mac), "?\x83");
  VAnsiText ansi;
  ansi.FromCString("\x8E", kCharSetWindowsLatin);
  // The byte that gave U+00E9 in the Mac string is U+017D here: the string's set decides the
  // meaning.
  EXPECT_EQ(ansi.GetUniChar(1), 0x017D);
  EXPECT_EQ(ansi.FindUniChar(0x017D, 1, false), 1);
}

TEST_F(VByteStringTest, NullFlagRules) {
  VMacText t;
  t.SetNull(true);
  // Own-set bytes leave the null flag as it was; the converted block below clears it.
  t.FromBlock("abc", 0, 3, kCharSetOwn, nullptr);
  EXPECT_TRUE(t.IsNull());
  t.FromBlock("\xE9", 0, 1, kCharSetWindowsLatin, nullptr);
  EXPECT_FALSE(t.IsNull());
  t.SetNull(true);
  const UniChar u[] = {'x', 'y'};
  // The start offset counts from 0, so 1 skips 'x'. Unlike the converted blocks, this call keeps
  // the null flag.
  t.FromUniText(u, 1, 1, nullptr);
  EXPECT_EQ(Raw(t), "y");
  EXPECT_TRUE(t.IsNull());
  t.FromBlock("\xC3\xA9", 0, 2, kCharSetUTF8, nullptr);
  EXPECT_EQ(Raw(t), "\x8E");
  EXPECT_FALSE(t.IsNull());
}

TEST_F(VByteStringTest, ClonesAndCopies) {
  VMacText text;
  text.FromCString("abc", kCharSetMacRoman);
  text.SetNull(true);
  std::unique_ptr<VString> c1(text.Clone());
  EXPECT_FALSE(c1->IsNull());  // a text's clone is never null

  VMacStr<31> fixed;
  fixed.SetNull(true);
  std::unique_ptr<VString> c2(fixed.Clone());
  EXPECT_TRUE(c2->IsNull());  // a fixed string's clone copies the flag
  EXPECT_EQ(c2->GetCapacity(), 31);

  // Ten bytes hold a capacity of 8: the length byte, eight characters and the closing zero.
  unsigned char buffer[10] = {2, 'h', 'i', 0};
  VMacStrInMem view(buffer, 8);
  std::unique_ptr<VString> c3(view.Clone());
  // The clone shares the buffer, so its append shows in the first view: the length goes from 2 to
  // 3, '!' lands in byte 3 and the zero moves to byte 4.
  c3->AppendChar('!', kCharSetMacRoman);
  EXPECT_EQ(Raw(view), "hi!");
  EXPECT_EQ(buffer[0], 3);
  EXPECT_EQ(buffer[4], 0);

  text.FromCString("abc", kCharSetMacRoman);
  VMacText copy(text);
  EXPECT_EQ(Raw(copy), "abc");
  // Each text disposes of its block when destroyed, so a copy needs a block of its own.
  EXPECT_NE(copy.GetBlock(), text.GetBlock());
  copy.SetNull(true);
  copy = text;  // the assignment keeps its null flag
  EXPECT_EQ(Raw(copy), "abc");
  EXPECT_TRUE(copy.IsNull());
}

TEST_F(VByteStringTest, CopyConstructorWithoutMemoryHasNoLength) {
  VMacText text;
  text.FromCString("abcdef", kCharSetMacRoman);
  platform::sim::FailAllocationAfter(1);
  VMacText copy(text);
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(copy.GetBlock(), nullptr);
  // The length must drop to 0 with the missing block, or it would claim six characters that have
  // no storage.
  EXPECT_EQ(copy.GetLength(), 0);
  EXPECT_EQ(Raw(copy), "");
  EXPECT_FALSE(copy.SetLength(2));
}

TEST_F(VByteStringTest, TextBlockSizes) {
  VAnsiText t;
  t.FromCString("abcd", kCharSetWindowsLatin);
  // Four characters and the zero byte.
  EXPECT_EQ(Framework().memoryMgr->GetHandleSize(t.GetBlock()), 5);
  // Without shrinking, the block keeps its 5 bytes; with it, only the zero byte remains.
  t.SetEmpty(false);
  EXPECT_EQ(Framework().memoryMgr->GetHandleSize(t.GetBlock()), 5);
  t.SetEmpty(true);
  EXPECT_EQ(Framework().memoryMgr->GetHandleSize(t.GetBlock()), 1);
  EXPECT_EQ((*t.GetBlock())[0], 0);
}

TEST_F(VByteStringTest, FromBlockAsTheOtherSetIncludingUnknownCodes) {
  VMacStr<8> mac;
  mac.FromBlock("\xE9", 0, 1, kCharSetUTF16, nullptr);  // taken as Windows Latin
  EXPECT_EQ(Raw(mac), "\x8E");
  mac.FromBlock("\xFF\xFE", 0, 2, kCharSetUTF8, nullptr);  // invalid UTF-8: unchanged
  EXPECT_EQ(Raw(mac), "\x8E");
  // Text beyond the capacity is cut.
  mac.FromBlock("abcdefghijk", 0, 11, kCharSetOwn, nullptr);
  EXPECT_EQ(Raw(mac), "abcdefgh");
}

}  // namespace
