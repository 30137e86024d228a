/*
 * Exercises the copy-on-write string at two levels: the text an operation leaves, and the buffer
 * behind it, seen through character pointers and header words. Cases build strings with Make,
 * change them, then compare Text with the expected units and HeaderOf with the expected count or
 * capacity. Equal character pointers prove sharing, and different ones prove that a string moved
 * or copied before writing. GoogleTest builds a new fixture object for each case. Within a case
 * the steps build on each other, so reordering them changes the expected counts and texts.
 */
#include "framework/core/CUniString.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/system/FrameworkGlobals.h"
#include "platform/Memory.h"

namespace {

// Takes the length from the header instead of stopping at a zero unit, so embedded zeros take part
// in the comparisons.
std::u16string Text(const CUniString& s) { return std::u16string(s.GetChars(), s.GetLength()); }

// The local's share is gone once the caller holds the result, so a string made here starts with
// count 1; the tests on reference counts rely on that.
CUniString Make(const char16_t* text) {
  CUniString s;
  s.FromUniCString(text);
  return s;
}

// Refers to the live header inside the buffer, so call it again after any change that may move the
// string to another buffer.
const CUniStringHeader& HeaderOf(const CUniString& s) { return *GetWideStringHeader(&s); }

using CUniStringTest = FrameworkTest;

TEST_F(CUniStringTest, CopiesShareUntilOneIsChanged) {
  CUniString a = Make(u"ab");
  CUniString b(a);
  EXPECT_EQ(a.GetChars(), b.GetChars());
  EXPECT_EQ(HeaderOf(a).refCount, 2);
  // The append needs an own buffer: b copies the text and gives up its share, which takes a's
  // count from 2 back to 1.
  b.AppendUniChar(u'c');
  EXPECT_NE(a.GetChars(), b.GetChars());
  EXPECT_EQ(Text(a), u"ab");
  EXPECT_EQ(Text(b), u"abc");
  EXPECT_EQ(HeaderOf(a).refCount, 1);

  CUniString c;
  c = a;
  EXPECT_EQ(HeaderOf(a).refCount, 2);
  CUniString& alias = c;
  c = alias;  // self-assignment keeps the share
  EXPECT_EQ(HeaderOf(a).refCount, 2);
  // The buffer is shared, so clearing drops c's share and points c at the static empty buffer
  // instead of writing a zero length that a would see.
  c.Clear();
  EXPECT_EQ(HeaderOf(a).refCount, 1);
  EXPECT_EQ(HeaderOf(c).refCount, -1);  // the shared empty buffer
}

TEST_F(CUniStringTest, CapacityGrowsInSteps) {
  CUniString s(u'x', 63);
  EXPECT_EQ(HeaderOf(s).capacity, 64);
  const UniChar* before = s.GetChars();
  s.AppendUniChar(u'y');
  EXPECT_EQ(s.GetChars(), before);  // the 64th fits in place
  // The 65th unit exceeds capacity 64. The old buffer is released only after the copy, so the new
  // address must differ; from here on the old pointer may be compared but not read.
  s.AppendUniChar(u'z');
  EXPECT_NE(s.GetChars(), before);
  EXPECT_EQ(HeaderOf(s).capacity, 128);
  EXPECT_EQ(s.GetLength(), 65);

  // Up to 511 units, the expected capacity is the first of 64, 128, 256 and 512 above the length,
  // so 64 units already take 128. The two larger rows match length * 6 / 5 - 1 in whole numbers:
  // 512 gives 614 - 1 = 613, and 1000 gives 1200 - 1 = 1199.
  const struct {
    SInt32 length, capacity;
  } steps[] = {{1, 64}, {64, 128}, {127, 128}, {255, 256}, {511, 512}, {512, 613}, {1000, 1199}};
  for (const auto& step : steps) {
    CUniString t;
    ASSERT_TRUE(t.AllocBuffer(step.length));
    EXPECT_EQ(HeaderOf(t).capacity, step.capacity) << step.length;
    EXPECT_EQ(HeaderOf(t).length, step.length);
  }
  CUniString none;
  ASSERT_TRUE(none.AllocBuffer(0));
  EXPECT_EQ(HeaderOf(none).refCount, -1);
}

TEST_F(CUniStringTest, AssigningTheEmptyStringKeepsAnOwnBuffer) {
  CUniString own = Make(u"abc");
  const UniChar* buffer = own.GetChars();
  // The source's count is -1, so its characters are copied, not shared. Copying none of them into
  // a buffer with a single owner just sets length 0 and the terminator.
  own = CUniString();
  EXPECT_EQ(own.GetChars(), buffer);
  EXPECT_EQ(own.GetLength(), 0);
  EXPECT_EQ(own.GetChars()[0], 0);

  CUniString shared = Make(u"abc");
  CUniString other(shared);
  // Here the target's buffer has a second sharer and must not be written, so the string moves to
  // the static empty buffer and the other keeps its text.
  shared = CUniString();
  EXPECT_EQ(HeaderOf(shared).refCount, -1);
  EXPECT_EQ(Text(other), u"abc");
}

TEST_F(CUniStringTest, NeverSharedBuffersAreCopied) {
  CUniString a = Make(u"keep");
  // Marks the buffer as never shared by hand. The string must hold text here: on an empty one this
  // would write to the static buffer's header.
  const_cast<CUniStringHeader*>(GetWideStringHeader(&a))->refCount = -1;
  CUniString b(a);
  EXPECT_NE(b.GetChars(), a.GetChars());
  EXPECT_EQ(Text(b), u"keep");
  CUniString c = Make(u"other");
  c = a;
  EXPECT_NE(c.GetChars(), a.GetChars());
  a.Clear();  // a never-shared buffer stays, emptied
  EXPECT_EQ(HeaderOf(a).refCount, -1);
  EXPECT_NE(a.GetChars(), CUniString().GetChars());
  // Restores a single sharer, so that the destructor sees a last share and frees the buffer.
  const_cast<CUniStringHeader*>(GetWideStringHeader(&a))->refCount = 1;
}

TEST_F(CUniStringTest, SubStringsClampTheirBounds) {
  const CUniString s = Make(u"abcdef");
  // A negative position moves to 0 without shortening the count, so Mid(-3, 2) gives two units,
  // "ab". A count past the end is cut: Mid(4, 10) keeps only units 4 and 5.
  const struct {
    const char* what;
    CUniString got;
    const char16_t* want;
  } cases[] = {
      {"Mid past end", s.Mid(7, 2), u""},  {"Mid at end", s.Mid(6, 2), u""},
      {"Mid cut", s.Mid(4, 10), u"ef"},    {"Mid negative", s.Mid(-3, 2), u"ab"},
      {"Left negative", s.Left(-5), u""},  {"Left", s.Left(2), u"ab"},
      {"Right", s.Right(2), u"ef"},        {"Right all", s.Right(99), u"abcdef"},
      {"MidToEnd", s.MidToEnd(3), u"def"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.got), c.want) << c.what;
  EXPECT_EQ(s.Mid(0, 6).GetChars(), s.GetChars());  // the whole text is shared
  EXPECT_EQ(s.Left(10).GetChars(), s.GetChars());
}

TEST_F(CUniStringTest, EditingInsertsAndDeletes) {
  CUniString s = Make(u"abcdef");
  s.Delete(2, 2);
  EXPECT_EQ(Text(s), u"abef");
  // Index 4 equals the length, so there is nothing to remove.
  s.Delete(4, 1);
  EXPECT_EQ(Text(s), u"abef");
  s.Delete(3, 10);  // a run past the end stops at the end
  EXPECT_EQ(Text(s), u"abe");
  // Index -4 is clamped to 0 and the answer is the new length, 3 + 1; next, 99 is clamped to 4,
  // which appends.
  EXPECT_EQ(s.InsertUniChar(-4, u'<'), 4);
  EXPECT_EQ(s.InsertUniChar(99, u'>'), 5);
  EXPECT_EQ(Text(s), u"<abe>");

  CUniString shared(s);
  shared.Delete(0, 1);
  EXPECT_EQ(Text(s), u"<abe>");
  EXPECT_EQ(Text(shared), u"abe>");

  CUniString full(u'x', 63);  // capacity 64, the 65th unit needs a new buffer
  full.InsertUniChar(0, u'a');
  EXPECT_EQ(full.InsertUniChar(0, u'b'), 65);
  EXPECT_EQ(full[0], u'b');
  // The last of the original units must arrive at index 64, which shows that the tail was shifted
  // correctly while the text moved to a larger buffer.
  EXPECT_EQ(full[64], u'x');
}

TEST_F(CUniStringTest, AppendingToItselfWorks) {
  CUniString s(u'a', 60);
  s.Append(s);  // moves to a new buffer while reading the old one
  EXPECT_EQ(s.GetLength(), 120);
  CUniString t = Make(u"ab");
  // The 4 units fit the capacity of 64, so this covers the in-place path: units 0 and 1 are read
  // while 2 and 3 are written.
  t.Append(t);
  EXPECT_EQ(Text(t), u"abab");
  EXPECT_EQ(Text(CUniString::Concat(Make(u"ab"), Make(u"cd"))), u"abcd");
  EXPECT_EQ(CUniString::Concat(CUniString(), CUniString()).GetChars(), CUniString().GetChars());
}

TEST_F(CUniStringTest, SearchFindsCharactersAndTexts) {
  const CUniString s = Make(u"ab c\u00E9d");
  EXPECT_EQ(s.FindChar(' '), 2);
  // Where char is signed, 0xE9 is -23 and widens to 0xFFE9, which does not equal the unit 0x00E9
  // in the text.
  EXPECT_EQ(s.FindCharFrom(static_cast<char>(0xE9), 0), -1);  // widened with its sign
  EXPECT_EQ(s.FindCharFrom('b', 2), -1);
  EXPECT_EQ(s.FindCharFrom('a', 6), -1);
  EXPECT_EQ(s.FindChar('\0'), 6);  // the terminator, at the length
  EXPECT_EQ(Make(u"xabc").FindNoCase(Make(u"ABC"), 0), 1);
  EXPECT_EQ(CUniString().FindNoCase(CUniString(), 0), 0);
  // Start 4 lies beyond length 3, which answers -1 even before any comparison matters.
  EXPECT_EQ(Make(u"abc").FindNoCase(Make(u"c"), 4), -1);
  // The match at 1 lies before the start, so the one at 4 is answered.
  EXPECT_EQ(Make(u"abcabc").FindNoCase(Make(u"BC"), 2), 4);
}

TEST_F(CUniStringTest, ReplaceAllCountsAndReplaces) {
  // Matches do not overlap: in "aaa" the first takes units 0 and 1, the search goes on at 2, and
  // the single unit left stays, giving "ba" and count 1.
  const struct {
    const char16_t* text;
    const char16_t* find;
    const char16_t* rep;
    SInt32 count;
    const char16_t* result;
  } cases[] = {
      {u"aaaa", u"aa", u"b", 2, u"bb"},       {u"aaa", u"aa", u"b", 1, u"ba"},
      {u"abc", u"", u"x", 0, u"abc"},         {u"abc", u"z", u"x", 0, u"abc"},
      {u"a.b.c", u".", u"--", 2, u"a--b--c"}, {u"xyx", u"x", u"", 2, u"y"},
  };
  for (const auto& c : cases) {
    CUniString s = Make(c.text);
    EXPECT_EQ(s.ReplaceAll(c.find, c.rep), c.count) << std::string(c.text, c.text + 3).size();
    EXPECT_EQ(Text(s), c.result);
  }
  // Text behind an embedded zero unit is searched too.
  const UniChar withZero[] = {u'a', 0, u'a', u'b'};
  CUniString z;
  // The explicit count of 4 carries the zero unit in; a zero-terminated assignment would stop
  // after the first unit.
  z.FromUniChars(4, withZero);
  EXPECT_EQ(z.ReplaceAll(u"a", u"xy"), 2);
  EXPECT_EQ(Text(z), std::u16string(u"xy\0xyb", 6));
  // Growth past the capacity moves the text; a shared copy is untouched.
  CUniString big(u'a', 60);
  CUniString copy(big);
  // Sixty units become 120, more than the 64 the buffer holds, and the buffer is also shared, so
  // the result has to go to a new one.
  EXPECT_EQ(big.ReplaceAll(u"a", u"bc"), 60);
  EXPECT_EQ(big.GetLength(), 120);
  EXPECT_EQ(Text(copy), std::u16string(60, u'a'));
  CUniString m = Make(u"Abcab");
  EXPECT_EQ(m.ReplaceAllNoCase(Make(u"AB"), Make(u"-")), 2);
  EXPECT_EQ(Text(m), u"-c-");
  CUniString mac = Make(u"a-b");
  EXPECT_EQ(mac.ReplaceAll("-", "+"), 1);
  EXPECT_EQ(Text(mac), u"a+b");
}

TEST_F(CUniStringTest, FormatMeasuresItsOutput) {
  CUniString s;
  s.Format("%d", 42);
  EXPECT_EQ(Text(s), u"42");
  s.Format("#%06x", 255);
  EXPECT_EQ(Text(s), u"#0000ff");
  s.Format("%s=%ld%%", u"name", 7L);
  EXPECT_EQ(Text(s), u"name=7%");
  // Widths count characters of the converted text: "ab" gets three spaces in front, and the minus
  // sign puts two behind "c".
  s.Format("[%5s|%-3S]", u"ab", u"c");
  EXPECT_EQ(Text(s), u"[   ab|c  ]");
  s.Format("%.*s", 2, u"abcdef");
  EXPECT_EQ(Text(s), u"ab");
  // Directives an estimate would undercount: %E and line separators (CR LF).
  s.Format("%300.2E", 1.5);
  // The number itself takes 8 characters, "1.50E+00"; the width pads it to 300.
  EXPECT_EQ(s.GetLength(), 300);
  s.Format("%s", u"a\u2028b");
  // One separator unit becomes two bytes in Windows Latin and returns as two units, so 3 units in
  // give 4 out.
  EXPECT_EQ(Text(s), u"a\r\nb");
  s.Format("%s", static_cast<const UniChar*>(nullptr));
  EXPECT_EQ(Text(s), u"(null)");
  s.Format("%c%5.1f", 'x', 2.25);
  // 2.25 is exact in binary, so one decimal is a tie that rounds to the even digit, 2.2; width 5
  // adds two spaces.
  EXPECT_EQ(Text(s), u"x  2.2");
}

TEST_F(CUniStringTest, TemplateTagsNeedTheirExactForm) {
  const CUniString name = Make(u"#Q7QRRow");
  SInt32 length = -1, number = -1;
  // Lengths add up from the parts: "<!--" 4, the name 8, ";12" 3 and "-->" 3 make 18. In the row
  // with two tags the malformed first one is 16 units long, so the answer is 16. Rows without a
  // match expect both outputs to be 0, not the values left by an earlier row.
  const struct {
    const char16_t* text;
    bool comment;
    SInt32 pos, length, number;
  } cases[] = {
      {u"xx<!--#Q7QRRow;12-->yy", true, 2, 18, 12},
      {u"<!--#q7qrrow-->", true, 0, 15, 0},
      {u"<!--#Q7QRRow5-->", true, -1, 0, 0},    // a digit right after the name
      {u"<!--#Q7QRRow;;1-->", true, -1, 0, 0},  // two ';'
      {u"<!--#Q7QRRows-->", true, -1, 0, 0},    // a longer name
      {u"<#Q7QRRow;3>", true, -1, 0, 0},        // the plain form
      {u"<#Q7QRRow;3>", false, 0, 12, 3},
      {u"<!--#Q7QRRow5--><!--#Q7QRRow;4-->", true, 16, 17, 4},  // first well-formed
      {u"<!--#Q7QRRow;12--", true, -1, 0, 0},                   // unterminated
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    EXPECT_EQ(FindTemplateTag(Make(c.text), 0, name, &length, false, &number, c.comment), c.pos);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(number, c.number);
  }
  EXPECT_EQ(FindTemplateTag(Make(u"<!--/#Q7QRRow-->"), 0, name, &length, true, nullptr, true), 0);
  // Starting at 1 passes the only "<", so no tag can begin; both outputs may be null.
  EXPECT_EQ(FindTemplateTag(Make(u"<!--#Q7QRRow-->"), 1, name, nullptr, false, nullptr, true), -1);
}

TEST_F(CUniStringTest, SectionsLieBetweenTheirTags) {
  const CUniString name = Make(u"#Q7QRData");
  CUniString section = Make(u"old");
  SInt32 number = 0;
  const CUniString text = Make(u"a<!--#Q7QRData;2-->body<!--/#Q7QRData-->z");
  // The answer is the position behind the closing tag: 1 + 18 for the opening tag + 4 for the body
  // + 17 for the closing tag = 40.
  EXPECT_EQ(ExtractTemplateSection(text, 0, name, &number, section, true), 40);
  EXPECT_EQ(Text(section), u"body");
  EXPECT_EQ(number, 2);
  // The section still holds "body" from the call before, so finding it empty shows that a missing
  // closing tag clears it.
  EXPECT_EQ(ExtractTemplateSection(Make(u"<!--#Q7QRData-->body"), 0, name, &number, section, true),
            -2);
  EXPECT_TRUE(section.IsEmpty());
  EXPECT_EQ(ExtractTemplateSection(Make(u"nothing"), 0, name, &number, section, true), -1);
}

TEST_F(CUniStringTest, EmbeddedMarksAreSkipped) {
  const UniChar units[] = {1, u'p', u'q', u'L', 0, u'r', u's', 2, u't'};
  CUniString s;
  s.FromUniChars(9, units);
  // Unit 1 covers itself and two more, which leads to index 3, where "L" is not below 5 and ends
  // the run.
  EXPECT_EQ(SkipEmbeddedMarks(s, 0), 3);
  EXPECT_EQ(SkipEmbeddedMarks(s, 4), 6);  // unit 0 then one more
  EXPECT_EQ(SkipEmbeddedMarks(s, 7), 9);  // a mark running past the end answers the length
  EXPECT_EQ(SkipEmbeddedMarks(s, 3), 3);
}

TEST_F(CUniStringTest, UnitsCompareAsSignedNumbers) {
  const UniChar high[] = {u'x', 0x8000, 0};
  const UniChar letter[] = {u'x', u'A', 0};
  // As a signed number 0x8000 is -32768, so it sorts before "A", which is 65.
  EXPECT_EQ(CompareUniCStrings(high, letter), -1);
  EXPECT_EQ(CompareUniCStrings(letter, high), 1);
  EXPECT_EQ(CompareUniCStrings(letter, letter), 0);
  const UniChar shorter[] = {u'x', 0};
  EXPECT_EQ(CompareUniCStrings(shorter, letter), -1);
  EXPECT_EQ(CompareUniCStrings(high, shorter), -1);  // 0x8000 sorts before the terminator
}

TEST_F(CUniStringTest, HeaderStandsBeforeTheCharacters) {
  CUniString s = Make(u"abc");
  const CUniStringHeader* h = GetWideStringHeader(&s);
  EXPECT_EQ(reinterpret_cast<const char*>(h) + 12, reinterpret_cast<const char*>(s.GetChars()));
  EXPECT_EQ(h->length, 3);
  EXPECT_EQ(h->capacity, 64);
  EXPECT_EQ(GetWideStringHeader(nullptr)->refCount, -1);
  EXPECT_EQ(GetWideStringHeader(nullptr)->length, 0);
}

TEST_F(CUniStringTest, DirectBufferWriting) {
  CUniString s = Make(u"ab");
  CUniString shared(s);
  UniChar* buffer = s.GetBuffer(10);
  ASSERT_NE(buffer, nullptr);
  EXPECT_NE(buffer, shared.GetChars());
  buffer[2] = u'c';
  // The "c" overwrote the old terminator at index 2. ReleaseBuffer without a length searches for
  // the first zero unit, so a new one must be written first.
  buffer[3] = 0;
  s.ReleaseBuffer();
  EXPECT_EQ(Text(s), u"abc");
  EXPECT_EQ(Text(shared), u"ab");
  s.ReleaseBuffer(1);
  EXPECT_EQ(Text(s), u"a");
}

TEST_F(CUniStringTest, RunningOutOfMemoryLeavesTheDocumentedState) {
  CUniString s = Make(u"abc");
  CUniString copy(s);
  platform::sim::FailAllocationAfter(1);
  copy.AppendUniChar(u'd');  // append: unchanged
  EXPECT_EQ(Text(copy), u"abc");
  platform::sim::FailAllocationAfter(1);
  // The buffer is shared with s, so deleting needs a copy; when that fails the string still gives
  // up its share, which is why s is back to count 1 below.
  copy.Delete(0, 1);  // edit whose copy fails: empty
  EXPECT_TRUE(copy.IsEmpty());
  EXPECT_EQ(Text(s), u"abc");
  EXPECT_EQ(HeaderOf(s).refCount, 1);
  platform::sim::FailAllocationAfter(1);
  // Constructing an empty string allocates nothing, so the armed failure is left for the
  // assignment that follows.
  CUniString t;
  EXPECT_FALSE(t.FromUniChars(3, u"xyz"));
  EXPECT_TRUE(t.IsEmpty());
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(s.GetBuffer(500), nullptr);
  EXPECT_EQ(Text(s), u"abc");
  platform::sim::FailAllocationAfter(1);
  // The result would need 3 - 1 + 100 = 102 units, more than the 64 available, so a new buffer is
  // required and its failure leaves the text alone.
  EXPECT_EQ(s.ReplaceAll(u"b", std::u16string(100, u'x').c_str()), 1);  // counted, not replaced
  EXPECT_EQ(Text(s), u"abc");
}

TEST_F(CUniStringTest, ConversionsOutStopWhenRoomRunsOut) {
  const CUniString s = Make(u"ab\u2028c");
  unsigned char p[256];
  EXPECT_TRUE(s.ToPString(p, 256));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p + 1), p[0]), "ab\rc");
  EXPECT_TRUE(s.ToPStringAlt(p, 256));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p + 1), p[0]), "ab\r\nc");
  char c[4];
  // Three bytes remain beside the terminator; "ab" and the single CR fill them, and "c" is left
  // out, hence false.
  EXPECT_FALSE(s.ToMacCString(c, 4));
  EXPECT_STREQ(c, "ab\r");
  EXPECT_FALSE(s.ToCString(c, 4));
  EXPECT_STREQ(c, "ab");  // CR LF does not fit in the one byte left
}

TEST_F(CUniStringTest, EightBitSetsConvertThroughTheInternationalManager) {
  CUniString mac("caf\x8E");  // Mac Roman e-acute
  EXPECT_EQ(Text(mac), u"caf\u00E9");
  CUniString ansi;
  ansi.FromCString("caf\xE9");  // Windows Latin e-acute
  EXPECT_EQ(Text(ansi), u"caf\u00E9");
  const unsigned char pstring[] = {3, 'x', 0x80, 'y'};
  CUniString p;
  p.FromPStringInCharSet(pstring, true);
  EXPECT_EQ(Text(p), u"x\u20ACy");  // the euro sign of Windows Latin
  p.FromPString(pstring);
  EXPECT_EQ(Text(p), u"x\u00C4y");
  const UniChar units[] = {u'a', u'b'};
  // For set 2 the length counts UTF-16 units, not bytes, so 2 covers the whole array.
  p.FromChars(units, 2, 2);
  EXPECT_EQ(Text(p), u"ab");
  p.FromChars("zz", 2, 7);
  EXPECT_TRUE(p.IsEmpty());

  char out[16];
  EXPECT_TRUE(mac.ToMacCString(out, sizeof out));
  EXPECT_STREQ(out, "caf\x8E");
  EXPECT_TRUE(mac.ToCString(out, sizeof out));
  EXPECT_STREQ(out, "caf\xE9");
  CUniString greek;
  greek.FromUniChar(0x03A9);
  // A character the set lacks is written as "?", which counts as having fitted, so the answer is
  // still true.
  EXPECT_TRUE(greek.ToCString(out, sizeof out));  // Windows Latin lacks it
  EXPECT_STREQ(out, "?");
}

TEST_F(CUniStringTest, StringListsAndBlocks) {
  FakeResourceStore resources;
  resources.SetStringList(700, {"one", "tw\x8E"});
  CUniString s;
  // Items count from 1: index 2 is the second string, and 3 lies past the end and gives the empty
  // text.
  s.LoadIndString(700, 2);
  EXPECT_EQ(Text(s), u"tw\u00E9");
  s.LoadIndString(700, 3);
  EXPECT_TRUE(s.IsEmpty());

  const CUniString text = Make(u"h\u00E9llo");
  Handle block = text.NewCStringBlock();
  ASSERT_NE(block, nullptr);
  // The accented letter takes one byte in Mac Roman, so 5 units give 5 bytes; without a zero at
  // the end, readers must pass the size themselves.
  EXPECT_EQ(Framework().memoryMgr->GetHandleSize(block), 5);  // no zero kept
  EXPECT_EQ(std::string(*block, 5), "h\x8Ello");
  Framework().memoryMgr->DisposeHandle(block);
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(text.NewCStringBlock(), nullptr);
}

}  // namespace
