/*
 * Exercises text objects hosted in a window, from drawing to accepting drops. The fixture builds a
 * window with one object in it and installs a receive handler that passes drags on to that object.
 * Tests load text with Set, replay a scripted mouse drag carrying foreign flavours, then read back
 * the text and selection. The expected offsets depend on the fixture's window and frame positions
 * together with the test font's widths.
 */
#include "platform/ui/TextObjectDrags.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Memory.h"
#include "platform/draw/Fonts.h"

// Text objects in windows of the window model: they draw into the window's
// port and take the text dropped on them. The test font at 12: "a" 6,
// "b" 7, "c" 5.
namespace {

using platform::sim::MouseStep;

// The refCon is the object given to InstallReceiveHandler in SetUp; the error returned here is
// what the tests expect back from DeliverForeignDrag.
OSErr ReceiveIntoObject(WindowRef window, void* refCon, DragRef drag) {
  return TXNDragReceiver(static_cast<TXNObject>(refCon), 0, window, drag, false);
}

class TextObjectDragsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::sim::RegisterTestFont();
    // The size is 16.16 fixed point, so 12 << 16 is 12 points; the glyph widths the drop positions
    // rely on hold at this size.
    const TXNMacOSPreferredFontDescription font{UInt32(kTestFontFamily), 12 << 16, 0, 0};
    ASSERT_EQ(TXNInitTextension(&font, 1, 0), noErr);
    const Rect bounds{50, 100, 250, 400};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window_), noErr);
    ShowWindow(window_);
    // In window-local coordinates, so the text starts at local h 20, which is global 120.
    const Rect frame{10, 20, 90, 220};
    ASSERT_EQ(TXNNewObject(nullptr, window_, &frame, 0, kTXNTextEditStyleFrameType,
                           kTXNTextensionFile, kTXNUnicodeEncoding, &object_, nullptr, nullptr),
              noErr);
    // Must follow TXNNewObject, because object_ is passed by value and would still be null before
    // it.
    ASSERT_EQ(InstallReceiveHandler(ReceiveIntoObject, window_, object_), noErr);
  }
  void TearDown() override {
    TXNDeleteObject(object_);
    platform::sim::ResetWindows();
    platform::sim::ResetInputState();
    platform::sim::ResetTextObjects();
    platform::sim::ResetFonts();
  }
  std::u16string Text() const {
    Handle h = nullptr;
    EXPECT_EQ(TXNGetDataEncoded(object_, 0, kTXNEndOffset, &h, kTXNUnicodeTextData), noErr);
    // The handle's size is in bytes, two for each UTF-16 unit; the handle is the caller's to
    // dispose.
    std::u16string s(size_t(GetHandleSize(h)) / 2, u'\0');
    std::memcpy(s.data(), *h, s.size() * 2);
    DisposeHandle(h);
    return s;
  }
  void Set(const std::u16string& s) {
    // Replaces everything from 0 to the end, with the length given in bytes.
    ASSERT_EQ(TXNSetData(object_, kTXNUnicodeTextData, s.data(), s.size() * 2, 0, kTXNEndOffset),
              noErr);
  }
  // A press in the object's first line at local h, held and released there.
  static std::vector<MouseStep> DropAt(SInt16 h) {
    // Vertically 65: window top 50, frame top 10, and 5 down into the line.
    const Point global{SInt16(50 + 10 + 5), SInt16(100 + h)};
    return {{global, true, 1}, {global, true, 1}, {global, false, 1}};
  }
  WindowRef window_ = nullptr;
  TXNObject object_ = nullptr;
};

TEST_F(TextObjectDragsTest, AnObjectDrawsIntoItsWindowsPort) {
  CGrafPtr port = GetWindowPort(window_);
  // Drops whatever creating and showing the window logged, leaving just what Set draws.
  platform::sim::ClearPortDrawLog(port);
  Set(u"abc");
  std::vector<std::string> drawn;
  for (const auto& op : platform::sim::PortDrawLog(port))
    if (op.kind == platform::sim::DrawKind::kText) drawn.push_back(op.text);
  EXPECT_EQ(drawn, std::vector<std::string>{"abc"});
}

TEST_F(TextObjectDragsTest, DroppedTextLandsUnderTheMouseAndIsSelected) {
  struct Case {
    const char* name;
    std::vector<platform::sim::ForeignFlavor> flavors;
    SInt16 h;
    OSErr result;
    std::u16string text;
    TXNOffset selStart, selEnd;
  };
  const std::vector<UInt8> xyUnicode = {'X', 0, 'Y', 0};  // host order, as the engine keeps it
  // With "abc" starting at 20, b ends at 33 and c at 38. So 35, in the left half of c, gives
  // offset 2; 20 gives 0; 60, past the end, gives 3.
  for (const Case& c : std::vector<Case>{
           {"'utxt' between b and c",
            {{1, kTXNUnicodeTextData, xyUnicode}},
            20 + 13 + 2,
            noErr,
            u"abXYc",
            2,
            4},
           {"'TEXT' from Mac Roman",
            {{1, kTXNTextData, {'o', 0x8A}}},
            20,
            noErr,
            u"o\u00E4abc",
            0,
            2},
           {"'utxt' wins over 'TEXT'",
            {{1, kTXNTextData, {'t'}}, {1, kTXNUnicodeTextData, xyUnicode}},
            60,
            noErr,
            u"abcXY",
            3,
            5},
           {"neither flavour", {{1, 0x50494354, {1, 2}}}, 20, dragNotAcceptedErr, u"abc", 0, 0},
           {"an odd 'utxt'",
            {{1, kTXNUnicodeTextData, {'X', 0, 'Y'}}},
            20,
            cantGetFlavorErr,
            u"abc",
            0,
            0},
           {"data never delivered",
            {{1, kTXNUnicodeTextData, xyUnicode, 0, true}},
            20,
            cantGetFlavorErr,
            u"abc",
            0,
            0},
       }) {
    Set(u"abc");
    // A known caret at 0 lets the refused drops show that they left the selection alone.
    ASSERT_EQ(TXNSetSelection(object_, 0, 0), noErr);
    EXPECT_EQ(platform::sim::DeliverForeignDrag(c.flavors, DropAt(c.h)), c.result) << c.name;
    EXPECT_EQ(Text(), c.text) << c.name;
    TXNOffset s = 99, e = 99;
    TXNGetSelection(object_, &s, &e);
    EXPECT_EQ(std::make_pair(s, e), std::make_pair(c.selStart, c.selEnd)) << c.name;
  }
  // A read-only object takes nothing.
  const TXNControlTag iopv = kTXNIOPrivilegesTag;
  // Relies on the last case being a refused one, which leaves "abc" in the object for the final
  // check.
  TXNControlData readOnly{};
  readOnly.uValue = kTXNReadOnly;
  ASSERT_EQ(TXNSetTXNObjectControls(object_, false, 1, &iopv, &readOnly), noErr);
  EXPECT_EQ(platform::sim::DeliverForeignDrag({{1, kTXNUnicodeTextData, xyUnicode}}, DropAt(20)),
            dragNotAcceptedErr);
  EXPECT_EQ(Text(), u"abc");
}

}  // namespace
