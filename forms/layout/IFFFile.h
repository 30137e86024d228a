// IFFFile: chunk files in the IFF 85 format, held in a relocatable handle,
// read and written through a chain of group contexts (one per nesting level
// of groups). Forms, list boxes, label documents and the layout editor store
// their data this way; CIFF_File.h is the same format over a framework
// stream. The byte layout is docs/formats/iff-chunks.md.
//
// Byte order: the program writes every header big-endian. A file whose top
// id reads 'MROF', 'TSIL' or ' TAC' is the swapped order: from then on its
// headers, group types, and the words read through IFFReadChunkShorts and
// IFFReadChunkLongs are swapped. Those two calls leave their words most
// significant byte first in the caller's buffer (the stored order, read with
// ReadBE16/ReadBE32), whatever the file's order; raw byte reads are never
// swapped.
//
// Every call answers an IFF result code (kIFF...), 0 for success; callers
// stop at the first non-zero one and pass it up.
#pragma once

#include "platform/MacTypes.h"

class VString;

namespace forms {

// Result codes of the chunk calls.
enum : SInt32 {
  kIFFOk = 0,
  kIFFEndOfContext = -1,  // IFFNextChunk's id at the end of a context
  kIFFStop = -2,          // a handler asks to stop; IFFParseFile's callers take it as success
  kIFFStreamFailure = -3,
  kIFFNotIFF = -4,     // fewer than 8 bytes, or a top chunk that is no FORM, LIST or CAT
  kIFFMisuse = -6,     // the client broke a rule of the call
  kIFFPastChunk = -8,  // a read asked for more than the chunk holds
  kIFFDamaged = -9,    // the data is damaged or truncated
};

// The size a writer gives a chunk whose size it does not know yet; the real
// size is written over it when the chunk ends.
constexpr SInt32 kIFFPendingSize = SInt32(0x80000001u);

constexpr SInt32 kIFFFormId = SInt32(MakeOSType("FORM"));
constexpr SInt32 kIFFListId = SInt32(MakeOSType("LIST"));
constexpr SInt32 kIFFCatId = SInt32(MakeOSType("CAT "));
constexpr SInt32 kIFFPropId = SInt32(MakeOSType("PROP"));

// The byte stream over a handle the caller owns (IFFOpenFile .. IFFCloseFile).
struct IFFFile {
  Handle handle = nullptr;
  // A read-only stream over bytes the caller owns instead (IFFOpenBytes):
  // set only when `handle` is null.
  const UInt8* bytes = nullptr;
  SInt32 base = 0;      // offset in the handle where the data starts
  SInt32 position = 0;  // from base
  SInt32 end = 0;       // data bytes from base
  SInt32 capacity = 0;  // bytes available from base before the handle grows
};

struct IFFGroupContext;

// A group handler: called with the context in which a group chunk's header
// and type were just read; 0 lets the reading go on.
using IFFGroupHandler = SInt32 (*)(IFFGroupContext* context);

// The handlers a reader gives, in this order. A client that needs its own
// state alongside derives from the frame and casts the context's frame back.
// A null handler passes the group over (as IFFSkipGroup).
struct IFFClientFrame {
  IFFGroupHandler listHandler = nullptr;
  IFFGroupHandler propHandler = nullptr;
  IFFGroupHandler formHandler = nullptr;
  IFFGroupHandler catHandler = nullptr;
};

// One nesting level; the caller owns it (on its stack) from the call that
// opens the level to the one that ends it. A nested context must be ended
// before its parent is used again: only then is the parent's position
// brought up to date. CIFF_File uses the same record and leaves `file` null.
struct IFFGroupContext {
  IFFGroupContext* parent = nullptr;  // none for the whole file
  IFFClientFrame* clientFrame = nullptr;
  IFFFile* file = nullptr;
  SInt32 position = 0;    // absolute offset (from base) of the context's next byte
  SInt32 bound = 0;       // where the context ends; a writer's may be kIFFPendingSize
  SInt32 chunkId = 0;     // the open chunk; 0 none; a negative code after a final read
  SInt32 chunkSize = 0;   // kIFFPendingSize until a writer's unsized chunk ends
  SInt32 subtype = 0;     // a group chunk's type (reader)
  SInt32 bytesSoFar = 0;  // of the open chunk's data, read or written
  UInt8 swap = 0;         // the file lies least significant byte first
};

// ---- The byte stream.

// A stream over handle's bytes from base: position 0, end and capacity the
// bytes there. Null when memory is short (MemError) or base lies outside the
// handle.
IFFFile* IFFOpenFile(Handle handle, SInt32 base);
// A read-only stream over `length` bytes the caller keeps unchanged until
// IFFCloseFile, so that reading stored data needs no copy of it into a
// handle; writing to it fails (paramErr). Null for a negative length or
// when memory is short.
IFFFile* IFFOpenBytes(const UInt8* data, SInt32 length);
// Trims the handle to base + end (the growth slack goes) and frees the
// stream; the handle stays the caller's. 0.
SInt32 IFFCloseFile(IFFFile* file);
// Copies at most end - position bytes; answers the count copied.
SInt32 IFFStreamRead(IFFFile* file, void* buffer, SInt32 count);
// Copies count bytes at the position, growing the handle to 4000 bytes
// beyond the need when it is full; 0, or the memory error (nothing written).
SInt32 IFFStreamWrite(IFFFile* file, const void* buffer, SInt32 count);
// Mode 1 from the start, 2 from the end, 3 from the position. Past the end:
// the position stops at the end, eofErr; before the start: 0, posErr.
SInt32 IFFStreamSeek(IFFFile* file, SInt32 offset, SInt16 mode);

enum : SInt16 { kIFFSeekFromStart = 1, kIFFSeekFromEnd = 2, kIFFSeekFromMark = 3 };

// ---- Writing.

// The whole-file writer context over file: no parent, position 0, pending
// bound, nothing open, big-endian. The program's writers use it as it is;
// a test that needs a swapped file sets the context's swap flag before the
// first push, and the headers, IFFWriteChunkShorts/Longs and IFFWriteString
// then go out least significant byte first.
void IFFOpenWriter(IFFFile* file, IFFGroupContext* context);
// Starts a chunk: id > 0, at the top level only FORM, LIST or CAT at
// position 0; size >= 0 or kIFFPendingSize; within a known bound.
SInt32 IFFPushChunk(IFFGroupContext* context, SInt32 id, SInt32 size);
// Appends raw bytes to the open chunk, within the bound and declared size.
SInt32 IFFWriteChunkBytes(IFFGroupContext* context, const void* data, SInt32 count);
// As IFFWriteChunkBytes, data holding 16-bit (32-bit) words most significant
// byte first; they are written in the context's order.
SInt32 IFFWriteChunkShorts(IFFGroupContext* context, const void* data, SInt32 byteCount);
SInt32 IFFWriteChunkLongs(IFFGroupContext* context, const void* data, SInt32 byteCount);
// Ends the open chunk: the real size over a pending one (a declared size
// must match what was written), then the pad byte after odd data.
SInt32 IFFPopChunk(IFFGroupContext* context);
// A whole chunk of known size: push, write, pop.
SInt32 IFFWriteChunk(IFFGroupContext* context, SInt32 id, SInt32 size, const void* data);
// Pushes a group chunk in parent, writes its type and opens nested inside it.
SInt32 IFFStartWriteGroup(IFFGroupContext* parent, SInt32 groupId, SInt32 size, SInt32 groupType,
                          IFFGroupContext* nested);
// A writer context inside parent's open (group) chunk; filled in whatever
// the answer: -6 when parent has no open chunk or an odd position or bound.
SInt32 IFFOpenWriteGroup(IFFGroupContext* parent, IFFGroupContext* nested);
// Hands nested's progress to its parent and ends the parent's group chunk.
SInt32 IFFEndWriteGroup(IFFGroupContext* nested);
// A string value: its count (32 bits), then for a positive count count + 1
// UTF-16 units, the last 0.
SInt32 IFFWriteString(IFFGroupContext* context, const VString& string);

// ---- Reading.

// The whole-file reader context: bound the stream's end, swap clear; -4 for
// fewer than 8 bytes.
SInt32 IFFOpenReader(IFFFile* file, IFFGroupContext* context, IFFClientFrame* frame);
// Reads the top chunk and calls frame's handler for it; -4 for a file that
// is no chunk file or whose top chunk no handler took.
SInt32 IFFParseFile(IFFFile* file, IFFClientFrame* frame);
// The next chunk's id (its header read, a group's type read into subtype),
// -1 at the end of the context, or a negative code. A size passing the
// context's end is clipped to it and answered -9.
SInt32 IFFNextChunk(IFFGroupContext* context);
// As IFFNextChunk, groups going to the client frame's handlers (whose result
// comes back); a PROP is -9.
SInt32 IFFParseGroup(IFFGroupContext* context);
// A context over the data of the group chunk just read in parent; -9 when
// it would pass parent's bound or end on an odd offset.
SInt32 IFFOpenGroupReader(IFFGroupContext* parent, IFFGroupContext* nested);
// Hands nested's progress back to its parent. 0.
SInt32 IFFCloseGroupReader(IFFGroupContext* nested);
// The list handler of a LIST or CAT: PROPs (allowed first in a LIST only,
// read with frame's property handler), FORMs, LISTs and CATs through the
// handlers; 0 at the list's end.
SInt32 IFFReadList(IFFGroupContext* context, IFFClientFrame* frame);
// A handler that reads nothing: the next IFFNextChunk passes the group. 0.
SInt32 IFFSkipGroup(IFFGroupContext* context);

// Data of the current chunk: -8 (nothing read) past the chunk's end.
SInt32 IFFReadChunkBytes(IFFGroupContext* context, void* buffer, SInt32 count);
// byteCount bytes of 16-bit (32-bit) words, left most significant byte first.
SInt32 IFFReadChunkShorts(IFFGroupContext* context, void* buffer, SInt32 byteCount);
SInt32 IFFReadChunkLongs(IFFGroupContext* context, void* buffer, SInt32 byteCount);
// A length byte and its characters, then a pad byte when the length is even
// (the string fills an even count of bytes); buffer holds 256 bytes.
SInt32 IFFReadPString(IFFGroupContext* context, unsigned char* buffer);
// The string IFFWriteString wrote; a count passing the chunk is -8 and
// leaves the string empty. The string keeps what its capacity holds.
SInt32 IFFReadString(IFFGroupContext* context, VString& string);
// Passes over count bytes of the current chunk (nothing for count <= 0);
// -8 past the chunk's end, -9 when the stream cannot seek.
SInt32 IFFSkipBytes(IFFGroupContext* context, SInt32 count);

}  // namespace forms
