// Window descriptions with the kit's own standard views: a window built from
// an item list, driven through its event handler as the kit's windows are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger/ui/AControlView.h"
#include "debugger/ui/AEventHandler.h"
#include "debugger/ui/AImageViews.h"
#include "debugger/ui/ARegisterNewArray.h"
#include "debugger/ui/AScrollerView.h"
#include "debugger/ui/ATextEditView.h"
#include "debugger/ui/AWindowDesc.h"
#include "platform/ResponderTestSupport.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogTestSupport.h"
#include "platform/ui/Dialogs.h"
#include "shell/ui/WindowTestSupport.h"

namespace debugger {
namespace {

using platform::test::DitlImage;

// A description of a test item list that keeps what its controls report.
class ReportingDesc : public AWindowDesc {
 public:
  struct Report {
    SInt32 command;
    MsgWord value;
    MsgWord view;
  };
  SInt16 GetResourceId() override { return 2100; }
  bool DoMessage(SInt32 message, MsgWord value, MsgWord view) override {
    reports.push_back({message, value, view});
    return true;
  }
  std::vector<Report> reports;
};

class KitWindowTest : public shell::test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    ASSERT_TRUE(RegisterViewKinds());
    const UInt8 off = kItemDisableBit;
    res.Add('DITL', 2100,
            DitlImage({
                {Rect{10, 10, 30, 90}, UInt8(kButtonDialogItem | off), "Stop"},  // 1
                {Rect{10, 100, 30, 200}, kCheckBoxDialogItem, "Twice"},          // 2
                {Rect{40, 10, 56, 200}, kStaticTextDialogItem, "Name"},          // 3
                {Rect{60, 10, 76, 200}, kEditTextDialogItem, "ignored"},         // 4
                {Rect{80, 10, 96, 200}, kEditTextDialogItem, ""},                // 5
                {Rect{0, 250, 32, 282}, kIconDialogItem, std::string("\x03\x54", 2)},
                {Rect{0, 0, 20, 20}, kResourceControlDialogItem, std::string("\x00\x05", 2)},
                {Rect{100, 0, 101, 300}, kPictureDialogItem, std::string("\x03\x38", 2)},
                {Rect{104, 0, 150, 300}, kPictureDialogItem, std::string("\x03\x39", 2)},
                {Rect{154, 0, 155, 300}, kPictureDialogItem, std::string("\x03\x3A", 2)},
                {Rect{160, 0, 180, 30}, kPictureDialogItem, std::string("\x03\x3B", 2)},
                {Rect{184, 0, 185, 300}, kPictureDialogItem, std::string("\x03\x3C", 2)},
            }));
    WindowRef w = nullptr;
    Rect bounds{100, 100, 300, 400};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowCloseBoxAttribute, &bounds, &w), noErr);
    shell::RegisterAppWindow(w, 1, 0, nullptr, 0);
    window = w;
    ASSERT_EQ(desc.Attach(window), 0);
    ShowWindow(window);
    SelectWindow(window);
  }
  void TearDown() override {
    desc.views.RemoveAll();  // the controls go before their window
    UnregisterViewKinds();
    WindowFixture::TearDown();
  }
  // An event at a point of the window's content (local coordinates).
  EventRecord At(UInt16 what, Point local, UInt32 message = 0, UInt16 modifiers = 0) {
    Rect content;
    GetWindowBounds(window, kWindowContentRgn, &content);
    EventRecord e{};
    e.what = what;
    e.where = Point{SInt16(local.v + content.top), SInt16(local.h + content.left)};
    e.message = message;
    e.modifiers = modifiers;
    return e;
  }

  void Send(UInt16 what, Point local, UInt32 message = 0, UInt16 modifiers = 0) {
    const EventRecord e = At(what, local, message, modifiers);
    desc.handler->Dispatch(&e, &desc);
  }

  platform::test::ScratchResourceFile res;
  WindowRef window = nullptr;
  ReportingDesc desc;
};

TEST_F(KitWindowTest, ItemListBecomesStandardViews) {
  struct Case {
    OSType kind;
    bool enabled;
  } cases[] = {
      {'push', false}, {'chck', true}, {'sTxt', true}, {'Edit', true},
      {'Edit', true},  {'ICON', true}, {'Line', true}, {'Rect', true},
      {'Line', true},  {'PICT', true}, {'Line', true},
  };
  ASSERT_EQ(desc.CountViews(), SInt32(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    AView* view = desc.GetItem(SInt16(i + 1));
    ASSERT_NE(view, nullptr) << i;
    EXPECT_EQ(view->kind, cases[i].kind) << i;
    EXPECT_EQ(view->IsEnabled(), cases[i].enabled) << i;
  }
  // The disabled button's control is shown inactive.
  ControlRef stop = desc.GetItem(1)->GetControl();
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(GetControlHilite(stop), kControlInactivePart);
  EXPECT_EQ(GetControlHilite(desc.GetItem(2)->GetControl()), 0);
  // Icon and picture views show the item's resource.
  EXPECT_EQ(dynamic_cast<AIconView*>(desc.GetItem(6))->resourceId, 852);
  EXPECT_EQ(dynamic_cast<APictureView*>(desc.GetItem(10))->resourceId, 827);
  // The first edit text has the text activation and, as the first view
  // that takes it, the focus.
  auto* first = dynamic_cast<ATextEditView*>(desc.GetItem(4));
  auto* second = dynamic_cast<ATextEditView*>(desc.GetItem(5));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(desc.textView, first);
  EXPECT_TRUE(first->textActive);
  EXPECT_FALSE(second->textActive);
  EXPECT_EQ(desc.GetCurrentView(), first);

  // Handing the activation on takes it from the first.
  desc.SetTextView(second);
  EXPECT_FALSE(first->textActive);
  EXPECT_TRUE(second->textActive);
}

TEST_F(KitWindowTest, AControlClickIsReportedOnce) {
  platform::test::ScriptedResponder responder;
  responder.Expect(platform::QuestionKind::kTracking, "TrackControl",
                   platform::ItemAnswer(11));  // the check box part
  AView* box = desc.GetItem(2);
  Send(mouseDown, Point{20, 150});
  Send(mouseUp, Point{20, 150});
  ASSERT_EQ(desc.reports.size(), 1u);
  EXPECT_EQ(desc.reports[0].value, 1);
  EXPECT_EQ(desc.reports[0].view, reinterpret_cast<MsgWord>(box));
  EXPECT_EQ(box->GetValue(), 1);
  EXPECT_EQ(desc.capturedView, nullptr);
  // Controls never take the focus from the text view.
  EXPECT_EQ(desc.GetCurrentView(), desc.GetItem(4));

  // The disabled button is not hit: no tracking is asked, nothing reported.
  Send(mouseDown, Point{20, 50});
  EXPECT_EQ(desc.reports.size(), 1u);
}

TEST_F(KitWindowTest, KeysMoveTheFocusAndCloseTheWindow) {
  // Tab from the first edit text to the second, and wrapping back.
  Send(keyDown, Point{0, 0}, '\t');
  EXPECT_EQ(desc.GetCurrentView(), desc.GetItem(5));
  Send(keyDown, Point{0, 0}, '\t');
  EXPECT_EQ(desc.GetCurrentView(), desc.GetItem(4));
  Send(keyDown, Point{0, 0}, '\t', shiftKey);
  EXPECT_EQ(desc.GetCurrentView(), desc.GetItem(5));
  // The text view takes ordinary keys, and leaves Return to the window.
  Send(keyDown, Point{0, 0}, 'a');
  EXPECT_EQ(desc.closeState, kWindowRunning);
  Send(keyDown, Point{0, 0}, '\r');
  EXPECT_EQ(desc.closeState, kClosedByReturn);
}

TEST_F(KitWindowTest, ScrollersGetTheirRangeAndTheirView) {
  SInt32 index = -1;
  AView* bar = desc.NewScroller(Rect{0, 284, 100, 300}, true, 3, 40, &index);
  auto* scroller = dynamic_cast<AScrollerView*>(bar);
  ASSERT_NE(scroller, nullptr);
  EXPECT_EQ(index, desc.CountViews() - 1);
  EXPECT_EQ(scroller->GetMinimum(), 3);
  EXPECT_EQ(scroller->GetMaximum(), 40);
  // The static text gets it as its vertical scroller; -1 links nothing.
  desc.LinkScrollers(3, -1, SInt16(index + 1));
  EXPECT_EQ(desc.GetItem(3)->verticalScroller, scroller);
  EXPECT_EQ(desc.GetItem(3)->horizontalScroller, nullptr);
  EXPECT_EQ(scroller->scrolledView, desc.GetItem(3));
  // An item that is no scroller is not attached.
  desc.LinkScrollers(3, 2, -1);
  EXPECT_EQ(desc.GetItem(3)->horizontalScroller, nullptr);
}

}  // namespace
}  // namespace debugger
