#include "language/commands/DocumentDialogs.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/system/NavFileDialogs.h"
#include "framework/system/PStrings.h"
#include "framework/system/PathConversions.h"
#include "framework/system/StringLists.h"
#include "framework/system/TextSettings.h"
#include "framework/system/VFileDialogFilter.h"
#include "framework/system/VFolder.h"
#include "language/commands/CommandPaths.h"
#include "language/core/LangValue.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Script.h"
#include "shell/AppFolders.h"
#include "shell/ApplicationGlobals.h"

namespace language::commands {
namespace {

constexpr UInt32 kFileTypeTerminatorWord = 0x003F3F3F;
constexpr SInt16 kDocumentStringsID = 128;
constexpr SInt16 kDataFileCaptionItem = 5;
constexpr SInt16 kUnknownTypeNameItem = 7;
constexpr OSErr kNoDialogAnswer = -666;
constexpr OSType kAnyType = '????';
const UInt8 kDocumentName[] =
    "\x08"
    "DOCUMENT";

Handle gFileTypeTable = nullptr;
bool gFileTypeTableBuilt = false;

UInt8* TableBytes() { return reinterpret_cast<UInt8*>(*gFileTypeTable); }

// The byte offset of the entry of the type, or of the terminator (whose
// type is 0) when none has it. A table without a terminator in it (never
// built) has no entries.
Size FindFileTypeEntry(OSType type) {
  const Size size = GetHandleSize(gFileTypeTable);
  Size at = 0;
  for (; at + kFileTypeTerminatorSize <= size; at += kFileTypeEntrySize) {
    const OSType here = platform::ReadBE32(TableBytes() + at);
    if (here == 0 || here == type) return at;
  }
  return -1;
}

// Inserts the bytes before the terminator; false (the table as it was) when
// the handle cannot grow.
bool InsertBeforeTerminator(const UInt8* bytes, Size count) {
  const Size size = GetHandleSize(gFileTypeTable);
  HUnlock(gFileTypeTable);
  SetHandleSize(gFileTypeTable, size + count);
  const bool grown = MemError() == noErr;
  HLock(gFileTypeTable);
  if (!grown) return false;
  UInt8* p = TableBytes();
  std::memmove(p + size - kFileTypeTerminatorSize + count, p + size - kFileTypeTerminatorSize,
               kFileTypeTerminatorSize);
  std::memcpy(p + size - kFileTypeTerminatorSize, bytes, size_t(count));
  return true;
}

void EnsureFileTypeTable() {
  if (!gFileTypeTableBuilt) LoadFileTypeTable();
}

std::string DocumentPathText(ConstStr255Param path) {
  return std::string(reinterpret_cast<const char*>(path + 1), path[0]);
}

// The specification of the path as the resolver sees it, relative to
// (vRefNum, dirID) when neither is 0 and the path is not a POSIX one. *filled
// tells whether the specification was made (the folder exists); a missing
// folder, or a folder part naming a file, is fnfErr.
OSErr ResolvePathSpec(SInt16 vRefNum, SInt32 dirID, ConstStr255Param path, FSSpec* spec,
                      bool* filled) {
  const std::string text = DocumentPathText(path);
  FSSpec found;
  found.parID = 0;
  OSErr err;
  if ((vRefNum == 0 && dirID == 0) || (!text.empty() && text.front() == '/')) {
    err = ResolveCommandPath(text, &found);
  } else {
    err = ResolvePathInFolder(vRefNum, dirID, text, &found);
  }
  *filled = (err == noErr || err == fnfErr) && found.parID != 0;
  if (*filled) *spec = found;
  return err;
}

// The name a dialog's filter gives a type.
std::string FilterNameOfType(OSType type) {
  char name[33] = {};
  if (LookupFileTypeExtension(type, nullptr, name)) return name;
  Str255 text;
  GetIndStringText(text, kDocumentStringsID, kUnknownTypeNameItem);
  return DocumentPathText(text);
}

// What a dialog leaves its caller: the chosen document's path (a dialog
// answers at most 254 characters) and specification, or, when nothing was
// chosen (err not noErr), no document and an empty path. Answers the filter
// index.
SInt16 TakeDialogChoice(OSErr err, const FSSpec& chosen, OSType nativeType,
                        const VFileDialogFilter& set, StringPtr path, DocumentReply* answer) {
  *answer = DocumentReply{};
  if (err == noErr) GetFileNameText(path, chosen);
  if (err != noErr || path[0] == 0 || path[0] == 255) {
    path[0] = 0;
    return 0;
  }
  answer->good = 1;
  answer->fileType = nativeType;
  answer->spec = chosen;
  return SInt16(set.GetChosenFilter() > 0 ? set.GetChosenFilter() : set.GetDefaultFilter());
}

void CopyDocumentReply(const DocumentReply& from, DocumentReply* to) {
  if (to) *to = from;
}

}  // namespace

Handle FileTypeTable() { return gFileTypeTable; }

void LoadFileTypeTable() {
  if (gFileTypeTable) DisposeHandle(gFileTypeTable);
  gFileTypeTable = NewHandle(kFileTypeTerminatorSize);
  gFileTypeTableBuilt = true;
  if (!gFileTypeTable) return;
  platform::WriteBE32(TableBytes(), 0);
  platform::WriteBE32(TableBytes() + 4, kFileTypeTerminatorWord);
  HLock(gFileTypeTable);
  for (SInt16 index = CountResources(kFileTypeTableResource); index >= 1; --index) {
    Handle resource = GetIndResource(kFileTypeTableResource, index);
    if (!resource || !*resource) continue;
    // Whole entries only: a resource's stray tail would shift every entry
    // after it.
    const Size size = GetHandleSize(resource) / kFileTypeEntrySize * kFileTypeEntrySize;
    if (size == 0) continue;
    const std::vector<UInt8> bytes(reinterpret_cast<const UInt8*>(*resource),
                                   reinterpret_cast<const UInt8*>(*resource) + size);
    InsertBeforeTerminator(bytes.data(), size);
  }
}

SInt16 LookupFileTypeExtension(OSType type, char* extension, char* name) {
  EnsureFileTypeTable();
  if (!gFileTypeTable || type == 0) return 0;
  const Size at = FindFileTypeEntry(type);
  if (at < 0 || platform::ReadBE32(TableBytes() + at) == 0) return 0;
  const UInt8* entry = TableBytes() + at;
  if (extension) {
    std::memcpy(extension, entry + 4, 3);
    extension[3] = 0;
  }
  if (name) {
    std::memcpy(name, entry + 7, 32);
    name[32] = 0;
  }
  return 1;
}

SInt16 AddFileType(OSType type, const char* extension, const char* name) {
  EnsureFileTypeTable();
  if (!gFileTypeTable) return memFullErr;
  if (type == 0) return paramErr;  // 0 is the terminator's type
  const Size at = FindFileTypeEntry(type);
  if (at < 0) return memFullErr;
  if (platform::ReadBE32(TableBytes() + at) != 0) return 1;
  UInt8 entry[kFileTypeEntrySize] = {};
  platform::WriteBE32(entry, type);
  std::memcpy(entry + 4, extension, 3);
  const size_t length = strnlen(name, 32);
  std::memcpy(entry + 7, name, length);
  return InsertBeforeTerminator(entry, kFileTypeEntrySize) ? 0 : SInt16(memFullErr);
}

void ResetFileTypeTableForTests() {
  if (gFileTypeTable) DisposeHandle(gFileTypeTable);
  gFileTypeTable = nullptr;
  gFileTypeTableBuilt = false;
}

void SplitPathName(ConstStr255Param path, StringPtr folderPart, StringPtr fileName) {
  const SInt16 length = path[0];
  const bool doubleByte = TextSettings().doubleByteScriptActive != 0;
  SInt16 colon = 0;  // 1-based position of the separator, 0 for none
  for (SInt16 i = length; i >= 1; --i) {
    if (path[i] != ':') continue;
    if (doubleByte && CharacterByteType(path + 1, SInt16(i - 1), smCurrentScript) != smSingleByte)
      continue;
    colon = i;
    break;
  }
  // The outputs may be the path itself: copy the name out first.
  Str255 name;
  name[0] = UInt8(length - colon);
  std::memcpy(name + 1, path + 1 + colon, name[0]);
  if (folderPart) {
    std::memmove(folderPart + 1, path + 1, size_t(colon));
    folderPart[0] = UInt8(colon);
  }
  if (fileName) std::memcpy(fileName, name, size_t(name[0]) + 1);
}

OSErr PathToFSSpec(SInt16 vRefNum, SInt32 dirID, ConstStr255Param path, FSSpec* spec, FSRef* ref) {
  bool filled = false;
  FSSpec found;
  const OSErr err = ResolvePathSpec(vRefNum, dirID, path, &found, &filled);
  if (!filled) return err;
  *spec = found;
  if (ref) {
    FSRef made;
    if (FSpMakeFSRef(found, &made) == noErr || err == fnfErr) *ref = made;
  }
  return err;
}

OSErr PathToFileRef(SInt16 vRefNum, SInt32 dirID, ConstStr255Param path, bool replace,
                    OSType fileType, OSType creator, FSSpec* spec) {
  *spec = FSSpec{};
  bool filled = false;
  FSSpec found;
  OSErr err = ResolvePathSpec(vRefNum, dirID, path, &found, &filled);
  if (!filled) return err;
  FSRef ref;
  if (err = FSpMakeFSRef(found, &ref); err != noErr && err != fnfErr) return err;
  err = FSCreateFile(ref, creator, fileType);
  if (err == dupFNErr) {
    bool folder = false;
    // A folder of that name is never deleted to make room for a document.
    if (FSRefExists(ref, &folder) == noErr && !folder)
      err = replace ? FSDeleteObject(ref) : OSErr(noErr);
    if (err == noErr && replace) err = FSCreateFile(ref, creator, fileType);
  }
  if (err != noErr) return err;
  if (OSErr synced = FSSyncParentFolder(ref); synced != noErr) return synced;
  if (OSErr got = FSGetFSSpec(ref, spec); got != noErr) return got;
  return FSSetFinderInfo(ref, fileType, creator, 0);
}

OSErr CreateFolderAtPath(SInt16 vRefNum, SInt32 dirID, ConstStr255Param path) {
  bool filled = false;
  FSSpec found;
  OSErr err = ResolvePathSpec(vRefNum, dirID, path, &found, &filled);
  if (!filled) return err;
  if (err == noErr) return dupFNErr;
  FSRef ref;
  if (err = FSpMakeFSRef(found, &ref); err != noErr && err != fnfErr) return err;
  if (err = FSCreateFolderPath(ref); err != noErr) return err;
  return FSSyncParentFolder(ref);
}

void SetDocumentVariable(ConstStr255Param path) {
  LangValue v;
  GetTypedVariable(nullptr, kProcessScope, kDocumentName, &v, nullptr, nullptr, nullptr);
  if (v.type == kFixedStringType) {
    const SInt16 keep = path[0] < v.declaredLength ? path[0] : v.declaredLength;
    std::memcpy(v.string, path, size_t(path[0]) + 1);
    TruncatePString(v.string, keep);
    VariableAccess().oldContentsReleased = 0;
  } else {
    // The variable's old contents go before the new text is made; a store
    // that then fails must not leave it holding them.
    DisposeValue(&v);
    MakeTextValue(&v, path + 1, path[0]);
    VariableAccess().oldContentsReleased = 1;
  }
  if (!SetTypedVariable(nullptr, kProcessScope, kDocumentName, &v, nullptr, nullptr))
    DisposeValue(&v);
  VariableAccess().oldContentsReleased = 0;
}

SInt16 CreateDocumentDialog(StringPtr path, ConstStr255Param prompt, bool startAtPath,
                            OSType fileType, bool languageFlag, DocumentReply* reply, bool dataFile,
                            bool createFile, OSErr* error) {
  if (error) *error = kNoDialogAnswer;
  if (fileType == 0) fileType = 'TEXT';
  DocumentReply answer;
  SInt16 chosenFilter = 0;
  const bool dialog = !languageFlag && (path[0] == 0 || startAtPath);
  if (dialog) {
    std::vector<OSType> types{fileType};
    std::vector<std::string> names{FilterNameOfType(fileType)};
    VPutFileDialogFilter set(types, names, SInt16(FilterListMode::kNativeTypes),
                             shell::kApplicationCreator);
    set.SetLogName("CreateDocumentDialog");
    if (fileType == 'dat5' && dataFile) {
      Str255 caption;
      GetIndStringText(caption, kDocumentStringsID, kDataFileCaptionItem);
      set.SetTitle(DocumentPathText(caption));
    }
    if (prompt && prompt[0] != 0) set.SetMessage(DocumentPathText(prompt));
    std::string proposed;
    const std::string* proposedName = nullptr;
    if (startAtPath && path[0] != 0) {
      Str255 folderPart, fileName;
      SplitPathName(path, folderPart, fileName);
      FSSpec folder;
      if (ResolveCommandPath(DocumentPathText(folderPart), &folder) == noErr) {
        const VFolder start(folder);
        set.SetDefaultLocation(&start);
      }
      proposed = DocumentPathText(fileName);
      proposedName = &proposed;
    }
    NavDialogReply nav;
    FSSpec chosen;
    OSErr err = RunPutFileDialog(&set, proposedName, &nav);
    FSRef item;
    if (err == noErr) err = FSMakeChildRef(nav.items[0], nav.saveName, &item);
    if (err == noErr) err = FSGetFSSpec(item, &chosen);
    if (err == fnfErr) err = noErr;  // the document chosen need not exist yet
    chosenFilter = TakeDialogChoice(err, chosen, nav.type, set, path, &answer);
    if (error && answer.good) *error = noErr;
  } else if (path[0] != 0) {
    answer.good = 1;
    bool filled = false;
    OSErr err = ResolvePathSpec(0, 0, path, &answer.spec, &filled);
    // A document still to be made is no error here: only its folder must be.
    if (filled && err == fnfErr) err = noErr;
    if (err == noErr && createFile)
      err = PathToFileRef(0, 0, path, true, fileType, shell::kApplicationCreator, &answer.spec);
    if (error) *error = err;
  }
  if (languageFlag) SetDocumentVariable(path);
  CopyDocumentReply(answer, reply);
  return chosenFilter;
}

SInt16 OpenDocumentDialog(StringPtr path, OSType fileType, bool languageFlag, DocumentReply* reply,
                          ConstStr255Param prompt, bool folderAllowed, bool parentWindow) {
  (void)parentWindow;  // no window owns a dialog on the server
  DocumentReply answer;
  SInt16 chosenFilter = 0;
  if (!languageFlag && path[0] == 0) {
    std::vector<OSType> listed;
    switch (fileType) {
      case 0:
      case kAnyDocumentType: break;
      case kDataFileTypes: listed = {'dat5', 'dax5'}; break;
      case kStructureReportTypes: listed = {'Q7SE', 'REPT'}; break;
      default: listed = {fileType}; break;
    }
    std::vector<OSType> types;
    std::vector<std::string> names;
    for (OSType type : listed) {
      types.push_back(type);
      names.push_back(FilterNameOfType(type));
    }
    const bool customTwice = listed.empty() || fileType == 'RECH' || fileType == 'TFRM' ||
                             fileType == 'EFRM' || fileType == 'Q7UG' || fileType == 'PaTH';
    for (int i = customTwice ? 2 : 1; i > 0; --i) {
      types.push_back(kAnyType);
      names.push_back("Custom");
    }
    VGetFileDialogFilter set(types, names, SInt16(FilterListMode::kNativeTypes));
    set.SetLogName("OpenDocumentDialog");
    if (prompt && prompt[0] != 0) set.SetMessage(DocumentPathText(prompt));
    NavDialogReply nav;
    FSSpec chosen;
    OSErr err = RunGetFileDialog(&set, &nav);
    if (err == noErr) err = FSGetFSSpec(nav.items[0], &chosen);
    chosenFilter = TakeDialogChoice(err, chosen, nav.type, set, path, &answer);
  } else if (path[0] != 0) {
    answer.good = 1;
    bool filled = false;
    if (ResolvePathSpec(0, 0, path, &answer.spec, &filled) == noErr) {
      FSRef ref, target;
      bool isFolder = false;
      if (FSpMakeFSRef(answer.spec, &ref) == noErr && FSIsAliasFile(ref) &&
          FSResolveAliasFile(ref, &target, &isFolder) == noErr)
        (void)FSGetFSSpec(target, &answer.spec);
    }
  }
  if (folderAllowed && path[0] > 1 && path[path[0]] == ':') --path[0];
  if (languageFlag) SetDocumentVariable(path);
  CopyDocumentReply(answer, reply);
  return chosenFilter;
}

}  // namespace language::commands
