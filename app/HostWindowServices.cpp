#include "app/HostWindowServices.h"

#include <functional>

#include "framework/system/HostCallback.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"
#include "plugins/host/HostEntryPoint.h"
#include "shell/ProcessEvents.h"
#include "shell/ProcessTable.h"
#include "shell/Q7Event.h"
#include "shell/ui/Q7MenuBar.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace app {
namespace {

std::array<SInt16, kDisplaySettingWords> gDisplaySettings{};

// 307: bit n of value1 enables or disables the standard item of position
// kEditItemPositions[n]; every other position stays as it is.
constexpr SInt32 kEditItemPositions[] = {17, 31, 18, 19, 20, 21, 22};

void EnableEditItems(HostParamBlock* block) {
  UInt8 list[33];
  for (UInt8& byte : list) byte = 255;
  for (size_t bit = 0; bit < std::size(kEditItemPositions); ++bit)
    list[kEditItemPositions[bit] - 1] = (block->longs[0] >> bit) & 1 ? 1 : 0;
  shell::SetMenuItemsEnabled(list);
}

// 357: the next window's option and its two flags by kind; a kind past the
// table leaves the next window as it is.
struct NextWindowKind {
  SInt32 option;
  UInt8 first, second;
};
constexpr NextWindowKind kNextWindowKinds[] = {
    {0, 0, 0}, {1, 0, 0}, {3, 1, 0}, {4, 0, 0}, {4, 0, 0}, {4, 0, 0},
    {5, 0, 0}, {2, 0, 0}, {7, 1, 1}, {8, 0, 0}, {6, 0, 0}, {9, 0, 0},
};

void ChooseNextWindow(HostParamBlock* block) {
  const SInt32 kind = block->longs[0];
  if (kind < 0 || kind >= SInt32(std::size(kNextWindowKinds))) return;
  const NextWindowKind& k = kNextWindowKinds[kind];
  shell::SetNextWindowOption(k.option);
  shell::WindowList().nextWindowFirstFlag = k.first;
  shell::WindowList().nextWindowSecondFlag = k.second;
}

// 361: the running process's next event of the mask into the record; with
// value2 the other processes run first (value3 the ticks the wait may
// last); answer and value4 1 when one came. An update event brings the
// window's pending area along.
void TakeNextEvent(HostParamBlock* block) {
  auto* record = static_cast<EventRecord*>(block->handleOrPtr);
  block->longs[3] = 0;
  if (record == nullptr) {
    block->error = -2;
    return;
  }
  const UInt16 mask = UInt16(block->longs[0] & 0xFFFF);
  bool taken = false;
  if (block->longs[1] != 0) {
    taken = shell::GetNextProcessEvent(mask, record, block->longs[2]) != 0;
  } else if (shell::VQ7Event* event =
                 shell::TakeProcessEvent(shell::GetCurrentProcessNumber(), mask, 1)) {
    *record = event->ToRecord();
    shell::ReleaseEventNode(event);
    taken = true;
  }
  if (!taken) return;
  block->answer = 1;
  block->longs[3] = 1;
  if (record->what == updateEvt) {
    WindowRef window = MessageToWindow(record->message);
    if (window != nullptr) shell::InvalidatePendingUpdate(window);
  }
}

// 379: a visible colour window in front of all, which becomes the port.
void NewPlainWindow(HostParamBlock* block) {
  const auto* bounds = static_cast<const Rect*>(block->longAddresses[0]);
  block->handleOrPtr = nullptr;
  if (bounds == nullptr) return;
  WindowRef window =
      NewCWindow(nullptr, bounds, block->text, true, SInt16(block->longs[1]),
                 reinterpret_cast<WindowRef>(-1), (block->longs[2] & 0xFF) != 0, block->longs[3]);
  if (window == nullptr) return;
  SetPortWindowPort(window);
  block->handleOrPtr = window;
}

bool DisplayWordIndex(const HostParamBlock* block) {
  return block->tableNumber >= 0 && block->tableNumber < kDisplaySettingWords;
}

void ReadDisplayWord(HostParamBlock* block) {
  if (DisplayWordIndex(block)) block->fieldNumber = gDisplaySettings[size_t(block->tableNumber)];
}

// 446: words 14 to 17 also move and size the main window, without an
// update and without bringing it to the front.
void WriteDisplayWord(HostParamBlock* block) {
  if (!DisplayWordIndex(block)) return;
  gDisplaySettings[size_t(block->tableNumber)] = block->fieldNumber;
  if (block->tableNumber < 14 || block->tableNumber > 17) return;
  WindowRef main = shell::WindowList().mainWindow;
  if (main == nullptr) return;
  const SInt16 top = gDisplaySettings[14], left = gDisplaySettings[15];
  const SInt16 bottom = gDisplaySettings[16], right = gDisplaySettings[17];
  SizeWindow(main, SInt16(right - left), SInt16(bottom - top), false);
  MoveWindow(main, left, top, false);
}

struct WindowSelector {
  SInt32 selector;
  void (*serve)(HostParamBlock*);
};
constexpr WindowSelector kWindowSelectors[] = {
    {307, EnableEditItems}, {357, ChooseNextWindow}, {361, TakeNextEvent},
    {379, NewPlainWindow},  {445, ReadDisplayWord},  {446, WriteDisplayWord},
};

}  // namespace

std::array<SInt16, kDisplaySettingWords>& DisplaySettings() { return gDisplaySettings; }

void InstallHostWindowServices() {
  for (const WindowSelector& w : kWindowSelectors) plugins::SetHostSelector(w.selector, w.serve);
}

void RemoveHostWindowServices() {
  for (const WindowSelector& w : kWindowSelectors) plugins::SetHostSelector(w.selector, nullptr);
}

}  // namespace app
