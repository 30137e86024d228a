/*
 * Looks up a user's entry by a linear search and reads or overwrites it in place. FindUserEntry
 * answers the number of whole entries when the user has none, which the reader takes as failure
 * and the writer as the index at which to append.
 */
#include "shell/ui/RememberedWindowRects.h"

#include "framework/ui/WindowRects.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace shell {

namespace {

// The index of the user's whole entry; the count of whole entries when none.
Size FindUserEntry(Handle resource, SInt16 user) {
  // The division drops a short tail: 24 bytes count as 2 entries.
  const Size count = GetHandleSize(resource) / kRememberedRectEntryBytes;
  const UInt8* p = reinterpret_cast<const UInt8*>(*resource);
  for (Size i = 0; i < count; ++i, p += kRememberedRectEntryBytes)
    if (SInt16(platform::ReadBE16(p)) == user) return i;
  return count;
}

}  // namespace

// On failure the caller's rectangle is left untouched.
bool ReadRememberedWindowRect(Handle resource, SInt16 user, Rect* out) {
  if (resource == nullptr || *resource == nullptr) return false;
  const Size at = FindUserEntry(resource, user);
  if (at == GetHandleSize(resource) / kRememberedRectEntryBytes) return false;
  const UInt8* p = reinterpret_cast<const UInt8*>(*resource) + at * kRememberedRectEntryBytes;
  const Rect stored{SInt16(platform::ReadBE16(p + 2)), SInt16(platform::ReadBE16(p + 4)),
                    SInt16(platform::ReadBE16(p + 6)), SInt16(platform::ReadBE16(p + 8))};
  *out = EnsureWindowRectVisible(stored);
  return true;
}

bool RememberWindowRect(Handle resource, SInt16 user, const Rect& bounds) {
  if (resource == nullptr || *resource == nullptr) return false;
  const Size count = GetHandleSize(resource) / kRememberedRectEntryBytes;
  const Size at = FindUserEntry(resource, user);
  if (at == count) {
    // The new size is counted from whole entries, so 24 bytes become 30 and the new entry covers
    // the 4-byte tail.
    SetHandleSize(resource, Size((count + 1) * kRememberedRectEntryBytes));
    if (MemError() != noErr) return false;
  }
  // The pointer is taken only after the resize, since growing a handle may move its block.
  UInt8* p = reinterpret_cast<UInt8*>(*resource) + at * kRememberedRectEntryBytes;
  platform::WriteBE16(p, UInt16(user));
  platform::WriteBE16(p + 2, UInt16(bounds.top));
  platform::WriteBE16(p + 4, UInt16(bounds.left));
  platform::WriteBE16(p + 6, UInt16(bounds.bottom));
  platform::WriteBE16(p + 8, UInt16(bounds.right));
  return true;
}

}  // namespace shell
