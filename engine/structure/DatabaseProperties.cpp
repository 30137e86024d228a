/*
 * Turns stored database settings into what a properties form shows, and the form's choices back
 * into stored values. The slider scale and the page-list parsing are pure computation; the user
 * and address lists draw on string resources, the user tables and a hook. Those lists keep texts
 * and values in step, so a row's position, counted from 1, finds its value. The style functions
 * share one resource of fixed layout: reading bounds counts and lengths by the bytes present,
 * writing rebuilds the whole resource and saves it.
 */
#include "engine/structure/DatabaseProperties.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureObjects.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/system/StringLists.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Responder.h"

namespace {

constexpr SInt32 kStyleNameField = 32;
constexpr SInt32 kStyleDefinitionAt = 32;
constexpr SInt32 kStyleDefinitionField = 81;
constexpr SInt32 kStyleFlagAt = 113;

// One item of the page list with its parts taken off the end.
struct PageItem {
  std::string name;
  SInt32 page = 0;
  bool fullModeOnly = false;
  bool hidden = false;
};

bool IsPageNumber(const std::string& part) {
  if (part.empty()) return false;
  const size_t digits = part[0] == '-' ? 1 : 0;
  return part.size() > digits && std::all_of(part.begin() + digits, part.end(),
                                             [](char c) { return c >= '0' && c <= '9'; });
}

PageItem ParsePageItem(const std::string& item) {
  PageItem parsed;
  parsed.name = item;
  bool havePage = false;  // one number: an earlier one belongs to the name
  // Parts come off the right end until one is not recognised, so flags and number may stand in
  // either order. In "Ratio 3:2:8" the 8 becomes the page; the 2 is a second number, so the loop
  // stops and the name stays "Ratio 3:2".
  for (;;) {
    const size_t colon = parsed.name.rfind(':');
    if (colon == std::string::npos) break;
    const std::string part = parsed.name.substr(colon + 1);
    if (part == "d") {
      parsed.fullModeOnly = true;
    } else if (part == "p") {
      parsed.hidden = true;
    } else if (IsPageNumber(part) && !havePage) {
      parsed.page = SInt32(std::strtol(part.c_str(), nullptr, 10));
      havePage = true;
    } else {
      break;
    }
    parsed.name.resize(colon);
  }
  return parsed;
}

// A length-prefixed field read without reaching past it.
std::string StyleField(const UInt8* field, SInt32 fieldBytes) {
  // The first byte is the length, and at most fieldBytes - 1 bytes follow it: a stored 255 in the
  // 32-byte name field yields 31 characters.
  const size_t n = std::min<size_t>(field[0], size_t(fieldBytes - 1));
  return std::string(reinterpret_cast<const char*>(field + 1), n);
}

// Writes only the length and the text, with no padding, so the caller must have zeroed the field.
// The limit has to leave room for the length byte.
void PutStyleField(UInt8* field, const std::string& text, SInt32 most) {
  const size_t n = std::min<size_t>(text.size(), size_t(most));
  field[0] = UInt8(n);
  std::memcpy(field + 1, text.data(), n);
}

}  // namespace

SInt32 SliderToTimeout(SInt32 position, bool* never) {
  const SInt32 p = std::clamp(position, SInt32(0), kTimeoutSliderNever);
  if (never) *never = p == kTimeoutSliderNever;
  if (p < 10) return 4 * p / 10 + 1;
  if (p < 20) return p - 5;
  // Multiplying before dividing keeps the precision: position 25 gives 15 * 5 / 10 = 7, plus 15,
  // so 22 minutes.
  if (p < 30) return 15 * (p - 20) / 10 + 15;
  if (p < 40) return 3 * (p - 30) + 30;
  if (p < 50) return 144 * (p - 40) + 60;
  return 0;
}

SInt32 TimeoutToSlider(SInt32 value, bool never) {
  if (never || value == 0) return kTimeoutSliderNever;
  // Each band solves SliderToTimeout's formula for the position and truncates: 4 minutes give (40
  // - 10) / 4 = 7, which reads back as 28 / 10 + 1 = 3. The 64-bit type keeps 10 * v from
  // overflowing.
  const SInt64 v = value;
  SInt64 p;
  if (v < 5)
    p = (10 * v - 10) / 4;
  else if (v < 15)
    p = v + 5;
  else if (v < 30)
    p = (10 * v - 150) / 15 + 20;
  else if (v < 60)
    p = (10 * v - 300) / 30 + 30;
  else
    p = (10 * v - 600) / 1440 + 40;
  // Stops at 49 so that a long but finite time-out is not shown as never: 100000 works out to 734
  // and becomes 49.
  return SInt32(std::clamp<SInt64>(p, 0, kTimeoutSliderNever - 1));
}

std::vector<PropertiesPage> ParsePropertiesPageList(const std::vector<std::string>& items,
                                                    bool fullMode) {
  std::vector<PropertiesPage> list;
  bool parentShown = false;
  for (const std::string& item : items) {
    const PageItem parsed = ParsePageItem(item);
    const bool shown = !parsed.hidden && (fullMode || !parsed.fullModeOnly);
    if (parsed.page <= 0) {
      // Kept even when the entry is skipped; otherwise the children of a skipped entry would be
      // attached to list.back(), an earlier one.
      parentShown = shown;
      if (!shown) continue;
      PropertiesPage entry;
      entry.name = parsed.name == "Web" ? "Web (Server)" : parsed.name;
      entry.page = parsed.page;
      list.push_back(std::move(entry));
    } else if (shown && parentShown && !list.empty()) {
      list.back().children.push_back(PropertiesPage{parsed.name, parsed.page, {}});
    }
  }
  return list;
}

std::vector<PropertiesPage> BuildPropertiesPageList(bool fullMode) {
  std::vector<std::string> items;
  if (Handle list = GetResource('STR#', kPropertiesPagesList); list && GetHandleSize(list) >= 2) {
    const SInt16 count = SInt16(platform::ReadBE16(*list));
    for (SInt16 i = 1; i <= count; ++i) {
      Str255 text;
      GetIndStringText(text, kPropertiesPagesList, i);
      items.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
    }
  }
  return ParsePropertiesPageList(items, fullMode);
}

OSErr ReadStyles(std::vector<DatabaseTextStyle>* styles) {
  styles->clear();
  Handle h = GetPseudoResource(kStylesType, 0, true);
  if (!h) {
    // Two zero bytes are a complete, empty style list. The handle is disposed only if adding it
    // fails; once added it belongs to the pseudo-resources.
    Handle empty = NewHandleClear(2);
    if (!empty) return MemError();
    AddPseudoResource(empty, kStylesType, 0);
    if (PseudoResError() != noErr) {
      DisposeHandle(empty);
      return PseudoResError();
    }
    return SaveStructureObject(empty, true);
  }
  const SInt64 size = GetHandleSize(h);
  if (size < 2) return noErr;
  // Counts the whole entries present: a 116-byte resource holds (116 - 2) / 114 = 1, so a stored
  // count of 9 is cut to 1, and a negative one to 0.
  const SInt64 fit = (size - 2) / kStyleEntryBytes;
  const SInt64 count = std::min<SInt64>(std::max<SInt16>(SInt16(platform::ReadBE16(*h)), 0), fit);
  for (SInt64 i = 0; i < count; ++i) {
    const UInt8* entry = reinterpret_cast<const UInt8*>(*h) + 2 + i * kStyleEntryBytes;
    styles->push_back(DatabaseTextStyle{
        StyleField(entry, kStyleNameField),
        StyleField(entry + kStyleDefinitionAt, kStyleDefinitionField), entry[kStyleFlagAt]});
  }
  return noErr;
}

OSErr WriteStyles(const std::vector<DatabaseTextStyle>& styles) {
  const Size size = Size(2 + kStyleEntryBytes * styles.size());
  Handle h = GetPseudoResource(kStylesType, 0, true);
  const bool added = h == nullptr;
  if (added)
    h = NewHandleClear(size);
  else
    SetHandleSize(h, size);
  if (!h || MemError() != noErr) return MemError() != noErr ? MemError() : OSErr(memFullErr);
  // Clears what an earlier list left in a reused handle, since PutStyleField does not touch the
  // bytes after a text.
  std::memset(*h, 0, size_t(size));
  platform::WriteBE16(*h, UInt16(styles.size()));
  for (size_t i = 0; i < styles.size(); ++i) {
    UInt8* entry = reinterpret_cast<UInt8*>(*h) + 2 + i * kStyleEntryBytes;
    PutStyleField(entry, styles[i].name, kMaxStyleName);
    PutStyleField(entry + kStyleDefinitionAt, styles[i].definition, kMaxStyleDefinition);
    entry[kStyleFlagAt] = styles[i].flag;
  }
  if (added) {
    AddPseudoResource(h, kStylesType, 0);
    if (PseudoResError() != noErr) {
      DisposeHandle(h);
      return PseudoResError();
    }
  }
  const OSErr err = SaveStructureObject(h, true);
  MakePseudoResourcePurgeable(h);
  return err;
}

UserChoiceList FillUserChoiceList(SInt16 user, bool withoutNone) {
  UserChoiceList list;
  if (!withoutNone) {
    Str255 none;
    GetIndStringText(none, kUserChoiceTextsList, kUserChoiceNoneItem);
    list.items.emplace_back(reinterpret_cast<const char*>(none + 1), none[0]);
    list.users.push_back(0);
  }
  // User numbers come from the position in the table with deleted users counted, so they do not
  // shift when a neighbour is deleted. The fourth main user is 4 even if the third is skipped; the
  // second table counts downward from its base.
  auto addLive = [&list](const std::vector<Handle>& users, bool second) {
    for (size_t i = 0; i < users.size(); ++i) {
      if (UserIsDeleted(users[i])) continue;
      const UInt8* name = UserName(users[i]);
      list.items.emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
      list.users.push_back(second ? SInt16(kSecondTableUserBase - SInt16(i + 1)) : SInt16(i + 1));
    }
  };
  addLive(UsersAndGroups().main.users, false);
  addLive(UsersAndGroups().second.users, true);
  const auto at = std::find(list.users.begin(), list.users.end(), user);
  if (at != list.users.end()) list.selected = SInt32(at - list.users.begin()) + 1;
  return list;
}

SInt16 ChoiceToUserNumber(SInt32 choice, bool withoutNone) {
  // Builds the list again to translate the row, so withoutNone must match the list that was shown,
  // and users added or deleted in between can shift the rows. The 0 passed here affects only the
  // selection, which is not used.
  const UserChoiceList list = FillUserChoiceList(0, withoutNone);
  if (choice < 1 || size_t(choice) > list.users.size()) return 0;
  return list.users[size_t(choice) - 1];
}

// One object serves the whole program, created at the first call; assigning through the reference
// installs or removes the hook for every caller.
DatabasePropertiesHooks& PropertiesHooks() {
  static DatabasePropertiesHooks hooks;
  return hooks;
}

BackupPagesHooks& PropertiesBackupPages() {
  static BackupPagesHooks hooks;
  return hooks;
}

AddressChoiceList FillAddressChoiceList(UInt32 current) {
  AddressChoiceList list;
  Str255 any;
  GetIndStringText(any, kPropertiesTextsList, kAnyAddressItem);
  list.items.emplace_back(any[0] != 0 ? std::string(reinterpret_cast<const char*>(any + 1), any[0])
                                      : std::string("Any address"));
  list.addresses.push_back(0);
  SInt32 found[kMaxLocalAddresses];
  const SInt32 count = PropertiesHooks().localAddresses
                           ? PropertiesHooks().localAddresses(found, kMaxLocalAddresses)
                           : 0;
  // Holds the reported number to the buffer's size, so a larger one does not read past found and a
  // negative one adds nothing.
  for (SInt32 i = 0; i < std::clamp<SInt32>(count, 0, kMaxLocalAddresses); ++i) {
    const UInt32 address = UInt32(found[i]);
    list.items.push_back(
        std::to_string(address >> 24) + "." + std::to_string(address >> 16 & 0xFF) + "." +
        std::to_string(address >> 8 & 0xFF) + "." + std::to_string(address & 0xFF));
    list.addresses.push_back(address);
    // The row was just added, so the list's size is its position from 1. Testing for 1 keeps the
    // first match if an address occurs twice.
    if (address == current && list.selected == 1) list.selected = SInt32(list.items.size());
  }
  return list;
}

bool ShowDatabasePropertiesDialog(SInt32 page, bool fullMode) {
  platform::Question question;
  question.kind = platform::QuestionKind::kModalDialog;
  question.source = "Database Properties";
  question.texts = {"the Database Properties dialog, page " + std::to_string(page) +
                    (fullMode ? ", full mode" : "")};
  // Its form cannot be shown: closing it cancelled is the only answer that
  // keeps what is stored, whatever the Responder chooses.
  question.defaultItem = 2;
  question.cancelItem = 2;
  (void)platform::Ask(question);
  return false;
}
