/*
 * Decodes dock and bar resources into plain structs and vectors. Both readers fetch and lock the
 * resource, check its size against the fixed head, copy the values out, then unlock and release it
 * whether or not the check passed. When they return false, the caller's output is unchanged.
 */
#include "framework/ui/controls/bars/BarResources.h"

#include <algorithm>
#include <cstring>

#include "framework/system/VResourceFile.h"
#include "platform/Endian.h"

namespace {

// A stored text field: its length byte (at most 31) and characters.
void ReadBarTextField(const UInt8* field, Str255 out) {
  // A length byte of 200 is cut to 31, so the copy stays inside the 32-byte field; bytes of out
  // past the length are not written.
  out[0] = std::min<UInt8>(field[0], kBarTextFieldSize - 1);
  std::memcpy(out + 1, field + 1, out[0]);
}

// The whole entries of a count at offset that the bytes hold.
void ReadBarItems(const UInt8* bytes, SInt32 size, SInt32 countOffset,
                  std::vector<BarItemEntry>& items) {
  const SInt32 count = SInt16(platform::ReadBE16(bytes + countOffset));
  // The division drops a partial last entry: 60 bytes with the count at 42 leave 16, which is 2
  // entries, so a count of 5 reads 2.
  const SInt32 present = (size - countOffset - 2) / kBarItemEntrySize;
  const SInt32 n = std::clamp(count, SInt32(0), std::max(present, SInt32(0)));
  for (SInt32 i = 0; i < n; ++i) {
    const UInt8* entry = bytes + countOffset + 2 + i * kBarItemEntrySize;
    items.push_back({OSType(platform::ReadBE32(entry)), SInt16(platform::ReadBE16(entry + 4))});
  }
}

}  // namespace

bool ReadDockResource(VResourceFile* file, SInt16 id, DockResource& out) {
  if (!file) return false;
  Handle resource = file->GetResource(kDockResType, id, nullptr);
  if (!resource) return false;
  const auto* bytes = static_cast<const UInt8*>(file->LockResource(resource));
  const SInt32 size = file->GetResourceSize(resource);
  const bool whole = bytes && size >= kDockHeadSize;
  if (whole) {
    out.menuBarId = SInt16(platform::ReadBE16(bytes));
    out.statusBarId = SInt16(platform::ReadBE16(bytes + 2));
    const SInt32 count = SInt16(platform::ReadBE16(bytes + 4));
    // The size check above keeps the upper bound from going negative, as clamp requires; 11 bytes
    // hold 2 ids, the odd byte being ignored.
    const SInt32 n = std::clamp(count, SInt32(0), (size - kDockHeadSize) / 2);
    out.toolBarIds.clear();
    for (SInt32 i = 0; i < n; ++i)
      out.toolBarIds.push_back(SInt16(platform::ReadBE16(bytes + kDockHeadSize + 2 * i)));
  }
  file->UnlockResource(resource);
  file->ReleaseResource(resource);
  return whole;
}

bool ReadBarResource(VResourceFile* file, ResType type, SInt16 id, BarResourceHead& head,
                     std::vector<BarItemEntry>& items) {
  if (!file) return false;
  Handle resource = file->GetResource(type, id, nullptr);
  if (!resource) return false;
  const auto* bytes = static_cast<const UInt8*>(file->LockResource(resource));
  const SInt32 size = file->GetResourceSize(resource);
  // Any type other than 'XMBA' is read in the 'XBAR' layout, needing 44 bytes instead of 108 and
  // leaving the second and third texts as they were.
  const bool menuBar = type == kMenuToolBarResType;
  const SInt32 countOffset = menuBar ? kMenuToolBarItemsOffset : kToolBarItemsOffset;
  const bool whole = bytes && size >= countOffset + 2;
  if (whole) {
    head.side = bytes[kBarSideOffset];
    head.flags = bytes[kBarFlagsOffset];
    head.left = SInt32(platform::ReadBE32(bytes + kBarLeftOffset));
    head.top = SInt32(platform::ReadBE32(bytes + kBarTopOffset));
    ReadBarTextField(bytes + kBarTitleOffset, head.title);
    if (menuBar) {
      ReadBarTextField(bytes + kMenuBarSecondTextOffset, head.secondText);
      ReadBarTextField(bytes + kMenuBarThirdTextOffset, head.thirdText);
    }
    // ReadBarItems appends, so entries from an earlier read must go first.
    items.clear();
    ReadBarItems(bytes, size, countOffset, items);
  }
  file->UnlockResource(resource);
  file->ReleaseResource(resource);
  return whole;
}

// Clearing first means a null file or an empty field gives empty text, not the previous one.
void ResolveBarText(VResourceFile* file, const Str255 field, VString& out) {
  out.Clear();
  if (file && field[0] != 0) file->ResolveStringRef(out, field);
}
