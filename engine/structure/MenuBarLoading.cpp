// Loading the menu bars of the open structure, converting an old structure's
// all-in-one menu resource on the way.
#include "engine/structure/MenuBarLoading.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/data/base/EngineErrorHooks.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureObjects.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureLoading.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"

namespace {

// The kind of error message shown for menu bars that cannot load.
constexpr SInt16 kMenuBarErrorKind = 5;
constexpr ResType kWindowListType = 'WLQ7';

// Old layout ('MEQ7' 0).
constexpr SInt32 kOldBarCountBase = 1000;
constexpr SInt32 kOldBarHeadSize = 2 + 8;
constexpr SInt32 kOldMenuHeadSize = 2 + 16;
constexpr SInt32 kOldItemsHeadSize = 18;
constexpr SInt32 kOldItemSize = 70;
constexpr SInt32 kOldItemsTrailerSize = 70;

// New layouts ('BAQ7', 'MENQ').
constexpr SInt32 kNewBarHeadSize = 18;
constexpr SInt32 kBarEntrySize = 6;
constexpr SInt32 kNewMenuHeadSize = 110;
constexpr SInt32 kMenuTitleMax = 15;

SInt16 gMenuBarCount = 0;
Handle gMenuBarList = nullptr;  // 'LIBA' 0, owned by the structure file
std::vector<MenuBarEntry> gMenuBars;

// A sequential reader over 'MEQ7' 0 that never reads past its end.
class OldMenuReader {
 public:
  explicit OldMenuReader(Handle h)
      : p_(reinterpret_cast<const UInt8*>(*h)), size_(SInt64(GetHandleSize(h))) {}
  bool Has(SInt64 n) const { return at_ + n <= size_; }
  SInt64 Size() const { return size_; }
  SInt16 PeekWord() const { return SInt16(platform::ReadBE16(p_ + at_)); }
  SInt16 Word() {
    const SInt16 v = PeekWord();
    at_ += 2;
    return v;
  }
  const UInt8* Take(SInt64 n) {
    const UInt8* where = p_ + at_;
    at_ += n;
    return where;
  }

 private:
  const UInt8* p_;
  SInt64 size_;
  SInt64 at_ = 0;
};

// What the conversion made so far, released when it fails.
struct Made {
  std::vector<Handle> added;
};

// Hands the bar table to whoever serves the bars.
void Publish() {
  if (auto publish = MenuBarHooks().publishMenuBars) publish(gMenuBars);
}

void Reset() {
  gMenuBars.clear();
  Publish();
  gMenuBarList = nullptr;
}

// Takes a resource out of its file; a removed resource's handle is the
// caller's to dispose.
[[nodiscard]] OSErr RemoveAndDispose(Handle h) {
  RemovePseudoResource(h);
  const OSErr err = PseudoResError();
  if (err == noErr) DisposeHandle(h);
  return err;
}

OSErr Fail(OSErr err, Made* made) {
  if (err == noErr) err = kErrDamagedTableStructure;
  OpeningAbortMark() = true;
  ShowEngineErrorMessage(kMenuBarErrorKind, err);
  LastFileError() = err;
  if (made) {
    // A conversion that failed takes back what it added, so the structure
    // is written back as it was, its old menus intact.
    for (Handle h : made->added)
      IgnoreError(RemoveAndDispose(h), "cleaning up after a failure the caller hears");
    for (const MenuBarEntry& e : gMenuBars)
      if (e.loaded)
        IgnoreError(RemoveAndDispose(e.loaded), "cleaning up after a failure the caller hears");
    if (gMenuBarList)
      IgnoreError(RemoveAndDispose(gMenuBarList), "cleaning up after a failure the caller hears");
  } else {
    for (const MenuBarEntry& e : gMenuBars)
      if (e.loaded) ReleasePseudoResource(e.loaded);
    if (gMenuBarList) ReleasePseudoResource(gMenuBarList);
  }
  Reset();
  return err;
}

// Adds `h` as a new resource of `type` with a fresh id; answers the id, or
// 0 with *err set (the handle is then disposed).
SInt16 AddWithFreshId(Handle h, ResType type, OSErr* err) {
  const SInt16 id = UniquePseudoResID(type);
  *err = PseudoResError();
  if (*err == noErr) {
    AddPseudoResource(h, type, id);
    *err = PseudoResError();
  }
  if (*err != noErr) {
    DisposeHandle(h);
    return 0;
  }
  return id;
}

// One menu of the old layout as a new 'MENQ'.
Handle ConvertMenu(OldMenuReader& in, OSErr* err) {
  if (!in.Has(kOldMenuHeadSize)) {
    *err = kErrDamagedTableStructure;
    return nullptr;
  }
  const SInt16 items = in.Word();
  const UInt8* title = in.Take(16);
  if (items < 0 || (items > 0 && !in.Has(kOldItemsHeadSize + SInt64(items) * kOldItemSize +
                                         kOldItemsTrailerSize))) {
    *err = kErrDamagedTableStructure;
    return nullptr;
  }
  Handle menu = NewHandleClear(kNewMenuHeadSize + Size(kMenuItemRecordBytes) * items);
  if (!menu) {
    *err = MemError();
    return nullptr;
  }
  UInt8* m = reinterpret_cast<UInt8*>(*menu);
  platform::WriteBE16(m, UInt16(items));
  const UInt8 titleLength = std::min<UInt8>(title[0], kMenuTitleMax);
  m[2] = titleLength;
  std::memcpy(m + 3, title + 1, titleLength);
  if (items > 0) {
    in.Take(kOldItemsHeadSize);
    for (SInt16 i = 0; i < items; ++i) {
      const UInt8* old = in.Take(kOldItemSize);
      UInt8* item = m + kMenuItemsAt + SInt64(i) * kMenuItemRecordBytes;
      std::memcpy(item + 0, old + 0, 32);
      std::memcpy(item + 32, old + 32, 16);
      std::memcpy(item + 64, old + 48, 2);
      std::memcpy(item + 66, old + 50, 2);
      item[68] = old[52];
      item[69] = old[53];
      std::memcpy(item + 70, old + 54, 2);
      std::memcpy(item + 72, old + 56, 2);
      std::memcpy(item + 78, old + 58, 4);
      // The old word at 54 and bit 0x01 of the second flag byte mean
      // nothing in the new records: both start cleared.
      platform::WriteBE16(item + 70, 0);
      item[65] = UInt8(item[65] & ~0x01);
    }
    in.Take(kOldItemsTrailerSize);
  }
  return menu;
}

[[nodiscard]] OSErr ConvertOldMenuBars(Handle old) {
  Made made;
  if (Handle windows = Get1PseudoResource(kWindowListType, 0))
    if (OSErr err = RemoveAndDispose(windows); err != noErr) return Fail(err, &made);

  OldMenuReader in(old);
  SInt32 bars = gMenuBarCount;
  if (in.Size() >= 2 && in.PeekWord() < 0) bars = -SInt32(in.Word()) - kOldBarCountBase;
  if (bars < 0 || bars > 0x7FFE) return Fail(kErrDamagedTableStructure, &made);

  Handle list = NewHandleClear(Size(2 + 2 * bars));
  if (!list) return Fail(MemError(), &made);
  platform::WriteBE16(*list, UInt16(bars));
  AddPseudoResource(list, kMenuBarListType, 0);
  if (OSErr err = PseudoResError(); err != noErr) {
    DisposeHandle(list);
    return Fail(err, &made);
  }
  gMenuBarList = list;
  gMenuBars.assign(size_t(bars), MenuBarEntry{-1, nullptr});

  for (SInt32 b = 0; b < bars; ++b) {
    if (!in.Has(kOldBarHeadSize)) return Fail(kErrDamagedTableStructure, &made);
    const SInt16 menus = in.Word();
    in.Take(8);
    if (menus < 0) return Fail(kErrDamagedTableStructure, &made);
    Handle bar = NewHandleClear(kNewBarHeadSize + kBarEntrySize * menus);
    if (!bar) return Fail(MemError(), &made);
    platform::WriteBE16(*bar, UInt16(menus));
    OSErr err = noErr;
    const SInt16 barId = AddWithFreshId(bar, kMenuBarResourceType, &err);
    if (err != noErr) return Fail(err, &made);
    gMenuBars[size_t(b)] = MenuBarEntry{barId, bar};
    platform::WriteBE16(*gMenuBarList + 2 + 2 * b, UInt16(barId));

    for (SInt16 m = 0; m < menus; ++m) {
      Handle menu = ConvertMenu(in, &err);
      if (!menu) return Fail(err, &made);
      const SInt16 menuId = AddWithFreshId(menu, kMenuResourceType, &err);
      if (err != noErr) return Fail(err, &made);
      made.added.push_back(menu);
      // The stored entry keeps the id; its handle slot is filled only in
      // loaded copies.
      platform::WriteBE16(*bar + kMenuBarEntriesAt + kBarEntrySize * m, UInt16(menuId));
    }
  }
  for (const MenuBarEntry& e : gMenuBars)
    if (OSErr err = SaveStructureObject(e.loaded, false); err != noErr) return Fail(err, &made);

  if (OSErr err = RemoveAndDispose(old); err != noErr) return Fail(err, &made);
  if (OSErr err = SaveStructureObject(gMenuBarList, true); err != noErr) return Fail(err, &made);
  if (OSErr err = FlushVolumes(); err != noErr) return Fail(err, &made);
  gMenuBarCount = SInt16(bars);
  Publish();
  return noErr;
}

}  // namespace

SInt16& MenuBarCount() { return gMenuBarCount; }

const std::vector<MenuBarEntry>& LoadedMenuBars() { return gMenuBars; }

MenuBarLoadingHooks& MenuBarHooks() {
  static MenuBarLoadingHooks hooks;
  return hooks;
}

OSErr LoadMenuBars() {
  LastFileError() = noErr;
  Reset();
  if (Handle old = Get1PseudoResource(kOldMenuBarsType, 0)) return ConvertOldMenuBars(old);

  Handle list = Get1PseudoResource(kMenuBarListType, 0);
  if (!list)
    return Fail(PseudoResError() != noErr ? PseudoResError() : OSErr(resNotFound), nullptr);
  gMenuBarList = list;
  const Size size = GetHandleSize(list);
  if (size < 2) return Fail(kErrDamagedTableStructure, nullptr);
  // A count beyond what the list holds is cut to the ids present.
  const SInt32 stored = SInt16(platform::ReadBE16(*list));
  const SInt32 bars = std::clamp<SInt32>(stored, 0, SInt32((size - 2) / 2));
  gMenuBars.assign(size_t(bars), MenuBarEntry{-1, nullptr});
  for (SInt32 b = 0; b < bars; ++b) {
    const SInt16 id = SInt16(platform::ReadBE16(*gMenuBarList + 2 + 2 * b));
    gMenuBars[size_t(b)] =
        MenuBarEntry{id, id == -1 ? nullptr : GetPseudoResource(kMenuBarResourceType, id, false)};
  }
  gMenuBarCount = SInt16(bars);
  Publish();
  return noErr;
}

void ForgetMenuBars() {
  if (auto dispose = MenuBarHooks().disposeSharedMenus) dispose();
  Reset();
  gMenuBarCount = 0;
}
