// The decision steps of keyboard switching are kept as the application
// relies on them (which entry decides, what counts as switched, when the
// 'XDLC' script is followed instead); only their effect on the system's input
// is left to the platform layer, which records it.
#include "framework/system/VKeyboardManager.h"

#include <cstring>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/IntlDialects.h"
#include "framework/system/VEngine.h"
#include "framework/system/VIntlManagerRoot.h"
#include "framework/system/VIntlMgr.h"
#include "platform/Memory.h"
#include "platform/TextEncoding.h"

namespace {

// The columns are dialect name, dialect code, keyboard name, keyboard id and mapping mode. Rows
// with mode 1 are looked up by name, so their id is carried along but not used for the search.
// Rows with mode 0 name no keyboard; SwitchForDialect still treats them as a match, which keeps
// such a dialect from following the script.
const BuiltInKeyboard kBuiltInKeyboards[] = {
    {"DC_AFRIKAANS", 1078, "U.S.", 0, 1},
    {"DC_ALBANIAN", 1052, "", 0, 0},
    {"DC_ARABIC_SAUDI_ARABIA", 1025, "Arabic", -17920, 1},
    {"DC_ARABIC_IRAQ", 2049, "Arabic", -17920, 1},
    {"DC_ARABIC_EGYPT", 3073, "Arabic", -17920, 1},
    {"DC_ARABIC_LIBYA", 4097, "Arabic", -17920, 1},
    {"DC_ARABIC_ALGERIA", 5121, "Arabic", -17920, 1},
    {"DC_ARABIC_MOROCCO", 6145, "Arabic", -17920, 1},
    {"DC_ARABIC_TUNISIA", 7169, "Arabic", -17920, 1},
    {"DC_ARABIC_OMAN", 8193, "Arabic", -17920, 1},
    {"DC_ARABIC_YEMEN", 9217, "Arabic", -17920, 1},
    {"DC_ARABIC_SYRIA", 10241, "Arabic", -17920, 1},
    {"DC_ARABIC_JORDAN", 11265, "Arabic", -17920, 1},
    {"DC_ARABIC_LEBANON", 12289, "Arabic", -17920, 1},
    {"DC_ARABIC_KUWAIT", 13313, "Arabic", -17920, 1},
    {"DC_ARABIC_UAE", 14337, "Arabic", -17920, 1},
    {"DC_ARABIC_BAHRAIN", 15361, "Arabic", -17920, 1},
    {"DC_ARABIC_QATAR", 16385, "Arabic", -17920, 1},
    {"DC_BASQUE", 1069, "", 0, 0},
    {"DC_BELARUSIAN", 1059, "", 0, 0},
    {"DC_BULGARIAN", 1026, "Bulgarian", 19528, 1},
    {"DC_CATALAN", 1027, "", 0, 0},
    {"DC_CHINESE_TRADITIONAL", 1028, "TRADITIONAL CHINESE", 16896, 1},
    {"DC_CHINESE_SIMPLIFIED", 2052, "SIMPLIFIED CHINESE", 28672, 1},
    {"DC_CHINESE_HONGKONG", 3076, "TRADITIONAL CHINESE", 16896, 1},
    {"DC_CHINESE_SINGAPORE", 4100, "TRADITIONAL CHINESE", 16896, 1},
    {"DC_CROATIAN", 1050, "Croatian", -68, 1},
    {"DC_CZECH", 1029, "Czech", 30776, 1},
    {"DC_DANISH", 1030, "Danish", 9, 1},
    {"DC_DUTCH", 1043, "Dutch", 26, 1},
    {"DC_DUTCH_BELGIAN", 2067, "Dutch", 26, 1},
    {"DC_ENGLISH_US", 1033, "U.S.", 0, 1},
    {"DC_ENGLISH_UK", 2057, "British", 2, 1},
    {"DC_ENGLISH_AUSTRALIA", 3081, "Australian", 15, 1},
    {"DC_ENGLISH_CANADA", 4105, "U.S.", 0, 1},
    {"DC_ENGLISH_NEWZEALAND", 5129, "U.S.", 0, 1},
    {"DC_ENGLISH_EIRE", 6153, "U.S.", 0, 1},
    {"DC_ENGLISH_SOUTH_AFRICA", 7177, "U.S.", 0, 1},
    {"DC_ENGLISH_JAMAICA", 8201, "U.S.", 0, 1},
    {"DC_ENGLISH_CARIBBEAN", 9225, "U.S.", 0, 1},
    {"DC_ENGLISH_BELIZE", 10249, "U.S.", 0, 1},
    {"DC_ENGLISH_TRINIDAD", 11273, "U.S.", 0, 1},
    {"DC_ESTONIAN", 1061, "Estonian", 30764, 1},
    {"DC_FAEROESE", 1080, "Faroese", -47, 1},
    {"DC_FARSI", 1065, "Arabic", -17920, 1},
    {"DC_FINNISH", 1035, "Finnish", 17, 1},
    {"DC_FRENCH", 1036, "French", 1, 1},
    {"DC_FRENCH_BELGIAN", 2060, "Belgian", 6, 1},
    {"DC_FRENCH_CANADIAN", 3084, "French", 1, 1},
    {"DC_FRENCH_SWISS", 4108, "Swiss French", 19, 1},
    {"DC_FRENCH_LUXEMBOURG", 5132, "French", 1, 1},
    {"DC_GERMAN", 1031, "German", 3, 1},
    {"DC_GERMAN_SWISS", 2055, "Swiss German", 19, 1},
    {"DC_GERMAN_AUSTRIAN", 3079, "Austrian", 92, 1},
    {"DC_GERMAN_LUXEMBOURG", 4103, "German", 3, 1},
    {"DC_GERMAN_LIECHTENSTEIN", 5127, "German", 3, 1},
    {"DC_GREEK", 1032, "Greek", -18944, 1},
    {"DC_HEBREW", 1037, "Hebrew", -18432, 1},
    {"DC_HUNGARIAN", 1038, "Hungarian", 30763, 1},
    {"DC_ICELANDIC", 1039, "Icelandic", -21, 1},
    {"DC_INDONESIAN", 1057, "", 0, 0},
    {"DC_ITALIAN", 1040, "Italian - Pro", 223, 1},
    {"DC_ITALIAN_SWISS", 2064, "Italian - Pro", 223, 1},
    {"DC_JAPANESE", 1041, "KANA", 16384, 1},
    {"DC_KOREAN_WANSUNG", 1042, "KOREAN", 17408, 1},
    {"DC_KOREAN_JOHAB", 2066, "KOREAN", 17408, 1},
    {"DC_LATVIAN", 1062, "Latvian", 30765, 1},
    {"DC_LITHUANIAN", 1063, "Lithuanian", 30761, 1},
    {"DC_NORWEGIAN", 1044, "Norwegian", 12, 1},
    {"DC_NORWEGIAN_NYNORSK", 2068, "Norwegian Extended", -12, 1},
    {"DC_POLISH", 1045, "Polish", 30762, 1},
    {"DC_PORTUGUESE", 2070, "Portuguese", 10, 1},
    {"DC_PORTUGUESE_BRAZILIAN", 1046, "Brazilian", 71, 1},
    {"DC_ROMANIAN", 1048, "Romanian", -39, 1},
    {"DC_RUSSIAN", 1049, "Russian", 19456, 1},
    {"DC_SERBIAN_LATIN", 2074, "Serbian-Latin", -19521, 1},
    {"DC_SERBIAN_CYRILLIC", 3098, "Serbian", 19521, 1},
    {"DC_SLOVAK", 1051, "Slovak", 30777, 1},
    {"DC_SLOVENIAN", 1060, "Slovenian", -66, 1},
    {"DC_SPANISH_CASTILLAN", 1034, "Spanish", 8, 1},
    {"DC_SPANISH_MEXICAN", 2058, "Spanish", 8, 1},
    {"DC_SPANISH_MODERN", 3082, "Spanish", 8, 1},
    {"DC_SPANISH_GUATEMALA", 4106, "Spanish", 8, 1},
    {"DC_SPANISH_COSTA_RICA", 5130, "Spanish", 8, 1},
    {"DC_SPANISH_PANAMA", 6154, "Spanish", 8, 1},
    {"DC_SPANISH_DOMINICAN_REPUBLIC", 7178, "Spanish", 8, 1},
    {"DC_SPANISH_VENEZUELA", 8202, "Spanish", 8, 1},
    {"DC_SPANISH_COLOMBIA", 9226, "Spanish", 8, 1},
    {"DC_SPANISH_PERU", 10250, "Spanish", 8, 1},
    {"DC_SPANISH_ARGENTINA", 11274, "Spanish", 8, 1},
    {"DC_SPANISH_ECUADOR", 12298, "Spanish", 8, 1},
    {"DC_SPANISH_CHILE", 13322, "Spanish", 8, 1},
    {"DC_SPANISH_URUGUAY", 14346, "Spanish", 8, 1},
    {"DC_SPANISH_PARAGUAY", 15370, "Spanish", 8, 1},
    {"DC_SPANISH_BOLIVIA", 16394, "Spanish", 8, 1},
    {"DC_SPANISH_EL_SALVADOR", 17418, "Spanish", 8, 1},
    {"DC_SPANISH_HONDURAS", 18442, "Spanish", 8, 1},
    {"DC_SPANISH_NICARAGUA", 19466, "Spanish", 8, 1},
    {"DC_SPANISH_PUERTO_RICO", 20490, "Spanish", 8, 1},
    {"DC_SWEDISH", 1053, "Swedish", 224, 1},
    {"DC_SWEDISH_FINLAND", 2077, "Swedish", 224, 1},
    {"DC_THAI", 1054, "Thai", -26624, 1},
    {"DC_TURKISH", 1055, "Turkish", -24, 1},
    {"DC_UKRAINIAN", 1058, "Ukrainian", 19518, 1},
    {"DC_VIETNAMESE", 1066, "Vietnamese", -31232, 1},
};

constexpr SInt32 kNameUnits = 255;  // units 0-254, zero-terminated
// These positions count 16-bit units, so byte offsets are twice as large: id at 510, dialect at
// 514, dialect name at 518, mode at 1028, end at 1030. The two numbers take two units each. The id
// is not aligned to four bytes, which is why the fields are moved with memcpy.
constexpr SInt32 kIdUnit = 255;
constexpr SInt32 kDialectUnit = 257;
constexpr SInt32 kDialectNameUnit = 259;
constexpr SInt32 kModeUnit = 514;

// A UTF-8 name into units, zero-terminated, at most room - 1 units.
void PutName(UInt8* at, const std::string& name, SInt32 room) {
  // Sized for the larger use of this helper. Both name fields are 255 units long (514 - 259 for
  // the dialect name), so room must not exceed kNameUnits here or in GetName.
  UniChar units[kNameUnits] = {};
  SInt32 consumed = 0;
  SInt32 n = 0;
  DecodeUTF8(reinterpret_cast<const UInt8*>(name.data()), SInt32(name.size()), &consumed, units,
             room - 1, &n);
  std::memcpy(at, units, size_t(n) * 2);
  // At most room - 1 units were decoded, so at least one zero follows the name. Clearing the whole
  // remainder also removes what an earlier, longer name left: "U.S." takes 4 units and the other
  // 251 become zero.
  std::memset(at + n * 2, 0, size_t(room - n) * 2);
}

// Stops at the first zero unit or at room, so a field without a terminator is still read within
// its bounds.
std::string GetName(const UInt8* at, SInt32 room) {
  UniChar units[kNameUnits];
  std::memcpy(units, at, size_t(room) * 2);
  SInt32 n = 0;
  while (n < room && units[n] != 0) ++n;
  // Three bytes per unit are enough: a single unit needs at most three in UTF-8, and a surrogate
  // pair needs four for its two units. The string is cut to the written length afterwards.
  std::string out(size_t(n) * 3, '\0');
  SInt32 consumed = 0, written = 0;
  EncodeUTF8(units, n, &consumed, reinterpret_cast<UInt8*>(out.data()), SInt32(out.size()),
             &written);
  out.resize(size_t(written));
  return out;
}

// Asks the root's default manager, not Framework().intlMgr, and falls back to 1033 when the root
// or its manager is absent.
SInt32 DefaultDialect() {
  return Framework().intlRoot && Framework().intlRoot->GetDefaultManager()
             ? Framework().intlRoot->GetDefaultManager()->GetDialect()
             : 1033;
}

// The Unicode layouts' group is chosen by forcing script code 254.
constexpr SInt16 kForceUnicodeScript = 254;
// Combined with a layout's group before KeyScript, so group 7 is passed as 0x87. The code 254
// above already contains this bit.
constexpr SInt16 kForceScriptBit = 0x80;
// Equals 16384, the keyboard id in the Japanese row of the table. TranslateKey uses it whenever
// the input script is 1.
constexpr SInt32 kJapaneseInputLayout = 0x4000;

}  // namespace

// The count pointer must not be null. The rows are static data, so callers must not free them.
const BuiltInKeyboard* BuiltInKeyboardTable(SInt32* count) {
  *count = SInt32(sizeof kBuiltInKeyboards / sizeof kBuiltInKeyboards[0]);
  return kBuiltInKeyboards;
}

// ---- Settings.

VKeyboardInfo::VKeyboardInfo(const std::string& keyboardName_, SInt32 keyboardId_, SInt32 dialect_,
                             const std::string& dialectName_, SInt16 mode_)
    : keyboardName(keyboardName_),
      keyboardId(keyboardId_),
      dialect(dialect_),
      dialectName(dialectName_),
      mode(mode_) {}

// The layout pointer is not released here; an entry merely refers to it.
VKeyboardInfo::~VKeyboardInfo() = default;

VKeyboardSettingsV2::~VKeyboardSettingsV2() { Clear(); }

// Deletes the entries, so pointers taken from GetList before this call no longer hold. Emptying
// the vector keeps the destructor from deleting them a second time.
void VKeyboardSettingsV2::Clear() {
  for (VKeyboardInfo* info : fList) delete info;
  fList.clear();
}

// Appends to whatever the list already holds; a caller wanting a replacement clears it first. The
// entries handle is read but not disposed of.
void VKeyboardSettingsV2::LoadFromHandle(Handle settings) {
  const KeyboardSettingsHeader h = ReadKeyboardSettingsHeader(settings);
  // A null or undersized handle reads as the default header with version -1, so it ends here too.
  if (h.version <= 0) return;
  version = h.version;
  switchingEnabled = h.switchingEnabled;
  keyboardSync = h.keyboardSync;
  // The flags above are kept even when the entries are unusable. The entry size may exceed the
  // known 1,030 bytes, in which case the loop steps over the extra tail, but it may not be
  // smaller.
  if (!h.entries || h.entrySize < kKeyboardEntrySize || h.entryCount <= 0) return;
  // Only entries the block really holds are read.
  const SInt64 held = GetHandleSize(h.entries) / h.entrySize;
  // A count of 3 with a block of 2,500 bytes gives 2500 / 1030 = 2 whole entries, so two are read.
  const SInt64 n = std::min<SInt64>(h.entryCount, held);
  for (SInt64 i = 0; i < n; ++i)
    Append(ReadKeyboardEntry(reinterpret_cast<const UInt8*>(*h.entries) + i * h.entrySize));
}

VKeyboardSettings::~VKeyboardSettings() {
  for (VKeyboardInfo_old* info : list) delete info;
}

// The caller owns the new block. The entries handle is stored as a pointer, so the entries
// themselves are shared with the header passed in, not copied.
Handle NewKeyboardSettingsHandle(const KeyboardSettingsHeader& header) {
  Handle h = NewHandleClear(kKeyboardSettingsSize);
  if (h) WriteKeyboardSettingsHeader(h, header);
  return h;
}

// A null or short block yields the defaults, whose version of -1 callers treat as no settings
// given.
KeyboardSettingsHeader ReadKeyboardSettingsHeader(Handle settings) {
  KeyboardSettingsHeader h;
  if (!settings || GetHandleSize(settings) < kKeyboardSettingsSize) return h;
  const char* p = *settings;
  std::memcpy(&h.version, p, 4);
  std::memcpy(&h.switchingEnabled, p + 4, 4);
  std::memcpy(&h.keyboardSync, p + 8, 4);
  std::memcpy(&h.entryCount, p + 12, 4);
  std::memcpy(&h.entrySize, p + 16, 4);
  // The handle sits at byte 20, which an eight-byte pointer could not use as an aligned address,
  // so it is copied bytewise.
  std::memcpy(&h.entries, p + 20, sizeof(Handle));
  return h;
}

// Must use the same offsets as the reader above. A null or short block is left untouched, and the
// caller is not told.
void WriteKeyboardSettingsHeader(Handle settings, const KeyboardSettingsHeader& h) {
  if (!settings || GetHandleSize(settings) < kKeyboardSettingsSize) return;
  char* p = *settings;
  std::memcpy(p, &h.version, 4);
  std::memcpy(p + 4, &h.switchingEnabled, 4);
  std::memcpy(p + 8, &h.keyboardSync, 4);
  std::memcpy(p + 12, &h.entryCount, 4);
  std::memcpy(p + 16, &h.entrySize, 4);
  std::memcpy(p + 20, &h.entries, sizeof(Handle));
}

// The entry needs 1,030 writable bytes, and the fields cover all of them, so the buffer does not
// have to be cleared first. The layout found for the info is not stored.
void WriteKeyboardEntry(UInt8* entry, const VKeyboardInfo& info) {
  PutName(entry, info.keyboardName, kNameUnits);
  std::memcpy(entry + kIdUnit * 2, &info.keyboardId, 4);
  std::memcpy(entry + kDialectUnit * 2, &info.dialect, 4);
  PutName(entry + kDialectNameUnit * 2, info.dialectName, kModeUnit - kDialectNameUnit);
  const UInt16 mode = UInt16(info.mode);
  std::memcpy(entry + kModeUnit * 2, &mode, 2);
}

// The caller owns the result. Its layout is null, so the first switch to this dialect looks it up.
VKeyboardInfo* ReadKeyboardEntry(const UInt8* entry) {
  SInt32 id, dialect;
  UInt16 mode;
  std::memcpy(&id, entry + kIdUnit * 2, 4);
  std::memcpy(&dialect, entry + kDialectUnit * 2, 4);
  std::memcpy(&mode, entry + kModeUnit * 2, 2);
  return new VKeyboardInfo(GetName(entry, kNameUnits), id, dialect,
                           GetName(entry + kDialectNameUnit * 2, kModeUnit - kDialectNameUnit),
                           SInt16(mode));
}

// ---- The manager.

VKeyboardManager::VKeyboardManager() {
  KLGetCurrentKeyboardLayout(&fCurrentLayout);
  // The script has to be known first, because the layout identifier is read from that script's own
  // variables.
  fInputScript = GetTextServiceInputScript();
  fLayoutId = SInt16(GetScriptVariable(fInputScript, smScriptKeys));
  KeyboardLayoutRef layout = nullptr;
  // On failure the identifier stays but the data is null, which makes TranslateKey look the layout
  // up again.
  fKeyData = KLGetKeyboardLayoutWithIdentifier(fLayoutId, &layout) == noErr ? layout : nullptr;
}

// The settings are the one thing owned here; the layout pointers are not freed.
VKeyboardManager::~VKeyboardManager() { delete fSettings; }

// Records the identifier even when no layout is found. A null fKeyData then marks the failure and
// causes another attempt at the next key.
void VKeyboardManager::UseLayout(SInt32 identifier) {
  KeyboardLayoutRef layout = nullptr;
  fKeyData = KLGetKeyboardLayoutWithIdentifier(identifier, &layout) == noErr ? layout : nullptr;
  fLayoutId = SInt16(identifier);
}

// Writes out only on success. The layout in use is refreshed from the system on each accepted
// event, which is how a change made by SwitchForDialect reaches typing.
bool VKeyboardManager::TranslateKey(const EventRecord& event, UniChar* out) {
  // The top bit is ignored in the comparison. These two messages are turned away only without
  // modifiers, and before the script, layout or dead-key state is touched.
  const UInt32 message = event.message & 0x7FFFFFFF;
  if ((message == 0x5C || message == 0xB4) && event.modifiers == 0) return false;
  if (event.what != keyDown && event.what != keyUp && event.what != autoKey) return false;
  fInputScript = GetTextServiceInputScript();
  KeyboardLayoutRef current = nullptr;
  KLGetCurrentKeyboardLayout(&current);
  // With no current layout the identifier is 0. Script 1 overrides whatever layout was reported.
  SInt32 identifier = current ? current->identifier : 0;
  if (fInputScript == 1) identifier = kJapaneseInputLayout;
  // Looks the layout up when the identifier changed or the last attempt failed; otherwise the
  // earlier result serves again.
  if (identifier != fLayoutId || !fKeyData) UseLayout(identifier);
  if (!fKeyData) return false;
  // The key code is the second byte of the message and the modifiers are the high byte of their
  // word, so the two combine without overlap: message 0x0E65 with modifiers 0x0200 gives 0x020E.
  const UInt16 keyCode = UInt16((event.message >> 8) & 0xFF);
  const UInt16 modifiers = UInt16(event.modifiers & 0xFF00);
  // The dead-key state lives in the manager because an accent key and the letter it modifies
  // arrive as separate events.
  const UInt32 ch = KeyTranslate(nullptr, UInt16(keyCode | modifiers), &fDeadKeyState);
  // A zero low byte means no character came out, as when a dead key waits for its letter.
  if ((ch & 0xFF) == 0) return false;
  // KeyTranslate delivers a Mac Roman byte, so 0x8E becomes 0x00E9.
  fBuffer[0] = MacRomanToUnicode(UInt8(ch & 0xFF));
  *out = fBuffer[0];
  return true;
}

// Does not clear the list, so existing entries stay ahead of the built-in rows and win in
// SwitchForDialect, which takes the first match.
void VKeyboardManager::BuildDefaultSettings(bool save) {
  if (!fSettings) fSettings = new VKeyboardSettingsV2;
  SInt32 count = 0;
  const BuiltInKeyboard* table = BuiltInKeyboardTable(&count);
  for (SInt32 i = 0; i < count; ++i) {
    const BuiltInKeyboard& row = table[i];
    // The constructor wants the keyboard name first, whereas the row starts with the dialect name.
    fSettings->Append(new VKeyboardInfo(row.keyboardName, row.keyboardId, row.dialect,
                                        row.dialectName, row.mode));
  }
  // The engine receives the live settings object, which this manager goes on using and later
  // deletes.
  if (save && Framework().engine) Framework().engine->SaveKeyboardSettings(fSettings);
}

// Discards the previous settings together with the layouts cached in their entries.
void VKeyboardManager::LoadSettings() {
  delete fSettings;
  // Created before the early returns, so after this call the settings exist even without an engine
  // or a mapping. Their list is then empty, and SwitchForDialect follows the script.
  fSettings = new VKeyboardSettingsV2;
  if (!Framework().engine) return;
  SInt16 error = 0;
  void* mapping = Framework().engine->ReadKeyboardMapping(&error);
  if (error != 0) {
    // The older form: a settings object the application made.
    auto* old = static_cast<VKeyboardSettings*>(Framework().engine->NewKeyboardSettings());
    if (!old) return;
    fSettings->version = old->version;
    fSettings->switchingEnabled = old->switchingEnabled;
    fSettings->Clear();
    // The entries are copied because the old object owns its own and is deleted below. The older
    // form carries no sync value, so fKeyboardSync is not changed on this path.
    for (const VKeyboardInfo_old* info : old->list)
      fSettings->Append(new VKeyboardInfo(info->keyboardName, info->keyboardId, info->dialect,
                                          info->dialectName, info->mode));
    if (fSettings->GetList().empty()) BuildDefaultSettings(true);
    delete old;
    return;
  }
  if (!mapping) return;
  Handle settings = static_cast<Handle>(mapping);
  fSettings->LoadFromHandle(settings);
  // A version of 0 or less makes LoadFromHandle take nothing, so the list is empty and the
  // built-in rows fill it. A valid header without usable entries ends the same way, but keeps its
  // flags.
  if (fSettings->GetList().empty() || ReadKeyboardSettingsHeader(settings).version == -1)
    BuildDefaultSettings(true);
  fKeyboardSync = fSettings->keyboardSync;
  // Comes last because settings is the same pointer as mapping and is still read above.
  Framework().engine->DisposeKeyboardMapping(mapping);
}

void VKeyboardManager::FollowScript(SInt32 dialect, SInt16 forceBit) {
  // The current script and its layout serve as starting values, since the results of the two
  // dialect lookups below are not checked.
  SInt16 script = SInt16(GetScriptVariable(0, smKeyScript));
  SInt16 layout = SInt16(GetScriptVariable(script, smScriptKeys));
  GetKeyboardForDialect(dialect, &layout);
  GetScriptForDialect(dialect, &script);
  SetScriptVariable(script, smScriptKeys, layout);
  // -2 stands for the current script. Both variables are set before KeyScript, so the layout is
  // already stored when the script becomes active.
  SetScriptVariable(-2, smScriptKeys, layout);
  KeyScript(SInt16(script | forceBit));
}

// True means this call made a layout current. A repeated dialect without force returns false even
// if its layout is still in place.
bool VKeyboardManager::SwitchForDialect(SInt32 dialect, bool force) {
  if (!fSettings || fSettings->switchingEnabled == 0) return false;
  // -2 is replaced at once by the default dialect, so that code is what fLastDialect remembers. 0
  // is handled differently: it searches with the default dialect but is remembered as 0. As
  // fLastDialect starts at 0, an unforced first call with 0 does nothing.
  if (dialect == -2) dialect = DefaultDialect();
  bool decided = false;
  bool switched = false;
  if (dialect != fLastDialect || force) {
    const SInt32 sought = dialect == 0 ? DefaultDialect() : dialect;
    for (VKeyboardInfo* info : fSettings->GetList()) {
      if (info->dialect != sought) continue;
      // A found layout is kept in the entry for later calls; a failed search is not remembered and
      // runs again. Mode 0 runs neither search, so the preset error leaves the layout null.
      if (!info->layout) {
        KeyboardLayoutRef found = nullptr;
        OSStatus err = kKLLayoutNotFoundErr;
        if (info->mode == kKeyboardMapByName)
          err = KLGetKeyboardLayoutWithName(info->keyboardName, &found);
        else if (info->mode == kKeyboardMapById)
          err = KLGetKeyboardLayoutWithIdentifier(info->keyboardId, &found);
        if (err == noErr) info->layout = found;
      }
      if (info->layout) {
        SInt16 script = SInt16(GetScriptVariable(0, smKeyScript));
        SInt16 layoutId = SInt16(info->layout->identifier);
        // Uses dialect, not sought, so a request for 0 reaches these lookups as 0.
        GetKeyboardForDialect(dialect, &layoutId);
        GetScriptForDialect(dialect, &script);
        SetScriptVariable(script, smScriptKeys, layoutId);
        SetScriptVariable(-2, smScriptKeys, layoutId);
        if (info->layout->group == kKeyboardUnicodeGroup) {
          // The layout is set on both sides of KeyScript, because changing the script can select a
          // layout of its own; the second call makes this one final.
          KLSetCurrentKeyboardLayout(info->layout);
          KeyScript(kForceUnicodeScript);
          KLSetCurrentKeyboardLayout(info->layout);
        } else {
          KeyScript(SInt16(info->layout->group | kForceScriptBit));
          KLSetCurrentKeyboardLayout(info->layout);
        }
        switched = true;
      }
      // Reached even when the entry gave no layout. For Albanian (1052, mode 0) the dialect is
      // remembered and decided is set, so the script is not followed and the result is false.
      fLastDialect = dialect;
      decided = true;
      break;
    }
  }
  // Runs for a dialect no entry names. It requires a changed dialect even under force, so forcing
  // the same unlisted dialect twice follows the script once.
  if (!decided && !switched && dialect != fLastDialect) {
    FollowScript(dialect, 0);
    fLastDialect = dialect;
  }
  return switched;
}

// Returns false for a null root or one without a keyboard manager, leaving out unwritten.
bool TranslateKeyEventToUnicode(VIntlManagerRoot* root, const EventRecord& event, UniChar* out) {
  VKeyboardManager* keyboards = root ? root->GetKeyboardManager() : nullptr;
  return keyboards && keyboards->TranslateKey(event, out);
}
