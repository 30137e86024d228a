// A component view over the server's own entry point, as the application
// installs it (no scripted host): a framework window holding a component
// made from a setup record, with its controls and a frame that takes the
// focus and does edit commands, driven by area events as a host sends them.
// What it asks of the host lands in the shell: the Edit menu's items, the
// tip window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/HostServices.h"
#include "app/ServerStartup.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostCallback.h"
#include "framework/system/ScriptedHostForTests.h"
#include "framework/system/VMacResFile.h"
#include "framework/ui/ScriptedFormToolkitForTests.h"
#include "framework/ui/controls/ControlsState.h"
#include "framework/ui/controls/commands/ComponentHostForTests.h"
#include "framework/ui/controls/commands/DialogAreaEvents.h"
#include "framework/ui/controls/commands/VPlugIn.h"
#include "framework/ui/controls/controls/VCheckBox.h"
#include "framework/ui/controls/controls/VPushButton.h"
#include "framework/ui/views/VCommandMgr.h"
#include "framework/ui/views/VWindow.h"
#include "framework/ui/views/dialogs/VDialQ7.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"
#include "plugins/host/HostEntryPoint.h"
#include "plugins/host/ui/WindowSelectors.h"
#include "shell/ui/Q7MenuBar.h"
#include "shell/ui/WindowList.h"

namespace app {
namespace {

using Log = std::vector<std::string>;
using controls::test::ComponentHost;

constexpr SInt32 kRunCommand = 100;
constexpr SInt32 kFlagCommand = 101;

// The frame that takes the focus: it can copy and select all, and keeps
// an undo of its own.
class EditingFrame : public VFrame {
 public:
  EditingFrame(VView* parent, const VRect& rect, Log* log) : VFrame(parent, &rect), log_(log) {}
  ~EditingFrame() override { HandleMessage(this, kFrameMsgLeaving, 0); }
  bool CanBecomeTarget() override { return true; }
  UInt32 GetEditCommandFlags() override { return kEditBitUndo | kEditBitCopy | kEditBitSelectAll; }
  bool HandlesEditCommands() override { return true; }
  void Draw(VPainter* p) override { DrawBox(p, 4, 0, nullptr, nullptr); }
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override {
    if (message >= kCommandUndo && message <= kCommandSelectAll) {
      log_->push_back("frame command " + std::to_string(message));
      return 1;
    }
    return VFrame::HandleMessage(sender, message, param);
  }

 private:
  Log* log_;
};

class ProbeComponent : public VPlugIn {
 public:
  ProbeComponent(Log* log, AreaSetupRecord* setup)
      : VPlugIn(nullptr, VStr<40>("Probe"), setup), log_(log) {}
  bool CanBecomeTarget() override { return true; }
  SInt32 DoCommand(VFrame*, SInt32 command, intptr_t) override {
    log_->push_back("do " + std::to_string(command));
    return 1;
  }

 private:
  Log* log_;
};

class ComponentEntryPointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    framework::ResetForTests();
    framework_ui_controls::ResetForTests();
    platform::SetClock(&clock_);
    clock_.AdvanceTicks(600);
    platform::sim::DrawEveryFamilyWithTestFont(true);
    // The application's compiled resources, opened first as the server
    // opens them: the looks' pictures, the undo and redo names.
    const char* named = std::getenv("Q7_RESOURCE_FILE");
    const std::string resources =
        named ? std::string(named) : ApplicationResourceFolder() + "/Q7Server.rsrc";
    ASSERT_GT(platform::OpenResFileAtPath(resources, fsRdPerm), 0) << resources;
    InstallFrameworkHooks();
    InstallHostServices();
    ASSERT_EQ(InitFramework(plugins::HostEntryPoint, 0), noErr);
    plugins::TipsOn() = true;
    // The application's Edit menu, as the shell's menu bar holds it.
    bar_ = new shell::VQ7MenuBar(0);
    edit_ = NewMenu(shell::kEditMenuID, reinterpret_cast<const unsigned char*>("\x04"
                                                                               "Edit"));
    for (int i = 0; i < 11; ++i)
      AppendMenuItemText(edit_, reinterpret_cast<const unsigned char*>("\x04item"));
    bar_->InsertSubmenu(edit_, 0);
    shell::ApplicationMenuBar = bar_;
  }
  void TearDown() override {
    shell::ApplicationMenuBar = nullptr;
    ReleaseMenu(edit_);
    shell::ReleaseMenuBar(bar_);
    if (WindowRef tip = shell::WindowList().tipWindow) {
      shell::WindowList().tipWindow = nullptr;
      shell::DisposeAppWindow(tip);
    }
    RemoveHostServices();
    plugins::ResetHostSelectorsForTests();
    framework_ui_controls::ResetForTests();
    framework::ResetForTests();
    platform::sim::ResetInputState();
    platform::SetClock(nullptr);
    platform::sim::ResetWindows();
    platform::sim::ResetFonts();
    platform::CloseAllResFiles();
    if (!folder_.empty()) platform::test::RemoveTempFolder(folder_);
  }

  // A resource file with the component's 'XKEY' 128: Command-R runs
  // kRunCommand.
  VResourceFile* ShortcutFile() {
    folder_ = platform::test::MakeTempFolder("q7component-");
    file_ = std::make_unique<VMacResFile>(FSRef{folder_ + "/keys.rsrc"}, 1);
    const std::vector<UInt8> table = {0, 1, 0, 0, 0, kRunCommand, 'R', 0x88};
    EXPECT_EQ(file_->AddResource('XKEY', 128, nullptr, table.data(), SInt32(table.size())), 128);
    return file_.get();
  }

  platform::ManualClock clock_;
  shell::VQ7MenuBar* bar_ = nullptr;
  MenuRef edit_ = nullptr;
  std::string folder_;
  std::unique_ptr<VResourceFile> file_;
};

TEST_F(ComponentEntryPointTest, AComponentRunsItsControlsShortcutsEditMenuAndTipsThroughTheHost) {
  // The window's content at (60, 50); the component's area 180 x 100 at
  // (10, 10).
  auto window = std::make_unique<VWindow>(nullptr, VWindow::kDocument, false, false, false);
  window->MoveTo(60, 50, false);
  window->ResizeTo(200, 120, false);
  window->SetVisible(true);
  WindowRef ref = window->GetWindowRef();
  SelectWindow(ref);
  window->SetActive(true);
  Log log;
  ComponentHost host(ref, Rect{10, 10, 110, 190}, "vComponent");
  auto component = host.Make<ProbeComponent>(ComponentHost::InitEvent(0, 0, 0), &log);
  component->SetCommand(kRunCommand, VStr<40>("Run"));
  component->SetCommand(kFlagCommand, VStr<40>("Flag"));
  for (SInt32 n = kCommandUndo; n <= kCommandSelectAll; ++n)
    component->SetCommand(n, VStr<40>("Edit"));
  component->LoadShortcuts(ShortcutFile(), 128);
  auto* button = new VPushButton(component.get(), nullptr, nullptr, 0, kRunCommand);
  button->MoveTo(10, 10, false);
  button->ResizeTo(60, 20, false);
  button->SetTitle(VStr<40>("Run"));
  auto* check = new VCheckBox(component.get(), nullptr, nullptr, 0, kFlagCommand);
  check->MoveTo(10, 40, false);
  check->ResizeTo(80, 16, false);
  check->SetTitle(VStr<40>("Flag"));
  auto* editor = new EditingFrame(component.get(), VRect(10, 70, 100, 20), &log);
  EXPECT_EQ(host.Slot(), component.get());

  // A click on the button: its command reaches the component, and the
  // host hears that the area handled the event.
  const Point onButton{SInt16(10 + 10 + 5), SInt16(10 + 10 + 5)};
  const Point buttonGlobal{SInt16(onButton.v + 50), SInt16(onButton.h + 60)};
  platform::sim::SetMouse(buttonGlobal, true);
  platform::sim::QueueMousePath({{buttonGlobal, true, 1}, {buttonGlobal, false, 1}});
  EXPECT_EQ(host.Send(component.get(), kAreaKindMouseDown, 0, 0, onButton).reply, 301u);
  host.Send(component.get(), kAreaKindMouseUp, 0, 0, onButton);
  EXPECT_EQ(log, (Log{"do 100"}));
  EXPECT_EQ(host.FormEvents(), 1);

  // A click on the check box: its command reaches the component.
  log.clear();
  const Point onCheck{SInt16(10 + 40 + 5), SInt16(10 + 10 + 5)};
  const Point global{SInt16(onCheck.v + 50), SInt16(onCheck.h + 60)};
  platform::sim::SetMouse(global, true);
  platform::sim::QueueMousePath({{global, true, 1}, {global, false, 1}});
  EXPECT_EQ(host.Send(component.get(), kAreaKindMouseDown, 0, 0, onCheck).reply, 301u);
  host.Send(component.get(), kAreaKindMouseUp, 0, 0, onCheck);
  EXPECT_EQ(component->FindCommand(kFlagCommand)->GetLongValue(), 1);
  EXPECT_EQ(log, (Log{"do 101"}));

  // Command-R (key code 15) is the shortcut of the test 'XKEY'.
  log.clear();
  EventRecord key;
  key.what = kAreaKindKeyDown;
  key.message = UInt32(15) << 8 | 'r';
  key.modifiers = cmdKey;
  EXPECT_EQ(host.Deliver(component.get(), key).reply, 301u);
  host.Send(component.get(), kAreaKindKeyUp);
  EXPECT_EQ(log, (Log{"do 100"}));

  // The frame takes the focus; the component given the focus tells the
  // host's Edit menu what it can do: undo, copy, select all.
  editor->SetActive(true);
  ASSERT_TRUE(editor->RequestTarget());
  host.Send(component.get(), kAreaKindFocusGiven, 0, 1);
  ASSERT_TRUE(component->IsTarget());
  const bool expected[] = {true, false, false, true, false, false, true};
  const MenuItemIndex items[] = {1, 2, 3, 4, 5, 6, 7};
  for (size_t i = 0; i < std::size(items); ++i) {
    if (items[i] == 2) continue;  // no bit enables item 2
    EXPECT_EQ(IsMenuItemEnabled(edit_, items[i]), expected[i]) << "item " << items[i];
  }

  // A resting mouse over the check box shows its command's tip.
  platform::sim::SetMouse(global, false);
  host.Send(component.get(), kAreaKindMouseMoved, 0, 0, Point{SInt16(onCheck.v + 1), onCheck.h});
  for (int i = 0; i < 4; ++i) {
    clock_.AdvanceTicks(15);
    host.Send(component.get(), kAreaKindIdle);
  }
  WindowRef tip = shell::WindowList().tipWindow;
  ASSERT_NE(tip, nullptr);
  Str255 title;
  GetWTitle(tip, title);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(title + 1), title[0]), "Flag");

  // The window as the component drew it.
  host.Send(component.get(), kAreaKindUpdate);
  EXPECT_EQ(button->GetCommand()->GetLongValue(), 0);
  platform::draw::test::ExpectPortMatchesGolden(GetWindowPort(ref), "component-entry-point",
                                                "app/testdata/golden");
  component.reset();
}

// ---- A component in a form dialog's plug-in area.

// The dialog of a form with a plug-in area "vArea": its NewAreaFrame makes a
// component with a push button; the dialog writes down the commands its
// components send it.
class AreaDialog : public VDialQ7 {
 public:
  AreaDialog() : VDialQ7(nullptr, "Area Form", true) {}
  VObject* NewAreaFrame(const VString& name, DialogAreaParams* params) override {
    EventRecord event;
    AreaSetupRecord setup = DialogAreaSetup(*params, event);
    auto* component = new VPlugIn(this, name, &setup);
    component->SetCommand(kRunCommand, VStr<40>("Run"));
    auto* button = new VPushButton(component, nullptr, nullptr, 0, kRunCommand);
    button->MoveTo(10, 10, false);
    button->ResizeTo(60, 20, false);
    made.push_back(component);
    return component;
  }
  SInt32 HandleCommand(VFrame*, SInt32 command, intptr_t) override {
    commands.push_back(command);
    return 1;
  }
  // The form's plug-in area as the host runs it while the dialog is open:
  // it starts, is clicked on the button and ends.
  bool OnLoad() override {
    SetPortWindowPort(GetWindow());
    Rect area{20, 30, 80, 130};
    const unsigned char name[] = "\x05vArea";
    void* privateData = nullptr;
    auto send = [&](UInt16 what, Point where) {
      HostAreaEvent e{};
      e.what = what;
      e.whereV = where.v;
      e.whereH = where.h;
      AreaEventProc(&privateData, name, reinterpret_cast<intptr_t>(&area), &e);
      return e.message;
    };
    send(kAreaKindInit, Point{0, 0});
    slotHeldComponent = !made.empty() && privateData == made.front();
    Point onButton{SInt16(20 + 10 + 5), SInt16(30 + 10 + 5)};
    Point global = onButton;
    LocalToGlobal(&global);
    platform::sim::SetMouse(global, true);
    platform::sim::QueueMousePath({{global, true, 1}, {global, false, 1}});
    replies.push_back(send(kAreaKindMouseDown, onButton));
    replies.push_back(send(kAreaKindMouseUp, onButton));
    send(kAreaKindClose, Point{0, 0});
    areaFramesAfterClose = CountAreaFrames();
    return true;
  }

  std::vector<VObject*> made;
  std::vector<SInt32> commands;
  std::vector<UInt32> replies;
  SInt32 areaFramesAfterClose = -1;
  bool slotHeldComponent = false;
};

class ComponentDialogEntryPointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    framework::ResetForTests();
    framework_ui_controls::ResetForTests();
    InstallFrameworkHooks();
    ASSERT_EQ(InitFramework(nullptr, 0), noErr);
    HostHooks().hostCallback = plugins::HostEntryPoint;
    InstallHostServices();
  }
  void TearDown() override {
    RemoveHostServices();
    plugins::ResetHostSelectorsForTests();
    framework_ui_controls::ResetForTests();
    framework::ResetForTests();
    platform::sim::ResetInputState();
    platform::sim::ResetWindows();
  }
};

TEST_F(ComponentDialogEntryPointTest, AClickInADialogsPlugInAreaReachesTheButtonsCommand) {
  hosttest::ScriptedHost host(hosttest::ScriptedHost::kNotInstalled);
  hosttest::ScriptedFormToolkit toolkit(host);
  toolkit.AddForm("Area Form");
  hosttest::ScriptedFormToolkit::Step step;
  step.object = "bOK";
  step.closing = true;
  toolkit.AddStep(step);
  for (SInt32 s : host.ScriptedSelectors()) plugins::SetHostSelector(s, host.ServiceFor(s));

  AreaDialog dialog;
  EXPECT_TRUE(dialog.Run());
  ASSERT_EQ(dialog.made.size(), 1u);
  EXPECT_TRUE(dialog.slotHeldComponent);
  EXPECT_EQ(dialog.commands, (std::vector<SInt32>{kRunCommand}));
  EXPECT_EQ(dialog.replies, (std::vector<UInt32>{301, 0}));
  EXPECT_EQ(dialog.areaFramesAfterClose, 0);
  EXPECT_TRUE(host.Unexpected().empty());
}

}  // namespace
}  // namespace app
