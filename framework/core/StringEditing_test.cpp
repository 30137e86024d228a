// Editing operations that every string class answers the same way, run over
// UTF-16 and byte strings of several capacities.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/StringTestSupport.h"
#include "framework/core/VByteString.h"
#include "framework/core/VUniString.h"

namespace {

struct Maker {
  const char* name;
  std::function<VString*()> make;
};

// The capacity-4 entries force clipping and refusal, the large ones take results whole; the tests
// ask GetCapacity to tell which to expect.
const Maker kMakers[] = {
    {"VStr<4>", [] { return new VStr<4>; }},
    {"VStr<8>", [] { return new VStr<8>; }},
    {"VStr<255>", [] { return new VStr<255>; }},
    {"VText", [] { return new VText; }},
    {"VMacStr<4>", [] { return new VMacStr<4>; }},
    {"VMacStr<15>", [] { return new VMacStr<15>; }},
    {"VMacText", [] { return new VMacText; }},
    {"VAnsiStr<31>", [] { return new VAnsiStr<31>; }},
    {"VAnsiText", [] { return new VAnsiText; }},
};

class StringEditingTest : public FrameworkTest {
 protected:
  // Each case runs on every class; want is cut to the capacity as the case says.
  void ForEach(const std::function<void(VString&, const char*)>& body) {
    for (const Maker& m : kMakers) {
      std::unique_ptr<VString> s(m.make());
      body(*s, m.name);
    }
  }
  // Gives the text a clipping edit should leave: "abcdef" at capacity 4 becomes "abcd", while a
  // larger capacity returns it whole.
  static std::string Cut(const std::string& text, SInt32 capacity) {
    return text.substr(0, size_t(std::min<SInt64>(SInt64(text.size()), capacity)));
  }
};

TEST_F(StringEditingTest, AppendersAndFromUniTextClipAtTheCapacity) {
  ForEach([](VString& s, const char* name) {
    SetUnits(s, u"abcdef");
    EXPECT_EQ(Raw(s), Cut("abcdef", s.GetCapacity())) << name;
    s.Clear();
    s.AppendCString("hello", kCharSetOwn);
    EXPECT_EQ(Raw(s), Cut("hello", s.GetCapacity())) << name;
    const std::string before = Raw(s);
    s.AppendChar('!', kCharSetMacRoman);
    s.AppendUniChar('?');
    // At capacity 4 the string already holds "hell", so neither append may change it. "hello!?"
    // takes seven places; the table has no capacity of 6 or 7, which would fall between the
    // branches.
    if (s.GetCapacity() <= 5) {
      EXPECT_EQ(Raw(s), before) << name;  // full: no-op
    } else if (s.GetCapacity() > 7) {
      EXPECT_EQ(Raw(s), "hello!?") << name;
    }
  });
}

TEST_F(StringEditingTest, InsertKeepsTheInsertedTextAndDropsTheOldEnd) {
  ForEach([](VString& s, const char* name) {
    s.FromCString("abcd", kCharSetMacRoman);
    VStr<31> xyz("xyz");
    // Positions count from 1 and name the character the text goes in front of. At capacity 4 the
    // result is "axyz": the new text stays whole and the old "bcd" falls off.
    s.Insert(xyz, 2);
    EXPECT_EQ(Raw(s), Cut("axyzbcd", s.GetCapacity())) << name;

    s.FromCString("abc", kCharSetMacRoman);
    // Position 0 acts as the front, and a position past the end, such as 99 below, appends; at
    // capacity 4 just the "x" then fits.
    s.Insert(xyz, 0);
    EXPECT_EQ(Raw(s), Cut("xyzabc", s.GetCapacity())) << name;
    s.FromCString("abc", kCharSetMacRoman);
    s.Insert(xyz, 99);
    EXPECT_EQ(Raw(s), Cut("abcxyz", s.GetCapacity())) << name;

    // An inserted text longer than the room is cut itself.
    s.FromCString("ab", kCharSetMacRoman);
    VText longText;
    for (int i = 0; i < 40; ++i) longText.AppendChar(char('A' + i % 26), kCharSetMacRoman);
    s.Insert(longText, 2);
    std::string all = "a";
    all.append(Raw(longText)).append("b");
    EXPECT_EQ(Raw(s), Cut(all, s.GetCapacity())) << name;

    // A string inserted into itself.
    s.FromCString("ab", kCharSetMacRoman);
    // Source and target share their storage here, so the edit must not read characters it has
    // already shifted: "a" + "ab" + "b".
    s.Insert(s, 2);
    EXPECT_EQ(Raw(s), Cut("aabb", s.GetCapacity())) << name;
  });
}

TEST_F(StringEditingTest, TenIntoTenKeepsTheNewTenAndTheOldFirstFive) {
  for (VString* s : {static_cast<VString*>(new VMacStr<15>), static_cast<VString*>(new VStr<15>)}) {
    s->FromCString("0123456789", kCharSetMacRoman);
    VMacText ten;
    ten.FromCString("ABCDEFGHIJ", kCharSetMacRoman);
    s->Insert(ten, 1);
    EXPECT_EQ(Raw(*s), "ABCDEFGHIJ01234");
    delete s;
  }
}

TEST_F(StringEditingTest, InsertUniCharOnAFullStringDoesNothing) {
  ForEach([](VString& s, const char* name) {
    s.FromCString("ac", kCharSetMacRoman);
    s.InsertUniChar('b', 2);
    EXPECT_EQ(Raw(s), "abc") << name;
    while (s.GetLength() < s.GetCapacity() && s.GetLength() < 40) s.AppendChar('z', 0);
    const std::string before = Raw(s);
    // Padding stops at 40, so only classes with a capacity of 40 or less get full and reach this
    // check.
    if (s.GetLength() == s.GetCapacity()) {
      s.InsertUniChar('x', 1);
      EXPECT_EQ(Raw(s), before) << name;
    }
  });
}

TEST_F(StringEditingTest, SubstringsAndRemoval) {
  ForEach([](VString& s, const char* name) {
    s.FromCString("abc", kCharSetMacRoman);
    // Sets the null state to false first, so the check below shows that a start past the end
    // empties the string without making it null.
    s.SetNull(false);
    s.KeepSubString(4, 2);
    EXPECT_EQ(s.GetLength(), 0) << name;
    EXPECT_FALSE(s.IsNull());

    s.FromCString("abcd", kCharSetMacRoman);
    s.KeepSubString(2, 99);
    EXPECT_EQ(Raw(s), "bcd") << name;

    s.FromCString("abcd", kCharSetMacRoman);
    s.Remove(2, 100);
    EXPECT_EQ(Raw(s), "a") << name;
    s.Remove(5, 1);
    EXPECT_EQ(Raw(s), "a") << name;

    s.FromCString("abcd", kCharSetMacRoman);
    EXPECT_EQ(s.GetUniChar(0), 0) << name;
    EXPECT_EQ(s.GetUniChar(5), 0) << name;
    s.SetUniChar(5, 'x');
    s.SetUniChar(2, 'B');
    EXPECT_EQ(Raw(s), "aBcd") << name;
  });
}

TEST_F(StringEditingTest, ReplaceChecksTheRoomBeforeMovingAnything) {
  ForEach([](VString& s, const char* name) {
    s.FromCString("abcd", kCharSetMacRoman);
    VStr<31> xy("xy");
    // One character gives way to two, so five places are needed. Unlike Insert, Replace does not
    // clip: at capacity 4 it leaves "abcd" as it was.
    s.Replace(xy, 2, 1);
    EXPECT_EQ(Raw(s), s.GetCapacity() >= 5 ? "axycd" : "abcd") << name;
    s.FromCString("abcd", kCharSetMacRoman);
    VStr<31> one("Z");
    s.Replace(one, 2, 2);
    EXPECT_EQ(Raw(s), "aZd") << name;
    s.Replace(one, 9, 1);  // past the end
    EXPECT_EQ(Raw(s), "aZd") << name;
    s.Replace(s, 1, 1);  // itself
    EXPECT_EQ(Raw(s), s.GetCapacity() >= 5 ? "aZdZd" : "aZd") << name;
  });
  // A replacement that does not fit is refused whole.
  VStr<4> full;
  full.FromCString("abcd", kCharSetMacRoman);
  VStr<8> two("xy");
  full.Replace(two, 2, 1);
  EXPECT_EQ(Raw(full), "abcd");
  VMacStr<4> fullMac;
  fullMac.FromCString("abcd", kCharSetMacRoman);
  fullMac.Replace(two, 2, 1);
  EXPECT_EQ(Raw(fullMac), "abcd");
}

TEST_F(StringEditingTest, ReplaceFromTheOtherSetIsSizedByTheConvertedText) {
  // A paragraph separator becomes CR LF in Windows Latin: three units give four bytes.
  VAnsiText ansi;
  ansi.FromCString("<>", kCharSetWindowsLatin);
  VStr<15> uni;
  SetUnits(uni, u"a\u2029b");
  // A count of 0 removes nothing and puts the text in front of ">". Sizing by units would reserve
  // three bytes for the four that "a", CR, LF and "b" take.
  ansi.Replace(uni, 2, 0);
  EXPECT_EQ(Raw(ansi), "<a\r\nb>");
  VAnsiStr<31> shortAnsi;
  shortAnsi.FromCString("<>", kCharSetWindowsLatin);
  shortAnsi.Replace(uni, 1, 1);
  EXPECT_EQ(Raw(shortAnsi), "a\r\nb>");
}

TEST_F(StringEditingTest, FailedGrowthLeavesTextsUnchanged) {
  for (VString* s : {static_cast<VString*>(new VText), static_cast<VString*>(new VMacText)}) {
    s->FromCString("abcd", kCharSetMacRoman);
    // Of the same set (no temporary to make), long enough that the block
    // must really grow.
    std::unique_ptr<VString> owned(s->Clone());
    VString& xyz = *owned;
    xyz.FromCString("xyz-xyz-xyz-xyz-xyz-xyz-xyz-xyz", kCharSetMacRoman);
    // Armed only after xyz has its text, and again before each edit, so the failure meets the
    // growth under test: Replace needs 4 - 1 + 31 = 34 characters.
    platform::sim::FailAllocationAfter(1);
    s->Replace(xyz, 2, 1);
    EXPECT_EQ(Raw(*s), "abcd");
    platform::sim::FailAllocationAfter(1);
    s->Insert(xyz, 2);
    EXPECT_EQ(Raw(*s), "abcd");
    platform::sim::FailAllocationAfter(1);
    s->AppendCString("efg-efg-efg-efg-efg-efg-efg-efg", kCharSetMacRoman);
    EXPECT_EQ(Raw(*s), "abcd");
    platform::sim::FailAllocationAfter(1);
    EXPECT_FALSE(s->SetLength(100));
    EXPECT_EQ(Raw(*s), "abcd");
    platform::sim::FailAllocationAfter(0);
    delete s;
  }
}

TEST_F(StringEditingTest, EditsSurviveBlocksMovingOnEveryResize) {
  // An address taken before a resize goes stale when the block moves, which matters most when the
  // string is its own source, as in the last two edits.
  platform::sim::SetMoveOnResize(true);
  ForEach([](VString& s, const char* name) {
    s.FromCString("hello world", kCharSetMacRoman);
    VText other;
    other.FromCString("big ", kCharSetMacRoman);
    s.Insert(other, 7);
    s.Replace(other, 1, 5);
    s.Remove(1, 1);
    s.Insert(s, 1);
    s.AppendString(s);
    // The steps give "hello big world", "big  big world", "ig  big world", then two doublings make
    // four copies of 13 characters, 52 in all. Shorter strings clip on the way, so their text is
    // not compared.
    if (s.GetCapacity() > 100) {
      EXPECT_EQ(Raw(s), "ig  big worldig  big worldig  big worldig  big world") << name;
    }
  });
}

TEST_F(StringEditingTest, FindUniCharAndSearches) {
  ForEach([](VString& s, const char* name) {
    s.FromCString("abca", kCharSetMacRoman);
    // With true the search runs backwards from position 3 and finds the first "a"; with false it
    // runs forwards to the last. A result of 0 means not found, as positions start at 1.
    EXPECT_EQ(s.FindUniChar('a', 3, true), 1) << name;
    EXPECT_EQ(s.FindUniChar('a', 3, false), 4) << name;
    EXPECT_EQ(s.FindUniChar('z', 1, false), 0) << name;
    VStr<8> empty, tooLong("abcab"), bc("BC");
    EXPECT_TRUE(s.EndsWith(empty, false)) << name;
    EXPECT_FALSE(s.EndsWith(tooLong, false)) << name;
    EXPECT_TRUE(s.BeginsWith(VStr<8>("AB"), false)) << name;
    // With true as last argument, case must match.
    EXPECT_FALSE(s.BeginsWith(VStr<8>("AB"), true)) << name;
    EXPECT_EQ(s.Find(bc, 1, false), 2) << name;
    EXPECT_TRUE(s.EndsWith(VStr<8>("CA"), false)) << name;
  });
}

}  // namespace
