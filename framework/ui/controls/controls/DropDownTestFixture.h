// Test support for the drop-downs: the controls' window on the virtual clock
// with a manual event source whose waits run the test's steps (the drop loop
// waits once per pass, so each step posts what the person does in that pass,
// or looks at the open list), the host's calls 143 and 144 recorded, keys
// posted as the keyboard makes them, and 'XDRP' records built field by field.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/ui/controls/controls/ControlsTestFixture.h"
#include "framework/ui/controls/controls/VDropWindow.h"
#include "framework/ui/controls/controls/VTextDropDown.h"
#include "platform/Events.h"
#include "platform/Responder.h"

namespace controls::test {

// Virtual key codes of the keys the drop-downs handle.
enum : UInt8 {
  kVirtualKeyG = 0x05,
  kVirtualKeyE = 0x0E,
  kVirtualKeyN = 0x2D,
  kVirtualKeyReturn = 0x24,
  kVirtualKeyTab = 0x30,
  kVirtualKeyEscape = 0x35,
  kVirtualKeyMinus = 0x1B,
  kVirtualKeyDown = 0x7D,
  kVirtualKeyUp = 0x7E,
};

// The fields of an 'XDRP' record after the control head.
struct DropRecordSpec {
  SInt32 command = 0;
  SInt32 left = 10, top = 10, width = 100, height = 20;
  std::string title;
  SInt16 filter = 0;
  std::string kind = "TEXT";
  UInt8 rows = 0;
  UInt8 flags = 0;
  std::vector<std::string> items;
  // The count written; -1: the number of items.
  SInt32 count = -1;
};

class DropDownTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    platform::SetEventSource(&source_);
    source_.SetScript([this](size_t wait) {
      if (wait < steps_.size() && steps_[wait]) steps_[wait]();
    });
    for (SInt32 selector : {143, 144})
      FakeHost::Instance().handlers[selector] = [this, selector](HostParamBlock*) {
        hostCalls_.push_back(selector);
      };
  }
  void TearDown() override {
    platform::SetEventSource(nullptr);
    platform::sim::EndResponderScript();
    platform::sim::ResetEvents();
    ControlsTest::TearDown();
  }

  // What the drop loop's waits do from now on: step i runs before wait i
  // (from 0); a wait without a step (or past the last) brings nothing, so the
  // daemon's policy closes the list.
  void OnWaits(std::vector<std::function<void()>> steps) {
    steps_ = std::move(steps);
    source_.ClearWaits();
  }
  size_t WaitsSoFar() const { return source_.Waits().size(); }

  // A key as the keyboard posts it.
  static void PostKey(UInt8 virtualKey, char character, UInt16 modifiers = 0) {
    platform::sim::PostInput(keyDown, UInt32(UInt8(character)) | (UInt32(virtualKey) << 8),
                             modifiers, Point{0, 0});
  }
  static VKeySwitch KeyOf(UInt8 virtualKey, char character) {
    EventRecord event;
    event.what = keyDown;
    event.message = UInt32(UInt8(character)) | (UInt32(virtualKey) << 8);
    return VKeySwitch(event, true);
  }
  // A mouse-down at the global point, and the path the tracking that
  // follows it reads (held there, then released).
  static void PostClickAt(Point global) {
    platform::sim::QueueMousePath({{global, true, 0}, {global, false, 0}});
    platform::sim::SetMouse(global, true);
    platform::sim::PostInput(mouseDown, 0, 0, global);
  }
  // The global point of row `row` (from 1) of the open list.
  static Point RowOfOpenList(const VDropDown& dropDown, SInt32 row) {
    const VWindow* window = dropDown.GetDropWindow();
    return Point{SInt16(window->GetTop() + (row - 1) * kDropListLineHeight + 5),
                 SInt16(window->GetLeft() + 10)};
  }

  static std::vector<UInt8> DropRecordBytes(const DropRecordSpec& s) {
    std::vector<UInt8> bytes = RecordHead(s.command, s.left, s.top, s.width, s.height, s.title);
    bytes.insert(bytes.end(), 4, 0);
    bytes.push_back(UInt8(UInt16(s.filter) >> 8));
    bytes.push_back(UInt8(s.filter));
    for (size_t i = 0; i < 4; ++i) bytes.push_back(i < s.kind.size() ? UInt8(s.kind[i]) : ' ');
    bytes.push_back(s.rows);
    bytes.push_back(s.flags);
    const SInt32 count = s.count < 0 ? SInt32(s.items.size()) : s.count;
    bytes.push_back(UInt8(UInt16(count) >> 8));
    bytes.push_back(UInt8(count));
    bytes.insert(bytes.end(), 2, 0);
    for (const std::string& item : s.items) {
      std::vector<UInt8> field(kTextDropDownItemSize, 0);
      field[0] = UInt8(item.size());
      std::copy(item.begin(), item.end(), field.begin() + 1);
      bytes.insert(bytes.end(), field.begin(), field.end());
    }
    return bytes;
  }

  VTextDropDown* MakeTextDropDown(const DropRecordSpec& spec, SInt16 id = 128) {
    VResourceFile* file = FileWith(kTextDropDownRecordType, id, DropRecordBytes(spec));
    return new VTextDropDown(host_, nullptr, file, id, 0);
  }

  platform::sim::ManualEventSource source_{clock_};
  std::vector<std::function<void()>> steps_;
  std::vector<SInt32> hostCalls_;
};

}  // namespace controls::test
