// Where the runtime explorer opens: its window's content rectangle and the
// page it showed when it was closed, kept per user in the structure as the
// 10-byte resource 'exru' (id minus the user's number, -1 for a user number
// that is not positive), big-endian: top, left, bottom, right, page, each
// 16-bit.
//
// A record is outside input (a damaged or crafted structure): one of
// another size counts as missing, and a rectangle whose right is not beyond
// its left or whose bottom is not beyond its top gives the default place,
// so the window never opens empty or inverted. A page outside 1 to 4 is
// page 1.
#pragma once

#include "platform/MacTypes.h"

namespace explorer {

inline constexpr ResType kExplorerPlaceType = 'exru';
inline constexpr SInt32 kExplorerPlaceSize = 10;
inline constexpr SInt16 kExplorerPageCount = 4;

struct ExplorerPlace {
  // The default place: content at (20, 80) to (600, 420), page 1.
  Rect content{80, 20, 420, 600};
  SInt16 page = 1;
  bool operator==(const ExplorerPlace& o) const {
    return content.top == o.content.top && content.left == o.content.left &&
           content.bottom == o.content.bottom && content.right == o.content.right && page == o.page;
  }
};

// The place a stored record gives (bytes may be null when there is none).
ExplorerPlace DecodeExplorerPlace(const UInt8* bytes, SInt32 size);
// The 10 bytes of a place.
void EncodeExplorerPlace(const ExplorerPlace& place, UInt8 out[kExplorerPlaceSize]);

// The id of the running process's user's record.
SInt16 ExplorerPlaceId();
// The running user's place from the current structure file; the default
// one without a structure or a record.
ExplorerPlace ReadExplorerPlace();
// Writes the running user's record into the current structure file and
// writes the file; the structure's error (PseudoResError) on failure.
[[nodiscard]] OSErr WriteExplorerPlace(const ExplorerPlace& place);

}  // namespace explorer
