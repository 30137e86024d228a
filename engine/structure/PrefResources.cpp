// Preference resources in the structure, and the dispatch of the others to
// the application's preferences file.
#include "engine/structure/PrefResources.h"

#include <cstring>
#include <string>

#include "engine/structure/PseudoResources.h"
#include "framework/system/ApplicationPreferencesFile.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace {

// The sign rule of the typed calls alone. The four general calls take the place from their caller,
// so a positive id can still be kept in the structure when inStructure is true.
bool InStructure(SInt16 id) { return id < 0; }

// The structure file the preference calls write back: the open structure,
// else the current file.
SInt16 StructureRefNum() {
  // The base file wins over the current one when both are open; 0 means there is neither.
  if (CPseudoResFile* base = GetBaseFile()) return base->RefNum();
  return PseudoResManager().Current() ? PseudoResManager().Current()->RefNum() : 0;
}

// On success *found is the file's own handle, so callers copy out of it, never dispose it, and
// mark it purgeable when done. On failure it is null.
[[nodiscard]] OSErr ReadFromStructure(ResType type, SInt16 id, Handle* found) {
  *found = nullptr;
  if (!PseudoResManager().Current()) return -1;
  *found = GetPseudoResource(type, id, true);
  return *found ? OSErr(noErr) : OSErr(-2);
}

}  // namespace

// Copies exactly `length` bytes from the start of the resource. A longer resource is no error:
// asking for 1 byte of the stored word 00 07 gives 00. In the structure branch a failure leaves
// the buffer untouched.
OSErr ReadPrefResource(ResType type, SInt16 id, void* buffer, SInt32 length, bool inStructure) {
  if (length < 0) return paramErr;
  if (inStructure) {
    Handle h = nullptr;
    OSErr err = ReadFromStructure(type, id, &h);
    if (err != noErr) return err;
    // The size is checked before the copy, which would otherwise read past the block. Both
    // outcomes go on to the purgeable call below, so a short resource is released too.
    if (GetHandleSize(h) < length)
      err = -3;
    else
      std::memcpy(buffer, *h, size_t(length));
    MakePseudoResourcePurgeable(h);
    return err;
  }
  return ReadPreferencesFileResource(type, id, buffer, length);
}

// On success the caller owns *out and disposes it. The resource turns purgeable only after the
// copy, because a purgeable block may lose its bytes when memory is needed.
OSErr ReadPrefHandle(ResType type, SInt16 id, Handle* out, bool inStructure) {
  *out = nullptr;
  if (inStructure) {
    Handle h = nullptr;
    OSErr err = ReadFromStructure(type, id, &h);
    if (err != noErr) return err;
    err = PtrToHand(*h, out, GetHandleSize(h));
    MakePseudoResourcePurgeable(h);
    return err;
  }
  return ReadPreferencesFileHandle(type, id, out);
}

// In the structure an existing resource is resized and overwritten, and an absent one is added
// from a new handle. Both paths then meet at the error check and the write to disk.
OSErr WritePrefResource(ResType type, SInt16 id, const void* data, SInt32 length,
                        bool inStructure) {
  if (length < 0) return paramErr;
  if (inStructure) {
    if (!PseudoResManager().Current()) return -1;
    Handle h = GetPseudoResource(type, id, true);
    if (h) {
      // A change refused under another process's editing lock is reported;
      // the write-back's own result stays in PseudoResError.
      SetHandleSize(h, length);
      // Must come before the copy: after a refused resize the block may be smaller than `length`,
      // and the copy would run past its end.
      if (MemError() != noErr) return MemError();
      std::memcpy(*h, data, size_t(length));
      ChangedPseudoResource(h);
    } else {
      // The new handle belongs to this function until the add succeeds, hence the dispose on a
      // failed add. Afterwards it is the file's.
      OSErr err = PtrToHand(data, &h, length);
      if (err != noErr) return err;
      AddPseudoResource(h, type, id);
      if (PseudoResError() != noErr) {
        DisposeHandle(h);
        return PseudoResError();
      }
    }
    // An added resource arrives here with noErr already checked, so this catches a failed
    // ChangedPseudoResource. Nothing is written to disk in that case.
    const OSErr changeErr = PseudoResError();
    if (changeErr != noErr) return changeErr;
    UpdatePseudoResFile(StructureRefNum());
    // The result of the disk write is saved and set again because the purgeable call may replace
    // it. The function still answers noErr, so a caller that needs to know whether the bytes
    // reached the disk has to look at PseudoResError.
    const OSErr writeErr = PseudoResError();
    MakePseudoResourcePurgeable(h);
    SetPseudoResError(writeErr);
    return noErr;
  }
  return WritePreferencesFileResource(type, id, data, length);
}

OSErr WritePrefHandle(ResType type, SInt16 id, Handle data, bool inStructure) {
  if (!data) return nilHandleErr;
  // The bytes are copied first: the handle may be the resource itself.
  std::string bytes(*data, size_t(GetHandleSize(data)));
  return WritePrefResource(type, id, bytes.data(), SInt32(bytes.size()), inStructure);
}

// The default also covers a resource of fewer than 4 bytes. From a longer one the first 4 count,
// high byte first: 00 00 04 D2 gives 1234.
SInt32 ReadPrefLong(ResType type, SInt16 id, SInt32 defaultValue) {
  UInt8 b[4];
  return ReadPrefResource(type, id, b, 4, InStructure(id)) == noErr ? SInt32(platform::ReadBE32(b))
                                                                    : defaultValue;
}

SInt16 ReadPrefWord(ResType type, SInt16 id, SInt16 defaultValue) {
  UInt8 b[2];
  return ReadPrefResource(type, id, b, 2, InStructure(id)) == noErr ? SInt16(platform::ReadBE16(b))
                                                                    : defaultValue;
}

UInt8 ReadPrefByte(ResType type, SInt16 id, UInt8 defaultValue) {
  UInt8 b = 0;
  return ReadPrefResource(type, id, &b, 1, InStructure(id)) == noErr ? b : defaultValue;
}

OSErr WritePrefLong(ResType type, SInt16 id, SInt32 value) {
  UInt8 b[4];
  platform::WriteBE32(b, UInt32(value));
  return WritePrefResource(type, id, b, 4, InStructure(id));
}

OSErr WritePrefWord(ResType type, SInt16 id, SInt16 value) {
  UInt8 b[2];
  platform::WriteBE16(b, UInt16(value));
  return WritePrefResource(type, id, b, 2, InStructure(id));
}

OSErr WritePrefByte(ResType type, SInt16 id, UInt8 value) {
  return WritePrefResource(type, id, &value, 1, InStructure(id));
}

// Reads twice because asking for more bytes than the resource holds fails with -3, so a flat read
// of 256 would refuse nearly all strings. For "Hello World" the first read gives 11 and the second
// asks for 12 bytes. The buffer needs 256 bytes, as the length can be 255.
OSErr ReadPrefString(ResType type, SInt16 id, StringPtr buffer256) {
  UInt8 length = 0;
  OSErr err = ReadPrefResource(type, id, &length, 1, InStructure(id));
  if (err == noErr) err = ReadPrefResource(type, id, buffer256, length + 1, InStructure(id));
  if (err != noErr) buffer256[0] = 0;
  return err;
}

// Stores the length byte and the characters it counts, so an empty string becomes a single zero
// byte.
OSErr WritePrefString(ResType type, SInt16 id, ConstStringPtr string) {
  return WritePrefResource(type, id, string, string[0] + 1, InStructure(id));
}
