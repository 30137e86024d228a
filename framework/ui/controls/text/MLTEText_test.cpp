/*
 * Drives text object records through the MLTE calls and checks the outcome in the record's fields,
 * the getters, the engine's control values and bounds, and the simulated platform's counters and
 * pixels. The fixture gives each test a new window and reset program state, and it disposes of
 * what Make returned; a record a test declares itself must be disposed by that test. Make adds the
 * enterable flag to the flags it is given, so a read-only start needs option 11 set afterwards or
 * a direct MLTEInitText. The forced-dialect test also restarts the framework and leaves it running
 * again at its end.
 */
#include "framework/ui/controls/text/MLTEText.h"

#include <gtest/gtest.h>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VIntlManagerRoot.h"
#include "framework/ui/controls/text/MLTETextInternal.h"
#include "framework/ui/controls/text/MLTETextTestFixture.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/PortImages.h"
#include "platform/ui/CarbonEvents.h"

namespace mlte::test {
namespace {

TEST_F(MLTETextTest, WindowCountsItsObjectsAndHasOneKeyboardHandlerWhileOneIsFocused) {
  MLTEText* a = Make(0);
  MLTEText* b = Make(kMLTECreateMultiLine);
  MLTEText* windowless = Make(0, Rect{0, 0, 20, 100}, false);
  // The count lives in a property of the window, so the windowless record has nowhere to be
  // counted: three records give 2.
  EXPECT_EQ(RegisteredCount(), 2);
  EXPECT_EQ(platform::sim::WindowEventHandlerCount(window_), 0u);

  MLTESetFocus(a, true);
  MLTESetFocus(b, true);  // the window has its handler already
  EXPECT_EQ(platform::sim::WindowEventHandlerCount(window_), 1u);
  EXPECT_TRUE(a->focused);
  // b was focused after a and has not lost focus, yet the handler goes: it is one per window, not
  // counted per focused object, so a's loss of focus removes it. Focusing b again below brings it
  // back.
  MLTESetFocus(a, false);
  EXPECT_EQ(platform::sim::WindowEventHandlerCount(window_), 0u);
  MLTESetFocus(windowless, true);  // no window, nothing installed
  EXPECT_EQ(platform::sim::WindowEventHandlerCount(window_), 0u);

  // Disposing one of two leaves the handler as it was; the last takes it.
  MLTESetFocus(b, true);
  Dispose(a);
  EXPECT_EQ(RegisteredCount(), 1);
  EXPECT_EQ(platform::sim::WindowEventHandlerCount(window_), 1u);
  Dispose(b);
  EXPECT_EQ(RegisteredCount(), 0);
  EXPECT_EQ(platform::sim::WindowEventHandlerCount(window_), 0u);
}

TEST_F(MLTETextTest, AWindowWithoutTheRegistrationInstallsNothingAndDisposalWritesNothing) {
  MLTEText* t = Make(0);
  // The property holds the handler beside the count, so without it focusing has no place to keep a
  // handler.
  ASSERT_EQ(RemoveWindowProperty(window_, kMLTEWindowPropertyCreator, kMLTEWindowPropertyTag),
            noErr);
  MLTESetFocus(t, true);
  EXPECT_EQ(platform::sim::WindowEventHandlerCount(window_), 0u);
  Dispose(t);
  // -1 is the fixture's answer when the property can't be read, so disposal has not created it
  // anew; a count of 0 would mean that it had.
  EXPECT_EQ(RegisteredCount(), -1);
}

TEST_F(MLTETextTest, CreationFlagsChooseLinesBarsDragsAndOwnDrawing) {
  struct Row {
    UInt32 flags;
    SInt32 multiLine, vBar, hBar, drag;
    bool ownDraw;
  };
  // Options 1, 2, 4 and 22 read back what the flags chose. Own drawing needs its flag and neither
  // scroll bar: the flag alone gives true, the flag with either bar gives false.
  const Row rows[] = {
      {0, 0, 0, 0, 0, false},
      {kMLTECreateMultiLine | kMLTECreateVScrollBar, 1, 1, 0, 0, false},
      {kMLTECreateHScrollBar | kMLTECreateDragAndDrop, 0, 0, 1, 1, false},
      {kMLTECreateOwnDrawUnfocused, 0, 0, 0, 0, true},
      // A field with a scroll bar is always the engine's to draw.
      {kMLTECreateOwnDrawUnfocused | kMLTECreateVScrollBar, 0, 1, 0, 0, false},
      {kMLTECreateOwnDrawUnfocused | kMLTECreateHScrollBar, 0, 0, 1, 0, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.flags);
    MLTEText* t = Make(r.flags);
    EXPECT_EQ(MLTEGetOption(t, 1), r.multiLine);
    EXPECT_EQ(MLTEGetOption(t, 2), r.vBar);
    EXPECT_EQ(MLTEGetOption(t, 4), r.hBar);
    EXPECT_EQ(MLTEGetOption(t, 22), r.drag);
    EXPECT_EQ(t->ownDrawUnfocused, r.ownDraw);
    // -1 stands for no remembered size here, since 0 could be taken for a size. Both fields start
    // at -1 whatever the flags.
    EXPECT_EQ(t->requestedFontSize, -1);
    EXPECT_EQ(t->dropCaretShown, -1);
  }
}

TEST_F(MLTETextTest, StoredOptionsReadBackAndSeventeenReadsZero) {
  MLTEText* t = Make(0);
  for (SInt32 index : {2, 3, 4, 5, 7, 8, 13, 20}) {
    SCOPED_TRACE(index);
    // The result is a status, not the old value: setting 0 over a stored 1 below answers 0 as
    // well. Writing 1 and then 0 catches an option stuck at either value.
    EXPECT_EQ(MLTESetOption(t, index, 1), 0);
    EXPECT_EQ(MLTEGetOption(t, index), 1);
    EXPECT_EQ(MLTESetOption(t, index, 0), 0);
    EXPECT_EQ(MLTEGetOption(t, index), 0);
  }
  EXPECT_EQ(MLTESetOption(t, 17, 0x20000), 0);
  // The value is kept whole in the record, and it needs more than 16 bits, but the getter answers
  // 0 for this index even so.
  EXPECT_EQ(t->option17, 0x20000);
  EXPECT_EQ(MLTEGetOption(t, 17), 0);
  for (SInt32 index : {6, 12, 16, 21}) EXPECT_EQ(MLTEGetOption(t, index), 0) << index;
}

TEST_F(MLTETextTest, UnsupportedOptionIndexesAnswerOneAndChangeNothing) {
  MLTEText* t = Make(kMLTECreateMultiLine);
  // Read after Make, so the engine calls made by creation don't count as changes.
  const UInt64 before = platform::sim::TextObjectChangeCalls();
  for (SInt32 index : {0, 14, 24, -1}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(MLTESetOption(t, index, 1), 1);
    // The getter's 1 for an unsupported index looks the same as an option that is on, so a caller
    // can't tell the two apart by the value.
    EXPECT_EQ(MLTEGetOption(t, index), 1);
  }
  EXPECT_EQ(platform::sim::TextObjectChangeCalls(), before);
}

TEST_F(MLTETextTest, CharacterSetsAndTextEncodingsMapBothWays) {
  struct Row {
    SInt32 charset;
    TextEncoding encoding;
    SInt32 back;  // the character set the encoding maps back to
  };
  // The way back is not always the way in, because several sets share an encoding: 130 goes to 3
  // and returns as 129, 186 goes to 29 and returns as 238, and 1 and 255 go to 0 and return as 0.
  const Row rows[] = {{0, 0, 0},     {2, 33, 2},     {128, 1, 128},  {129, 3, 129},  {130, 3, 129},
                      {136, 2, 136}, {161, 6, 161},  {162, 35, 162}, {163, 30, 163}, {177, 5, 177},
                      {178, 4, 178}, {186, 29, 238}, {238, 29, 238}, {204, 7, 204},  {222, 21, 222},
                      {1, 0, 0},     {255, 0, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.charset);
    EXPECT_EQ(CharsetToTextEncoding(r.charset), r.encoding);
    EXPECT_EQ(TextEncodingToCharset(r.encoding), r.back);
  }
  // The fallback 1 doesn't lead back to the unknown encoding: by the table above, set 1 maps to
  // encoding 0.
  EXPECT_EQ(TextEncodingToCharset(99), 1);  // an encoding without a set
}

TEST_F(MLTETextTest, PasswordReadOnlyAndEnterableOptionsActOnTheEngine) {
  MLTEText* secret = Make(kMLTECreatePassword);
  // Just nonzero is required, as the answer for a password field need not be 1.
  EXPECT_NE(MLTEGetOption(secret, 10), 0);
  EXPECT_EQ(MLTEGetOption(Make(0), 10), 0);
  // The read-only creation bit (0x800) and the inactive selection (0x8000),
  // without the enterable bit, which would lift read-only again.
  MLTEText shown;
  const Rect frame{10, 10, 30, 210};
  MLTEInitText(&shown, &frame, window_, 0x800 | 0x8000);
  EXPECT_EQ(MLTEGetOption(&shown, 11), 1);
  EXPECT_EQ(MLTEGetOption(&shown, 15), 1);
  EXPECT_EQ(MLTEGetOption(&shown, 18), 0);
  // This record is on the stack and unknown to the fixture, so it has to be disposed here, while
  // both it and the window still exist.
  MLTEDisposeText(&shown);

  struct Row {
    const char* what;
    bool inWindow, startReadOnly;
    SInt32 value;
    SInt32 readOnlyAfter;
  };
  // Option 18 with 0 locks an object in a window, but a windowless one ends up enterable with the
  // same 0, even if it was read-only before.
  const Row rows[] = {
      {"0 makes an editable object read-only", true, false, 0, 1},
      {"1 makes a read-only object editable", true, true, 1, 0},
      {"1 leaves an editable object editable", true, false, 1, 0},
      {"a windowless object stays enterable", false, false, 0, 0},
      {"a windowless read-only object becomes enterable", false, true, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    MLTEText* t = Make(0, Rect{10, 10, 30, 210}, r.inWindow);
    // Make has already made the object enterable, so the read-only start is set through option 11.
    MLTESetOption(t, 11, r.startReadOnly ? 1 : 0);
    EXPECT_EQ(MLTESetOption(t, 18, r.value), 0);
    EXPECT_EQ(MLTEGetOption(t, 11), r.readOnlyAfter);
    // Options 11 and 18 are two views of one state: in the first row 11 reads 1 and 18 reads 0.
    EXPECT_EQ(MLTEGetOption(t, 18), 1 - r.readOnlyAfter);
  }

  // The program changes what the user may not, and the object stays read-only.
  MLTEText* locked = Make(kMLTECreateMultiLine);
  MLTESetOption(locked, 11, 1);
  SetText(locked, u"changed");
  EXPECT_EQ(Text(locked), u"changed");
  // Changing the text or the style must not leave the lock lifted, so option 11 is read again
  // after both.
  EXPECT_EQ(MLTEGetOption(locked, 11), 1);
  MLTESetBold(locked, true);
  EXPECT_EQ(MLTEGetBold(locked), 1);
  EXPECT_EQ(MLTEGetOption(locked, 11), 1);
}

// A dialect forced by the keyboard mapping (the value the framework started
// with) stops the engine's keyboard synchronisation, except a forced 1; with
// none forced the engine keeps its own setting, the password echo's
// included.
TEST_F(MLTETextTest, AForcedKeyboardDialectSetsTheEnginesKeyboardSync) {
  struct Row {
    const char* what;
    SInt16 forced;  // as the keyboard-mapping file gives it (-2: none)
    UInt32 flags;
    UInt32 kbsy;
  };
  // A kbsy of 1 means synchronisation is off. A password field has it off by itself, and a forced
  // 1 turns it on again, so the same flags give 1 with -2 and 0 with dialect 1.
  const Row rows[] = {
      {"none forced", -2, 0, 0},
      {"dialect 0", 0, 0, 1},
      {"dialect 1", 1, 0, 0},
      {"French", 1036, 0, 1},
      {"a password field, none forced", -2, kMLTECreatePassword, 1},
      {"a password field, dialect 1", 1, kMLTECreatePassword, 0},
      {"a multi-line field, Japanese", 1041, kMLTECreateMultiLine, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The forced dialect is given at the framework's start, so each row needs a restart.
    TermFramework();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, r.forced), noErr);
    // Negative values come back as -1: the -2 passed in reads as -1.
    EXPECT_EQ(Framework().intlRoot->GetForcedDialect(), r.forced < 0 ? -1 : r.forced);
    MLTEText* t = Make(r.flags);
    EXPECT_EQ(MLTEGetControl(t, kTXNNoKeyboardSyncTag), r.kbsy);
    // Disposed before the next row shuts the framework down, so no record outlives the one it was
    // made under.
    Dispose(t);
  }
  TermFramework();
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
}

TEST_F(MLTETextTest, ACentredSingleLineFieldIsEditedLeftAlignedWhileFocused) {
  MLTEText* t = Make(0);
  SetText(t, u"abc");
  MLTESetJustification(t, 3, false);
  EXPECT_EQ(MLTEGetControl(t, kTXNJustificationTag), UInt32(kTXNCenter));
  EXPECT_EQ(MLTEGetJustification(t), 3);
  MLTESetFocus(t, true);
  EXPECT_EQ(MLTEGetControl(t, kTXNJustificationTag), UInt32(kTXNFlushDefault));
  // The getter still answers 3 while the engine is aligned otherwise, so callers see the
  // justification they asked for and not the temporary one used for editing.
  EXPECT_EQ(MLTEGetJustification(t), 3);
  MLTESetFocus(t, false);
  EXPECT_EQ(MLTEGetControl(t, kTXNJustificationTag), UInt32(kTXNCenter));
  // Centre asked again while centred changes nothing; another justification
  // ends the centred state.
  const UInt64 calls = platform::sim::TextObjectChangeCalls();
  MLTESetJustification(t, 3, false);
  // An unchanged counter shows that the repeated request made no change call to the engine, which
  // equal getter values alone would not prove.
  EXPECT_EQ(platform::sim::TextObjectChangeCalls(), calls);
  MLTESetJustification(t, 2, false);
  EXPECT_EQ(MLTEGetJustification(t), 2);
  EXPECT_FALSE(t->centredSingleLine);
}

TEST_F(MLTETextTest, NoDrawSuppressesDrawingUntilClearedAndThenShowsTheNewText) {
  ShowWindow(window_);
  CGrafPtr port = GetWindowPort(window_);
  auto pixels = [&] {
    platform::RGBImage image;
    EXPECT_EQ(platform::draw::ReadPortImage(port, &image), noErr);
    return image.rgb;
  };
  for (UInt32 flags : {UInt32(kMLTECreateMultiLine), UInt32(0),
                       UInt32(kMLTECreateMultiLine | kMLTECreateVScrollBar)}) {
    SCOPED_TRACE(flags);
    MLTEText* t = Make(flags);
    SetText(t, u"old");
    MLTESetOption(t, 23, 1);
    EXPECT_EQ(MLTEGetOption(t, 23), 1);
    // Taken after no-draw is on and before the text changes, so any difference later comes from
    // drawing the new text.
    const std::vector<UInt8> before = pixels();
    SetText(t, u"new text");
    // No-draw holds back the display, not the change: the new text can be read at once.
    EXPECT_EQ(Text(t), u"new text");
    EXPECT_TRUE(pixels() == before) << "drawn while no-draw was on";
    MLTESetOption(t, 23, 0);
    // With scroll bars the engine shows nothing itself: the frame redraws.
    if (flags & kMLTECreateVScrollBar) {
      EXPECT_TRUE(pixels() == before);
      MLTEDraw(t, nullptr);
    }
    EXPECT_FALSE(pixels() == before) << "the new text not shown";
    // A visible object is visible in the engine again once no-draw ends; the hidden one below must
    // not be.
    EXPECT_NE(MLTEGetControl(t, kTXNVisibilityTag), 0u);
    // An invisible object stays hidden when no-draw ends.
    MLTESetVisible(t, false);
    MLTESetOption(t, 23, 1);
    MLTESetOption(t, 23, 0);
    EXPECT_EQ(MLTEGetControl(t, kTXNVisibilityTag), 0u);
    Dispose(t);
  }
}

TEST_F(MLTETextTest, ScrollingToTheSelectionOfASingleLineMovesItHorizontally) {
  MLTEText* t = Make(0, Rect{10, 10, 30, 110});
  SetText(t, std::u16string(60, u'a'));
  MLTESetSelection(t, 60, 60);
  SInt32 h = 0, v = 0;
  MLTEOffsetToPoint(t, 60, &h, &v);
  // The frame is 100 wide (110 - 10), so the text's end has to lie beyond that first, or the
  // scroll would have nothing to do and the checks below would prove nothing.
  ASSERT_GT(h, 100);
  const SInt32 vBefore = v;
  MLTEScrollToSelection(t, true, true, true);
  // The engine stops the view where the text's end shows at its right edge.
  MLTEOffsetToPoint(t, 60, &h, &v);
  EXPECT_GE(h, 0);
  EXPECT_LT(h, 100);
  EXPECT_EQ(v, vBefore);
  // Characters at the start have left the view, which shows that the text itself was scrolled.
  EXPECT_GT(MLTEGetFirstVisibleOffset(t), 0);
}

TEST_F(MLTETextTest, ResizingFollowsTheViewAndKeepsTheDestinationsOffset) {
  MLTEText* t = Make(kMLTECreateMultiLine, Rect{10, 10, 60, 210});
  SetText(t, u"some text");
  TXNLongRect dest{};
  // The engine's destination is read before the move because the checks below are differences from
  // it, not from the frame.
  ASSERT_EQ(TXNGetRectBounds(t->object, nullptr, &dest, nullptr), noErr);
  const Rect moved{15, 20, 75, 240};  // 5 down, 10 right, 20 wider, 10 taller
  MLTEResizeDest(t, &moved);
  Rect view{};
  MLTEGetViewRect(t, &view);
  EXPECT_EQ(view.top, 15);
  EXPECT_EQ(view.right, 240);
  TXNLongRect after{};
  ASSERT_EQ(TXNGetRectBounds(t->object, nullptr, &after, nullptr), noErr);
  EXPECT_EQ(after.top, dest.top + 5);
  EXPECT_EQ(after.left, dest.left + 10);
  // The right edge moves by the shift and the growth together: 10 + 20 = 30, as 210 becomes 240.
  EXPECT_EQ(after.right, dest.right + 30);
  // The record's own rectangle takes the new frame's values as they are, while the engine's keeps
  // its offset.
  EXPECT_EQ(t->destRect.left, 20);
  EXPECT_EQ(t->destRect.right, 240);
}

TEST_F(MLTETextTest, ObjectsRememberNoFontWhenTheEngineReportsTheOneAskedFor) {
  MLTEText* windowless = Make(kMLTECreateStyled, Rect{0, 0, 20, 100}, false);
  MLTEText* inWindow = Make(kMLTECreateStyled);
  // The same steps run with and without a window, as neither case may leave a remembered font.
  for (MLTEText* t : {windowless, inWindow}) {
    SetText(t, u"text");
    MLTESetFont(t, "Helvetica", 14, -1);
    char name[256] = {};
    SInt32 size = 0;
    ASSERT_EQ(MLTEGetFont(t, name, &size, nullptr), 0);
    EXPECT_STREQ(name, "Helvetica");
    EXPECT_EQ(size, 14);
    // The engine keeps what it was given: nothing to remember.
    EXPECT_EQ(t->requestedFontName[0], 0);
    EXPECT_EQ(t->requestedFontSize, -1);
  }
}

}  // namespace
}  // namespace mlte::test
