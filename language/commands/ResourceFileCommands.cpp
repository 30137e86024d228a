/*
 * Opens, creates and closes resource files for methods, and decides which one is current. Opened
 * files are remembered on a stack held in one handle, the newest last; opening or creating pushes
 * an entry, and closing looks the reference up there, writes the file's changes and removes the
 * entry. Other commands construct a ResourceFileSelection, which makes a file from the stack
 * current, or the structure's when the stack is empty, and puts the earlier one back when
 * destroyed. Files that were already open, and protected ones, are written but not closed.
 */
#include "language/commands/ResourceFileCommands.h"

#include <cstring>

#include "framework/system/HandleUtilities.h"
#include "language/commands/CommandFamilies.h"
#include "language/commands/DocumentDialogs.h"
#include "language/core/LangValue.h"
#include "language/core/VariableAccess.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/VolumeFolderIds.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace language::commands {
namespace {

constexpr SInt16 kOpenResourceFileCommand = 497;
// Bytes of one stack entry: the reference (big-endian), the already-open
// flag, a spare byte.
constexpr Size kStackEntrySize = 4;

// Null until the first push or InitResourceFileStack. Its size is a multiple of kStackEntrySize,
// and the count is derived from that size, so no separate counter has to be kept in step.
Handle gStack = nullptr;

// Without a hook the answer is -1, which UseCurrentResourceFile skips because it accepts only
// positive references.
SInt16 StructureResFile() {
  const ResourceFileHooks& hooks = CurrentResourceFileHooks();
  return hooks.structureResFile ? hooks.structureResFile() : SInt16(-1);
}

bool DatabaseOpen() { return shell::AppGlobals().databaseOpen != 0; }

// Working inside a form dialog: the dialog's own file stays current.
bool InsideFormDialog() {
  const shell::taskuser* process = shell::CurrentProcessRecord();
  return process != nullptr && process->inFormDialog != 0 && process->dialogVariablesOn == 0;
}

// Appends the entry; memFullErr (the stack as it was) when it cannot grow.
OSErr PushEntry(SInt16 refNum, bool alreadyOpen) {
  if (gStack == nullptr) {
    if (const OSErr err = InitResourceFileStack(); err != noErr) return err;
  }
  const Size size = GetHandleSize(gStack);
  SetHandleSize(gStack, size + kStackEntrySize);
  // The size is compared as well as MemError, since the bytes written below must lie inside the
  // block.
  if (MemError() != noErr || GetHandleSize(gStack) != size + kStackEntrySize) return memFullErr;
  // The address is taken only after the resize, because growing a handle may move its block.
  UInt8* entry = reinterpret_cast<UInt8*>(*gStack) + size;
  // Reference 300 (0x012C) is stored as the bytes 1 and 44, and ResourceFileStackEntry joins them
  // again as 1 * 256 + 44.
  entry[0] = UInt8(UInt16(refNum) >> 8);
  entry[1] = UInt8(refNum & 0xFF);
  entry[2] = alreadyOpen ? 1 : 0;
  entry[3] = 0;
  return noErr;
}

void RemoveEntry(SInt32 index) {
  const Size size = GetHandleSize(gStack);
  const Size at = Size(index) * kStackEntrySize;
  // Closes the gap over the entry; the index must be valid, as it is not checked here. With three
  // entries (12 bytes) and index 1, the 4 bytes at offset 8 move to offset 4, and the handle then
  // shrinks to 8.
  std::memmove(*gStack + at, *gStack + at + kStackEntrySize, size_t(size - at - kStackEntrySize));
  SetHandleSize(gStack, size - kStackEntrySize);
}

// Writes the file's changes; closes it unless it was open before or is one
// the language never closes.
void ReleaseLanguageFile(const ResourceFileEntry& entry) {
  // Updating comes before the test, so a file that stays open still gets its changes written.
  UpdateResFile(entry.refNum);
  if (!entry.alreadyOpen && !IsProtectedResourceFile(entry.refNum)) CloseResFile(entry.refNum);
}

// The file type parameter: four characters, a shorter text padded with
// zero bytes; the default when absent or empty.
OSType FileTypeParam(const CommandArgs* args, SInt16 i, OSType fallback) {
  if (args->count < i) return fallback;
  Str255 text;
  ParamText(args, i, text);
  if (text[0] == 0) return fallback;
  UInt8 bytes[4] = {0, 0, 0, 0};
  // At most four characters are copied, so a text of "AB" gives 0x41420000 and a longer one is
  // cut.
  std::memcpy(bytes, text + 1, text[0] < 4 ? text[0] : 4);
  return OSType(bytes[0]) << 24 | OSType(bytes[1]) << 16 | OSType(bytes[2]) << 8 | bytes[3];
}

// Opens the file's map, writing when it can: a file that refuses writing
// is opened read-only. *alreadyOpen when it was open in the chain before.
OSErr OpenLanguageResourceFile(const FSRef& file, SInt16* refNum, bool* alreadyOpen) {
  Boolean inChain = false;
  if (FSResourceFileAlreadyOpen(file, &inChain, refNum)) {
    *alreadyOpen = true;
    return noErr;
  }
  *alreadyOpen = false;
  const Boolean load = GetResLoad();
  // With loading off, opening the map does not read in resources marked for preloading. The
  // caller's setting is put back below whether or not the open succeeds.
  SetResLoad(false);
  OSErr err = FSOpenResourceFile(file, fsRdWrPerm, refNum);
  if (err == permErr || err == wrPermErr || err == afpAccessDenied)
    err = FSOpenResourceFile(file, fsRdPerm, refNum);
  SetResLoad(load);
  // A reference of -1 is turned into an error even when the call reports none, so it never reaches
  // the stack.
  if (err == noErr && *refNum == -1) err = -1;
  return err;
}

}  // namespace

ResourceFileHooks& CurrentResourceFileHooks() {
  static ResourceFileHooks hooks;
  return hooks;
}

Handle ResourceFileStack() { return gStack; }

SInt32 ResourceFileStackCount() {
  return gStack == nullptr ? 0 : SInt32(GetHandleSize(gStack) / kStackEntrySize);
}

ResourceFileEntry ResourceFileStackEntry(SInt32 index) {
  ResourceFileEntry entry;
  // An index out of range gives a default entry, so callers need not test for an empty stack or a
  // null handle first.
  if (index < 0 || index >= ResourceFileStackCount()) return entry;
  const UInt8* bytes = reinterpret_cast<const UInt8*>(*gStack) + Size(index) * kStackEntrySize;
  entry.refNum = SInt16(UInt16(bytes[0]) << 8 | bytes[1]);
  entry.alreadyOpen = bytes[2] != 0;
  return entry;
}

SInt32 FindOnResourceFileStack(SInt16 refNum) {
  const SInt32 count = ResourceFileStackCount();
  for (SInt32 i = 0; i < count; ++i)
    if (ResourceFileStackEntry(i).refNum == refNum) return i;
  return -1;
}

OSErr InitResourceFileStack() {
  if (gStack != nullptr) return noErr;
  gStack = NewHandle(0);
  return gStack == nullptr ? OSErr(memFullErr) : OSErr(noErr);
}

void UseCurrentResourceFile() {
  // Leaves the current file alone in these cases, so a selection made inside a form dialog keeps
  // the dialog's file.
  if (!DatabaseOpen() || InsideFormDialog()) return;
  const SInt32 count = ResourceFileStackCount();
  const SInt16 file = count > 0 ? ResourceFileStackEntry(count - 1).refNum : StructureResFile();
  if (file > 0) UseResFile(file);
}

void CloseLanguageResourceFiles() {
  if (gStack == nullptr) return;
  const SInt32 count = ResourceFileStackCount();
  // Entries are released from the oldest to the newest, and the handle goes only afterwards
  // because each entry is read from it.
  for (SInt32 i = 0; i < count; ++i) ReleaseLanguageFile(ResourceFileStackEntry(i));
  DisposeHandle(gStack);
  gStack = nullptr;
}

bool IsProtectedResourceFile(SInt16 refNum) {
  if (refNum == 0 || refNum == 2) return true;
  if (refNum == shell::AppGlobals().applicationResFile) return true;
  return refNum == StructureResFile();
}

SInt16 ResourceFileParam(const CommandArgs* args, SInt16 i) { return SInt16(ParamLong(args, i)); }

ResourceFileSelection::ResourceFileSelection(const CommandArgs* args, SInt16 refParam)
    : saved_(CurResFile()) {
  if (refParam > 0 && args->count >= refParam && ArgumentValue(*args, refParam) != nullptr) {
    const SInt16 refNum = ResourceFileParam(args, refParam);
    // Zero and references missing from the stack fall through to the default choice below;
    // oneFile_ is set only when the named file was taken.
    if (refNum != 0 && FindOnResourceFileStack(refNum) >= 0) {
      UseResFile(refNum);
      oneFile_ = true;
      return;
    }
  }
  UseCurrentResourceFile();
}

ResourceFileSelection::~ResourceFileSelection() {
  if (saved_ > 0 && CurResFile() != saved_) UseResFile(saved_);
}

void Command496(CommandArgs* args, const CommandConstants& /*constants*/) {
  const bool open = args->command == kOpenResourceFileCommand;
  shell::LanguageErrorCode() = 0;
  LastFileError() = noErr;
  ProcessOKValue() = 0;
  const SInt16 remembered = CurResFile();
  SInt16 refNum = 0;

  Str255 path;
  ParamText(args, 1, path);
  Str255 name;  // as the method wrote it, for the report
  std::memcpy(name, path, size_t(path[0]) + 1);
  const OSType type = FileTypeParam(args, 2, open ? kAnyDocumentType : OSType('res '));

  DocumentReply reply;
  if (open)
    OpenDocumentDialog(path, type, true, &reply, nullptr, false, true);
  else
    CreateDocumentDialog(path, nullptr, false, type, true, &reply, false, false, nullptr);

  // A dialog that gives no good reply reports no error: OK stays 0 and the result is reference 0.
  if (reply.good) {
    FSRef file;
    OSErr err = reply.spec.parID == 0 ? OSErr(fnfErr) : FSpMakeFSRef(reply.spec, &file);
    bool failed = false;
    if (!open) {
      // A file that already exists (noErr) also goes through creation, so that the duplicate error
      // leads to the replacement below.
      if (err == noErr || err == fnfErr)
        err = FSCreateFile(file, shell::AppGlobals().creator, type);
      if (err == dupFNErr) {
        // An existing document is replaced by the new, empty one.
        err = FSDeleteObject(file);
        if (err == noErr) err = FSCreateFile(file, shell::AppGlobals().creator, type);
      }
      if (err != noErr) {
        // Skips the opening step, so one failure is not reported a second time as an open error.
        failed = true;
        shell::ReportFileError(kResourceFileCreateItem, err, name);
      } else {
        // Maps live in the file's data here, so the `*` of parameter 3
        // changes nothing.
        err = FSCreateResourceFile(file);
      }
    }
    if (!failed) {
      bool alreadyOpen = false;
      if (err == noErr) err = OpenLanguageResourceFile(file, &refNum, &alreadyOpen);
      // A file already on the stack is not pushed again. Opening it twice gives the same reference
      // with one entry, and a single close removes it.
      if (err == noErr && FindOnResourceFileStack(refNum) < 0) {
        if (PushEntry(refNum, alreadyOpen) != noErr) {
          // A file the stack cannot remember would never be closed: it is
          // given up at once.
          if (!alreadyOpen && !IsProtectedResourceFile(refNum)) CloseResFile(refNum);
          err = memFullErr;
        }
      }
      if (err != noErr) {
        refNum = 0;
        shell::ReportFileError(kResourceFileOpenItem, err, name);
      } else {
        ProcessOKValue() = 1;
      }
    }
  }
  // Opening can change the current file, so the earlier one is restored; later commands reach the
  // new file through the stack instead.
  if (remembered > 0 && CurResFile() != remembered) UseResFile(remembered);
  SetOKVariable();
  if (args->result) {
    DisposeValue(args->result);
    // The reference is returned as a time value, with 0 standing for a cancelled or failed
    // command.
    args->result->type = kTimeType;
    args->result->longint = refNum;
  }
}

void Command498(CommandArgs* args, const CommandConstants& /*constants*/) {
  const SInt16 refNum = ResourceFileParam(args, 1);
  const SInt32 index = FindOnResourceFileStack(refNum);
  // A reference that is not on the stack is ignored, so this command cannot close files the
  // language did not open.
  if (index < 0) return;
  ReleaseLanguageFile(ResourceFileStackEntry(index));
  RemoveEntry(index);
}

void ResetResourceFileStackForTests() {
  // Only the entries are dropped: the files they name are neither updated nor closed.
  if (gStack != nullptr) DisposeHandle(gStack);
  gStack = nullptr;
  CurrentResourceFileHooks() = ResourceFileHooks{};
}

void RegisterResourceFileCommands() {
  RegisterCommandRoutine(496, Command496);
  // Both numbers share one routine, which tells them apart by args->command.
  RegisterCommandRoutine(kOpenResourceFileCommand, Command496);
  RegisterCommandRoutine(498, Command498);
}

}  // namespace language::commands
