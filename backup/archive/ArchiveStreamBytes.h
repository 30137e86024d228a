// Byte-level helpers the archive filters share for the records they build in
// memory and the headers they gather from their lower stream.
#pragma once

#include "framework/system/VStream.h"
#include "platform/Endian.h"
#include "platform/MacTypes.h"

namespace archive {

// The order in which the stream's typed transfers (PutLong, GetLong) lay a
// value, so that a record built or decoded in memory matches them byte for
// byte: the stream swaps exactly when its words differ from the host's.
inline platform::ByteOrder TypedOrderOf(const VStream* stream) {
  const bool hostIsLittle = platform::kHostByteOrder == platform::kLittleEndianOrder;
  return stream->NeedsSwap() == hostIsLittle ? platform::kBigEndianOrder
                                             : platform::kLittleEndianOrder;
}

// Reads from lower until *have reaches n, gathering short deliveries (a lower
// stream may hand a header over in pieces). Answers 0 once n bytes are there;
// otherwise the lower stream's status, or 200 when it stopped without one.
// *have keeps what came, so a later call can go on gathering.
inline SInt32 GatherFromLower(VStream* lower, void* into, SInt32 n, SInt32* have) {
  char* bytes = static_cast<char*>(into);
  while (*have < n) {
    SInt32 got = n - *have;
    const SInt32 st = lower->DoGetData(bytes + *have, &got);
    if (got > 0) *have += got;
    if (*have == n) return 0;
    if (st != 0) return st;
    if (got <= 0) return 200;
  }
  return 0;
}

}  // namespace archive
