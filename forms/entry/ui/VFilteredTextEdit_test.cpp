// Filtered text areas in a shown window: keys typed as the user types them,
// pastes from another program's copy, texts the program puts in, drops, the
// owner object's filter and the own one.
#include "forms/entry/ui/VFilteredTextEdit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/entry/EntryFilters.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/core/VUniString.h"
#include "framework/ui/controls/text/MLTEText.h"
#include "framework/ui/controls/text/TextFrameTestFixture.h"
#include "framework/ui/controls/text/TypedKeysForTests.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Scrap.h"
#include "platform/draw/TextObjects.h"
#include "platform/ui/Windows.h"

namespace forms {
namespace {

using language::test::PStr;

constexpr UInt32 kEnterable = kFrameTextEnterable | kFrameTextVisible;

// Make hands out raw pointers and each test deletes its areas itself. An area that follows an
// owner keeps a bare pointer to it, so it must be deleted before the owner goes.
class FilteredTextAreaTest : public text::test::TextFrameTest {
 protected:
  // A focused area with the filter (none when empty).
  VFilteredTextEdit* Make(const std::string& filter, VFormObject* owner = nullptr) {
    const VRect r(10, 10, 200, 20);
    auto* f = new VFilteredTextEdit(window_.get(), kEnterable, &r, nullptr, owner);
    f->SetActive(true);
    EXPECT_TRUE(f->RequestTarget());
    // An empty string skips the call, so the area never gets an own filter and GetFilterInForce
    // answers null unless an owner supplies one.
    if (!filter.empty()) f->SetEntryFilter(VStr<255>(filter.c_str()));
    return f;
  }
  // VText counts characters from 1. The cast keeps only the low byte, which is enough because the
  // texts compared here are plain ASCII.
  static std::string Text(VFrameTextEdit* f) {
    VText t;
    f->GetTextRange(t, 0, -1);
    std::string s;
    for (SInt32 i = 1; i <= t.GetLength(); ++i) s.push_back(char(t.GetUniChar(i)));
    return s;
  }
  // With a mask the caret is a selection of one character, so the start is the offset of the
  // placeholder that takes the next key.
  static SInt32 Start(VFrameTextEdit* f) {
    SInt32 s = 0, e = 0;
    f->GetSelection(&s, &e);
    return s;
  }
  // A key typed into the area as the user types it; the area's answer.
  SInt32 Type(VFrame* f, UInt8 c) {
    // The control characters need their Mac virtual key codes: 8 is backspace (0x33), 28 the left
    // arrow (0x7B), 29 the right arrow (0x7C). Other characters are typed with code 0.
    UInt8 code = 0;
    if (c == 8) code = 0x33;
    if (c == 28) code = 0x7B;
    if (c == 29) code = 0x7C;
    return queue_.Type(window_.get(), f, c, code);
  }
  static void CopyFromOutside(const std::string& text) {
    platform::sim::ReplaceScrapFromOutside(
        {{'TEXT', std::vector<UInt8>(text.begin(), text.end())}});
  }
};

// Each case types its keys one after another and checks the state after the last. The mask text
// "(___) ___-____" has placeholders at offsets 1 to 3, 6 to 8 and 10 to 13. For "55a" the caret
// goes from 1 to 3 and the letter is refused there with answer 1. For "123" and two backspaces
// only the 3 is cleared, and the caret ends on offset 2, which still holds the 2.
TEST_F(FilteredTextAreaTest, KeysThroughTheFilter) {
  struct Case {
    const char* what;
    std::string filter;
    SInt32 caret;
    std::string keys;
    std::string text;
    SInt32 start;
    SInt32 lastAnswer;
  };
  const std::vector<Case> cases = {
      {"ten digits fill the telephone mask", "&9(###) ###-####", 1, "5551234567", "(555) 123-4567",
       14, 2},
      {"a letter is refused", "&9(###) ###-####", 1, "55a", "(55_) ___-____", 3, 1},
      {"backspace on the first placeholder keeps the caret", "&9(###) ###-####", 1, "\b",
       "(___) ___-____", 1, 0},
      {"backspace after a run goes back to it", "&9(###) ###-####", 1, "123\b\b", "(12_) ___-____",
       2, 0},
      {"the arrows only move", "&9(###) ###-####", 3, "\x1d", "(___) ___-____", 6, 1},
      {"left goes back a run", "&9(###) ###-####", 6, "\x1c", "(___) ___-____", 3, 1},
      {"~A upper-cases and ignores digits", "~A", 0, "b1", "B", 1, 1},
      {"a character filter of digits", "&9", 0, "1a2", "12", 2, 0},
      {"two digit placeholders shown as '*'", "!*&9##", 0, "12", "12", 2, 2},
      {"no filter", "", 0, "b1", "b1", 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VFilteredTextEdit* f = Make(c.filter);
    // A mask length of 0 or more means that there is a mask, and the starting selection then
    // covers one character, as the area itself keeps it. Otherwise the selection is an empty
    // caret.
    f->SetSelection(c.caret, c.caret + (GetEntryMaskLength(f->GetFilterInForce()) >= 0 ? 1 : 0));
    // No case expects -1, so a case whose keys were not typed would fail.
    SInt32 answer = -1;
    for (const char k : c.keys) answer = Type(f, UInt8(k));
    EXPECT_EQ(Text(f), c.text);
    EXPECT_EQ(Start(f), c.start);
    EXPECT_EQ(answer, c.lastAnswer);
    delete f;
  }
}

TEST_F(FilteredTextAreaTest, AClickPutsTheCaretOnAPlaceholder) {
  VFilteredTextEdit* f = Make("&9(###) ###-####");
  struct Case {
    SInt32 offset, caret;
  };
  UInt32 when = 1000;
  // Offset 0 is the opening parenthesis and gives the first placeholder, 1. Offset 2 is a
  // placeholder and stays. Offsets 4 and 9 are literals and go forward to 6 and 10. Offset 14 lies
  // behind the last character and goes back to 13.
  for (const Case& c : {Case{0, 1}, Case{2, 2}, Case{4, 6}, Case{9, 10}, Case{14, 13}}) {
    SCOPED_TRACE(c.offset);
    SInt32 h = 0, v = 0, originH = 0, originV = 0;
    f->OffsetToPoint(c.offset, &h, &v);
    f->GetScreenOrigin(&originH, &originV);
    EventRecord e{};
    e.what = mouseDown;
    // The area's point plus its screen origin gives the global point that an event record carries.
    // The extra 3 down and 1 right put the click inside the character's cell instead of on its
    // edge.
    e.where = Point{SInt16(originV + v + 3), SInt16(originH + h + 1)};
    e.when = when += 1000;  // never a double click
    VClic clic(e, window_->GetWindowRef());
    EXPECT_TRUE(f->ClickText(&clic));
    SInt32 s = 0, end = 0;
    f->GetSelection(&s, &end);
    EXPECT_EQ(s, c.caret);
    EXPECT_EQ(end, c.caret + 1);
    // The filter keeps a caret of its own beside the text selection, and the two must name the
    // same placeholder after a click.
    EXPECT_EQ(GetEntryFilterPosition(f->GetFilterInForce()), c.caret);
  }
  delete f;
}

TEST_F(FilteredTextAreaTest, PastesAndInsertionsKeepTheFilter) {
  struct Case {
    const char* what;
    std::string filter, copied, text;
  };
  const std::vector<Case> cases = {
      {"a masked area changes nothing", "&9(###) ###-####", "5551234567", "(___) ___-____"},
      {"a digit filter inserts the digits", "&9", "a1b2", "12"},
      {"nothing allowed inserts nothing", "&9", "abc", ""},
      {"no filter pastes everything", "", "a1b2", "a1b2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VFilteredTextEdit* f = Make(c.filter);
    f->SetChanged(false);
    CopyFromOutside(c.copied);
    f->Paste();
    EXPECT_EQ(Text(f), c.text);
    delete f;
  }

  // A drop or an insertion at an offset goes through the character filter.
  VFilteredTextEdit* f = Make("&9");
  f->SetText(VStr<255>("12"), false);
  // Clearing the flag here makes the later IsChanged test prove that the insertion set it, not the
  // SetText before it.
  f->SetChanged(false);
  // The digit filter reduces "x9y8" to "98", which goes in at offset 1 between the 1 and the 2 and
  // gives "1982".
  f->InsertTextAt(VStr<255>("x9y8"), 1, false, 0, false);
  EXPECT_EQ(Text(f), "1982");
  EXPECT_TRUE(f->IsChanged());
  delete f;
}

TEST_F(FilteredTextAreaTest, TextPutByTheProgramGoesThroughTheMask) {
  VFilteredTextEdit* f = Make("&9(###) ###-####");
  EXPECT_EQ(Text(f), "(___) ___-____");
  // The area writes only 0 or 1 through the pointer, so a 9 that is still there shows that nothing
  // was written.
  UInt8 result = 9;
  f->SetMaskResultPointer(&result);
  f->SetText(VStr<255>("5551234567"), false);
  EXPECT_EQ(Text(f), "(555) 123-4567");
  SInt32 s = 0, e = 0;
  f->GetSelection(&s, &e);
  // After the digits are laid in, the selection is back on the first placeholder, offset 1, and
  // not behind the last digit.
  EXPECT_EQ(s, 1);
  EXPECT_EQ(e, 2);
  EXPECT_EQ(result, 1);
  // The pointer is used once.
  result = 9;
  // Replacing the selection puts the 1 at the selected offset 1 only. The first 5 gives way and
  // the other nine digits stay.
  f->SetText(VStr<255>("1"), true);
  EXPECT_EQ(result, 9);
  EXPECT_EQ(Text(f), "(155) 123-4567");
  VText entered;
  // The text has 14 characters, but the four literals do not count, which leaves 10.
  EXPECT_EQ(f->GetEnteredText(entered), 10);
  EXPECT_EQ(entered.GetLength(), 10);
  EXPECT_EQ(entered.GetUniChar(1), u'1');
  EXPECT_EQ(entered.GetUniChar(10), u'7');

  // An empty filter removes the area's own and keeps the text; keys then
  // go in plainly, and the text reads back whole.
  f->SetEntryFilter(VStr<255>(""));
  EXPECT_EQ(f->GetFilterInForce(), nullptr);
  EXPECT_EQ(Text(f), "(155) 123-4567");
  // An offset far behind the end puts the caret after the last character.
  f->SetSelection(30000, 30000);
  (void)Type(f, 'x');
  EXPECT_EQ(Text(f), "(155) 123-4567x");
  // Without a mask the literals count as entered text too: 14 characters and the typed x make 15.
  EXPECT_EQ(f->GetEnteredText(entered), 15);
  f->SetMaskResultPointer(&result);
  f->SetText(VStr<255>("plain"), false);
  // The pointer was set again, and a text that passes no mask writes 0 over the 9.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Text(f), "plain");
  delete f;
}

TEST_F(FilteredTextAreaTest, AnAreaWithAnOwnerFollowsTheOwnersFilter) {
  Handle record = NewVariableObjectRecord();
  ASSERT_NE(record, nullptr);
  auto owner = std::make_unique<VFormObject>(nullptr, record, 0);
  Str255 mask = {0};
  owner->SetCompiledEntryFilter(CompileEntryFilterText(PStr("&9"), mask));
  VFilteredTextEdit* f = Make("", owner.get());
  // Its own filter is kept but not used while the owner has one.
  f->SetEntryFilter(VStr<255>("~A"));
  EXPECT_EQ(f->GetFilterInForce(), owner->GetCompiledEntryFilter());
  // The owner's digit filter lets 1 and 2 through and drops the letters. The own filter "~A" would
  // have kept the letters instead.
  for (const char k : std::string("b1c2")) (void)Type(f, UInt8(k));
  EXPECT_EQ(Text(f), "12");
  // An owner without a filter: the area types plainly.
  owner->SetCompiledEntryFilter(nullptr);
  (void)Type(f, 'b');
  EXPECT_EQ(Text(f), "12b");
  delete f;
  owner.reset();
  DisposeHandle(record);
  ResetFormSlotRegistry();
}

TEST_F(FilteredTextAreaTest, AFieldOfTwentyCharactersRefusesTheTwentyFirstWithABeep) {
  // A field without filter: its object's compiled filter has no segment and
  // holds the field's length.
  Handle record = NewFieldObjectRecord();
  ASSERT_NE(record, nullptr);
  auto owner = std::make_unique<VFormObject>(nullptr, record, 0);
  Str255 mask = {0};
  owner->SetCompiledEntryFilter(CompileEntryFilterText(PStr(""), mask));
  SetEntryFilterPosition(owner->GetCompiledEntryFilter(), 20);
  VFilteredTextEdit* f = Make("", owner.get());
  const std::string twenty = "abcdefghijklmnopqrst";
  f->SetText(VStr<255>(twenty.c_str()), false);
  f->SetSelection(30000, 30000);
  const int beeps = platform::sim::BeepCount();
  // The caret is at the end with nothing selected, so a further character would make 21. The key
  // is refused with answer 1 and one beep.
  EXPECT_EQ(Type(f, 'u'), 1);
  EXPECT_EQ(Text(f), twenty);
  EXPECT_EQ(platform::sim::BeepCount(), beeps + 1);
  // Backspace and the arrows still go through; a selection is replaced.
  EXPECT_EQ(Type(f, 28), 0);
  EXPECT_EQ(Start(f), 19);
  // Replacing one selected character leaves the length at 20, so the key is accepted although the
  // field is full.
  f->SetSelection(0, 1);
  (void)Type(f, 'Z');
  EXPECT_EQ(Text(f), "Z" + twenty.substr(1));
  f->SetSelection(30000, 30000);
  (void)Type(f, 8);
  // Backspace brings the text down to 19 characters, which makes room for the next u.
  EXPECT_EQ(Text(f), "Z" + twenty.substr(1, 18));
  (void)Type(f, 'u');
  EXPECT_EQ(Text(f), "Z" + twenty.substr(1, 18) + "u");
  // The count is still one above the start, so none of the accepted keys beeped.
  EXPECT_EQ(platform::sim::BeepCount(), beeps + 1);
  delete f;
  owner.reset();
  DisposeHandle(record);
  ResetFormSlotRegistry();
}

TEST_F(FilteredTextAreaTest, AFilterTextCompilesOnlyItsFirst255Characters) {
  VFilteredTextEdit* f = Make(std::string(255, '#'));
  std::string text300(300, '#');
  VText longFilter;
  // A VStr<255> cannot hold 300 characters, so the long filter is built in a VText. Each '#' gives
  // one placeholder, and the 255 that remain after the cut form a single segment.
  for (const char c : text300) longFilter.AppendUniChar(UniChar(c));
  f->SetEntryFilter(longFilter);
  EXPECT_EQ(GetEntryMaskLength(f->GetFilterInForce()), 255);
  EXPECT_EQ(GetEntryFilterSegmentCount(f->GetFilterInForce()), 1);
  EXPECT_EQ(Text(f), std::string(255, '_'));
  delete f;
}

}  // namespace
}  // namespace forms
