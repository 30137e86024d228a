/*
 * Turns key events into a character, a key number and modifier flags, compares such records, and
 * builds and names the shortcuts that commands use. SetFromEvent gathers bytes in the object until
 * a character is complete, so both events of a two-byte character must go to the same object.
 * Matches then works on key numbers and modifiers, not on the character. Shortcuts are read from a
 * resource into the caller's list and are matched and named through the same base class.
 */
#include "framework/ui/views/VKeySwitch.h"

#include "framework/core/VString.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/KeyCodes.h"
#include "framework/system/StringLists.h"
#include "framework/system/VIntlMgr.h"
#include "framework/system/VKeyboardManager.h"
#include "framework/system/VResourceFile.h"
#include "platform/Script.h"

VKeySwitch::VKeySwitch(UniChar c, SInt16 keyNumber, bool command, bool option, bool shift)
    : character(c), key(keyNumber), commandKey(command), optionKey(option), shiftKey(shift) {}

// The result is dropped here. After the first byte of a two-byte character the record stays empty
// until SetFromEvent is called on it with the next event.
VKeySwitch::VKeySwitch(const EventRecord& record, bool layout) { SetFromEvent(record, layout); }

bool VKeySwitch::SetFromEvent(const EventRecord& record, bool layout) {
  useLayout = layout;
  // A byte sequence longer than the field (no script in use needs one)
  // starts over rather than writing past it.
  if (pendingCount >= SInt8(sizeof pendingBytes)) pendingCount = 0;
  pendingBytes[pendingCount++] = UInt8(record.message & charCodeMask);
  // The byte is judged in the context of those before it. A first byte clears the visible fields
  // and returns false, so a half character cannot pass for a key.
  if (CharacterByteType(pendingBytes, SInt16(pendingCount - 1), smCurrentScript) == smFirstByte) {
    pendingEvent = record;
    hasEvent = false;
    character = 0;
    key = 0;
    commandKey = commandMatters = optionKey = optionMatters = shiftKey = shiftMatters = false;
    return false;
  }
  UniChar c = 0;
  // The keyboard layout is tried first; if that is not wanted or fails, the gathered bytes are
  // converted instead.
  if (!layout || !TranslateKeyEventToUnicode(Framework().intlRoot, record, &c)) {
    // Zeroed so that a conversion that yields nothing gives character 0. Only the first unit is
    // kept.
    UniChar units[3] = {};
    const UInt8* source = pendingBytes;
    UniChar* dest = units;
    if (VIntlMgr* mgr = GetDefaultIntlMgr())
      mgr->ConvertTextRun(source, dest, units + 3, pendingCount);
    else
      units[0] = pendingBytes[0];
    c = units[0];
  }
  pendingCount = 0;
  // Control codes leave no character: Return (0x0D) becomes 0 and is known by its key number
  // alone.
  character = c < 0x20 ? 0 : c;
  key = VirtualKeyToChar(SInt32((record.message & keyCodeMask) >> 8));
  commandKey = (record.modifiers & ::cmdKey) != 0;
  // The :: is needed, because the members optionKey and shiftKey hide the platform masks of the
  // same names.
  optionKey = (record.modifiers & ::optionKey) != 0;
  shiftKey = (record.modifiers & ::shiftKey) != 0;
  // An event insists on no modifier; the shortcut it is compared with decides which ones count.
  commandMatters = optionMatters = shiftMatters = false;
  event = record;
  hasEvent = true;
  return true;
}

// A real event answers with its own byte, which for a two-byte character is the last one.
// Otherwise the character is converted, with 0 when it has no Mac Roman form; without a manager
// only ASCII passes.
UInt8 VKeySwitch::GetMacChar() const {
  if (hasEvent) return UInt8(event.message & charCodeMask);
  UInt8 out = 0;
  if (VIntlMgr* mgr = GetDefaultIntlMgr()) {
    if (mgr->UniCharToMacRoman(character, &out)) return out;
    return 0;
  }
  return character < 0x80 ? UInt8(character) : 0;
}

// A modifier counts if either side marks it, so the result is the same both ways round. If neither
// marks Shift, a key matches with or without it.
bool VKeySwitch::Matches(const VKeySwitch& other) const {
  if ((commandMatters || other.commandMatters) && commandKey != other.commandKey) return false;
  if ((optionMatters || other.optionMatters) && optionKey != other.optionKey) return false;
  if ((shiftMatters || other.shiftMatters) && shiftKey != other.shiftKey) return false;
  return key == other.key;
}

SInt16 VKeySwitch::GetKeyNameIndex() const { return CharCodeToVKey(key); }

void VKeySwitch::GetKeyName(VString& out) const {
  // Index 0 means that the key has no entry in the name list.
  if (const SInt16 item = GetKeyNameIndex()) {
    Str255 name;
    GetIndStringText(name, kKeyNameListID, item);
    out.FromPString(name);
    return;
  }
  if (key >= kKeyCharKeypad0 && key <= kKeyCharKeypad0 + 9) {
    // Shifts the ten keypad codes down to the plain digits: 128 - 80 is 48, the character 0.
    out.FromChar(char(key - 80), kCharSetMacRoman);
    return;
  }
  out.FromChar(char(UInt8(key)), kCharSetMacRoman);
}

VShortcut::VShortcut(SInt32 command, SInt16 keyNumber, bool command_, bool option, bool shift,
                     bool toggles_)
    : VKeySwitch(0, keyNumber, command_, option, shift),
      commandNumber(command),
      toggles(toggles_) {}

void VShortcut::GetDisplayText(VString& out) const {
  out.SetEmpty(false);
  Str255 name;
  VStr<255> part;
  bool any = false;
  // Puts a plus before each name but the first; the one before the key itself is added after the
  // modifiers.
  const auto append = [&](SInt16 item) {
    if (any) {
      part.FromCString("+", kCharSetMacRoman);
      out.AppendString(part);
    }
    GetIndStringText(name, kKeyNameListID, item);
    part.FromPString(name);
    out.AppendString(part);
    any = true;
  };
  if (commandKey) append(kKeyNameCommand);
  if (optionKey) append(kKeyNameOption);
  if (shiftKey) append(kKeyNameShift);
  if (any) {
    part.FromCString("+", kCharSetMacRoman);
    out.AppendString(part);
  }
  GetKeyName(part);
  out.AppendString(part);
}

// The list is emptied only once the resource is found, so a missing one leaves the old shortcuts
// in place.
void LoadShortcutsFromResource(VChainListPtrOf<VObject*>* list, VResourceFile* file, SInt16 id) {
  if (!list || !file) return;
  Handle resource = file->GetResource(MakeOSType("XKEY"), id, nullptr);
  if (!resource) return;
  list->RemoveAll(false);
  const auto* bytes = static_cast<const UInt8*>(file->LockResource(resource));
  const SInt32 size = file->GetResourceSize(resource);
  if (bytes && size >= 2) {
    // The count is a signed big-endian number; a negative one loads nothing.
    const SInt32 count = SInt16(UInt16(bytes[0] << 8 | bytes[1]));
    // Entries the resource is too short to hold are not read.
    for (SInt32 i = 0; i < count && 2 + 6 * (i + 1) <= size; ++i) {
      const UInt8* entry = bytes + 2 + 6 * i;
      const SInt32 command = SInt32(UInt32(entry[0]) << 24 | UInt32(entry[1]) << 16 |
                                    UInt32(entry[2]) << 8 | entry[3]);
      // The upper four bits give the modifiers and the toggle, the next three say which modifiers
      // must match. 0x88 is Command down and required.
      const UInt8 flags = entry[5];
      auto* shortcut = new VShortcut(command, SInt16(entry[4]), flags & 0x80, flags & 0x40,
                                     flags & 0x20, flags & 0x10);
      shortcut->commandMatters = flags & 0x08;
      shortcut->optionMatters = flags & 0x04;
      shortcut->shiftMatters = flags & 0x02;
      list->AddTail(shortcut);
    }
  }
  // The shortcuts hold copies of the values, so the bytes are no longer needed.
  file->UnlockResource(resource);
  file->ReleaseResource(resource);
}
