/*
 * Serves clients' requests to read, lock, add, change and remove structure resources, and to add
 * tables or replace their fields. A handler reads the request body, turns the file reference into
 * an open file, checks rights and held writes where it changes something, and sends the reply.
 * Changes go to the in-memory resource first, then to disk, and only then to the loaded tables,
 * the method list and the other client machines. The Struct helpers that refuse a request also
 * answer it, so a handler must return without replying again. InstallStructureRequests connects
 * the handlers to their request numbers.
 */
#include "server/clients/StructureRequests.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/jobs/IndexJobs.h"
#include "engine/structure/DataFileTables.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/StructureBuilding.h"
#include "engine/structure/StructureServices.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/TableStructureLoading.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/system/HandleUtilities.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "server/clients/ClientGroups.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/ClientServerState.h"
#include "server/clients/NetComponentHost.h"
#include "server/clients/RequestDispatcher.h"
#include "server/clients/SemaphoreRequests.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessTable.h"
#include "shell/ServerSettings.h"
#include "shell/TaskUser.h"

namespace server {

namespace {

// The numbers by which clients name their requests. InstallStructureRequests binds each one to its
// handler, so a new request needs both a number here and a line there.
enum : SInt16 {
  kGetResourceRequest = 24,
  kAddResourceRequest = 25,
  kChangeResourceRequest = 26,
  kRemoveResourceRequest = 29,
  kGetIndexedResourceRequest = 30,
  kResourceMapRequest = 32,
  kFreeResourceIdRequest = 33,
  kGetForEditingRequest = 42,
  kReleaseEditLockRequest = 43,
  kEditLockOwnerRequest = 45,
  kApplicationResourceRequest = 56,
  kAddTableRequest = 66,
  kAddTableWithFieldsRequest = 67,
  kReplaceFieldsRequest = 68,
  kReloadPluginGroupRequest = 132,
  kCompiledStructureRequest = 192,
  kOpenFilesRequest = 194,
  kResourceBatchRequest = 201,
};

constexpr ResType kUsersType = 'PAQ7';
constexpr ResType kFieldDefinitions = 'FIQ7';
constexpr ResType kFormListType = 'TFQ7';
constexpr ResType kTableDirectoryType = 'PRQ7';
constexpr ResType kTableNamesType = 'WNQ7';
constexpr ResType kMethodDirectoryType = 'TPQ7';
constexpr ResType kMethodCodeType = 'CCQ7';
// Types that ServeGetResource reads as a private copy, which it then has to dispose of, instead of
// using the handle the file holds.
constexpr ResType kNativeCodeTypes[] = {'MPPC', 'MX86'};
// Types whose handle is made purgeable again as soon as an add or a change has gone through, so
// that stored code does not stay pinned in memory.
constexpr ResType kPurgedAtOnceTypes[] = {kMethodCodeType, 'ENQ7', 'FOQ7'};
// What user mode never changes: code, table definitions and names, users.
constexpr ResType kStructureProtectedTypes[] = {kMethodCodeType,
                                                kMethodDirectoryType,
                                                kFieldDefinitions,
                                                kFormListType,
                                                kTableDirectoryType,
                                                kUsersType,
                                                kTableNamesType,
                                                'MPPC',
                                                'MX86',
                                                'VART',
                                                'CRCM'};

// The resource body: file reference, type, id; data from 10 for 25 and 26.
constexpr SInt32 kResourceBodyBytes = 10;
// 201: file reference, type, int16 count, id flag, name flag.
constexpr SInt32 kBatchBodyBytes = 12;
// 56: type, id.
constexpr SInt32 kApplicationResourceBodyBytes = 6;
// 194's file name is a length-prefixed string.
constexpr size_t kOpenFileNameMax = 255;
// 33's answer when the reference names no open file.
constexpr SInt16 kFreeIdWithoutFile = 1;
// 192: no compiled code runs in this server.
constexpr SInt32 kNoCompiledCode = 1;
// A new table's window when 66 gives an empty one: (30, 20) to
// (90, 22 + 9 line heights).
constexpr SInt16 kDefaultTableTop = 30, kDefaultTableLeft = 20, kDefaultTableBottom = 90;
constexpr SInt16 kDefaultTableRightBase = 22, kDefaultTableRightLines = 9;

struct StructSettings {
  bool userModeResources = false;
};
// A single instance, filled by LoadStructureRequestSettings and read by
// MayChangeStructureResource. Until the settings are loaded the switch is off.
StructSettings& StructSettingsState() {
  static StructSettings settings;
  return settings;
}

template <size_t N>
bool StructTypeIn(const ResType (&types)[N], ResType type) {
  return std::find(std::begin(types), std::end(types), type) != std::end(types);
}

// The fields shared by most resource requests. A null file means that the reference named no open
// file; StructReadBody does not refuse that, so each handler decides what to answer.
struct StructResourceBody {
  CPseudoResFile* file = nullptr;
  ResType type = 0;
  SInt16 id = 0;
};

// Reads file reference, type and id; false (already refused) when short.
bool StructReadBody(RequestBodyReader* body, StructResourceBody* out, bool withId = true) {
  UInt32 reference = 0;
  UInt32 type = 0;
  // The reads follow the order of the body and stop at the first one that fails. With withId false
  // the id stays 0 and whatever follows the type is left for the caller, as requests 33 and 201
  // need.
  if (!body->ReadUInt32(&reference) || !body->ReadUInt32(&type) ||
      (withId && !body->ReadInt16(&out->id))) {
    RefuseShortBody();
    return false;
  }
  // The lookup may give null and the function still returns true: true means only that the body
  // was long enough.
  out->file = FileOfStructureReference(reference);
  out->type = ResType(type);
  return true;
}

// True means that the refusal has already been sent, so the caller must return at once. False
// means that nothing has been sent and the request goes on.
bool StructRefuseUnlessMayChange(ResType type) {
  if (MayChangeStructureResource(type)) return false;
  SendClientReply(nullptr, 0, kErrAccessRefused);
  return true;
}

// The running process's number as an editing lock holds it.
SInt16 StructOwnLockNumber() {
  return SInt16(structure::CurrentProcessNumber() & pseudores::kAttrLockMask);
}

// Queues a notice for every client machine but the requester's.
void StructNotifyOthers(UInt32 fileReference, ResType type, SInt16 id, UInt8 kind) {
  // Groups are numbered from 1 and the loop starts at 2, so group 1 gets no notice. With four
  // groups and a requester in group 3, notices are queued for groups 2 and 4.
  const SInt16 own = FindClientGroupOfProcess(shell::GetCurrentProcessNumber());
  for (SInt16 group = 2; group <= CountClientGroups(); ++group)
    if (group != own) QueueClientNotice(group, UInt32(type), id, fileReference, kind);
}

// A fetched resource of a purgeable entry is made purgeable again, so that
// the copy sent to a client does not pin it in memory.
void StructPurgeableAgain(CPseudoResFile* file, Handle data) {
  // Call this only once the bytes have been copied out: the memory manager may empty a purgeable
  // handle at a later allocation. A null file or handle is accepted and does nothing, which the
  // batch request relies on for positions that hold no resource.
  SInt32 typeIndex = 0;
  SInt32 entryIndex = 0;
  if (file == nullptr || data == nullptr || !file->FindHandle(data, &typeIndex, &entryIndex))
    return;
  // FindHandle counts types and entries from 1 while the vectors count from 0, so type 1, entry 3
  // is read at [0] and [2].
  const PseudoResEntry& entry =
      file->TypeList()[size_t(typeIndex - 1)].entries[size_t(entryIndex - 1)];
  if ((entry.attributes & pseudores::kAttrPurgeable) != 0)
    IgnoreError(OSErr(!file->MakePurgeable(data)), "only a memory hint");
}

// A resource's bytes (one zero byte when empty), with the int32 stamp when
// asked.
std::vector<UInt8> StructResourceBytes(Handle data, bool withStamp, SInt32 stamp) {
  const Size size = data != nullptr && *data != nullptr ? GetHandleSize(data) : 0;
  std::vector<UInt8> bytes(*data == nullptr || size == 0 ? 1 : size_t(size), 0);
  if (size > 0) std::memcpy(bytes.data(), *data, size_t(size));
  // The stamp goes after the data in big-endian order, so the receiver finds it in the last four
  // bytes. A 3-byte resource makes 7 bytes, and an empty one makes 5: its single zero byte and the
  // stamp.
  if (withStamp) {
    UInt8 word[4];
    platform::WriteBE32(word, UInt32(stamp));
    bytes.insert(bytes.end(), word, word + 4);
  }
  return bytes;
}

// The users and groups never leave the server: one meaningless byte.
void StructSendUsersPlaceholder(SInt16 error) {
  const UInt8 placeholder = 0;
  SendClientReply(&placeholder, 1, error);
}

// Writes the file's changes back so that an acknowledged change survives a
// crash; the result of the write-back.
OSErr StructWriteBack(CPseudoResFile* file) {
  UpdatePseudoResFile(file->RefNum());
  return PseudoResError();
}

// The open table whose field definitions have that id, 0 none.
SInt16 StructTableOfDefinitions(SInt16 id) {
  TableStructureList& tables = OpenTableStructures();
  for (SInt16 t = 1; t <= tables.Count(); ++t)
    if (const TableStructure* structure = tables.Structure(t))
      if (structure->resourceId == id) return t;
  return 0;
}

// Field definitions from a client are checked before anything stores or
// links them: the layout, the related tables and fields, the subtables.
bool StructDefinitionsSound(CPseudoResFile* file, const UInt8* bytes, SInt64 size) {
  // The checks run against the tables open now, so a relation can only point at a table that is
  // already loaded. The caller must not have changed anything yet, because a false answer is
  // followed by a plain refusal with no undoing.
  TableStructureList& tables = OpenTableStructures();
  // The layout comes first: the loop below reads field by field from the same bytes and depends on
  // the field count and sizes being right.
  if (ValidateTableStructure(bytes, size, tables.Count()) != noErr) return false;
  const TableStructure structure(std::vector<UInt8>(bytes, bytes + size));
  for (SInt16 n = 1; n <= structure.FieldCount(); ++n) {
    const FieldDescriptor field = structure.Field(n);
    if (field.IsSubtable()) {
      // A subtable is named by the id of its own definitions, which must already be stored in the
      // same file; a negative size counts as absent. A null file therefore fails only those
      // definitions that contain a subtable.
      if (file == nullptr || field.SubtableId() <= 0 ||
          file->GetResourceSize(kFieldDefinitions, field.SubtableId()) < 0)
        return false;
      continue;
    }
    const SInt16 related = field.RelatedTable();
    if (related == 0) continue;
    const TableStructure* target = tables.Structure(related);
    // Field numbers start at 1. If the related table has 5 fields, related fields 1 to 5 pass,
    // while 0 and 6 are refused.
    if (target == nullptr || field.RelatedField() < 1 ||
        field.RelatedField() > target->FieldCount())
      return false;
  }
  return true;
}

// Table t's loaded definitions take new bytes (already checked), its
// subtables loaded afresh from the structure; the relation marks follow.
OSErr StructRelinkTable(SInt16 t, const UInt8* bytes, SInt64 size) {
  // The new layout is first built aside, with all its subtables, and copied into the loaded table
  // only when each of them has loaded. A subtable that fails to load thus leaves the loaded table
  // as it was. A table that is not open has nothing to relink, which counts as success.
  TableStructure* structure = OpenTableStructures().Structure(t);
  if (structure == nullptr) return noErr;
  std::vector<UInt8> fresh(bytes, bytes + size);
  // The bytes may carry another table number, for instance when they came in as a plain resource.
  // The loaded copy must carry the position it has in the table list.
  platform::WriteBE16(fresh.data() + kTsTableNumber, UInt16(t));
  auto replacement = std::make_unique<TableStructure>(std::move(fresh));
  for (SInt16 n = 1; n <= replacement->FieldCount(); ++n) {
    const FieldDescriptor field = replacement->Field(n);
    if (!field.IsSubtable()) continue;
    std::unique_ptr<TableStructure> subtable;
    const OSErr err =
        LoadTableStructure(&subtable, field.SubtableId(), false, OpenTableStructures().Count());
    if (err != noErr) return err;
    replacement->SetSubtable(n, std::move(subtable));
  }
  // The existing object is refilled rather than exchanged, so pointers to it that callers hold
  // stay usable; ServeReplaceFieldDefinitions reads resourceId through such a pointer afterwards.
  // The bytes go first because the loop below takes its field count from them.
  structure->Bytes() = replacement->Bytes();
  for (SInt16 n = 1; n <= structure->FieldCount(); ++n)
    if (TableStructure* sub = replacement->Subtable(n))
      structure->SetSubtable(n, std::make_unique<TableStructure>(sub->Bytes()));
  // The form list id is read from the new bytes, so definitions that name another list bring that
  // list's contents with them. If the resource cannot be loaded, the old contents stay.
  if (structure->FormListId() != 0)
    if (Handle formList = GetPseudoResource(kFormListType, structure->FormListId(), true))
      structure->formList.assign(*formList, *formList + GetHandleSize(formList));
  // Relations may run between tables, so the whole list is prepared again and not just this table.
  PrepareTableStructures(OpenTableStructures());
  return noErr;
}

// What 26 does after a change, by type.
void StructFollowChange(CPseudoResFile* file, ResType type, SInt16 id, Handle data) {
  // Runs only after the change has been written back, so a problem here does not fail the request.
  // Apart from the purge hint, the steps concern the base structure alone, since the loaded tables
  // and the method list mirror that file.
  if (StructTypeIn(kPurgedAtOnceTypes, type))
    IgnoreError(OSErr(!file->MakePurgeable(data)), "only a memory hint");
  if (file != GetBaseFile()) return;
  if (type == kMethodDirectoryType && id == 0) {
    language::ProjectMethodListState& methods = language::ProjectMethodList();
    // The method list takes the resource's own handle, not a copy. The count must be worked out
    // again from the new size before the index is rebuilt, or the index would cover the old number
    // of entries.
    methods.table = data;
    methods.count = SInt16(GetHandleSize(data) / language::kMethodEntrySize);
    language::BuildMethodIndex(true);
  } else if (type == kMethodCodeType) {
    // The same drop as a method saved in the structure itself makes.
    language::GetMethodResourceHooks().forgetTriggerCode(id);
  } else if (type == kFieldDefinitions) {
    if (const SInt16 t = StructTableOfDefinitions(id))
      IgnoreError(StructRelinkTable(t, reinterpret_cast<const UInt8*>(*data), GetHandleSize(data)),
                  "the resource is stored; the tables follow at the next opening");
  } else if (type == kTableDirectoryType && id == 0) {
    IgnoreError(WriteLogHeader(), "the log header follows at its next write");
  }
}

// The structure's own file reference, for the notices of new tables.
UInt32 StructBaseIdentity() { return StructureFileIdentity(GetBaseFile()); }

// Adds a table as 66 does: the data file's table header, then the
// structure's resources, then the notices. 222 when the data file has no
// room; otherwise the structure layer's error.
OSErr StructAddTable(const Rect* box, NewTableInfo* info) {
  // The data file is extended first because it is the step that can run out of room; when it does,
  // the structure has not been touched. Only the full-disk error is translated to kNoRoomForTable,
  // and other errors pass through as they are.
  OSErr err = AddTableHeader();
  if (err == dskFulErr) return kNoRoomForTable;
  if (err != noErr) return err;
  err = CreateTable(box, info);
  LastFileError() = err;
  if (err != noErr) return err;
  // Other machines are told only when both parts exist. The new table brings two added resources,
  // its definitions and its form list, and two changed ones, the table directory and the table
  // names, both under id 0.
  const UInt32 file = StructBaseIdentity();
  StructNotifyOthers(file, kFieldDefinitions, info->structureId, kNoticeResourceAdded);
  StructNotifyOthers(file, kFormListType, info->formListId, kNoticeResourceAdded);
  StructNotifyOthers(file, kTableDirectoryType, 0, kNoticeResourceChanged);
  StructNotifyOthers(file, kTableNamesType, 0, kNoticeResourceChanged);
  return noErr;
}

// Stores checked definitions as the 'FIQ7' of table t, written back, and
// links the loaded table to them.
OSErr StructStoreDefinitions(SInt16 t, const std::vector<UInt8>& bytes) {
  // The table must already be open, since its resourceId says which stored resource to overwrite.
  // The order is resize, copy, mark as changed, write back, relink: the loaded table changes only
  // after the file has accepted the new definitions.
  TableStructure* structure = OpenTableStructures().Structure(t);
  CPseudoResFile* base = GetBaseFile();
  if (structure == nullptr || base == nullptr) return kErrTableOutOfRange;
  Handle resource = base->GetResource(kFieldDefinitions, structure->resourceId, true);
  if (resource == nullptr) return PseudoResError();
  SetHandleSize(resource, Size(bytes.size()));
  // The size has to be confirmed before the copy, because a failed resize leaves the handle at its
  // old length.
  if (MemError() != noErr) return MemError();
  std::memcpy(*resource, bytes.data(), bytes.size());
  // The table number from the sender is overwritten with t, so the stored resource agrees with the
  // table it belongs to.
  platform::WriteBE16(reinterpret_cast<UInt8*>(*resource) + kTsTableNumber, UInt16(t));
  if (!base->ChangedResource(resource, 0, 0)) return PseudoResError();
  const OSErr err = StructWriteBack(base);
  if (err != noErr) return err;
  return StructRelinkTable(t, bytes.data(), SInt64(bytes.size()));
}

// Definitions as a new table takes them: no index yet, the run-time marks
// cleared, the header's text and subtable bytes worked out afresh.
void StructNormaliseDefinitions(std::vector<UInt8>* bytes) {
  // The bytes are moved into a TableStructure, edited there through field descriptors and taken
  // back at the end. The setters below are expected to write into the structure's own bytes, which
  // is why no field is stored back.
  TableStructure structure(std::move(*bytes));
  bool large = false;
  bool subtable = false;
  for (SInt16 n = 1; n <= structure.FieldCount(); ++n) {
    FieldDescriptor field = structure.Field(n);
    const UInt8 type = field.Type();
    // A subtable field has no index of its own to reset and counts only towards the subtable mark.
    if (type == kFieldSubtable) {
      subtable = true;
      continue;
    }
    // An index number from another structure would point at an unrelated index here. The field's
    // indexed property is left alone, so StructAddTableFromDefinition can still see which indexes
    // to build.
    field.SetIndexNumber(-1);
    field.SetFlags(UInt8(field.Flags() & ~kFieldIndexMissing));
    field.SetFlags2(UInt8(field.Flags2() & ~kFieldRelationTarget));
    large = large || type == 2 || type == 3 || type == 10 || type == 30;
  }
  // Both marks are written in either case, so a stale 1 from the sender is cleared. One field of
  // type 10 and one subtable give 1 and 1; without the type 10 field the first becomes 0.
  structure.Bytes()[kTsHasLargeValues] = large ? 1 : 0;
  structure.Bytes()[kTsHasSubtable] = subtable ? 1 : 0;
  *bytes = structure.Bytes();
}

// The index work a change of table t's definitions implies, field by field.
void StructQueueIndexWork(const TableStructure& old, TableStructure* fresh) {
  // The old definitions must be a copy made before the new ones were stored, because storing
  // refills the loaded table in place. Subtable fields are passed over, and a field that used to
  // be a subtable is treated as new.
  for (SInt16 n = 1; n <= fresh->FieldCount(); ++n) {
    FieldDescriptor now = fresh->Field(n);
    if (now.IsSubtable()) continue;
    const bool existed = n <= old.FieldCount() && !old.Field(n).IsSubtable();
    // -1 stands for no index, both for a new field and for one whose index has not been built.
    // Deletion is queued only for numbers above 0.
    const SInt16 oldIndex = existed ? old.Field(n).IndexNumber() : SInt16(-1);
    const bool wasIndexed = existed && old.Field(n).IsIndexed();
    const bool sameType = existed && old.Field(n).Type() == now.Type();
    // A changed type makes the old index useless even if the field stays indexed. If field 3 had
    // index 7 and arrives indexed with another type, its pending build is cancelled, index 7 is
    // queued for deletion, and the code goes on to queue a new build.
    if (existed && !sameType && wasIndexed) {
      CancelFieldIndexBuild(old, n);
      if (oldIndex > 0) QueueIndexDeletion(oldIndex);
    } else if (sameType && wasIndexed && !now.IsIndexed()) {
      CancelFieldIndexBuild(old, n);
      if (oldIndex > 0) QueueIndexDeletion(oldIndex);
      continue;
    }
    // An indexed field of unchanged type that already had an index number above 0 keeps its index.
    // A build is needed when the field is new, changed type, was not indexed before, or was
    // indexed but had no finished index number.
    const bool build = now.IsIndexed() && (!sameType || !wasIndexed || oldIndex <= 0);
    if (!build) continue;
    // The number is cleared before the build is queued, so the definitions handed to the queue do
    // not name an old index.
    now.SetIndexNumber(-1);
    QueueFieldIndexBuild(*fresh, n, 50, false);
  }
}

}  // namespace

// The key is registered before it is read. The switch is set afresh on each call, so a setting
// that has been removed turns it off again.
void LoadStructureRequestSettings() {
  shell::RegisterServerSettingKey(
      kUserModeResourcesSetting,
      "yes: users without design access may save resources that hold no code, table "
      "definitions or users, under the editing lock (default no)");
  std::string text;
  // Only the exact text "yes" turns the switch on; "Yes", "true" and a missing setting all leave
  // it off.
  StructSettingsState().userModeResources =
      shell::GetServerSetting(kUserModeResourcesSetting, &text) && text == "yes";
}

// Design access allows any type. For other users both conditions must hold: with the setting on,
// 'FOQ7' may be changed but 'VART' may not, and with it off neither may.
bool MayChangeStructureResource(ResType type) {
  if (CurrentUserHasDesignAccess()) return true;
  return StructSettingsState().userModeResources && !StructTypeIn(kStructureProtectedTypes, type);
}

// References are matched against the open files at the time of the request, so one kept by a
// client stops matching once its file's fork is closed. The pointer is borrowed from the manager,
// and 0 names no file.
CPseudoResFile* FileOfStructureReference(UInt32 reference) {
  if (reference == 0) return nullptr;
  for (CPseudoResFile* file : PseudoResManager().AllFiles())
    if (file->IsForkOpen() && StructureFileIdentity(file) == reference) return file;
  return nullptr;
}

void ServeGetResource() {
  RequestBodyReader body;
  StructResourceBody request;
  if (!StructReadBody(&body, &request)) return;
  if (request.file == nullptr) return SendClientReply(nullptr, 0, kPseudoResNoFileErr);
  if (request.type == kUsersType) return StructSendUsersPlaceholder(noErr);
  const bool native = StructTypeIn(kNativeCodeTypes, request.type);
  SInt32 stamp = 0;
  // The two branches differ in ownership. ReadResourceCopy gives a handle that this function must
  // dispose of and fills in the stamp itself; GetResource gives the file's own handle, whose stamp
  // is fetched separately below and which must not be disposed of.
  Handle data = native ? request.file->ReadResourceCopy(request.type, request.id, &stamp)
                       : request.file->GetResource(request.type, request.id, true);
  if (data == nullptr) return SendClientReply(nullptr, 0, PseudoResError());
  if (!native) stamp = request.file->GetStamp(request.type, request.id, true);
  // The bytes are copied before the handle is disposed of or made purgeable, so the reply no
  // longer depends on it.
  std::vector<UInt8> bytes = StructResourceBytes(data, true, stamp);
  if (native)
    DisposeHandle(data);
  else
    StructPurgeableAgain(request.file, data);
  // The table definitions go only to a logged-in client: a peer that asks
  // for them first gets them, then loses its connection.
  const shell::taskuser* self = shell::CurrentProcessRecord();
  const bool cut =
      request.type == kFieldDefinitions && self != nullptr && self->securityToken == nullptr;
  SendClientReply(bytes.data(), SInt32(bytes.size()), noErr);
  if (cut) MarkConnectionLost();
}

// The body has the same shape as for request 24, but the id field holds a position in the type's
// list. The reply carries no stamp, unlike the one to request 24.
void ServeGetIndexedResource() {
  RequestBodyReader body;
  StructResourceBody request;
  if (!StructReadBody(&body, &request)) return;
  if (request.file == nullptr) return SendClientReply(nullptr, 0, kPseudoResNoFileErr);
  if (request.type == kUsersType) return StructSendUsersPlaceholder(noErr);
  Handle data = request.file->GetIndResource(request.type, request.id);
  if (data == nullptr) return SendClientReply(nullptr, 0, PseudoResError());
  std::vector<UInt8> bytes = StructResourceBytes(data, false, 0);
  StructPurgeableAgain(request.file, data);
  SendClientReply(bytes.data(), SInt32(bytes.size()), noErr);
}

// Sends the file's catalog behind a 4-byte head that says how many bytes are still to come.
// Calling the piece size P, a total of 2P + 100 bytes gives a first reply of P bytes whose head
// says P + 100, followed by messages of P and 100 bytes.
void ServeResourceMap() {
  RequestBodyReader body;
  UInt32 reference = 0;
  if (!body.ReadUInt32(&reference)) return RefuseShortBody();
  CPseudoResFile* file = FileOfStructureReference(reference);
  Handle catalog = file != nullptr ? file->GetCatalog() : nullptr;
  if (catalog == nullptr) return SendClientReply(nullptr, 0, -1);
  // The vector starts out as zeros, so a map that fits in one piece goes out with a head of 0,
  // meaning that nothing follows. The head counts towards the first piece.
  std::vector<UInt8> map(4 + size_t(GetHandleSize(catalog)), 0);
  std::memcpy(map.data() + 4, *catalog, size_t(GetHandleSize(catalog)));
  DisposeHandle(catalog);
  const SInt32 total = SInt32(map.size());
  if (total <= kResourceMapPieceBytes) return SendClientReply(map.data(), total, noErr);
  platform::WriteBE32(map.data(), UInt32(total - kResourceMapPieceBytes));
  SendClientReply(map.data(), kResourceMapPieceBytes, noErr);
  shell::taskuser* self = shell::CurrentProcessRecord();
  if (self == nullptr || self->apiConnection != 0) return;
  // The rest follows bare, as messages of their own; every piece goes even
  // after a failed send, the last result staying in LastNetworkError.
  for (SInt32 at = kResourceMapPieceBytes; at < total; at += kResourceMapPieceBytes) {
    // The last piece is cut to what remains, so no bytes beyond the map are sent.
    const SInt32 piece = std::min(kResourceMapPieceBytes, total - at);
    LastNetworkError =
        SendClientData(self->connectionRef, map.data() + at, piece, self->clientNumber);
  }
}

// Reads no id from the body, since the id is what the answer supplies. The two answer bytes are
// sent even with an error, so the client can read them in each case where the body was long
// enough.
void ServeFreeResourceId() {
  RequestBodyReader body;
  StructResourceBody request;
  if (!StructReadBody(&body, &request, false)) return;
  SInt16 id = kFreeIdWithoutFile;
  OSErr err = noErr;
  if (request.file != nullptr) {
    id = request.file->UniqueID(request.type);
    // A type with every id taken answers 0 and says why.
    err = id == 0 ? PseudoResError() : OSErr(noErr);
  }
  UInt8 answer[2];
  platform::WriteBE16(answer, UInt16(id));
  SendClientReply(answer, 2, err);
}

// The right to change the type is checked before the lock is tried, so a user who may not change a
// resource cannot lock it either.
void ServeGetResourceForEditing() {
  RequestBodyReader body;
  StructResourceBody request;
  if (!StructReadBody(&body, &request)) return;
  if (StructRefuseUnlessMayChange(request.type)) return;
  if (request.file == nullptr) return SendClientReply(nullptr, 0, kPseudoResNoFileErr);
  bool lockedByOther = false;
  Handle data = request.file->GetResourceForEditing(request.type, request.id, &lockedByOther, true);
  if (data == nullptr) return SendClientReply(nullptr, 0, PseudoResError());
  // A lock held by someone else is not a failure to read: the client still gets the bytes and the
  // stamp, and the error code tells it that it has no right to edit them.
  const SInt16 error = lockedByOther ? kEditLockedByOther : SInt16(noErr);
  // This comes after the call that takes the lock, so a request for the users locks them as usual
  // and only their contents are held back.
  if (request.type == kUsersType) return StructSendUsersPlaceholder(error);
  const SInt32 stamp = request.file->GetStamp(request.type, request.id, true);
  std::vector<UInt8> bytes = StructResourceBytes(data, true, stamp);
  StructPurgeableAgain(request.file, data);
  SendClientReply(bytes.data(), SInt32(bytes.size()), error);
}

void ServeReleaseEditLock() {
  RequestBodyReader body;
  StructResourceBody request;
  if (StructReadBody(&body, &request) && !StructRefuseUnlessMayChange(request.type)) {
    // Only the holder's lock goes; another's stays as it was.
    if (request.file != nullptr)
      IgnoreError(OSErr(!request.file->ReleaseEditLock(request.type, request.id)),
                  "a lock the process does not hold stays, and the answer is 0 either way");
    SendClientReply(nullptr, 0, noErr);
  }
}

// Owner 0 stands for nobody. When the reference names no open file, the answer is owner 0 with
// kPseudoResNotFoundErr; otherwise the error is the one that the lookup left behind.
void ServeEditLockOwner() {
  RequestBodyReader body;
  StructResourceBody request;
  if (!StructReadBody(&body, &request)) return;
  SInt16 owner = 0;
  OSErr err = kPseudoResNotFoundErr;
  if (request.file != nullptr) {
    owner = request.file->GetEditLockOwner(request.type, request.id);
    err = PseudoResError();
  }
  UInt8 answer[2];
  platform::WriteBE16(answer, UInt16(owner));
  SendClientReply(answer, 2, err);
}

// The common start of 25 and 26: the body read, the right to change the
// type, writes not held, and field definitions sound; the bytes that follow
// the head. False when the request has been answered.
bool StructReadNewBytes(RequestBodyReader* body, StructResourceBody* request, const UInt8** data,
                        SInt32* size) {
  // The order of the checks decides the answer: a short body is reported before missing rights,
  // and missing rights before held writes. The definitions are checked last because that needs the
  // open file.
  if (!StructReadBody(body, request)) return false;
  if (StructRefuseUnlessMayChange(request->type)) return false;
  // A reference that names no open file gets the same answer here as writes held by a backup.
  if (request->file == nullptr || TransactionGates().structureWritesHeld != 0) {
    SendClientReply(nullptr, 0, kErrWritesHeldByBackup);
    return false;
  }
  *data = body->Data() + kResourceBodyBytes;
  *size = body->Length() - kResourceBodyBytes;
  // The size cannot be negative, as the ten head bytes have been read: a 25-byte body leaves 15
  // bytes of data and a 10-byte body leaves none. The data pointer leads into the body, so the
  // reader must outlive its use.
  if (request->type == kFieldDefinitions && !StructDefinitionsSound(request->file, *data, *size)) {
    SendClientReply(nullptr, 0, kShortBodyError);
    return false;
  }
  return true;
}

void ServeAddResource() {
  RequestBodyReader body;
  StructResourceBody request;
  const UInt8* data = nullptr;
  SInt32 size = 0;
  if (!StructReadNewBytes(&body, &request, &data, &size)) return;
  // Handles passed to the file are its property, so the data is copied out of the request into a
  // new one.
  Handle resource = NewHandle(size);
  if (resource == nullptr) return SendClientReply(nullptr, 0, MemError());
  if (size > 0) std::memcpy(*resource, data, size_t(size));
  // The file owns the handle from here on, whatever the outcome.
  OSErr err = request.file->AddResource(resource, request.type, request.id) ? OSErr(noErr)
                                                                            : PseudoResError();
  if (err == noErr && StructTypeIn(kPurgedAtOnceTypes, request.type))
    IgnoreError(OSErr(!request.file->MakePurgeable(resource)), "only a memory hint");
  // Each step runs only if the one before succeeded. Other machines are thus told of a resource
  // only when it is on disk, and the client gets the first error met.
  if (err == noErr) err = StructWriteBack(request.file);
  if (err == noErr)
    StructNotifyOthers(StructureFileIdentity(request.file), request.type, request.id,
                       kNoticeResourceAdded);
  SendClientReply(nullptr, 0, err);
}

// Replaces the contents of an existing resource in the handle that the file already holds. It does
// not create a missing one: that request ends with the error from the lookup.
void ServeChangeResource() {
  RequestBodyReader body;
  StructResourceBody request;
  const UInt8* data = nullptr;
  SInt32 size = 0;
  if (!StructReadNewBytes(&body, &request, &data, &size)) return;
  // Another process's editing lock is seen before the bytes are touched,
  // so a refused change leaves the resource as it was.
  const SInt16 owner = request.file->GetEditLockOwner(request.type, request.id);
  // An unlocked resource may be changed, and so may one locked by this very process. Any other
  // owner number refuses the request.
  if (owner != 0 && owner != StructOwnLockNumber())
    return SendClientReply(nullptr, 0, kTableDirectoryEdited);
  Handle resource = request.file->GetResource(request.type, request.id, true);
  if (resource == nullptr) return SendClientReply(nullptr, 0, PseudoResError());
  // Changes the length of the file's own handle, so no AddResource or disposal is needed;
  // ChangedResource below is what marks the entry for the write-back.
  SetHandleSize(resource, size);
  if (MemError() != noErr) return SendClientReply(nullptr, 0, MemError());
  if (size > 0) std::memcpy(*resource, data, size_t(size));
  OSErr err = request.file->ChangedResource(resource, 0, 0) ? OSErr(noErr) : PseudoResError();
  if (err == noErr) err = StructWriteBack(request.file);
  if (err == noErr) {
    // The loaded tables and the method list are brought up to date before the other machines are
    // told and before the client gets its answer.
    StructFollowChange(request.file, request.type, request.id, resource);
    StructNotifyOthers(StructureFileIdentity(request.file), request.type, request.id,
                       kNoticeResourceChanged);
  }
  SendClientReply(nullptr, 0, err);
}

// Takes the resource out of the file and writes the file back. Other machines hear of it only when
// both have succeeded.
void ServeRemoveResource() {
  RequestBodyReader body;
  StructResourceBody request;
  if (!StructReadBody(&body, &request)) return;
  if (StructRefuseUnlessMayChange(request.type)) return;
  if (request.file == nullptr || TransactionGates().structureWritesHeld != 0)
    return SendClientReply(nullptr, 0, kErrWritesHeldByBackup);
  OSErr err = noErr;
  // The resource is looked up first so that a missing one is answered with the lookup's error and
  // the file is neither changed nor written.
  if (request.file->GetResource(request.type, request.id, true) == nullptr) {
    err = PseudoResError();
  } else if (!request.file->RemoveResource(request.type, request.id, true)) {
    err = PseudoResError();
  } else {
    err = StructWriteBack(request.file);
  }
  if (err == noErr)
    StructNotifyOthers(StructureFileIdentity(request.file), request.type, request.id,
                       kNoticeResourceRemoved);
  SendClientReply(nullptr, 0, err);
}

// Reads from the application's own resource file, not from a structure file, so the body has no
// file reference and no stamp is sent. The two attribute bytes come last: a 6-byte resource makes
// a reply of 8 bytes with the attributes at 6 and 7.
void ServeApplicationResource() {
  RequestBodyReader body;
  UInt32 type = 0;
  SInt16 id = 0;
  if (!body.ReadUInt32(&type) || !body.ReadInt16(&id)) return RefuseShortBody();
  const SInt16 application = shell::AppGlobals().applicationResFile;
  // The current resource file is state shared with other code. It is saved here and put back
  // before any return that follows.
  const SInt16 saved = CurResFile();
  if (application > 0) UseResFile(application);
  Handle resource = application > 0 ? Get1Resource(ResType(type), id) : nullptr;
  // ResError reports on the latest Resource Manager call, so it must be read before GetResAttrs
  // and UseResFile replace its value.
  const OSErr err = application > 0 ? ResError() : OSErr(resNotFound);
  const SInt16 attributes = resource != nullptr ? GetResAttrs(resource) : 0;
  UseResFile(saved);
  // Get1Resource can return null while ResError says noErr, so a null handle is turned into
  // resNotFound and the client does not see success without data.
  if (resource == nullptr)
    return SendClientReply(nullptr, 0, err != noErr ? err : OSErr(resNotFound));
  const Size size = GetHandleSize(resource);
  std::vector<UInt8> bytes(size_t(size) + 2);
  if (size > 0) std::memcpy(bytes.data(), *resource, size_t(size));
  platform::WriteBE16(bytes.data() + size, UInt16(attributes));
  SendClientReply(bytes.data(), SInt32(bytes.size()), noErr);
}

void ServeCompiledStructureState() {
  UInt8 answer[4];
  platform::WriteBE32(answer, UInt32(kNoCompiledCode));
  SendClientReply(answer, 4, noErr);
}

// Answers with a 16-bit count and one record for each file with an open fork: identity, kind tag,
// reference number, then the name behind a length byte. The path "Disk:Folder:Base" sends only
// "Base", which makes a record of 4 + 4 + 2 + 1 + 4 = 15 bytes.
void ServeOpenStructureFiles() {
  // The first two bytes are kept free for the count, which is known only after the loop because
  // files without an open fork are left out.
  std::vector<UInt8> list(2, 0);
  SInt16 count = 0;
  const auto& all = PseudoResManager().AllFiles();
  // Last opened first.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    const CPseudoResFile* file = *it;
    if (!file->IsForkOpen()) continue;
    UInt8 head[10];
    platform::WriteBE32(head, StructureFileIdentity(file));
    platform::WriteBE32(head + 4, file->KindTag());
    platform::WriteBE16(head + 8, UInt16(file->RefNum()));
    list.insert(list.end(), head, head + 10);
    const std::string& path = file->Path();
    const size_t colon = path.rfind(':');
    std::string name = colon == std::string::npos ? path : path.substr(colon + 1);
    // The length travels in one byte, so a longer name is cut to 255; otherwise the length byte
    // would no longer match the bytes after it.
    if (name.size() > kOpenFileNameMax) name.resize(kOpenFileNameMax);
    list.push_back(UInt8(name.size()));
    list.insert(list.end(), name.begin(), name.end());
    ++count;
  }
  platform::WriteBE16(list.data(), UInt16(count));
  SendClientReply(list.data(), SInt32(list.size()), noErr);
}

// Packs several resources of one type into a single reply, by position from 1. A record is a
// 4-byte length, the data, then the id and the name if asked for. Three bytes of data with both
// flags and the name "Ab" make 4 + 3 + 2 + 2 + 2 = 13 bytes.
void ServeResourceBatch() {
  RequestBodyReader body;
  StructResourceBody request;
  if (!StructReadBody(&body, &request, false)) return;
  SInt16 count = 0;
  UInt8 withIds = 0;
  UInt8 withNames = 0;
  if (!body.ReadInt16(&count) || !body.ReadUInt8(&withIds) || !body.ReadUInt8(&withNames))
    return RefuseShortBody();
  std::vector<UInt8> batch;
  for (SInt16 position = 1; request.file != nullptr && position <= count; ++position) {
    // A position that holds no resource still gets a record, with length 0, id 0 and an empty
    // name, so the client can match records to positions by counting. If no file was found, the
    // loop does not run and the reply is empty.
    Handle data = request.file->GetIndResource(request.type, position);
    SInt16 id = 0;
    ResType type = 0;
    if (data != nullptr) IgnoreError(OSErr(!request.file->GetResInfo(data, &id, &type)), "id 0");
    // The users stay on the server: one meaningless byte.
    const bool users = request.type == kUsersType && data != nullptr;
    const SInt32 length = users ? 1 : data != nullptr ? SInt32(GetHandleSize(data)) : 0;
    UInt8 word[4];
    platform::WriteBE32(word, UInt32(length));
    batch.insert(batch.end(), word, word + 4);
    if (users)
      batch.push_back(0);
    else if (length > 0)
      batch.insert(batch.end(), *data, *data + length);
    if (withIds != 0) {
      platform::WriteBE16(word, UInt16(id));
      batch.insert(batch.end(), word, word + 2);
    }
    // The name's length goes out as two bytes although a Str255 keeps it in one; the characters
    // begin at name[1].
    if (withNames != 0) {
      Str255 name = {0};
      if (data != nullptr)
        IgnoreError(OSErr(!request.file->GetResourceName(request.type, id, name)), "no name");
      platform::WriteBE16(word, UInt16(name[0]));
      batch.insert(batch.end(), word, word + 2);
      batch.insert(batch.end(), name + 1, name + 1 + name[0]);
    }
    // Done last in the round, as the data, the id and the name are all taken by way of the handle.
    StructPurgeableAgain(request.file, data);
  }
  SendClientReply(batch.empty() ? nullptr : batch.data(), SInt32(batch.size()), noErr);
}

// Adds an empty table. The right is checked against the field definitions type, which is a
// protected one, so the user-mode setting does not open this request.
void ServeAddTable() {
  if (StructRefuseUnlessMayChange(kFieldDefinitions)) return;
  if (TransactionGates().recordWritesHeld != 0)
    return SendClientReply(nullptr, 0, kErrWritesHeldByBackup);
  RequestBodyReader body;
  // The rectangle comes as top, left, bottom, right. A body shorter than 8 bytes is not refused:
  // the box then stays all zero and is passed on like that.
  Rect box{};
  if (body.Length() >= 8)
    IgnoreError(OSErr(!body.ReadInt16(&box.top) || !body.ReadInt16(&box.left) ||
                      !body.ReadInt16(&box.bottom) || !body.ReadInt16(&box.right)),
                "the length was checked");
  NewTableInfo info;
  SendClientReply(nullptr, 0, StructAddTable(&box, &info));
}

// The whole body is the table definition, with no head before it. The rights, the held writes and
// the layout are checked in the functions that this calls.
void ServeAddTableWithFields() {
  const RequestBodyReader body;
  SendClientReply(nullptr, 0, AddTableFromDefinition(body.Data(), body.Length()));
}

namespace {

// The definition checked, normalised and stored over a new table of the
// base structure; with `dataFile`, the data file's table header comes
// first and the other machines are told, as for 66.
OSErr StructNewTableFromDefinition(const UInt8* bytes, SInt64 size, bool dataFile,
                                   NewTableInfo* info) {
  // The definition is checked before anything is created, so a refused one leaves neither a table
  // header in the data file nor new resources in the structure.
  if (!StructDefinitionsSound(GetBaseFile(), bytes, size)) return kErrFieldRefusedByStructure;
  std::vector<UInt8> definition(bytes, bytes + size);
  StructNormaliseDefinitions(&definition);
  const OSErr err = dataFile ? StructAddTable(nullptr, info) : CreateTable(nullptr, info);
  if (err != noErr) return err;
  // The table keeps the form list CreateTable made for it: a definition
  // from outside names none of this structure's.
  platform::WriteBE16(definition.data() + kTsFormListId, UInt16(info->formListId));
  // The table made above already has stored definitions and an entry in the open list. This call
  // overwrites the former and relinks the latter, which is why it needs the table number that info
  // brings back.
  return StructStoreDefinitions(info->table, definition);
}

// AddTableFromDefinition without its LastFileError.
OSErr StructAddTableFromDefinition(const UInt8* bytes, SInt64 size) {
  // Only those who may upgrade the structure may add a table to it.
  if (!CurrentUserHasDesignAccess() && !CurrentUserIsAdmin()) return kErrAccessRefused;
  // Both gates matter here, because the addition writes to the data file as well as to the
  // structure.
  if (TransactionGates().recordWritesHeld != 0 || TransactionGates().structureWritesHeld != 0)
    return kErrWritesHeldByBackup;
  CPseudoResFile* base = GetBaseFile();
  if (base == nullptr) return kPseudoResNoFileErr;
  // The table directory's editing lock is held for the whole addition, and
  // released in every case unless the process held it already.
  const SInt16 owner = base->GetEditLockOwner(kTableDirectoryType, 0);
  if (owner != 0 && owner != StructOwnLockNumber()) return kTableDirectoryEdited;
  // Remembers whether the lock is taken here. A process that was already editing the table
  // directory keeps its lock after the addition.
  const bool locked = owner == 0;
  if (locked) {
    // The call below names no file, so the scope is opened on the base file for it. The scope ends
    // with this block, before the table is made.
    StructureFileScope scope(base->RefNum());
    bool lockedByOther = false;
    if (GetPseudoResourceForEditing(kTableDirectoryType, 0, &lockedByOther, true) == nullptr ||
        lockedByOther)
      return lockedByOther ? OSErr(kTableDirectoryEdited) : PseudoResError();
  }
  // From here to the release below the function must not return early, because the lock is dropped
  // only by that explicit call.
  NewTableInfo info;
  OSErr err = StructNewTableFromDefinition(bytes, size, true, &info);
  if (err == noErr) {
    // Normalising has cleared the index numbers but left the fields marked as indexed, so the
    // builds are queued here, once the definitions are stored and linked. A failed addition queues
    // nothing.
    TableStructure* structure = OpenTableStructures().Structure(info.table);
    for (SInt16 n = 1; structure != nullptr && n <= structure->FieldCount(); ++n)
      if (structure->Field(n).IsIndexed()) QueueFieldIndexBuild(*structure, n, 50, false);
  }
  if (locked)
    IgnoreError(OSErr(!base->ReleaseEditLock(kTableDirectoryType, 0)),
                "the lock was taken above; a lock already gone needs nothing");
  return err;
}

}  // namespace

// Records the result in LastFileError on success as well as on failure, so an earlier error does
// not linger there.
OSErr AddTableFromDefinition(const UInt8* bytes, SInt64 size) {
  const OSErr err = StructAddTableFromDefinition(bytes, size);
  LastFileError() = err;
  return err;
}

// Uses CreateTable alone: no header is added to the data file, no notice is sent and no index
// build is queued. On success info holds the new table's number and the ids of its resources.
OSErr AddTableToNewStructure(const UInt8* bytes, SInt64 size, NewTableInfo* info) {
  if (GetBaseFile() == nullptr) return kPseudoResNoFileErr;
  return StructNewTableFromDefinition(bytes, size, false, info);
}

// Exchanges all field definitions of an open table for those in the body. The table is the one
// named by the body's own header, so there is no separate table number in the request.
void ServeReplaceFieldDefinitions() {
  if (StructRefuseUnlessMayChange(kFieldDefinitions)) return;
  if (TransactionGates().recordWritesHeld != 0)
    return SendClientReply(nullptr, 0, kErrWritesHeldByBackup);
  const RequestBodyReader body;
  // The header must be complete before the table number is read from it. The field part is checked
  // later by StructDefinitionsSound.
  if (body.Length() < kTableStructureHeaderSize) return RefuseShortBody();
  const SInt16 t = SInt16(platform::ReadBE16(body.Data() + kTsTableNumber));
  TableStructure* structure = OpenTableStructures().Structure(t);
  if (structure == nullptr) return SendClientReply(nullptr, 0, kErrTableOutOfRange);
  if (!StructDefinitionsSound(GetBaseFile(), body.Data(), body.Length()))
    return SendClientReply(nullptr, 0, kShortBodyError);
  // A deep copy, since storing the new definitions overwrites the loaded table's bytes and the
  // index work below has to compare both versions.
  const TableStructure old(std::vector<UInt8>(structure->Bytes()));
  const std::vector<UInt8> bytes(body.Data(), body.Data() + body.Length());
  OSErr err = StructStoreDefinitions(t, bytes);
  if (err == noErr) {
    // Index work waits for a successful store, so a failed replacement neither cancels a build nor
    // deletes an index. The table is looked up again because its loaded definitions are now the
    // new ones.
    StructQueueIndexWork(old, OpenTableStructures().Structure(t));
    IgnoreError(WriteLogHeader(), "the log header follows at its next write");
    StructNotifyOthers(StructBaseIdentity(), kFieldDefinitions, structure->resourceId,
                       kNoticeResourceAdded);
  }
  SendClientReply(nullptr, 0, err);
}

void ServeReloadPluginGroup() {
  RequestBodyReader body;
  SInt16 plugin = 0;
  if (body.ReadInt16(&plugin)) {
    // The reload goes through a hook that may not be set. The client gets 0 in either case, so
    // that answer says only that the request was understood.
    if (PluginHost().reloadGroup != nullptr) PluginHost().reloadGroup(plugin);
    SendClientReply(nullptr, 0, noErr);
  } else {
    RefuseShortBody();
  }
}

// Registers the handlers with the dispatcher. They take no arguments: a handler that needs the
// request body gets it by making its own RequestBodyReader.
void InstallStructureRequests() {
  SetClientRequestHandler(kGetResourceRequest, ServeGetResource);
  SetClientRequestHandler(kAddResourceRequest, ServeAddResource);
  SetClientRequestHandler(kChangeResourceRequest, ServeChangeResource);
  SetClientRequestHandler(kRemoveResourceRequest, ServeRemoveResource);
  SetClientRequestHandler(kGetIndexedResourceRequest, ServeGetIndexedResource);
  SetClientRequestHandler(kResourceMapRequest, ServeResourceMap);
  SetClientRequestHandler(kFreeResourceIdRequest, ServeFreeResourceId);
  SetClientRequestHandler(kGetForEditingRequest, ServeGetResourceForEditing);
  SetClientRequestHandler(kReleaseEditLockRequest, ServeReleaseEditLock);
  SetClientRequestHandler(kEditLockOwnerRequest, ServeEditLockOwner);
  SetClientRequestHandler(kApplicationResourceRequest, ServeApplicationResource);
  SetClientRequestHandler(kAddTableRequest, ServeAddTable);
  SetClientRequestHandler(kAddTableWithFieldsRequest, ServeAddTableWithFields);
  SetClientRequestHandler(kReplaceFieldsRequest, ServeReplaceFieldDefinitions);
  SetClientRequestHandler(kReloadPluginGroupRequest, ServeReloadPluginGroup);
  SetClientRequestHandler(kCompiledStructureRequest, ServeCompiledStructureState);
  SetClientRequestHandler(kOpenFilesRequest, ServeOpenStructureFiles);
  SetClientRequestHandler(kResourceBatchRequest, ServeResourceBatch);
}

}  // namespace server
