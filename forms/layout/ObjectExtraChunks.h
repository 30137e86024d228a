// The extra-attributes record of fields and variables
// (framework/system/StructureHelpers.h, NewObjectExtraRecord: 71 bytes and
// the entry filter after them) as it travels: the SATT chunk before the
// object in the layout chunk stream, and the tail of a compact block.
//
// In memory a minimum or maximum of type 1 (real) or 11 (time) holds an
// 8-byte double in the first bytes of its 10; stored, it is an 80-bit
// extended number. A date (type 4) holds three 16-bit numbers. Every other
// type's 10 bytes are carried as they stand.
#pragma once

#include <vector>

#include "forms/layout/LayoutChunkBody.h"
#include "platform/MacTypes.h"

namespace forms {

// Offsets in the record.
inline constexpr Size kExtraIdAt = 0;
inline constexpr Size kExtraIdFlagAt = 2;
inline constexpr Size kExtraValueAAt = 4;
inline constexpr Size kExtraVerticalBarAt = 7;
inline constexpr Size kExtraValueBAt = 8;
inline constexpr Size kExtraMinimumTypeAt = 10;
inline constexpr Size kExtraMinimumAt = 12;
inline constexpr Size kExtraMaximumTypeAt = 22;
inline constexpr Size kExtraMaximumAt = 24;
inline constexpr Size kExtraTextAt = 36;
inline constexpr Size kExtraHorizontalBarAt = 68;
inline constexpr Size kExtraOptionAt = 69;
inline constexpr Size kExtraFilterAt = 70;
// The value types the record converts.
inline constexpr UInt8 kExtraValueReal = 1;
inline constexpr UInt8 kExtraValueDate = 4;
inline constexpr UInt8 kExtraValueTime = 11;

// The SATT chunk's data for `record` (at least 71 bytes) in `order`.
std::vector<UInt8> WriteExtraChunkBody(Handle record, platform::ByteOrder order);
// A new record (owned by the caller) from a SATT chunk; kIFFDamaged when a
// length in it passes its end, -108 when memory is short.
SInt32 ReadExtraChunkBody(ChunkBodyReader& in, Handle* out);
// The SATT chunk the stream reader met: the record waits in `state` for the
// next field or variable (a record still waiting is replaced).
SInt32 ReadExtraChunk(LayoutReadState& state, ChunkBodyReader& in);

// The extra attributes of a compact block's tail (70 bytes, then the entry
// filter padded to even) from `data`, `size` bytes: a new record in *out;
// the bytes used, or -1 when the filter passes `size` or memory is short.
SInt32 ReadExtraBlock(const UInt8* data, SInt32 size, Handle* out);

// The record's entry filter and its length.
void GetExtraFilter(Handle record, Str255 out);
// Sets the filter (at most 255 characters; the handle grows or shrinks to
// it); false when memory is short.
bool SetExtraFilter(Handle record, ConstStr255Param filter);

}  // namespace forms
