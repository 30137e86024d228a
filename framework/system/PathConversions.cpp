/*
 * Converts between colon paths, FSRef, FSSpec and POSIX paths mostly by making a reference first
 * and reading the wanted form from it. Functions filling a std::string clear it first, so a
 * failure leaves it empty. The last function turns catalog seconds into date and time values.
 */
#include "framework/system/PathConversions.h"

#include <cstring>

#include "framework/core/DateRecord.h"
#include "framework/core/VDate.h"
#include "framework/core/VHour.h"
#include "platform/Clock.h"

bool PathToFSRef(const std::string& colonPath, FSRef* ref) {
  return FSMakeRefFromColonPath(colonPath, ref) == noErr && FSRefExists(*ref) == noErr;
}

bool HFSPathToFSRef(ConstStr255Param colonPath, FSRef* ref, bool* isDirectory) {
  // Cleared first because a failed FSMakeRefFromColonPath skips the FSRefExists call that would
  // fill it.
  if (isDirectory) *isDirectory = false;
  const std::string path(reinterpret_cast<const char*>(colonPath + 1), colonPath[0]);
  return FSMakeRefFromColonPath(path, ref) == noErr && FSRefExists(*ref, isDirectory) == noErr;
}

bool FSRefToPosixPath(const FSRef& ref, std::string* out) {
  out->clear();
  if (FSRefExists(ref) != noErr) return false;
  *out = ref.posixPath;
  return true;
}

bool FSRefToHFSPath(const FSRef& ref, std::string* out) {
  out->clear();
  if (FSRefExists(ref) != noErr) return false;
  *out = FSRefGetColonPath(ref);
  return true;
}

namespace {

// The reference of a specification whose folder exists, the item or not.
bool SpecRef(const FSSpec& spec, FSRef* ref) {
  // fnfErr is accepted because the reference still carries a usable path for an item yet to be
  // created; FSSpecToFSRef answers false for it.
  const OSErr err = FSpMakeFSRef(spec, ref);
  return err == noErr || err == fnfErr;
}

}  // namespace

bool FSSpecToPosixPath(const FSSpec& spec, std::string* out) {
  out->clear();
  FSRef ref;
  if (!SpecRef(spec, &ref)) return false;
  *out = ref.posixPath;
  return true;
}

bool FSSpecToHFSPath(const FSSpec& spec, std::string* out) {
  out->clear();
  FSRef ref;
  if (!SpecRef(spec, &ref)) return false;
  *out = FSRefGetColonPath(ref);
  return true;
}

OSErr FSSpecToHFSPathWalk(const FSSpec& spec, std::string* out) {
  out->clear();
  std::string path(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
  SInt16 vRefNum = spec.vRefNum;
  SInt32 folderID = spec.parID;
  // Each folder's own specification gives its name and its parent's id; the
  // walk ends once the root (whose parent is fsRtParID) is in front.
  while (folderID != fsRtParID) {
    FSRef folder;
    FSSpec folderSpec;
    if (OSErr err = FSMakeRefFromFolderID(vRefNum, folderID, &folder)) return err;
    if (OSErr err = FSGetFSSpec(folder, &folderSpec)) return err;
    // Each pass puts one folder in front: "c" becomes "b:c", then "a:b:c". *out is assigned only
    // after the loop, so an error return leaves it empty.
    path.insert(
        0,
        std::string(reinterpret_cast<const char*>(folderSpec.name + 1), folderSpec.name[0]) + ":");
    vRefNum = folderSpec.vRefNum;
    folderID = folderSpec.parID;
  }
  *out = path;
  return noErr;
}

void GetFileNameText(StringPtr out, const FSSpec& spec) {
  out[0] = 0;
  std::string path;
  // The length byte cannot express more than 255; out is already the empty string when this
  // returns.
  if (!FSSpecToHFSPath(spec, &path) || path.size() > 255) return;
  out[0] = UInt8(path.size());
  std::memcpy(out + 1, path.data(), path.size());
}

bool FSSpecToFSRef(const FSSpec& spec, FSRef* ref) { return FSpMakeFSRef(spec, ref) == noErr; }

LongDateTime UTCDateTimeToDateAndHour(SInt64 utcSeconds, VDateInMem* date, VHourInMem* time,
                                      bool useLocalTime) {
  // The offset is asked for the converted instant itself, not for the present moment.
  const SInt64 seconds =
      utcSeconds + (useLocalTime ? platform::CurrentClock().LocalOffsetSeconds(utcSeconds) : 0);
  // LongSecondsToDate counts from 1904, so the 1970-based seconds are shifted before the call.
  LongDateTime longDate = seconds + platform::kMacEpochOffset;
  LongDateRec rec;
  LongSecondsToDate(&longDate, &rec);
  if (date) date->FromDate(DateRecord{rec.day, rec.month, rec.year});
  // The time is passed as seconds since midnight: 01:02:03 gives 3600 + 120 + 3 = 3723.
  if (time) time->FromHour(SInt32(rec.hour) * 3600 + SInt32(rec.minute) * 60 + rec.second);
  return longDate;
}
