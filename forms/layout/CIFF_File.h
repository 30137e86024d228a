// CIFF_File: IFF 85 chunk files read and written through a framework stream
// (VStream) instead of a handle, with string fields. The format, the result
// codes and the context rules are those of IFFFile.h (one implementation,
// IFFChunkFormat.h); what this class adds is a base offset inside the
// stream (the quick report document keeps 4 bytes in front of its FORM),
// virtual group handlers in place of a handler table, and strings.
//
// A reader is a subclass that overrides GetForm, GetCat and GetList: the
// handler opens the group (OpenGroupReader), walks its chunks (NextChunk or
// NextChunkOrGroup), reads them, and closes it (CloseGroupReader). Every
// context record belongs to the caller, which keeps it alive from the call
// that opens the level to the one that closes it; the class keeps only the
// innermost (current).
//
// String field: byte length (4), character set (4: 0 Mac Roman, 1 Windows
// Latin, 2 UTF-16), then the characters; no terminator, no pad.
#pragma once

#include "forms/layout/IFFFile.h"
#include "platform/MacTypes.h"

class CUniString;
class VStream;
class VString;

namespace forms {

class CIFF_File {
 public:
  // The stream is not owned; the caller opens and closes it.
  explicit CIFF_File(VStream* stream);
  virtual ~CIFF_File();
  CIFF_File(const CIFF_File&) = delete;
  CIFF_File& operator=(const CIFF_File&) = delete;

  // The stream position where the IFF data starts; context positions count
  // from it. Set before opening.
  void SetBaseOffset(SInt32 offset) { baseOffset_ = offset; }
  SInt32 GetBaseOffset() const { return baseOffset_; }
  VStream* GetStream() const { return stream_; }
  // The innermost open level, or null before opening.
  IFFGroupContext* GetCurrent() const { return current_; }
  // Tests of readers write the swapped order with this set before
  // OpenWriter: headers, WriteShort/WriteLong and string words then go out
  // least significant byte first. The program always writes big-endian.
  void SetWriteSwapped(bool swapped) { writeSwapped_ = swapped; }

  // ---- Writing: OpenWriter, balanced PushGroup/PopGroup and
  // PushChunk/PopChunk; the whole-file level is never popped.

  // The whole-file context (bound limit, kIFFPendingSize for none); the
  // stream moves to the base offset. -6 for an odd known limit.
  SInt32 OpenWriter(IFFGroupContext* fileContext, SInt32 limit);
  // A group chunk (at the top FORM, LIST or CAT) with its type, entered.
  SInt32 PushGroup(SInt32 groupId, SInt32 size, SInt32 subtype, IFFGroupContext* groupContext);
  // Leaves the group (the parent becomes current in every case) and ends
  // its chunk, patching a pending size.
  SInt32 PopGroup();
  SInt32 PushChunk(SInt32 id, SInt32 size);
  SInt32 PopChunk();
  // A whole chunk of known size.
  SInt32 PutChunk(SInt32 id, SInt32 size, const void* data);
  SInt32 WriteBytes(const void* data, SInt32 count);
  SInt32 WriteByte(UInt8 value);
  SInt32 WriteShort(SInt16 value);
  SInt32 WriteLong(SInt32 value);
  // In the string's own character set (Mac Roman, Windows Latin or UTF-16).
  SInt32 WriteString(const VString& string);
  // UTF-16 (set 2); -6 for 0x40000000 characters or more.
  SInt32 WriteString(const CUniString& string);

  // ---- Reading.

  // Opens the stream with a context of its own and calls the handler of
  // the top group; -4 when the top chunk is no group.
  SInt32 ReadIFF();
  // The whole-file set-up without the dispatch, for callers that walk the
  // file themselves: -3 for an empty stream, -4 for fewer than 8 bytes
  // after the base offset.
  SInt32 OpenReader(IFFGroupContext* fileContext);
  // Enters the group whose header was just read (-9 when it passes the
  // level or ends odd); CloseGroupReader leaves it (always 0).
  SInt32 OpenGroupReader(IFFGroupContext* groupContext);
  SInt32 CloseGroupReader();
  // The next chunk's id of the current level, -1 at its end, or a code.
  SInt32 NextChunk();
  // As NextChunk, a group going to its handler (whose result comes back);
  // a PROP is -9.
  SInt32 NextChunkOrGroup();
  // -8 (nothing read) past the chunk; -9 when the stream ends inside it.
  SInt32 ReadBytes(void* out, SInt32 count);
  // Words left most significant byte first, as IFFReadChunkShorts/Longs.
  SInt32 ReadShorts(void* out, SInt32 byteCount);
  SInt32 ReadLongs(void* out, SInt32 byteCount);
  // A string field; an unknown character set leaves the target empty. A
  // long string needs a temporary block: when none can be had the answer is
  // memFullErr and the target is left empty.
  SInt32 ReadString(VString& string);
  SInt32 ReadString(CUniString& string);

 protected:
  // The group handlers, in slot order; each gets the context of the level
  // in which the group's header was just read. The base reads nothing: 0.
  virtual SInt32 GetForm(IFFGroupContext* context);
  virtual SInt32 GetCat(IFFGroupContext* context);
  virtual SInt32 GetList(IFFGroupContext* context);

 private:
  SInt32 Dispatch(SInt32 id, IFFGroupContext* context);

  VStream* stream_ = nullptr;
  IFFGroupContext* current_ = nullptr;
  // ReadIFF's whole-file level: a member, so that current_ never points into
  // a frame that has returned.
  IFFGroupContext readContext_{};
  SInt32 baseOffset_ = 0;
  bool writeSwapped_ = false;
};

}  // namespace forms
