/*
 * Moves numbers and text in and out of BLOB arguments and copies, inserts, deletes and resizes
 * their bytes, one routine per command number. The number and text writers lay out their bytes
 * first and leave placing, growth and reporting to WriteBlobBytes; the number readers go through
 * ReadBlobBytes in the same way. The other commands that change a BLOB work on the argument
 * directly: they fetch the handle, check the range in 64 bits, size it, move the bytes, store the
 * handle back and set OK last.
 */
#include "language/commands/BlobCommands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "framework/system/HandleUtilities.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/core/LangValue.h"
#include "platform/Endian.h"
#include "platform/Extended80.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

namespace language::commands {

namespace {

constexpr SInt64 kLargestBlob = std::numeric_limits<SInt32>::max();
constexpr SInt32 kLowByteFirst = 2;
constexpr SInt32 kExtendedFormat = 1;
constexpr SInt32 kReversedDoubleFormat = 3;
enum : SInt32 {
  kTextZeroTerminated = 0,
  kTextLengthByte = 1,
  kTextLengthWord = 2,
  kTextBare = 3,
};

SInt64 BlobLength(Handle h) { return h != nullptr ? SInt64(GetHandleSize(h)) : 0; }

// The address holds only until the handle is resized, so the code takes it again after each
// resize. The handle must not be null.
UInt8* BlobBytes(Handle h) { return reinterpret_cast<UInt8*>(*h); }

// A numeric parameter as a real: a longint or time converted, a real as it
// is.
double ParamReal(const CommandArgs* args, SInt16 i) {
  const LangValue* value = ArgumentValue(*args, i);
  if (value != nullptr && value->type == kRealType) return value->real;
  return double(ParamLong(args, i));
}

// The BLOB of parameter i at `length` bytes; a BLOB without a handle gets a
// new one. Bytes added are set to `fill`. False, with the BLOB left as it
// was and the error in LastFileError, on failure.
bool SizeBlob(Handle* h, bool isNew, SInt64 length, UInt8 fill) {
  // Both limits are tested before the cast to Size and give different errors: a negative length is
  // paramErr, one past 2147483647 is kBlobOffsetError.
  if (length < 0) {
    LastFileError() = paramErr;
    return false;
  }
  if (length > kLargestBlob) {
    LastFileError() = kBlobOffsetError;
    return false;
  }
  if (isNew) {
    *h = AllocHandleQuiet(Size(length));
    if (*h == nullptr) {
      // WriteBlobBytes and Command606 report LastFileError, so a failed allocation that left it
      // clear is recorded as memFullErr.
      if (LastFileError() == noErr) LastFileError() = memFullErr;
      return false;
    }
    if (length > 0) std::memset(BlobBytes(*h), fill, size_t(length));
    return true;
  }
  const SInt64 old = BlobLength(*h);
  if (ResizeHandleQuiet(*h, Size(length)) != noErr) return false;
  // Only growth is filled: going from 4 to 10 bytes sets bytes 4 to 9, and shrinking sets none.
  if (length > old) std::memset(BlobBytes(*h) + old, fill, size_t(length - old));
  return true;
}

}  // namespace

// A handle made by SizeBlob is set as a new BLOB; one that came from GetArgumentBlob goes back
// together with the buffer that call was given. Callers note isNew before SizeBlob, which makes
// the handle non-null.
void StoreBlobArgument(CommandArgs* args, SInt16 i, Handle h, bool isNew, LangValue* buffer) {
  if (isNew) {
    SetArgumentBlob(*args, i, h);
  } else {
    StoreArgumentBlob(*args, i, h, buffer);
  }
}

// The source bytes must not lie in the target BLOB, which is resized before they are copied.
void WriteBlobBytes(CommandArgs* args, const void* bytes, SInt32 count) {
  LastFileError() = noErr;
  LangValue buffer;
  Handle h = GetArgumentBlob(*args, 2, &buffer);
  const bool isNew = h == nullptr;
  const SInt64 length = BlobLength(h);

  enum class Mode { kReplace, kAppend, kOffset } mode = Mode::kReplace;
  SInt64 at = 0;
  OSErr err = noErr;
  // The append marker is looked for in slot 3 as well as slot 4. Without it a variable in slot 4
  // gives the offset, and failing that the whole BLOB is replaced.
  if ((args->count >= 3 && OperatorMarker(args, 3) == kBlobAppendMarker) ||
      (args->count >= 4 && OperatorMarker(args, 4) == kBlobAppendMarker)) {
    mode = Mode::kAppend;
    at = length;
  } else if (args->count >= 4) {
    SInt32 offset = 0;
    if (GetVariableArgumentLong(*args, 4, &offset)) {
      if (offset < 0) {
        err = kBlobOffsetError;
      } else {
        mode = Mode::kOffset;
        at = offset;
      }
    }
  }
  // Worked in 64 bits so that a large offset cannot wrap. Replacing leaves exactly count bytes;
  // the other modes never shrink the BLOB: with 10 bytes and 4 to write, offset 2 keeps 10 and
  // offset 8 gives 12. SizeBlob zeroes a gap before the offset.
  const SInt64 end = at + count;
  const SInt64 size = mode == Mode::kReplace ? count : std::max(length, end);
  bool ok = false;
  if (err == noErr && SizeBlob(&h, isNew, size, 0)) {
    if (count > 0) std::memcpy(BlobBytes(h) + at, bytes, size_t(count));
    StoreBlobArgument(args, 2, h, isNew, &buffer);
    // The offset moves past the bytes written, so successive writes follow on. SizeBlob has
    // accepted a size no smaller than this end, so it fits in 32 bits.
    if (mode == Mode::kOffset) SetArgumentLong(*args, 4, SInt32(end));
    ok = true;
  } else if (err == noErr) {
    err = LastFileError();
  }
  LastFileError() = err;
  if (err != noErr) shell::ReportCommandError(kBlobWriteItem, err);
  SetCommandOK(ok);
}

// Copies all the bytes asked for or none. On failure the buffer keeps what the caller put there,
// which is why the routines below zero theirs first.
void ReadBlobBytes(CommandArgs* args, void* buffer, SInt32 count) {
  LastFileError() = noErr;
  bool ok = false;
  LangValue blob;
  Handle h = GetArgumentBlob(*args, 1, &blob);
  // A BLOB without a handle gets no offset error here, though OK still becomes 0.
  if (h != nullptr) {
    SInt32 offset = 0;
    const bool variable = args->count >= 3 && GetVariableArgumentLong(*args, 3, &offset);
    const SInt64 end = SInt64(offset) + count;
    if (offset < 0 || end > BlobLength(h)) {
      LastFileError() = kBlobOffsetError;
    } else {
      std::memcpy(buffer, BlobBytes(h) + offset, size_t(count));
      if (variable) SetArgumentLong(*args, 3, SInt32(end));
      ok = true;
    }
  }
  const OSErr err = LastFileError();
  if (err != noErr) shell::ReportCommandError(kBlobReadItem, err);
  SetCommandOK(ok);
}

// INTEGER TO BLOB, LONGINT TO BLOB: the low 16 or all 32 bits.
void Command548(CommandArgs* args, const CommandConstants&) {
  UInt8 bytes[2];
  const auto n = UInt16(ParamLong(args, 1));
  // Any format but 2 puts the high byte first: 258 is written as 01 02, and as 02 01 with format
  // 2.
  if (ParamLong(args, 3) == kLowByteFirst) {
    platform::WriteLE16(bytes, n);
  } else {
    platform::WriteBE16(bytes, n);
  }
  WriteBlobBytes(args, bytes, 2);
}

void Command550(CommandArgs* args, const CommandConstants&) {
  UInt8 bytes[4];
  const auto n = UInt32(ParamLong(args, 1));
  if (ParamLong(args, 3) == kLowByteFirst) {
    platform::WriteLE32(bytes, n);
  } else {
    platform::WriteBE32(bytes, n);
  }
  WriteBlobBytes(args, bytes, 4);
}

// BLOB TO INTEGER, BLOB TO LONGINT: 0 when the read failed.
void Command549(CommandArgs* args, const CommandConstants&) {
  UInt8 bytes[2] = {0, 0};
  ReadBlobBytes(args, bytes, 2);
  const bool low = ParamLong(args, 2) == kLowByteFirst;
  // The cast to SInt16 keeps the sign: bytes FF FE, high byte first, give -2 rather than 65534.
  SetNumber(args, SInt16(low ? platform::ReadLE16(bytes) : platform::ReadBE16(bytes)));
}

void Command551(CommandArgs* args, const CommandConstants&) {
  UInt8 bytes[4] = {0, 0, 0, 0};
  ReadBlobBytes(args, bytes, 4);
  const bool low = ParamLong(args, 2) == kLowByteFirst;
  SetNumber(args, SInt32(low ? platform::ReadLE32(bytes) : platform::ReadBE32(bytes)));
}

// REAL TO BLOB: 10 bytes extended, or a double high or low byte first.
void Command552(CommandArgs* args, const CommandConstants&) {
  const double number = ParamReal(args, 1);
  const SInt32 format = ParamLong(args, 3);
  if (format == kExtendedFormat) {
    const extended80 x = platform::DoubleToX80(number);
    WriteBlobBytes(args, x.bytes, sizeof x.bytes);
    return;
  }
  UInt8 bytes[8];
  // The bit pattern of the double is written, not a converted integer: 1.0 is 3FF0000000000000 in
  // hexadecimal, so with the high byte first the BLOB gets 3F, F0 and six zeros.
  const auto bits = std::bit_cast<UInt64>(number);
  if (format == kReversedDoubleFormat) {
    platform::WriteLE64(bytes, bits);
  } else {
    platform::WriteBE64(bytes, bits);
  }
  WriteBlobBytes(args, bytes, 8);
}

// BLOB TO REAL: a longint result slot takes the real truncated.
void Command553(CommandArgs* args, const CommandConstants&) {
  const SInt32 format = ParamLong(args, 2);
  double number = 0;
  if (format == kExtendedFormat) {
    extended80 x = {};
    ReadBlobBytes(args, x.bytes, sizeof x.bytes);
    number = platform::X80ToDouble(x);
  } else {
    UInt8 bytes[8] = {};
    ReadBlobBytes(args, bytes, 8);
    number = std::bit_cast<double>(format == kReversedDoubleFormat ? platform::ReadLE64(bytes)
                                                                   : platform::ReadBE64(bytes));
  }
  if (args->result != nullptr && args->result->type == kLongintType) {
    const double truncated = std::trunc(number);
    // Tested before the cast, which is undefined for a value out of range. A real of -3.7 gives
    // -3, while 2147483648 gives 0, and so does NaN, for which both comparisons fail.
    const bool fits = truncated >= double(std::numeric_limits<SInt32>::min()) &&
                      truncated <= double(std::numeric_limits<SInt32>::max());
    SetNumber(args, fits ? SInt32(truncated) : 0);
    return;
  }
  SetRealResult(args, number);
}

// TEXT TO BLOB: the text laid out in its format, then written.
void Command554(CommandArgs* args, const CommandConstants&) {
  Handle text = GetArgumentTextHandle(*args, 1);
  if (text == nullptr) return;
  const SInt32 format = args->count >= 3 ? ParamLong(args, 3) : kTextZeroTerminated;
  // Three figures describe the layout: length is the text bytes kept, head the room in front of
  // them and size the bytes written. For abc, formats 0 and 1 write 4 bytes, format 2 writes 5,
  // and any other format the bare 3.
  SInt64 length = BlobLength(text);
  SInt64 head = 0;
  SInt64 size = length;
  if (format == kTextZeroTerminated) {
    size = length + 1;
  } else if (format == kTextLengthByte) {
    length = std::min<SInt64>(length, 255);
    head = 1;
    size = length + 1;
  } else if (format == kTextLengthWord) {
    head = 2;
    size = length + 2;
  }
  // The text's own handle is the work area and only ever grows here; a text cut to 255 bytes is
  // limited by the size passed on for writing.
  if (ResizeHandleQuiet(text, Size(std::max(size, BlobLength(text)))) != noErr) {
    FreeHandle(text);
    ReportMemoryFailure(kBlobWriteItem);
    SetCommandOK(false);
    return;
  }
  UInt8* bytes = BlobBytes(text);
  // The text moves up before the length is stored, or the length would overwrite its first
  // characters. The two ranges overlap, hence memmove.
  if (head > 0) std::memmove(bytes + head, bytes, size_t(length));
  if (format == kTextZeroTerminated) bytes[length] = 0;
  if (format == kTextLengthByte) bytes[0] = UInt8(length);
  if (format == kTextLengthWord) platform::WriteBE16(bytes, UInt16(length));
  WriteBlobBytes(args, bytes, SInt32(size));
  FreeHandle(text);
}

// BLOB TO TEXT: at most 32,000 bytes; an offset outside the BLOB reads
// nothing and leaves OK 0 without a report.
void Command555(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  LangValue blob;
  Handle h = GetArgumentBlob(*args, 1, &blob);
  const SInt64 length = BlobLength(h);
  const SInt32 format = args->count >= 2 ? ParamLong(args, 2) : kTextZeroTerminated;
  SInt32 offset = 0;
  const bool offsetGiven = args->count >= 3 && ArgumentParam(*args, 3) != nullptr;
  if (args->count >= 3) (void)(GetVariableArgumentLong(*args, 3, &offset));
  // An offset equal to the length is accepted: it gives an empty text and OK 1.
  if (offset < 0 || offset > length) {
    SetTextResult(args, nullptr, 0);
    return;
  }
  const UInt8* bytes = h != nullptr ? BlobBytes(h) : nullptr;
  SInt64 at = offset;
  SInt64 count = 0;
  switch (format) {
    case kTextZeroTerminated: {
      const void* zero =
          bytes != nullptr ? std::memchr(bytes + at, 0, size_t(length - at)) : nullptr;
      count = zero != nullptr ? static_cast<const UInt8*>(zero) - (bytes + at) : length - at;
      break;
    }
    case kTextLengthByte:
      // The length byte is read only when it lies inside the BLOB, and the position then moves
      // past it to the text.
      if (at + 1 <= length) count = bytes[at++];
      break;
    case kTextLengthWord:
      if (at + 2 <= length) {
        // Read as signed, so a length word of 8000 hexadecimal or more is negative and becomes 0
        // in the clamp below.
        count = SInt16(platform::ReadBE16(bytes + at));
        at += 2;
      }
      break;
    case kTextBare: count = args->count >= 4 ? ParamLong(args, 4) : length - at; break;
    default: break;
  }
  // A stored or given count may be negative or run past the end. It is cut to the bytes left, then
  // held between 0 and kTextMaxLength.
  count = std::clamp<SInt64>(std::min(count, length - at), 0, kTextMaxLength);
  SetTextResult(args, count > 0 ? bytes + at : nullptr, SInt32(count));
  if (offsetGiven) {
    SInt64 next = at + count;
    // The terminator is stepped over, but only a real one: a text cut to
    // the longest result goes on with the byte after it.
    if (format == kTextZeroTerminated && next < length && bytes[next] == 0) ++next;
    SetArgumentLong(*args, 3, SInt32(next));
  }
  SetOK(1);
}

// COPY BLOB: the destination grows (with zeros before the offset), never
// shrinks; a memory failure leaves OK 0 without a report.
void Command558(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  LangValue sourceBuffer;
  Handle source = GetArgumentBlob(*args, 1, &sourceBuffer);
  const SInt64 sourceLength = BlobLength(source);
  const SInt64 from = ParamLong(args, 3);
  const SInt64 to = ParamLong(args, 4);
  const SInt64 count = ParamLong(args, 5);
  // A source range that runs past the end is refused whole, not cut, and OK stays 0.
  if (count <= 0 || from < 0 || to < 0 || from + count > sourceLength) return;
  LangValue buffer;
  Handle h = GetArgumentBlob(*args, 2, &buffer);
  const bool isNew = h == nullptr;
  const SInt64 length = BlobLength(h);
  // A destination without a handle has length 0 and the count is at least 1, so it always goes
  // through SizeBlob and is not null below. Copying 4 bytes to offset 8 of a 5-byte BLOB gives 12
  // bytes, with 5 to 7 zero.
  if (to + count > length && !SizeBlob(&h, isNew, to + count, 0)) return;
  // The source is reached again after the resize: it may be the
  // destination itself.
  std::memmove(BlobBytes(h) + to, BlobBytes(source) + from, size_t(count));
  StoreBlobArgument(args, 2, h, isNew, &buffer);
  SetOK(1);
}

// INSERT IN BLOB: the run (and any gap before it) takes the fill byte.
void Command559(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  const SInt64 offset = ParamLong(args, 2);
  const SInt64 count = ParamLong(args, 3);
  const auto fill = UInt8(args->count >= 4 ? ParamLong(args, 4) : 0);
  if (count <= 0 || offset < 0) return;
  LangValue buffer;
  Handle h = GetArgumentBlob(*args, 1, &buffer);
  const bool isNew = h == nullptr;
  const SInt64 length = BlobLength(h);
  // The new size counts from the end or the offset, whichever is farther: 4 bytes with a count of
  // 3 become 7 for offset 1 and 9 for offset 6.
  if (!SizeBlob(&h, isNew, count + std::max(length, offset), fill)) return;
  UInt8* bytes = BlobBytes(h);
  if (offset < length)
    std::memmove(bytes + offset + count, bytes + offset, size_t(length - offset));
  // The fill starts at the old end when the offset lies beyond it, otherwise at the offset. With 4
  // bytes and a count of 3, offset 6 fills bytes 4 to 8 and offset 1 fills bytes 1 to 3.
  const SInt64 gap = std::min(length, offset);
  std::memset(bytes + gap, fill, size_t(offset + count - gap));
  StoreBlobArgument(args, 1, h, isNew, &buffer);
  SetOK(1);
}

// DELETE FROM BLOB: a count past the end is cut.
void Command560(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  const SInt64 offset = ParamLong(args, 2);
  const SInt64 count = ParamLong(args, 3);
  LangValue buffer;
  Handle h = GetArgumentBlob(*args, 1, &buffer);
  const SInt64 length = BlobLength(h);
  if (count <= 0 || offset < 0 || offset > length) return;
  // With 10 bytes, offset 7 and count 5, the cut is 3. An offset at the very end cuts nothing,
  // stores nothing back and still sets OK to 1.
  const SInt64 cut = std::min(count, length - offset);
  if (cut > 0) {
    UInt8* bytes = BlobBytes(h);
    // The tail moves down before the handle shrinks, or its last bytes would be lost.
    std::memmove(bytes + offset, bytes + offset + cut, size_t(length - offset - cut));
    IgnoreError(ResizeHandleQuiet(h, Size(length - cut)), "a handle always shrinks");
    StoreArgumentBlob(*args, 1, h, &buffer);
  }
  SetOK(1);
}

// BLOB SIZE.
void Command605(CommandArgs* args, const CommandConstants&) {
  LangValue buffer;
  SetNumber(args, SInt32(BlobLength(GetArgumentBlob(*args, 1, &buffer))));
}

// SET BLOB SIZE: new bytes take the fill byte, zeros without one.
void Command606(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  LastFileError() = noErr;
  const SInt64 size = ParamLong(args, 2);
  const auto fill = UInt8(args->count >= 3 ? ParamLong(args, 3) : 0);
  LangValue buffer;
  Handle h = GetArgumentBlob(*args, 1, &buffer);
  const bool isNew = h == nullptr;
  // Serves growing and shrinking alike. Unlike the copy and insert commands, a failure here is
  // reported as well as leaving OK 0.
  if (!SizeBlob(&h, isNew, size, fill)) {
    shell::ReportCommandError(kBlobWriteItem, LastFileError());
    return;
  }
  StoreBlobArgument(args, 1, h, isNew, &buffer);
  SetOK(1);
}

// Ties the routines above to their command numbers; a routine added to them needs its own line
// here.
void RegisterBlobCommands() {
  RegisterCommandRoutine(548, Command548);
  RegisterCommandRoutine(549, Command549);
  RegisterCommandRoutine(550, Command550);
  RegisterCommandRoutine(551, Command551);
  RegisterCommandRoutine(552, Command552);
  RegisterCommandRoutine(553, Command553);
  RegisterCommandRoutine(554, Command554);
  RegisterCommandRoutine(555, Command555);
  RegisterCommandRoutine(558, Command558);
  RegisterCommandRoutine(559, Command559);
  RegisterCommandRoutine(560, Command560);
  RegisterCommandRoutine(605, Command605);
  RegisterCommandRoutine(606, Command606);
}

}  // namespace language::commands
