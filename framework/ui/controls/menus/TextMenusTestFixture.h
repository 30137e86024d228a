// Test support for the text and font menus: 'XMNU' records built from a
// table of entries, a look whose system fonts are the test font at chosen
// sizes (so item heights are what a case needs), a view in the window that
// holds the commands and records every command message with its parameter,
// and a menu drawn into a world of its size as the definition procedure
// draws it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/ui/controls/VMenu.h"
#include "framework/ui/controls/controls/ControlsTestFixture.h"
#include "framework/ui/views/PainterKinds.h"
#include "framework/ui/views/looks/VMacLookHandler.h"
#include "platform/Gestalt.h"
#include "platform/Log.h"
#include "platform/draw/GoldenImages.h"

namespace menus::test {

using controls::test::Str;
using controls::test::TextOf;

inline constexpr const char* kMenusGoldenFolder = "framework/ui/controls/menus/testdata/golden";

inline constexpr OSType Kind(const char (&code)[5]) {
  return (OSType(UInt8(code[0])) << 24) | (OSType(UInt8(code[1])) << 16) |
         (OSType(UInt8(code[2])) << 8) | OSType(UInt8(code[3]));
}

// One entry of an 'XMNU' record.
struct MenuEntry {
  std::string text;
  OSType kind = Kind("TEXT");
  SInt32 command = 0;
  SInt16 tag = 0;
  bool checkable = false;
  SInt16 iconID = 0;
};

// An 'XMNU' record; the count stored is the number of entries given unless
// one is named.
inline constexpr SInt32 kCountOfEntries = 0x10000;
inline std::vector<UInt8> MenuRecord(const std::string& title, SInt32 command,
                                     const std::vector<MenuEntry>& entries,
                                     SInt32 count = kCountOfEntries) {
  std::vector<UInt8> bytes(38, 0);
  const auto text = [](UInt8* field, const std::string& s) {
    field[0] = UInt8(s.size());
    std::copy(s.begin(), s.end(), field + 1);
  };
  const auto put32 = [](UInt8* at, UInt32 n) {
    for (int i = 0; i < 4; ++i) at[i] = UInt8(n >> (24 - 8 * i));
  };
  text(bytes.data(), title);
  put32(bytes.data() + 32, UInt32(command));
  const SInt32 n = count == kCountOfEntries ? SInt32(entries.size()) : count;
  bytes[36] = UInt8(n >> 8);
  bytes[37] = UInt8(n);
  for (const MenuEntry& e : entries) {
    std::vector<UInt8> entry(48, 0);
    text(entry.data(), e.text);
    entry[32] = UInt8(e.iconID >> 8);
    entry[33] = UInt8(e.iconID);
    put32(entry.data() + 36, UInt32(e.command));
    put32(entry.data() + 40, e.kind);
    entry[44] = e.checkable ? 0x80 : 0;
    entry[46] = UInt8(UInt16(e.tag) >> 8);
    entry[47] = UInt8(e.tag);
    bytes.insert(bytes.end(), entry.begin(), entry.end());
  }
  return bytes;
}

// The Mac look with its system font (kind 0) and small system font (kind 1)
// at the sizes given; every family draws as the test font here.
class SizedFontLook : public VMacLookHandler {
 public:
  SizedFontLook(SInt16 size, SInt16 smallSize) : size_(size), smallSize_(smallSize) {}
  bool GetSystemFont(CGrafPtr, SInt32 kind, VString& name, SInt16& size, bool& bold,
                     bool& italic) override {
    name.FromCString("Geneva", kCharSetMacRoman);
    size = kind == 1 ? smallSize_ : size_;
    bold = italic = false;
    return true;
  }

 private:
  SInt16 size_, smallSize_;
};

// The commands of the menus; every command message is recorded with its
// parameter.
class MenuHost : public controls::test::CommandHost {
 public:
  explicit MenuHost(VView* parent) : CommandHost(parent) {}
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override {
    if (message <= 0) return VView::HandleMessage(sender, message, param);
    messages.emplace_back(message, SInt32(param));
    return 1;
  }
  std::vector<std::pair<SInt32, SInt32>> messages;
};

class TextMenusTest : public controls::test::ControlsTest {
 protected:
  void SetUp() override {
    controls::test::ControlsTest::SetUp();
    // Line heights: the test font's is its size + 1.
    SetFontSizes(15, 9);
    menuHost_ = new MenuHost(window_.get());
  }
  void TearDown() override {
    platform::SetLogSink(nullptr);
    controls::test::ControlsTest::TearDown();
  }
  // Both looks a painter draws in (3 for looks 2 and 3, 5 for the others).
  static void SetFontSizes(SInt16 size, SInt16 smallSize) {
    SetLookHandler(3, new SizedFontLook(size, smallSize));
    SetLookHandler(5, new SizedFontLook(size, smallSize));
  }
  // A painter for measuring in the menu's look.
  static std::unique_ptr<VComputingPainter> MeasuringPainter(const VMenu& menu) {
    auto painter = std::make_unique<VComputingPainter>();
    painter->SetLookHandler(menu.GetLook());
    return painter;
  }
  // Measures the menu for the allowed height (and a wide width) as the
  // definition procedure does; answers the size.
  static std::pair<SInt16, SInt16> MeasureMenu(VMenu& menu, SInt16 allowedHeight) {
    auto painter = MeasuringPainter(menu);
    SInt16 width = 1000, height = allowedHeight;
    menu.Measure(painter.get(), &width, &height);
    return {width, height};
  }

  // A world of the measured menu's size (+ 2 each way) with the menu's look,
  // the background and the items drawn as the definition procedure draws
  // them; then find messages may draw into it through Find.
  struct DrawnMenu {
    GWorldPtr world = nullptr;
    std::unique_ptr<VPainter> painter;
    SInt16 width = 0, height = 0;  // the content's, as Measure gave them
  };
  DrawnMenu Draw(VMenu& menu, SInt16 allowedHeight) {
    DrawnMenu drawn;
    std::tie(drawn.width, drawn.height) = MeasureMenu(menu, allowedHeight);
    drawn.world = MakeWorld(SInt16(drawn.width + 2), SInt16(drawn.height + 2));
    drawn.painter = std::make_unique<VPainter>(drawn.world, true);
    drawn.painter->SetLookHandler(menu.GetLook());
    menu.DrawBackground(drawn.painter.get(), SInt16(drawn.width + 2), SInt16(drawn.height + 2));
    drawn.painter->PushOrigin(1, 1);
    menu.DrawItems(drawn.painter.get(), drawn.width, drawn.height);
    return drawn;
  }
  // A find message at (h, v) of the content, as the definition procedure
  // sends it; answers the item found.
  static SInt16 Find(VMenu& menu, DrawnMenu& drawn, SInt16 h, SInt16 v, SInt16 current) {
    SInt16 item = -1;
    return menu.FindItem(drawn.painter.get(), SInt16(drawn.width + 3), drawn.height, h, v, current,
                         &item);
  }

  // The log lines written from now on.
  std::shared_ptr<std::vector<std::string>> CaptureLog() {
    auto lines = std::make_shared<std::vector<std::string>>();
    platform::SetLogSink(
        [lines](platform::LogLevel, std::string_view text) { lines->emplace_back(text); });
    return lines;
  }

  MenuHost* menuHost_ = nullptr;  // the window's child
};

}  // namespace menus::test
