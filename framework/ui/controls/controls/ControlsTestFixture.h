// Test support for the controls: a shown window on the virtual clock whose
// content is a command host (a view that holds commands and shortcuts, as a
// component view does, and records the command messages that reach it), a
// look that records every box it is asked to draw with its title, the tips
// the host is asked to show, mouse steps at points of a frame, and resource
// files to read control records from (and the icons they name).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/VUniString.h"
#include "framework/system/LookHandlerTable.h"
#include "framework/system/VMacResFile.h"
#include "framework/ui/controls/ControlsState.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VView.h"
#include "framework/ui/views/VWindow.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "framework/ui/views/looks/FrameworkLooks.h"
#include "framework/ui/views/looks/LooksTestFixture.h"
#include "framework/ui/views/looks/VCopLookHandler.h"
#include "platform/Clock.h"
#include "platform/ColorIconTestSupport.h"
#include "platform/Events.h"
#include "platform/Gestalt.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "platform/ui/Appearance.h"

namespace controls::test {

// A string's Mac Roman text.
inline std::string TextOf(const VString& text) {
  char bytes[256] = {};
  text.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
  return bytes;
}

inline VStr<255> Str(const std::string& text) {
  VStr<255> out;
  out.FromCString(text.c_str(), kCharSetMacRoman);
  return out;
}

// An 8-bit 'cicn' of one colour over its whole box, side pixels wide and as
// high (height high when given).
inline std::vector<UInt8> SolidIconBytes(SInt16 side, RGBColor color, SInt16 height = 0) {
  if (height == 0) height = side;
  platform::test::ColorIconSpec s;
  s.width = side;
  s.height = height;
  s.pixelSize = 8;
  s.rowBytes = SInt16((side + 1) & ~1);
  s.bitsRowBytes = SInt16(((side + 15) / 16) * 2);
  s.mask.assign(size_t(s.bitsRowBytes) * size_t(height), 0xFF);
  s.image.assign(size_t(s.bitsRowBytes) * size_t(height), 0xFF);
  s.colors = {{0xFFFF, 0xFFFF, 0xFFFF}, color};
  s.pixels.assign(size_t(s.rowBytes) * size_t(height), 1);
  return platform::test::BuildColorIconResource(s);
}

struct DrawnBox {
  SInt32 type, state, left, top, width, height;
  bool titled;
  std::string title;
  bool operator==(const DrawnBox&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const DrawnBox& b) {
  return out << "{" << b.type << "/" << b.state << " " << b.left << "," << b.top << " " << b.width
             << "x" << b.height << (b.titled ? " \"" + b.title + "\"" : " untitled") << "}";
}

// Records every box and draws nothing; the painter's fallback frame is not
// drawn either (the look says it drew the box).
class BoxRecordingLook : public VLookHandler {
 public:
  explicit BoxRecordingLook(std::shared_ptr<std::vector<DrawnBox>> log) : log_(std::move(log)) {}
  bool DrawBox(VPainter*, SInt32 type, SInt32 state, SInt32 left, SInt32 top, SInt32 width,
               SInt32 height, const VString* title, const SInt32*) override {
    log_->push_back({type, state, left, top, width, height, title != nullptr,
                     title ? TextOf(*title) : std::string()});
    return true;
  }

 private:
  std::shared_ptr<std::vector<DrawnBox>> log_;
};

// The commands and shortcuts of its controls, as a component view holds
// them; every command message that climbs to it is recorded and answered.
class CommandHost : public VView {
 public:
  explicit CommandHost(VView* parent) : VView(parent) {}
  // The commands go before the controls, as when a component drops its
  // table first.
  ~CommandHost() override { commands.clear(); }

  VCommand* Add(SInt32 number, const std::string& name, bool enabled = true) {
    commands.push_back(std::make_unique<VCommand>(number, Str(name), false));
    commands.back()->SetEnabled(enabled, 0);
    return commands.back().get();
  }
  // Drops the command (its controls are told).
  void Remove(VCommand* command) {
    std::erase_if(commands, [command](const auto& held) { return held.get() == command; });
  }
  // Binds a key (a framework key number) with Command to the command.
  VShortcut* AddShortcut(SInt32 command, SInt16 keyNumber) {
    shortcuts.push_back(std::make_unique<VShortcut>(command, keyNumber, true, false, false, false));
    return shortcuts.back().get();
  }

  VCommand* FindCommand(SInt32 number) override {
    for (const auto& command : commands)
      if (command->GetNumber() == number) return command.get();
    return nullptr;
  }
  VShortcut* FindShortcut(SInt32 number) override {
    for (const auto& shortcut : shortcuts)
      if (shortcut->commandNumber == number) return shortcut.get();
    return nullptr;
  }
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override {
    if (message <= 0) return VView::HandleMessage(sender, message, param);
    sent.push_back(message);
    return 1;
  }

  std::vector<std::unique_ptr<VCommand>> commands;
  std::vector<std::unique_ptr<VShortcut>> shortcuts;
  std::vector<SInt32> sent;
};

// A tip the host was asked to show: its text and the rectangle (window
// coordinates).
struct ShownTip {
  std::string text;
  SInt16 left, top, right, bottom;
  bool operator==(const ShownTip&) const = default;
};

class ControlsTest : public views::test::ViewsTest {
 protected:
  // The window's content lies at this global point.
  static constexpr SInt16 kContentH = 40, kContentV = 60;

  void SetUp() override {
    views::test::ViewsTest::SetUp();
    framework_ui_controls::ResetForTests();
    platform::SetClock(&clock_);
    FakeHost::Instance().handlers[kHostSelShowTip] = [this](HostParamBlock* block) {
      const Rect* r = static_cast<const Rect*>(block->longAddresses[0]);
      tips_.push_back({std::string(reinterpret_cast<const char*>(block->text + 1), block->text[0]),
                       r->left, r->top, r->right, r->bottom});
    };
    ASSERT_NO_FATAL_FAILURE(BeforeWindow());
    window_ = MakeShownWindow(kContentH, kContentV, 300, 200);
    host_ = new CommandHost(window_.get());
  }
  // Runs before the window is made (a fixture restarting the framework).
  virtual void BeforeWindow() {}
  // The framework started again with the program's looks, which find their
  // pictures in the compiled application resources (for goldens). Call from
  // BeforeWindow.
  void StartWithLooks() {
    appResFile_ = looks::test::OpenApplicationResourcesForHost();
    ASSERT_GT(appResFile_, 0);
    InstallFrameworkLookHooks();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  }
  void TearDown() override {
    window_.reset();
    platform::sim::ResetInputState();
    platform::sim::ResetGestalt();
    platform::sim::ResetTheme();
    looks::ResetForTests();
    platform::SetClock(nullptr);
    files_.clear();
    framework_ui_controls::ResetForTests();
    views::test::ViewsTest::TearDown();
    // The test's files and the application resources alike.
    platform::CloseAllResFiles();
    if (!dir_.empty()) platform::test::RemoveTempFolder(dir_);
  }

  // Every look draws through one recording look; answers its log.
  std::shared_ptr<std::vector<DrawnBox>> RecordBoxes() {
    auto log = std::make_shared<std::vector<DrawnBox>>();
    for (int i = kFirstLook; i < kLookHandlerCount; ++i)
      SetLookHandler(i, new BoxRecordingLook(log));
    return log;
  }

  // The global point of (h, v) in a frame.
  static Point GlobalAt(const VFrame* frame, SInt32 h, SInt32 v) {
    SInt32 originH, originV;
    frame->GetOrigin(&originH, &originV);
    return Point{SInt16(kContentV + originV + v), SInt16(kContentH + originH + h)};
  }
  // A step of the mouse at a point of a frame.
  static platform::sim::MouseStep At(const VFrame* frame, SInt32 h, SInt32 v, bool down = true,
                                     UInt32 ticks = 0) {
    return {GlobalAt(frame, h, v), down, ticks};
  }
  // Presses the frame at (h, v), then follows the path (the button is let go
  // at its end); answers Click's result.
  static bool Press(VFrame* frame, SInt32 h, SInt32 v, std::vector<platform::sim::MouseStep> path) {
    platform::sim::SetMouse(GlobalAt(frame, h, v), true);
    VClic clic;
    clic.Set(h, v);
    clic.released = false;
    clic.clickCount = 1;
    platform::sim::QueueMousePath(std::move(path));
    return frame->Click(&clic);
  }
  // Puts the mouse at (h, v) of the frame, the button up.
  static void MoveMouse(const VFrame* frame, SInt32 h, SInt32 v) {
    platform::sim::SetMouse(GlobalAt(frame, h, v), false);
  }

  // A new resource file holding one record of the type.
  VResourceFile* FileWith(ResType type, SInt16 id, const std::vector<UInt8>& bytes) {
    if (dir_.empty()) dir_ = platform::test::MakeTempFolder("q7controls-");
    auto file = std::make_unique<VMacResFile>(
        FSRef{dir_ + "/controls" + std::to_string(files_.size()) + ".rsrc"}, 1);
    EXPECT_TRUE(file->IsOpen());
    files_.push_back(std::move(file));
    Add(files_.back().get(), type, id, bytes);
    return files_.back().get();
  }
  static void Add(VResourceFile* file, ResType type, SInt16 id, const std::vector<UInt8>& bytes) {
    EXPECT_EQ(file->AddResource(type, id, nullptr, bytes.data(), SInt32(bytes.size())), id);
  }
  // An 'STR#' list of the items.
  static std::vector<UInt8> StringList(const std::vector<std::string>& items) {
    std::vector<UInt8> bytes = {UInt8(items.size() >> 8), UInt8(items.size())};
    for (const std::string& item : items) {
      bytes.push_back(UInt8(item.size()));
      bytes.insert(bytes.end(), item.begin(), item.end());
    }
    return bytes;
  }
  // The head every control record begins with.
  static std::vector<UInt8> RecordHead(SInt32 command, SInt32 left, SInt32 top, SInt32 width,
                                       SInt32 height, const std::string& title) {
    std::vector<UInt8> bytes;
    for (SInt32 n : {command, left, top, width, height})
      for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(UInt8(UInt32(n) >> shift));
    bytes.push_back(UInt8(title.size()));
    bytes.insert(bytes.end(), title.begin(), title.end());
    bytes.resize(52, 0);
    return bytes;
  }

  platform::ManualClock clock_;
  SInt16 appResFile_ = -1;
  std::unique_ptr<VWindow> window_;
  CommandHost* host_ = nullptr;  // the window's child
  std::vector<ShownTip> tips_;
  std::string dir_;
  std::vector<std::unique_ptr<VResourceFile>> files_;
};

}  // namespace controls::test
