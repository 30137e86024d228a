/*
 * Exercises the fixed-buffer and block-backed UTF-16 strings and the colon path built on them. The
 * checks centre on what callers can observe: block sizes in bytes, who owns or shares a block or
 * buffer, which copies carry the null flag, and what remains when memory runs out. The tests run
 * on a shared fixture and reach the memory manager through Framework(), so each handle taken from
 * it must end up with a text that owns it or be disposed by the test itself.
 */
#include "framework/core/VUniString.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/StringTestSupport.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VIntlMgr.h"

namespace {

class VUniStringTest : public FrameworkTest {
 protected:
  static SInt32 BlockSize(const VText& t) {
    return Framework().memoryMgr->GetHandleSize(t.GetBlock());
  }
};

TEST_F(VUniStringTest, IdentityAnswers) {
  VStr<8> s;
  VText t;
  VTextPath p;
  EXPECT_TRUE(s.IsUniCode() && t.IsUniCode());
  EXPECT_EQ(s.GetCharSet(), kCharSetUTF16);
  EXPECT_EQ(t.GetBytesPerChar(), 2);
  EXPECT_EQ(s.GetStringClass(), kStringClassStr);
  EXPECT_EQ(t.GetStringClass(), kStringClassText);
  EXPECT_EQ(p.GetStringClass(), kStringClassText);
  EXPECT_FALSE(s.IsText());
  EXPECT_TRUE(t.IsText());
  EXPECT_EQ(s.GetCapacity(), 8);
  EXPECT_EQ(t.GetCapacity(), kUnboundedCapacity);
}

// The expected sizes follow (length + 1) * 2: 3 characters take 8 bytes, 1000 take 2002 and 500
// take 1002.
TEST_F(VUniStringTest, TextBlockSizeFollowsTheLength) {
  VText t;
  EXPECT_EQ(BlockSize(t), 4);
  t.FromCString("abc", kCharSetMacRoman);
  EXPECT_EQ(BlockSize(t), 8);
  // Starts from "abc", so 997 single appends reach exactly 1000, with the block resized at each
  // step.
  for (int i = 0; i < 997; ++i) t.AppendUniChar('x');
  EXPECT_EQ(t.GetLength(), 1000);
  EXPECT_EQ(BlockSize(t), 2002);
  t.Remove(1, 500);
  EXPECT_EQ(BlockSize(t), 1002);
  t.SetEmpty(false);  // keeps the old block as it was
  EXPECT_EQ(BlockSize(t), 1002);
  EXPECT_EQ(t.GetLength(), 0);
  t.SetEmpty(true);
  ASSERT_EQ(BlockSize(t), 4);
  const UInt8* bytes = reinterpret_cast<const UInt8*>(*t.GetBlock());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bytes[i], 0);
}

TEST_F(VUniStringTest, TextAdoptsBlocksAndCopies) {
  // 8 bytes hold 4 units, one of them the final zero, hence the length of 3 below.
  Handle h = Framework().memoryMgr->NewHandleClear(8, 32);
  VText adopted(h, false);
  EXPECT_EQ(adopted.GetLength(), 3);
  EXPECT_EQ(adopted.GetBlock(), h);
  VText copy(adopted);  // a duplicate block
  EXPECT_NE(copy.GetBlock(), h);
  EXPECT_EQ(copy.GetLength(), 3);
  adopted.SetNull(true);
  VText nullCopy(adopted);  // the flag is not copied
  EXPECT_FALSE(nullCopy.IsNull());

  // A borrowed block is never disposed by the text.
  Handle borrowed = Framework().memoryMgr->NewHandleClear(6, 32);
  {
    VText view(borrowed, true);
    EXPECT_EQ(view.GetLength(), 2);
    VText other;
    other.FromCString("xyz", kCharSetMacRoman);
    view = other;  // drops the borrowed block without disposing it
    EXPECT_EQ(Units(view), u"xyz");
    EXPECT_FALSE(view.IsBorrowed());
  }
  // The size can still be read after view has been reassigned and destroyed, which shows that
  // neither step disposed the borrowed block.
  EXPECT_EQ(Framework().memoryMgr->GetHandleSize(borrowed), 6);
  Framework().memoryMgr->DisposeHandle(borrowed);

  VText self;
  self.FromCString("same", kCharSetMacRoman);
  VText& alias = self;  // through a reference, as a real self-assignment comes
  self = alias;
  EXPECT_EQ(Units(self), u"same");

  // The text has no block from here on, so SetLength is refused and disposing the handle falls to
  // the test.
  Handle detached = self.DetachBlock();
  EXPECT_EQ(self.GetLength(), 0);
  EXPECT_EQ(self.GetBlock(), nullptr);
  EXPECT_FALSE(self.SetLength(1));
  Framework().memoryMgr->DisposeHandle(detached);
}

TEST_F(VUniStringTest, CopyConstructorWithoutMemoryHasNoLength) {
  VText t;
  t.FromCString("abcdef", kCharSetMacRoman);
  platform::sim::FailAllocationAfter(1);  // the duplicate of the block
  VText copy(t);
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(copy.GetBlock(), nullptr);
  EXPECT_EQ(copy.GetLength(), 0);
  EXPECT_EQ(copy.GetUniChar(1), 0);
  EXPECT_EQ(Units(copy), u"");
}

// VStr clones through FromString, which brings the null flag along; VText clones through its copy
// constructor, which resets it.
TEST_F(VUniStringTest, ClonesCarryTheirClassesRules) {
  VStr<31> s;
  s.FromCString("abc", kCharSetMacRoman);
  s.SetNull(true);
  std::unique_ptr<VString> c1(s.Clone());
  EXPECT_TRUE(c1->IsNull());  // a fixed string's clone copies the flag
  EXPECT_EQ(c1->GetCapacity(), 31);

  VText t;
  t.FromCString("abc", kCharSetMacRoman);
  t.SetNull(true);
  std::unique_ptr<VString> c2(t.Clone());
  EXPECT_FALSE(c2->IsNull());

  // A bare VStrInMem's clone is a second view of the same buffer.
  UniChar buffer[10] = {0};
  VStrInMem view(buffer, 8, true);
  view.FromCString("ab", kCharSetMacRoman);
  std::unique_ptr<VString> c3(view.Clone());
  // The length is stored in unit 0 of the shared buffer, so an append through the clone also
  // changes the length that view reports.
  c3->AppendUniChar('c');
  EXPECT_EQ(Units(view), u"abc");
  view.SetUniChar(1, 'X');
  EXPECT_EQ(Units(*c3), u"Xbc");
  EXPECT_EQ(buffer[0], 3);
}

TEST_F(VUniStringTest, StrInMemWorksOverACallersBuffer) {
  // Six units give capacity 4 plus the length and the end unit. The filler values show which units
  // get written: appending "jkl" to "hi" drops the 'l' and puts the zero in buffer[5].
  UniChar buffer[6] = {2, 'h', 'i', 0, 0x7777, 0x7777};
  VStrInMem s(buffer, 4, false);
  EXPECT_EQ(Units(s), u"hi");
  s.AppendCString("jkl", kCharSetMacRoman);
  EXPECT_EQ(Units(s), u"hijk");
  EXPECT_EQ(buffer[5], 0);
  EXPECT_FALSE(s.SetLength(5));
}

TEST_F(VUniStringTest, OwnDialectIsCountedAndServesEightBitText) {
  VIntlMgr* german = VIntlMgr::GetForDialect(1031);
  // The count is compared with this starting value rather than a fixed number, as other holders of
  // the manager may exist.
  const SInt32 before = german->GetRefCount();
  {
    VText t;
    EXPECT_EQ(t.GetOwnIntlMgr(), nullptr);
    t.SetDialect(1031);
    EXPECT_EQ(t.GetOwnIntlMgr(), german);
    EXPECT_EQ(german->GetRefCount(), before + 1);
    // The own set is read as Mac Roman, where byte 0x8E is e acute.
    t.AppendCString("\x8E", kCharSetOwn);
    EXPECT_EQ(Units(t), u"\u00E9");
    VText copy(t);  // copies start without a manager of their own
    EXPECT_EQ(copy.GetOwnIntlMgr(), nullptr);
    // Changing the dialect must give up the reference to the German manager at once, not only when
    // the text is destroyed.
    t.SetDialect(1033);
    EXPECT_EQ(german->GetRefCount(), before);
  }
  german->Release();
}

TEST_F(VUniStringTest, TextPath) {
  struct Case {
    const char* path;
    bool add;
    bool answer;
    const char* after;
  } colon[] = {{"Disk:Folder", true, false, "Disk:Folder:"},
               {"Disk:", true, true, "Disk:"},
               {"Disk:Folder", false, false, "Disk:Folder"},
               {"", true, false, ":"}};
  for (const Case& c : colon) {
    VTextPath p;
    p.FromCString(c.path, kCharSetMacRoman);
    EXPECT_EQ(p.EnsureTrailingColon(c.add), c.answer) << c.path;
    EXPECT_EQ(Raw(p), c.after) << c.path;
  }
  // In the first case the last dot sits in a folder name, so the file name after it is removed
  // too.
  struct Ext {
    const char* path;
    const char* after;
  } ext[] = {
      {"Disk:a.b:file", "Disk:a"}, {"Disk:file.txt", "Disk:file"}, {"Disk:file", "Disk:file"}};
  for (const Ext& e : ext) {
    VTextPath p;
    p.FromCString(e.path, kCharSetMacRoman);
    p.RemoveExtension();
    EXPECT_EQ(Raw(p), e.after) << e.path;
  }
}

}  // namespace
