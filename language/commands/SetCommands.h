// Named sets: made from the selection or empty, the current record added or
// removed, tested, counted, copied, combined, cleared, used as the
// selection, filled from the records highlighted in a list, and kept in set
// documents.
//
// A set document is a data-fork file of type 'SETT', big-endian: the set's
// stored position (4 bytes, -1 none), its bit count N (4 bytes), then N / 8 +
// 2 bytes of bitmap (record i is bit i % 8, least significant first, of byte
// i / 8). Nothing after the bitmap is read.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

namespace language::commands {

inline constexpr OSType kSetDocumentType = 'SETT';

// STR# 91 items of the set documents' file errors.
enum : SInt16 {
  kLoadSetItem = 31,  // a set cannot be loaded from its document
  kSaveSetItem = 32,  // a set cannot be saved into its document
};

// Bytes of a set document's head and of its bitmap for n bits.
inline constexpr SInt32 kSetDocumentHeadSize = 8;
inline constexpr SInt32 SetDocumentBitmapBytes(SInt32 bits) { return bits / 8 + 2; }

// Writes the set into the open file from offset 0 and cuts the file after
// it; the bytes are durable when it answers noErr.
[[nodiscard]] OSErr WriteSetDocument(SInt16 file, Handle set);
// Reads the open file into the set, which becomes a set of `table` sized to
// the table's records: the bits the document holds up to the smaller of its
// N and the table's records, the others clear. A negative N, or an N whose
// bitmap the file does not hold, is a read error (eofErr); on any error the
// set's bit count becomes 0. Nothing outside the file is read and nothing
// outside the set's bitmap written.
[[nodiscard]] OSErr ReadSetDocument(SInt16 file, Handle set, SInt16 table);

// 116 (1 from the selection), 119 (2 add), 140 (3 empty), 185 (4 load), 561
// (5 remove).
void Command116(CommandArgs* args, const CommandConstants& constants);
// 117 (1 clear) and 118 (2 use as the selection).
void Command117(CommandArgs* args, const CommandConstants& constants);
// 120 (2 union), 121 (1 intersection), 122 (3 difference).
void Command120(CommandArgs* args, const CommandConstants& constants);
void Command184(CommandArgs* args, const CommandConstants& constants);
void Command195(CommandArgs* args, const CommandConstants& constants);
void Command273(CommandArgs* args, const CommandConstants& constants);
void Command600(CommandArgs* args, const CommandConstants& constants);
void Command902(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
