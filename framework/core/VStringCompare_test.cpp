// Collation, search and rewriting of strings.
#include <gtest/gtest.h>

#include <memory>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/StringTestSupport.h"
#include "framework/core/VByteString.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VIntlMgr.h"

namespace {

class VStringCompareTest : public FrameworkTest {};

// Each row is compared as two UTF-16 strings and, where the left text survives Mac Roman, once
// more with a byte string on the left. The second round takes the mixed-set branch of
// CompareStrings.
TEST_F(VStringCompareTest, CollationTable) {
  struct Case {
    std::u16string a, b;
    bool diacritical;
    SInt32 want;
  } cases[] = {
      {u"abc", u"ABC", false, 0},
      {u"abc", u"ABC", true, 1},
      {u"ab", u"abc", false, -1},
      {u"abc", u"abd", false, -1},
      {u"caf\u00E9", u"CAFE", false, 0},  // accents fold when tolerant
      {u"caf\u00E9", u"cafe", true, 1},
      {u"\u00E9t\u00E9", u"\u00C9T\u00C9", false, 0},
      {u"Dupont", u"Dup@", false, 0},  // the wildcard
      {u"Du", u"Dup@", false, -1},
      {u"x", u"@", false, 0},  // a lone wildcard matches everything
      // Letters Mac Roman lacks compare by code: different ones never collide.
      {u"\u0391", u"\u0392", false, -1},
      {u"\u0416", u"\u0416", false, 0},
      {u"[", u"a", false, 1},  // a weighs as A, which is below '['
      {u"[", u"a", true, -1},
  };
  for (const Case& c : cases) {
    VText a, b;
    SetUnits(a, c.a);
    SetUnits(b, c.b);
    EXPECT_EQ(a.CompareStrings(b, c.diacritical), c.want) << Show(c.a) << " / " << Show(c.b);
    // The same through byte strings where Mac Roman holds the characters.
    VMacText ma(a);
    // Reading the units back shows whether the conversion lost anything. The Greek and Cyrillic
    // rows do not come back unchanged and are tested as UTF-16 alone.
    if (Units(ma) == c.a) {
      EXPECT_EQ(ma.CompareStrings(b, c.diacritical), c.want) << Show(c.a);
    }
  }
}

// Null is a value of its own in the order: it sorts before an empty string, although both have no
// characters, and two nulls are equal.
TEST_F(VStringCompareTest, NullsSortFirst) {
  VStr<8> value("x"), empty, null1, null2;
  null1.SetNull(true);
  null2.SetNull(true);
  EXPECT_EQ(value.CompareStrings(null1, false), 1);
  EXPECT_EQ(empty.CompareStrings(null1, false), 1);
  EXPECT_EQ(null1.CompareStrings(value, false), -1);
  EXPECT_EQ(null1.CompareStrings(null2, false), 0);
  // The Mac Roman null against a UTF-16 string checks the same order on the mixed-set path.
  VMacStr<8> nullMac;
  nullMac.SetNull(true);
  EXPECT_EQ(value.CompareStrings(nullMac, false), 1);
}

TEST_F(VStringCompareTest, NoWildcardRestoresTheSwitch) {
  VStr<15> dupont("Dupont"), pattern("Dup@");
  // With the wildcard off, '@' is an ordinary character and "Dup@" no longer matches "Dupont".
  EXPECT_NE(dupont.CompareStringsNoWildcard(pattern, false), 0);
  EXPECT_TRUE(Framework().intlMgr->GetWildcardSwitch());
  EXPECT_EQ(dupont.CompareStrings(pattern, false), 0);
  // The second round starts with the switch off. A guard that simply turned it on at the end would
  // pass the first round and fail here.
  Framework().intlMgr->SetWildcardSwitch(false);
  EXPECT_NE(dupont.CompareStringsNoWildcard(pattern, false), 0);
  EXPECT_FALSE(Framework().intlMgr->GetWildcardSwitch());
  // The switch belongs to the manager, not to a string, so the test turns it back on when it is
  // done.
  Framework().intlMgr->SetWildcardSwitch(true);
}

TEST_F(VStringCompareTest, CompareWithOutsideTexts) {
  VStr<15> uni;
  SetUnits(uni, u"\u00E9");
  // On a UTF-16 string -1 reads the C string as Windows Latin.
  EXPECT_EQ(uni.CompareWithCString("\xE9", kCharSetOwn, true), 0);
  EXPECT_EQ(uni.CompareWithCString("\x8E", kCharSetMacRoman, true), 0);
  // On a byte string -1 is the string's own set.
  VMacStr<15> mac(uni);
  EXPECT_EQ(mac.CompareWithCString("\x8E", kCharSetOwn, true), 0);
  VAnsiStr<31> ansi(uni);
  EXPECT_EQ(ansi.CompareWithCString("\xE9", kCharSetOwn, true), 0);

  const UniChar text[] = {0x00C9, 0};
  EXPECT_EQ(uni.CompareWithUniCString(text, false), 0);
  EXPECT_NE(uni.CompareWithUniCString(text, true), 0);
  // The first byte is the length. The code -1 means Mac Roman for this call, so 0x8E matches,
  // while the same code made the C string above Windows Latin.
  const unsigned char p[] = {1, 0x8E};
  EXPECT_EQ(uni.CompareWithPString(p, kCharSetOwn, true), 0);

  VStr<8> abc("abc");
  // The shorter text loses before any letter is looked at. In the lines below the lengths agree,
  // and the sign is that of the text: "abd" lies after "abc" and gives 1.
  EXPECT_EQ(abc.CompareCStringExact("zz"), -1);
  EXPECT_EQ(abc.CompareCStringExact("abcd"), 1);
  EXPECT_EQ(abc.CompareCStringExact("abd"), 1);
  EXPECT_EQ(abc.CompareCStringExact("abb"), -1);
  EXPECT_EQ(abc.CompareCStringExact("ABC"), 0);
  EXPECT_EQ(abc.CompareCStringExact("ab@"), -1);  // no wildcard here: '@' sorts first
}

TEST_F(VStringCompareTest, FindIsTolerantAndKnowsTheWildcard) {
  VStr<15> hello("hello");
  struct Case {
    const char* what;
    SInt32 start;
    bool diacritical;
    // Positions count from 1 and 0 means not found. An empty search text is found at the start
    // position itself, but position 6 lies behind the five letters of "hello", so even the empty
    // text gives 0 there.
    SInt32 want;
  } cases[] = {{"o", 1, false, 5},   {"o", 6, false, 0},     {"LL", 1, false, 3},
               {"LL", 1, true, 0},   {"", 2, false, 2},      {"", 6, false, 0},
               {"el@", 1, false, 2}, {"hello!", 1, false, 0}};
  for (const Case& c : cases) {
    // The search text is a Mac Roman string in both calls, so one call mixes the sets and the
    // other stays within one.
    VMacStr<15> what;
    what.FromCString(c.what, kCharSetMacRoman);
    EXPECT_EQ(hello.Find(what, c.start, c.diacritical), c.want) << c.what;
    VMacText macHello(hello);
    EXPECT_EQ(macHello.Find(what, c.start, c.diacritical), c.want) << c.what;
  }
  VStr<8> nullWhat;
  nullWhat.SetNull(true);
  // A null search text is not found, in contrast to the empty one in the table.
  EXPECT_EQ(hello.Find(nullWhat, 1, false), 0);
}

TEST_F(VStringCompareTest, FindsSearchTextsLongerThan255) {
  VText haystack, needle;
  // The letters a to g repeat, so any long piece of this text recurs every 7 characters.
  for (int i = 0; i < 400; ++i) haystack.AppendChar(char('a' + i % 7), kCharSetMacRoman);
  needle.AssignString(haystack);
  needle.Remove(1, 10);
  // After the first cut 390 characters remain. Of the 100 asked for from position 300 on just 91
  // exist, so the count is clipped and 299 remain.
  needle.Remove(300, 100);
  ASSERT_EQ(needle.GetLength(), 299);
  // The needle starts with the former character 11, a 'd' (10 % 7 is 3), and the first 'd' of the
  // haystack is at position 4.
  EXPECT_EQ(haystack.Find(needle, 1, true), 4);  // the pattern repeats every 7
}

TEST_F(VStringCompareTest, ContainsCStringScansOnce) {
  struct Case {
    const char* text;
    const char* what;
    bool want;
  } cases[] = {{"aab", "ab", false}, {"xab", "ab", true}, {"ab", "", true},
               {"a", "ab", false},   {"XAB", "ab", true}, {"caf\x8E", "\x83", true}};
  for (const Case& c : cases) {
    VMacText t;
    t.FromCString(c.text, kCharSetMacRoman);
    EXPECT_EQ(t.ContainsCString(c.what), c.want) << c.text << " / " << c.what;
  }
}

TEST_F(VStringCompareTest, ReplaceOccurrences) {
  VText banana(VStr<8>("banana"));
  VStr<4> a("a"), aa("aa");
  // The limit of 10 lies above the three matches, so the end of the text stops the loop.
  banana.ReplaceOccurrences(a, aa, 1, 10);
  EXPECT_EQ(Units(banana), u"baanaanaa");
  VMacText mac;
  mac.FromCString("a-b-c", kCharSetMacRoman);
  VStr<4> dash("-"), none;
  // An empty replacement deletes, and the limit of 1 leaves the second dash in place.
  mac.ReplaceOccurrences(dash, none, 1, 1);
  EXPECT_EQ(Raw(mac), "ab-c");
  mac.ReplaceOccurrences(dash, dash, 1, -1);  // no limit, terminates
  EXPECT_EQ(Raw(mac), "ab-c");
  mac.ReplaceOccurrences(none, dash, 1, -1);  // an empty search text replaces nothing
  EXPECT_EQ(Raw(mac), "ab-c");
  // Capacity-bound target.
  VStr<6> small("aaa");
  // Three letters double to six and fill the capacity exactly. The start position ends at 7,
  // behind the last character, which stops the unlimited loop.
  small.ReplaceOccurrences(a, aa, 1, -1);
  EXPECT_EQ(Units(small), u"aaaaaa");
}

TEST_F(VStringCompareTest, FormatWithArgs) {
  VText text;
  text.FromCString("Item %d of %S", kCharSetMacRoman);
  VStr<8> list("list");
  text.FormatWithArgs({3, list});
  EXPECT_EQ(Units(text), u"Item 3 of list");
  text.FromCString("100%%", kCharSetMacRoman);
  // No arguments are needed, since "%%" takes none; it also stays doubled instead of turning into
  // one '%'.
  text.FormatWithArgs({});
  EXPECT_EQ(Units(text), u"100%%");
  text.FromCString("%s=%x%d%", kCharSetMacRoman);
  // "%s" takes the Mac Roman text, the unknown "%x" uses up the 7 and stays, "%d" gets -2, and the
  // lone '%' at the end is kept.
  text.FormatWithArgs({"k\x8E", 7, -2});
  EXPECT_EQ(Units(text), u"k\u00E9=%x-2%");
  text.FromCString("%S%S", kCharSetMacRoman);
  VStr<8> pct("%d");
  text.FormatWithArgs({pct, pct});  // inserted text is not scanned again
  EXPECT_EQ(Units(text), u"%d%d");
}

TEST_F(VStringCompareTest, CaseMappingAndLeadingChar) {
  VText t;
  SetUnits(t, u"stra\u00DFe \u00E9t\u00E9 \u03C3");
  t.MapCharsThroughUpperTable(true);
  EXPECT_EQ(Units(t), u"STRA\u00DFE \u00C9T\u00C9 \u03A3");
  t.MapCharsThroughTable(false);
  EXPECT_EQ(Units(t), u"stra\u00DFe ete \u03C3");
  VMacText macText;
  macText.FromCString("caf\x8E", kCharSetMacRoman);
  macText.SetNull(false);
  macText.MapCharsThroughUpperTable(true);
  EXPECT_EQ(Raw(macText), "CAF\x83");
  VAnsiText nullAnsi;
  nullAnsi.FromMacCString("x");
  nullAnsi.SetNull(true);
  // Appending in the string's own set leaves the null flag on, which gives a null string that has
  // text. The earlier "x" is gone, as the result "ABC" shows; mapping the case then clears the
  // flag.
  nullAnsi.AppendCString("abc", kCharSetOwn);
  ASSERT_TRUE(nullAnsi.IsNull());
  nullAnsi.MapCharsThroughUpperTable(true);
  EXPECT_EQ(Raw(nullAnsi), "ABC");
  EXPECT_FALSE(nullAnsi.IsNull());

  VStr<8> lead("xxa");
  EXPECT_TRUE(lead.RemoveLeadingChar('x'));
  EXPECT_EQ(Units(lead), u"xa");
  EXPECT_FALSE(lead.RemoveLeadingChar('a'));
  VStr<8> empty;
  EXPECT_FALSE(empty.RemoveLeadingChar('x'));
  VMacText counted;
  // The literal is split because 'a' is a hex digit and would otherwise be read as part of the
  // \x8E escape.
  counted.FromCString(
      "\x8E\x8E"
      "a\x8E",
      kCharSetMacRoman);
  EXPECT_EQ(counted.CountChar('\x8E'), 3);
}

}  // namespace
