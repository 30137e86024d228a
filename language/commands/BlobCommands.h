// The BLOB byte commands: a BLOB as an array of bytes. Its size (605, 606),
// numbers and texts put in at an offset and read back in a chosen byte order
// (548-555), and byte runs copied, inserted and deleted (558-560).
//
// Offsets are added to counts in 64 bits: a run that would end past the
// largest handle size is out of range (-111), never wrapped around.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

namespace language::commands {

// STR# 91 items of the BLOB commands.
inline constexpr SInt16 kBlobWriteItem = 105;
inline constexpr SInt16 kBlobReadItem = 116;

// Offset out of range.
inline constexpr OSErr kBlobOffsetError = -111;

// The operator `*` given for an offset: append.
inline constexpr UInt8 kBlobAppendMarker = 3;

// The BLOB of parameter i after a change: a handle it already had is
// written back (buffer as GetArgumentBlob filled it), a new one becomes its
// value.
void StoreBlobArgument(CommandArgs* args, SInt16 i, Handle h, bool isNew, LangValue* buffer);

// Puts `count` bytes into the BLOB of parameter 2. Parameter 3 or 4 given as
// `*` appends; parameter 4 as a variable holding a number writes at that
// offset (the BLOB grows with zeros up to it) and receives the offset just
// past the bytes; otherwise the BLOB becomes the bytes. A negative offset or
// a memory failure is reported with item 105 and changes nothing. OK is 1
// on success.
void WriteBlobBytes(CommandArgs* args, const void* bytes, SInt32 count);

// Copies `count` bytes of the BLOB of parameter 1 into `buffer`, at 0 or at
// the offset of variable parameter 3, which then moves past them. A run
// outside the BLOB copies nothing and is reported with item 116 (-111); the
// buffer keeps what the caller put in it. OK is 1 when the bytes were read.
void ReadBlobBytes(CommandArgs* args, void* buffer, SInt32 count);

void Command548(CommandArgs* args, const CommandConstants& constants);
void Command549(CommandArgs* args, const CommandConstants& constants);
void Command550(CommandArgs* args, const CommandConstants& constants);
void Command551(CommandArgs* args, const CommandConstants& constants);
void Command552(CommandArgs* args, const CommandConstants& constants);
void Command553(CommandArgs* args, const CommandConstants& constants);
void Command554(CommandArgs* args, const CommandConstants& constants);
void Command555(CommandArgs* args, const CommandConstants& constants);
void Command558(CommandArgs* args, const CommandConstants& constants);
void Command559(CommandArgs* args, const CommandConstants& constants);
void Command560(CommandArgs* args, const CommandConstants& constants);
void Command605(CommandArgs* args, const CommandConstants& constants);
void Command606(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
