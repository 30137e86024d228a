/*
 * Turns the users and groups in memory into the scrambled 'PAQ7' 0 and 1 resources and saves them,
 * exchanges the same data with clients, and exports and imports the second table. Saving rebuilds
 * the whole stream from the lists and scrambles it afterwards in one run, so the lists in memory
 * are the source and the resources follow them. Data for a client carries a placeholder instead of
 * each password, and a placeholder that comes back is replaced by the stored password before
 * saving. Changes go to the lists first, and both resources are then saved together.
 */
#include "engine/structure/UsersSaving.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/StructureObjects.h"
#include "engine/structure/TableStructureLoading.h"
#include "framework/system/NavFileDialogs.h"
#include "framework/system/StringLists.h"
#include "framework/system/VFile.h"
#include "framework/system/VFileDialogFilter.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

namespace {

constexpr ResType UskUsersResType = 'PAQ7';
// The size includes the length byte, so the text can take at most 31 characters.
constexpr SInt32 UskMethodFieldSize = 32;
// Random bytes go after the method name's text up to this byte of the field
// (the length byte counting as byte 0), as the older 16-byte field held.
constexpr SInt32 UskMethodRandomEnd = 16;
constexpr SInt32 UskPasswordFieldSize = 16;
constexpr SInt16 UskPromptList = 141;
constexpr SInt16 UskExportPromptItem = 5;
// Octal: the owner may read and write, and nobody else has access.
constexpr UInt16 UskExportFileMode = 0600;
// These two targets ask for a new user in the main or the second table. They cannot clash with
// existing users, whose numbers run up from 1 or down from below kSecondTableUserBase.
constexpr SInt16 UskNewMainUser = -1;
constexpr SInt16 UskNewSecondUser = -2;
// UsSaveOne takes this error as leave to create the resource; any other error means that an
// existing one could not be read.
constexpr OSErr UskNoSuchPseudoResource = -5;

// The pointer holds until the handle is resized, since that may move the block; fetch it again
// after each SetHandleSize.
UInt8* UsBytes(Handle h) { return reinterpret_cast<UInt8*>(*h); }

// The record's bytes with the start-up method field's tail filled at random.
void UsFillMethodTail(UInt8* record) {
  // With a 7-character name, bytes 8 to 15 become random. A name of 15 or more characters leaves
  // the loop without a step, and bytes from 16 on keep what the record held.
  UInt8* field = record + kUserMethodOffset;
  for (SInt32 i = field[0] + 1; i < UskMethodRandomEnd; ++i) field[i] = UInt8(Random() & 0xFF);
}

// Appends piece after growing the handle; false (and nothing appended) when
// the handle cannot grow.
bool UsAppend(Handle h, const void* piece, SInt32 count) {
  // The old size is taken before growing because it is where the piece goes. The block's address
  // is read after growing, as the block may have moved.
  const Size at = GetHandleSize(h);
  SetHandleSize(h, at + count);
  if (MemError() != noErr) return false;
  std::memcpy(UsBytes(h) + at, piece, size_t(count));
  return true;
}

// Writes big-endian, the order of the stored stream, whatever the machine's own order is.
bool UsAppendShort(Handle h, SInt16 value) {
  UInt8 bytes[2];
  platform::WriteBE16(bytes, UInt16(value));
  return UsAppend(h, bytes, 2);
}

// Rebuilds h as the stored stream of table; the first growth failure's error.
OSErr UsRebuildStoredStream(Handle h, const UserGroupTable& table) {
  // Emptying the handle instead of making a new one keeps it the same handle that the resource
  // file knows.
  SetHandleSize(h, 0);
  OSErr err = noErr;
  // Later appends still run after a failure, but the first error is kept, so the caller learns
  // that the stream is incomplete. memFullErr stands in when MemError has nothing to report.
  const auto note = [&err](bool ok) {
    if (!ok && err == noErr) err = MemError() != noErr ? MemError() : OSErr(memFullErr);
  };
  note(UsAppendShort(h, kUsersStreamTag));
  note(UsAppendShort(h, table.UserCount()));
  note(UsAppendShort(h, table.GroupCount()));
  for (Handle user : table.users) {
    UInt8 record[kUserRecordSize];
    // The random tail goes into a copy, so saving does not alter the records in the lists.
    std::memcpy(record, *user, kUserRecordSize);
    UsFillMethodTail(record);
    note(UsAppend(h, record, kUserRecordSize));
  }
  for (Handle group : table.groups) {
    // The count is stored twice, here as the prefix and again inside the record. Taking the prefix
    // from the record keeps them equal, and a reader refuses a stream in which they differ.
    const SInt16 members = GroupMemberCount(group);
    note(UsAppendShort(h, members));
    note(UsAppend(h, *group, kGroupRecordHeadSize + 2 * SInt32(members)));
  }
  return err;
}

OSErr UsSaveOne(SInt16 id, const UserGroupTable& table) {
  Handle h = GetPseudoResource(UskUsersResType, id, false);
  if (h == nullptr && PseudoResError() != noErr && PseudoResError() != UskNoSuchPseudoResource) {
    // It is there but cannot be read: a new one would replace it.
    const OSErr err = PseudoResError();
    shell::ShowErrorMessage(kUsersSaveFailedMessage, err);
    return err;
  }
  if (h == nullptr) {
    // Until the add succeeds the handle belongs to this function, which is why a failed add
    // disposes of it.
    h = NewHandle(0);
    if (h == nullptr) {
      shell::ShowErrorMessage(kUsersSaveFailedMessage, memFullErr);
      return memFullErr;
    }
    AddPseudoResource(h, UskUsersResType, id);
    if (const OSErr err = PseudoResError(); err != noErr) {
      DisposeHandle(h);
      shell::ShowErrorMessage(kUsersSaveFailedMessage, err);
      return err;
    }
  }
  // The handle must not be purged while it is being emptied and refilled, so it becomes purgeable
  // again after scrambling.
  MakePseudoResourceNonPurgeable(h);
  const OSErr err = UsRebuildStoredStream(h, table);
  ScrambleBytes(*h, SInt32(GetHandleSize(h)), UsersResourceScrambleKey());
  MakePseudoResourcePurgeable(h);
  if (err != noErr) {
    // What was built is incomplete: the file keeps its previous copy.
    DetachPseudoResource(h);
    DisposeHandle(h);
    shell::ShowErrorMessage(kUsersSaveFailedMessage, err);
    return err;
  }
  return SaveStructureObject(h, false);
}

// Walks the user records of an unscrambled stored content in place: f gets
// each record's first byte. kErrDamagedUsersStream when they do not fit.
template <typename F>
OSErr UsForEachStoredUser(UInt8* bytes, SInt32 length, F f) {
  if (length < 4) return kErrDamagedUsersStream;
  // Read as a signed short, the tag 0xA0A0 is negative, so it cannot be mistaken for the valid
  // user count with which the older form begins.
  const bool tagged = SInt16(platform::ReadBE16(bytes)) == kUsersStreamTag;
  const SInt32 head = tagged ? 6 : 4;
  if (length < head) return kErrDamagedUsersStream;
  // The count is read as signed, so 0xFFFF becomes -1 and is refused. The 64-bit arithmetic cannot
  // overflow; three current records need 6 + 3 * 112 = 342 bytes. Groups behind the users are not
  // checked.
  const SInt64 users = SInt16(platform::ReadBE16(bytes + (tagged ? 2 : 0)));
  const SInt64 size = tagged ? kUserRecordSize : kOldUserRecordSize;
  if (users < 0 || head + users * size > length) return kErrDamagedUsersStream;
  for (SInt64 i = 0; i < users; ++i) f(bytes + head + i * size);
  return noErr;
}

// Any id other than 0 gives the second table.
UserGroupTable& UsTableOf(SInt16 id) {
  return id == 0 ? UsersAndGroups().main : UsersAndGroups().second;
}

// The table and position of a user number; false when it names no record.
bool UsLocateUser(SInt16 number, UserGroupTable** table, size_t* index) {
  // The deleted state is not looked at, so a deleted user's record is found as well.
  UsersAndGroupsState& state = UsersAndGroups();
  if (number >= 1 && size_t(number) <= state.main.users.size()) {
    *table = &state.main;
    *index = size_t(number - 1);
    return true;
  }
  // Numbers of the second table run downwards: with the base at -10, number -12 gives position 2
  // and index 1. The test against the base comes before the cast to size_t, where a negative
  // position would turn into a huge one.
  const SInt32 position = kSecondTableUserBase - SInt32(number);
  if (number <= kSecondTableUserBase - 1 && size_t(position) <= state.second.users.size()) {
    *table = &state.second;
    *index = size_t(position - 1);
    return true;
  }
  return false;
}

void UsShowFileError(SInt16 message, OSErr err) { shell::ShowErrorMessage(message, err); }

std::unique_ptr<VFileDialogFilter> UsExportFilter() {
  auto set = std::make_unique<VFileDialogFilter>();
  set->AddFileFilter(new VFileFilter("Users and groups", kUsersExportFileType, 0));
  // Starts as an empty string, so a lookup that writes nothing gives an empty message.
  Str255 prompt{};
  GetIndStringText(prompt, UskPromptList, UskExportPromptItem);
  set->SetMessage(std::string(reinterpret_cast<const char*>(prompt + 1), prompt[0]));
  return set;
}

OSErr UsWriteExportFile(const FSRef& ref, const UInt8* bytes, SInt32 length) {
  // An existing file is deleted and created anew instead of being overwritten, so no longer old
  // content stays behind the new bytes.
  OSErr err = FSCreateFile(ref, kUsersExportFileCreator, kUsersExportFileType);
  if (err == dupFNErr) {
    err = FSDeleteObject(ref);
    if (err == noErr) err = FSCreateFile(ref, kUsersExportFileCreator, kUsersExportFileType);
  }
  // The stored form is as good as the passwords: the file is the owner's.
  if (err == noErr) err = FSSetPermissionMode(ref, UskExportFileMode);
  // No content is written unless the mode has been set, so the bytes do not lie in the file under
  // wider permissions first.
  if (err != noErr) return err;
  SInt16 fork = 0;
  err = FSOpenFork(ref, fsWrPerm, &fork);
  if (err != noErr) return err;
  SInt32 written = 0;
  err = FSWriteFork(fork, fsFromStart, 0, length, bytes, &written);
  if (err == noErr) err = FSFlushFork(fork);
  // The fork is closed after a failed write too, and the earlier error wins over the one from
  // closing.
  const OSErr closeErr = FSCloseFork(fork);
  return err != noErr ? err : closeErr;
}

OSErr UsReadImportFile(const FSRef& ref, std::vector<UInt8>* bytes) {
  SInt16 fork = 0;
  OSErr err = FSOpenFork(ref, fsRdPerm, &fork);
  if (err != noErr) return err;
  SInt64 size = 0;
  err = FSGetForkSize(fork, &size);
  // 'PAQ7' holds at most two tables of 32,767 users and groups.
  if (err == noErr && size > (SInt64(1) << 26)) err = paramErr;
  // The limit of 2 to the 26th, or 67,108,864 bytes, also keeps the cast of the size to SInt32
  // below exact.
  if (err == noErr) {
    bytes->resize(size_t(size));
    SInt32 read = 0;
    // An empty file skips the read and succeeds with no bytes; what they mean is left to the
    // loading. A read that comes back short is an error, so a partial file is not imported.
    if (size > 0) err = FSReadFork(fork, fsFromStart, 0, SInt32(size), bytes->data(), &read);
    if (err == noErr && read != size) err = eofErr;
  }
  const OSErr closeErr = FSCloseFork(fork);
  return err != noErr ? err : closeErr;
}

}  // namespace

// Compares the whole 16-byte field, length byte included, so the caller must pass a full field and
// not just a string.
bool IsPasswordPlaceholder(const UInt8* passwordField) {
  return std::memcmp(passwordField, kClientPasswordPlaceholder, UskPasswordFieldSize) == 0;
}

// The second table is saved even when the first fails. The main table's error is returned in
// preference.
OSErr SaveUsersAndGroups() {
  const UsersAndGroupsState& state = UsersAndGroups();
  const OSErr mainErr = UsSaveOne(0, state.main);
  const OSErr secondErr = UsSaveOne(1, state.second);
  return mainErr != noErr ? mainErr : secondErr;
}

// The caller owns the returned handle, which is not tied to any resource; null means that memory
// ran out.
Handle StoredUsersContent(const UserGroupTable& table) {
  Handle h = NewHandle(0);
  if (h == nullptr) return nullptr;
  if (UsRebuildStoredStream(h, table) != noErr) {
    DisposeHandle(h);
    return nullptr;
  }
  ScrambleBytes(*h, SInt32(GetHandleSize(h)), UsersResourceScrambleKey());
  return h;
}

// Unlike the stored content, this stream is not scrambled, and numbers go through the buffer's
// templates. Once an error is set, the loops stop before the next record.
OSErr WriteUsersAndGroupsStream(HandleBuffer* buffer, const UserGroupTable& table) {
  IgnoreError(PutBufferShort(buffer, kUsersStreamTag), "the buffer's error is sticky");
  IgnoreError(PutBufferShort(buffer, table.UserCount()), "the buffer's error is sticky");
  IgnoreError(PutBufferShort(buffer, table.GroupCount()), "the buffer's error is sticky");
  for (Handle user : table.users) {
    if (buffer->error != noErr) return buffer->error;
    UInt8 record[kUserRecordSize];
    std::memcpy(record, *user, kUserRecordSize);
    // The password is replaced in a local copy, so the list keeps the real one and the buffer does
    // not receive it.
    std::memcpy(record + kUserPasswordOffset, kClientPasswordPlaceholder, UskPasswordFieldSize);
    // Bytes behind the method name are cleared so that leftovers are not sent: a 7-character name
    // clears bytes 8 to 31. The length is limited to 31, so a length byte of 255 clears nothing
    // instead of running past the field.
    UInt8* method = record + kUserMethodOffset;
    std::memset(
        method + 1 + std::min<SInt32>(method[0], UskMethodFieldSize - 1), 0,
        size_t(UskMethodFieldSize - 1 - std::min<SInt32>(method[0], UskMethodFieldSize - 1)));
    IgnoreError(PutBufferSwapped(buffer, record, kUserRecordSize, kUserRecordTemplate),
                "the buffer's error is sticky");
  }
  for (Handle group : table.groups) {
    if (buffer->error != noErr) return buffer->error;
    const SInt16 members = GroupMemberCount(group);
    IgnoreError(PutBufferShort(buffer, members), "the buffer's error is sticky");
    IgnoreError(PutBufferSwapped(buffer, *group, kGroupRecordHeadSize + 2 * SInt32(members),
                                 kGroupRecordTemplate),
                "the buffer's error is sticky");
  }
  return buffer->error;
}

OSErr ClientUsersResourceBytes(SInt16 id, Handle* out) {
  *out = nullptr;
  if (!CurrentUserIsAdmin()) return kErrAccessRefused;
  Handle stored = GetPseudoResource(UskUsersResType, id, false);
  if (stored == nullptr) return PseudoResError() != noErr ? PseudoResError() : OSErr(resNotFound);
  const SInt32 length = SInt32(GetHandleSize(stored));
  // The work is done on a copy, because the stored resource must keep its passwords and its
  // scrambling.
  Handle copy = NewHandle(length);
  if (copy == nullptr) return memFullErr;
  std::memcpy(*copy, *stored, size_t(length));
  UnscrambleUsersContent(*copy, length);
  const OSErr err = UsForEachStoredUser(UsBytes(copy), length, [](UInt8* record) {
    std::memcpy(record + kUserPasswordOffset, kClientPasswordPlaceholder, UskPasswordFieldSize);
  });
  // If the records do not fit, nothing is handed out and *out stays null, since passwords may
  // still be in the copy.
  if (err != noErr) {
    DisposeHandle(copy);
    return err;
  }
  // StoreClientUsersBytes takes this off by running the same function with the same key, so both
  // sides must change together.
  ScrambleBytes(*copy, length, UsersResourceScrambleKey());
  *out = copy;
  return noErr;
}

OSErr StoreClientUsersBytes(SInt16 id, const void* bytes, SInt32 length) {
  if (!CurrentUserIsAdmin()) return kErrAccessRefused;
  if (length < 0) return kErrDamagedUsersStream;
  // A copy is unscrambled, which leaves the caller's bytes as they came.
  std::vector<UInt8> plain(static_cast<const UInt8*>(bytes),
                           static_cast<const UInt8*>(bytes) + length);
  ScrambleBytes(plain.data(), length, UsersResourceScrambleKey());
  UserGroupTable incoming;
  if (const OSErr err = ReadUsersAndGroupsBytes(plain.data(), length, false, &incoming);
      err != noErr)
    return err;
  const UserGroupTable& stored = UsTableOf(id);
  // Passwords are matched by position, not by name. With three stored users, a placeholder in the
  // fourth record has nothing to stand for, and the whole change is refused before the lists are
  // touched.
  for (size_t i = 0; i < incoming.users.size(); ++i) {
    UInt8* password = UsBytes(incoming.users[i]) + kUserPasswordOffset;
    if (!IsPasswordPlaceholder(password)) continue;
    if (i >= stored.users.size()) {
      FreeUserGroupTable(&incoming);
      return -1;
    }
    std::memcpy(password, UsBytes(stored.users[i]) + kUserPasswordOffset, UskPasswordFieldSize);
  }
  UserGroupTable main, second;
  const UsersAndGroupsState& state = UsersAndGroups();
  // Both tables are replaced together, so the one that was not sent is copied from the lists
  // first: for id 0 that is the second table.
  const OSErr copyErr =
      CopyUserGroupTable(id == 0 ? state.second : state.main, id == 0 ? &second : &main);
  if (copyErr != noErr) {
    FreeUserGroupTable(&incoming);
    return copyErr;
  }
  (id == 0 ? main : second) = std::move(incoming);
  ReplaceUsersAndGroups(&main, &second, true);
  return SaveUsersAndGroups();
}

OSErr StoreUserRecordFor(SInt16 requester, bool requesterIsAdmin, SInt16 target,
                         const UInt8* record) {
  // Without administrator rights a requester can change just the record with their own number, and
  // cannot add users.
  const bool adding = target == UskNewMainUser || target == UskNewSecondUser;
  if (!requesterIsAdmin && (adding || target != requester)) return kErrAccessRefused;
  const bool placeholder = IsPasswordPlaceholder(record + kUserPasswordOffset);
  // Log-in finds a user by name: a second live user of the same name could
  // never log in. The name is read within its field whatever its length
  // byte says.
  Str255 name;
  name[0] = UInt8(std::min<SInt32>(record[kUserNameOffset], kUserNameMax));
  std::memcpy(name + 1, record + kUserNameOffset + 1, name[0]);
  if (adding) {
    // A new user has no earlier password that the placeholder could stand for.
    if (placeholder) return -1;
    // No user has number 0 in the lists: every live user is compared.
    if (!IsUserNameFree(name, 0)) return kErrUserNameTaken;
    Handle user = NewHandle(kUserRecordSize);
    if (user == nullptr) return memFullErr;
    std::memcpy(*user, record, kUserRecordSize);
    ClampUserRecordTexts(reinterpret_cast<UInt8*>(*user));
    UserGroupTable& table =
        target == UskNewMainUser ? UsersAndGroups().main : UsersAndGroups().second;
    table.users.push_back(user);
    ++UsersAndGroups().changeStamp;
    return SaveUsersAndGroups();
  }
  UserGroupTable* table = nullptr;
  size_t index = 0;
  if (!UsLocateUser(target, &table, &index)) return kErrNoSuchUser;
  UInt8* stored = UsBytes(table->users[index]);
  // Only a new name is checked, so that users who came to share a name
  // before (lists sent whole, older structures) can still be changed.
  const bool renamed = std::memcmp(stored + kUserNameOffset, name, size_t(name[0]) + 1) != 0;
  if (renamed && !IsUserNameFree(name, target)) return kErrUserNameTaken;
  // The old password has to be saved before the whole record is overwritten, or there would be
  // nothing to put back for a placeholder.
  UInt8 keptPassword[UskPasswordFieldSize];
  std::memcpy(keptPassword, stored + kUserPasswordOffset, UskPasswordFieldSize);
  std::memcpy(stored, record, kUserRecordSize);
  if (placeholder) std::memcpy(stored + kUserPasswordOffset, keptPassword, UskPasswordFieldSize);
  // Runs after the copy because the record brings its own length bytes, which may be larger than
  // their fields.
  ClampUserRecordTexts(stored);
  ++UsersAndGroups().changeStamp;
  return SaveUsersAndGroups();
}

OSErr StoreClientUserRecord(SInt16 target, const UInt8* record) {
  return StoreUserRecordFor(GetCurrentUserID(), CurrentUserIsAdmin(), target, record);
}

OSErr ExportUsersAndGroups(Handle blob) {
  FSRef file;
  // The file is chosen before anything is saved, so cancelling leaves the structure untouched.
  // With a blob no dialog appears.
  if (blob == nullptr) {
    const std::unique_ptr<VFileDialogFilter> set = UsExportFilter();
    const std::unique_ptr<VFile> chosen(PutFileDialog(nullptr, set.get()));
    if (!chosen) return userCanceledErr;
    std::string posix;
    if (!chosen->GetPosixPath(&posix)) return fnfErr;
    file.posixPath = posix;
  }
  // Saving first brings the stored resource into line with the lists, because the export copies
  // that resource as it is, still scrambled.
  OSErr err = SaveUsersAndGroups();
  if (err != noErr) return err;
  Handle stored = GetPseudoResource(UskUsersResType, 1, false);
  if (stored == nullptr) return PseudoResError() != noErr ? PseudoResError() : OSErr(resNotFound);
  // The content is used through a bare pointer while other calls allocate memory, so the block
  // must neither move nor be purged.
  LockPseudoResource(stored);
  MakePseudoResourceNonPurgeable(stored);
  const SInt32 length = SInt32(GetHandleSize(stored));
  if (blob != nullptr) {
    SetHandleSize(blob, length);
    err = MemError();
    if (err == noErr) std::memcpy(*blob, *stored, size_t(length));
  } else {
    err = UsWriteExportFile(file, UsBytes(stored), length);
    if (err != noErr) UsShowFileError(kUsersExportFailedMessage, err);
  }
  UnlockPseudoResource(stored);
  const OSErr saveErr = SaveUsersAndGroups();
  MakePseudoResourcePurgeable(stored);
  return err != noErr ? err : saveErr;
}

void RemoveMembersBeyondSecondTable(UserGroupTable* main, SInt16 secondUsers, SInt16 secondGroups) {
  for (Handle group : main->groups) {
    SInt16 count = GroupMemberCount(group);
    // Goes from the last member to the first, so closing a gap moves just members that were
    // already examined.
    for (SInt16 i = SInt16(count - 1); i >= 0; --i) {
      const SInt32 member = GroupMember(group, i);
      // Users of the second table lie between the two bases and its groups below the lower one.
      // With two second users and a base of -10, member -13 gives position 3 and is removed.
      // Members of the main table fall in neither range and stay.
      const bool secondUser = member <= kSecondTableUserBase - 1 && member > -kGroupNumberBase;
      const bool secondGroup = member <= -(kGroupNumberBase + 1);
      const bool beyond = (secondUser && kSecondTableUserBase - member > secondUsers) ||
                          (secondGroup && -member - kGroupNumberBase > secondGroups);
      if (!beyond) continue;
      UInt8* members = UsBytes(group) + kGroupMembersOffset;
      // Closes the gap: with three members and i = 1, the one member behind moves down by 2 bytes.
      // The count and the handle size shrink with it, so they keep agreeing.
      std::memmove(members + 2 * i, members + 2 * (i + 1), size_t(2 * (count - 1 - i)));
      --count;
      platform::WriteBE16(UsBytes(group) + kGroupCountOffset, UInt16(count));
      SetHandleSize(group, kGroupRecordHeadSize + 2 * Size(count));
    }
  }
}

OSErr ImportUsersAndGroups(Handle blob) {
  std::vector<UInt8> bytes;
  if (blob != nullptr) {
    // The bytes are copied because the new resource needs a handle of its own and the blob stays
    // with the caller.
    bytes.assign(UsBytes(blob), UsBytes(blob) + GetHandleSize(blob));
  } else {
    const std::unique_ptr<VFileDialogFilter> set = UsExportFilter();
    const std::unique_ptr<VFile> chosen(GetFileDialog(set.get(), nullptr));
    if (!chosen) return userCanceledErr;
    std::string posix;
    OSErr err = chosen->GetPosixPath(&posix) ? OSErr(noErr) : OSErr(fnfErr);
    if (err == noErr) err = UsReadImportFile(FSRef{posix}, &bytes);
    if (err != noErr) {
      UsShowFileError(kUsersImportFailedMessage, err);
      return err;
    }
  }
  Handle data = NewHandle(Size(bytes.size()));
  if (data == nullptr) {
    UsShowFileError(kUsersImportFailedMessage, memFullErr);
    return memFullErr;
  }
  if (!bytes.empty()) std::memcpy(*data, bytes.data(), bytes.size());
  // The previous second table has to go first, so that the imported one can take id 1.
  RemovePseudoResourceById(UskUsersResType, 1, false);
  AddPseudoResource(data, UskUsersResType, 1);
  if (const OSErr err = PseudoResError(); err != noErr) {
    DisposeHandle(data);
    return err;
  }
  OSErr err = SaveStructureObject(data, false);
  // Content that does not read keeps the lists in memory (the load shows
  // message 7), and saving below writes them back over it.
  const bool abortMark = OpeningAbortMark();
  const OSErr loadErr = LoadUsersAndGroups();
  OpeningAbortMark() = abortMark;
  UsersAndGroupsState& state = UsersAndGroups();
  // The lists in memory count as good again, whether they are the new ones or those kept after a
  // failed load.
  state.unreadable = false;
  // Tokens rebuild their memberships from the new lists.
  ++state.changeStamp;
  // Main groups may name users or groups that the previous second table had and the new one lacks.
  // They are removed before saving, so the stored groups no longer contain them.
  RemoveMembersBeyondSecondTable(&state.main, state.second.UserCount(), state.second.GroupCount());
  const OSErr saveErr = SaveUsersAndGroups();
  const OSErr touchErr = TouchStructurePrefsResource();
  // All steps have run by now, and the result is the first error in their order: saving the
  // import, loading, saving the lists, then the preferences.
  if (err == noErr) err = loadErr;
  if (err == noErr) err = saveErr;
  if (err == noErr) err = touchErr;
  return err;
}
