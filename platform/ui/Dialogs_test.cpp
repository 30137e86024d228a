/*
 * Checks the dialog model from resource bytes up to the item ModalDialog returns. A fixture puts
 * one 'DLOG' and one 'DITL' in a scratch resource file, the tests build dialogs from them, and the
 * tear-down resets ports and windows so that no front dialog carries over into the next test.
 * Malformed input is made by building a good image and then cutting or patching its bytes. Drawing
 * is observed through a recording user item procedure and the port's draw log, and modal runs are
 * answered by a scripted responder.
 */
#include "platform/ui/Dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ResponderTestSupport.h"
#include "platform/draw/TextMetrics.h"
#include "platform/ui/DialogTestSupport.h"

namespace {

using platform::test::DitlImage;
using platform::test::DitlItem;
using platform::test::DlogImage;

std::string Text(const Str255 s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 128: every kind of item, a text of odd length before the next item.
    res.Add('DLOG', 128, DlogImage(50, 60, 150, 360, 5, false, 128, "Save"));
    // The order here gives the item numbers used throughout: 1 OK, 2 the disabled Cancel, 3 the
    // static text, 4 the check box, 5 the user item, 6 the icon. The icon's two data bytes are a
    // resource id word, 0x0102 = 258, not text, so item 6 must report an empty text.
    res.Add('DITL', 128,
            DitlImage({
                {Rect{70, 220, 90, 290}, kButtonDialogItem, "OK"},
                {Rect{70, 130, 90, 200}, kButtonDialogItem | kItemDisableBit, "Cancel"},
                {Rect{10, 10, 30, 290}, kStaticTextDialogItem, "Odd"},
                {Rect{40, 10, 60, 100}, kCheckBoxDialogItem, "Again"},
                {Rect{66, 216, 94, 294}, kUserDialogItem, ""},
                {Rect{0, 0, 32, 32}, kIconDialogItem, std::string("\x01\x02", 2)},
            }));
  }
  // Runs before res is destroyed, so ports and windows are reset while the resource file object
  // still exists.
  void TearDown() override {
    platform::sim::ResetPorts();
    platform::sim::ResetWindows();
  }
  platform::test::ScratchResourceFile res;
};

TEST_F(DialogsTest, ItemsComeFromTheResourcesWithTheirControls) {
  DialogRef d = GetNewDialog(128, nullptr, WindowRef(-1));
  ASSERT_NE(d, nullptr);
  WindowRef w = GetDialogWindow(d);
  EXPECT_EQ(GetDialogFromWindow(w), d);
  EXPECT_FALSE(IsWindowVisible(w));
  Rect bounds;
  GetWindowBounds(w, kWindowContentRgn, &bounds);
  EXPECT_EQ(bounds.top, 50);
  EXPECT_EQ(bounds.right, 360);
  Str255 title;
  GetWTitle(w, title);
  EXPECT_EQ(Text(title), "Save");
  EXPECT_EQ(GetWindowGroupClass(GetWindowGroup(w)), kMovableModalWindowClass);
  ASSERT_EQ(CountDITL(d), 6);

  // Expected values per item, in 'DITL' order. The control flag says whether
  // GetDialogItemAsControl must succeed or give errItemNotControl.
  struct Case {
    DialogItemIndex item;
    DialogItemType type;
    bool control;
    const char* text;
    Rect box;
  } cases[] = {
      {1, kButtonDialogItem, true, "OK", Rect{70, 220, 90, 290}},
      {2, kButtonDialogItem | kItemDisableBit, true, "Cancel", Rect{70, 130, 90, 200}},
      {3, kStaticTextDialogItem, false, "Odd", Rect{10, 10, 30, 290}},
      {4, kCheckBoxDialogItem, true, "Again", Rect{40, 10, 60, 100}},
      {5, kUserDialogItem, false, "", Rect{66, 216, 94, 294}},
      {6, kIconDialogItem, false, "", Rect{0, 0, 32, 32}},
  };
  for (const Case& c : cases) {
    DialogItemType type = -1;
    // Starts non-null, as type starts at -1, so that an output the call failed to write would be
    // noticed.
    Handle h = reinterpret_cast<Handle>(1);
    Rect box;
    GetDialogItem(d, c.item, &type, &h, &box);
    EXPECT_EQ(type, c.type) << c.item;
    EXPECT_TRUE(EqualRect(&box, &c.box)) << c.item;
    ControlRef control = nullptr;
    EXPECT_EQ(GetDialogItemAsControl(d, c.item, &control),
              c.control ? OSErr(noErr) : OSErr(errItemNotControl));
    // One check serves both kinds of item: a control item's handle is its ControlRef, while for
    // the others control is still null and the handle must be null too. The user item passes
    // because no procedure has been set yet.
    EXPECT_EQ(h, reinterpret_cast<Handle>(control)) << c.item;
    Str255 text;
    GetDialogItemText(d, c.item, text);
    EXPECT_EQ(Text(text), c.text) << c.item;
    if (control) {
      EXPECT_EQ(GetControlOwner(control), w);
      // 255 is the highlight value of an inactive control. Item 2 has type 4 + 128 = 132, so its
      // disable bit must show up in the control as well.
      EXPECT_EQ(GetControlHilite(control), (c.type & kItemDisableBit) ? 255u : 0u);
    }
  }
  DialogItemType type = -1;
  // One past the last of the six items: type must go from -1 to 0. The null arguments show that
  // unwanted outputs may be left out.
  GetDialogItem(d, 7, &type, nullptr, nullptr);
  EXPECT_EQ(type, 0);

  ControlRef again = nullptr;
  // Fetched before the disposal, so that the control can be checked afterwards to have gone with
  // its window.
  GetDialogItemAsControl(d, 4, &again);
  DisposeDialog(d);
  EXPECT_FALSE(IsValidDialog(d));
  EXPECT_FALSE(IsValidWindowPtr(w));
  EXPECT_FALSE(IsValidControlHandle(again));
}

TEST_F(DialogsTest, MissingOrMalformedResourcesMakeNoDialog) {
  std::vector<UInt8> shortDlog = DlogImage(0, 0, 10, 10, 1, false, 128, "");
  shortDlog.resize(15);  // cut inside the 'DITL' id
  std::vector<UInt8> longTitle = DlogImage(0, 0, 10, 10, 1, false, 128, "Title");
  longTitle.resize(longTitle.size() - 1);  // the title runs past the end
  std::vector<UInt8> shortDitl = DitlImage({{Rect{0, 0, 1, 1}, kButtonDialogItem, "OK"}});
  // Byte 1 is the low byte of the big-endian count less one, so 4 announces 4 + 1 = 5 items.
  shortDitl[1] = 4;  // five items announced, one there
  res.Add('DLOG', 200, shortDlog);
  res.Add('DLOG', 201, longTitle);
  // This 'DLOG' is well formed but names a 'DITL' that was not added, so the error has to be
  // resNotFound and not paramErr.
  res.Add('DLOG', 202, DlogImage(0, 0, 10, 10, 1, false, 777, ""));
  res.Add('DLOG', 203, DlogImage(0, 0, 10, 10, 1, false, 203, ""));
  res.Add('DITL', 203, shortDitl);
  res.Add('DLOG', 204, DlogImage(0, 0, 10, 10, 1, false, 204, ""));
  res.Add('DITL', 204, DitlImage({}));  // no items at all is a valid list
  struct Case {
    SInt16 id;
    OSErr error;
  } cases[] = {
      {999, resNotFound}, {200, paramErr}, {201, paramErr}, {202, resNotFound}, {203, paramErr}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetNewDialog(c.id, nullptr, WindowRef(-1)), nullptr) << c.id;
    EXPECT_EQ(ResError(), c.error) << c.id;
    EXPECT_EQ(GetWindowList(), nullptr) << c.id;  // nothing left behind
  }
  DialogRef empty = GetNewDialog(204, nullptr, WindowRef(-1));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(CountDITL(empty), 0);
}

// The item list reader alone: what each entry carries, and a list that does
// not fit its handle leaves nothing half read behind.
TEST(DialogItemListTest, EntriesCarryTypeBoxTextAndResourceId) {
  // Copies the bytes into a new handle, which the test has to dispose of itself.
  auto handleOf = [](const std::vector<UInt8>& bytes) {
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    return h;
  };
  Handle ditl = handleOf(DitlImage({
      {Rect{1, 2, 3, 4}, kButtonDialogItem | kItemDisableBit, "Go"},
      {Rect{5, 6, 7, 8}, kPictureDialogItem, std::string("\x03\x39", 2)},
      {Rect{9, 10, 11, 12}, kIconDialogItem, std::string("\x01", 1)},  // too short for an id
      {Rect{13, 14, 15, 16}, kEditTextDialogItem, "abc"},
  }));
  std::vector<DialogItemListEntry> items;
  ASSERT_TRUE(ParseDialogItemList(ditl, &items));
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].type, kButtonDialogItem | kItemDisableBit);
  EXPECT_EQ(items[0].text, "Go");
  EXPECT_EQ(items[1].box.top, 5);
  // The data bytes 0x03 0x39 read as a big-endian word: 3 * 256 + 57 = 825.
  EXPECT_EQ(items[1].resourceId, 825);
  EXPECT_TRUE(items[1].text.empty());
  EXPECT_EQ(items[2].resourceId, 0);
  EXPECT_EQ(items[3].box.right, 16);
  EXPECT_EQ(items[3].text, "abc");

  std::vector<UInt8> cut = DitlImage({{Rect{0, 0, 1, 1}, kButtonDialogItem, "OK"}});
  cut[1] = 1;  // two items announced, one there
  Handle shortList = handleOf(cut);
  // items still holds the four entries of the first parse here, so finding it empty afterwards
  // proves that a failed read clears old results too.
  EXPECT_FALSE(ParseDialogItemList(shortList, &items));
  EXPECT_TRUE(items.empty());
  EXPECT_FALSE(ParseDialogItemList(nullptr, &items));
  DisposeHandle(ditl);
  DisposeHandle(shortList);
}

// Globals, because a user item procedure is a plain function pointer with no argument for the
// test's own data.
std::vector<DialogItemIndex> gDrawn;
CGrafPtr gDrawnIn = nullptr;
void RecordUserItem(DialogRef d, DialogItemIndex item) {
  gDrawn.push_back(item);
  GetPort(&gDrawnIn);
  (void)d;
}

TEST_F(DialogsTest, ModalDialogDrawsThenAsksTheResponder) {
  DialogRef d = GetNewDialog(128, nullptr, WindowRef(-1));
  ASSERT_NE(d, nullptr);
  UserItemUPP upp = NewUserItemUPP(RecordUserItem);
  DialogItemType type;
  Handle h;
  Rect box;
  GetDialogItem(d, 5, &type, &h, &box);
  EXPECT_EQ(h, nullptr);
  // SetDialogItem replaces type, handle and rectangle together, so the type and box just read are
  // passed back unchanged and only the procedure is new.
  SetDialogItem(d, 5, type, reinterpret_cast<Handle>(upp), &box);
  SetDialogCancelItem(d, 2);
  gDrawn.clear();
  CGrafPtr elsewhere = CreateNewPort();
  // Another port is made current so that DrawDialog has something to switch away from and restore.
  SetPort(elsewhere);

  platform::test::ScriptedResponder script;
  // Two answers for the two runs below, in order: item 4 for the hidden dialog, then a cancel for
  // the visible one, which must become item 2.
  script.Expect(platform::QuestionKind::kModalDialog, "DLOG 128", platform::ItemAnswer(4))
      .Expect(platform::QuestionKind::kModalDialog, "Odd", platform::CancelAnswer());
  DialogItemIndex hit = 0;
  ModalDialog(nullptr, &hit);  // hidden: not drawn
  EXPECT_EQ(hit, 4);
  EXPECT_TRUE(gDrawn.empty());
  ShowWindow(GetDialogWindow(d));
  ModalDialog(nullptr, &hit);
  EXPECT_EQ(hit, 2);  // cancelled: the cancel item
  EXPECT_EQ(gDrawn, std::vector<DialogItemIndex>{5});
  EXPECT_EQ(gDrawnIn, GetDialogPort(d));
  GrafPtr now = nullptr;
  GetPort(&now);
  EXPECT_EQ(now, elsewhere);  // the port is given back

  const auto asked = platform::sim::TakeAskedQuestions();
  ASSERT_FALSE(asked.empty());
  // Texts come in item order, and the user item and the icon add none. The default item is 1
  // although the test has not set it yet, as that is its initial value.
  EXPECT_EQ(asked.back().texts, (std::vector<std::string>{"OK", "Cancel", "Odd", "Again"}));
  EXPECT_EQ(asked.back().defaultItem, 1);
  EXPECT_EQ(asked.back().cancelItem, 2);
  script.Check();

  // The policy takes the default item; no cancel item makes a cancel the default.
  platform::sim::EndResponderScript();
  ModalDialog(nullptr, &hit);
  EXPECT_EQ(hit, 1);
  SetDialogDefaultItem(d, 4);
  // With 0 there is no cancel item, so the cancelled run below must fall back to the default item,
  // now 4.
  SetDialogCancelItem(d, 0);
  platform::sim::BeginResponderScript();
  platform::sim::ExpectQuestion(platform::QuestionKind::kModalDialog, "", platform::CancelAnswer());
  ModalDialog(nullptr, &hit);
  EXPECT_EQ(hit, 4);
  // The dialog goes before the descriptor because its item 5 still refers to upp.
  DisposeDialog(d);
  DisposeUserItemUPP(upp);
  ModalDialog(nullptr, &hit);  // no dialog left
  EXPECT_EQ(hit, 0);
}

TEST_F(DialogsTest, TextItemsDrawWrappedInTheirBoxesInTheSystemFont) {
  DialogRef d = GetNewDialog(128, nullptr, WindowRef(-1));
  ASSERT_NE(d, nullptr);
  CGrafPtr port = GetDialogPort(d);
  SetPort(port);
  // Font 4 at size 9 differs from the system font 0 at size 12, so the test can tell both that the
  // item ignores the port's font and that the port gets it back.
  TextFont(4);
  TextSize(9);
  platform::sim::ClearPortDrawLog(port);
  DrawDialog(d);
  std::vector<platform::sim::DrawOperation> texts;
  for (auto& op : platform::sim::PortDrawLog(port))
    if (op.kind == platform::sim::DrawKind::kText && op.text == "Odd") texts.push_back(op);
  ASSERT_EQ(texts.size(), 1u);
  FontInfo info{};
  platform::FontMetricsFor(0, 12, 0, &info);
  EXPECT_EQ(texts[0].textState.font, 0);
  EXPECT_EQ(texts[0].textState.size, 12);
  EXPECT_EQ(texts[0].pen.pnLoc.h, 10);
  // The pen stands on the baseline: the box's top, 10, plus the font's ascent. Its horizontal
  // place above is the box's left edge, also 10.
  EXPECT_EQ(texts[0].pen.pnLoc.v, 10 + info.ascent);
  // Clipped to the item's box.
  ASSERT_FALSE(texts[0].clip.empty());
  EXPECT_EQ(texts[0].clip[0].right, 290);
  EXPECT_EQ(GetPortTextFont(port), 4);
  EXPECT_EQ(GetPortTextSize(port), 9);
  DisposeDialog(d);
}

TEST_F(DialogsTest, AWindowDisposedByOthersTakesItsDialogAlong) {
  DialogRef d = GetNewDialog(128, nullptr, WindowRef(-1));
  ASSERT_NE(d, nullptr);
  // Removes the window without DisposeDialog, so the dialog's record has to notice that its window
  // is gone. From here d serves only as a value to look up.
  platform::sim::ResetWindows();
  EXPECT_FALSE(IsValidDialog(d));
  EXPECT_EQ(GetDialogWindow(d), nullptr);
  DisposeDialog(d);  // harmless
}

}  // namespace
