// The explorer's place record, read defensively and written in place.
#include "debugger/ui/explorer/ExplorerPlace.h"

#include <cstring>

#include "engine/structure/PseudoResources.h"
#include "engine/structure/SecurityManager.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace explorer {

// Turns a place into a fixed 10-byte big-endian record and back, and keeps that record as a pseudo
// resource under an id derived from the current user. Decoding starts from a default place and
// replaces the rectangle and the page separately, so an unusable rectangle does not discard a good
// page. Reading and writing both take the id from ExplorerPlaceId, which is how they meet at the
// same record.
ExplorerPlace DecodeExplorerPlace(const UInt8* bytes, SInt32 size) {
  ExplorerPlace place;
  if (!bytes || size != kExplorerPlaceSize) return place;
  Rect stored;
  stored.top = SInt16(platform::ReadBE16(bytes));
  stored.left = SInt16(platform::ReadBE16(bytes + 2));
  stored.bottom = SInt16(platform::ReadBE16(bytes + 4));
  stored.right = SInt16(platform::ReadBE16(bytes + 6));
  if (stored.right > stored.left && stored.bottom > stored.top) place.content = stored;
  const SInt16 page = SInt16(platform::ReadBE16(bytes + 8));
  place.page = page >= 1 && page <= kExplorerPageCount ? page : 1;
  return place;
}

void EncodeExplorerPlace(const ExplorerPlace& place, UInt8 out[kExplorerPlaceSize]) {
  platform::WriteBE16(out, UInt16(place.content.top));
  platform::WriteBE16(out + 2, UInt16(place.content.left));
  platform::WriteBE16(out + 4, UInt16(place.content.bottom));
  platform::WriteBE16(out + 6, UInt16(place.content.right));
  platform::WriteBE16(out + 8, UInt16(place.page));
}

SInt16 ExplorerPlaceId() {
  const SInt16 user = GetCurrentUserID();
  // User 5 gives id -5; user 1 shares -1 with user numbers of zero or below.
  return user > 0 ? SInt16(-user) : SInt16(-1);
}

ExplorerPlace ReadExplorerPlace() {
  Handle data = GetPseudoResource(kExplorerPlaceType, ExplorerPlaceId(), true);
  // A handle is a pointer to a pointer, so both levels are tested before the bytes are reached.
  if (!data || !*data) return ExplorerPlace{};
  return DecodeExplorerPlace(reinterpret_cast<const UInt8*>(*data), SInt32(GetHandleSize(data)));
}

OSErr WriteExplorerPlace(const ExplorerPlace& place) {
  UInt8 bytes[kExplorerPlaceSize];
  EncodeExplorerPlace(place, bytes);
  return StorePseudoResource(kExplorerPlaceType, ExplorerPlaceId(), bytes, sizeof bytes);
}

}  // namespace explorer
