// A component view over the server's own entry point, as the application
// installs it (no scripted host): a framework window holding a component
// made from a setup record, with its controls and a frame that takes the
// focus and does edit commands, driven by area events as a host sends them.
// What it asks of the host lands in the shell: the Edit menu's items, the
// tip window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/HostServices.h"
#include "app/ServerStartup.h"
#include "framework/core/VArrayValue.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostCallback.h"
#include "framework/system/ScriptedHostForTests.h"
#include "framework/system/VEngine.h"
#include "framework/system/VMacResFile.h"
#include "framework/system/VQ7Event.h"
#include "framework/ui/ScriptedFormToolkitForTests.h"
#include "framework/ui/VSystemFonts.h"
#include "framework/ui/controls/ControlsState.h"
#include "framework/ui/controls/commands/ComponentHostForTests.h"
#include "framework/ui/controls/commands/DialogAreaEvents.h"
#include "framework/ui/controls/commands/VPlugIn.h"
#include "framework/ui/controls/controls/VCheckBox.h"
#include "framework/ui/controls/controls/VDropWindow.h"
#include "framework/ui/controls/controls/VEditBox.h"
#include "framework/ui/controls/controls/VIconControl.h"
#include "framework/ui/controls/controls/VNatifEditFrame.h"
#include "framework/ui/controls/controls/VPushButton.h"
#include "framework/ui/controls/controls/VTextDropDown.h"
#include "framework/ui/views/VCommandMgr.h"
#include "framework/ui/views/VWindow.h"
#include "framework/ui/views/dialogs/VDialQ7.h"
#include "platform/Clock.h"
#include "platform/ColorIconTestSupport.h"
#include "platform/Events.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextObjects.h"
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
  // A document window with its content at (60, 50), width x 120, shown,
  // selected and active.
  static std::unique_ptr<VWindow> MakeFrontWindow(SInt16 width) {
    auto window = std::make_unique<VWindow>(nullptr, VWindow::kDocument, false, false, false);
    window->MoveTo(60, 50, false);
    window->ResizeTo(width, 120, false);
    window->SetVisible(true);
    SelectWindow(window->GetWindowRef());
    window->SetActive(true);
    return window;
  }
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
    // The text engine keeps the advances it measured while every family
    // drew with the test font; the fonts' reset ends that mode, so the
    // engine forgets them with it, or later measures in this program would
    // take the test font's widths.
    platform::sim::ResetFonts();
    platform::sim::ResetTextObjects();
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
  auto window = MakeFrontWindow(200);
  WindowRef ref = window->GetWindowRef();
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

// ---- Entry and list controls in a component over the server's entry point.

// The entry point the framework calls in this case: the server's own, with
// the selectors around an open list written down with the error the entry
// point left, and selector 561 answered as the shell's process queue does
// while its process handles a key (the key's node is the event being
// handled, which the text engine reads).
struct EntryRecorder : VQ7EventNodeSource {
  VQ7Event* GetHandledEventNode() const override { return handled; }
  VQ7Event* handled = nullptr;
  std::vector<std::pair<SInt32, OSErr>> spans;
};
EntryRecorder* gEntryRecorder = nullptr;

void RecordingEntryPoint(SInt32 selector, HostParamBlock* block) {
  const SInt32 plain = selector < 0 ? -selector : selector;
  if (plain == kHostSelCurrentEventNode && gEntryRecorder && gEntryRecorder->handled) {
    block->error = 0;
    block->handleOrPtr = static_cast<VQ7EventNodeSource*>(gEntryRecorder);
    return;
  }
  plugins::HostEntryPoint(selector, block);
  if ((plain == kHostSelNoEffectA || plain == kHostSelNoEffectB) && gEntryRecorder)
    gEntryRecorder->spans.emplace_back(plain, block->error);
}

constexpr SInt32 kNumberCommand = 200;
constexpr SInt32 kFontCommand = 201;
constexpr SInt32 kPositiveCommand = 203;

// Writes down each command with the value it carries; refuses the command
// it is told to refuse.
class ChoicesComponent : public VPlugIn {
 public:
  ChoicesComponent(Log* log, AreaSetupRecord* setup)
      : VPlugIn(nullptr, VStr<40>("Choices"), setup), log_(log) {}
  SInt32 DoCommand(VFrame*, SInt32 command, intptr_t) override {
    VStr<255> text;
    if (VCommand* c = FindCommand(command)) c->GetValueText(text);
    char bytes[256] = {};
    text.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
    log_->push_back("do " + std::to_string(command) + " " + bytes);
    return command == refuse ? 0 : 1;
  }
  SInt32 refuse = 0;

 private:
  Log* log_;
};

// The 52-byte head of a control record.
std::vector<UInt8> ControlHead(SInt32 command, SInt32 left, SInt32 top, SInt32 width,
                               SInt32 height) {
  std::vector<UInt8> bytes;
  for (SInt32 n : {command, left, top, width, height})
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(UInt8(UInt32(n) >> shift));
  bytes.resize(52, 0);
  return bytes;
}

std::vector<UInt8> EditBoxRecord(SInt32 command, SInt32 top, SInt16 filter) {
  std::vector<UInt8> bytes = ControlHead(command, 10, top, 80, 20);
  bytes.insert(bytes.end(), {0, 0, UInt8(UInt16(filter) >> 8), UInt8(filter)});
  return bytes;
}

std::vector<UInt8> SolidIcon(RGBColor color) {
  platform::test::ColorIconSpec s;
  s.width = s.height = 16;
  s.pixelSize = 8;
  s.rowBytes = 16;
  s.bitsRowBytes = 2;
  s.mask.assign(32, 0xFF);
  s.image.assign(32, 0xFF);
  s.colors = {{0xFFFF, 0xFFFF, 0xFFFF}, color};
  s.pixels.assign(256, 1);
  return platform::test::BuildColorIconResource(s);
}

std::string CommandText(VPlugIn* component, SInt32 number) {
  VStr<255> text;
  component->FindCommand(number)->GetValueText(text);
  char bytes[256] = {};
  text.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
  return bytes;
}

class EntryAndListControlsTest : public ComponentEntryPointTest {
 protected:
  void SetUp() override {
    ComponentEntryPointTest::SetUp();
    for (const auto& [number, name] : std::vector<std::pair<SInt16, std::string>>{
             {300, "Arial"}, {301, "Gentium"}, {302, "Georgia"}, {303, "Zapf"}})
      platform::sim::RegisterFontFamily(number, name);
    SystemFonts().BuildFontLists();
    gEntryRecorder = &recorder_;
    savedEntry_ = HostHooks().hostCallback;
    HostHooks().hostCallback = RecordingEntryPoint;
    platform::SetEventSource(&source_);
    source_.SetScript([this](size_t wait) {
      if (wait < steps_.size() && steps_[wait]) steps_[wait]();
    });
  }
  void TearDown() override {
    platform::SetEventSource(nullptr);
    HostHooks().hostCallback = savedEntry_;
    gEntryRecorder = nullptr;
    platform::sim::ResetEvents();
    framework_ui::ResetForTests();
    ComponentEntryPointTest::TearDown();
  }

  // The file of the controls' records and icons.
  VResourceFile* ControlsFile() {
    folder_ = platform::test::MakeTempFolder("q7choices-");
    file_ = std::make_unique<VMacResFile>(FSRef{folder_ + "/choices.rsrc"}, 1);
    auto add = [this](ResType type, SInt16 id, const std::vector<UInt8>& bytes) {
      EXPECT_EQ(file_->AddResource(type, id, nullptr, bytes.data(), SInt32(bytes.size())), id);
    };
    add('XEDT', 128, EditBoxRecord(kNumberCommand, 10, -1));
    add('XEDT', 129, EditBoxRecord(kPositiveCommand, 70, -2));
    std::vector<UInt8> drop = ControlHead(kFontCommand, 10, 40, 120, 20);
    drop.insert(drop.end(), {0, 0, 0, 0, 0, 0, 'F', 'O', 'N', 'T', 0, 0x80, 0, 0, 0, 0});
    add('XDRP', 130, drop);
    std::vector<UInt8> icons = ControlHead(kNumberCommand, 100, 10, 0, 0);
    icons.resize(54, 0);
    icons.insert(icons.end(), {0, 2, 0, 12, 0x01, 0x2C, 0, 0, 0x01, 0x2D});
    add('XICO', 131, icons);
    add('cicn', 300, SolidIcon({0, 0, 0xFFFF}));
    add('cicn', 301, SolidIcon({0xFFFF, 0, 0}));
    return file_.get();
  }

  // A key as the window's handler posts it and the process then handles
  // it: its node current while the component takes the key.
  void Type(ComponentHost& host, VPlugIn* component, UInt8 keyCode, char c, UInt16 modifiers = 0) {
    EventRecord key{};
    key.what = keyDown;
    key.message = UInt32(keyCode) << 8 | UInt8(c);
    key.modifiers = modifiers;
    auto* node = new VQ7Event(nullptr, &key);
    recorder_.handled = node;
    key.what = kAreaKindKeyDown;
    host.Deliver(component, key);
    recorder_.handled = nullptr;
    ReleaseEventNode(node);
    host.Send(component, kAreaKindKeyUp);
  }
  // What the drop loop's waits do: step i before wait i.
  void OnWaits(std::vector<std::function<void()>> steps) {
    steps_ = std::move(steps);
    source_.ClearWaits();
  }
  static void PostKey(UInt8 keyCode, char c, UInt16 modifiers = 0) {
    platform::sim::PostInput(keyDown, UInt32(keyCode) << 8 | UInt8(c), modifiers, Point{0, 0});
  }

  EntryRecorder recorder_;
  HostCallbackProc savedEntry_ = nullptr;
  platform::sim::ManualEventSource source_{clock_};
  std::vector<std::function<void()>> steps_;
};

TEST_F(EntryAndListControlsTest, AnEditBoxAFontDropDownAndAnIconControlDriveTheComponentsCommands) {
  auto window = MakeFrontWindow(220);
  WindowRef ref = window->GetWindowRef();
  Log log;
  ComponentHost host(ref, Rect{0, 0, 120, 220}, "vChoices");
  auto component = host.Make<ChoicesComponent>(ComponentHost::InitEvent(0, 0, 0), &log);
  for (SInt32 n : {kNumberCommand, kFontCommand, kPositiveCommand})
    component->SetCommand(n, VStr<40>("Choice"));
  component->FindCommand(kPositiveCommand)->SetStringValue(nullptr, VStr<40>("5"), 0);
  VResourceFile* file = ControlsFile();
  auto* number = new VEditBox(component.get(), nullptr, file, 128, 0);
  auto* fonts = new VTextDropDown(component.get(), nullptr, file, 130, 0);
  auto* icon = new VIconControl(component.get(), nullptr, file, 131, 0);
  auto* positive = new VEditBox(component.get(), nullptr, file, 129, 0);
  // Tab moves among the component's own controls.
  component->SetTabMoves(true);
  host.Send(component.get(), kAreaKindFocusGiven, 0, 1);

  // "12a" in the box with filter -1 leaves "12"; Tab validates it into the
  // command through the component, and the focus moves to the drop-down.
  ASSERT_TRUE(number->RequestTarget());

  Type(host, component.get(), 0x12, '1');
  Type(host, component.get(), 0x13, '2');
  Type(host, component.get(), 0x00, 'a');
  Type(host, component.get(), 0x30, '\t');
  EXPECT_EQ(log, (Log{"do 200 12"}));

  EXPECT_EQ(CommandText(component.get(), kNumberCommand), "12");
  ASSERT_TRUE(fonts->IsTarget());
  ASSERT_NE(fonts->GetEditFrame(), nullptr);
  EXPECT_EQ(icon->LookUpIconId(), 300);

  // Down opens the list in its pop-up window; "Gen" moves it to the first
  // family beginning so, Up and Down bring that family into the value and
  // Return commits it. The daemon's policy then closes the list.
  log.clear();
  std::string atGen;
  OnWaits({[] { PostKey(0x05, 'G', shiftKey); }, [] { PostKey(0x0E, 'e'); },
           [] { PostKey(0x2D, 'n'); },
           [&] {
             VArrayValue* list = fonts->GetList();
             VStr<255> text;
             list->GetString(text, list->GetCurrentElement());
             char bytes[256] = {};
             text.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
             atGen = bytes;
             platform::draw::test::ExpectPortMatchesGolden(
                 GetWindowPort(fonts->GetDropWindow()->GetWindowRef()), "text-drop-down-open-list",
                 "app/testdata/golden");
             PostKey(0x7E, 0x1E);
           },
           [] { PostKey(0x7D, 0x1F); }, [] { PostKey(0x24, '\r'); }});
  Type(host, component.get(), 0x7D, 0x1F);
  EXPECT_EQ(atGen, "Gentium");

  EXPECT_EQ(log, (Log{"do 201 Gentium"}));
  EXPECT_EQ(CommandText(component.get(), kFontCommand), "Gentium");
  EXPECT_TRUE(fonts->IsDismissed());
  EXPECT_EQ(recorder_.spans, (std::vector<std::pair<SInt32, OSErr>>{{kHostSelNoEffectA, 0},
                                                                    {kHostSelNoEffectB, 0}}));

  // Nobody touches a list opened again: the daemon's policy closes it as
  // dismissed within one idle pass, inside the host's 143 and 144.
  recorder_.spans.clear();
  OnWaits({});
  Type(host, component.get(), 0x7D, 0x1F);
  EXPECT_EQ(source_.Waits().size(), 1u);
  EXPECT_TRUE(fonts->IsDismissed());
  EXPECT_FALSE(fonts->IsListOpen());
  EXPECT_EQ(recorder_.spans, (std::vector<std::pair<SInt32, OSErr>>{{kHostSelNoEffectA, 0},
                                                                    {kHostSelNoEffectB, 0}}));

  // A typed value the component refuses: the previous value comes back and
  // the focus stays (after the dismissal too: the key starts a new entry).
  log.clear();
  component->refuse = kFontCommand;
  fonts->GetEditFrame()->SelectAll();  // as a double click on the text would
  Type(host, component.get(), 0x06, 'z');
  Type(host, component.get(), 0x30, '\t');
  // Refused by Tab's commit, and again when the focus manager asks whether
  // the focus may leave.
  EXPECT_EQ(log, (Log{"do 201 z", "do 201 z"}));
  EXPECT_EQ(CommandText(component.get(), kFontCommand), "Gentium");
  EXPECT_TRUE(fonts->IsTarget());

  // The box with filter -2 refuses "-": the command keeps its value.
  component->refuse = 0;
  ASSERT_TRUE(positive->RequestTarget());
  log.clear();
  ASSERT_NE(positive->GetEditFrame(), nullptr);
  Type(host, component.get(), 0x1B, '-');
  VStr<255> shown;
  positive->GetEditFrame()->GetText(shown);
  EXPECT_EQ(shown.GetLength(), 1);
  EXPECT_EQ(shown.GetUniChar(1), UniChar('5'));
  Type(host, component.get(), 0x30, '\t');
  // Tab validates what the box shows: the component reads "5" from the
  // command, and so does the test afterwards.
  EXPECT_EQ(log, (Log{"do 203 5"}));
  EXPECT_EQ(CommandText(component.get(), kPositiveCommand), "5");
  // The icon control still shows the icon of the number's 12.
  EXPECT_EQ(icon->LookUpIconId(), 300);

  component.reset();
}

// The whole window as the component's update draws it: the focused edit
// box's text frame draws itself in a session of its own, and the drop-down
// and the icon control drawn after it still show.
TEST_F(EntryAndListControlsTest, AFocusedEditBoxLeavesTheControlsDrawnAfterItShown) {
  auto window = MakeFrontWindow(220);
  WindowRef ref = window->GetWindowRef();
  Log log;
  ComponentHost host(ref, Rect{0, 0, 120, 220}, "vChoices");
  auto component = host.Make<ChoicesComponent>(ComponentHost::InitEvent(0, 0, 0), &log);
  for (SInt32 n : {kNumberCommand, kFontCommand}) component->SetCommand(n, VStr<40>("Choice"));
  component->FindCommand(kNumberCommand)->SetStringValue(nullptr, VStr<40>("12"), 0);
  component->FindCommand(kFontCommand)->SetStringValue(nullptr, VStr<40>("Gentium"), 0);
  VResourceFile* file = ControlsFile();
  auto* number = new VEditBox(component.get(), nullptr, file, 128, 0);
  new VTextDropDown(component.get(), nullptr, file, 130, 0);
  auto* icon = new VIconControl(component.get(), nullptr, file, 131, 0);
  host.Send(component.get(), kAreaKindFocusGiven, 0, 1);
  ASSERT_TRUE(number->RequestTarget());
  ASSERT_NE(number->GetEditFrame(), nullptr);
  EXPECT_EQ(icon->LookUpIconId(), 300);

  // Drawn straight into the window (a component with no owner), then
  // through the offscreen of an owned component's update (where the text
  // frame lays its text out without its selection, and the size box
  // shows), each over a window painted black first.
  for (const bool offscreen : {false, true}) {
    SCOPED_TRACE(offscreen ? "through the offscreen" : "into the window");
    component->SetNoOwner(!offscreen);
    CGrafPtr port = GetWindowPort(ref);
    SetPort(port);
    Rect all;
    GetPortBounds(port, &all);
    PaintRect(&all);
    host.Send(component.get(), kAreaKindUpdate);
    platform::draw::test::ExpectPortMatchesGolden(
        port,
        offscreen ? "entry-controls-focused-edit-box-offscreen" : "entry-controls-focused-edit-box",
        "app/testdata/golden");
  }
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
