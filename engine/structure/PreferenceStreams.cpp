/*
 * Keeps byte streams and two paths as preferences, and converts between full colon paths and file
 * specifications. Opening a stream for reading fetches the stored length, sizes the handle block
 * to it, fills it and only then lets the base class open. Closing after a write runs the other
 * way: the base class finishes first, then the length and the bytes are stored. Streams go to the
 * application's preferences file, while the paths go to the open structure as records of fixed
 * size.
 */
#include "engine/structure/PreferenceStreams.h"

#include <algorithm>
#include <cstring>

#include "engine/structure/PrefResources.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace {

constexpr SInt16 kPrefStreamLengthId = 1;
constexpr SInt16 kPrefStreamBytesId = 2;
constexpr SInt32 kStoredPathBytes = 255;
constexpr size_t kLongestShortPath = 254;

// The record is always 255 bytes: a length byte, up to 254 characters and zeros. A path of 300
// bytes is cut to its first 254. The place is passed as true because id 1 would otherwise mean the
// preferences file.
void WriteStructurePath(ResType type, const std::string& path) {
  UInt8 stored[kStoredPathBytes] = {};
  stored[0] = UInt8(std::min<size_t>(path.size(), kStoredPathBytes - 1));
  std::memcpy(stored + 1, path.data(), stored[0]);
  IgnoreError(WritePrefResource(type, 1, stored, kStoredPathBytes, true),
              "a path that cannot be kept is asked for again next time");
}

// The string is emptied before the read, so an absent record, or one under 255 bytes, gives an
// empty path. The length is capped at 254 because a stored 255 would read one byte past the
// buffer.
void ReadStructurePath(ResType type, std::string* path) {
  if (!path) return;
  path->clear();
  UInt8 stored[kStoredPathBytes];
  if (ReadPrefResource(type, 1, stored, kStoredPathBytes, true) != noErr) return;
  path->assign(reinterpret_cast<const char*>(stored + 1),
               std::min<size_t>(stored[0], kStoredPathBytes - 1));
}

// The specification of a path taken as it is.
OSErr SpecFromColonPath(std::string_view path, FSSpec* spec) {
  FSRef ref;
  if (const OSErr err = FSMakeRefFromColonPath(path, &ref); err != noErr) return err;
  return FSGetFSSpec(ref, spec);
}

}  // namespace

VDatabasePrefStream::VDatabasePrefStream(ResType type) : VHandleStream(nullptr), fType(type) {}

SInt32 VDatabasePrefStream::DoOpenReading() {
  // An absent or unreadable length counts as 0, so a stream that was never stored opens empty
  // instead of failing.
  const SInt32 length = ReadPrefLong(fType, kPrefStreamLengthId, 0);
  Handle block = GetHandle();
  if (length != 0) {
    // Platform errors are negative, so the negated answer is positive: -3 becomes 3.
    if (length < 0 || !block) return -SInt32(paramErr);
    SetHandleSize(block, length);
    if (MemError() != noErr) return -SInt32(MemError());
    // The read copies through the bare pointer *block, so the block must not move until it is
    // done.
    HLock(block);
    const OSErr err = ReadPrefResource(fType, kPrefStreamBytesId, *block, length, false);
    HUnlock(block);
    if (err != noErr) return -SInt32(err);
  } else if (block) {
    // Drops bytes the block may still hold from earlier use.
    SetHandleSize(block, 0);
  }
  return VHandleStream::DoOpenReading();
}

SInt32 VDatabasePrefStream::DoCloseWriting(bool trim) {
  // Has to come first, as the size taken below must be that of the finished block. If it fails,
  // nothing is stored.
  if (const SInt32 err = VHandleStream::DoCloseWriting(trim); err != 0) return err;
  Handle block = GetHandle();
  const SInt32 length = block ? GetHandleSize(block) : 0;
  UInt8 stored[4];
  platform::WriteBE32(stored, UInt32(length));
  if (block) HLock(block);
  // The length goes first, and the bytes are not tried when it fails.
  const bool written = WritePrefResource(fType, kPrefStreamLengthId, stored, 4, false) == noErr &&
                       WritePrefResource(fType, kPrefStreamBytesId, block ? *block : nullptr,
                                         length, false) == noErr;
  if (block) HUnlock(block);
  return written ? 0 : -1;
}

OSErr PathTextToFSSpec(const char* path, FSSpec* spec, bool convert) {
  if (!path || !spec) return paramErr;
  spec->name[0] = 0;
  const std::string_view text(path);
  OSErr err;
  if (text.size() > kLongestShortPath) {
    err = SpecFromColonPath(text, spec);
  } else {
    err = FSMakeFSSpec(0, 0, text, spec);
    // A text short enough for FSMakeFSSpec can still have a name it refuses, so the path is then
    // resolved directly.
    if (err == bdNamErr) err = SpecFromColonPath(text, spec);
  }
  if ((err == bdNamErr || err == fnfErr) && convert) {
    FSSpec filled;
    // Goes through a separate specification so that any other error leaves *spec alone. The caller
    // still receives the first error, even when the specification was filled.
    if (SpecFromColonPath(text, &filled) == fnfErr) *spec = filled;
  }
  return err;
}

void GetPathText(const FSRef& item, StringPtr out, SInt32 size) {
  if (!out) return;
  out[0] = 0;
  if (item.posixPath.empty() || size < 1) return;
  const std::string path = FSRefGetColonPath(item);
  // A path that does not fit is left out whole, never cut. With size 256 up to 255 characters fit;
  // the last test matters for larger sizes, since the length is a single byte.
  if (path.empty() || SInt64(path.size()) > SInt64(size) - 1 || path.size() > 255) return;
  out[0] = UInt8(path.size());
  std::memcpy(out + 1, path.data(), path.size());
}

void SetLastBackupPath(const std::string& path) { WriteStructurePath('LBKP', path); }
void GetLastBackupPath(std::string* path) { ReadStructurePath('LBKP', path); }
void SetBackupSettingsPath(const std::string& path) { WriteStructurePath('BXPP', path); }
void GetBackupSettingsPath(std::string* path) { ReadStructurePath('BXPP', path); }
