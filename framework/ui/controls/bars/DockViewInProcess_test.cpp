// A component view built from a dock resource in a framework window, with
// the styled text editor as its main view, used the way a person would
// through the host's events: text typed into the editor, made bold from its
// contextual menu and the change undone; the second tool bar dragged by its
// grip to the left side, then out of every zone so that it floats in a
// window of the floater task's process, a button of the floating copy
// clicked there, the floating window's close box clicked; the arrangement
// written back into the resource file, the file closed, opened and read
// again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/system/VMacResFile.h"
#include "framework/ui/FiberHostForTests.h"
#include "framework/ui/VSystemFonts.h"
#include "framework/ui/controls/bars/BarsTestFixture.h"
#include "framework/ui/controls/bars/VMenuToolBar.h"
#include "framework/ui/controls/bars/VStatusBar.h"
#include "framework/ui/controls/bars/VToolBarWindow.h"
#include "framework/ui/controls/commands/ComponentHostForTests.h"
#include "framework/ui/controls/commands/VPlugIn.h"
#include "framework/ui/controls/controls/VDragArea.h"
#include "framework/ui/controls/controls/VEditBox.h"
#include "framework/ui/controls/controls/VKeyListener.h"
#include "framework/ui/controls/controls/VMenuButton.h"
#include "framework/ui/controls/controls/VMenuChooser.h"
#include "framework/ui/controls/controls/VPushButton.h"
#include "framework/ui/controls/controls/VTextBox.h"
#include "framework/ui/controls/controls/VTextDropDown.h"
#include "framework/ui/controls/menus/VTextMenu.h"
#include "framework/ui/controls/text/VTeTextEditor.h"
#include "framework/ui/controls/text/VTeTextZone.h"
#include "framework/ui/views/PainterKinds.h"
#include "platform/Memory.h"
#include "platform/draw/GoldenImages.h"
#include "platform/ui/Menus.h"

namespace controls::test {
namespace {

constexpr const char* kGoldenFolder = "framework/ui/controls/bars/testdata/golden";

// The component: it writes down the commands it is given and the process
// it was in.
class ToolComponent : public VPlugIn {
 public:
  using VPlugIn::VPlugIn;
  SInt32 DoCommand(VFrame*, SInt32 command, intptr_t) override {
    done.push_back(std::to_string(command) + " in " + std::to_string(VToolBar::RunningProcess()));
    return 1;
  }
  std::vector<std::string> done;
};

class DockInProcessTest : public BarsTest {
 protected:
  // The framework started as the program starts it: its own resources
  // hold the editor's contextual menu, whose font menu lists the system's
  // fonts.
  void BeforeWindow() override {
    const char* shipped = std::getenv("Q7_FRAMEWORK_RESOURCE_FILE");
    ASSERT_NE(shipped, nullptr) << "CTest names the compiled framework resources";
    TermFramework();
    SetFrameworkResourceFilePath(shipped);
    InstallFrameworkUiHooks();
    ASSERT_NO_FATAL_FAILURE(StartWithLooks());
  }
  void SetUp() override {
    BarsTest::SetUp();
    fibers_ = std::make_unique<uitest::FiberHost>(FakeHost::Instance());
    fibers_->stackBytes = 2 * 1024 * 1024;
    area_ = std::make_unique<ComponentHost>(window_->GetWindowRef(), Rect{0, 0, 200, 256}, "vDock");
    FakeHost::Instance().handlers[kHostSelResumeProcess] = [](HostParamBlock*) {};
    file_ = NewFile();
    // Buttons: 1 Run (61), 2 and 3 a group on 50 (51, 52), 4 Stop (62).
    const std::pair<SInt32, const char*> buttons[] = {
        {61, "Run"}, {51, "L"}, {52, "R"}, {62, "Stop"}};
    for (SInt16 i = 0; i < 4; ++i) {
      std::vector<UInt8> bytes = RecordHead(buttons[i].first, 0, 0, 0, 20, buttons[i].second);
      bytes.resize(57, 0);
      Add(file_, 'XBUT', SInt16(i + 1), bytes);
    }
    std::vector<UInt8> menuButton = RecordHead(0, 0, 0, 40, 18, "File");
    menuButton.resize(62, 0);
    std::memcpy(menuButton.data() + 56, "TEXT", 4);
    Add(file_, 'XMBU', 1, menuButton);
    // Choosers of commands 70 (colour) and 74 (pattern), a text box of 71,
    // a Caps Lock indicator, an edit box of 72, an editable text drop-down
    // of 73 listing "One" and "Two".
    for (auto [id, command] : {std::pair<SInt16, SInt32>{1, 70}, {2, 74}}) {
      std::vector<UInt8> chooser;
      for (SInt32 n : {command, 0, 0, 20, 20}) PutBE(chooser, UInt32(n), 4);
      chooser.resize(kMenuChooserRecordSize, 0);
      Add(file_, kMenuChooserRecordType, id, chooser);
    }
    std::vector<UInt8> editBox = RecordHead(72, 0, 0, 40, 20, "");
    editBox.resize(kEditBoxRecordSize, 0);
    Add(file_, kBarItemEditBox, 1, editBox);
    std::vector<UInt8> dropDown = RecordHead(73, 0, 0, 40, 20, "");
    PutBE(dropDown, 0, 4);
    PutBE(dropDown, 0, 2);
    PutBE(dropDown, kDropListTexts, 4);
    dropDown.push_back(0);
    dropDown.push_back(0x80);
    PutBE(dropDown, 2, 2);
    PutBE(dropDown, 0, 2);
    for (const char* item : {"One", "Two"}) {
      dropDown.push_back(UInt8(std::strlen(item)));
      dropDown.insert(dropDown.end(), item, item + std::strlen(item));
      dropDown.resize(dropDown.size() + kTextDropDownItemSize - 1 - std::strlen(item), 0);
    }
    Add(file_, kTextDropDownRecordType, 1, dropDown);
    std::vector<UInt8> textBox;
    for (SInt32 n : {71, 0, 0, 40, 16}) PutBE(textBox, UInt32(n), 4);
    PutBE(textBox, 0, 2);
    PutBE(textBox, 30, 2);
    Add(file_, 'XTXT', 1, textBox);
    std::vector<UInt8> keys;
    for (SInt32 n : {-900, 0, 0, 30, 16}) PutBE(keys, UInt32(n), 4);
    PutBE(keys, 0, 2);
    PutText(keys, "CAPS");
    Add(file_, 'XKLI', 1, keys);
    const UInt8 shown = kBarFlagShown;
    Add(file_, kMenuToolBarResType, 600,
        MenuBarBytes(kToolBarTop, shown, 0, 0, {{kBarItemMenuButton, 1}}));
    Add(file_, kToolBarResType, 500,
        BarBytes(kToolBarTop, shown | kBarFlagGrip, 0, 0, "Tools",
                 {{kBarItemButton, 1},
                  {kBarItemGroup, 50},
                  {kBarItemButton, 2},
                  {kBarItemButton, 3},
                  {kBarItemSpace, 0},
                  {kBarItemColorChooser, 1},
                  {kBarItemPatternChooser, 2},
                  {kBarItemKeyState, 1}}));
    Add(file_, kToolBarResType, 501,
        BarBytes(kToolBarTop, shown | kBarFlagGrip, 0, 0, "Second",
                 {{kBarItemButton, 4},
                  {kBarItemEditBox, 1},
                  {kBarItemDropDown, 1},
                  {kBarItemTextBox, 1}}));
    Add(file_, kToolBarResType, 700,
        BarBytes(0, shown, 0, 0, "",
                 {{kBarItemTextBox, 1}, {kBarItemTab, 0}, {kBarItemKeyState, 1}}));
    Add(file_, kDockResType, 128, DockBytes(600, 700, {500, 501}));
  }
  void TearDown() override {
    component_.reset();
    again_.reset();
    fibers_.reset();
    area_.reset();
    BarsTest::TearDown();
  }
  // A component over the whole of the controls' window (256 x 200), area 1,
  // its bars built from 'XDOK' 128 of the file, the styled text editor as
  // its main view.
  std::unique_ptr<ToolComponent> MakeComponent(VResourceFile* file) {
    // Goldens are at most 256 wide.
    window_->ResizeTo(256, 200, false);
    SetGWorld(GetWindowPort(window_->GetWindowRef()), nullptr);
    EventRecord event{};
    event.what = kAreaKindInit;
    event.when = 1;
    Rect area{0, 0, 200, 256};
    AreaSetupRecord setup;
    setup.event = &event;
    setup.areaRect = &area;
    static const unsigned char kName[] = "\x05vDock";
    setup.areaName = kName;
    setup.areaSlot = &slot_;
    auto component = std::make_unique<ToolComponent>(nullptr, Str("Tools component"), &setup);
    for (auto [number, name] :
         {std::pair{61, "Run"}, std::pair{62, "Stop"}, std::pair{50, "Align"},
          std::pair{51, "Left"}, std::pair{52, "Right"}, std::pair{70, "Colour"},
          std::pair{71, "Status"}, std::pair{72, "Entry"}, std::pair{73, "Choice"},
          std::pair{74, "Pattern"}, std::pair{SInt32(kCommandUndo), "Undo"},
          std::pair{SInt32(kCommandSelectAll), "Select All"},
          std::pair{SInt32(kTeCommandFontName), "Font"}, std::pair{SInt32(kTeCommandSize), "Size"},
          std::pair{SInt32(kTeCommandTextColor), "Colour"},
          std::pair{SInt32(kTeCommandBold), "Bold"}, std::pair{SInt32(kTeCommandItalic), "Italic"},
          std::pair{SInt32(kTeCommandUnderline), "Underline"}})
      component->SetCommand(number, Str(name));
    auto* editor = new VTeTextEditor(component.get(), true, false);
    // Its owner lets it take the keyboard, as owners of editors do.
    editor->SetActive(true);
    component->SetMainView(editor);
    component->BuildFromResource(nullptr, file, 128);
    // The host's init event, as an area's component gets it.
    area_->Deliver(component.get(), ComponentHost::InitEvent(1, 0, 0));
    return component;
  }
  // The component's tree drawn through its painter, as its update does.
  void ExpectGolden(VFrame* component, const std::string& name) {
    // The port keeps the clip of the window's creation size: the whole
    // content is drawn.
    SetPortWindowPort(window_->GetWindowRef());
    const Rect all{0, 0, 200, 256};
    ClipRect(&all);
    VPainter* painter = component->GetPainter();
    ASSERT_NE(painter, nullptr);
    component->DrawTree(painter);
    component->ReleasePainter();
    platform::draw::test::ExpectPortMatchesGolden(GetWindowPort(window_->GetWindowRef()), name,
                                                  kGoldenFolder);
  }
  // Drags the bar by its grip to the point of the dock view (the button let
  // go there).
  void DragGrip(VToolBar* bar, SInt32 h, SInt32 v) {
    const Point to = GlobalAt(component_.get(), h, v);
    EXPECT_TRUE(Press(bar->GetGrip(), 1, 1, {{to, true, 0}, {to, true, 0}, {to, false, 0}}));
  }
  // A click of the host's, the button already up when the frame looks.
  void ClickAt(VFrame* frame, SInt32 h, SInt32 v, UInt16 modifiers = 0) {
    platform::sim::SetMouse(GlobalAt(frame, h, v), false);
    SInt32 originH = 0, originV = 0;
    frame->GetOrigin(&originH, &originV);
    const Point at{SInt16(originV + v), SInt16(originH + h)};
    area_->Send(component_.get(), kAreaKindMouseDown, 0, ++ticks_, at, modifiers);
    area_->Send(component_.get(), kAreaKindMouseUp, 0, ++ticks_, at, modifiers);
  }
  static std::string TextOf(VTeTextEditor* editor) {
    Handle h = editor->CopyTextHandle(true);
    std::string text(*h, *h + GetHandleSize(h));
    DisposeHandle(h);
    return text;
  }
  static UInt8 FaceOf(VTeTextEditor* editor) {
    UInt8 face = 0xFF;
    EXPECT_TRUE(editor->GetFace(&face)) << "one face over the selection";
    return face;
  }

  std::unique_ptr<uitest::FiberHost> fibers_;
  std::unique_ptr<ComponentHost> area_;  // the host of the component's area
  VResourceFile* file_ = nullptr;
  std::unique_ptr<ToolComponent> component_;
  std::unique_ptr<ToolComponent> again_;
  void* slot_ = nullptr;
  UInt32 ticks_ = 100;
};

TEST_F(DockInProcessTest, TheEditorIsTypedIntoStyledAndUndoneAndTheBarsDraggedFloatedAndSaved) {
  bool done = false;
  std::vector<Box> boxesBefore;
  // Process 1 runs the component; the floater task's process is 2.
  fibers_->Spawn([&] {
    component_ = MakeComponent(file_);
    ToolComponent* c = component_.get();
    ASSERT_NE(c->GetMenuToolBar(), nullptr);
    ASSERT_NE(c->GetStatusBar(), nullptr);
    VToolBar* first = c->FindToolBar(500);
    VToolBar* second = c->FindToolBar(501);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Each bar holds what its entries name (the grip first, the group
    // making no item).
    const auto kindsOf = [](VToolBar* bar) {
      std::vector<std::string> kinds;
      for (SInt32 i = 2; i <= bar->CountChildren(); ++i) {
        VFrame* item = bar->GetChild(i);
        kinds.push_back(dynamic_cast<VPushButton*>(item)       ? "button"
                        : dynamic_cast<VEditBox*>(item)        ? "edit box"
                        : dynamic_cast<VTextDropDown*>(item)   ? "text drop-down"
                        : dynamic_cast<VTextBox*>(item)        ? "text box"
                        : dynamic_cast<VKeyListener*>(item)    ? "key state"
                        : dynamic_cast<VPatternChooser*>(item) ? "pattern chooser"
                        : dynamic_cast<VColorChooser*>(item)   ? "colour chooser"
                                                               : "other");
      }
      return kinds;
    };
    EXPECT_EQ(kindsOf(first),
              (std::vector<std::string>{"button", "button", "button", "other", "colour chooser",
                                        "pattern chooser", "key state"}));
    EXPECT_EQ(kindsOf(second),
              (std::vector<std::string>{"button", "edit box", "text drop-down", "text box"}));
    EXPECT_GT(second->GetTop(), first->GetTop()) << "overlapping the first bar, below it";
    auto* editor = dynamic_cast<VTeTextEditor*>(c->GetMainView());
    ASSERT_NE(editor, nullptr);
    ExpectGolden(c, "dock-view-built");

    // Clicked, the editor has the keyboard; three keys typed are its text.
    ClickAt(editor, 20, 10);
    const std::pair<char, UInt8> keys[] = {{'a', 0x00}, {'b', 0x0B}, {'c', 0x08}};
    for (auto [character, code] : keys)
      area_->Send(c, kAreaKindKeyDown, UInt32(code) << 8 | UInt8(character), ++ticks_);
    EXPECT_EQ(TextOf(editor), "abc");
    EXPECT_EQ(FaceOf(editor), 0);

    // Selected whole and made bold from the contextual menu's Bold item
    // (item 5, command 545), the menu as the framework pops it up.
    area_->Send(c, kAreaKindSelectAll);
    InstallFrameworkMenusHooks();
    MenuID menuId = 1;
    while (GetMenuHandle(menuId)) ++menuId;
    platform::sim::MenuChoices().push_back(SInt32(menuId) << 16 | 5);
    ClickAt(editor, 20, 10, controlKey);
    EXPECT_TRUE(platform::sim::MenuChoices().empty()) << "the menu was popped up";
    EXPECT_EQ(TextOf(editor), "abc");
    EXPECT_EQ(FaceOf(editor), bold);
    EXPECT_EQ(c->FindCommand(kTeCommandBold)->GetLongValue(), 1);
    ExpectGolden(c, "dock-view-editor-typed");

    // Undone, a style change gives the styles back and keeps the text and
    // the selection; a second undo redoes it.
    area_->Send(c, kAreaKindUndo);
    EXPECT_EQ(TextOf(editor), "abc");
    EXPECT_EQ(FaceOf(editor), 0);
    SInt32 start = -1, end = -1;
    editor->GetSelection(&start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(SInt32(0), SInt32(3)));
    area_->Send(c, kAreaKindUndo);
    EXPECT_EQ(FaceOf(editor), bold);
    area_->Send(c, kAreaKindUndo);
    EXPECT_EQ(FaceOf(editor), 0);

    DragGrip(second, 5, 120);
    EXPECT_EQ(second->GetSide(), kToolBarLeft);
    EXPECT_EQ(second->GetLeft(), 0);
    EXPECT_EQ(c->GetLeftBand(), second->GetWidth());
    EXPECT_EQ(c->GetMainView()->GetLeft(), second->GetWidth());
    ExpectGolden(c, "dock-view-left-bar");

    DragGrip(second, 150, 100);
    ASSERT_EQ(second->GetSide(), kToolBarFloating);
    ASSERT_NE(second->GetFloatingWindow(), nullptr);
    {
      // The floating copy (its own edit box and drop-down, clones of the
      // docked ones) in its window.
      CGrafPtr port = GetWindowPort(second->GetFloatingWindow()->GetWindowRef());
      VScreenPainter painter(port);
      second->GetFloatingWindow()->DrawTree(&painter);
      platform::draw::test::ExpectPortMatchesGolden(port, "dock-view-floating-bar", kGoldenFolder);
    }
    EXPECT_EQ(c->GetFloaterTask()->GetProcessNumber(), 2);
    EXPECT_EQ(c->GetLeftBand(), 0);

    // The copy's Stop button clicked in the floating window: the task's
    // process has the click and relays the command to this one.
    VToolBarWindow* window = second->GetFloatingWindow();
    VFrame* stop = dynamic_cast<VView*>(window->GetFirstChild())->GetChild(2);
    SInt32 h = 0, v = 0;
    stop->GetScreenOrigin(&h, &v);
    const Point at{SInt16(v + 5), SInt16(h + 5)};
    platform::sim::SetMouse(at, true);
    platform::sim::QueueMousePath({{at, true, 0}, {at, false, 0}});
    fibers_->events.push_back(EventRecord{mouseDown, 0, 0, at, 0});
    while (c->done.empty()) {
      c->IdleTree(false);
      VToolBar::YieldOnce();
    }
    EXPECT_EQ(c->done, std::vector<std::string>{"62 in 1"});

    // The close box: the bar goes back to the left side, hidden.
    Rect frame{};
    GetWindowBounds(window->GetWindowRef(), kWindowStructureRgn, &frame);
    platform::sim::CurrentTrackingAnswers().boxes.push_back(true);
    fibers_->events.push_back(
        EventRecord{mouseDown, 0, 0, Point{SInt16(frame.top + 3), SInt16(frame.left + 10)}, 0});
    while (second->GetSide() == kToolBarFloating || c->GetFloaterTask()) {
      c->IdleTree(false);
      c->Idle(false);
      VToolBar::YieldOnce();
    }
    EXPECT_EQ(second->GetSide(), kToolBarLeft);
    EXPECT_FALSE(second->IsVisible());
    EXPECT_EQ(c->GetLeftBand(), 0);
    c->Layout();
    ExpectGolden(c, "dock-view-bar-closed");

    // Written back and read again: the same arrangement.
    for (VToolBar* bar : {c->FindToolBar(500), second, static_cast<VToolBar*>(c->GetMenuToolBar())})
      boxesBefore.push_back(BoxOf(bar));
    boxesBefore.push_back(BoxOf(c->GetMainView()));
    c->SaveBars(file_);
    component_.reset();
    // The file closed and opened again: the arrangement comes from what
    // was written.
    const std::string path = dir_ + "/controls0.rsrc";
    files_.clear();
    files_.push_back(std::make_unique<VMacResFile>(FSRef{path}, 0));
    file_ = files_.back().get();
    ASSERT_TRUE(file_->IsOpen());
    again_ = MakeComponent(file_);
    ToolComponent* a = again_.get();
    ASSERT_NE(a->FindToolBar(501), nullptr);
    EXPECT_EQ(a->FindToolBar(501)->GetSide(), kToolBarLeft);
    EXPECT_FALSE(a->FindToolBar(501)->IsVisible());
    std::vector<Box> boxesAfter;
    for (VToolBar* bar :
         {a->FindToolBar(500), a->FindToolBar(501), static_cast<VToolBar*>(a->GetMenuToolBar())})
      boxesAfter.push_back(BoxOf(bar));
    boxesAfter.push_back(BoxOf(a->GetMainView()));
    EXPECT_EQ(boxesAfter, boxesBefore);
    again_.reset();
    done = true;
  });
  fibers_->Run(5000);
  EXPECT_TRUE(done);
}

}  // namespace
}  // namespace controls::test
