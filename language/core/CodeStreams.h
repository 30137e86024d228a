// Field pointers and code handles written to and read from a framework
// stream, as the editors keep them in their settings and the debugger in its
// watch lists.
//
// A field pointer is a run of 16-bit words: table, field, depth, then depth
// subfield numbers down the subtable path. A handle is its 32-bit size, then
// its bytes: the record of a tokenized line, whose 16-byte head holds
// numbers. Both are read back only as far as the stream holds them, so a
// damaged stream costs an error, never a wild allocation.
#pragma once

#include "language/core/TokenizedCode.h"
#include "platform/MacTypes.h"

class TableStructure;
class VStream;

namespace language {

// The deepest subtable path a field pointer may hold on reading.
inline constexpr SInt16 kFieldPointerMaxDepth = 5;
// The byte-swap template of the record a handle in a stream holds (the head
// of a tokenized line).
inline constexpr SInt16 kStreamedHandleTemplate = 31;

// Writes the field pointer that `pointer` (a field token, kind 3) holds.
// Answers the stream's error word.
SInt32 WriteFieldPointer(VStream* stream, const CodeToken& pointer);

// Reads a field pointer into *outPointer (a field token) and resolves it
// (ResolveFieldPointer): *outStructure and *outField name the field, or nil
// and 0 when it names none. -1 for a depth above 5 or below 0 (nothing more
// is read); otherwise the stream's error word.
SInt32 ReadFieldPointer(VStream* stream, CodeToken* outPointer, TableStructure** outStructure,
                        SInt16* outField);

// Writes the handle's size, then its bytes (nil: size 0). In a stream whose
// byte order is not the host's the record is converted on its way out, so
// that ReadHandleFromStream gives the bytes back as they were. Answers the
// stream's error word, or the conversion's error.
SInt32 WriteHandleToStream(VStream* stream, Handle handle);

// Reads a handle written by WriteHandleToStream into a new handle owned by
// the caller (*outHandle, nil on failure). A size below 0 or above what the
// stream still holds is kStreamEndOfDataErr and allocates nothing; -108 when
// the handle cannot be had. In a stream whose order is not the host's, the
// record is converted by template 31; a record too short for it is eofErr.
SInt32 ReadHandleFromStream(VStream* stream, Handle* outHandle);

}  // namespace language
