// The inner steps of the fast codec ('LZ3a'), below the raw entries of
// Codecs.h: they work in a caller's work area, so tests and the entries can
// share one without allocating.
#pragma once

#include "platform/MacTypes.h"

namespace language::compression {

// The position table's area (4,096 entries), cleared before each use.
constexpr Size kLZ3aWorkAreaSize = 16400;
// What the expander answers for a stream it cannot read within its bounds.
constexpr SInt32 kLZ3aDamagedStream = -4;

// Writes the stream for length bytes and answers its length (at most
// length + 4); the destination is written up to length + 34 bytes.
SInt32 LZ3aEncode(const UInt8* source, UInt32 length, UInt8* destination, UInt32* work);
// Expands a stream of length bytes into at most capacity bytes and answers
// the count, or kLZ3aDamagedStream when the stream would read past its end
// or write past the capacity.
SInt32 LZ3aDecode(const UInt8* source, UInt32 length, UInt8* destination, UInt32 capacity,
                  UInt32* work);

}  // namespace language::compression
