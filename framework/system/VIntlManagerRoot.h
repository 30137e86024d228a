// VIntlManagerRoot: the international layer's one root while the framework
// runs. It keeps one manager per dialect asked for (VIntlMgr), one set of
// conversion tables per converter number (VIntlConverterData), the current
// manager, and composes UTF-16 text.
//
// Every getter hands the caller one reference, which the caller releases;
// the root keeps its own until TermIntlManager deletes it. A dialect of 0 or
// below is kept under 0. Managers whose tables are missing are initialised
// again with the default manager's dialect (the default manager itself with
// 1033), so a manager always answers.
#pragma once

#include <map>

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

class VIntlMgr;
class VIntlConverterData;
class VKeyboardManager;
struct BuiltInKeyboard;

class VIntlManagerRoot : public VObject {
 public:
  static constexpr SInt32 kConverterCount = 17;

  VIntlManagerRoot();
  ~VIntlManagerRoot() override;

  // The manager of the dialect, made on first use; one reference for the caller.
  VIntlMgr* GetManager(SInt32 dialect);
  // Makes the dialect's manager current and lets the keyboard follow it.
  // Answers whether a keyboard layout of the settings was made current.
  bool SetCurrentDialect(SInt32 dialect, bool force);
  // The current manager with one reference, or null.
  VIntlMgr* GetCurrentManager();
  // The tables of a converter number, loaded on first use; one reference for
  // the caller; null for -1 and numbers above 16.
  VIntlConverterData* GetConverter(SInt32 number);
  // For plug-ins: byte 0 the loaded-from-file flag, then at 2, 6, 10 and 14
  // the addresses of the Mac to UTF-16, UTF-16 to Mac, UTF-16 to Windows
  // and Windows to UTF-16 tables (low 32 bits on this platform). Keeps the
  // reference it takes; false when there is no converter.
  bool GetConverterTables(SInt32 number, UInt8 record[18]);
  // Drops one reference of a filled converter slot (the slot keeps its pointer).
  void ReleaseConverter(SInt32 number);
  // Rewrites byteLength bytes of UTF-16 in composed form; the new byte
  // length, or the old one when the conversion cannot be made.
  SInt32 ComposeUnicode(UniChar* buffer, SInt32 byteLength);
  // The same over a block, resized when the length changed.
  SInt32 ComposeUnicodeBlock(Handle block, SInt32 byteSize);
  // Called once the application is bound: loads the keyboard settings, then
  // the current dialect becomes the system's (0).
  void StartKeyboards();
  VKeyboardManager* GetKeyboardManager() const { return fKeyboards; }
  // The built-in keyboard table: its rows and their count.
  void GetBuiltInKeyboardTable(const BuiltInKeyboard** table, SInt32* count) const;

  // Called by InitIntlManager: the default manager, initialised with the
  // forced dialect (or the system's), kept under 0.
  VIntlMgr* MakeDefaultManager(SInt32 forcedDialect);
  VIntlMgr* GetDefaultManager() const { return fDefault; }
  // The dialect the keyboard-mapping file forces (the one the framework
  // started with), -1 when none is forced. Text objects made while one is
  // forced leave the keyboard alone.
  SInt32 GetForcedDialect() const { return fForcedDialect; }

 private:
  std::map<SInt32, VIntlMgr*> fManagers;
  VIntlMgr* fDefault = nullptr;
  VIntlMgr* fCurrent = nullptr;
  VIntlConverterData* fConverters[kConverterCount] = {};
  VKeyboardManager* fKeyboards = nullptr;
  SInt32 fForcedDialect = -1;
};
