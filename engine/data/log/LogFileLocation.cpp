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

std::string ReadText(SInt16 id) {
  AUseRsrcFile use(1, false);
  if (use.RefNum() == -1) return {};
  Handle h = Get1Resource(kLogFileNameType, id);
  if (!h || !*h) return {};
  std::string text(*h, size_t(GetHandleSize(h)));
  ReleaseResource(h);
  return text;
}

[[nodiscard]] OSErr WriteText(SInt16 id, const std::string& text) {
  AUseRsrcFile use(1, true);
  if (use.RefNum() == -1) return Result(platform::gProcessGlobals.lastFileError);
  if (Handle old = Get1Resource(kLogFileNameType, id)) {
    RemoveResource(old);
    if (OSErr err = ResError()) return Result(err);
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
    WriteResource(h);
  }
  UpdateResFile(use.RefNum());
  return Result(ResError());
}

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
