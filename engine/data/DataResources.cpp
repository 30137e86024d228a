/*
 * Locates, opens and creates the data file's companion resource file and appends damaged record
 * and index numbers to registers in it. AddToRegister works inside an AUseRsrcFile scope, which
 * makes the companion current and afterwards puts the caller's file back. Failures also go to
 * LastFileError, where callers that get only a -1 find the cause.
 */
#include "engine/data/DataResources.h"

#include "engine/data/DataFile.h"
#include "engine/data/base/FileExtension.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace {

SInt16 gStructureResFile = -1;

// Appends value to the int32 array held by resource (type, id) of the
// current file, creating it; nothing when the value is already there.
[[nodiscard]] OSErr AddToRegister(ResType type, SInt16 id, SInt32 value) {
  AUseRsrcFile use(1, true);
  // Without the companion the caller's file is still current, and going on would put the register
  // there.
  if (use.RefNum() == -1) return LastFileError();
  Handle h = Get1Resource(type, id);
  bool added = false;
  if (!h) {
    h = NewHandle(0);
    if (!h) return LastFileError() = memFullErr;
    added = true;
  }
  Size size = GetHandleSize(h);
  // Values are stored big-endian, 4 bytes each. With 8 bytes held, offsets 0 and 4 are compared
  // and a new value goes to offset 8.
  for (Size at = 0; at + 4 <= size; at += 4)
    if (SInt32(platform::ReadBE32(*h + at)) == value) return LastFileError() = noErr;
  SetHandleSize(h, size + 4);
  if (OSErr err = MemError()) {
    // A new handle belongs to this function until AddResource succeeds, so failures dispose of it.
    // One from Get1Resource belongs to the Resource Manager and is left alone.
    if (added) DisposeHandle(h);
    return LastFileError() = err;
  }
  platform::WriteBE32(*h + size, UInt32(value));
  if (added)
    AddResource(h, type, id, reinterpret_cast<ConstStr255Param>("\0"));
  else
    ChangedResource(h);
  if (OSErr err = ResError()) {
    if (added) DisposeHandle(h);
    return LastFileError() = err;
  }
  WriteResource(h);
  return LastFileError() = ResError();
}

}  // namespace

OSErr DataResFileRefFor(const FSRef& dataFile, FSRef* companion) {
  return ReplaceFileExtension(DataFileItself(dataFile), "Q7R", companion);
}

SInt16 OpenDataResFile(const FSRef& dataFile, SInt8 permission) {
  FSRef companion;
  if (OSErr err = DataResFileRefFor(dataFile, &companion)) {
    LastFileError() = err;
    return -1;
  }
  SInt16 ref = -1;
  OSErr err = FSOpenResourceFile(companion, permission, &ref);
  LastFileError() = err;
  return err == noErr ? ref : SInt16(-1);
}

SInt16 CreateDataResFile(const FSRef& dataFile) {
  FSRef companion;
  if (OSErr err = DataResFileRefFor(dataFile, &companion)) {
    LastFileError() = err;
    return -1;
  }
  if (OSErr err = FSCreateResourceFile(companion)) {
    LastFileError() = err;
    return -1;
  }
  return OpenDataResFile(dataFile, fsRdWrPerm);
}

SInt16 OpenOrCreateDataResFile(SInt8 permission) {
  if (!DataFile().open || DataFile().segments.empty()) {
    LastFileError() = fnfErr;
    return -1;
  }
  const FSRef& data = DataFile().segments[0].file;
  SInt16 ref = OpenDataResFile(data, permission);
  // Only a caller that asked to write gets a new companion; a failed read-only open keeps its -1
  // and its error.
  if (ref == -1 && permission == fsRdWrPerm) ref = CreateDataResFile(data);
  return ref;
}

void SetStructureResFile(SInt16 refNum) { gStructureResFile = refNum; }

AUseRsrcFile::AUseRsrcFile(SInt16 kind, bool create) : saved_(CurResFile()) {
  if (kind == 2) {
    refNum_ = gStructureResFile;
  } else if (kind == 1 && DataFile().open) {
    // A companion someone else has open stays open after the scope.
    FSRef companion;
    Boolean inChain = false;
    SInt16 openRef = -1;
    // This must be asked before the open below, after which the companion would count as open in
    // either case.
    bool wasOpen = DataResFileRefFor(DataFile().segments[0].file, &companion) == noErr &&
                   FSResourceFileAlreadyOpen(companion, &inChain, &openRef);
    refNum_ = OpenOrCreateDataResFile(create ? fsRdWrPerm : fsRdPerm);
    close_ = refNum_ != -1 && !wasOpen;
  }
  if (refNum_ != -1) UseResFile(refNum_);
}

AUseRsrcFile::~AUseRsrcFile() {
  if (close_) CloseResFile(refNum_);
  // If the saved file is the one just closed, its number no longer names an open file and is not
  // made current.
  if (!(close_ && saved_ == refNum_)) UseResFile(saved_);
}

OSErr NoteDamagedRecord(SInt16 table, SInt32 record) {
  return AddToRegister('RegR', table, record);
}

OSErr NoteDamagedIndex(SInt16 index) { return AddToRegister('RegI', 1, index); }
