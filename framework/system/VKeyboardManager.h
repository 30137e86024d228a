// VKeyboardManager: key events to UTF-16 through the keyboard layout in use,
// and the keyboard that follows the current dialect.
//
// The keyboard settings tie dialect codes to keyboard layouts, by name or by
// identifier. They come from the application's keyboard-mapping file through
// the host (the keyboard-settings handle below); when the file gives none, the
// built-in table of 105 dialects fills them and the application is asked to
// write them back. On this platform making a layout current is recorded by
// the platform layer and changes nothing else (platform/Keyboard.h): the
// decisions are kept, the switching itself is a no-op.
//
// The keyboard-settings handle is an in-memory block of 64 bytes, host order:
//   0 version (-1 when the file gave none)   4 keyboard switching enabled
//   8 keyboard sync                          12 entry count
//   16 entry size (1,030)                    20 the entries handle; the rest zero
// Each entry is 515 UTF-16 units: 0-254 the keyboard name, zero-terminated
// (at most 254 characters); 255-256 the keyboard id; 257-258 the dialect
// code; 259-513 the dialect name, zero-terminated; 514 the mapping mode.
#pragma once

#include <string>
#include <vector>

#include "framework/core/VObject.h"
#include "platform/Events.h"
#include "platform/Keyboard.h"
#include "platform/MacTypes.h"

// Mapping modes of a keyboard setting.
enum : SInt16 { kKeyboardMapNone = 0, kKeyboardMapByName = 1, kKeyboardMapById = 2 };

// One mapping of the settings. Names are UTF-8.
class VKeyboardInfo : public VObject {
 public:
  VKeyboardInfo(const std::string& keyboardName, SInt32 keyboardId, SInt32 dialect,
                const std::string& dialectName, SInt16 mode);
  ~VKeyboardInfo() override;

  std::string keyboardName;
  SInt32 keyboardId;
  SInt32 dialect;
  std::string dialectName;
  SInt16 mode;
  // The layout found for this entry, null until looked up.
  KeyboardLayoutRef layout = nullptr;
};

// The element of the older settings object (VKeyboardSettings).
class VKeyboardInfo_old : public VKeyboardInfo {
 public:
  using VKeyboardInfo::VKeyboardInfo;
};

// The settings: owns its entries (positions from 1 in the file's order).
class VKeyboardSettingsV2 : public VObject {
 public:
  VKeyboardSettingsV2() = default;
  ~VKeyboardSettingsV2() override;
  VKeyboardSettingsV2(const VKeyboardSettingsV2&) = delete;
  VKeyboardSettingsV2& operator=(const VKeyboardSettingsV2&) = delete;

  // When the handle's version is above 0: takes version, switching flag and
  // sync and appends one entry per handle entry; otherwise changes nothing.
  void LoadFromHandle(Handle settings);
  using VObject::LoadFromHandle;
  void Append(VKeyboardInfo* info) { fList.push_back(info); }
  void Clear();

  SInt32 version = 2;
  SInt32 switchingEnabled = 1;
  SInt32 keyboardSync = -1;
  const std::vector<VKeyboardInfo*>& GetList() const { return fList; }

 private:
  std::vector<VKeyboardInfo*> fList;
};

// The older settings object the application may hand over (host call 591):
// version, switching flag and an owned list of VKeyboardInfo_old.
class VKeyboardSettings : public VObject {
 public:
  VKeyboardSettings() = default;
  ~VKeyboardSettings() override;
  VKeyboardSettings(const VKeyboardSettings&) = delete;
  VKeyboardSettings& operator=(const VKeyboardSettings&) = delete;

  SInt32 version = 2;
  SInt32 switchingEnabled = 1;
  std::vector<VKeyboardInfo_old*> list;
};

// One row of the built-in keyboard table.
struct BuiltInKeyboard {
  const char* dialectName;
  SInt32 dialect;
  const char* keyboardName;  // empty for the dialects without a keyboard
  SInt32 keyboardId;
  SInt16 mode;
};
// The 105 built-in rows in their fixed order.
const BuiltInKeyboard* BuiltInKeyboardTable(SInt32* count);

// The keyboard-settings handle (see the header comment).
constexpr SInt32 kKeyboardSettingsSize = 64;
constexpr SInt32 kKeyboardEntryUnits = 515;
constexpr SInt32 kKeyboardEntrySize = kKeyboardEntryUnits * 2;
struct KeyboardSettingsHeader {
  SInt32 version = -1;
  SInt32 switchingEnabled = 1;
  SInt32 keyboardSync = -1;
  SInt32 entryCount = 0;
  SInt32 entrySize = kKeyboardEntrySize;
  Handle entries = nullptr;
};
// A new zeroed 64-byte block holding the header; null when memory is short.
Handle NewKeyboardSettingsHandle(const KeyboardSettingsHeader& header);
KeyboardSettingsHeader ReadKeyboardSettingsHeader(Handle settings);
void WriteKeyboardSettingsHeader(Handle settings, const KeyboardSettingsHeader& header);
// Entry i (from 0) of an entries block written from / read into an info.
void WriteKeyboardEntry(UInt8* entry, const VKeyboardInfo& info);
VKeyboardInfo* ReadKeyboardEntry(const UInt8* entry);

class VKeyboardManager : public VObject {
 public:
  // Reads the current layout and its data; no settings yet.
  VKeyboardManager();
  ~VKeyboardManager() override;

  // The UTF-16 unit of a key event (kind keyDown, keyUp or autoKey) through
  // the layout in use; false when it does not translate.
  bool TranslateKey(const EventRecord& event, UniChar* out);
  // Builds the settings from the application's keyboard mapping, falling
  // back to the built-in table (written back) when it gives none.
  void LoadSettings();
  // Appends the built-in rows (making default settings first when there are
  // none); with save, hands the settings to the application to be written.
  void BuildDefaultSettings(bool save);
  // Makes the layout that the settings give the dialect current; true when
  // one was. Dialects the settings do not name follow the 'XDLC' script.
  bool SwitchForDialect(SInt32 dialect, bool force);

  VKeyboardSettingsV2* GetSettings() const { return fSettings; }
  SInt32 GetKeyboardSync() const { return fKeyboardSync; }
  SInt32 GetLastSwitchedDialect() const { return fLastDialect; }
  SInt16 GetLayoutInUse() const { return fLayoutId; }

 private:
  // Points the layout in use at identifier, reading its group and data.
  void UseLayout(SInt32 identifier);
  // Stores the dialect's script and layout and makes that script current.
  void FollowScript(SInt32 dialect, SInt16 forceBit);

  KeyboardLayoutRef fCurrentLayout = nullptr;
  SInt16 fInputScript = 0;
  SInt16 fLayoutId = 0;
  // The layout's key data: here the layout itself (every layout types
  // through the platform's table), null when it could not be found.
  KeyboardLayoutRef fKeyData = nullptr;
  UInt32 fDeadKeyState = 0;
  UniChar fBuffer[16] = {};
  SInt32 fKeyboardSync = -1;
  SInt32 fLastDialect = 0;
  VKeyboardSettingsV2* fSettings = nullptr;
};

class VIntlManagerRoot;
// TranslateKey of the root's keyboard manager; false without one.
bool TranslateKeyEventToUnicode(VIntlManagerRoot* root, const EventRecord& event, UniChar* out);
