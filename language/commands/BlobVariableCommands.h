// The BLOB commands that move whole things in and out of a BLOB: a
// language variable with its type (532, 533), the BLOB's own compressed form
// (534-536) and a document's bytes (525, 526).
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"
#include "platform/VolumeFolderIds.h"

namespace language::commands {

// The tag in front of a variable's value in a BLOB, and the same tag as a
// BLOB written in the other byte order shows it.
inline constexpr OSType kBlobVariableTag = MakeOSType("BLVR");
inline constexpr OSType kBlobVariableTagSwapped = MakeOSType("RVLB");
// The type of the documents 526 makes.
inline constexpr OSType kBlobDocumentType = MakeOSType("BLOB");
// What 535 reports for data that is not a compressed BLOB or is damaged.
inline constexpr OSErr kBlobNotExpandable = -10600;
// STR# 91 items of the document errors.
inline constexpr SInt16 kDocumentReadItem = 75;
inline constexpr SInt16 kDocumentWriteItem = 76;

// The compression method of the BLOB's bytes: 1 'LZSS', 2 'LZ3a', 0 when
// they are not a compressed BLOB (shorter than 29 bytes, another header or
// another method). *expanded (may be null) receives the recorded length.
SInt16 BlobCompressionMethod(Handle blob, SInt32* expanded);

// Reads the whole data fork of the document into a new handle (the
// caller's), read-only.
[[nodiscard]] OSErr ReadDocument(const FSSpec& spec, Handle* out);
// Writes the bytes as the document's data fork, with the type and creator:
// a new file in the same folder takes them, and only once they are all on
// disk does it replace the document in one step. Any failure leaves the
// document that was there.
[[nodiscard]] OSErr WriteDocument(const FSSpec& spec, const UInt8* bytes, SInt32 length,
                                  OSType fileType, OSType creator);

void Command525(CommandArgs* args, const CommandConstants& constants);
void Command526(CommandArgs* args, const CommandConstants& constants);
void Command532(CommandArgs* args, const CommandConstants& constants);
void Command533(CommandArgs* args, const CommandConstants& constants);
void Command534(CommandArgs* args, const CommandConstants& constants);
void Command535(CommandArgs* args, const CommandConstants& constants);
void Command536(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
