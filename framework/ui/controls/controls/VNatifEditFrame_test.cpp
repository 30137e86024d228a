/*
 * Drives a native edit frame inside the fixture's host and compares its answers, text, selection
 * and modified flag with fixed expectations. A test gets its frame from Make, sends it keys,
 * messages, clicks or redraw requests, and reads the result back through Text and Selection. The
 * key rule and the command flags are tables whose rows load the text and set the selection and
 * modified flag afresh, so no row depends on the one before. Make gives the frame the focus by
 * default because keys, clicks and selection changes are ignored without it.
 */
#include "framework/ui/controls/controls/VNatifEditFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VIntlManagerRoot.h"
#include "framework/system/VIntlMgr.h"
#include "framework/ui/controls/controls/EditFrameTestFixture.h"
#include "framework/ui/controls/controls/VControl.h"
#include "framework/ui/controls/text/VFrameTextEdit.h"
#include "framework/ui/views/VFocusMgr.h"
#include "framework/ui/views/splitters/VNumericInputFilters.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"

// The native edit frame on its own: the key rule, the edit commands and
// their flags, what a frame that is hidden or not the target ignores, the
// filter's ownership, the editor's options and the immediate redraw.
namespace natif_edit_frame_test {

using controls::test::CharKey;
using controls::test::EditFrameTest;
using controls::test::Str;
using controls::test::TextOf;
using controls::test::TypedKey;

class NatifEditFrameTest : public EditFrameTest {
 protected:
  // A frame in the host, shown and focused unless told otherwise.
  VNatifEditFrame* Make(bool focused = true, VView* parent = nullptr) {
    // Left 10, top 10, 120 wide, 18 high; the redraw test's rectangle and pixel are chosen to fall
    // inside this frame.
    const VRect r(10, 10, 120, 18);
    auto* frame = new VNatifEditFrame(parent ? parent : host_, &r);
    if (focused) frame->BecomeTarget();
    return frame;
  }
  static std::string Text(VNatifEditFrame* frame) {
    VText text;
    frame->GetText(text);
    return TextOf(text);
  }
  static std::pair<SInt32, SInt32> Selection(VNatifEditFrame* frame) {
    // Both start at -1, which no expected pair contains, so a frame that left them unwritten would
    // fail the comparison.
    SInt32 start = -1, end = -1;
    frame->GetSelection(&start, &end);
    return {start, end};
  }
  // A click on the frame's text at (h, v), button already up; the event's
  // point is global, as the platform's are.
  static bool ClickAt(VNatifEditFrame* frame, SInt32 h, SInt32 v) {
    const Point global = GlobalAt(frame, h, v);
    // The mouse is set to its released state before Click runs, so a tracking loop that waits for
    // the release ends at once.
    platform::sim::SetMouse(global, false);
    VClic clic;
    // The clic carries the point local to the frame, while the event inside it carries the same
    // spot in global coordinates.
    clic.Set(h, v);
    clic.event.what = mouseDown;
    clic.event.where = global;
    clic.released = false;
    clic.clickCount = 1;
    return frame->Click(&clic);
  }
};

// An answer of 1 means the key was passed on and 0 that the frame consumed it. In this table the
// two go with the modified flag: a consumed key sets it even when the text stays as it was, as
// with Left or Escape, and a key passed on leaves text, selection and flag alone. Command-x starts
// from a full selection, so a cut done by mistake would show up as missing text.
TEST_F(NatifEditFrameTest, KeysPassedOnOrConsumedAsATable) {
  struct Case {
    const char* name;
    TypedKey key;
    SInt32 caret;  // the selection is (caret, caret) when typed; -1 all
    SInt32 answer;
    bool modified;
    const char* text;
    std::pair<SInt32, SInt32> selection;
  } cases[] = {
      {"Tab", controls::test::kTab, 3, 1, false, "abc", {3, 3}},
      {"Return", controls::test::kReturn, 3, 1, false, "abc", {3, 3}},
      {"Enter", controls::test::kEnter, 3, 1, false, "abc", {3, 3}},
      {"Up", controls::test::kUp, 3, 1, false, "abc", {3, 3}},
      {"Down", controls::test::kDown, 3, 1, false, "abc", {3, 3}},
      {"Left", controls::test::kLeft, 3, 0, true, "abc", {2, 2}},
      {"Right", controls::test::kRight, 1, 0, true, "abc", {2, 2}},
      {"Escape", controls::test::kEscape, 3, 0, true, "abc", {3, 3}},
      {"a character", CharKey('x'), 3, 0, true, "abcx", {4, 4}},
      {"Delete", controls::test::kDelete, 3, 0, true, "ab", {2, 2}},
      {"Command-x", CharKey('x', cmdKey), -1, 1, false, "abc", {0, 3}},
      {"Command-Left", {0x1C, controls::test::kVKeyLeft, cmdKey}, 3, 1, false, "abc", {3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VNatifEditFrame* frame = Make();
    frame->SetText(Str("abc"));
    if (c.caret < 0)
      frame->SelectAll();
    else
      frame->SetSelection(c.caret, c.caret);
    // Cleared after the text and the selection are set, so the flag read below can only come from
    // the key.
    frame->SetModified(false);
    EXPECT_EQ(Type(frame, c.key), c.answer);
    EXPECT_EQ(frame->IsModified(), c.modified);
    EXPECT_EQ(Text(frame), c.text);
    EXPECT_EQ(Selection(frame), c.selection);
    delete frame;
  }
}

// The key goes straight to HandleKey, and the frame itself has to turn it down: the answer is 1
// and neither the text nor the modified flag changes.
TEST_F(NatifEditFrameTest, AFrameNotShownAndFocusedPassesEveryKeyOn) {
  VNatifEditFrame* frame = Make(false);
  frame->SetText(Str("abc"));
  EXPECT_EQ(frame->HandleKey(VKeySwitch('x', 'X', false, false, false)), 1);
  EXPECT_EQ(Text(frame), "abc");
  EXPECT_FALSE(frame->IsModified());
}

// IsModified is more than a read: it takes the pending flag, clears it and records the change in
// the editor. The second half shows that the answer then rests on the editor's own state, which
// SetModified(false) resets and MarkModified sets again.
TEST_F(NatifEditFrameTest, InputPendingInAnInputMethodCountsAsModifiedOnce) {
  VNatifEditFrame* frame = Make();
  frame->SetModified(false);
  EXPECT_FALSE(frame->IsModified());
  MLTEInlineInputPending() = true;
  EXPECT_TRUE(frame->IsModified());
  EXPECT_FALSE(MLTEInlineInputPending()) << "read and cleared";
  EXPECT_TRUE(frame->GetEditor()->IsChanged());
  frame->SetModified(false);
  EXPECT_FALSE(frame->IsModified()) << "the owner loaded the text";
  frame->MarkModified(0);
  EXPECT_TRUE(frame->IsModified()) << "committed input";
}

// Bit n - 1 stands for edit message n as the next test sends them: undo 0x01, redo 0x02, cut 0x04,
// copy 0x08, paste 0x10, clear 0x20, select all 0x40. Paste is in every row, undo needs the
// modified flag, cut and copy need a selection, clear needs text, and select all needs text not
// yet wholly selected. So "abc" with 1 to 2 selected gives 0x10 + 0x20 + 0x40 + 0x0C = 0x7C, and
// with all of it selected 0x3C.
TEST_F(NatifEditFrameTest, EditCommandFlagsAsATable) {
  struct Case {
    const char* text;
    SInt32 start, end;  // -1: select all
    bool modified;
    UInt32 bits;
  } cases[] = {
      {"", 0, 0, false, 0x10},     {"", 0, 0, true, 0x11},     {"abc", 3, 3, false, 0x70},
      {"abc", -1, 0, false, 0x3C}, {"abc", 0, 0, false, 0x70}, {"abc", 1, 2, false, 0x7C},
      {"abc", 3, 3, true, 0x71},
  };
  VNatifEditFrame* frame = Make();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.start));
    frame->SetText(Str(c.text));
    if (c.start < 0)
      frame->SelectAll();
    else
      frame->SetSelection(c.start, c.end);
    frame->SetModified(c.modified);
    EXPECT_EQ(frame->GetEditCommandBits(), c.bits);
  }
  // Typing adds undo; redo is never offered.
  frame->SetText(Str("abc"));
  frame->SetSelection(3, 3);
  frame->SetModified(false);
  (void)Type(frame, CharKey('x'));
  // The caret row's 0x70 plus bit 0, which the typed character turned on; bit 1 stays clear.
  EXPECT_EQ(frame->GetEditCommandBits(), 0x71u);
  EXPECT_TRUE(frame->AcceptsScrapType('TEXT'));
  EXPECT_FALSE(frame->AcceptsScrapType('PICT'));
}

// The frame sits inside a control bound to command 100, and undo takes its text from that
// command's value, not from an earlier state of the editor. That is why "kept" appears although
// the frame never held it before.
TEST_F(NatifEditFrameTest, ClearEmptiesTheWholeTextAndUndoPutsTheValueBack) {
  VCommand* command = host_->Add(100, "Name");
  command->SetValue(nullptr, new VStr<255>(Str("kept")), true, 0);
  auto* owner = new VControl(host_, 100);
  VNatifEditFrame* frame = Make(true, owner);
  frame->SetText(Str("abcdef"));
  // Only one character is selected, yet clear has to empty all six; a clear limited to the
  // selection would leave "abdef".
  frame->SetSelection(2, 3);
  frame->SetModified(false);
  EXPECT_EQ(frame->HandleMessage(nullptr, 6, 0), 1);
  EXPECT_EQ(Text(frame), "");
  EXPECT_TRUE(frame->IsModified());

  EXPECT_EQ(frame->HandleMessage(nullptr, 1, 0), 1);
  EXPECT_EQ(Text(frame), "kept");
  EXPECT_FALSE(frame->IsModified()) << "undo leaves the owner nothing to validate";

  // Redo does nothing; select all and copy leave modified alone.
  frame->SetText(Str("abc"));
  frame->SetSelection(1, 1);
  EXPECT_EQ(frame->HandleMessage(nullptr, 2, 0), 1);
  EXPECT_EQ(frame->HandleMessage(nullptr, 7, 0), 1);
  // Select all has to come before the copy and the cut below, which work on this selection of 0 to
  // 3.
  EXPECT_EQ(Selection(frame), (std::pair<SInt32, SInt32>{0, 3}));
  EXPECT_EQ(frame->HandleMessage(nullptr, 4, 0), 1);
  EXPECT_FALSE(frame->IsModified());
  // Cut and paste mark it modified.
  EXPECT_EQ(frame->HandleMessage(nullptr, 3, 0), 1);
  EXPECT_EQ(Text(frame), "");
  EXPECT_TRUE(frame->IsModified());
  frame->SetModified(false);
  EXPECT_EQ(frame->HandleMessage(nullptr, 5, 0), 1);
  // The text was emptied by the cut just before, so "abc" can only have come back from the scrap.
  EXPECT_EQ(Text(frame), "abc");
  EXPECT_TRUE(frame->IsModified());
  // Any other message climbs to the parent chain, which the host records.
  EXPECT_EQ(frame->HandleMessage(frame, 100, 0), 1);
  // The whole list is compared, so this also proves that none of the edit messages 1 to 7 sent
  // above reached the host.
  EXPECT_EQ(host_->sent, (std::vector<SInt32>{100}));
}

// Both parents lack a value to go back to, for different reasons, and must give the same result:
// undo is still handled and clears the modified flag, but the typed text stays.
TEST_F(NatifEditFrameTest, UndoWithoutACommandValueKeepsTheTextAndForgetsTheChange) {
  // A parent that is no control, and a control whose command has no value.
  host_->Add(101, "Empty");
  auto* owner = new VControl(host_, 101);
  for (VView* parent : {static_cast<VView*>(host_), static_cast<VView*>(owner)}) {
    VNatifEditFrame* frame = Make(true, parent);
    frame->SetText(Str("typed"));
    frame->SetModified(true);
    EXPECT_EQ(frame->HandleMessage(nullptr, 1, 0), 1);
    EXPECT_EQ(Text(frame), "typed");
    EXPECT_FALSE(frame->IsModified());
    delete frame;
  }
}

// The frame must be both visible and the target before clicks and selection changes reach its
// editor, while SetText works in every state. The two hidden rows take the focus first and are
// hidden afterwards, so they test visibility alone.
TEST_F(NatifEditFrameTest, HiddenOrNotTargetIgnoresClicksAndSelectionButTakesText) {
  enum State { kShownFocused, kNotTarget, kHidden, kHiddenByParent };
  struct Case {
    const char* name;
    State state;
    bool follows;  // clicks and selection changes reach the editor
  } cases[] = {
      {"shown and focused", kShownFocused, true},
      {"not the target", kNotTarget, false},
      {"not visible", kHidden, false},
      {"hidden by its parent", kHiddenByParent, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VNatifEditFrame* frame = Make(c.state != kNotTarget);
    frame->SetText(Str("abcdef"));
    // A full selection, 0 to 6, is a starting point that neither SetSelection(2, 4) nor the click
    // would leave in place, so an ignored call can be told from one that worked.
    frame->SelectAll();
    if (c.state == kHidden) frame->SetVisible(false);
    if (c.state == kHiddenByParent) frame->SetParentHidden(true);
    frame->SetSelection(2, 4);
    EXPECT_EQ(Selection(frame),
              c.follows ? (std::pair<SInt32, SInt32>{2, 4}) : (std::pair<SInt32, SInt32>{0, 6}));
    EXPECT_TRUE(ClickAt(frame, 1, 9)) << "a click is always handled";
    // Both sides are truth values. A frame that follows ends at {0, 0}; one that ignores the click
    // still has {0, 6}, whose second number is not 0, so false meets false.
    EXPECT_EQ(Selection(frame).first == 0 && Selection(frame).second == 0, c.follows)
        << "the click before the first character puts the caret there";
    frame->SetText(Str("new"));
    EXPECT_EQ(Text(frame), "new");
    delete frame;
  }
}

// Counts its own destruction.
class CountedFilter : public VPositiveIntegerInputFilter {
 public:
  explicit CountedFilter(int* gone) : gone_(gone) {}
  ~CountedFilter() override { ++*gone_; }

 private:
  // Points at a counter in the test, which has to outlive the filter because the destructor writes
  // to it.
  int* gone_;
};

// Three filters share one counter. Replacing the first, owned, makes it 1; replacing kept, not
// owned, leaves it at 1; deleting the frame takes the third along and makes it 2. The test deletes
// kept itself, since the frame never took it over.
TEST_F(NatifEditFrameTest, AnOwnedFilterDiesWhenReplacedAndWithTheFrame) {
  int gone = 0;
  auto* kept = new CountedFilter(&gone);
  VNatifEditFrame* frame = Make();
  frame->SetInputFilter(new CountedFilter(&gone), true);
  frame->SetInputFilter(kept, false);
  EXPECT_EQ(gone, 1) << "the owned filter goes when replaced";
  frame->SetInputFilter(new CountedFilter(&gone), true);
  EXPECT_EQ(gone, 1) << "one not owned is left";
  delete frame;
  EXPECT_EQ(gone, 2) << "the owned filter goes with the frame";
  delete kept;
}

TEST_F(NatifEditFrameTest, TheFilterDecidesTheKeysAndPassesTheTextThrough) {
  VPositiveIntegerInputFilter filter;
  VNatifEditFrame* frame = Make();
  // The filter lives on the stack, so it is passed as not owned, and the frame is deleted at the
  // end of the test while the filter still exists.
  frame->SetInputFilter(&filter, false);
  frame->SetText(Str(""));
  (void)Type(frame, CharKey('1'));
  EXPECT_EQ(Type(frame, CharKey('a')), 1) << "a refused key goes on";
  EXPECT_EQ(Type(frame, CharKey('-')), 1);
  (void)Type(frame, CharKey('2'));
  // Only the two digits got in; the refused letter and minus sign left no trace between them.
  EXPECT_EQ(Text(frame), "12");
  EXPECT_EQ(Type(frame, controls::test::kTab), 1);
  delete frame;
}

TEST_F(NatifEditFrameTest, TheEditorsOptionsFollowTheDefaultDialect) {
  VNatifEditFrame* frame = Make();
  // The mask picks out the fixed options and the right-to-left bit, so other flags the editor may
  // hold don't affect the comparison.
  const UInt32 mask = kNatifEditFrameOptions | kNatifEditFrameRightToLeft;
  EXPECT_EQ(frame->GetEditor()->GetOptionFlags() & mask, kNatifEditFrameOptions);
  delete frame;

  VIntlMgr* before = VIntlMgr::GetForDialect(0);
  ASSERT_NE(before, nullptr);
  // Only the dialect number is kept, as the manager is released right away; the number is enough
  // to restore the default at the end.
  const SInt32 dialect = before->GetDialect();
  before->Release();
  (void)Framework().intlRoot->MakeDefaultManager(1025);
  ASSERT_TRUE(VIntlMgr::IsRightToLeftDialect(0));
  // A new frame is built after the switch, so the check covers the options a frame gets when made
  // under a right-to-left default.
  frame = Make();
  EXPECT_EQ(frame->GetEditor()->GetOptionFlags() & mask, mask);
  delete frame;
  (void)Framework().intlRoot->MakeDefaultManager(dialect);
}

// Tells three outcomes apart by two signs, a pixel's colour and the window's update region:
// nothing happens without the focus, the area is erased and validated at once with it, and
// kInvalPending only queues the area.
TEST_F(NatifEditFrameTest, AnImmediateRedrawOnlyWhileShownAndFocused) {
  WindowRef window = window_->GetWindowRef();
  const Rect area{20, 20, 28, 130};  // the frame's inside, window coordinates
  auto blacken = [&] {
    CGrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(GetWindowPort(window));
    PaintRect(&area);
    SetPort(saved);
    // PaintRect leaves black pixels; validating the area as well takes it out of the update
    // region, so anything pending later comes from InvalidateRect.
    ValidWindowRect(window, &area);
  };
  auto pending = [&] {
    RgnHandle rgn = NewRgn();
    GetWindowUpdateRgn(window, rgn);
    const bool touches = RectInRgn(&area, rgn);
    DisposeRgn(rgn);
    return touches;
  };
  VNatifEditFrame* frame = Make(false);
  // Done once for both checks: the unfocused call must leave the black in place, and that same
  // black then shows whether the focused call erased it.
  blacken();
  frame->InvalidateRect(0, 0, 120, 18, kInvalNow);
  EXPECT_EQ(PixelRGB(GetWindowPort(window), 60, 24), 0x000000u) << "not focused: nothing";
  EXPECT_FALSE(pending());

  frame->BecomeTarget();
  frame->InvalidateRect(0, 0, 120, 18, kInvalNow);
  EXPECT_EQ(PixelRGB(GetWindowPort(window), 60, 24), 0xFFFFFFu) << "erased white";
  EXPECT_FALSE(pending()) << "validated: no later update repaints it";

  // Another mode is the frame's own: the area becomes pending.
  frame->InvalidateRect(0, 0, 120, 18, kInvalPending);
  EXPECT_TRUE(pending());
  delete frame;
}

// Moving and resizing the frame must carry over to the editor it wraps, which keeps an origin and
// size of its own. The second half covers frames made by Clone and from a null rectangle.
TEST_F(NatifEditFrameTest, GeometryFollowsIntoTheEditorAndACloneHasNoText) {
  VNatifEditFrame* frame = Make();
  frame->MoveTo(30, 40, false);
  frame->ResizeTo(90, 20, false);
  SInt32 h = 0, v = 0;
  frame->GetEditor()->GetOrigin(&h, &v);
  EXPECT_EQ(h, 30);
  EXPECT_EQ(v, 40);
  EXPECT_EQ(frame->GetEditor()->GetWidth(), 90);
  EXPECT_EQ(frame->GetEditor()->GetHeight(), 20);

  // Without a rectangle: 5 x 5 at (0, 0).
  frame->SetText(Str("abc"));
  // The source holds "abc" at this point, so an empty clone shows that the text is not copied
  // along.
  auto* clone = static_cast<VNatifEditFrame*>(frame->Clone(host_, 0));
  EXPECT_EQ(Text(clone), "");
  delete clone;
  auto* bare = new VNatifEditFrame(host_, nullptr);
  EXPECT_EQ(bare->GetWidth(), 5);
  EXPECT_EQ(bare->GetHeight(), 5);
  EXPECT_EQ(bare->GetCursorId(), 1);
  delete bare;
  delete frame;
}

// The frame becomes and stops being the target by direct calls. IsTarget follows them, while the
// zero from QueryMessage1991 shows that the focus manager was not involved.
TEST_F(NatifEditFrameTest, TheEditorsFocusNeverReachesTheFocusManager) {
  VNatifEditFrame* frame = Make(false);
  VFocusMgr* manager = window_->GetFocusManager();
  ASSERT_NE(manager, nullptr);
  frame->BecomeTarget();
  EXPECT_TRUE(frame->IsTarget());
  EXPECT_EQ(frame->QueryMessage1991(), 0) << "nobody told the focus manager";
  frame->ResignTarget(nullptr);
  EXPECT_FALSE(frame->IsTarget());
  delete frame;
}

}  // namespace natif_edit_frame_test
