#include "shell/ui/ShortcutCapture.h"

#include "platform/Log.h"
#include "shell/ProcessEvents.h"
#include "shell/ProcessTable.h"

namespace shell {

ShortcutDialogServices& CurrentShortcutDialogServices() {
  static ShortcutDialogServices services;
  return services;
}

bool CaptureShortcutKey(ShortcutRecord* record) {
  const ShortcutDialogServices& dialog = CurrentShortcutDialogServices();
  if (!dialog.open || !dialog.handleEvent || !dialog.closed || !dialog.open(record)) {
    platform::Log(platform::LogLevel::kWarning,
                  "GetKeys: a shortcut cannot be asked for with nobody at the server; cancelled");
    return false;
  }
  bool cancelled = false;
  bool displayDue = true;
  while (!dialog.closed(&cancelled)) {
    if (displayDue && dialog.display) dialog.display(*record);
    displayDue = false;
    EventRecord event{};
    const bool got = ReadNextProcessEvent(everyEvent, &event) != 0;
    if (got && (event.what == keyDown || event.what == autoKey)) {
      // The key becomes the shortcut; the dialog never sees it.
      record->character = UInt8(event.message & 0xFF);
      record->keyCode = UInt8((event.message >> 8) & 0xFF);
      record->modifiers = event.modifiers;
      displayDue = true;
      continue;
    }
    std::string object;
    SInt32 value = 0;
    dialog.handleEvent(got ? &event : nullptr, &object, &value);
    if (object.empty()) continue;
    const char last = object.back();
    if (last == '5') {
      *record = ShortcutRecord{};
      displayDue = true;
    } else if (last >= '1' && last <= '4') {
      const UInt16 bit = kShortcutModifiers[last - '1'];
      record->modifiers =
          value != 0 ? UInt16(record->modifiers | bit) : UInt16(record->modifiers & ~bit);
      displayDue = true;
    }
  }
  if (dialog.dispose) dialog.dispose();
  return !cancelled;
}

}  // namespace shell
