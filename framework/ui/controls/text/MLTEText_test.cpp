#include "framework/ui/controls/text/MLTEText.h"

#include <gtest/gtest.h>

#include "framework/ui/controls/text/MLTETextTestFixture.h"
#include "platform/ui/CarbonEvents.h"

namespace mlte::test {
namespace {

TEST_F(MLTETextTest, WindowCountsItsObjectsAndHasOneKeyboardHandlerWhileOneIsFocused) {
  MLTEText* a = Make(0);
  MLTEText* b = Make(kMLTECreateMultiLine);
  MLTEText* windowless = Make(0, Rect{0, 0, 20, 100}, false);
  EXPECT_EQ(RegisteredCount(), 2);
  EXPECT_EQ(platform::sim::WindowEventHandlerCount(window_), 0u);

  MLTESetFocus(a, true);
  MLTESetFocus(b, true);  // the window has its handler already
  EXPECT_EQ(platform::sim::WindowEventHandlerCount(window_), 1u);
  EXPECT_TRUE(a->focused);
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
  ASSERT_EQ(RemoveWindowProperty(window_, kMLTEWindowPropertyCreator, kMLTEWindowPropertyTag),
            noErr);
  MLTESetFocus(t, true);
  EXPECT_EQ(platform::sim::WindowEventHandlerCount(window_), 0u);
  Dispose(t);
  EXPECT_EQ(RegisteredCount(), -1);
}

TEST_F(MLTETextTest, CreationFlagsChooseLinesBarsDragsAndOwnDrawing) {
  struct Row {
    UInt32 flags;
    SInt32 multiLine, vBar, hBar, drag;
    bool ownDraw;
  };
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
    EXPECT_EQ(t->requestedFontSize, -1);
    EXPECT_EQ(t->dropCaretShown, -1);
  }
}

TEST_F(MLTETextTest, StoredOptionsReadBackAndSeventeenReadsZero) {
  MLTEText* t = Make(0);
  for (SInt32 index : {2, 3, 4, 5, 7, 8, 13, 20}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(MLTESetOption(t, index, 1), 0);
    EXPECT_EQ(MLTEGetOption(t, index), 1);
    EXPECT_EQ(MLTESetOption(t, index, 0), 0);
    EXPECT_EQ(MLTEGetOption(t, index), 0);
  }
  EXPECT_EQ(MLTESetOption(t, 17, 0x20000), 0);
  EXPECT_EQ(t->option17, 0x20000);
  EXPECT_EQ(MLTEGetOption(t, 17), 0);
  for (SInt32 index : {6, 12, 16, 21}) EXPECT_EQ(MLTEGetOption(t, index), 0) << index;
}

TEST_F(MLTETextTest, UnsupportedOptionIndexesAnswerOneAndChangeNothing) {
  MLTEText* t = Make(kMLTECreateMultiLine);
  const UInt64 before = platform::sim::TextObjectChangeCalls();
  for (SInt32 index : {0, 14, 24, -1}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(MLTESetOption(t, index, 1), 1);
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
  const Row rows[] = {{0, 0, 0},     {2, 33, 2},     {128, 1, 128},  {129, 3, 129},  {130, 3, 129},
                      {136, 2, 136}, {161, 6, 161},  {162, 35, 162}, {163, 30, 163}, {177, 5, 177},
                      {178, 4, 178}, {186, 29, 238}, {238, 29, 238}, {204, 7, 204},  {222, 21, 222},
                      {1, 0, 0},     {255, 0, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.charset);
    EXPECT_EQ(CharsetToTextEncoding(r.charset), r.encoding);
    EXPECT_EQ(TextEncodingToCharset(r.encoding), r.back);
  }
  EXPECT_EQ(TextEncodingToCharset(99), 1);  // an encoding without a set
}

}  // namespace
}  // namespace mlte::test
