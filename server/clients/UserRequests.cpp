#include "server/clients/UserRequests.h"

#include <cstring>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/txn/Transactions.h"
#include "engine/structure/PasswordPlugin.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/UsersAndGroups.h"
#include "engine/structure/UsersSaving.h"
#include "framework/system/HandleBuffer.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/ClientServerState.h"
#include "server/clients/RequestDispatcher.h"

namespace server {

namespace {

constexpr SInt32 kUserReqPasswordFieldBytes = 16;
constexpr SInt32 kUserReqStreamHeadBytes = 6;

// The change count and the changed flag after a request that may have
// changed the lists: the server window process saves them and writes the
// structure when the stamp moved.
void UserReqNoteChange(SInt32 stampBefore) {
  if (UsersAndGroups().changeStamp == stampBefore) return;
  UsersAndGroupsChanged = 1;
  SignalServerActivity(0);
}

bool UserReqStructureWritesHeld() { return TransactionGates().structureWritesHeld != 0; }

// Answers and returns true when the running user may not replace the lists
// now: only an administrator may, and never while a backup holds the
// structure's writes.
bool UserReqChangeRefused() {
  if (!CurrentUserIsAdmin()) {
    SendClientReply(nullptr, 0, kErrAccessRefused);
    return true;
  }
  if (UserReqStructureWritesHeld()) {
    SendClientReply(nullptr, 0, kErrWritesHeldByBackup);
    return true;
  }
  return false;
}

// Whether the structure's settings let users change their own password.
bool UserReqUsersMayChangePassword() {
  Handle prefs = GetLoadedPseudoResource('PRQ7', 0);
  return prefs != nullptr && *prefs != nullptr && GetHandleSize(prefs) > kUserPasswordChangeByte &&
         (reinterpret_cast<const UInt8*>(*prefs)[kUserPasswordChangeByte] &
          kUserPasswordChangeBit) != 0;
}

void UserReqFreeHandles(std::vector<Handle>* handles) {
  for (Handle h : *handles) DisposeHandle(h);
  handles->clear();
}

// Reads count x (int16 n, 36 + 2n-byte group record) from the reader into
// new handles. False, with nothing kept, when an entry does not fit the
// body or its own count at +32 is not n (the membership walk trusts +32).
// *memory is set when a handle could not be had.
bool UserReqReadGroupEntries(RequestBodyReader* reader, SInt16 count, std::vector<Handle>* out,
                             bool* memory) {
  *memory = false;
  // No more room than the body can fill, whatever the count says.
  const SInt32 fitting = reader->Remaining() / (2 + kGroupRecordHeadSize);
  out->reserve(size_t(count < fitting ? count : fitting));
  for (SInt16 i = 0; i < count; ++i) {
    SInt16 members = 0;
    if (!reader->ReadInt16(&members) || members < 0) break;
    const SInt32 bytes = kGroupRecordHeadSize + 2 * SInt32(members);
    if (!reader->Has(bytes)) break;
    const UInt8* entry = reader->Data() + (reader->Length() - reader->Remaining());
    if (SInt16(platform::ReadBE16(entry + kGroupCountOffset)) != members) break;
    Handle group = NewHandle(bytes);
    if (group == nullptr) {
      *memory = true;
      break;
    }
    std::memcpy(*group, entry, size_t(bytes));
    out->push_back(group);
    if (!reader->Skip(bytes)) break;
  }
  if (out->size() == size_t(count)) return true;
  UserReqFreeHandles(out);
  return false;
}

// 77 and 80: the groups of one table replaced by the body's entries.
void UserReqReplaceGroups(bool mainTable) {
  RequestBodyReader reader;
  SInt16 count = 0;
  if (!reader.ReadInt16(&count)) {
    RefuseShortBody();
    return;
  }
  if (UserReqChangeRefused()) return;
  std::vector<Handle> groups;
  bool memory = false;
  if (count < 0 || !UserReqReadGroupEntries(&reader, count, &groups, &memory)) {
    SendClientReply(nullptr, 0, memory ? OSErr(memFullErr) : kUsersBadBodyError);
    return;
  }
  UserGroupTable& table = mainTable ? UsersAndGroups().main : UsersAndGroups().second;
  UserReqFreeHandles(&table.groups);
  table.groups = std::move(groups);
  const SInt32 stampBefore = UsersAndGroups().changeStamp++;
  UserReqNoteChange(stampBefore);
  SendClientReply(nullptr, 0, noErr);
}

// 75 from a user who is not an administrator: his own record as stored,
// with only its password field taken from the body. False when he may not.
bool UserReqOwnPasswordRecord(SInt16 target, const UInt8* body, UInt8* merged) {
  if (target == kStoreUserNewMain || target == kStoreUserNewSecond) return false;
  if (target != GetCurrentUserID() || !UserReqUsersMayChangePassword()) return false;
  Handle stored = GetUserOrGroupRecord(target);
  if (stored == nullptr) return false;
  std::memcpy(merged, *stored, kUserRecordSize);
  std::memcpy(merged + kUserPasswordOffset, body + kUserPasswordOffset, kUserReqPasswordFieldBytes);
  return true;
}

}  // namespace

bool UsersStreamFitsBody(const UInt8* stream, SInt32 length) {
  if (length < kUserReqStreamHeadBytes) return false;
  if (SInt16(platform::ReadBE16(stream)) != kUsersStreamTag) return false;
  const SInt32 users = SInt16(platform::ReadBE16(stream + 2));
  const SInt32 groups = SInt16(platform::ReadBE16(stream + 4));
  if (users < 0 || groups < 0) return false;
  SInt64 at = kUserReqStreamHeadBytes + SInt64(users) * kUserRecordSize;
  for (SInt32 i = 0; i < groups && at <= length; ++i) {
    if (at + 2 + kGroupRecordHeadSize > length) return false;
    const SInt16 members = SInt16(platform::ReadBE16(stream + at));
    if (members < 0 || SInt16(platform::ReadBE16(stream + at + 2 + kGroupCountOffset)) != members)
      return false;
    at += 2 + kGroupRecordHeadSize + 2 * SInt64(members);
  }
  return at == length;
}

void ServeUserLists() {
  RequestBodyReader reader;
  SInt16 selector = 0;
  if (!reader.ReadInt16(&selector)) {
    RefuseShortBody();
    return;
  }
  if (selector != kUserListsMainTable && selector != kUserListsSecondTable &&
      selector != kUserListsBothWithCount) {
    SendClientReply(nullptr, 0, kUsersBadBodyError);
    return;
  }
  const UsersAndGroupsState& state = UsersAndGroups();
  CBufferTemp buffer(0, 1);
  OSErr err = buffer.GetError();
  if (selector == kUserListsBothWithCount) {
    if (err == noErr) err = buffer.PutLong(state.changeStamp);
    if (err == noErr) err = WriteUsersAndGroupsStream(&buffer.Buffer(), state.main);
    if (err == noErr) err = WriteUsersAndGroupsStream(&buffer.Buffer(), state.second);
  } else if (err == noErr) {
    err = WriteUsersAndGroupsStream(&buffer.Buffer(),
                                    selector == kUserListsMainTable ? state.main : state.second);
  }
  if (err != noErr) {
    SendClientReply(nullptr, 0, err);
    return;
  }
  Handle h = buffer.GetHandle();
  SendClientReply(h != nullptr ? *h : nullptr, buffer.GetLength(), noErr);
}

void ServeStoreUser() {
  RequestBodyReader reader;
  if (!reader.Has(kStoreUserBodyBytes)) {
    RefuseShortBody();
    return;
  }
  const UInt8* body = reader.Data();
  const SInt16 target = SInt16(platform::ReadBE16(body + kStoreUserTargetOffset));
  UInt8 record[kUserRecordSize];
  std::memcpy(record, body, kUserRecordSize);
  const bool admin = CurrentUserIsAdmin();
  if (!admin && !UserReqOwnPasswordRecord(target, body, record)) {
    SendClientReply(nullptr, 0, kErrAccessRefused);
    return;
  }
  if (UserReqStructureWritesHeld()) {
    SendClientReply(nullptr, 0, kErrWritesHeldByBackup);
    return;
  }
  const SInt32 stampBefore = UsersAndGroups().changeStamp;
  OSErr err = StoreUserRecordFor(GetCurrentUserID(), admin, target, record);
  // A number that names no record changes nothing and is no error.
  if (err == kErrNoSuchUser) err = noErr;
  UserReqNoteChange(stampBefore);
  SendClientReply(nullptr, 0, err);
}

void ServeUserRecord() {
  RequestBodyReader reader;
  SInt16 number = 0;
  if (!reader.ReadInt16(&number)) {
    RefuseShortBody();
    return;
  }
  Handle stored = GetUserOrGroupRecord(number);
  if (stored == nullptr) {
    SendClientReply(nullptr, 0, noErr);
    return;
  }
  UInt8 record[kUserRecordSize];
  std::memcpy(record, *stored, kUserRecordSize);
  std::memcpy(record + kUserPasswordOffset, kClientPasswordPlaceholder, kUserReqPasswordFieldBytes);
  SendClientReply(record, kUserRecordSize, noErr);
}

void ServeReplaceMainGroups() { UserReqReplaceGroups(true); }

void ServeReplaceSecondGroups() { UserReqReplaceGroups(false); }

void ServeStoredUserList() {
  RequestBodyReader reader;
  SInt16 id = 0;
  if (!reader.ReadInt16(&id)) {
    RefuseShortBody();
    return;
  }
  if (!CurrentUserIsAdmin()) {
    SendClientReply(nullptr, 0, kErrAccessRefused);
    return;
  }
  if (id != 0 && id != 1) {
    SendClientReply(nullptr, 0, kUsersBadBodyError);
    return;
  }
  // The stored bytes are brought up to date first, and the structure file
  // written by the server window process.
  if (const OSErr err = SaveUsersAndGroups(); err != noErr) {
    SendClientReply(nullptr, 0, err);
    return;
  }
  StructureNeedsWrite = 1;
  UsersAndGroupsChanged = 0;
  SignalServerActivity(0);
  Handle bytes = nullptr;
  if (const OSErr err = ClientUsersResourceBytes(id, &bytes); err != noErr) {
    SendClientReply(nullptr, 0, err);
    return;
  }
  SendClientReply(*bytes, SInt32(GetHandleSize(bytes)), noErr);
  DisposeHandle(bytes);
}

void ServeReplaceStoredUserList() {
  RequestBodyReader reader;
  const SInt32 length = reader.Length();
  if (length < 2) {
    RefuseShortBody();
    return;
  }
  if (UserReqChangeRefused()) return;
  const UInt8* body = reader.Data();
  const SInt16 id = SInt16(platform::ReadBE16(body + length - 2));
  const SInt32 streamBytes = length - 2;
  // The lists arrive scrambled with the resource key, as 81 hands them out.
  std::vector<UInt8> plain(body, body + streamBytes);
  ScrambleBytes(plain.data(), streamBytes, UsersResourceScrambleKey());
  if ((id != 0 && id != 1) || !UsersStreamFitsBody(plain.data(), streamBytes)) {
    SendClientReply(nullptr, 0, kUsersBadBodyError);
    return;
  }
  const SInt32 stampBefore = UsersAndGroups().changeStamp;
  const OSErr err = StoreClientUsersBytes(id, body, streamBytes);
  UserReqNoteChange(stampBefore);
  SendClientReply(nullptr, 0, err);
}

void ServePluginUsers() {
  if (!PasswordPluginLoaded()) {
    SendClientReply(nullptr, 0, kUsersNoPasswordPluginError);
    return;
  }
  const PasswordPluginHooks& plugin = CurrentPasswordPluginHooks();
  SInt16 count = plugin.entryCount != nullptr ? plugin.entryCount() : 0;
  if (count < 0) count = 0;
  CBufferTemp buffer(0, 1);
  OSErr err = buffer.PutShort(count);
  for (SInt16 i = 1; i <= count && err == noErr; ++i) {
    Str255 name{};
    SInt16 number = 0;
    if (plugin.readEntry == nullptr || plugin.readEntry(i, name, &number) != 0) {
      name[0] = 0;
      number = 0;
    }
    err = PutBufferPString(&buffer.Buffer(), name);
    if (err == noErr) err = buffer.PutShort(number);
  }
  if (err != noErr) {
    SendClientReply(nullptr, 0, err);
    return;
  }
  Handle h = buffer.GetHandle();
  SendClientReply(h != nullptr ? *h : nullptr, buffer.GetLength(), noErr);
}

void InstallUserRequests() {
  SetClientRequestHandler(kUserListsRequest, ServeUserLists);
  SetClientRequestHandler(kStoreUserRequest, ServeStoreUser);
  SetClientRequestHandler(kUserRecordRequest, ServeUserRecord);
  SetClientRequestHandler(kReplaceMainGroupsRequest, ServeReplaceMainGroups);
  SetClientRequestHandler(kReplaceSecondGroupsRequest, ServeReplaceSecondGroups);
  SetClientRequestHandler(kStoredUserListRequest, ServeStoredUserList);
  SetClientRequestHandler(kReplaceStoredUserListRequest, ServeReplaceStoredUserList);
  SetClientRequestHandler(kPluginUsersRequest, ServePluginUsers);
}

}  // namespace server
