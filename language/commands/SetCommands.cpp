#include "language/commands/SetCommands.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/TableGlobals.h"
#include "engine/data/base/FileRetry.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/TableState.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sets/NamedSet.h"
#include "engine/index/sets/VUserSet.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/PathConversions.h"
#include "framework/system/ResourceFileOpening.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/commands/DocumentDialogs.h"
#include "language/core/RecordDeletion.h"
#include "language/core/RuntimeErrors.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"

namespace language::commands {

namespace {

// The set name of parameter i, cut to 80 characters; empty (the services'
// "UserSet") when absent.
void SetName(const CommandArgs* args, SInt16 i, Str255 name) {
  name[0] = 0;
  if (i <= args->count) ParamName(args, i, name, kSetNameLength);
}

// A set service's error becomes the method's runtime error.
void RaiseSetError(SInt16 err) {
  if (err != 0) RaiseArgumentError(err);
}

UInt8* SetBits(Handle set) { return reinterpret_cast<UInt8*>(*set) + kNamedSetHeadSize; }
SInt32 SetBitmapBytes(Handle set) { return SInt32(GetHandleSize(set)) - kNamedSetHeadSize; }

// Clears the bits from `from` on among the first `bytes` of the bitmap.
void ClearBitsFrom(UInt8* bits, SInt32 bytes, SInt32 from) {
  if (from >= bytes * 8) return;
  if (from % 8 != 0) bits[from / 8] &= UInt8((1u << (from % 8)) - 1);
  const SInt32 whole = (from + 7) / 8;
  if (whole < bytes) std::memset(bits + whole, 0, size_t(bytes - whole));
}

// The reference of a document a dialog answered, which need not exist yet.
bool DocumentRef(const FSSpec& spec, FSRef* ref) {
  std::string posix;
  if (spec.name[0] == 0 || !FSSpecToPosixPath(spec, &posix)) return false;
  *ref = FSRef{posix};
  return true;
}

// Writes the set into a new document and makes its name durable.
OSErr SaveSetToNewDocument(Handle set, const FSRef& ref) {
  const OSType creator = shell::AppGlobals().creator;
  OSErr err = CreateFileFromFSSpec(ref, creator, kSetDocumentType);
  // The name turned up meanwhile: the file there is replaced.
  if (err == dupFNErr) {
    err = FSDeleteObject(ref);
    if (err == noErr) err = CreateFileFromFSSpec(ref, creator, kSetDocumentType);
  }
  if (err != noErr) return err;
  SInt16 file = 0;
  if ((err = FSOpenFork(ref, fsRdWrPerm, &file)) != noErr) return err;
  err = WriteSetDocument(file, set);
  const OSErr closeErr = FSCloseFork(file);
  if (err == noErr) err = closeErr;
  if (err == noErr) err = FSSyncParentFolder(ref);
  return err;
}

// Saving (184) over an existing document: the new bytes go into a copy
// beside it (its name and ".saving"), made durable and moved over it in one
// step, so a failure or a crash at any point leaves the old document or the
// new one, whole. The copy keeps the old one's type, creator and mode.
OSErr SaveSetOverDocument(Handle set, const FSRef& ref) {
  FSRef target;
  OSErr err = FSItemBehindLink(ref, &target);
  if (err != noErr) return err;
  const FSRef copy{target.posixPath + ".saving"};
  err = FSDeleteObject(copy);
  if (err == fnfErr) err = noErr;
  if (err == noErr) err = FSCreateReplacementFile(target, copy);
  SInt16 file = 0;
  if (err == noErr) err = FSOpenFork(copy, fsRdWrPerm, &file);
  if (err == noErr) err = WriteSetDocument(file, set);
  if (file != 0)
    if (const OSErr closeErr = FSCloseFork(file); err == noErr) err = closeErr;
  if (err == noErr) err = FSReplaceObject(copy, target);
  if (err == noErr) err = FSSyncParentFolder(target);
  if (err != noErr && FSRefExists(copy) == noErr)
    IgnoreError(FSDeleteObject(copy), "a copy left behind is replaced by the next save's");
  return err;
}

OSErr SaveSetToDocument(Handle set, const FSSpec& spec) {
  FSRef ref;
  if (!DocumentRef(spec, &ref)) return fnfErr;
  const OSErr err = FSRefExists(ref);
  if (err == fnfErr) return SaveSetToNewDocument(set, ref);
  if (err != noErr) return err;
  return SaveSetOverDocument(set, ref);
}

void LoadSet(CommandArgs* args, SInt16 table, SInt16 next) {
  Str255 name, document, path;
  SetName(args, next, name);
  ParamText(args, SInt16(next + 1), document);
  std::memcpy(path, document, size_t(document[0]) + 1);
  DocumentReply reply;
  (void)OpenDocumentDialog(path, kSetDocumentType, true, &reply, nullptr, false, true);
  SInt32 ok = 1;
  FSRef ref;
  OSErr err = noErr;
  SInt16 file = 0;
  if (!reply.good) {
    ok = 0;
  } else if (!DocumentRef(reply.spec, &ref) || (err = FSOpenFork(ref, fsRdPerm, &file)) != noErr) {
    // A document that cannot be opened is no file error: the method reads
    // why in LastFileError.
    ok = 0;
    err = err != noErr ? err : OSErr(fnfErr);
  } else {
    Handle set = FindOrCreateNamedSet(name);
    err = set != nullptr ? ReadSetDocument(file, set, table) : OSErr(memFullErr);
    (void)FSCloseFork(file);  // opened for reading: nothing to lose
    if (err != noErr) {
      ok = 0;
      shell::ReportFileError(kLoadSetItem, err, document);
    }
  }
  SetOK(ok);
  if (ok == 0 && shell::LanguageErrorCode() == 0 && err != noErr) LastFileError() = err;
}

}  // namespace

OSErr WriteSetDocument(SInt16 file, Handle set) {
  const SInt32 bits = std::max<SInt32>(NamedSetBitCount(set), 0);
  std::vector<UInt8> bytes(size_t(kSetDocumentHeadSize + SetDocumentBitmapBytes(bits)), 0);
  platform::WriteBE32(bytes.data(), UInt32(NamedSetPosition(set)));
  platform::WriteBE32(bytes.data() + 4, UInt32(bits));
  // A record shorter than its count claims gives clear bytes past its end.
  const SInt32 held =
      std::min<SInt32>(SetDocumentBitmapBytes(bits), std::max<SInt32>(SetBitmapBytes(set), 0));
  if (held > 0) std::memcpy(bytes.data() + kSetDocumentHeadSize, SetBits(set), size_t(held));
  OSErr err = SetFilePosition(0, file);
  if (err == noErr) err = WriteFileRetry(bytes.data(), SInt32(bytes.size()), file);
  // An older, longer document leaves nothing behind the new bitmap.
  if (err == noErr) err = SetEOF(file, SInt32(bytes.size()));
  if (err == noErr) err = FSFlushFork(file);
  return err;
}

OSErr ReadSetDocument(SInt16 file, Handle set, SInt16 table) {
  platform::WriteBE16(reinterpret_cast<UInt8*>(*set) + kNamedSetTable, UInt16(table));
  const SInt32 records = RecordSlotCount(table);
  SInt32 size = 0;
  UInt8 head[kSetDocumentHeadSize];
  OSErr err = GetEOF(file, &size);
  if (err == noErr) err = SetFilePosition(0, file);
  if (err == noErr) err = ReadFileRetry(head, kSetDocumentHeadSize, file);
  const SInt32 stored = err == noErr ? SInt32(platform::ReadBE32(head + 4)) : 0;
  // A count the file does not back is damage, not a set: nothing is taken.
  if (err == noErr &&
      (stored < 0 || SInt64(size) - kSetDocumentHeadSize < SetDocumentBitmapBytes(stored)))
    err = eofErr;
  if (err == noErr) err = SizeNamedSet(set, records);
  if (err == noErr) {
    platform::WriteBE32(reinterpret_cast<UInt8*>(*set) + kNamedSetPosition,
                        platform::ReadBE32(head));
    ClearSetBits(set, table);
    const SInt32 taken = std::min(stored, records);
    const SInt32 bytes =
        std::min<SInt32>(SetDocumentBitmapBytes(taken), std::max<SInt32>(SetBitmapBytes(set), 0));
    if (bytes > 0) err = ReadFileRetry(SetBits(set), bytes, file);
    // Bits the document does not cover, and records the table lacks, stay
    // clear.
    if (err == noErr && bytes > 0) ClearBitsFrom(SetBits(set), bytes, taken);
  }
  if (err != noErr) {
    (void)SizeNamedSet(set, 0);  // shrinking needs no memory
    if (SetBitmapBytes(set) > 0) std::memset(SetBits(set), 0, size_t(SetBitmapBytes(set)));
  }
  return err;
}

void Command116(CommandArgs* args, const CommandConstants& constants) {
  SInt16 next = 1;
  const SInt16 table = LeadingTable(args, &next);
  if (table == 0) return;
  if (constants.values[0] == 4) {
    LoadSet(args, table, next);
    return;
  }
  Str255 name;
  SetName(args, next, name);
  switch (constants.values[0]) {
    case 1: {
      const TableState* state = GetTableState(table);
      RaiseSetError(CreateSetFromSelection(name, table, state != nullptr ? state->position : 0));
      break;
    }
    case 2: RaiseSetError(AddRecordToSet(name, table, 1)); break;
    case 3: RaiseSetError(CreateEmptySet(name, table)); break;
    case 5: RaiseSetError(AddRecordToSet(name, table, 0)); break;
    default: break;
  }
}

void Command117(CommandArgs* args, const CommandConstants& constants) {
  Str255 name;
  SetName(args, 1, name);
  if (constants.values[0] == 1) {
    RaiseSetError(ClearNamedSet(name));
    return;
  }
  SInt16 table = 0;
  SInt32 position = 0, count = 0;
  const SInt16 err = UseSetAsSelection(name, &table, &position, &count);
  if (err != 0) {
    RaiseSetError(err);
    return;
  }
  TableState* state = GetTableState(table);
  if (table == 0 || state == nullptr) return;
  state->position = position;
  if (position < 0 || position >= SelectionCount(table))
    UnloadCurrentRecord(table);
  else
    GotoRecordAndSelect(GetSelectedRecordNumber(position, table), table, false);
}

void Command120(CommandArgs* args, const CommandConstants& constants) {
  Str255 a, b, result;
  SetName(args, 1, a);
  SetName(args, 2, b);
  SetName(args, 3, result);
  RaiseSetError(CombineSets(SInt16(constants.values[0]), a, b, result));
}

void Command184(CommandArgs* args, const CommandConstants&) {
  Str255 name, document;
  SetName(args, 1, name);
  ParamText(args, 2, document);
  Handle set = FindNamedSet(name);
  if (set == nullptr) {
    SetOK(0);
    return;
  }
  Str255 path;
  std::memcpy(path, document, size_t(document[0]) + 1);
  DocumentReply reply;
  OSErr err = noErr;
  (void)CreateDocumentDialog(path, nullptr, false, kSetDocumentType, true, &reply, false, false,
                             &err);
  if (!reply.good) {
    SetOK(0);
    return;
  }
  if (err == noErr) err = SaveSetToDocument(set, reply.spec);
  if (err != noErr) {
    shell::ReportFileError(kSaveSetItem, err, document);
    SetOK(0);
    return;
  }
  SetOK(1);
}

void Command195(CommandArgs* args, const CommandConstants&) {
  Str255 name;
  SetName(args, 1, name);
  SetNumber(args, CountRecordsInSet(name));
}

void Command273(CommandArgs* args, const CommandConstants&) {
  Str255 name;
  SetName(args, 1, name);
  LastFileError() = noErr;
  SetBoolean(args, IsRecordInNamedSet(name, -1));
  if (LastFileError() > 0) {
    RaiseSetError(LastFileError());
    LastFileError() = noErr;
  }
}

void Command600(CommandArgs* args, const CommandConstants&) {
  Str255 source, destination;
  SetName(args, 1, source);
  SetName(args, 2, destination);
  RaiseSetError(CopySet(source, destination));
}

void Command902(CommandArgs* args, const CommandConstants&) {
  // With the set alone the table would be the running list form's; no form
  // runs in a method here, so there is none.
  if (args->count < 2) {
    SetOK(0);
    return;
  }
  const SInt16 table = ParamTable(args, 1);
  Str255 name;
  SetName(args, 2, name);
  const VUserSet* highlighted = table > 0 ? GetUserSet(table) : nullptr;
  SetOK(highlighted != nullptr && highlighted->CopyToNamedSet(name) ? 1 : 0);
}

void RegisterSetCommands() {
  for (const SInt16 number : {116, 119, 140, 185, 561}) RegisterCommandRoutine(number, Command116);
  for (const SInt16 number : {117, 118}) RegisterCommandRoutine(number, Command117);
  for (const SInt16 number : {120, 121, 122}) RegisterCommandRoutine(number, Command120);
  RegisterCommandRoutine(184, Command184);
  RegisterCommandRoutine(195, Command195);
  RegisterCommandRoutine(273, Command273);
  RegisterCommandRoutine(600, Command600);
  RegisterCommandRoutine(902, Command902);
}

}  // namespace language::commands
