/*
 * Lets a person choose a shortcut, either in a dialog driven by hooks or as text answered to a
 * question. The dialog path loops over process events, takes key presses itself and passes the
 * rest to the dialog, whose object names say what to change. The text path shows the record
 * through DescribeShortcut and reads the answer with ParseShortcut.
 */
#include "shell/ui/ShortcutCapture.h"

#include <cctype>

#include "platform/Log.h"
#include "platform/Responder.h"
#include "shell/ProcessEvents.h"
#include "shell/ProcessTable.h"

namespace shell {
namespace {

// Both name tables run parallel to kShortcutModifiers, so one index selects the name and its bit.
constexpr const char* kModifierNames[4] = {"Command", "Shift", "Option", "Control"};
constexpr const char* kModifierShortNames[4] = {"Cmd", "Shift", "Alt", "Ctrl"};

// Ignores case and needs equal lengths, so a mere prefix does not match.
bool SameWord(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return i == a.size() && !b[i];
}

// Without the form layer the question goes to the Responder: OK or Cancel,
// and the keys pressed as the answer's text.
bool AskForShortcut(ShortcutRecord* record) {
  platform::Question q;
  q.kind = platform::QuestionKind::kModalDialog;
  q.source = "GetKeys";
  q.texts = {"Press the keys of the shortcut.", "Now: " + DescribeShortcut(*record), "OK",
             "Cancel"};
  q.defaultItem = kShortcutOKItem;
  q.cancelItem = kShortcutCancelItem;
  const platform::Answer a = platform::Ask(q);
  if (platform::IsCancelAnswer(q, a) || a.item != kShortcutOKItem) return false;
  // OK without text accepts the record as it stands.
  if (a.text.empty()) return true;
  ShortcutRecord typed;
  if (!ParseShortcut(a.text, &typed)) {
    platform::Logf(platform::LogLevel::kWarning, "GetKeys: \"%s\" is not a shortcut; cancelled",
                   a.text.c_str());
    return false;
  }
  *record = typed;
  return true;
}

}  // namespace

std::string DescribeShortcut(const ShortcutRecord& record) {
  if (record.character == 0 && record.modifiers == 0) return "none";
  std::string out;
  for (int i = 0; i < 4; ++i)
    if (record.modifiers & kShortcutModifiers[i]) out += std::string(kModifierNames[i]) + "-";
  // A question mark stands in when there are modifiers but no character.
  out += record.character ? char(record.character) : '?';
  return out;
}

bool ParseShortcut(const std::string& text, ShortcutRecord* record) {
  // Tested before the split below, which would take the final "e" as the key.
  if (SameWord(text, "none")) {
    *record = ShortcutRecord{};
    return true;
  }
  if (text.empty()) return false;
  ShortcutRecord parsed;
  // The last character is always the key, even if it is a separator: "Cmd--" leaves "Cmd-" as
  // modifiers and '-' as the key. "Command-Shift-K" gives 0x0100 | 0x0200 = 0x0300. Results
  // collect in a local record, so a failure leaves the caller's alone.
  parsed.character = UInt8(text.back());
  const std::string modifiers = text.substr(0, text.size() - 1);
  size_t start = 0;
  while (start < modifiers.size()) {
    const size_t end = modifiers.find_first_of("-+", start);
    if (end == std::string::npos) return false;  // a word not followed by its separator
    const std::string word = modifiers.substr(start, end - start);
    int found = -1;
    for (int i = 0; i < 4 && found < 0; ++i)
      if (SameWord(word, kModifierNames[i]) || SameWord(word, kModifierShortNames[i])) found = i;
    if (found < 0) return false;
    parsed.modifiers = UInt16(parsed.modifiers | kShortcutModifiers[found]);
    start = end + 1;
  }
  *record = parsed;
  return true;
}

ShortcutDialogServices& CurrentShortcutDialogServices() {
  static ShortcutDialogServices services;
  return services;
}

bool CaptureShortcutKey(ShortcutRecord* record) {
  const ShortcutDialogServices& dialog = CurrentShortcutDialogServices();
  // The open hook is tried last, once the other required hooks are known to exist. The display and
  // dispose hooks may be absent.
  if (!dialog.open || !dialog.handleEvent || !dialog.closed || !dialog.open(record))
    return AskForShortcut(record);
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
      // The low byte of the message is the character and the next one the key code: 0x286B gives
      // 'k' and 0x28.
      record->keyCode = UInt8((event.message >> 8) & 0xFF);
      record->modifiers = event.modifiers;
      displayDue = true;
      continue;
    }
    std::string object;
    SInt32 value = 0;
    // Without an event the dialog still gets a turn, with null.
    dialog.handleEvent(got ? &event : nullptr, &object, &value);
    if (object.empty()) continue;
    const char last = object.back();
    // Only the last character of the name counts: "mod2" selects index 1, Shift, and a name ending
    // in anything but 1 to 5 changes nothing.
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
