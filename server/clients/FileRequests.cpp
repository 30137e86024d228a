#include "server/clients/FileRequests.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/log/LogFile.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/ServerPublication.h"
#include "engine/structure/UsersAndGroups.h"
#include "engine/structure/UsersSaving.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "server/clients/BackupSeam.h"
#include "server/clients/ClientCacheUpkeep.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/NetComponentHost.h"
#include "server/clients/RequestDispatcher.h"
#include "shell/AppFolders.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessTable.h"
#include "shell/ServerSettings.h"
#include "shell/TaskUser.h"

namespace server {

namespace {

enum : SInt16 {
  kReadFileRequest = 107,
  kWriteFileRequest = 108,
  kStructureFileRequest = 121,
  kCacheListingRequest = 143,
  kCachedFileRequest = 144,
};

constexpr SInt16 kStructureFileSelector = 1;
constexpr SInt32 kUtf16CharSet = 2;
// The longest text of the path form: a length-prefixed string's.
constexpr SInt32 kLongestPathText = 255;
// 144's name: a length-prefixed string of at most 63 characters.
constexpr SInt32 kCachedNameMax = 63;
// 143's head: the published name in 2..65, byte 64 set before the copy.
constexpr SInt32 kHeadNameOffset = 2;
constexpr SInt32 kHeadNameMax = 63;
constexpr SInt32 kHeadMarkOffset = 64;
// 143's entry offsets.
enum : SInt32 {
  kEntryName = 0,
  kEntryAliasName = 32,
  kEntryType = 64,
  kEntryCreator = 68,
  kEntryModified = 72,
  kEntryDataLength = 76,
  kEntryResourceLength = 80,
};
constexpr SInt32 kEntryNameMax = 31;
// Seconds from 1 January 1904 to 1 January 1970.
constexpr SInt64 kSecondsFrom1904To1970 = 2082844800;
constexpr ResType kUsersType = 'PAQ7';
// The secure listeners' key and certificate in the structure's folder.
constexpr const char* kKeyFileName = "key.pem";
constexpr const char* kCertificateFileName = "cert.pem";

bool FileApiConnection() {
  const shell::taskuser* self = shell::CurrentProcessRecord();
  return self == nullptr || self->apiConnection != 0;
}

// One bare piece on the client's connection; the last result stays in
// LastNetworkError, and every piece is sent even after a failed one.
void FileSendPiece(const void* data, SInt32 length) {
  shell::taskuser* self = shell::CurrentProcessRecord();
  if (self == nullptr) return;
  LastNetworkError = SendClientData(self->connectionRef, data, length, self->clientNumber);
}

// Sends a fork in pieces from its start; the fork stays open.
void FileSendForkPieces(SInt16 fork, SInt64 length, SInt32 pieceBytes) {
  std::vector<UInt8> piece(static_cast<size_t>(pieceBytes));
  for (SInt64 at = 0; at < length; at += pieceBytes) {
    const SInt32 count = SInt32(std::min<SInt64>(pieceBytes, length - at));
    SInt32 got = count;
    if (FSReadFork(fork, fsFromStart, at, count, piece.data(), &got) != noErr) got = count;
    FileSendPiece(piece.data(), count);
  }
}

bool FileSameName(const std::string& a, const char* b) {
  return a.size() == std::strlen(b) && std::equal(a.begin(), a.end(), b, [](char x, char y) {
           return std::tolower(UInt8(x)) == std::tolower(UInt8(y));
         });
}

// Whether two references name one file (the same node), whatever the path.
bool FileSameNode(const FSRef& a, const FSRef& b) {
  FSCatalogInfo x, y;
  return FSGetCatalogInfo(a, &x) == noErr && FSGetCatalogInfo(b, &y) == noErr &&
         x.volumeID == y.volumeID && x.nodeID == y.nodeID;
}

// The structure file and its companion resource file ("<name>.RSR").
bool FileIsStructureOrItsResources(const FSRef& file) {
  FSRef structure;
  if (shell::CurrentAppFolderHooks().structureFile == nullptr ||
      !shell::CurrentAppFolderHooks().structureFile(&structure))
    return false;
  if (FileSameNode(file, structure)) return true;
  std::string name = FSRefGetName(structure);
  const size_t dot = name.rfind('.');
  name = (dot == std::string::npos ? name : name.substr(0, dot)) + ".RSR";
  FSRef parent, resources;
  return FSGetParentRef(structure, &parent) == noErr &&
         FSMakeChildRef(parent, name, &resources) == noErr && FileSameNode(file, resources);
}

// Whether two names are one apart from letter case.
bool FileSameNameText(const std::string& a, const std::string& b) {
  return FileSameName(a, b.c_str());
}

struct FileRequestBody {
  FSRef folder;
  FSRef file;
  std::string name;  // the last component
  OSType type = 0;
  OSType creator = 0;
  SInt32 contents = kFileContentsOffset;
};

// Whether the name is one the database's own files take: its base name,
// then digits (a segment's number), then an extension or nothing.
bool FileNamedAfter(const std::string& name, const FSRef& databaseFile) {
  std::string base = FSRefGetName(databaseFile);
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.erase(dot);
  if (base.empty() || name.size() < base.size() ||
      !FileSameNameText(name.substr(0, base.size()), base))
    return false;
  size_t at = base.size();
  while (at < name.size() && std::isdigit(UInt8(name[at]))) ++at;
  return at == name.size() || name[at] == '.';
}

// The folders whose files are the server's to read and write: the
// application data folder and what it holds, the plug-in folders and their
// caches, the program's own tree.
constexpr SInt32 kFileServerFolderKinds[] = {
    shell::kAppFolderExecutable,
    shell::kAppFolderAppData,
    shell::kAppFolderExtensions,
    shell::kAppFolderComponents,
    shell::kAppFolderInsideAppData,
    shell::kAppFolderClientUpgrade,
    shell::kAppFolderStructurePlugins,
    shell::kAppFolderStructurePlugins2,
    shell::kAppFolderStructurePluginCache,
    shell::kAppFolderPlugins,
    shell::kAppFolderPlugins2,
    shell::kAppFolderPluginCache,
    shell::kAppFolderInsideStructure,
    shell::kAppFolderInsideStructureCache,
    shell::kAppFolderProgramTreeFiles,
};

// The database's preferences (the backup settings among them) lie in this
// folder of the database folder.
constexpr const char* kPreferencesFolderName = "Preferences";

// Whether the item, or a folder it lies in below the database folder, is
// one of the server's folders, a file or folder its settings name, the
// database's preferences folder or the backup destination (the database
// folder itself, the destination by default, is no such place: the backup
// files in it are known by their names).
bool FileInServersPlace(const FSRef& file, const FSRef& databaseFolder) {
  std::vector<FSRef> places;
  for (const SInt32 kind : kFileServerFolderKinds) {
    FSRef place = shell::AppFolderPlace(kind);
    if (!place.posixPath.empty()) places.push_back(std::move(place));
  }
  for (const std::string& value : shell::ServerSettingValues())
    if (!value.empty() && value[0] == '/') places.push_back(FSRef{value});
  FSRef preferences;
  if (FSMakeChildRef(databaseFolder, kPreferencesFolderName, &preferences) == noErr)
    places.push_back(std::move(preferences));
  if (Backup().backupFolders != nullptr) Backup().backupFolders(&places);
  FSRef at = file;
  while (!at.posixPath.empty() && !FileSameNode(at, databaseFolder)) {
    for (const FSRef& place : places)
      if (at.posixPath == place.posixPath || FileSameNode(at, place)) return true;
    FSRef parent;
    if (FSGetParentRef(at, &parent) != noErr || parent == at) break;
    at = parent;
  }
  return false;
}

// Whether the file is one the server itself reads or writes: the structure
// and its resource file, the data file, its segments, journal and log (by
// their names, and whatever the server holds open), the settings file, the
// secure listeners' key pair, the backup module's files, and everything in
// the server's own folders, the database's preferences, the backup
// destination or named by a setting. Neither request touches those, for
// any user.
bool FileIsTheServers(const FileRequestBody& request) {
  const FSRef& file = request.file;
  if (FileSameName(request.name, kKeyFileName) ||
      FileSameName(request.name, kCertificateFileName) || FileIsStructureOrItsResources(file) ||
      FSIsOpenForkFile(file))
    return true;
  // A backup holds the structure with every user and password verifier,
  // and the data: whoever reads one has the database.
  if (Backup().isBackupFile != nullptr && Backup().isBackupFile(file)) return true;
  const shell::AppFolderHooks& hooks = shell::CurrentAppFolderHooks();
  FSRef own;
  if (hooks.structureFile != nullptr && hooks.structureFile(&own) &&
      FileNamedAfter(request.name, own))
    return true;
  if (hooks.dataFile != nullptr && hooks.dataFile(&own) &&
      (FileSameNode(file, own) || FileNamedAfter(request.name, own)))
    return true;
  if (GetLogFileRef(&own) && (FileSameNode(file, own) || FileNamedAfter(request.name, own)))
    return true;
  const FSRef settings = shell::ServerSettingsFile();
  if (!settings.posixPath.empty() &&
      (FileSameNode(file, settings) || FileSameNameText(request.name, FSRefGetName(settings))))
    return true;
  return FileInServersPlace(file, request.folder);
}

// The text of the path form as UTF-8, from its stream form at `at`; *end
// receives the offset after it. False for a text that does not fit the body.
bool FileReadPathText(const UInt8* body, SInt32 length, SInt32 at, std::string* text, SInt32* end) {
  if (SInt64(at) + 8 > length) return false;
  const SInt32 count = SInt32(platform::ReadBE32(body + at));
  const SInt32 charSet = SInt32(platform::ReadBE32(body + at + 4));
  const SInt64 unit = charSet == kUtf16CharSet ? 2 : 1;
  if (count < 0 || count > kLongestPathText || SInt64(at) + 8 + (count + 1) * unit > length)
    return false;
  const UInt8* chars = body + at + 8;
  for (SInt32 i = 0; i < count; ++i) {
    const UInt32 c = unit == 2 ? platform::ReadBE16(chars + 2 * i) : chars[i];
    if (c < 0x80) {
      text->push_back(char(c));
    } else if (c < 0x800) {
      text->push_back(char(0xC0 | (c >> 6)));
      text->push_back(char(0x80 | (c & 0x3F)));
    } else {
      text->push_back(char(0xE0 | (c >> 12)));
      text->push_back(char(0x80 | ((c >> 6) & 0x3F)));
      text->push_back(char(0x80 | (c & 0x3F)));
    }
  }
  *end = SInt32(SInt64(at) + 8 + (count + 1) * unit);
  return true;
}

// The file a colon text names below the folder: a name or a relative
// path; an empty component (a parent step, or a trailing ':') answers -37,
// as do "." and ".." (the platform's lookup refuses them).
OSErr FileBelow(const FSRef& folder, std::string text, FSRef* file) {
  if (!text.empty() && text[0] == ':') text.erase(0, 1);
  if (text.empty()) return bdNamErr;
  FSRef at = folder;
  size_t start = 0;
  for (;;) {
    const size_t colon = text.find(':', start);
    const std::string part = text.substr(start, colon == std::string::npos ? colon : colon - start);
    if (part.empty()) return bdNamErr;
    FSRef next;
    const OSErr err = FSMakeChildRef(at, part, &next);
    if (err != noErr) return err;
    at = next;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  *file = at;
  return noErr;
}

// Locates 107 and 108's file; false when the request has been answered.
bool FileLocate(FileRequestBody* out) {
  RequestBodyReader body;
  unsigned char name[kFileNameField];
  UInt32 type = 0, creator = 0;
  if (!body.ReadPascalField(name, kFileNameField) || !body.Seek(kFileTypeOffset) ||
      !body.ReadUInt32(&type) || !body.ReadUInt32(&creator)) {
    RefuseShortBody();
    return false;
  }
  out->type = type;
  out->creator = creator;
  std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
  if (name[0] == 0) {
    if (!FileReadPathText(body.Data(), body.Length(), kFileContentsOffset, &text, &out->contents)) {
      RefuseShortBody();
      return false;
    }
    // "." at the start stands for the database folder.
    if (!text.empty() && text[0] == '.') text.erase(0, 1);
  }
  out->folder = shell::AppFolderPlace(shell::kAppFolderStructure);
  OSErr err =
      out->folder.posixPath.empty() ? OSErr(fnfErr) : FileBelow(out->folder, text, &out->file);
  if (err != noErr) {
    SendClientReply(nullptr, 0, err);
    return false;
  }
  out->name = FSRefGetName(out->file);
  return true;
}

// 143's folder by the request's kind: 5, 3 and 8 name the caches of 6, 7
// and 9; a Windows client's platform code is 'WQ7X'.
OSErr FileCacheFolder(SInt32 flags, FSRef* folder) {
  SInt32 kind = flags & kCacheKindMask;
  if (kind == 5)
    kind = 6;
  else if (kind == 3)
    kind = 7;
  else if (kind == 8)
    kind = 9;
  const OSType platformCode = (flags & kCacheWindowsClient) != 0 ? 'WQ7X' : 'MQ7X';
  return shell::GetAppFolderLocationRef(kind, platformCode, folder);
}

void FilePutName(UInt8* field, const std::string& name, SInt32 max) {
  const SInt32 length = std::min<SInt32>(SInt32(name.size()), max);
  field[0] = UInt8(length);
  std::memcpy(field + 1, name.data(), size_t(length));
}

// Writes a new structure file at `copy` holding every resource of the open
// structure, with their names, but with empty lists of users and groups.
OSErr FileCopyStructureWithoutUsers(const FSRef& copy) {
  CPseudoResFile* base = GetBaseFile();
  if (base == nullptr) return fnfErr;
  const SInt16 current = CurPseudoResFile();
  const SInt16 ref = CreatePseudoResFile(FSRefGetColonPath(copy), 0, 0);
  CPseudoResFile* target = ref != 0 ? FindPseudoResFile(ref) : nullptr;
  OSErr err = target != nullptr ? OSErr(noErr) : PseudoResError();
  for (const ResType type : err == noErr ? base->GetTypes() : std::vector<ResType>{}) {
    if (type == kUsersType) continue;
    for (const SInt16 id : base->GetResourceIds(type)) {
      Handle data = base->GetResource(type, id, true);
      if (data == nullptr) continue;
      Handle duplicate = NewHandle(GetHandleSize(data));
      if (duplicate == nullptr) {
        err = memFullErr;
        break;
      }
      std::memcpy(*duplicate, *data, size_t(GetHandleSize(data)));
      if (!target->AddResource(duplicate, type, id)) err = PseudoResError();
      Str255 name = {0};
      if (err == noErr && base->GetResourceName(type, id, name) && name[0] > 0 &&
          !target->SetResourceName(type, id, name))
        err = PseudoResError();
      if (err != noErr) break;
    }
    if (err != noErr) break;
  }
  // The users go as empty lists, stored as the structure stores them, so
  // that the copy opens like any structure and holds no password.
  const UserGroupTable noUsers;
  for (const SInt16 id : {SInt16(0), SInt16(1)}) {
    if (err != noErr) break;
    Handle empty = StoredUsersContent(noUsers);
    if (empty == nullptr)
      err = memFullErr;
    else if (!target->AddResource(empty, kUsersType, id))
      err = PseudoResError();
  }
  if (ref != 0) {
    ClosePseudoResFile(ref, true);
    if (err == noErr) err = PseudoResError();
  }
  if (current != 0) UsePseudoResFile(current);
  return err;
}

}  // namespace

void ServeReadFile() {
  FileRequestBody request;
  if (!FileLocate(&request)) return;
  // The users, the keys, the settings and the data never leave the server
  // this way.
  if (FileIsTheServers(request)) return SendClientReply(nullptr, 0, permErr);
  SInt16 fork = 0;
  OSErr err = FSOpenForkBeneath(request.folder, request.file, fsRdPerm, &fork);
  if (err != noErr) return SendClientReply(nullptr, 0, err);
  SInt64 size = 0;
  std::vector<UInt8> bytes;
  err = FSGetForkSize(fork, &size);
  if (err == noErr && size > 0x7FFFFFF0) err = memFullErr;
  if (err == noErr) {
    try {
      bytes.resize(size_t(size));
    } catch (const std::bad_alloc&) {
      err = memFullErr;
    }
  }
  SInt32 got = SInt32(size);
  if (err == noErr && size > 0)
    err = FSReadFork(fork, fsFromStart, 0, SInt32(size), bytes.data(), &got);
  IgnoreError(FSCloseFork(fork), "a fork open for reading has nothing to lose");
  if (err != noErr) return SendClientReply(nullptr, 0, err);
  SendClientReply(bytes.empty() ? nullptr : bytes.data(), SInt32(bytes.size()), noErr);
}

void ServeWriteFile() {
  // Putting files on the server's disk is the Designer's or an
  // administrator's to do.
  if (!CurrentUserHasDesignAccess() && !CurrentUserIsAdmin())
    return SendClientReply(nullptr, 0, kErrAccessRefused);
  FileRequestBody request;
  if (!FileLocate(&request)) return;
  // The database's own files, the code the server loads, its settings and
  // the secure listeners' key pair are never written from the network.
  if (FileIsTheServers(request)) return SendClientReply(nullptr, 0, permErr);
  // Moving the new file over a link would put a file of the client's where
  // the operator made a link; a read does not follow one either.
  if (FSIsAliasFile(request.file)) return SendClientReply(nullptr, 0, bdNamErr);
  FSRef parent;
  OSErr err = FSGetParentRef(request.file, &parent);
  if (err == noErr) err = FSCheckFolderBeneath(request.folder, parent);
  bool isFolder = false;
  if (err == noErr && FSRefExists(request.file, &isFolder) == noErr && isFolder) err = permErr;
  if (err != noErr) return SendClientReply(nullptr, 0, err);

  // The new contents go to a file of their own beside the target, which
  // then takes the target's place in one step.
  FSRef temporary;
  err = FSMakeChildRef(parent, "." + request.name + ".q7new", &temporary);
  if (err == noErr) {
    IgnoreError(FSDeleteObject(temporary), "a leftover of an earlier failed write");
    err = FSCreateFile(temporary, request.creator, request.type);
  }
  if (err != noErr) return SendClientReply(nullptr, 0, err);
  SInt16 fork = 0;
  err = FSOpenForkBeneath(request.folder, temporary, fsRdWrPerm, &fork);
  if (err == noErr) {
    const RequestBodyReader body;
    const SInt32 length = std::max<SInt32>(0, body.Length() - request.contents);
    SInt32 written = length;
    if (length > 0)
      err = FSWriteFork(fork, fsFromStart, 0, length, body.Data() + request.contents, &written);
    if (err == noErr) err = FSFlushFork(fork);
    const OSErr closed = FSCloseFork(fork);
    if (err == noErr) err = closed;
  }
  if (err == noErr) err = FSReplaceObject(temporary, request.file);
  if (err == noErr) err = FSSyncParentFolder(request.file);
  if (err != noErr) IgnoreError(FSDeleteObject(temporary), "the old file stays as it was");
  SendClientReply(nullptr, 0, err);
}

void ServeStructureFile() {
  RequestBodyReader body;
  SInt16 selector = 0;
  if (!body.ReadInt16(&selector)) return RefuseShortBody();
  if (selector != kStructureFileSelector) return SendClientReply(nullptr, 0, noErr);
  FSRef folder, copy;
  OSErr err = FSFindTemporaryFolder(&folder);
  if (err == noErr)
    err = FSMakeChildRef(folder, "q7-structure-" + std::to_string(shell::GetCurrentProcessNumber()),
                         &copy);
  // The copy is a new file of the structure file layer that takes every
  // resource but the users: a byte copy would keep their old data in the
  // space it frees.
  if (err == noErr) IgnoreError(FSDeleteObject(copy), "a leftover of an earlier request");
  if (err == noErr) err = FileCopyStructureWithoutUsers(copy);
  SInt64 size = 0;
  SInt16 fork = 0;
  if (err == noErr) err = FSOpenFork(copy, fsRdPerm, &fork);
  if (err == noErr) err = FSGetForkSize(fork, &size);
  // A copy that could not be made is an error, never an empty structure.
  if (err != noErr) {
    if (fork != 0) IgnoreError(FSCloseFork(fork), "read only");
    IgnoreError(FSDeleteObject(copy), "a temporary file");
    return SendClientReply(nullptr, 0, err);
  }
  UInt8 length[4];
  platform::WriteBE32(length, UInt32(SInt32(size)));
  SendClientReply(length, 4, noErr);
  if (fork != 0) {
    if (!FileApiConnection()) FileSendForkPieces(fork, size, kStructurePieceBytes);
    IgnoreError(FSCloseFork(fork), "read only");
  }
  IgnoreError(FSDeleteObject(copy), "a temporary file");
}

void ServeCacheListing() {
  RequestBodyReader body;
  SInt32 flags = 0;
  if (!body.ReadInt32(&flags)) return RefuseShortBody();
  BringClientCacheUpToDate(flags & kCacheKindMask);
  std::vector<UInt8> listing(kCacheListingHeadBytes, 0);
  listing[kHeadMarkOffset] = 1;
  Str255 published = {0};
  GetPublicationName(published);
  FilePutName(listing.data() + kHeadNameOffset,
              std::string(reinterpret_cast<const char*>(published + 1), published[0]),
              kHeadNameMax);
  FSRef folder;
  FSIterator* items = nullptr;
  SInt16 count = 0;
  if (FileCacheFolder(flags, &folder) == noErr && FSOpenIterator(folder, &items) == noErr) {
    FSRef item;
    while (FSGetNextItem(items, &item) == noErr) {
      const std::string ownName = FSRefGetName(item);
      FSRef file = item;
      const bool alias = FSIsAliasFile(item);
      bool isFolder = false;
      // A chain that loops or leads nowhere is not listed.
      if (alias && FSResolveAliasFile(item, &file, &isFolder) != noErr) continue;
      FSCatalogInfo info;
      if (FSGetCatalogInfo(file, &info) != noErr || info.isFolder) continue;
      const std::string name = FSRefGetName(file);
      if ((info.finderFlags & kIsInvisible) != 0 || ownName.empty() || ownName[0] == '.' ||
          name.empty() || name[0] == '.')
        continue;
      UInt8 entry[kCacheListingEntryBytes] = {};
      FilePutName(entry + kEntryName, name, kEntryNameMax);
      if (alias) FilePutName(entry + kEntryAliasName, ownName, kEntryNameMax);
      platform::WriteBE32(entry + kEntryType, info.fileType);
      platform::WriteBE32(entry + kEntryCreator, info.fileCreator);
      platform::WriteBE32(entry + kEntryModified,
                          UInt32(info.contentModDate + kSecondsFrom1904To1970));
      platform::WriteBE32(entry + kEntryDataLength, UInt32(info.dataLogicalSize));
      platform::WriteBE32(entry + kEntryResourceLength, UInt32(info.rsrcLogicalSize));
      listing.insert(listing.end(), entry, entry + kCacheListingEntryBytes);
      ++count;
    }
    FSCloseIterator(items);
  }
  platform::WriteBE16(listing.data(), UInt16(count));
  SendClientReply(listing.data(), SInt32(listing.size()), noErr);
}

void ServeCachedFile() {
  RequestBodyReader body;
  SInt32 flags = 0;
  UInt8 length = 0;
  char name[256];
  if (!body.ReadInt32(&flags) || !body.ReadUInt8(&length) || !body.ReadBytes(name, length))
    return RefuseShortBody();
  if (length > kCachedNameMax) return SendClientReply(nullptr, 0, bdNamErr);
  const std::string text(name, length);
  // One plain name of the cache folder, nothing that could leave it.
  if (text.empty() || text == "." || text == ".." || text.find_first_of(":/") != std::string::npos)
    return SendClientReply(nullptr, 0, bdNamErr);
  FSRef folder, file;
  OSErr err = FileCacheFolder(flags, &folder);
  if (err == noErr) err = FSMakeChildRef(folder, text, &file);
  bool isFolder = false;
  if (err == noErr && FSIsAliasFile(file)) {
    FSRef target;
    err = FSResolveAliasFile(file, &target, &isFolder);
    if (err == noErr) file = target;
  }
  FSCatalogInfo info;
  if (err == noErr) err = FSGetCatalogInfo(file, &info);
  if (err == noErr && info.isFolder) err = fnfErr;
  SInt16 fork = 0;
  SInt64 dataLength = -1;
  if (err == noErr && FSOpenFork(file, fsRdPerm, &fork) == noErr &&
      FSGetForkSize(fork, &dataLength) != noErr)
    dataLength = -1;
  const bool windows = (flags & kCacheWindowsClient) != 0;
  // No platform file has a resource fork: announced empty, or -1 for a
  // Windows client, which never gets one.
  const SInt32 resourceLength = windows || err != noErr ? -1 : 0;
  UInt8 reply[kForkReplyBytes] = {};
  platform::WriteBE32(reply, UInt32(SInt32(dataLength)));
  platform::WriteBE32(reply + 4, UInt32(resourceLength));
  if (err == noErr) {
    platform::WriteBE32(reply + 8, info.fileType);
    platform::WriteBE32(reply + 12, info.fileCreator);
    platform::WriteBE16(reply + 16, info.finderFlags);
  }
  SendClientReply(reply, kForkReplyBytes, noErr);
  if (fork != 0) {
    if (!FileApiConnection() && dataLength > 0)
      FileSendForkPieces(fork, dataLength, kCachedFilePieceBytes);
    IgnoreError(FSCloseFork(fork), "read only");
  }
}

void InstallFileRequests() {
  SetClientRequestHandler(kReadFileRequest, ServeReadFile);
  SetClientRequestHandler(kWriteFileRequest, ServeWriteFile);
  SetClientRequestHandler(kStructureFileRequest, ServeStructureFile);
  SetClientRequestHandler(kCacheListingRequest, ServeCacheListing);
  SetClientRequestHandler(kCachedFileRequest, ServeCachedFile);
}

}  // namespace server
