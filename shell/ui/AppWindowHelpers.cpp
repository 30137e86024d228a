/*
 * Decides whether a title, cursor or menu bar change may happen before handing it to the window
 * and event code. List titles end in SetWindowTitleIfChanged and the contextual cursor in
 * SetCursorOverWindow, so they pass the same checks as direct calls. Several answers depend on the
 * current process number, so the right process must be current at the call.
 */
#include "shell/ui/AppWindowHelpers.h"

#include <cstring>
#include <string>

#include "framework/system/StringLists.h"
#include "framework/ui/ToolboxHelpers.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ApplicationGlobals.h"
#include "shell/EngineHooks.h"
#include "shell/ProcessTable.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/EventRouting.h"
#include "shell/ui/ExternalWindows.h"
#include "shell/ui/Q7MenuBar.h"
#include "shell/ui/WindowList.h"

namespace shell {

namespace {
constexpr ResType kCursorResType = 0x43555253;  // 'CURS'
constexpr SInt16 kContextualCursorID = 550;
}  // namespace

void SelectAppWindow(WindowRef window) { SelectWindowForProcess(window); }

void SetWindowTitleIfChanged(WindowRef window, ConstStr255Param title) {
  if (!title) return;
  Str255 current;
  GetWTitle(window, current);
  // Byte 0 is the length; comparing it first keeps memcmp inside both titles.
  if (current[0] == title[0] && std::memcmp(current + 1, title + 1, title[0]) == 0) return;
  SetAppWindowTitle(window, title);
}

void SetWindowTitleFromList(WindowRef window, SInt16 table, SInt16 listId, SInt16 item) {
  const ApplicationGlobals& app = AppGlobals();
  if (!app.startupAndOpeningDone || GetCurrentProcessNumber() != 1 || app.listTitlesHeld != 0)
    return;
  Str255 text = {0};
  GetIndStringText(text, listId, item);
  std::string title(reinterpret_cast<const char*>(text + 1), text[0]);
  if (auto tableName = EngineCalls().tableName) title += tableName(table);
  // The length has to fit one byte: 260 characters would be stored as length 4, and the copy would
  // run past p.
  if (title.size() > 255) title.resize(255);
  Str255 p;
  p[0] = UInt8(title.size());
  std::memcpy(p + 1, title.data(), title.size());
  SetWindowTitleIfChanged(window, p);
}

void SetCursorOverWindow(const Cursor* cursor, WindowRef window) {
  Point mouse;
  GetGlobalMouse(&mouse);
  WindowRef under = nullptr;
  FindWindow(mouse, &under);
  const SInt16 me = GetCurrentProcessNumber();
  if (window && under && under != window && IsWindowHilited(under)) return;
  bool mine;
  // A floating window answers for itself. Over anything else, the desk included, the front window
  // of layer 1 or 4 decides, and with no such window the cursor may be set.
  if (under && GetRegisteredWindowLayer(under) == kLayerFloating) {
    mine = GetWindowProcess(under) == me;
  } else {
    WindowRef front = GetFrontNonFloatingWindow();
    mine = !front || GetWindowProcess(front) == me;
  }
  if (!mine) return;
  if (cursor)
    SetCursor(cursor);
  else
    InitCursor();
}

void SwitchServerMenuBar(SInt16 index) {
  // Returning before the first event means that no close request goes out without the activation
  // that follows it.
  if (index < 1 || size_t(index) > ServerMenuBars.size()) return;
  EventRecord event;
  event.what = kAreaCloseRequest;
  DispatchExternalWindowEvent(event);
  SetProcessMenuBar(GetCurrentProcessNumber(), ServerMenuBars[size_t(index - 1)]);
  InvalAppMenuBar();
  event.what = kAreaActivated;
  DispatchExternalWindowEvent(event);
}

bool GetCursorResource(SInt16 id, Cursor* cursor) {
  // 'CURS': 16 data words, 16 mask words and the hot spot, big-endian.
  constexpr Size kCursorBytes = 68;
  Handle h = GetResource(kCursorResType, id);
  if (!h || !*h || GetHandleSize(h) < kCursorBytes) return false;
  const auto* p = reinterpret_cast<const UInt8*>(*h);
  for (int i = 0; i < 16; ++i) {
    // High byte first, so bytes 0x12 0x34 give 0x1234 whatever the host's byte order.
    cursor->data[i] = UInt16((p[2 * i] << 8) | p[2 * i + 1]);
    cursor->mask[i] = UInt16((p[32 + 2 * i] << 8) | p[32 + 2 * i + 1]);
  }
  cursor->hotSpot.v = SInt16((p[64] << 8) | p[65]);
  cursor->hotSpot.h = SInt16((p[66] << 8) | p[67]);
  return true;
}

bool ShowContextualCursorIfControl() {
  if (!IsControlKeyDown()) return false;
  Cursor c;
  if (GetCursorResource(kContextualCursorID, &c)) {
    SetCursorOverWindow(&c, nullptr);
  } else {
    SetCursorOverWindow(nullptr, nullptr);
  }
  return true;
}

bool IsFormDialogWindow(WindowRef window) {
  WindowListEntry* entry = nullptr;
  if (!GetWindowListEntry(window, &entry, false) || !entry) return false;
  if (entry->layer == 2 || entry->layer == 3 || entry->layer == 8) return false;
  // An attached object settles the answer alone: without a formContextIsDialog handler the result
  // is false even when documentKind is set.
  if (entry->attachedObject) {
    const auto& isDialog = CurrentWindowKindHandlers().formContextIsDialog;
    return isDialog && isDialog(entry->attachedObject);
  }
  return entry->documentKind != 0;
}

}  // namespace shell
