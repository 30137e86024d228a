// A component view built from a dock resource in a framework window, used
// the way a person would: the second tool bar dragged by its grip to the
// left side, then out of every zone so that it floats in a window of the
// floater task's process, a button of the floating copy clicked there, the
// floating window's close box clicked; the arrangement written back and
// read again.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/FiberHostForTests.h"
#include "framework/ui/controls/bars/BarsTestFixture.h"
#include "framework/ui/controls/bars/VMenuToolBar.h"
#include "framework/ui/controls/bars/VStatusBar.h"
#include "framework/ui/controls/bars/VToolBarWindow.h"
#include "framework/ui/controls/commands/VPlugIn.h"
#include "framework/ui/controls/controls/VDragArea.h"
#include "framework/ui/controls/controls/VMenuButton.h"
#include "platform/draw/GoldenImages.h"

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
  void BeforeWindow() override { ASSERT_NO_FATAL_FAILURE(StartWithLooks()); }
  void SetUp() override {
    BarsTest::SetUp();
    fibers_ = std::make_unique<uitest::FiberHost>(FakeHost::Instance());
    fibers_->stackBytes = 2 * 1024 * 1024;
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
    // A chooser of command 70, a text box of 71, a Caps Lock indicator.
    std::vector<UInt8> chooser;
    for (SInt32 n : {70, 0, 0, 20, 20}) PutBE(chooser, UInt32(n), 4);
    chooser.resize(26, 0);
    Add(file_, 'XCCH', 1, chooser);
    std::vector<UInt8> textBox;
    for (SInt32 n : {71, 0, 0, 60, 16}) PutBE(textBox, UInt32(n), 4);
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
                  {kBarItemColorChooser, 1}}));
    Add(file_, kToolBarResType, 501,
        BarBytes(kToolBarTop, shown | kBarFlagGrip, 200, 0, "Second",
                 {{kBarItemButton, 4}, {kBarItemTextBox, 1}}));
    Add(file_, kToolBarResType, 700,
        BarBytes(0, shown, 0, 0, "",
                 {{kBarItemTextBox, 1}, {kBarItemTab, 0}, {kBarItemKeyState, 1}}));
    Add(file_, kDockResType, 128, DockBytes(600, 700, {500, 501}));
  }
  void TearDown() override {
    component_.reset();
    again_.reset();
    fibers_.reset();
    BarsTest::TearDown();
  }
  // A component over the whole of the controls' window (256 x 200), area 1,
  // its bars built from 'XDOK' 128, a plain view as its main view.
  std::unique_ptr<ToolComponent> MakeComponent() {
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
    for (auto [number, name] : {std::pair{61, "Run"}, std::pair{62, "Stop"}, std::pair{50, "Align"},
                                std::pair{51, "Left"}, std::pair{52, "Right"},
                                std::pair{70, "Colour"}, std::pair{71, "Status"}})
      component->SetCommand(number, Str(name));
    auto* main = new VView(component.get());
    component->SetMainView(main);
    component->BuildFromResource(nullptr, file_, 128);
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

  std::unique_ptr<uitest::FiberHost> fibers_;
  VResourceFile* file_ = nullptr;
  std::unique_ptr<ToolComponent> component_;
  std::unique_ptr<ToolComponent> again_;
  void* slot_ = nullptr;
};

TEST_F(DockInProcessTest, BarsAreDraggedFloatedClickedClosedAndWrittenBack) {
  bool done = false;
  std::vector<Box> boxesBefore;
  // Process 1 runs the component; the floater task's process is 2.
  fibers_->Spawn([&] {
    component_ = MakeComponent();
    ToolComponent* c = component_.get();
    ASSERT_NE(c->GetMenuToolBar(), nullptr);
    ASSERT_NE(c->GetStatusBar(), nullptr);
    VToolBar* second = c->FindToolBar(501);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetTop(), c->FindToolBar(500)->GetTop()) << "beside the first bar";
    ExpectGolden(c, "dock-view-built");

    DragGrip(second, 5, 120);
    EXPECT_EQ(second->GetSide(), kToolBarLeft);
    EXPECT_EQ(second->GetLeft(), 0);
    EXPECT_EQ(c->GetLeftBand(), second->GetWidth());
    EXPECT_EQ(c->GetMainView()->GetLeft(), second->GetWidth());
    ExpectGolden(c, "dock-view-left-bar");

    DragGrip(second, 150, 100);
    ASSERT_EQ(second->GetSide(), kToolBarFloating);
    ASSERT_NE(second->GetFloatingWindow(), nullptr);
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
    again_ = MakeComponent();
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
    done = true;
  });
  fibers_->Run(5000);
  EXPECT_TRUE(done);
}

}  // namespace
}  // namespace controls::test
