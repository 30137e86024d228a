// VKeySwitch: one key stroke as the framework sees it: the typed character,
// the physical key as a framework key number (framework/system/KeyCodes.h),
// and the Command, Option and Shift states, each with a flag saying whether
// it matters when two switches are compared. Two-byte characters are
// assembled from two key events.
//
// VShortcut: a key switch bound to a command number; a component keeps a
// list of them loaded from its 'XKEY' resource (LoadShortcutsFromResource).
#pragma once

#include "framework/core/VChainListOf.h"
#include "framework/core/VObject.h"
#include "platform/Events.h"
#include "platform/MacTypes.h"

class VString;
class VResourceFile;

// The key-name list: item 2, 3, 4 name the Command, Option and Shift keys,
// the others the special keys (CharCodeToVKey gives their items).
constexpr SInt16 kKeyNameListID = 9000;
constexpr SInt16 kKeyNameCommand = 2;
constexpr SInt16 kKeyNameOption = 3;
constexpr SInt16 kKeyNameShift = 4;

class VKeySwitch : public VObject {
 public:
  VKeySwitch() = default;
  VKeySwitch(UniChar character, SInt16 keyNumber, bool command, bool option, bool shift);
  VKeySwitch(const EventRecord& event, bool useLayout);
  ~VKeySwitch() override = default;

  // Takes the key event. False while the stroke is incomplete: the event
  // carried the first byte of a two-byte character, kept until the next.
  virtual bool SetFromEvent(const EventRecord& event, bool useLayout);
  // The event's character byte when the switch holds one, else the
  // character in Mac Roman (0 when it has none there).
  virtual UInt8 GetMacChar() const;
  virtual bool HasEvent() const { return hasEvent; }

  // The same physical key, with the modifiers equal that either switch
  // marks as mattering. Characters (and so case) are not compared.
  bool Matches(const VKeySwitch& other) const;
  // The key's item in the key-name list; 0 when it has none.
  SInt16 GetKeyNameIndex() const;
  // The key's name: its key-name item, the digit of a keypad digit, else
  // the key number as a character.
  void GetKeyName(VString& out) const;

  EventRecord event{};
  bool hasEvent = false;
  EventRecord pendingEvent{};
  SInt8 pendingCount = 0;
  UInt8 pendingBytes[3] = {};
  bool useLayout = false;
  UniChar character = 0;
  SInt16 key = 0;
  bool commandKey = false;
  bool commandMatters = false;
  bool optionKey = false;
  bool optionMatters = false;
  bool shiftKey = false;
  bool shiftMatters = false;
};

class VShortcut : public VKeySwitch {
 public:
  VShortcut(SInt32 command, SInt16 keyNumber, bool command_, bool option, bool shift, bool toggles);
  ~VShortcut() override = default;

  // "Command+Option+F5": the modifier names, then the key's name; the
  // mattering flags play no part.
  virtual void GetDisplayText(VString& out) const;

  SInt32 commandNumber = 0;
  bool toggles = false;
};

// Fills the shortcut list (owning) from the 'XKEY' resource of the id in the
// file: count (16 bits), then per entry the command number (32), the key
// number (8) and flags (8: Command, Option, Shift, toggles, Command matters,
// Option matters, Shift matters, from the top bit). Without the resource the
// list is left as it is.
void LoadShortcutsFromResource(VChainListPtrOf<VObject*>* list, VResourceFile* file, SInt16 id);
