// Test support for the dock view and its bars: the bar resources written
// byte for byte ('XDOK', 'XBAR', 'XMBA' and the push buttons they name),
// a dock view in the controls' window whose parent records every message
// that climbs to it, and a recorder of the bar menus popped up.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "framework/system/FrameworkGlobals.h"
#include "framework/ui/controls/bars/BarResources.h"
#include "framework/ui/controls/bars/VDockView.h"
#include "framework/ui/controls/bars/VToolBar.h"
#include "framework/ui/controls/controls/ControlsTestFixture.h"

namespace controls::test {

using BarItems = std::vector<std::pair<OSType, SInt16>>;

// A frame's left, top, width and height.
using Box = std::array<SInt32, 4>;
inline Box BoxOf(const VFrame* frame) {
  return {frame->GetLeft(), frame->GetTop(), frame->GetWidth(), frame->GetHeight()};
}

inline void PutBE(std::vector<UInt8>& bytes, UInt32 value, int size) {
  for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) bytes.push_back(UInt8(value >> shift));
}

// A 32-byte text field.
inline void PutText(std::vector<UInt8>& bytes, const std::string& text) {
  bytes.push_back(UInt8(text.size()));
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.resize(bytes.size() + 31 - text.size(), 0);
}

inline void PutItems(std::vector<UInt8>& bytes, const BarItems& items) {
  PutBE(bytes, UInt32(items.size()), 2);
  for (const auto& [kind, id] : items) {
    PutBE(bytes, kind, 4);
    PutBE(bytes, UInt16(id), 2);
  }
}

// 'XBAR': side, flags, left, top, title, items.
inline std::vector<UInt8> BarBytes(UInt8 side, UInt8 flags, SInt32 left, SInt32 top,
                                   const std::string& title, const BarItems& items) {
  std::vector<UInt8> bytes = {side, flags};
  PutBE(bytes, UInt32(left), 4);
  PutBE(bytes, UInt32(top), 4);
  PutText(bytes, title);
  PutItems(bytes, items);
  return bytes;
}

// 'XMBA': as 'XBAR' with the two further texts before the items.
inline std::vector<UInt8> MenuBarBytes(UInt8 side, UInt8 flags, SInt32 left, SInt32 top,
                                       const BarItems& items) {
  std::vector<UInt8> bytes = {side, flags};
  PutBE(bytes, UInt32(left), 4);
  PutBE(bytes, UInt32(top), 4);
  for (const char* text : {"Menus", "second", "third"}) PutText(bytes, text);
  PutItems(bytes, items);
  return bytes;
}

// 'XDOK': menu tool bar, status bar, tool bars.
inline std::vector<UInt8> DockBytes(SInt16 menuBar, SInt16 statusBar,
                                    const std::vector<SInt16>& bars) {
  std::vector<UInt8> bytes;
  PutBE(bytes, UInt16(menuBar), 2);
  PutBE(bytes, UInt16(statusBar), 2);
  PutBE(bytes, UInt32(bars.size()), 2);
  for (SInt16 id : bars) PutBE(bytes, UInt16(id), 2);
  return bytes;
}

// The frame ids of a side list's bars.
inline std::vector<SInt32> IdsOf(const VChainListPtrOf<VObject*>& list) {
  std::vector<SInt32> ids;
  for (auto* node = list.GetFirstNode(); node; node = node->next)
    ids.push_back(dynamic_cast<VFrame*>(node->element)->GetSpare());
  return ids;
}

// A view that records every message climbing to it and answers commands.
class MessageRecorder : public CommandHost {
 public:
  explicit MessageRecorder(VView* parent) : CommandHost(parent) {}
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override {
    messages.push_back(message);
    return CommandHost::HandleMessage(sender, message, param);
  }
  std::vector<SInt32> messages;
};

// A bar menu popped up: its id and where (global).
struct PoppedMenu {
  SInt16 id;
  SInt32 h, v;
  bool operator==(const PoppedMenu&) const = default;
};
inline std::vector<PoppedMenu>& PoppedMenus() {
  static std::vector<PoppedMenu> menus;
  return menus;
}

class BarsTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    recorder_ = new MessageRecorder(host_);
    savedMenus_ = FrameMenuHooks();
    PoppedMenus().clear();
    FrameMenuHooks().popUpTextMenu = [](VFrame*, VResourceFile*, SInt16 id, SInt32 h, SInt32 v,
                                        bool) {
      PoppedMenus().push_back({id, h, v});
    };
    savedFrameworkFile_ = Framework().ownResFile;
  }
  void TearDown() override {
    Framework().ownResFile = savedFrameworkFile_;
    FrameMenuHooks() = savedMenus_;
    ControlsTest::TearDown();
  }

  // A file with the resources; buttons named by the items are 'XBUT'
  // records of the sizes given.
  VResourceFile* NewFile() { return FileWith('TEST', 1, {0}); }
  static void AddButton(VResourceFile* file, SInt16 id, SInt32 command, SInt32 width,
                        SInt32 height) {
    std::vector<UInt8> bytes = RecordHead(command, 0, 0, width, height, "");
    bytes.resize(57, 0);
    Add(file, 'XBUT', id, bytes);
  }
  // A dock view of w x h at (0, 0) of the recorder, shown, with a main view.
  VDockView* MakeDock(SInt32 w, SInt32 h, VView* parent = nullptr) {
    auto* dock = new VDockView(parent ? parent : recorder_);
    dock->MoveTo(0, 0, false);
    dock->VView::ResizeTo(w, h, false);
    main_ = new VView(dock);
    dock->SetMainView(main_);
    return dock;
  }

  MessageRecorder* recorder_ = nullptr;
  VView* main_ = nullptr;
  FrameMenuHookSet savedMenus_;
  VResourceFile* savedFrameworkFile_ = nullptr;
};

}  // namespace controls::test
