// Keys of an area's open text block as a person types them: posted to the
// platform's queue, taken from it and passed by the host's area gate to the
// module's entry point, so the whole road from the event to the block is
// the running server's.
#include <gtest/gtest.h>

#include <string>

#include "chart/area/ChartAreaTestSupport.h"
#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartScrap.h"
#include "chart/base/ChartTextEdit.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartClipboard.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartTextEditing.h"
#include "chart/editor/ChartTextObjects.h"
#include "chart/editor/ChartUndoEdits.h"
#include "platform/Events.h"
#include "platform/Scrap.h"
#include "platform/draw/GoldenImages.h"

namespace chart::area_test {
namespace {

constexpr Rect kKeysRect{0, 0, 160, 320};
constexpr UInt16 kCommand = 0x100;

class AreaTextKeysTest : public ChartAreaTest {
 protected:
  void SetUp() override {
    platform::sim::ResetEvents();
    platform::sim::ResetScrap();
    platform::sim::ResetTEScrap();
    ChartAreaTest::SetUp();
    // The server installs the clipboard's release; the text's copies are
    // TextEdit records, which only it frees.
    ChartSelectors().discardClipboard = &DiscardPrivateClipboard;
    gChartGlobals = Globals();
    InitPrivateClipboard();
    reference_ = Open(kKeysRect);
    ASSERT_NE(reference_, 0);
    (void)Send(kChartAreaSelect, &reference_, kKeysRect);
  }
  void TearDown() override {
    platform::sim::ResetEvents();
    ChartAreaTest::TearDown();
    ChartSelectors().discardClipboard = nullptr;
    platform::sim::ResetTEScrap();
    platform::sim::ResetScrap();
  }
  // A selected text block of the area, open for editing, the caret at its
  // end.
  Handle OpenBlock(const std::string& text) {
    ChartArea* area = Area(reference_);
    // Inside the visible content, 20 points from its top left.
    ChartDocRect visible;
    ChartPixelRectToDoc(area, area->contentRect, &visible);
    const ChartDocRect box{visible.top - 20 * 1024, visible.left + 20 * 1024,
                           visible.top - 40 * 1024, visible.left + 160 * 1024};
    Rect pixels;
    ChartDocRectToPixel100(area, box, &pixels);
    SetPortWindowPort(window_);
    TEHandle te = ChartTEStyleNew(area, &pixels, &pixels);
    TESetText(text.data(), SInt32(text.size()), te);
    Handle block = nullptr;
    EXPECT_EQ(NewTextObject(area, te, box, &block), noErr);
    EXPECT_EQ(AppendObjectWithId(area, block), noErr);
    SetObjectSelected(area, true, block);
    RebuildSelection(area);
    BeginTextEditing(area, block);
    ChartTESetSelect(area, false, SInt32(text.size()), SInt32(text.size()), te);
    return block;
  }
  // Keys posted as typed (character in the low byte, key code in the next),
  // then every queued key given to the area as the gate gives it; answers
  // the last event's answer.
  UInt32 Keys(const std::string& characters, UInt16 modifiers = 0, UInt8 keyCode = 0) {
    for (char c : characters)
      platform::sim::PostInput(keyDown, UInt32(UInt8(c)) | (UInt32(keyCode) << 8), modifiers,
                               Point{0, 0});
    UInt32 answer = 0;
    EventRecord event{};
    while (WaitNextEvent(keyDownMask, &event, 0, nullptr)) {
      answer = Send(event.what, &reference_, kKeysRect, "Chart1", event.message, event.when,
                    event.modifiers)
                   .event.message;
    }
    return answer;
  }
  UInt32 FunctionKey(UInt8 keyCode) {
    platform::sim::PostInput(keyDown, 0x10u | (UInt32(keyCode) << 8), 0, Point{0, 0});
    EventRecord event{};
    UInt32 answer = 0;
    while (WaitNextEvent(keyDownMask, &event, 0, nullptr))
      answer = Send(event.what, &reference_, kKeysRect, "Chart1", event.message, event.when,
                    event.modifiers)
                   .event.message;
    return answer;
  }
  std::string Text(Handle block) {
    TEHandle te = TextObjectParts(block).textRecord;
    return std::string(*(**te).hText, size_t((**te).teLength));
  }
  static std::string ScrapText() {
    Handle text = nullptr;
    if (ChartGetScrap('TEXT', &text) != noErr || text == nullptr) return "<none>";
    std::string out(*text, size_t(GetHandleSize(text)));
    DisposeHandle(text);
    return out;
  }

  SInt32 reference_ = 0;
};

TEST_F(AreaTextKeysTest, TypedKeysGoToTheOpenBlockWithUndo) {
  Handle block = OpenBlock("Total");
  ChartArea* area = Area(reference_);
  area->modified = 0;
  EXPECT_EQ(Keys(": 12"), UInt32('2')) << "a used key keeps its message";
  EXPECT_EQ(Text(block), "Total: 12");
  EXPECT_TRUE(Area(reference_)->modified);
  // Backspace (and forward delete, which counts as one) take the last two.
  (void)Keys("\x08\x7F");
  EXPECT_EQ(Text(block), "Total: ");
  // Left arrow ends the typing: the next typing is a record of its own.
  (void)Keys("\x1C");
  (void)Keys("X");
  EXPECT_EQ(Text(block), "Total:X ");
  EXPECT_EQ(FunctionKey(122), 0x7A10u) << "F1 is the area's: undo";
  EXPECT_EQ(Text(block), "Total: ");
  EXPECT_EQ(FunctionKey(122), 0x7A10u);
  EXPECT_EQ(Text(block), "Total:X ");
}

TEST_F(AreaTextKeysTest, FunctionKeysCutCopyAndPasteTheBlocksCharacters) {
  Handle block = OpenBlock("abcdef");
  ChartArea* area = Area(reference_);
  ChartTESetSelect(area, false, 0, 3, TextObjectParts(block).textRecord);
  (void)FunctionKey(120);  // F2: cut
  EXPECT_EQ(Text(block), "def");
  EXPECT_EQ(ScrapText(), "abc");
  (void)Keys("\x1D");  // right arrow: the caret at the end
  area = Area(reference_);
  ChartTESetSelect(area, false, 3, 3, TextObjectParts(block).textRecord);
  (void)FunctionKey(118);  // F4: paste
  EXPECT_EQ(Text(block), "defabc");
  ChartTESetSelect(Area(reference_), false, 0, 1, TextObjectParts(block).textRecord);
  (void)FunctionKey(99);  // F3: copy
  EXPECT_EQ(ScrapText(), "d");
  EXPECT_EQ(Text(block), "defabc");
}

TEST_F(AreaTextKeysTest, EnterClosesTheBlockAndAnEmptyOneIsGone) {
  Handle kept = OpenBlock("kept");
  (void)Keys("\x03");
  ChartArea* area = Area(reference_);
  EXPECT_EQ(area->textEdit, nullptr);
  EXPECT_EQ(area->currentTool, 0);
  EXPECT_EQ(ObjectArrayCount(area->objects), 1);
  EXPECT_EQ(ObjectArrayAt(area->objects, 0), kept);
  // A block whose text is deleted key by key is deleted when Enter (with
  // the command key too) closes it.
  (void)OpenBlock("ab");
  (void)Keys("\x08\x08");
  (void)Keys("\x03", kCommand);
  area = Area(reference_);
  EXPECT_EQ(area->textEdit, nullptr);
  EXPECT_EQ(ObjectArrayCount(area->objects), 1);
  EXPECT_EQ(area->eventCode, 6);
}

// The block drawn after keys were typed into it: the typed return grew it
// by a line, the caret stands after the last character.
TEST_F(AreaTextKeysTest, TheTypedBlockDrawsAsItsGolden) {
  (void)OpenBlock("Sales");
  (void)Keys(" 2026\rNorth\x08");
  const Rect whole{0, 0, kWindowHeight, kWindowWidth};
  EraseRect(&whole);
  (void)Send(kChartAreaUpdate, &reference_, kKeysRect);
  platform::draw::test::ExpectPortMatchesGolden(GetWindowPort(window_), "text-typed",
                                                "chart/area/testdata/golden");
}

TEST_F(AreaTextKeysTest, KeysWithoutAnOpenBlockAreNotTheAreas) {
  EXPECT_EQ(Keys("a"), kChartAnswerKeyNotUsed);
  EXPECT_EQ(Keys("\x08"), kChartAnswerKeyNotUsed);
}

}  // namespace
}  // namespace chart::area_test
