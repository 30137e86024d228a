// Editing inside an open text block: typing, deleting, Cut, Copy and Paste
// undone and redone as often as they alternate, references kept whole
// through them, the clipboard's former text given back, blocks closed (and
// deleted when empty), and text beyond the block's limit refused with the
// block exactly as it was.
#include "chart/editor/ChartTextEditing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/base/ChartScrap.h"
#include "chart/editor/ChartAttributesTestSupport.h"
#include "chart/editor/ChartClipboard.h"
#include "chart/editor/ChartFieldRefs.h"
#include "chart/editor/ChartLinks.h"
#include "platform/Log.h"
#include "platform/Scrap.h"

namespace {

using chart::test::DocBox;

// The helpers read the open block straight through area()->textEdit, so Record, Str, Sel, SetSel,
// InsertReference and Refs need a block opened by Open first. Setup and teardown both empty the
// simulated scrap, which is shared state: without that, text copied by one test could be pasted by
// the next.
class TextEditingTest : public chart::test::ChartAttributesTest {
 protected:
  void SetUp() override {
    platform::sim::ResetScrap();
    platform::sim::ResetTEScrap();
    ChartAttributesTest::SetUp();
    RememberCurrentScrap();
  }
  void TearDown() override {
    // The sink goes first because the limit test's sink writes to a vector local to that test,
    // which no longer exists here. A line logged by the closing below would otherwise reach it.
    platform::SetLogSink({});
    // A block left open is closed while its document still exists, before the base class tears the
    // document down.
    if (area()->textEdit != nullptr) EndTextEditing(area(), area()->textEdit);
    ForgetUndo(area());
    DiscardPrivateClipboard();
    platform::sim::ResetTEScrap();
    platform::sim::ResetScrap();
    ChartAttributesTest::TearDown();
  }
  // A selected block of the text, open for editing.
  Handle Open(const std::string& text) {
    Handle block = Add(Text(text, DocBox(60, 0, 40, 120)));
    // Indexes count from 0, so the count less one picks the block just added, even when the
    // document holds others already.
    Select({SInt16(ObjectArrayCount(Document()) - 1)});
    BeginTextEditing(area(), block);
    return block;
  }
  TEHandle Record() { return TextOf(area()->textEdit); }
  std::string Str() {
    TEHandle te = Record();
    // The text has no terminating zero, so its length comes from teLength. The copy stays valid
    // when later edits move or resize the text handle.
    return std::string(*(**te).hText, size_t((**te).teLength));
  }
  std::pair<int, int> Sel() { return {(**Record()).selStart, (**Record()).selEnd}; }
  // Sets the selection directly instead of through NoteTextClick, so it does not fix a typing
  // record that is still open, as a user's click would.
  void SetSel(SInt32 start, SInt32 end) { ChartTESetSelect(area(), false, start, end, Record()); }
  void Type(const std::string& keys) {
    // The cast keeps a character above 127 from arriving as a negative key where char is signed.
    for (char c : keys) TypeKey(area(), UInt8(c));
  }
  static std::string ScrapText() {
    Handle text = nullptr;
    if (ChartGetScrap('TEXT', &text) != noErr || text == nullptr) return "<none>";
    std::string out(*text, size_t(GetHandleSize(text)));
    DisposeHandle(text);
    return out;
  }
  // Stands for a copy made in another application: the scrap receives plain 'TEXT' with no 'styl',
  // then FollowScrapChanges lets the editor take notice of it.
  static void OutsideClipboard(const std::string& text) {
    platform::sim::ReplaceScrapFromOutside(
        {{'TEXT', std::vector<UInt8>(text.begin(), text.end())}});
    FollowScrapChanges();
  }
  // A reference showing shown, put over the selection.
  void InsertReference(const std::string& shown) {
    // Works below the undo layer: no kind-10 record is begun, so a later UndoLastEdit does not
    // take this insertion back. A failed ASSERT here leaves only this helper, and the test itself
    // goes on.
    Handle ref = nullptr;
    ASSERT_EQ(NewFieldReference(area(), 1, 2, 0, 0, &ref), noErr);
    HUnlock(ref);
    // parts is a copy of the object's handles. If the insertion puts a new list handle into it,
    // that handle reaches the object only through StoreTextObjectParts.
    ChartTextParts parts = TextObjectParts(area()->textEdit);
    InsertFieldRef(area(), false, ref, SInt32(shown.size()), shown.data(), &parts);
    StoreTextObjectParts(parts, area()->textEdit);
  }
  // Gives a pair of start and length for each reference. Both the list index and the text start
  // count from 1, unlike selections: in "a[F]b" the reference covers characters 1..4 of the
  // selection but is reported as {2, 3}.
  std::vector<std::pair<int, int>> Refs() {
    Handle list = TextObjectParts(area()->textEdit).fieldRefs;
    std::vector<std::pair<int, int>> out;
    for (SInt16 i = 1; i <= FieldRefCount(list); ++i)
      out.emplace_back(FieldRefTextStart(FieldRefAt(list, i)),
                       FieldRefTextLength(FieldRefAt(list, i)));
    return out;
  }
};

using RefList = std::vector<std::pair<int, int>>;

// UndoLastEdit works as a toggle, so calling it again redoes. UndoMenuState tells the two apart: 1
// with an edit to undo, 0 with one to redo, and -1 in the tests below when there is no record.
TEST_F(TextEditingTest, ThreeLettersOverAWordAreUndoneAndRedone) {
  Open("hello world");
  SetSel(6, 11);
  // The first key replaces "world" and begins the record; "b" and "c" continue it, which is why a
  // single undo removes all three letters.
  Type("abc");
  EXPECT_EQ(Str(), "hello abc");
  EXPECT_EQ(UndoMenuState(area()), 1);
  UndoLastEdit(area());
  EXPECT_EQ(Str(), "hello world");
  EXPECT_EQ(Sel(), std::make_pair(6, 11)) << "the word is back and selected";
  EXPECT_EQ(UndoMenuState(area()), 0);
  UndoLastEdit(area());
  EXPECT_EQ(Str(), "hello abc");
  UndoLastEdit(area());
  EXPECT_EQ(Str(), "hello world");
}

TEST_F(TextEditingTest, ATypedReturnGrowsTheBlockByALine) {
  Handle block = Open("Sales");
  SetSel(5, 5);
  ChartDocRect before;
  ObjectBounds(area(), &before, block);
  Type("\rNorth");
  EXPECT_EQ(Str(), "Sales\rNorth");
  ChartDocRect after;
  ObjectBounds(area(), &after, block);
  // Document coordinates grow upward, so a lower edge has the smaller value and the top stays
  // where it was.
  EXPECT_LT(after.bottom, before.bottom) << "the block grew downward";
  EXPECT_EQ(after.top, before.top);
  UndoLastEdit(area());
  EXPECT_EQ(Str(), "Sales");
}

TEST_F(TextEditingTest, AnArrowKeyEndsTheTypingSoOnlyTheSecondIsUndone) {
  Open("xy");
  SetSel(2, 2);
  Type("ab");
  // The caret goes from 4 to 3, between "a" and "b", and the first record is fixed. "c" then
  // begins a new record that replaces it, so the second undo redoes "cd" instead of removing "ab".
  NoteTextArrow(area(), 28);  // left: the caret before "b"
  Type("cd");
  EXPECT_EQ(Str(), "xyacdb");
  UndoLastEdit(area());
  EXPECT_EQ(Str(), "xyab");
  UndoLastEdit(area());
  EXPECT_EQ(Str(), "xyacdb");
}

TEST_F(TextEditingTest, BackspacePastTheTypedTextGivesTheOldCharactersBackInOrder) {
  Open("abc");
  SetSel(3, 3);
  Type("xy");
  // The first two deletions take back the typed "y" and "x"; the next two go left of where the
  // record began and remove "c", then "b". Each must be saved in front of the one before, giving
  // "bc" and not "cb", and the record's start moves from 3 to 1.
  for (int i = 0; i < 4; ++i) DeleteInText(area(), 8);
  EXPECT_EQ(Str(), "a");
  UndoLastEdit(area());
  EXPECT_EQ(Str(), "abc");
  EXPECT_EQ(Sel(), std::make_pair(1, 3));
  UndoLastEdit(area());
  EXPECT_EQ(Str(), "a");
}

// Key 0 stands for Clear, which needs a selection; 8 is the delete key, which at a caret takes the
// character before it. The two differ only when the selection is empty.
TEST_F(TextEditingTest, ClearAndDeleteKeys) {
  struct Case {
    const char* what;
    SInt32 start, end;
    SInt16 key;
    const char* after;
  } cases[] = {
      {"Clear of a caret does nothing", 2, 2, 0, "abcd"},
      {"delete at the start does nothing", 0, 0, 8, "abcd"},
      {"Clear of a selection", 1, 3, 0, "ad"},
      {"delete of a selection", 1, 3, 8, "ad"},
      {"delete before the caret", 2, 2, 8, "acd"},
  };
  for (const Case& c : cases) {
    Handle block = Open("abcd");
    SetSel(c.start, c.end);
    DeleteInText(area(), c.key);
    EXPECT_EQ(Str(), c.after) << c.what;
    if (Str() != "abcd") {
      // The undo has to come before EndTextEditing, which discards the record.
      UndoLastEdit(area());
      EXPECT_EQ(Str(), "abcd") << c.what;
    }
    EndTextEditing(area(), block);
  }
}

TEST_F(TextEditingTest, CopyUndoneGivesTheClipboardItsFormerTextAsOftenAsAsked) {
  OutsideClipboard("before");
  Open("hello");
  SetSel(0, 5);
  CopyText(area());
  EXPECT_EQ(ScrapText(), "hello");
  EXPECT_EQ(Str(), "hello");
  EXPECT_FALSE(area()->modified) << "a Copy changes no document";
  // The text of the block is the same throughout; what changes places is the clipboard's text. The
  // second round shows that an undo and a redo leave the record fit for use again.
  for (int round = 0; round < 2; ++round) {
    UndoLastEdit(area());
    EXPECT_EQ(ScrapText(), "before") << round;
    UndoLastEdit(area());
    EXPECT_EQ(ScrapText(), "hello") << round;
  }
}

TEST_F(TextEditingTest, CutUndoneAndRedone) {
  OutsideClipboard("before");
  Open("hello world");
  SetSel(0, 6);
  CutText(area());
  EXPECT_EQ(Str(), "world");
  EXPECT_EQ(ScrapText(), "hello ");
  EXPECT_TRUE(area()->modified);
  for (int round = 0; round < 2; ++round) {
    UndoLastEdit(area());
    EXPECT_EQ(Str(), "hello world") << round;
    // The undo brings back the selection along with the text, so the redo has the range 0..6 to
    // cut again.
    EXPECT_EQ(Sel(), std::make_pair(0, 6)) << round;
    EXPECT_EQ(ScrapText(), "before") << round;
    UndoLastEdit(area());
    EXPECT_EQ(Str(), "world") << round;
    EXPECT_EQ(ScrapText(), "hello ") << round;
  }
}

// A clipboard text longer than a block holds cannot be kept for Undo: the
// Copy happens without a record rather than with one that would give the
// clipboard back empty.
TEST_F(TextEditingTest, ACopyOverAClipboardTooLongToKeepHasNoUndo) {
  // 40,000 characters are more than the 32,760 a saved text may hold.
  OutsideClipboard(std::string(40000, 'c'));
  Open("hello");
  SetSel(0, 5);
  CopyText(area());
  EXPECT_EQ(ScrapText(), "hello");
  EXPECT_EQ(UndoMenuState(area()), -1);
}

TEST_F(TextEditingTest, CutAndCopyOfAnEmptySelectionDoNothing) {
  OutsideClipboard("before");
  Open("hello");
  SetSel(2, 2);
  CutText(area());
  CopyText(area());
  EXPECT_EQ(Str(), "hello");
  EXPECT_EQ(ScrapText(), "before");
  EXPECT_EQ(UndoMenuState(area()), -1);
}

TEST_F(TextEditingTest, PasteOfTheScrapIsUndoneAndRedone) {
  OutsideClipboard("XYZ");
  Open("hello world");
  SetSel(6, 11);
  PasteText(area());
  EXPECT_EQ(Str(), "hello XYZ");
  UndoLastEdit(area());
  EXPECT_EQ(Str(), "hello world");
  EXPECT_EQ(Sel(), std::make_pair(6, 11));
  UndoLastEdit(area());
  EXPECT_EQ(Str(), "hello XYZ");
}

TEST_F(TextEditingTest, ReferencesSurviveCutPasteAndUndo) {
  Open("ab");
  SetSel(1, 1);
  InsertReference("[F]");  // "a[F]b", the reference at 2, 3 long
  ASSERT_EQ(Refs(), (RefList{{2, 3}}));
  // A selection cutting the reference widens over it.
  SetSel(0, 2);
  CutText(area());
  EXPECT_EQ(Str(), "b");
  EXPECT_EQ(Refs(), RefList{});
  EXPECT_EQ(FieldRefCount(gChartGlobals->clip[kChartClipTextRuns]), 1)
      << "the private clipboard keeps the reference";
  UndoLastEdit(area());
  EXPECT_EQ(Str(), "a[F]b");
  EXPECT_EQ(Refs(), (RefList{{2, 3}}));
  // Besides cutting again, the redo puts "a[F]" back on the private clipboard, from which the undo
  // had removed it. The two pastes below depend on that.
  UndoLastEdit(area());
  EXPECT_EQ(Str(), "b");
  // Pasted twice from the private clipboard: two references, in order.
  SetSel(1, 1);
  PasteText(area());
  PasteText(area());
  EXPECT_EQ(Str(), "ba[F]a[F]");
  // Each paste adds four characters after "b": the first reference begins at 3, the second four
  // further on at 7. The undo then takes away the second paste only, as the record of the first
  // was replaced.
  EXPECT_EQ(Refs(), (RefList{{3, 3}, {7, 3}}));
  UndoLastEdit(area());
  EXPECT_EQ(Str(), "ba[F]");
  EXPECT_EQ(Refs(), (RefList{{3, 3}}));
}

TEST_F(TextEditingTest, TypingOverAReferenceIsUndoneWithIt) {
  Open("ab");
  SetSel(1, 1);
  InsertReference("[F]");
  // The range covers just the "F" and grows to 1..4 before "z" replaces it.
  SetSel(2, 3);  // inside the reference: the whole of it is replaced
  Type("z");
  EXPECT_EQ(Str(), "azb");
  EXPECT_EQ(Refs(), RefList{});
  UndoLastEdit(area());
  EXPECT_EQ(Str(), "a[F]b");
  EXPECT_EQ(Refs(), (RefList{{2, 3}}));
}

// A block counts as empty only with neither characters nor references. The third case has no
// characters at all, yet its reference keeps it in the document.
TEST_F(TextEditingTest, ClosingKeepsBlocksThatShowSomethingAndDeletesEmptyOnes) {
  struct Case {
    const char* what;
    const char* text;
    bool reference;
    bool kept;
  } cases[] = {
      {"a block with text", "text", false, true},
      {"an empty block", "", false, false},
      {"a block holding only a reference", "", true, true},
  };
  for (const Case& c : cases) {
    Handle block = Open(c.text);
    if (c.reference) InsertReference("");
    // Opening and inserting may have marked the block already, so the marks are cleared here to
    // show that the closing itself sets them.
    ClearChanged();
    area()->eventCode = 0;
    SetSel(0, 0);
    EndTextEditing(area(), block);
    EXPECT_EQ(area()->textEdit, nullptr) << c.what;
    EXPECT_EQ(area()->linkFlags & 0x7C0000, 0x7C0000) << c.what;
    const bool kept = ObjectArrayCount(Document()) == 1;
    EXPECT_EQ(kept, c.kept) << c.what;
    EXPECT_EQ(area()->eventCode, c.kept ? 0 : 6) << c.what;
    if (kept) {
      EXPECT_TRUE(Changed(block)) << c.what;
      EXPECT_EQ(ObjectFlags(block) & kChartObjEditing, 0) << c.what;
      // The document starts empty again for the next case.
      Select({});
      DisposeObjectArray(area(), &area()->objects);
      ASSERT_EQ(NewObjectArray(area(), 0, &area()->objects), noErr);
    } else {
      EXPECT_EQ(area()->selection, nullptr) << c.what;
    }
  }
}

TEST_F(TextEditingTest, AnEmptyPublishedBlockLeavesItsPublicationWhenClosed) {
  Handle kept = Add(Text("kept", DocBox(30, 0, 10, 120)));
  Handle block = Open("");
  Handle record = nullptr;
  ASSERT_EQ(NewLinkRecord(area(), 31, &record), noErr);
  ASSERT_EQ(AppendObjectToArray(area(), kept, PublicationOf(record)->objects), noErr);
  // The publication's array holds the same handles as the document. The closing must take the
  // block out of both, or the publication would keep a handle to a disposed object; its neighbour
  // stays in place.
  ASSERT_EQ(AppendObjectToArray(area(), block, PublicationOf(record)->objects), noErr);
  AppendLink(area(), record);
  EndTextEditing(area(), block);
  ASSERT_EQ(ObjectArrayCount(Document()), 1);
  Handle published = PublicationOf(record)->objects;
  ASSERT_EQ(ObjectArrayCount(published), 1);
  EXPECT_EQ(ObjectArrayAt(published, 0), kept);
  DisposeAllLinks(area());
}

TEST_F(TextEditingTest, OpeningOrClosingABlockDiscardsTheRecord) {
  Handle first = Open("one");
  SetSel(3, 3);
  Type("!");
  ASSERT_EQ(UndoMenuState(area()), 1);
  Handle second = Add(Text("two", DocBox(30, 0, 10, 120)));
  // The first block is still open here, so the call has to close it, which clears its editing flag
  // and discards the "!" record.
  BeginTextEditing(area(), second);
  EXPECT_EQ(area()->textEdit, second);
  EXPECT_EQ(UndoMenuState(area()), -1);
  EXPECT_EQ(ObjectFlags(first) & kChartObjEditing, 0) << "the first block was closed";
}

// Text over 32,760 characters is refused: the beep and a logged line, the
// block and the undo record as they were.
TEST_F(TextEditingTest, TextBeyondTheLimitIsRefusedAndLogged) {
  std::vector<std::string> logged;
  platform::SetLogSink(
      [&](platform::LogLevel, std::string_view message) { logged.emplace_back(message); });
  const std::string full(size_t(kChartMaxTextLength), 'k');
  Open(full);
  SetSel(5, 5);
  // The count runs on from earlier tests, so only the difference is checked: one beep for the
  // refused key and one for the refused paste.
  const int beeps = platform::sim::BeepCount();
  Type("a");
  EXPECT_EQ(Str(), full);
  EXPECT_EQ(UndoMenuState(area()), -1);
  OutsideClipboard("pasted");
  PasteText(area());
  EXPECT_EQ(Str(), full);
  EXPECT_EQ(UndoMenuState(area()), -1);
  EXPECT_EQ(platform::sim::BeepCount(), beeps + 2);
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_NE(logged[0].find("32760"), std::string::npos) << logged[0];
  // A replacement that keeps within the limit goes through.
  SetSel(0, 6);
  PasteText(area());
  EXPECT_EQ(Str().size(), full.size());
  EXPECT_EQ(Str().substr(0, 6), "pasted");
}

TEST_F(TextEditingTest, MemoryFailuresLoseNoText) {
  // Each allocation of a typed key failing in turn: the key is typed or not,
  // the text is never damaged and nothing leaks.
  for (SInt32 n = 1; n <= 12; ++n) {
    Handle block = Open("abc");
    SetSel(3, 3);
    // Set only after the block is open, so the countdown applies to the allocations of the key
    // alone. It is lifted before the checks, which may allocate themselves.
    platform::sim::FailAllocationAfter(n);
    Type("x");
    platform::sim::ResetMemoryHooks();
    const std::string after = Str();
    EXPECT_TRUE(after == "abc" || after == "abcx") << n << ": " << after;
    // The key may go through without a record when only the record could not be made, so undo is
    // tried just when there is one.
    if (UndoMenuState(area()) == 1) {
      UndoLastEdit(area());
      EXPECT_EQ(Str(), "abc") << n;
    }
    EndTextEditing(area(), block);
  }
}

}  // namespace
