// Code segments of a native code module and the routine table through which
// the module reaches them.
//
// The routine table (mapped at header+44) holds one 32-bit address per entry:
// the host's runtime routines first (header+0 entries), then one entry per
// module routine, which holds kCompiledSegmentStub until the routine's
// segment is loaded and then the segment's model address. The 16-bit use
// counts (header+48) keep a segment from being purged while it is loaded.
//
// A segment resource ends with a trailer: n 32-bit offsets of instruction
// pairs that hold an address, then a marker word whose high half is 0xFDFE
// while the segment is as stored and 0xFEFD once relocated, with n in its
// low half. Relocation adds the segment's address to each pair's 32-bit
// value (its halves at offset + 2 and offset + 6), less 4 and plus the
// offset; un-relocation takes it off again, so a purged segment returns to
// its stored bytes. No code is ever run: relocation is a byte transform.
#pragma once

#include "platform/MacTypes.h"

namespace language::module {

// The entry of a module routine whose segment is not loaded. It is no
// address of the model.
inline constexpr UInt32 kCompiledSegmentStub = 0xFFFF0000;
inline constexpr UInt16 kUnrelocatedMarker = 0xFDFE;
inline constexpr UInt16 kRelocatedMarker = 0xFEFD;

// Allocates and maps the routine table and the use counts of the loaded
// module, fills them (host entries 0 with count 1; module entries the stub
// with count 0) and publishes their addresses at header+44 and header+48.
// False when memory runs out.
[[nodiscard]] bool FillCompiledRoutineTable();

// The 'MPPC' id of module routine position (1-based): its entry in the
// segment order table when there is one, else the position itself.
SInt16 CompiledSegmentId(UInt32 position);
// The position of method number m: its index + 1 in the segment order table
// (searched from the last entry), or m itself.
UInt32 CompiledMethodPosition(SInt16 methodNumber);

// The trailer of a segment of size bytes.
struct CompiledSegmentTrailer {
  bool present = false;    // the marker word says there is one
  bool relocated = false;  // 0xFEFD
  UInt32 count = 0;        // relocation offsets
  UInt32 codeEnd = 0;      // bytes before the trailer (the whole size without one)
};
// False when the trailer or one of its offsets does not fit the segment.
[[nodiscard]] bool ReadCompiledSegmentTrailer(const UInt8* bytes, UInt32 size,
                                              CompiledSegmentTrailer* trailer);
// Relocates a segment as stored for the address it sits at (marker to
// 0xFEFD), or un-relocates a relocated one (marker to 0xFDFE). A segment
// already in the asked form, or without a trailer, is left as it is. False,
// with nothing changed, when its trailer is damaged.
[[nodiscard]] bool RelocateCompiledSegment(UInt8* bytes, UInt32 size, UInt32 address);
[[nodiscard]] bool UnrelocateCompiledSegment(UInt8* bytes, UInt32 size, UInt32 address);

// Loads the segment of routine table entry k, relocates it at its model
// address and puts that address in the entry when it still holds the stub;
// the segment's handle, or null when the entry is no module routine or its
// segment is missing or damaged.
Handle LoadCompiledSegment(UInt32 entry);

// Returns every idle loaded module routine's segment to its stored form and
// the stub to its entry, keeping the header's leading routines when the
// argument is kPartialPurge.
void PurgeCompiledSegments(UInt32 argument);

// A routine table entry and its use count (0 without a module or out of
// range).
UInt32 CompiledRoutineEntry(UInt32 entry);
UInt16 CompiledUseCount(UInt32 entry);

}  // namespace language::module
