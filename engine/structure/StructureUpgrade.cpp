/*
 * Brings a structure of an older format up to date. UpgradeStructure asks for consent, moves the
 * information resource, converts settings, menu items and users, and writes the new format number
 * last, so a step that fails before then leaves the old number in place. The flag, layout and
 * choice-list functions are separate entry points which UpgradeStructure does not call. The steps
 * share the current resource file and the current pseudo-resource file, so a step that switches
 * the latter puts it back.
 */
#include "engine/structure/StructureUpgrade.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/data/DataResources.h"
#include "engine/structure/MenuBarLoading.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ServerPublication.h"
#include "engine/structure/StructureDataPairing.h"
#include "engine/structure/StructureKeys.h"
#include "engine/structure/StructureObjects.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/system/PreferenceRecords.h"
#include "framework/system/StringLists.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "shell/ApplicationGlobals.h"
#include "shell/InitApplication.h"
#include "shell/ServerSettings.h"

namespace {

constexpr SInt16 kOpeningTexts = 400;
constexpr SInt16 kChangeTexts = 1012;
// Item i of a menu starts at 24 + 86 * i, so item 2 starts at 196. The two offsets below count
// from the start of the item, whose first byte is the length of its text.
constexpr SInt32 kMenuItemsAt = 24;
constexpr SInt32 kMenuItemSize = 86;
constexpr SInt32 kMenuItemNumberAt = 74;
constexpr SInt32 kMenuItemFlagsAt = 65;
// A users resource is scrambled only when it is larger than this, 32767 bytes; one of exactly this
// size is left as it is.
constexpr SInt32 kLargestPlainUsers = 0x7FFF;

// Returns a copy, which stays valid when the handle is later moved, released or disposed. A null
// or emptied handle gives an empty vector.
std::vector<UInt8> BytesOf(Handle h) {
  if (!h || !*h) return {};
  return std::vector<UInt8>(*h, *h + GetHandleSize(h));
}

// A length byte that promises more than the handle holds is cut to what is there: 4 bytes with a
// length byte of 10 give 3 characters.
std::string PascalText(Handle h) {
  const std::vector<UInt8> b = BytesOf(h);
  if (b.empty()) return {};
  const size_t n = b[0] < b.size() ? b[0] : b.size() - 1;
  return std::string(reinterpret_cast<const char*>(b.data() + 1), n);
}

// A word that does not fit whole reads as 0, so a short record acts as if it were padded with
// zeros.
SInt16 WordAt(const std::vector<UInt8>& b, size_t at) {
  return at + 2 <= b.size() ? SInt16(platform::ReadBE16(&b[at])) : 0;
}

UInt32 Clamp(UInt32 v, UInt32 lo, UInt32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// Runs f on every item record of every menu; a menu f changed is saved.
template <typename F>
void ForEachMenuItem(F f) {
  std::vector<Handle> menus;
  std::vector<SInt16> ids;
  const SInt32 count = CountPseudoResources(kMenuResourceType, true);
  ListPseudoResources(kMenuResourceType, count, &menus, &ids, nullptr);
  for (Handle menu : menus) {
    if (!menu || !*menu) continue;
    const SInt64 size = GetHandleSize(menu);
    // This pointer serves the whole item loop and is good only while the block stays put. So f
    // must edit the record in place and do nothing that could move or resize the menu, and saving
    // waits until the loop is over.
    UInt8* p = reinterpret_cast<UInt8*>(*menu);
    if (size < 2) continue;
    const SInt16 items = SInt16(platform::ReadBE16(p));
    bool changed = false;
    for (SInt32 i = 0; i < items; ++i) {
      const SInt64 at = kMenuItemsAt + SInt64(i) * kMenuItemSize;
      // The count comes from the stored data and is not relied on. A negative one runs no pass,
      // and one that is too large stops at the first record that does not fit: a 110-byte menu has
      // room for item 0 only.
      if (at + kMenuItemSize > size) break;
      // The |= calls f for every item. A short-circuiting || would skip the remaining items after
      // the first change.
      changed |= f(p + at);
    }
    if (changed) IgnoreError(SaveStructureObject(menu, false), "the bar stays as it was on disk");
  }
}

// ":131,n" with n above 18 gets the numbers the later versions gave those
// items.
bool RenumberReference(UInt8* item) {
  const size_t length = item[0] < 63 ? item[0] : 63;
  const std::string text(reinterpret_cast<const char*>(item + 1), length);
  if (text.size() < 2 || text[0] != ':') return false;
  const size_t comma = text.find(',', 1);
  if (comma == std::string::npos) return false;
  const std::string list = text.substr(1, comma - 1);
  const std::string number = text.substr(comma + 1);
  // At most five digits get through, so std::stol cannot throw and n is at most 99999.
  if (list != "131" || number.empty() ||
      number.find_first_not_of("0123456789") != std::string::npos || number.size() > 5)
    return false;
  const long n = std::stol(number);
  if (n <= 18) return false;
  // Numbers 19 to 24 move up by one and larger ones by two: 20 becomes 21 and 30 becomes 32. The
  // shift is not repeatable, since a second pass would turn that 21 into 22. The text may grow by
  // a digit, as 99 becomes 101, but it stays far below the 63 characters read above.
  const std::string renamed = ":131," + std::to_string(n <= 24 ? n + 1 : n + 2);
  item[0] = UInt8(renamed.size());
  std::memcpy(item + 1, renamed.data(), renamed.size());
  return true;
}

// Clears `bits` of every item's flag byte once per structure, remembered in
// the byte preference (type, -2).
void ClearMenuFlagsOnce(ResType done, UInt8 bits) {
  // A marker other than 0 means the pass has been made. Flags set since then must survive, so
  // nothing is touched.
  if (ReadPrefByte(done, -2, 0) != 0) return;
  ForEachMenuItem([bits](UInt8* item) {
    const UInt8 before = item[kMenuItemFlagsAt];
    item[kMenuItemFlagsAt] = UInt8(before & ~bits);
    // Reports a change only if one of the bits was set, so menus without them are not saved again.
    return item[kMenuItemFlagsAt] != before;
  });
  IgnoreError(WritePrefByte(done, -2, 1), "the fix runs again next time, to the same effect");
  if (CurPseudoResFile() > 0) UpdatePseudoResFile(CurPseudoResFile());
}

}  // namespace

bool ConfirmStructureChange(const std::string& message, const char* setting) {
  // Both conditions are needed: the resource alone, or service mode alone, still leads to the
  // question.
  if (shell::ApplicationHoldsResource('TRUC', 128) && shell::AppGlobals().serviceMode) {
    platform::Logf(platform::LogLevel::kInfo, "ConvertConfirm: %s -> accepted (a service)",
                   message.c_str());
    return true;
  }
  // The setting does not answer the question. It only decides whether the question is marked as
  // destroying data, and the responder still gives the answer. A setting that is not present
  // counts as "no".
  const bool allowed = shell::ServerSettingOr(setting, "no") == "yes";
  platform::Question q;
  q.kind = platform::QuestionKind::kModalDialog;
  q.label = "confirm";
  q.source = "ConvertConfirm";
  q.texts = {message};
  q.defaultItem = 1;
  q.cancelItem = 2;
  // Older versions cannot open the structure afterwards: nobody's default.
  q.destroysData = !allowed;
  const platform::Answer answer = platform::Ask(q);
  // Only item 1 accepts; a cancel or any other item is a refusal.
  const bool accepted = !platform::IsCancelAnswer(q, answer) && answer.item == q.defaultItem;
  if (!accepted && !allowed)
    platform::Logf(platform::LogLevel::kWarning, "set %s = yes in the server's settings to accept",
                   setting);
  return accepted;
}

bool CheckStructureUpgrade(Handle structurePrefs, bool /*flag*/) {
  // The size must be greater than the offset, not equal to it, for the format byte to exist. The
  // null tests come first because the size is taken from the handle.
  if (!structurePrefs || !*structurePrefs || GetHandleSize(structurePrefs) <= kPrFormatVersion)
    return false;
  const UInt8 format = UInt8((*structurePrefs)[kPrFormatVersion]);
  if (format < kOldestUpgradedFormat || format > kNewestUpgradedFormat) return false;
  shell::ShowApplicationNote(kOpeningTexts, 12);
  shell::ShowApplicationNote(kOpeningTexts, 14);
  return ConfirmStructureChange(shell::ApplicationStringText(kChangeTexts, 2));
}

void UpgradeInfoResource() {
  AUseRsrcFile use(2);
  if (use.RefNum() == -1) return;
  // Get1Resource looks in the current resource file only, so a resource of the same type and id in
  // another open file cannot start the move.
  Handle current = Get1Resource('INQ7', 1);
  Handle old = Get1Resource('INQ7', 0);
  if (!current || !old || GetHandleSize(current) < 2 || GetHandleSize(old) < 2) return;
  if (platform::ReadBE16(*current) != 6 || platform::ReadBE16(*old) != 5) return;
  // 'INQ7' 1 stays in the resource file, which goes on owning its handle. The structure therefore
  // gets a new handle filled from this copy.
  const std::vector<UInt8> bytes = BytesOf(current);
  // RemoveResource takes the entry out of the map but does not free the memory, so the handle is
  // disposed afterwards and never before.
  RemoveResource(old);
  DisposeHandle(old);
  UpdateResFile(use.RefNum());
  // The structure's own 'INQ7' 0 has to go first, or the new one would be added beside it under
  // the same id.
  RemovePseudoResourceById('INQ7', 0, true);
  Handle info = NewHandle(Size(bytes.size()));
  if (!info) return;
  std::memcpy(*info, bytes.data(), bytes.size());
  AddPseudoResource(info, 'INQ7', 0);
  if (PseudoResError() == noErr)
    IgnoreError(SaveStructureObject(info, false), "the old information stays readable");
}

// Works in three stages: the old resource file's settings, the menu items, then the users. Failed
// preference writes are passed over because defaults stand in for them; only an error in saving
// the users reaches the caller.
OSErr UpgradeStructureSettings() {
  {
    AUseRsrcFile use(2);
    const SInt16 rsr = use.RefNum();
    if (rsr != -1) {
      if (Handle key = Get1Resource('WEDD', 0)) {
        // The old resource is removed only after its value has been stored in the new place, so a
        // failed write loses nothing.
        if (WritePairingKey(PascalText(key)) == noErr) {
          RemoveResource(key);
          DisposeHandle(key);
        }
      }
      if (Handle path = Get1Resource('STR ', 13000)) {
        if (WriteStoredDataPath(PascalText(path)) == noErr) {
          RemoveResource(path);
          DisposeHandle(path);
        }
      }
    }
    // GetResource searches all open resource files, so this record may come from outside the
    // structure's file. That is why it is only released here; the structure's own copy is removed
    // further down.
    if (Handle cust = GetResource('CUST', 0)) {
      const std::vector<UInt8> c = BytesOf(cust);
      IgnoreError(WritePrefByte('PRPG', -1, UInt8(WordAt(c, 70))), "defaults serve");
      // Only the exact words 2, -1, -1, 1, 1 at offsets 26 to 34 store 0 in 'SHCW'; any other
      // combination stores 1.
      const bool oldDisplay = WordAt(c, 26) == 2 && WordAt(c, 28) == -1 && WordAt(c, 30) == -1 &&
                              WordAt(c, 32) == 1 && WordAt(c, 34) == 1;
      IgnoreError(WritePrefByte('SHCW', -1, oldDisplay ? 0 : 1), "defaults serve");
      IgnoreError(WritePrefWord('DICS', -1, WordAt(c, 54)), "defaults serve");
      IgnoreError(WritePrefWord('SHDT', 1, WordAt(c, 62)), "defaults serve");
      UInt8 keys[12];
      for (int i = 0; i < 6; ++i) platform::WriteBE16(keys + 2 * i, UInt16(WordAt(c, 6 + 2 * i)));
      IgnoreError(WritePrefResource('KEYS', -1, keys, sizeof keys, true), "defaults serve");
      ReleaseResource(cust);
    }
    // With loading off, GetResource finds the entry without reading its data. It must be turned on
    // again before the next real read, which would otherwise get an empty handle.
    SetResLoad(false);
    const bool hasInt4 = GetResource('INT4', 0) != nullptr;
    SetResLoad(true);
    if (hasInt4) {
      const ApplicationPreferenceRecord* app = ApplicationPreferences();
      UInt8 zero[4];
      platform::WriteBE16(zero, UInt16(app ? app->zeroDigits[0] : 48));
      platform::WriteBE16(zero + 2, UInt16(app ? app->zeroDigits[1] : 0));
      IgnoreError(WritePrefResource('ZRNT', 1, zero, sizeof zero, false), "defaults serve");
    }
    const SInt16 toolBar = ReadPrefWord('TBar', 128, 1);
    IgnoreError(WritePrefWord('TBar', -128, toolBar), "defaults serve");
    IgnoreError(WritePrefWord('TBa2', -128, toolBar), "defaults serve");
    IgnoreError(WritePrefLong('wsla', -1, 1), "defaults serve");
    IgnoreError(WritePrefLong('wsla', -101, 1), "defaults serve");
    IgnoreError(WritePrefLong('FEc3', -1, 1), "defaults serve");
    // Unsigned: a cache of 3 GB is above the largest, not below the smallest.
    const UInt32 cache = Clamp(UInt32(ReadPrefLong('mem!', -2, 104857600)), 16777216, 2097152000);
    const UInt32 least = Clamp(UInt32(ReadPrefLong('mem!', -3, 16777216)), 4194304, 1073741824);
    IgnoreError(WritePrefLong('mem!', -8, 1), "defaults serve");
    IgnoreError(WritePrefLong('mem!', -5, 134217728), "defaults serve");
    IgnoreError(WritePrefLong('mem!', -6, 50), "defaults serve");
    // Both upper bounds are below 2147483647, so the casts back to a signed long lose nothing.
    IgnoreError(WritePrefLong('mem!', -2, SInt32(cache)), "defaults serve");
    IgnoreError(WritePrefLong('mem!', -3, SInt32(least)), "defaults serve");
    if (rsr != -1) {
      if (Handle box = Get1Resource('BBOX', 0)) {
        const std::vector<UInt8> b = BytesOf(box);
        // One byte other than 0 is enough for the notice, which is shown once. The resource is
        // removed either way.
        for (UInt8 byte : b)
          if (byte != 0) {
            shell::ShowApplicationNote(kChangeTexts, 26);
            break;
          }
        RemoveResource(box);
        DisposeHandle(box);
      }
      SetResLoad(false);
      // Get1Resource keeps the removal to the structure's own file, even if the record read above
      // came from another.
      for (const ResType type : {ResType('CUST'), ResType('INT4')})
        if (Handle h = Get1Resource(type, 0)) {
          RemoveResource(h);
          DisposeHandle(h);
        }
      SetResLoad(true);
      UpdateResFile(rsr);
    }
  }
  UpgradeMenuItemReferences();
  IgnoreError(WriteDefaultAddressList('ALDN', -1, true), "the components take every address");

  OSErr result = noErr;
  CPseudoResFile* base = GetBaseFile();
  const SInt16 saved = CurPseudoResFile();
  SInt16 structure = saved;
  // Looks for the base file's reference number by trying each one in turn. If none matches, the
  // file that is current now serves.
  for (SInt16 ref = 1; base && ref < NextPseudoResRefNum(); ++ref)
    if (FindPseudoResFile(ref) == base) structure = ref;
  if (structure > 0) UsePseudoResFile(structure);
  for (SInt16 id : {0, 1}) {
    Handle users = Get1PseudoResource('PAQ7', id);
    if (!users || GetHandleSize(users) <= kLargestPlainUsers) continue;
    ScrambleBytes(*users, SInt32(GetHandleSize(users)), structurekeys::kUsersResourceKey);
    // Written before it is let go: a detached handle's changes are lost.
    if (const OSErr err = SaveStructureObject(users, true); err != noErr && result == noErr)
      result = err;
    DetachPseudoResource(users);
    DisposeHandle(users);
  }
  if (structure > 0) UpdatePseudoResFile(structure);
  if (saved > 0) UsePseudoResFile(saved);
  IgnoreError(FlushVolumes(), "what was written stays written");
  return result;
}

void UpgradeMenuItemReferences() {
  ForEachMenuItem([](UInt8* item) {
    bool changed = RenumberReference(item);
    // The two repairs are independent, so an item that is no reference still loses a negative
    // number: 0xFFFE is -2 and becomes 0.
    if (SInt16(platform::ReadBE16(item + kMenuItemNumberAt)) < 0) {
      platform::WriteBE16(item + kMenuItemNumberAt, 0);
      changed = true;
    }
    return changed;
  });
}

void ClearOldMenuItemFlags() { ClearMenuFlagsOnce('VLFG', 0x40); }
// The mask is 0x3E, so a flag byte of 0xFF becomes 0xC1. Its marker is separate from the one
// above, so each pass runs whether or not the other has.
void ClearOldMenuBarFlags() { ClearMenuFlagsOnce('MNFG', 0x1E | 0x20); }

void MigrateChoiceListResources() {
  // Index 1 is asked for each time because a removal moves the remaining layouts down. Without the
  // break, a removal that fails would return the same layout for ever.
  while (Handle layout = GetIndPseudoResource('LAYC', 1)) {
    RemovePseudoResource(layout);
    if (PseudoResError() != noErr) break;
  }
  SetResLoad(false);
  // This counts in the open resource files, while ConvertOldChoiceLists counts among the pseudo
  // resources.
  const bool oldLists = CountResources('ENQ7') > 0;
  SetResLoad(true);
  if (oldLists)
    platform::Logf(platform::LogLevel::kWarning,
                   "the structure holds choice lists of an older version; they are kept as they "
                   "are until this version can read them");
  if (CurPseudoResFile() > 0) UpdatePseudoResFile(CurPseudoResFile());
}

ChoiceListUpgradeHooks& CurrentChoiceListUpgradeHooks() {
  static ChoiceListUpgradeHooks hooks;
  return hooks;
}

void ConvertOldChoiceLists() {
  if (CountPseudoResources('ENQ7', true) <= 0) return;
  OSErr failure = noErr;
  if (auto convert = CurrentChoiceListUpgradeHooks().convertOldList) {
    // The ids first: each conversion changes the table's handle.
    std::vector<SInt16> ids;
    if (Handle table = Get1PseudoResource('LEQ7', 0)) {
      const Size size = GetHandleSize(table);
      // The table has 6 bytes of header and 34 bytes an entry, with the id in the entry's last
      // word. A table of 74 bytes has room for 2 entries, whose ids are at 38 and 72; a larger
      // stored count is cut to 2 and a negative one to 0.
      const SInt64 room = size >= 6 ? (SInt64(size) - 6) / 34 : 0;
      const SInt64 count = std::clamp<SInt64>(SInt16(platform::ReadBE16(*table)), 0, room);
      for (SInt64 i = 0; i < count; ++i)
        ids.push_back(
            SInt16(platform::ReadBE16(reinterpret_cast<UInt8*>(*table) + 6 + 34 * i + 32)));
    }
    for (SInt16 id : ids) {
      if (Get1PseudoResource('ENQ7', id) == nullptr) continue;
      // An error does not stop the loop, so the other lists are still tried. The last error is the
      // one logged.
      if (const OSErr err = convert(id)) failure = err;
    }
    // Lists that the table does not name are not handed over, so some can remain without an error;
    // the warning then shows error 0.
    if (failure == noErr && CountPseudoResources('ENQ7', true) <= 0) return;
    platform::Logf(platform::LogLevel::kWarning,
                   "the structure holds choice lists in an older form that could not be converted "
                   "(error %d); they are kept as they are and tried again at the next opening",
                   int(failure));
    return;
  }
  platform::Logf(platform::LogLevel::kWarning,
                 "the structure holds choice lists in an older form; they are kept as they are "
                 "until this version can read them");
}

// Each failure gives 3, so the caller cannot tell a refusal from a failed write.
OSErr UpgradeStructure(bool flag) {
  Handle prefs = GetPseudoResource('PRQ7', 0, false);
  if (!CheckStructureUpgrade(prefs, flag)) return 3;
  UpgradeInfoResource();
  if (UpgradeStructureSettings() != noErr) return 3;
  // The settings step stores and saves resources, so the handle is fetched and its size checked
  // again before the format byte is written.
  prefs = GetPseudoResource('PRQ7', 0, false);
  if (!prefs || GetHandleSize(prefs) <= kPrFormatVersion) return 3;
  (*prefs)[kPrFormatVersion] = char(kStructureFormatVersion);
  ChangedPseudoResource(prefs);
  if (SaveStructureObject(prefs, true) != noErr) return 3;
  ResetOldStructureRule();
  return noErr;
}

// Only the size counts: an empty 'MPPC' 130 is taken as no compiled code.
bool IsStructureCompiled() { return GetPseudoResourceSize('MPPC', 130) > 0; }
