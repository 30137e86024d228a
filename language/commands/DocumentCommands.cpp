/*
 * Turns language calls on documents into File Manager work and reports back through OK, the
 * command's result and file error reports. Opening, appending and creating share one routine: a
 * document dialog resolves the path and sets DOCUMENT, then the routine opens the fork itself.
 * Deleting resolves its path directly and leaves DOCUMENT alone. RegisterDocumentCommands ties the
 * command numbers to the routines.
 */
#include "language/commands/DocumentCommands.h"

#include <cstring>
#include <string>

#include "framework/system/HandleUtilities.h"
#include "framework/system/NavFileDialogs.h"
#include "framework/system/VFileDialogFilter.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/commands/CommandPaths.h"
#include "language/commands/DocumentDialogs.h"
#include "language/core/InlineCommands.h"
#include "language/core/LangValue.h"
#include "language/core/RuntimeErrors.h"
#include "platform/Files.h"
#include "shell/ErrorReporting.h"

namespace language::commands {
namespace {

constexpr SInt16 kOpenCommand = 264;
constexpr SInt16 kAppendCommand = 265;
constexpr SInt16 kCreateCommand = 266;
// PermissionOfMode has no case for it because no fork is opened: the command only checks that the
// item exists.
constexpr SInt32 kTestOnlyMode = 3;

// The permission an access mode asks for; fallback for any other value.
SInt8 PermissionOfMode(SInt32 mode, SInt8 fallback) {
  switch (mode) {
    case 0: return fsRdWrPerm;
    case 1: return fsWrPerm;
    case 2: return fsRdPerm;
    default: return fallback;
  }
}

bool IsFileTypeText(const LangValue* value) {
  return value &&
         (value->type == kTextType || value->type == kAlphaType || value->type == kFixedStringType);
}

// The command's result: a document reference (time value) of the fork.
void SetDocumentReference(CommandArgs* args, SInt16 reference) {
  if (!args->result) return;
  // The old contents go first; once type and longint are overwritten they could no longer be
  // released.
  DisposeValue(args->result);
  args->result->type = kTimeType;
  args->result->longint = reference;
}

// Whether the specification names an existing item; *isFolder tells which.
bool DocumentSpecExists(const FSSpec& spec, bool* isFolder) {
  FSRef ref;
  *isFolder = false;
  // A parID of 0 marks a specification that was never filled in, so it is ruled out before a
  // reference is made from it.
  return spec.parID != 0 && FSpMakeFSRef(spec, &ref) == noErr &&
         FSRefExists(ref, isFolder) == noErr;
}

}  // namespace

OSType FileTypeFromText(ConstStr255Param text) {
  if (text[0] < 3) return 0;
  UInt8 bytes[4] = {text[1], text[2], text[3], text[0] >= 4 ? text[4] : UInt8(0)};
  // The first character lands in the highest byte: "abc" gives 0x61626300.
  return OSType(bytes[0]) << 24 | OSType(bytes[1]) << 16 | OSType(bytes[2]) << 8 | bytes[3];
}

void Command264(CommandArgs* args, const CommandConstants& /*constants*/) {
  const SInt16 command = args->command;
  SetOK(0);
  SInt32 mode = -1;  // the command's default
  if (command == kOpenCommand && args->count >= 3) mode = ParamLong(args, 3);
  Str255 path;
  ParamText(args, 1, path);
  Str255 written;  // the path as the method wrote it, for the error report
  std::memcpy(written, path, size_t(path[0]) + 1);
  OSType type = command == kCreateCommand ? OSType('TEXT') : kAnyDocumentType;
  if (args->count >= 2) {
    const LangValue* second = ArgumentValue(*args, 2);
    // A text names the type and anything else is the mode, so (path;2) asks for mode 2. A text
    // under three characters gives type 0, which CreateDocumentDialog turns into 'TEXT'.
    if (IsFileTypeText(second)) {
      Str255 text;
      ParamText(args, 2, text);
      type = FileTypeFromText(text);
    } else {
      mode = ParamLong(args, 2);
    }
  }
  // The default -1 and unknown modes such as 7 take the fallback; appending falls back to read and
  // write.
  const SInt8 permission =
      PermissionOfMode(mode, command == kAppendCommand ? fsRdWrPerm : fsCurPerm);
  const bool testOnly = mode == kTestOnlyMode;

  DocumentReply reply;
  OSErr createError = noErr;
  if (command == kCreateCommand)
    CreateDocumentDialog(path, nullptr, false, type, true, &reply, true, true, &createError);
  else
    OpenDocumentDialog(path, type, true, &reply, nullptr, testOnly, true);

  SInt16 reference = 0;
  if (testOnly) {
    bool isFolder = false;
    // The dialog sets good for any path that is not empty, so existence has to be checked here.
    if (reply.good && !DocumentSpecExists(reply.spec, &isFolder)) {
      // Nothing there: no document, and DOCUMENT says so.
      path[0] = 0;
      // With the path emptied, the dialog clears DOCUMENT and answers a reply that is not good, so
      // OK stays 0.
      OpenDocumentDialog(path, type, true, &reply, nullptr, true, true);
    }
    if (reply.good && shell::LanguageErrorCode() == 0) SetOK(1);
  } else if (reply.good) {
    // dupFNErr is not reported here: PathToFileRef answers it when a folder holds the name, and
    // the open below settles the outcome.
    if (command == kCreateCommand && createError != noErr && createError != dupFNErr)
      shell::ReportFileError(kCreateDocumentFailedItem, createError, written);
    if (shell::LanguageErrorCode() == 0) {
      FSRef ref;
      // A path whose folder is missing gave no specification.
      OSErr err = reply.spec.parID == 0 ? OSErr(fnfErr) : FSpMakeFSRef(reply.spec, &ref);
      if (err == noErr) err = FSOpenFork(ref, permission, &reference);
      if (err == noErr && command == kAppendCommand)
        err = FSSetForkPosition(reference, fsFromLEOF, 0);
      if (err != noErr) {
        // A nonzero reference with an error means the fork opened but the mark could not be moved;
        // it is closed so that a failed command leaves no fork behind.
        if (reference != 0) (void)FSCloseFork(reference);
        reference = 0;
        shell::ReportFileError(kOpenDocumentFailedItem, err, written);
      } else {
        // CLOSE DOCUMENT closes only forks recorded as documents.
        RememberDocumentFork(reference);
        SetOK(1);
      }
    }
  }
  SetDocumentReference(args, reference);
}

// Each step runs only while err is noErr, so the first failure skips the rest and is the one
// reported.
void Command159(CommandArgs* args, const CommandConstants& /*constants*/) {
  Str255 path;
  ParamText(args, 1, path);
  FSSpec spec;
  OSErr err =
      ResolveCommandPath(std::string(reinterpret_cast<const char*>(path + 1), path[0]), &spec);
  FSRef ref;
  if (err == noErr) err = FSpMakeFSRef(spec, &ref);
  FSCatalogInfo info;
  if (err == noErr) err = FSGetCatalogInfo(ref, &info);
  // A folder is not a document: it is reported missing, never deleted.
  if (err == noErr && info.isFolder) err = fnfErr;
  if (err == noErr) err = FSDeleteObject(ref);
  // Syncing the parent folder makes the removal last through a power loss; a failure here counts
  // as a failed delete.
  if (err == noErr) err = FSSyncParentFolder(ref);
  if (err != noErr) {
    SetOK(0);
    shell::ReportFileError(kDeleteDocumentFailedItem, err, path);
  } else {
    SetOK(1);
  }
  LastFileError() = noErr;
}

// Only checks its first two arguments and stores no mapping. A wrong type length returns at once,
// so a single error is raised.
void Command366(CommandArgs* args, const CommandConstants& /*constants*/) {
  Str255 type, extension;
  ParamText(args, 1, type);
  ParamText(args, 2, extension);
  if (type[0] != 4) {
    RaiseArgumentError(kErrFileTypeLength);
    return;
  }
  if (extension[0] == 0 || extension[0] > 3) RaiseArgumentError(kErrFileExtensionLength);
}

void Command670(CommandArgs* args, const CommandConstants& /*constants*/) {
  // Empty text and OK 0 are set first, so a cancelled dialog or an overlong path can simply
  // return.
  SetTextResult(args, nullptr, 0);
  SetOK(0);
  VGetFolderDialogFilter set;
  set.SetLogName("SELECT FOLDER");
  if (args->count >= 1) {
    Str255 prompt;
    ParamText(args, 1, prompt);
    set.SetMessage(std::string(reinterpret_cast<const char*>(prompt + 1), prompt[0]));
  }
  NavDialogReply reply;
  if (RunChooseFolderDialog(&set, &reply) != noErr || reply.items.empty()) return;
  std::string folder = FSRefGetColonPath(reply.items[0]);
  // The colon counts towards the limit below: a 255-byte path without one grows to 256 and is
  // refused.
  if (folder.empty() || folder.back() != ':') folder += ':';
  // A path the text cannot hold whole would name another folder.
  if (folder.size() > 255) return;
  SetTextResult(args, folder.data(), SInt32(folder.size()));
  SetOK(1);
}

void RegisterDocumentCommands() {
  // The three numbers share a routine, which tells them apart by args->command.
  RegisterCommandRoutine(kOpenCommand, Command264);
  RegisterCommandRoutine(kAppendCommand, Command264);
  RegisterCommandRoutine(kCreateCommand, Command264);
  RegisterCommandRoutine(159, Command159);
  RegisterCommandRoutine(366, Command366);
  RegisterCommandRoutine(670, Command670);
}

}  // namespace language::commands
