/*
 * Creates a menu bar in the structure and fills it with the application's three standard menus.
 * CreateMenuBar adds an empty bar resource first, because the bar list records its id, and fills
 * it last; CreateDefaultMenuBar does this for bar 1 and then names it. A standard menu is copied
 * in only if the structure has no menu with the same title, so a second bar can reuse the menus of
 * the first.
 */
#include "engine/structure/DefaultMenuBar.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/structure/MenuBarLoading.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureObjects.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace {

// Twelve bytes of header plus the six spare zero bytes that follow the last entry.
constexpr Size kNewBarBytes = 18;
constexpr Size kBarEntryBytes = 6;
constexpr SInt16 kStandardMenus[] = {128, 129, 130};
constexpr SInt16 kBarNameList = 71;

// The title of a 'MENQ' (at offset 2, length-prefixed within 16 bytes),
// with a ":list,item" title replaced by that string of the application.
std::string MenuTitle(Handle menu) {
  if (!menu || !*menu || GetHandleSize(menu) < 3) return {};
  const UInt8* p = reinterpret_cast<const UInt8*>(*menu);
  // The length byte is held both to the 16-byte field and to the bytes really present after it.
  const size_t length = std::min<size_t>({p[2], 15, size_t(GetHandleSize(menu) - 3)});
  std::string title(reinterpret_cast<const char*>(p + 3), length);
  if (title.size() > 1 && title[0] == ':') {
    const size_t comma = title.find(',');
    if (comma != std::string::npos) {
      // For ":79,1" the first atoi stops at the comma and gives list 79; the second gives item 1.
      const int list = std::atoi(title.c_str() + 1);
      const int item = std::atoi(title.c_str() + comma + 1);
      Str255 text;
      GetIndString(text, SInt16(list), SInt16(item));
      return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
    }
  }
  return title;
}

// The id of the structure's menu titled `title`, searched from the last to
// the first; 0 when none.
SInt16 StructureMenuTitled(const std::string& title) {
  for (SInt32 i = CountPseudoResources(kMenuResourceType, false); i >= 1; --i) {
    Handle menu = GetIndPseudoResource(kMenuResourceType, i);
    // MenuTitle resolves ":list,item" here, and the caller passes a resolved title too, so such a
    // menu matches one that stores the plain text.
    if (!menu || MenuTitle(menu) != title) continue;
    SInt16 id = 0;
    ResType type = 0;
    GetPseudoResInfo(menu, &id, &type);
    return id;
  }
  return 0;
}

// The standard menu `appId` as a structure menu id: an existing one of the
// same title, else a copy added with a free id. 0 when the application has
// no such menu or the copy cannot be added.
SInt16 StandardMenuInStructure(SInt16 appId) {
  Handle original = GetResource(kMenuResourceType, appId);
  if (!original || !*original) return 0;
  const Size size = GetHandleSize(original);
  // The handle from GetResource belongs to the application's resources, so the structure gets its
  // own copy, disposed below if a menu of that title exists.
  Handle copy = NewHandle(size);
  if (!copy) return 0;
  std::memcpy(*copy, *original, size_t(size));
  if (const SInt16 existing = StructureMenuTitled(MenuTitle(copy))) {
    DisposeHandle(copy);
    return existing;
  }
  const SInt16 id = UniqueStructureResID(kMenuResourceType);
  AddPseudoResource(copy, kMenuResourceType, id);
  if (PseudoResError() != noErr) {
    DisposeHandle(copy);
    return 0;
  }
  IgnoreError(SaveStructureObject(copy, false), "the menu is written with its bar");
  return id;
}

// Writes 'LIBA' 0 with bar n set to `barId`, grown to n ids when shorter.
OSErr EnterBarInList(SInt16 n, SInt16 barId) {
  // n must be at least 1, which CreateMenuBar checks: bar n's slot is at 2 + 2 * (n - 1), and for
  // 0 that would be the count itself.
  Handle list = Get1PseudoResource(kMenuBarListType, 0);
  const bool added = !list;
  if (added) {
    list = NewHandle(2);
    if (!list) return memFullErr;
    platform::WriteBE16(*list, 0);
  }
  SInt16 count = GetHandleSize(list) >= 2 ? SInt16(platform::ReadBE16(*list)) : 0;
  count = std::max<SInt16>(0, std::min<SInt16>(count, SInt16((GetHandleSize(list) - 2) / 2)));
  if (n > count) {
    // With one stored id and n = 3 the list grows to 8 bytes; slots 2 and 3 get -1, then slot 3
    // receives barId.
    SetHandleSize(list, 2 + 2 * Size(n));
    if (MemError() != noErr) return MemError();
    for (SInt16 i = count; i < n; ++i) platform::WriteBE16(*list + 2 + 2 * i, UInt16(-1));
    platform::WriteBE16(*list, UInt16(n));
  }
  platform::WriteBE16(*list + 2 + 2 * (n - 1), UInt16(barId));
  if (added) {
    AddPseudoResource(list, kMenuBarListType, 0);
    if (const OSErr err = PseudoResError(); err != noErr) {
      DisposeHandle(list);
      return err;
    }
  } else {
    ChangedPseudoResource(list);
  }
  return SaveStructureObject(list, true);
}

}  // namespace

Handle CreateDefaultMenuBar() {
  IgnoreError(WritePrefByte('MEGA', -1, 1), "the mark only tells the editor a bar was made");
  Handle bar = CreateMenuBar(1);
  if (!bar) return nullptr;
  Str255 name;
  GetIndString(name, kBarNameList, 1);
  std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
  text = (text + "1").substr(0, 31);
  name[0] = UInt8(text.size());
  std::memcpy(name + 1, text.data(), text.size());
  SInt16 id = 0;
  ResType type = 0;
  GetPseudoResInfo(bar, &id, &type);
  SetPseudoResourceName(kMenuBarResourceType, id, name);
  return bar;
}

Handle CreateMenuBar(SInt16 n) {
  if (n < 1) return nullptr;
  Handle bar = NewHandle(kNewBarBytes);
  if (!bar) return nullptr;
  // The zeros matter: FillMenuBarWithDefaultMenus leaves a bar alone unless its count is 0.
  std::memset(*bar, 0, kNewBarBytes);
  const SInt16 id = UniqueStructureResID(kMenuBarResourceType);
  if (PseudoResError() != noErr) {
    DisposeHandle(bar);
    return nullptr;
  }
  AddPseudoResource(bar, kMenuBarResourceType, id);
  if (PseudoResError() != noErr) {
    DisposeHandle(bar);
    return nullptr;
  }
  if (EnterBarInList(n, id) != noErr) return nullptr;
  if (n > MenuBarCount()) MenuBarCount() = n;
  FillMenuBarWithDefaultMenus(bar);
  return bar;
}

void FillMenuBarWithDefaultMenus(Handle bar) {
  if (!bar || !*bar || GetHandleSize(bar) < kNewBarBytes) return;
  if (platform::ReadBE16(*bar) != 0) return;
  platform::WriteBE16(*bar + 4, 1);
  SInt16 count = 0;
  for (SInt16 appId : kStandardMenus) {
    const SInt16 menuId = StandardMenuInStructure(appId);
    // A menu that is not available does not advance count, so the entries stay without gaps.
    if (menuId == 0) continue;
    // Entry n sits at 12 + 6(n - 1); the bar keeps 6 spare zero bytes.
    const Size at = kMenuBarEntriesAt + kBarEntryBytes * count;
    // Makes room for this entry and the spare one, so three menus take the bar to 24, 30 and 36
    // bytes. Resizing may move the block, which is why *bar is read afresh afterwards.
    SetHandleSize(bar, std::max(GetHandleSize(bar), at + 2 * kBarEntryBytes));
    if (MemError() != noErr) break;
    std::memset(*bar + at, 0, 2 * kBarEntryBytes);
    platform::WriteBE16(*bar + at, UInt16(menuId));
    ++count;
    // Updated after each complete entry, so if a later resize fails the bar counts just the
    // entries it holds.
    platform::WriteBE16(*bar, UInt16(count));
  }
  ChangedPseudoResource(bar);
  IgnoreError(SaveStructureObject(bar, true), "a bar that cannot be written stays in memory");
}
