/*
 * Checks the module's handle, string and scrap helpers against simulated memory, resource and
 * scrap managers. Most tests make real blocks, run one helper and look at the bytes, the size, the
 * lock state and MemError. The simulation is steered through shared switches: one makes blocks
 * move when resized, another makes an allocation fail, and a test that arms a failure sets it back
 * to 0 once its checks are done. Several tests end by comparing the live handle count with the
 * fixture's, so each block a helper makes has to be disposed before that line.
 */
#include "chart/base/ChartHandles.h"

#include <gtest/gtest.h>

#include <cstring>

#include "chart/base/ChartScrap.h"
#include "chart/base/ChartStrings.h"
#include "chart/base/ChartUtilitiesTestSupport.h"
#include "framework/system/AppResourcesFixture.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Scrap.h"

namespace chart::test {
namespace {

using HandlesTest = ChartUtilitiesTest;

TEST_F(HandlesTest, UsabilityRuleAndTheOperationsThatIgnoreUnusableHandles) {
  Handle normal = NewHandle(4);
  Handle purged = NewEmptyHandle();
  // A master pointer cell holding an odd address, and a reference one byte
  // into a real cell: neither may be followed.
  alignas(8) Ptr oddMaster[1] = {reinterpret_cast<Ptr>(std::uintptr_t(0x1001))};
  // The alignment to 8 is what makes cell + 1 odd for certain; without it the array could start at
  // an odd address and the case would test nothing.
  alignas(8) char cell[16] = {};
  const Handle oddAddress = reinterpret_cast<Handle>(cell + 1);
  struct Case {
    const char* what;
    Handle h;
    bool usable;
  } cases[] = {
      {"nil", nullptr, false},
      {"odd address", oddAddress, false},
      {"odd master pointer", reinterpret_cast<Handle>(oddMaster), false},
      {"purged", purged, true},
      {"block", normal, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChartIsUsableHandle(c.h), c.usable) << c.what;
    // The two usable handles leave the loop here, because they must still be alive for the
    // disposal checks below it.
    if (c.usable) continue;
    // Lock, unlock, copy and dispose leave an unusable handle alone.
    ChartHLock(c.h);
    ChartHUnlock(c.h);
    Handle copy = c.h;
    EXPECT_EQ(ChartHandToHand(&copy), nilHandleErr) << c.what;
    EXPECT_EQ(copy, c.h) << c.what;
    // Starts as a value that no case uses, so the comparison below passes only if the call really
    // wrote the handle through.
    Handle out = reinterpret_cast<Handle>(1);
    EXPECT_EQ(ChartDuplicateHandle(c.h, &out), noErr) << c.what;
    EXPECT_EQ(out, c.h) << c.what;
    Handle disposed = c.h;
    ChartDisposeHandle(&disposed);
    EXPECT_EQ(disposed, c.h) << c.what;
  }
  ChartDisposeHandle(&normal);
  ChartDisposeHandle(&purged);
  EXPECT_EQ(normal, nullptr);
  EXPECT_EQ(purged, nullptr);
  // Both handles made above are gone and the refused copies left no block behind.
  EXPECT_EQ(platform::sim::LiveHandleCount(), liveHandles_);
}

TEST_F(HandlesTest, ResizeLeavesTheBlockLockedAndClearsWhatItAdds) {
  platform::sim::SetMoveOnResize(true);
  Handle h = NewHandle(4);
  std::memcpy(*h, "abcd", 4);
  ASSERT_FALSE(IsHandleLocked(h));
  ChartSetHandleSize(h, 8);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_TRUE(IsHandleLocked(h));
  EXPECT_EQ(GetHandleSize(h), 8);
  EXPECT_EQ(std::memcmp(*h, "abcd", 4), 0);

  // The cleared resize: the new bytes are zero though the moved block's old
  // place was filled with garbage.
  HUnlock(h);
  ASSERT_EQ(ChartResizeHandleClear(h, 64), noErr);
  // The block had 8 bytes, so 8 to 63 are the ones this call added. Bytes 4 to 7 came from the
  // plain resize, which promises no clearing, and are not looked at.
  for (int i = 8; i < 64; ++i) ASSERT_EQ((*h)[i], 0) << i;
  EXPECT_EQ(ChartResizeHandleClear(nullptr, 10), noErr);
  EXPECT_EQ(ChartResizeHandleClear(h, 64), noErr);

  // A failed growth keeps size and bytes, reports memFullErr and leaves the
  // handle locked.
  platform::sim::FailAllocationAfter(1);
  // The size is a megabyte, but it is the armed failure that is meant to refuse the growth from 64
  // bytes.
  ChartSetHandleSize(h, 1 << 20);
  EXPECT_EQ(MemError(), memFullErr);
  EXPECT_EQ(GetHandleSize(h), 64);
  EXPECT_TRUE(IsHandleLocked(h));
  EXPECT_EQ(std::memcmp(*h, "abcd", 4), 0);
  platform::sim::FailAllocationAfter(0);
  ChartDisposeHandle(&h);
}

// Offsets count from 0. Inserting 3 bytes at 2 in "abcdef" moves "cdef" to offset 5 and gives 9
// bytes; deleting 2 at 1 drops "bc" and leaves "adef". An offset equal to the size appends, and a
// negative count deletes nothing and still returns noErr.
TEST_F(HandlesTest, InsertAndDeleteMoveTheBytesAfterTheOffset) {
  platform::sim::SetMoveOnResize(true);
  struct Case {
    const char* what;
    bool insert;
    Size offset;
    Size count;
    const char* expected;  // '.' for a byte the resize left
    Size size;
  } cases[] = {
      {"insert inside", true, 2, 3, "ab...cdef", 9},
      {"insert at the end", true, 6, 2, "abcdef..", 8},
      {"insert nothing", true, 2, 0, "abcdef", 6},
      {"delete inside", false, 1, 2, "adef", 4},
      {"delete the tail", false, 4, 2, "abcd", 4},
      {"delete nothing", false, 1, -1, "abcdef", 6},
  };
  for (const Case& c : cases) {
    Handle h = NewHandle(6);
    std::memcpy(*h, "abcdef", 6);
    const OSErr err = c.insert ? ChartHandleInsert(c.offset, c.count, h)
                               : ChartHandleDelete(c.offset, c.count, h);
    EXPECT_EQ(err, noErr) << c.what;
    // Stops the test on a wrong size, since the loop below reads c.size bytes and would run past a
    // shorter block.
    ASSERT_EQ(GetHandleSize(h), c.size) << c.what;
    for (Size i = 0; i < c.size; ++i) {
      if (c.expected[i] != '.') {
        EXPECT_EQ((*h)[i], c.expected[i]) << c.what << " byte " << i;
      }
    }
    ChartDisposeHandle(&h);
  }
}

TEST_F(HandlesTest, CopiesAreNewBlocksAndFailuresGiveNil) {
  Handle h = ChartNewLockedHandle(3);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(IsHandleLocked(h));
  std::memcpy(*h, "xyz", 3);
  Handle copy = nullptr;
  ASSERT_EQ(ChartDuplicateHandle(h, &copy), noErr);
  // A different handle is the point: had the call handed back h itself, the dispose below would
  // free the original that the rest of the test uses.
  ASSERT_NE(copy, h);
  EXPECT_EQ(std::memcmp(*copy, "xyz", 3), 0);
  ChartDisposeHandle(&copy);

  // A non-nil start value shows that the nil result was written by the call and not just left
  // there.
  Handle none = reinterpret_cast<Handle>(1);
  EXPECT_EQ(ChartCopyHandleOrNil(nullptr, &none), noErr);
  EXPECT_EQ(none, nullptr);

  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(ChartDuplicateHandle(h, &copy), memFullErr);
  // ChartDuplicateHandle first sets its output to the source handle. Nil here shows that a failed
  // copy takes that back, so the caller never holds h under two names and frees it twice.
  EXPECT_EQ(copy, nullptr);
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(ChartNewLockedHandle(10), nullptr);
  EXPECT_EQ(MemError(), memFullErr);
  platform::sim::FailAllocationAfter(0);
  ChartDisposeHandle(&h);
  EXPECT_EQ(platform::sim::LiveHandleCount(), liveHandles_);
}

// The host's method call reads the handle as value images, one per entry.
TEST_F(HandlesTest, MethodParametersAreTheHostsValueImagesWithTheResultTyped) {
  Handle params = nullptr;
  ASSERT_EQ(ChartNewMethodParams(3, &params), noErr);
  ASSERT_NE(params, nullptr);
  // Three parameters and the result in entry 0 make four images.
  EXPECT_EQ(GetHandleSize(params), Size(4 * sizeof(HostValueImage)));
  EXPECT_EQ(ChartMethodParamValue(0, &params)->type, 5);
  EXPECT_EQ(ChartMethodParam(2, &params) - *params, Size(2 * sizeof(HostValueImage)));
  ChartMethodParamValue(1, &params)->type = 9;
  ChartMethodParamValue(1, &params)->longint = 42;
  EXPECT_EQ(reinterpret_cast<const HostValueImage*>(*params)[1].longint, 42);
  // Byte 0 is the result's type, checked above as 5, so the loop starts at 1. It ends before entry
  // 1, whose type and number were just written.
  for (Size i = 1; i < Size(sizeof(HostValueImage)); ++i) ASSERT_EQ((*params)[i], 0) << i;
  ChartDisposeHandle(&params);
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(ChartNewMethodParams(1, &params), memFullErr);
  EXPECT_EQ(params, nullptr);
}

TEST_F(HandlesTest, BitsAndIntegers) {
  UInt32 word = 0;
  ChartSetBit(&word, 0);
  ChartSetBit(&word, 31);
  // Bit 0 is the lowest: bits 0 and 31 give 0x00000001 and 0x80000000, together 0x80000001.
  EXPECT_EQ(word, 0x80000001u);
  EXPECT_TRUE(ChartTestBit(word, 31));
  EXPECT_FALSE(ChartTestBit(word, 30));
  ChartClearBit(&word, 31);
  EXPECT_EQ(word, 1u);
  // A bit number outside the word changes nothing.
  ChartSetBit(&word, 32);
  ChartSetBit(&word, -1);
  EXPECT_EQ(word, 1u);
  UInt16 half = 0;
  ChartSetBit16(&half, 15);
  EXPECT_EQ(half, 0x8000);
  EXPECT_EQ(ChartAbsLong(-5), 5);
  // Negating the most negative value has no 32-bit result, so callers can get a negative number
  // back from this function.
  EXPECT_EQ(ChartAbsLong(INT32_MIN), INT32_MIN);
  char a[7] = "abcdef";
  char b[7] = "abcdeX";
  // The arrays differ only at index 5. Four bytes from index 1 cover "bcde" and are equal, while
  // all six bytes are not.
  EXPECT_TRUE(ChartEqualBytes(a + 1, b + 1, 4));
  EXPECT_FALSE(ChartEqualBytes(a, b, 6));
  ChartZeroBytes(a + 1, 3);
  // Compared by memcmp with an explicit length, because a string comparison would stop at the
  // first cleared byte.
  EXPECT_EQ(std::memcmp(a, "a\0\0\0ef", 6), 0);
  ChartBlockMove(nullptr, a, 3);
  ChartBlockMove(b, a, 0);
  EXPECT_EQ(a[0], 'a');
}

// Uses the application's resources, since ChartDisposeHandle treats a resource differently from a
// plain block.
class ResourceHandlesTest : public AppResourcesTest {};

TEST_F(ResourceHandlesTest, DisposingAResourceReleasesItFromItsMap) {
  Handle res = GetResource(MakeOSType("STR#"), 14521);
  ASSERT_NE(res, nullptr);
  // HomeResFile gives -1 for a handle that is no resource; anything else proves that the dispose
  // below takes the release path.
  ASSERT_NE(HomeResFile(res), -1);
  ChartDisposeHandle(&res);
  EXPECT_EQ(res, nullptr);
  // The map gives the resource again: it was released, not freed behind
  // the map's back (the sanitizer run would see the map's stale handle).
  Handle again = GetResource(MakeOSType("STR#"), 14521);
  ASSERT_NE(again, nullptr);
  // A 'STR#' resource begins with a 2-byte count, so more than 2 bytes means that there is string
  // data behind it.
  EXPECT_GT(GetHandleSize(again), 2);
  ReleaseResource(again);
}

using StringsTest = ChartUtilitiesTest;

// Results that would pass 255 characters are cut at the end, because the length byte can hold no
// more. The number given to ChartCopyPString is a limit and not a length: 200 still copies just
// the five characters of "chart".
TEST_F(StringsTest, CopyAppendAndInsertStayWithin255Characters) {
  Str255 out;
  ChartCopyPString(PText("chart"), out, 0);
  EXPECT_EQ(out[0], 0);
  ChartCopyPString(PText("chart"), out, 200);
  EXPECT_EQ(FromP(out), "chart");
  ChartCopyPString(PText("chart"), out, 2);
  EXPECT_EQ(FromP(out), "ch");

  PText long1(std::string(200, 'a'));
  ChartAppendPString(long1, PText(std::string(100, 'b')));
  // Of the 100 characters appended to 200, only 55 fit. The later ChartAppendChar finds the string
  // full and changes nothing.
  EXPECT_EQ(long1.b[0], 255);
  EXPECT_EQ(long1.b[255], 'b');
  ChartAppendChar(long1, 'c');
  EXPECT_EQ(long1.b[0], 255);
  EXPECT_EQ(long1.b[255], 'b');

  PText text("abef");
  // Positions count from 1, so inserting at 3 puts the text before the "e".
  ChartInsertInPString(3, PText("cd"), text);
  EXPECT_EQ(FromP(text), "abcdef");
  PText full(std::string(254, 'x'));
  // 254 and 2 characters make 256, one too many: the inserted text is kept whole and the last "x"
  // falls off.
  ChartInsertInPString(1, PText("yz"), full);
  EXPECT_EQ(full.b[0], 255);
  EXPECT_EQ(full.b[1], 'y');
  EXPECT_EQ(full.b[3], 'x');
}

// ChartFindInPString answers a position counted from 1, with 0 for not found or an empty pattern.
// ChartFindByte counts from 0 and answers -1, so the two results must not be tested the same way.
TEST_F(StringsTest, FindAndReplace) {
  struct Case {
    const char* pattern;
    const char* text;
    SInt16 at;
  } cases[] = {
      {"cd", "abcdcd", 3}, {"ab", "abcdef", 1}, {"ef", "abcdef", 5},
      {"", "abc", 0},      {"abcd", "abc", 0},  {"x", "abc", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChartFindInPString(PText(c.pattern), PText(c.text)), c.at) << c.pattern;
  PText text("one two one");
  ChartReplaceInPString(PText("one"), PText("three"), text);
  // Only the first "one" is replaced; the second one stays.
  EXPECT_EQ(FromP(text), "three two one");
  ChartReplaceInPString(PText("four"), PText("x"), text);
  EXPECT_EQ(FromP(text), "three two one");
  const char bytes[] = {'a', 'b', 'c', 'b'};
  EXPECT_EQ(ChartFindByte('b', 4, bytes), 1);
  EXPECT_EQ(ChartFindByte('b', 1, bytes), -1);
  EXPECT_EQ(ChartFindByte('a', 0, bytes), -1);
  EXPECT_EQ(ChartUpperChar('e'), 'E');
  EXPECT_EQ(ChartUpperChar(0x8E), 0x83);  // e acute keeps its accent
}

TEST_F(StringsTest, HandleTextsAreMadeResizedAndDisposed) {
  platform::sim::SetMoveOnResize(true);
  Handle h = nullptr;
  ChartSetHandleText(PText(""), &h);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(platform::sim::LiveHandleCount(), liveHandles_);

  ChartSetHandleText(PText("short"), &h);
  ASSERT_NE(h, nullptr);
  // Five characters and the length byte.
  EXPECT_EQ(GetHandleSize(h), 6);
  ChartSetHandleText(PText("a longer text"), &h);
  Str255 back;
  ChartHandleToPString(h, back);
  // The handle holds the length byte too.
  EXPECT_EQ(back[1], 13);

  // A failed resize keeps the old text.
  platform::sim::FailAllocationAfter(1);
  ChartSetHandleText(PText(std::string(200, 'z')), &h);
  EXPECT_EQ(MemError(), memFullErr);
  EXPECT_EQ(std::memcmp(*h + 1, "a longer text", 13), 0);
  platform::sim::FailAllocationAfter(0);

  // An empty text is stored as no handle at all: the block is freed and the variable becomes nil.
  ChartSetHandleText(PText(""), &h);
  EXPECT_EQ(h, nullptr);
  ChartHandleToPString(nullptr, back);
  EXPECT_EQ(back[0], 0);
  Handle big = NewHandleClear(300);
  ChartHandleToPString(big, back);
  // The block has 300 bytes, and the copy is cut to what a length byte can count.
  EXPECT_EQ(back[0], 255);
  ChartDisposeHandle(&big);
  EXPECT_EQ(platform::sim::LiveHandleCount(), liveHandles_);
}

using ScrapTest = ChartUtilitiesTest;

TEST_F(ScrapTest, FlavoursGoInAndComeBackAndAnAbsentOneGivesNil) {
  platform::sim::ResetScrap();
  Handle data = NewHandle(5);
  std::memcpy(*data, "chart", 5);
  ASSERT_EQ(ClearCurrentScrap(), noErr);
  EXPECT_EQ(ChartPutScrap(MakeOSType("TEXT"), data), noErr);
  EXPECT_EQ(ChartPutScrap(MakeOSType("PICT"), nullptr), noErr);
  Handle back = nullptr;
  ASSERT_EQ(ChartGetScrap(MakeOSType("TEXT"), &back), noErr);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(IsHandleLocked(back));
  EXPECT_EQ(GetHandleSize(back), 5);
  EXPECT_EQ(std::memcmp(*back, "chart", 5), 0);
  ChartDisposeHandle(&back);

  // Preset to a live handle, so that the nil below proves the failing call cleared it. The block
  // is not lost, as data still refers to it.
  back = data;
  EXPECT_EQ(ChartGetScrap(MakeOSType("styl"), &back), noScrapFlavorErr);
  EXPECT_EQ(back, nullptr);
  // No memory for the copy: the memory error and nil.
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(ChartGetScrap(MakeOSType("TEXT"), &back), memFullErr);
  EXPECT_EQ(back, nullptr);
  platform::sim::FailAllocationAfter(0);
  // Putting a handle on the scrap leaves it with the caller, who still has to free it.
  ChartDisposeHandle(&data);
  platform::sim::ResetScrap();
}

}  // namespace
}  // namespace chart::test
