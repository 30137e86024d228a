// Field references of text blocks: a reference stays whole through every
// edit, the list stays ordered, damaged references are dropped, and the two
// texts of a reference are read and written within its record.
#include "chart/editor/ChartFieldRefs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartTextEdit.h"
#include "platform/Memory.h"
#include "platform/draw/TextEditTestFixture.h"
#include "platform/ui/Windows.h"

namespace {

// Supplies the text blocks and frees their reference lists after each test. Helpers build records
// and lists byte by byte, so the layout the accessors expect is checked against a second,
// independent writer.
class FieldRefsTest : public platform::test::TextEditWorldTest {
 protected:
  void TearDown() override {
    for (ChartTextParts& p : parts_) DisposeFieldRefList(&p.fieldRefs);
    // Clears any allocation failure a test left armed, so that it does not reach into the base
    // teardown or the next test.
    platform::sim::ResetMemoryHooks();
    TextEditWorldTest::TearDown();
  }
  // A reference record: 1-based start, length, and its two texts.
  static Handle Ref(SInt16 start, SInt16 length, const std::string& source = "",
                    const std::string& format = "") {
    Handle h = NewHandleClear(Size(kChartFieldRefHeaderSize + source.size() + format.size()));
    auto* b = reinterpret_cast<UInt8*>(*h);
    // The lengths are stored high byte first, as the accessors read them: 300 would be the bytes 1
    // and 44. Table, field and option bytes stay 0 from the cleared handle.
    b[8] = UInt8(source.size() >> 8);
    b[9] = UInt8(source.size());
    b[10] = UInt8(format.size() >> 8);
    b[11] = UInt8(format.size());
    std::memcpy(b + 14, source.data(), source.size());
    std::memcpy(b + 14 + source.size(), format.data(), format.size());
    SetFieldRefTextStart(h, start);
    SetFieldRefTextLength(h, length);
    return h;
  }
  // The count is copied in host order and the handles follow from byte 2, unaligned. The list
  // takes over the records, so disposing of it frees them as well.
  static Handle List(const std::vector<Handle>& refs) {
    Handle list = NewHandleClear(Size(2 + refs.size() * sizeof(Handle)));
    const SInt16 n = SInt16(refs.size());
    std::memcpy(*list, &n, 2);
    for (size_t i = 0; i < refs.size(); ++i)
      std::memcpy(*list + 2 + i * sizeof(Handle), &refs[i], sizeof(Handle));
    return list;
  }
  // A text block "abcdeFIELDxyzuvw" with one reference over "FIELD"
  // (offsets 5-9: start 6, length 5), the selection set.
  ChartTextParts* Block(const std::string& text, std::vector<Handle> refs, SInt32 start,
                        SInt32 end) {
    const Rect r{10, 10, 110, 300};
    TEHandle te = ChartTEStyleNew(&area_, &r, &r);
    records_.push_back(te);
    TESetText(text.data(), SInt32(text.size()), te);
    TESetSelect(start, end, te);
    // No references gives a nil list, not an empty one, so the edits also meet that form.
    parts_.push_back(ChartTextParts{te, refs.empty() ? nullptr : List(refs)});
    return &parts_.back();
  }
  static std::string Text(const ChartTextParts& p) {
    return std::string(*(**p.textRecord).hText, size_t((**p.textRecord).teLength));
  }
  // Each pair is the 1-based textStart and the length, while Selection answers 0-based offsets: a
  // reference listed as {6, 5} is selected whole by 5..10.
  static std::vector<std::pair<int, int>> Refs(const ChartTextParts& p) {
    std::vector<std::pair<int, int>> out;
    for (SInt16 i = 1; i <= FieldRefCount(p.fieldRefs); ++i)
      out.emplace_back(FieldRefTextStart(FieldRefAt(p.fieldRefs, i)),
                       FieldRefTextLength(FieldRefAt(p.fieldRefs, i)));
    return out;
  }
  using Span = std::pair<SInt32, SInt32>;
  static Span Selection(const ChartTextParts& p) {
    return {(**p.textRecord).selStart, (**p.textRecord).selEnd};
  }
  ChartArea area_;
  std::vector<ChartTextParts> parts_ = std::vector<ChartTextParts>();
  void SetUp() override {
    TextEditWorldTest::SetUp();
    // Block returns pointers into this vector, and growing it would move the elements. Up to eight
    // blocks all pointers stay valid; after a ninth only the newest may be used.
    parts_.reserve(8);
  }
};

constexpr const char* kText = "abcdeFIELDxyzuvw";

TEST_F(FieldRefsTest, ASelectionEdgeInsideAReferenceWidensOverIt) {
  // The reference lies between offsets 5 and 10. In {7, 8} both edges are inside and move apart to
  // 5 and 10, and a caret at 6 becomes the whole reference too, but carets at 5 or 10 sit on its
  // edges and stay.
  struct Case {
    SInt32 start, end;
    SInt32 wideStart, wideEnd;
  } cases[] = {
      {7, 8, 5, 10},    {5, 10, 5, 10}, {4, 6, 4, 10}, {9, 12, 5, 12},
      {10, 10, 10, 10}, {5, 5, 5, 5},   {6, 6, 5, 10}, {0, 16, 0, 16},
  };
  ChartTextParts* block = Block(kText, {Ref(6, 5)}, 0, 0);
  for (const Case& c : cases) {
    SInt32 s = 0, e = 0;
    WidenToFieldRefs(&area_, c.start, c.end, &s, &e, block->fieldRefs);
    EXPECT_EQ(Span(s, e), Span(c.wideStart, c.wideEnd)) << c.start << ".." << c.end;
    s = c.start;
    e = c.end;
    // The cases all lie within the 16 characters, so the clamp changes nothing and the same
    // expected range must end up in the TextEdit record.
    SetTextSelection(&area_, false, &s, &e, block);
    EXPECT_EQ(Selection(*block), Span(c.wideStart, c.wideEnd));
  }
  SInt32 s = 3, e = 99;
  ClampTextRange(&area_, &s, &e, *block);
  EXPECT_EQ(Span(s, e), Span(3, 16)) << "the end clamped to the text";
  s = 20;
  e = 18;
  ClampTextRange(&area_, &s, &e, *block);
  EXPECT_EQ(Span(s, e), Span(16, 16));

  // A click inside the reference selects all of it.
  // (TEGetPoint answers the bottom of the line: the click goes a little up.)
  Point inside = TEGetPoint(7, block->textRecord);
  inside.v = SInt16(inside.v - 4);
  ClickInText(&area_, inside, false, block);
  EXPECT_EQ(Selection(*block), Span(5, 10));
}

TEST_F(FieldRefsTest, OverlapsAreFoundByIndex) {
  // The references lie at offsets 2 to 4 and 6 to 8. Ranges that only touch an edge find nothing:
  // 0..2 stops where the first begins, and 4..6 fills the gap between them. 3..7 reaches into
  // both.
  ChartTextParts* block = Block("aaBBccDDee", {Ref(3, 2), Ref(7, 2)}, 0, 0);
  struct Case {
    SInt32 start, end;
    SInt16 first, last;
  } cases[] = {{0, 2, 0, 0},  {0, 3, 1, 1}, {3, 7, 1, 2}, {4, 6, 0, 0},
               {6, 10, 2, 2}, {5, 5, 0, 0}, {8, 3, 0, 0}};
  for (const Case& c : cases) {
    // Starting from -1 shows that the zeros are really written for no overlap and not just left
    // over.
    SInt16 first = -1, last = -1;
    FieldRefsInRange(&area_, c.start, c.end, &first, &last, block->fieldRefs);
    EXPECT_EQ(first, c.first) << c.start << ".." << c.end;
    EXPECT_EQ(last, c.last) << c.start << ".." << c.end;
  }
  SInt16 first = -1, last = -1;
  FieldRefsInRange(&area_, 0, 10, &first, &last, nullptr);
  EXPECT_EQ(first, 0);
}

TEST_F(FieldRefsTest, EditsMoveKeepOrDropReferencesWhole) {
  // The refs column holds what must remain after the edit. For backspace at 3, the character at
  // 2..3 is selected and removed, so textStart goes from 6 to 5. In the cut of 3..6 the end falls
  // inside the reference and widens to 10, taking it along.
  struct Case {
    const char* what;
    SInt32 start, end;
    void (*edit)(ChartArea*, ChartTextParts*);
    std::string text;
    std::vector<std::pair<int, int>> refs;
    // The area's linksToRefresh is raised when a reference is deleted and not when one merely
    // moves, so it is expected just in the cases that lose theirs.
    bool refreshed;
  } cases[] = {
      {"type before",
       3,
       3,
       [](ChartArea* a, ChartTextParts* p) { TypeCharInText(a, 'x', p); },
       "abcxdeFIELDxyzuvw",
       {{7, 5}},
       false},
      {"type after",
       12,
       12,
       [](ChartArea* a, ChartTextParts* p) { TypeCharInText(a, 'x', p); },
       "abcdeFIELDxyxzuvw",
       {{6, 5}},
       false},
      {"type over a part",
       7,
       8,
       [](ChartArea* a, ChartTextParts* p) { TypeCharInText(a, 'x', p); },
       "abcdexxyzuvw",
       {},
       true},
      {"backspace right after",
       10,
       10,
       [](ChartArea* a, ChartTextParts* p) { BackspaceInText(a, p); },
       "abcdexyzuvw",
       {},
       true},
      {"backspace before",
       3,
       3,
       [](ChartArea* a, ChartTextParts* p) { BackspaceInText(a, p); },
       "abdeFIELDxyzuvw",
       {{5, 5}},
       false},
      {"clear before",
       0,
       2,
       [](ChartArea* a, ChartTextParts* p) { ClearText(a, p); },
       "cdeFIELDxyzuvw",
       {{4, 5}},
       false},
      {"cut across",
       3,
       6,
       [](ChartArea* a, ChartTextParts* p) { CutFromText(a, p); },
       "abcxyzuvw",
       {},
       true},
      {"arrow into it",
       4,
       4,
       [](ChartArea* a, ChartTextParts* p) { KeyInText(a, 29, p); },
       "abcdeFIELDxyzuvw",
       {{6, 5}},
       false},
  };
  for (const Case& c : cases) {
    // The area is shared by the cases, and a flag left from one would hide a missing or wrong one
    // in the next.
    area_.linksToRefresh = 0;
    ChartTextParts* block = Block(kText, {Ref(6, 5)}, c.start, c.end);
    c.edit(&area_, block);
    EXPECT_EQ(Text(*block), c.text) << c.what;
    EXPECT_EQ(Refs(*block), c.refs) << c.what;
    EXPECT_EQ(area_.linksToRefresh != 0, c.refreshed) << c.what;
    if (c.refs.empty()) {
      EXPECT_EQ(block->fieldRefs, nullptr) << c.what << ": the list is freed";
    }
  }
  // From the reference's edge (5) the arrow goes into it: the selection
  // then covers it whole.
  ChartTextParts* block = Block(kText, {Ref(6, 5)}, 5, 5);
  KeyInText(&area_, 29, block);
  EXPECT_EQ(Selection(*block), Span(5, 10));
}

TEST_F(FieldRefsTest, TextBeyondTheLimitIsRefusedWithABeepAndDeletingStillWorks) {
  // Exactly at the limit, so a single character more makes 32761 and is refused.
  const std::string full(size_t(kChartMaxTextLength), 'a');
  ChartTextParts* block = Block(full, {}, 100, 100);
  const int beeps = platform::sim::BeepCount();
  TypeCharInText(&area_, 'b', block);
  EXPECT_EQ((**block->textRecord).teLength, kChartMaxTextLength);
  EXPECT_EQ(platform::sim::BeepCount(), beeps + 1);
  // The refusal comes from the length passed in, before any paste is tried, so the clipboard needs
  // no content here.
  PasteIntoText(&area_, 1, block);
  EXPECT_EQ(platform::sim::BeepCount(), beeps + 2);
  Handle ref = Ref(0, 0);
  InsertFieldRef(&area_, false, ref, 1, "x", block);
  EXPECT_EQ(platform::sim::BeepCount(), beeps + 3);
  ChartDisposeHandle(&ref);  // refused: still the caller's
  // Deleting inserts nothing, so the length check passes even in a full text. The block has no
  // references, and the key works on the plain caret.
  BackspaceInText(&area_, block);
  EXPECT_EQ((**block->textRecord).teLength, kChartMaxTextLength - 1);
  TypeCharInText(&area_, 'b', block);
  EXPECT_EQ((**block->textRecord).teLength, kChartMaxTextLength);
}

TEST_F(FieldRefsTest, InsertedReferencesKeepTheListInOrder) {
  ChartTextParts* block = Block("0123456789", {}, 4, 4);
  InsertFieldRef(&area_, false, Ref(0, 0), 3, "[B]", block);  // the first one makes the list
  ASSERT_NE(block->fieldRefs, nullptr);
  TESetSelect(0, 0, block->textRecord);
  // The caret at 0 puts [A] in front, and the shift of 3 moves [B] from textStart 5 to 8.
  InsertFieldRef(&area_, false, Ref(0, 0), 3, "[A]", block);  // before all
  TESetSelect(16, 16, block->textRecord);
  InsertFieldRef(&area_, false, Ref(0, 0), 3, "[C]", block);  // after all
  TESetSelect(10, 10, block->textRecord);
  // Offset 10 is the right edge of [B], which does not count as inside, so nothing is widened. The
  // new reference gets textStart 11, and [C] moves from 17 to 19.
  InsertFieldRef(&area_, false, Ref(0, 0), 2, "<>", block);  // between B and C
  EXPECT_EQ(Text(*block), "[A]0123[B]<>456789[C]");
  EXPECT_EQ(Refs(*block), (std::vector<std::pair<int, int>>{{1, 3}, {8, 3}, {11, 2}, {19, 3}}));
  // Over a selection that cuts B: B goes, the new one takes its place.
  TESetSelect(9, 9, block->textRecord);
  // The caret at 9 widens to 7..10, all of [B]. One character replaces three, so the later
  // references move by -2: 11 becomes 9 and 19 becomes 17.
  InsertFieldRef(&area_, false, Ref(0, 0), 1, "#", block);
  EXPECT_EQ(Text(*block), "[A]0123#<>456789[C]");
  EXPECT_EQ(Refs(*block), (std::vector<std::pair<int, int>>{{1, 3}, {8, 1}, {9, 2}, {17, 3}}));
  // Nothing without a reference.
  InsertFieldRef(&area_, false, nullptr, 1, "?", block);
  EXPECT_EQ(Text(*block), "[A]0123#<>456789[C]");
}

TEST_F(FieldRefsTest, ReplacingAReferencesTextMovesTheOnesAfterIt) {
  ChartTextParts* block = Block("a[x]b[y]c", {Ref(2, 3), Ref(6, 3)}, 0, 0);
  // Three characters become five, so the second reference moves from 6 to 8.
  ReplaceFieldRefText(&area_, 1, 5, "12.50", block);
  EXPECT_EQ(Text(*block), "a12.50b[y]c");
  EXPECT_EQ(Refs(*block), (std::vector<std::pair<int, int>>{{2, 5}, {8, 3}}));
  // An empty text keeps the reference in the list with length 0; only its shown characters go.
  ReplaceFieldRefText(&area_, 2, 0, "", block);
  EXPECT_EQ(Text(*block), "a12.50bc");
  EXPECT_EQ(Refs(*block), (std::vector<std::pair<int, int>>{{2, 5}, {8, 0}}));
  ReplaceFieldRefText(&area_, 9, 1, "?", block);  // no such reference
  EXPECT_EQ(Text(*block), "a12.50bc");
}

TEST_F(FieldRefsTest, CopiedRangesBringTheReferencesWhollyInside) {
  ChartTextParts* source = Block("ab[x]cd[y]e", {Ref(3, 3), Ref(8, 3)}, 1, 8);
  ChartTextParts* target = Block("01[z]2", {Ref(3, 3)}, 1, 1);
  CopyStyledRange(&area_, false, *source, target);
  // "b[x]cd[" goes in at 1; [x] lands at offset 2, [z] moves by 7; [y],
  // cut by the source's selection, stays behind.
  EXPECT_EQ(Text(*target), "0b[x]cd[1[z]2");
  EXPECT_EQ(Refs(*target), (std::vector<std::pair<int, int>>{{3, 3}, {10, 3}}));
  // The target received duplicates, so shifting their starts must not show in the source's own
  // records.
  EXPECT_EQ(Refs(*source), (std::vector<std::pair<int, int>>{{3, 3}, {8, 3}}));
}

TEST_F(FieldRefsTest, DamagedReferencesAreDroppedAndTheTextKept) {
  // Ten bytes are fewer than the 14 of a header, so its fields read as 0 and the record does not
  // count as whole.
  Handle shortRecord = NewHandleClear(10);
  Handle badLengths = Ref(1, 1, "src");
  SetHandleSize(badLengths, 14 + 1);  // says 3 bytes of source, holds 1
  std::vector<Handle> refs = {
      Ref(1, 2),  Ref(2, 2) /* overlaps the first */,         shortRecord,
      badLengths, Ref(8, 5) /* beyond a 10-character text */, Ref(0, 1) /* before the text */,
      Ref(9, 2)};
  Handle list = List(refs);
  // Two survive: the first, and the one at 9, whose two characters end exactly at 10. The one at 8
  // would end at 12, and the one at 2 begins before the first has ended.
  EXPECT_EQ(DropDamagedFieldRefs(&area_, 10, &list), 5);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(FieldRefCount(list), 2);
  EXPECT_EQ(FieldRefTextStart(FieldRefAt(list, 1)), 1);
  EXPECT_EQ(FieldRefTextStart(FieldRefAt(list, 2)), 9);

  // A count the handle cannot hold reads as what it holds.
  const SInt16 lie = 50;
  std::memcpy(*list, &lie, 2);
  EXPECT_EQ(FieldRefCount(list), 2);
  EXPECT_EQ(FieldRefAt(list, 3), nullptr);

  Handle all = List({Ref(20, 1)});
  EXPECT_EQ(DropDamagedFieldRefs(&area_, 10, &all), 1);
  EXPECT_EQ(all, nullptr) << "an emptied list is freed";
  // The stored count still says 50 here; the disposal must stop at the two entries the handle
  // really holds.
  DisposeFieldRefList(&list);
}

TEST_F(FieldRefsTest, TheTwoTextsAreReadAndWrittenWithinTheRecord) {
  // The record is 14 + 15 + 10 = 39 bytes, and the steps below follow its size: 27 after the
  // shorter source, 17 once the format is emptied.
  Handle ref = Ref(1, 1, "[Invoices]Total", "###,##0.00");
  Str255 text;
  GetFieldRefSource(&area_, text, ref);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "[Invoices]Total");
  SetFieldRefSource(&area_, 3, "abc", ref);
  GetFieldRefFormat(&area_, text, ref);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "###,##0.00")
      << "the format kept after a shorter source";
  EXPECT_EQ(GetHandleSize(ref), Size(14 + 3 + 10));
  SetFieldRefFormat(&area_, 0, nullptr, ref);
  EXPECT_EQ(GetHandleSize(ref), Size(14 + 3));
  const std::string longer(300, 's');
  SetFieldRefSource(&area_, SInt32(longer.size()), longer.data(), ref);
  GetFieldRefSource(&area_, text, ref);
  EXPECT_EQ(text[0], 255) << "cut to 255";
  Handle copy = nullptr;
  ASSERT_EQ(CopyFieldRefSource(&area_, ref, &copy), noErr);
  // The record holds all 300 bytes; the cut to 255 belongs to the Pascal string getter and not to
  // the storage or the handle copy.
  EXPECT_EQ(GetHandleSize(copy), Size(300));
  ChartDisposeHandle(&copy);

  // A record whose lengths exceed it: nothing read, nothing written.
  SetHandleSize(ref, 20);
  GetFieldRefSource(&area_, text, ref);
  EXPECT_EQ(text[0], 0);
  SetFieldRefFormat(&area_, 2, "ab", ref);
  EXPECT_EQ(GetHandleSize(ref), Size(20));
  EXPECT_NE(CopyFieldRefSource(&area_, ref, &copy), noErr);
  ChartDisposeHandle(&ref);
}

TEST_F(FieldRefsTest, ACopiedListOwnsItsReferencesAndAFailedCopyKeepsNothing) {
  Handle list = List({Ref(1, 2, "a"), Ref(4, 1, "bc", "d")});
  Handle copy = nullptr;
  ASSERT_EQ(CopyFieldRefs(&area_, list, &copy), noErr);
  ASSERT_EQ(FieldRefCount(copy), 2);
  // Different handles prove that the records were duplicated, so freeing the copy leaves the
  // original list usable for the rest of the test.
  EXPECT_NE(FieldRefAt(copy, 1), FieldRefAt(list, 1));
  EXPECT_EQ(FieldRefSourceLength(FieldRefAt(copy, 2)), 2);
  DisposeFieldRefList(&copy);
  EXPECT_EQ(copy, nullptr);

  const SInt32 live = platform::sim::LiveHandleCount();
  // Copying two references takes three allocations, one for the list and one for each record, so
  // the failure is tried with each of 1 to 3.
  for (SInt32 n = 1; n <= 3; ++n) {
    platform::sim::FailAllocationAfter(n);
    EXPECT_NE(CopyFieldRefs(&area_, list, &copy), noErr) << n;
    platform::sim::ResetMemoryHooks();
    EXPECT_EQ(copy, nullptr);
    // An unchanged number of live handles means that the list and the records copied before the
    // failure were all freed.
    EXPECT_EQ(platform::sim::LiveHandleCount(), live) << n;
  }
  EXPECT_EQ(CopyFieldRefs(&area_, nullptr, &copy), noErr);
  EXPECT_EQ(copy, nullptr);
  DisposeFieldRefList(&list);
}

}  // namespace
