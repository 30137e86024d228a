/*
 * Keeps the database's log names as 'LOGF' text resources in a data file's companion resource
 * file, and turns a stored name into a file reference. ReadCurrentText and WriteCurrentText work
 * on whichever resource file is current, so they must run inside a scope that chose one:
 * AUseRsrcFile for the open data file, ClosedDataFileCompanion for one that is not open. Writers
 * leave their outcome in lastFileError as well as returning it; readers answer an empty string
 * both for a missing name and for a file they cannot reach.
 */
#include "engine/data/log/LogFileLocation.h"

#include <cstring>

#include "engine/data/DataFile.h"
#include "engine/data/DataResources.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/Resources.h"

namespace {

OSErr Result(OSErr err) {
  platform::gProcessGlobals.lastFileError = err;
  return err;
}

// The text of 'LOGF' id in the current resource file.
std::string ReadCurrentText(SInt16 id) {
  Handle h = Get1Resource(kLogFileNameType, id);
  if (!h || !*h) return {};
  std::string text(*h, size_t(GetHandleSize(h)));
  ReleaseResource(h);
  return text;
}

std::string ReadText(SInt16 id) {
  AUseRsrcFile use(1, false);
  if (use.RefNum() == -1) return {};
  return ReadCurrentText(id);
}

// Writes 'LOGF' id (removed for an empty text) into the current resource
// file, refNum.
[[nodiscard]] OSErr WriteCurrentText(SInt16 refNum, SInt16 id, const std::string& text) {
  if (Handle old = Get1Resource(kLogFileNameType, id)) {
    RemoveResource(old);
    if (OSErr err = ResError()) return Result(err);
    // RemoveResource only takes the resource out of the map; the handle stays in memory and is
    // ours to free.
    DisposeHandle(old);
  }
  if (!text.empty()) {
    Handle h = NewHandle(Size(text.size()));
    if (!h) return Result(memFullErr);
    std::memcpy(*h, text.data(), text.size());
    AddResource(h, kLogFileNameType, id, reinterpret_cast<ConstStr255Param>("\0"));
    if (OSErr err = ResError()) {
      DisposeHandle(h);
      return Result(err);
    }
    // From a successful AddResource on, the handle belongs to the resource file, so only the
    // failure branch above disposes of it.
    WriteResource(h);
  }
  // Brings the file on disk up to date; for an empty text this is what makes the removal last.
  UpdateResFile(refNum);
  return Result(ResError());
}

[[nodiscard]] OSErr WriteText(SInt16 id, const std::string& text) {
  AUseRsrcFile use(1, true);
  if (use.RefNum() == -1) return Result(platform::gProcessGlobals.lastFileError);
  return WriteCurrentText(use.RefNum(), id, text);
}

// The companion of a data file that is not open, current for a scope.
class ClosedDataFileCompanion {
 public:
  ClosedDataFileCompanion(const FSRef& dataFile, SInt8 permission)
      : saved_(CurResFile()), ref_(OpenDataResFile(dataFile, permission)) {
    if (ref_ != -1) UseResFile(ref_);
  }
  ~ClosedDataFileCompanion() {
    if (ref_ == -1) return;
    CloseResFile(ref_);
    // A companion that was already current before the open is closed by now, so it must not be
    // selected again.
    if (saved_ != ref_) UseResFile(saved_);
  }
  ClosedDataFileCompanion(const ClosedDataFileCompanion&) = delete;
  ClosedDataFileCompanion& operator=(const ClosedDataFileCompanion&) = delete;
  SInt16 RefNum() const { return ref_; }

 private:
  // Must stay declared before ref_: members initialise in this order, and opening a resource file
  // can change which one is current.
  SInt16 saved_;
  SInt16 ref_;
};

bool DataFolder(FSRef* folder) { return OpenDataFileFolder(folder); }

}  // namespace

OSErr ResolveLogFileName(const std::string& name, FSRef* file) {
  if (name.empty()) return bdNamErr;
  if (name.find(':') != std::string::npos) return FSMakeRefFromColonPath(name, file);
  FSRef folder;
  if (!DataFolder(&folder)) return fnfErr;
  return FSMakeChildRef(folder, name, file);
}

OSErr RecordLogFileInDataFile(const FSRef& file) {
  FSRef folder, parent;
  // A failure here falls back to the full colon path, which resolves without the data folder. A
  // log beside the data file is stored as "Sales.log", say, instead of "Disk:Data:Sales.log".
  const bool beside =
      DataFolder(&folder) && FSGetParentRef(file, &parent) == noErr && parent == folder;
  return WriteText(kLogFileInUseId, beside ? FSRefGetName(file) : FSRefGetColonPath(file));
}

OSErr ForgetLogFileInDataFile() { return WriteText(kLogFileInUseId, {}); }

bool LogFileNamedByDataFile(FSRef* file) {
  const std::string name = ReadText(kLogFileInUseId);
  return !name.empty() && ResolveLogFileName(name, file) == noErr;
}

std::string LogFileNameInDataFile() { return ReadText(kLogFileInUseId); }

OSErr SetPendingLogFileName(const std::string& name) { return WriteText(kPendingLogFileId, name); }

std::string GetPendingLogFileName() { return ReadText(kPendingLogFileId); }

std::string LogFileNameRecordedFor(const FSRef& dataFile) {
  ClosedDataFileCompanion companion(dataFile, fsRdPerm);
  if (companion.RefNum() == -1) return {};
  return ReadCurrentText(kLogFileInUseId);
}

OSErr StartRecordedLogAnewAtOpening(const FSRef& dataFile) {
  ClosedDataFileCompanion companion(dataFile, fsRdWrPerm);
  if (companion.RefNum() == -1) return Result(platform::gProcessGlobals.lastFileError);
  const std::string name = ReadCurrentText(kLogFileInUseId);
  if (name.empty()) return Result(noErr);
  // The pending name first: a failure between the two writes leaves the
  // log named twice, which the opening takes as the log in use, never none.
  if (OSErr err = WriteCurrentText(companion.RefNum(), kPendingLogFileId, name)) return err;
  return WriteCurrentText(companion.RefNum(), kLogFileInUseId, {});
}
