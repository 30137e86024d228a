/*
 * Moves whole values between variables, BLOBs and documents, and compresses, expands or describes
 * a BLOB in place. Apart from the properties command, each command clears OK first and sets it to
 * 1 only once its result is stored, so an early return reads as failure to the method. Command532
 * writes a tag and an encoded value that Command533 reads back, and both can move an offset
 * variable past the value so that calls chain. BlobCompressionMethod recognizes a compressed BLOB
 * by its header, for the compress and properties commands alike.
 */
#include "language/commands/BlobVariableCommands.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "framework/system/HandleBuffer.h"
#include "framework/system/HandleUtilities.h"
#include "language/commands/BlobCommands.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/commands/CommandPaths.h"
#include "language/commands/compression/CompressedContainer.h"
#include "language/core/BufferValues.h"
#include "language/core/LangValue.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/VariableRef.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/VolumeFolderIds.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"

namespace language::commands {

namespace {

using compression::kContainerHeaderSize;
using compression::kContainerMagic;

// Held in 64 bits so that a sum can be compared before it is narrowed: offset 2147483647 plus 10
// bytes gives 2147483657, over the limit, where 32 bits would overflow.
constexpr SInt64 kLargestBlobSize = std::numeric_limits<SInt32>::max();
// Shorter BLOBs are never taken as compressed, whatever their first bytes.
constexpr Size kSmallestCompressedBlob = 29;
constexpr SInt16 kErrValueNotAssignable = 61;

// A BLOB without bytes may have no handle at all; it counts as length 0, so callers need no null
// check of their own.
Size HandleLength(Handle h) { return h != nullptr ? GetHandleSize(h) : 0; }

// The count is tested first, so a parameter that was not given is never asked for its marker. The
// marker means append only in Command532; the document commands take it as a request for the
// resource fork.
bool StarAt(const CommandArgs* args, SInt16 i) {
  return args->count >= i && OperatorMarker(args, i) == kBlobAppendMarker;
}

// The 'BLVR' tag and the value of variable parameter i, in a buffer of its
// own (never swapped). The buffer is disposed by the caller.
OSErr EncodeVariableArgument(CommandArgs* args, SInt16 i, HandleBuffer* buffer) {
  OSErr err = InitHandleBuffer(buffer, 0, 0);
  if (err == noErr) err = PutBufferLong(buffer, SInt32(kBlobVariableTag));
  if (err != noErr) return err;
  CommandParam* param = GetArgumentVariable(*args, i);
  if (param == nullptr) return paramErr;
  VariableRef ref = MakeVariableRef(*param);
  // The value is taken from the shared PreviousValue() slot, which is emptied so that only the
  // local holds it. ResetValueForRef then gets it back whether or not the encoding succeeded, so
  // no error return may come between.
  LangValue value = PreviousValue();
  PreviousValue() = LangValue{};
  err = PutBufferValue(buffer, &value);
  ResetValueForRef(&ref, &value);
  return err;
}

// The document name of parameter 1, at most 255 characters.
void DocumentName(const CommandArgs* args, Str255 name) { ParamText(args, 1, name, 255); }

// Byte 0 of the name is its length and the characters follow: 2, 'a', 'b' gives "ab".
std::string NameText(ConstStr255Param name) {
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

}  // namespace

// Reads the whole data fork into a new handle, which passes to the caller on success. On failure
// the handle is freed and *out is left untouched.
OSErr ReadDocument(const FSSpec& spec, Handle* out) {
  FSRef ref;
  OSErr err = FSpMakeFSRef(spec, &ref);
  if (err != noErr) return err;
  // Read-only: a read never needs (or waits for) the writer's lock.
  SInt16 fork = 0;
  err = FSOpenFork(ref, fsRdPerm, &fork);
  if (err != noErr) return err;
  SInt64 size = 0;
  err = FSGetForkSize(fork, &size);
  // Tested before the size is narrowed for the allocation and the read, which both work with
  // smaller types.
  if (err == noErr && size > kLargestBlobSize) err = memFullErr;
  Handle h = nullptr;
  if (err == noErr) {
    h = AllocHandleQuiet(Size(size));
    if (h == nullptr) err = LastFileError() != noErr ? LastFileError() : OSErr(memFullErr);
  }
  SInt32 count = SInt32(size);
  if (err == noErr && count > 0) err = FSReadFork(fork, fsFromStart, 0, count, *h, &count);
  // The read replaces count with the bytes it delivered, so a short read becomes an error instead
  // of a partly filled handle.
  if (err == noErr && count != size) err = eofErr;
  // Closed on success and failure alike once it is open. An earlier error wins over the one from
  // closing, but a failed close alone also discards the bytes.
  const OSErr closed = FSCloseFork(fork);
  if (err == noErr) err = closed;
  if (err != noErr) {
    FreeHandle(h);
    return err;
  }
  *out = h;
  return noErr;
}

OSErr WriteDocument(const FSSpec& spec, const UInt8* bytes, SInt32 length, OSType fileType,
                    OSType creator) {
  return FSpWriteFileReplacing(spec, bytes, length, fileType, creator);
}

// The header holds three big-endian longs: the magic at 0, the method tag at 4 and the expanded
// length at 8. The length test comes first because it keeps these reads inside the handle. An
// unknown tag gives 0, like a BLOB that is not compressed, and *expanded then keeps the caller's
// value.
SInt16 BlobCompressionMethod(Handle blob, SInt32* expanded) {
  if (HandleLength(blob) < kSmallestCompressedBlob) return 0;
  const auto* bytes = reinterpret_cast<const UInt8*>(*blob);
  if (platform::ReadBE32(bytes) != kContainerMagic) return 0;
  const OSType tag = platform::ReadBE32(bytes + 4);
  const SInt16 method = tag == compression::kLZSSMethodTag   ? compression::kLZSSMethod
                        : tag == compression::kLZ3aMethodTag ? compression::kLZ3aMethod
                                                             : 0;
  if (method != 0 && expanded != nullptr) *expanded = SInt32(platform::ReadBE32(bytes + 8));
  return method;
}

// DOCUMENT TO BLOB. A document has no resource fork here: with `*` the BLOB
// becomes empty.
void Command525(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  Str255 name;
  DocumentName(args, name);
  OSErr err = name[0] == 0 ? fnfErr : noErr;
  FSSpec spec;
  if (err == noErr) err = ResolveCommandPath(NameText(name), &spec);
  Handle h = nullptr;
  // The path was resolved even with `*`, so an error in it is still reported.
  if (err == noErr && !StarAt(args, 3)) err = ReadDocument(spec, &h);
  if (err != noErr) {
    shell::ReportFileError(kDocumentReadItem, err, name);
    return;
  }
  // The old BLOB is replaced only here, after a complete read, so a failed read leaves it as it
  // was.
  SetArgumentBlob(*args, 2, h);
  SetOK(1);
}

// BLOB TO DOCUMENT. There is no resource fork to write: `*` is refused.
void Command526(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  Str255 name;
  DocumentName(args, name);
  OSErr err = name[0] == 0 ? fnfErr : noErr;
  if (err == noErr && StarAt(args, 3)) err = paramErr;
  FSSpec spec;
  if (err == noErr) {
    err = ResolveCommandPath(NameText(name), &spec);
    // A missing document is made; a missing folder leaves the name empty.
    if (err == fnfErr && spec.name[0] != 0) err = noErr;
  }
  if (err == noErr) {
    LangValue buffer;
    Handle h = GetArgumentBlob(*args, 2, &buffer);
    const auto length = SInt32(HandleLength(h));
    // An empty BLOB may have no handle, so it is written as a null pointer with length 0 and never
    // dereferenced.
    err = WriteDocument(spec, length > 0 ? reinterpret_cast<const UInt8*>(*h) : nullptr, length,
                        kBlobDocumentType, shell::AppGlobals().creator);
  }
  if (err != noErr) {
    shell::ReportFileError(kDocumentWriteItem, err, name);
    return;
  }
  SetOK(1);
}

// VARIABLE TO BLOB. The value is laid out on its own first, so a failure
// leaves the BLOB with its bytes and length.
void Command532(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  LangValue buffer;
  Handle h = GetArgumentBlob(*args, 2, &buffer);
  const bool isNew = h == nullptr;
  const SInt64 length = HandleLength(h);
  const bool placed = args->count >= 3;
  const bool star = StarAt(args, 3);
  SInt64 start = 0;
  // `*` starts at the present end and a variable at its offset; without parameter 3 the start
  // stays 0 and the BLOB is replaced.
  if (star) {
    start = length;
  } else if (placed) {
    SInt32 offset = 0;
    (void)(GetVariableArgumentLong(*args, 3, &offset));
    start = offset;
  }

  HandleBuffer encoded;
  OSErr err = start < 0 ? OSErr(kBlobOffsetError) : EncodeVariableArgument(args, 1, &encoded);
  const SInt64 end = start + encoded.length;
  if (err == noErr && end > kLargestBlobSize) err = kBlobOffsetError;
  // With parameter 3 the bytes after the value survive: 10 bytes put at 4 into a BLOB of 20 end at
  // 14 and the size stays 20. Without it the size is just 10.
  const SInt64 size = placed ? std::max(length, end) : end;
  if (err == noErr) {
    if (isNew) {
      h = AllocHandleQuiet(Size(size));
      if (h == nullptr) err = memFullErr;
    } else {
      err = ResizeHandleQuiet(h, Size(size));
    }
  }
  if (err != noErr) {
    DisposeHandleBuffer(&encoded);
    shell::ReportCommandError(kBlobWriteItem, err);
    return;
  }
  // Taken only after the resize, which may move the block.
  auto* bytes = reinterpret_cast<UInt8*>(*h);
  const SInt64 kept = isNew ? 0 : length;
  // Clears the gap before an offset past the end: with 3 bytes and offset 8, bytes 3 to 7 become
  // 0.
  if (start > kept) std::memset(bytes + kept, 0, size_t(start - kept));
  std::memcpy(bytes + start, *encoded.data, size_t(encoded.length));
  DisposeHandleBuffer(&encoded);
  StoreBlobArgument(args, 2, h, isNew, &buffer);
  // The offset just past the value, ready for the next call. It fits in 32 bits because end was
  // checked above.
  if (placed && !star) SetArgumentLong(*args, 3, SInt32(end));
  SetOK(1);
}

// BLOB TO VARIABLE: the value after the tag, in the variable's type.
void Command533(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  LangValue buffer;
  Handle h = GetArgumentBlob(*args, 1, &buffer);
  if (h == nullptr) return;
  SInt32 offset = 0;
  const bool placed = args->count >= 3 && GetVariableArgumentLong(*args, 3, &offset);
  // An offset equal to the length passes here and is left to the error check of the tag read.
  if (offset < 0 || offset > GetHandleSize(h)) return;
  HandleBuffer reader;
  // The reader works on the BLOB's own handle, not on a copy, so it is not disposed here.
  AttachHandleBufferAt(&reader, 0, h, offset);
  OSErr err = noErr;
  const auto tag = OSType(GetBufferLong(&reader, &err));
  if (err != noErr || (tag != kBlobVariableTag && tag != kBlobVariableTagSwapped)) return;
  // A swapped tag shows that the value was written in the other byte order; swapping must be on
  // before the value is read.
  if (tag == kBlobVariableTagSwapped) SetBufferSwap(&reader, 1);
  LangValue value;
  if (GetBufferValue(&reader, &value) != noErr) return;
  const SInt32 next = GetBufferPosition(&reader);
  CommandParam* param = GetArgumentVariable(*args, 2);
  if (param != nullptr) {
    VariableRef ref = MakeVariableRef(*param);
    ResetValueForRef(&ref, &PreviousValue());
    // If the variable does not accept the value, error 61 is raised, the offset variable stays
    // where it was and OK remains 0.
    if (SetVariableRefTyped(&ref, &value, true)) {
      if (placed) SetArgumentLong(*args, 3, next);
      SetOK(1);
    } else {
      (void)(RaiseArgumentError(kErrValueNotAssignable));
    }
  }
  DisposeValue(&value);
}

// COMPRESS BLOB: a method outside 1 and 2 is 'LZSS'.
void Command534(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  LangValue buffer;
  Handle h = GetArgumentBlob(*args, 1, &buffer);
  // An already compressed BLOB is left alone with OK 0, so it is not compressed twice.
  if (h == nullptr || BlobCompressionMethod(h, nullptr) != 0) return;
  SInt32 method = args->count >= 2 ? ParamLong(args, 2) : compression::kLZSSMethod;
  if (method != compression::kLZ3aMethod) method = compression::kLZSSMethod;
  if (compression::CompressBlobHandle(SInt16(method), h) <= 0) return;
  StoreArgumentBlob(*args, 1, h, &buffer);
  SetOK(1);
}

// EXPAND BLOB. A copy is expanded, so that damaged data leaves the BLOB as
// it was.
void Command535(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  LangValue buffer;
  Handle h = GetArgumentBlob(*args, 1, &buffer);
  // Starting from this code makes an empty BLOB end in the same report as one that is not
  // compressed.
  SInt32 result = compression::kContainerNotCompressed;
  Handle copy = nullptr;
  if (h != nullptr) {
    if (!DuplicateHandleChecked(h, &copy)) return;
    result = compression::ExpandBlobHandle(copy);
  }
  if (result > 0) {
    SetArgumentBlob(*args, 1, copy);
    SetOK(1);
    return;
  }
  FreeHandle(copy);
  // Only codes in this container range are reported; another failure shows just as OK 0.
  if (result >= compression::kContainerChunkUnexpanded &&
      result <= compression::kContainerNotCompressed)
    shell::ReportCommandError(kBlobReadItem, kBlobNotExpandable);
}

// GET BLOB PROPERTIES: the method, the expanded and the current length.
void Command536(CommandArgs* args, const CommandConstants&) {
  LangValue buffer;
  Handle h = GetArgumentBlob(*args, 1, &buffer);
  const auto length = SInt32(HandleLength(h));
  // Starts as the current length, so an uncompressed BLOB of 100 bytes gives method 0 and 100 for
  // both lengths.
  SInt32 expanded = length;
  const SInt16 method = BlobCompressionMethod(h, &expanded);
  if (args->count >= 2) SetArgumentLong(*args, 2, method);
  if (args->count >= 3) SetArgumentLong(*args, 3, expanded);
  if (args->count >= 4) SetArgumentLong(*args, 4, length);
}

void RegisterBlobVariableCommands() {
  RegisterCommandRoutine(525, Command525);
  RegisterCommandRoutine(526, Command526);
  RegisterCommandRoutine(532, Command532);
  RegisterCommandRoutine(533, Command533);
  RegisterCommandRoutine(534, Command534);
  RegisterCommandRoutine(535, Command535);
  RegisterCommandRoutine(536, Command536);
}

}  // namespace language::commands
