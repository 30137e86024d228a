// The lists, the stream reader and the program-wide questions about users.
//
// Every count read from a stream is checked against the bytes that remain
// before anything is allocated: a stream comes from the structure file or,
// through the client requests, from the network.
#include "engine/structure/UsersAndGroups.h"

#include <algorithm>
#include <cstring>

#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/EngineErrorHooks.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/structure/PasswordPlugin.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureKeys.h"
#include "engine/structure/TableStructureLoading.h"
#include "framework/system/PStrings.h"
#include "framework/system/SortOrder.h"
#include "framework/system/StringLists.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace {

constexpr ResType UgkUsersResType = 'PAQ7';
constexpr ResType UgkStructurePrefsType = 'PRQ7';
constexpr SInt16 UgkUnreadableUsersMessage = 7;

// The pointer holds only while the handle does not move, so callers take it after their
// allocations and do not keep it past the next one. The handle must not be null.
UInt8* UgRecordBytes(Handle h) { return reinterpret_cast<UInt8*>(*h); }

// 'PRQ7' 0's version byte, or -1 when the preferences are missing. Read
// from the file (and released again) only when mayRead and not yet loaded.
SInt16 UgStructureVersionByte(bool mayRead = true) {
  Handle prefs = GetLoadedPseudoResource(UgkStructurePrefsType, 0);
  // Remembers whether this call did the loading, so that preferences that were already loaded stay
  // loaded afterwards.
  const bool loadedHere = prefs == nullptr && mayRead;
  if (loadedHere) prefs = GetPseudoResource(UgkStructurePrefsType, 0, false);
  if (prefs == nullptr) return -1;
  const SInt16 version = StructureVersionOf(prefs);
  if (loadedHere) ReleasePseudoResource(prefs);
  return version;
}

// Two functions without parameters, because ScrambleUsersContent takes the version reader as a
// function and a default argument is not part of a function's type.
SInt16 UgStructureVersionRead() { return UgStructureVersionByte(true); }
SInt16 UgStructureVersionLoaded() { return UgStructureVersionByte(false); }

// Clearing the list after disposing its handles makes a second call on the same list harmless. The
// error paths rely on this when they free tables that may already be empty.
void UgFreeHandles(std::vector<Handle>* list) {
  for (Handle h : *list) DisposeHandle(h);
  list->clear();
}

// Copies a length-prefixed text into a field of fieldSize bytes, cut to
// fieldSize - 1 characters; the rest of the field is cleared.
void UgPutFieldText(UInt8* field, SInt32 fieldSize, const UInt8* text) {
  // The field is cleared before the text is read, so text must not point into field. A
  // 40-character name for a 32-byte field gives min(40, 31) = 31, and the length byte plus 31
  // characters fill the field exactly.
  std::memset(field, 0, size_t(fieldSize));
  const SInt32 length = std::min<SInt32>(text[0], fieldSize - 1);
  field[0] = UInt8(length);
  std::memcpy(field + 1, text + 1, size_t(length));
}

// Counts that promise more than the stream holds end the read as a read past
// the end would, before anything is allocated for them.
OSErr UgPastEnd(HandleBuffer* buffer) {
  // The error is also left in the buffer, so its own state agrees with the code returned to the
  // caller.
  buffer->error = kHandleBufferReadPastEnd;
  return buffer->error;
}

// A length byte beyond its field would lead every reader of the name,
// password or method past the record.
void UgClampFieldLength(UInt8* field, SInt32 max) {
  if (field[0] > max) field[0] = UInt8(max);
}

// Appends count records in the current layout, whichever form the stream has. The count must not
// be negative, which ReadUsersAndGroupsStream checks first. On an error the records read so far
// stay in out for that caller to free.
OSErr UgReadUsersOf(HandleBuffer* buffer, SInt32 count, bool oldForm, UserGroupTable* out) {
  const SInt32 recordSize = oldForm ? kOldUserRecordSize : kUserRecordSize;
  // The product is taken in 64 bits so that it cannot wrap before the comparison. Three users of
  // the current form need 3 x 112 = 336 remaining bytes, three of the older form 3 x 96 = 288.
  if (SInt64(count) * recordSize > SInt64(buffer->length) - buffer->position)
    return UgPastEnd(buffer);
  out->users.reserve(size_t(count));
  for (SInt32 i = 0; i < count; ++i) {
    Handle user = NewHandleClear(kUserRecordSize);
    if (user == nullptr) return memFullErr;
    // The handle joins the list before it is filled, so a failed read below leaves it where the
    // caller's clean-up finds it.
    out->users.push_back(user);
    if (!oldForm) {
      OSErr err = GetBufferSwapped(buffer, *user, kUserRecordSize, kUserRecordTemplate);
      if (err != noErr) return err;
      ClampUserRecordTexts(UgRecordBytes(user));
      continue;
    }
    UInt8 old[kOldUserRecordSize];
    OSErr err = GetBufferSwapped(buffer, old, kOldUserRecordSize, kOldUserRecordTemplate);
    if (err != noErr) return err;
    UInt8* record = UgRecordBytes(user);
    std::memcpy(record, old, kUserMethodOffset);  // state, name, password
    // The method field grows from 16 to 32 bytes, which is why the 28 tail bytes move from 68 to
    // 84. The copy reads at most 32 bytes from offset 52, ending at 84 and so still inside the
    // 96-byte record.
    UgPutFieldText(record + kUserMethodOffset, 32, old + kOldUserMethodOffset);
    // An old length byte above 15 claims more than its 16-byte field held. With 20, the line above
    // also took five bytes of the tail as characters; setting the length to 15 keeps them out of
    // the name.
    if (old[kOldUserMethodOffset] > 15) record[kUserMethodOffset] = 15;
    std::memcpy(record + kUserFirstRectOffset, old + kOldUserTailOffset, kUserTailSize);
    ClampUserRecordTexts(record);
  }
  return noErr;
}

// Reads the groups that follow the users, each a member count and then a record of variable size.
// Like the user reader, it needs a count that is not negative and leaves partial results to the
// caller.
OSErr UgReadGroupsOf(HandleBuffer* buffer, SInt32 count, UserGroupTable* out) {
  // Each group takes at least its prefix and its head.
  if (SInt64(count) * (2 + kGroupRecordHeadSize) > SInt64(buffer->length) - buffer->position)
    return UgPastEnd(buffer);
  out->groups.reserve(size_t(count));
  for (SInt32 i = 0; i < count; ++i) {
    OSErr err = noErr;
    const SInt16 members = GetBufferShort(buffer, &err);
    if (err != noErr) return err;
    // Computed in 64 bits before the sign check, which is harmless because nothing uses the size
    // until a negative count has been refused. Three members give 36 + 6 = 42 bytes.
    const SInt64 size = kGroupRecordHeadSize + 2 * SInt64(members);
    if (members < 0) return kErrDamagedUsersStream;
    if (size > SInt64(buffer->length) - buffer->position) return UgPastEnd(buffer);
    // The handle need not be cleared, since a successful read fills all of it and a failed one
    // ends with the record being freed.
    Handle group = NewHandle(Size(size));
    if (group == nullptr) return memFullErr;
    out->groups.push_back(group);
    err = GetBufferSwapped(buffer, *group, SInt32(size), kGroupRecordTemplate);
    if (err != noErr) return err;
    // The membership walk and the import clean-up trust the record's own
    // count: a record that disagrees with its prefix would lead them past
    // its end.
    if (GroupMemberCount(group) != members) return kErrDamagedUsersStream;
    UgClampFieldLength(UgRecordBytes(group) + kGroupNameOffset, kUserNameMax);
  }
  return noErr;
}

OSErr UgLoadOneTable(SInt16 id, UserGroupTable* out) {
  Handle stored = GetPseudoResource(UgkUsersResType, id, false);
  // Fetched directly after the resource call, before another resource call could replace the
  // error.
  const OSErr resErr = PseudoResError();
  if (stored == nullptr) return resErr != noErr ? resErr : OSErr(resNotFound);
  const SInt32 length = SInt32(GetHandleSize(stored));
  // Unscrambling works in place, so it is done on a copy and the loaded resource keeps its
  // scrambled content.
  std::vector<UInt8> copy(UgRecordBytes(stored), UgRecordBytes(stored) + length);
  // Structures of format 9 come from a converter that reads a 0-byte
  // 'PAQ7' as an empty list.
  if (length == 0 && UgStructureVersionByte() == kStructureVersionWithOlderUsersKey) return noErr;
  UnscrambleUsersContent(copy.data(), length);
  return ReadUsersAndGroupsBytes(copy.data(), length, false, out);
}

// Names compare by the database's sort order (case and marks folded) but
// without the wildcard of text comparisons: a typed "@" names nobody.
bool UgSameName(const UInt8* a, const UInt8* b) {
  return CompareTextKeys(a + 1, b + 1, a[0], b[0]) == kCompareEqual;
}

// Walks one table in list order and derives each user's number from its place. On a match the
// number goes to found, if given; without one, found is left untouched. An ignoreNumber of 0
// leaves nobody out, because neither table hands out 0.
bool UgNameTaken(const UserGroupTable& table, SInt16 firstNumber, SInt16 step,
                 ConstStr255Param name, SInt16 ignoreNumber, SInt16* found) {
  SInt16 number = firstNumber;
  for (Handle user : table.users) {
    if (number != ignoreNumber && !UserIsDeleted(user) && UgSameName(UserName(user), name)) {
      if (found) *found = number;
      return true;
    }
    // The number advances past deleted users too, as they keep their place. With a start of -11
    // and a step of -1, the third entry is -13 whether or not the second is deleted.
    number = SInt16(number + step);
  }
  return false;
}

}  // namespace

UsersAndGroupsState& UsersAndGroups() {
  static UsersAndGroupsState state;
  return state;
}

void FreeUserGroupTable(UserGroupTable* table) {
  UgFreeHandles(&table->users);
  UgFreeHandles(&table->groups);
}

OSErr CopyUserGroupTable(const UserGroupTable& from, UserGroupTable* out) {
  // The target is emptied first, so out must not be the same table as from.
  FreeUserGroupTable(out);
  auto copyList = [](const std::vector<Handle>& source, std::vector<Handle>* dest) {
    for (Handle h : source) {
      Handle copy = h;
      // HandToHand overwrites the variable it is given with the new handle. Passing a local
      // variable keeps the source list's handle as it was.
      if (HandToHand(&copy) != noErr) return false;
      dest->push_back(copy);
    }
    return true;
  };
  if (copyList(from.users, &out->users) && copyList(from.groups, &out->groups)) return noErr;
  FreeUserGroupTable(out);
  return memFullErr;
}

void ResetUsersAndGroups() {
  // The records must be freed before the state is overwritten: the vectors hold plain handles, and
  // assigning over them would lose the records without disposing of them.
  FreeUserGroupTable(&UsersAndGroups().main);
  FreeUserGroupTable(&UsersAndGroups().second);
  UsersAndGroups() = UsersAndGroupsState{};
  ResetOldStructureRule();
}

// Takes over the records of both tables and leaves the caller's tables empty, so freeing them
// later cannot dispose of a record twice. The arguments must not be the program-wide tables
// themselves, which are freed first.
void ReplaceUsersAndGroups(UserGroupTable* main, UserGroupTable* second, bool stampChange) {
  UsersAndGroupsState& state = UsersAndGroups();
  FreeUserGroupTable(&state.main);
  FreeUserGroupTable(&state.second);
  state.main = std::move(*main);
  state.second = std::move(*second);
  // A moved-from vector has no guaranteed content, so the lists are emptied explicitly.
  main->users.clear();
  main->groups.clear();
  second->users.clear();
  second->groups.clear();
  if (stampChange) ++state.changeStamp;
}

SInt32 UserState(Handle user) {
  return SInt32(platform::ReadBE32(UgRecordBytes(user) + kUserStateOffset));
}
bool UserIsDeleted(Handle user) { return UserState(user) == kDeletedUserState; }
void ClampUserRecordTexts(UInt8* record) {
  UgClampFieldLength(record + kUserNameOffset, kUserNameMax);
  UgClampFieldLength(record + kUserPasswordOffset, kUserPasswordMax);
  UgClampFieldLength(record + kUserMethodOffset, kUserNameMax);
}

const UInt8* UserName(Handle user) { return UgRecordBytes(user) + kUserNameOffset; }
const UInt8* UserPassword(Handle user) { return UgRecordBytes(user) + kUserPasswordOffset; }
const UInt8* UserMethodName(Handle user) { return UgRecordBytes(user) + kUserMethodOffset; }
SInt16 UserLoginCount(Handle user) {
  return SInt16(platform::ReadBE16(UgRecordBytes(user) + kUserLoginCountOffset));
}
SInt32 UserDefaultOwner(Handle user) {
  return SInt32(platform::ReadBE32(UgRecordBytes(user) + kUserDefaultOwnerOffset));
}
const UInt8* GroupName(Handle group) { return UgRecordBytes(group) + kGroupNameOffset; }
SInt16 GroupMemberCount(Handle group) {
  return SInt16(platform::ReadBE16(UgRecordBytes(group) + kGroupCountOffset));
}
SInt16 GroupOwner(Handle group) {
  return SInt16(platform::ReadBE16(UgRecordBytes(group) + kGroupOwnerOffset));
}
// The index is not checked here: it must be at least 0 and below GroupMemberCount, or the read
// leaves the record.
SInt16 GroupMember(Handle group, SInt16 index) {
  return SInt16(platform::ReadBE16(UgRecordBytes(group) + kGroupMembersOffset + 2 * index));
}

Handle NewUserRecord(ConstStr255Param name) {
  // The cleared record already gives a state of 0, which is not the deleted state, and a password
  // of length 0.
  Handle user = NewHandleClear(kUserRecordSize);
  if (user == nullptr) return nullptr;
  UInt8* record = UgRecordBytes(user);
  UgPutFieldText(record + kUserNameOffset, 32, name);
  // Sixteen 0xFF bytes read as -1 in each coordinate whatever the byte order, so no big-endian
  // write is needed.
  std::memset(record + kUserFirstRectOffset, 0xFF, 16);
  return user;
}

Handle NewGroupRecord(ConstStr255Param name, SInt16 owner) {
  // The member count is 0 from the clearing, which matches a record that consists of the head
  // alone.
  Handle group = NewHandleClear(kGroupRecordHeadSize);
  if (group == nullptr) return nullptr;
  UgPutFieldText(UgRecordBytes(group) + kGroupNameOffset, 32, name);
  platform::WriteBE16(UgRecordBytes(group) + kGroupOwnerOffset, UInt16(owner));
  return group;
}

// Reads the counts, then the users, then the groups. Each step runs only while err is still noErr,
// so the first error is the one returned.
OSErr ReadUsersAndGroupsStream(HandleBuffer* buffer, UserGroupTable* out) {
  FreeUserGroupTable(out);
  OSErr err = noErr;
  SInt16 users = GetBufferShort(buffer, &err);
  // The tag 0xA0A0 is negative as a signed 16-bit number, so it cannot be mistaken for a valid
  // user count of the older form. When the tag is present, the count is the next int16.
  const bool oldForm = users != kUsersStreamTag;
  if (err == noErr && !oldForm) users = GetBufferShort(buffer, &err);
  const SInt16 groups = err == noErr ? GetBufferShort(buffer, &err) : 0;
  // This must come before the two readers, which convert the counts to size_t for their
  // reservations; a negative count would become an enormous one.
  if (err == noErr && (users < 0 || groups < 0)) err = kErrDamagedUsersStream;
  if (err == noErr) err = UgReadUsersOf(buffer, users, oldForm, out);
  if (err == noErr) err = UgReadGroupsOf(buffer, groups, out);
  if (err != noErr) FreeUserGroupTable(out);
  return err;
}

void InstallHandleBufferTemplateReader() {
  HandleBufferHooks& hooks = CurrentHandleBufferHooks();
  // Installing only assigns the same two functions to the shared hooks, so repeated calls change
  // nothing further.
  hooks.swapByTemplate = [](SInt16 n, void* data, SInt32 count) {
    return SwapByTemplate(n, data, 1, nullptr, count);
  };
  hooks.swapToFileOrder = [](SInt16 n, void* data, SInt32 count) {
    return SwapToFileOrder(n, data, 1, nullptr, count);
  };
}

OSErr ReadUsersAndGroupsBytes(const void* bytes, SInt32 length, bool swapped, UserGroupTable* out) {
  Handle h = NewHandle(length);
  if (h == nullptr) return memFullErr;
  // An empty vector may hand over a null pointer, which memcpy must not be given even for zero
  // bytes.
  if (length > 0) std::memcpy(*h, bytes, size_t(length));
  HandleBuffer buffer;
  AttachHandleBuffer(&buffer, swapped ? 1 : 0, h);
  const OSErr err = ReadUsersAndGroupsStream(&buffer, out);
  DisposeHandleBuffer(&buffer);
  return err;
}

void UnscrambleUsersContent(void* bytes, SInt32 length) {
  ScrambleUsersContent(bytes, length, UgStructureVersionRead, true);
}

// The reader passed here answers -1 when the preferences are not loaded, instead of starting a
// second resource read inside the first.
void ScrambleUsersContentInPlace(void* bytes, SInt32 length) {
  ScrambleUsersContent(bytes, length, UgStructureVersionLoaded, false);
}

OSErr LoadUsersAndGroups() {
  // Both tables are read into local lists first, so a failure in the second cannot leave a new
  // main table beside an old second one.
  UserGroupTable main, second;
  OSErr err = UgLoadOneTable(0, &main);
  if (err == noErr) err = UgLoadOneTable(1, &second);
  if (err == noErr) {
    // The change stamp stays as it is, because loading is not a replacement made by a client.
    ReplaceUsersAndGroups(&main, &second, false);
    UsersAndGroups().unreadable = false;
    return noErr;
  }
  FreeUserGroupTable(&main);
  FreeUserGroupTable(&second);
  OpeningAbortMark() = true;
  UsersAndGroups().unreadable = true;
  ShowEngineErrorMessage(UgkUnreadableUsersMessage, err);
  return err;
}

Handle GetUserOrGroupRecord(SInt16 userNumber) {
  const UsersAndGroupsState& state = UsersAndGroups();
  if (userNumber >= 1 && userNumber <= state.main.UserCount())
    return state.main.users[size_t(userNumber - 1)];
  // Undoes the numbering of the second table: -12 gives -10 + 12 = 2, the entry at index 1. The
  // numbers 0 and -1 to -10 fall in neither range and end in null.
  const SInt32 position = kSecondTableUserBase - SInt32(userNumber);
  if (position >= 1 && position <= state.second.UserCount())
    return state.second.users[size_t(position - 1)];
  return nullptr;
}

Handle GetUserOrGroupRecordHigh(SInt16 groupNumber) {
  const UsersAndGroupsState& state = UsersAndGroups();
  // Main group 15003 gives 3, the entry at index 2; second-table group -15002 gives -15000 + 15002
  // = 2, the entry at index 1. The differences are kept in 32 bits because 32767 yields -47767 in
  // the second form, below the 16-bit range.
  const SInt32 main = SInt32(groupNumber) - kGroupNumberBase;
  if (main >= 1 && main <= state.main.GroupCount()) return state.main.groups[size_t(main - 1)];
  const SInt32 second = -kGroupNumberBase - SInt32(groupNumber);
  if (second >= 1 && second <= state.second.GroupCount())
    return state.second.groups[size_t(second - 1)];
  return nullptr;
}

bool IsUserOrGroupDeleted(SInt16 userNumber) {
  // With a plug-in loaded the two lists are not consulted at all, so a number missing from them
  // does not count as deleted.
  if (PasswordPluginLoaded()) return false;
  Handle user = GetUserOrGroupRecord(userNumber);
  return user == nullptr || UserIsDeleted(user);
}

bool FindUserByName(ConstStr255Param name, SInt16* number) {
  const UsersAndGroupsState& state = UsersAndGroups();
  SInt16 found = -1;
  // The second table is searched only when the main one has no match, so a name in both gives the
  // main table's number.
  const bool ok = UgNameTaken(state.main, 1, 1, name, 0, &found) ||
                  UgNameTaken(state.second, kSecondTableUserBase - 1, -1, name, 0, &found);
  if (number) *number = ok ? found : SInt16(-1);
  return ok;
}

// Passing a user's own number lets that user keep its name during a change, while 0 checks against
// every live user. Names of deleted users count as free.
bool IsUserNameFree(ConstStr255Param name, SInt16 ignoreNumber) {
  const UsersAndGroupsState& state = UsersAndGroups();
  return !UgNameTaken(state.main, 1, 1, name, ignoreNumber, nullptr) &&
         !UgNameTaken(state.second, kSecondTableUserBase - 1, -1, name, ignoreNumber, nullptr);
}

bool CheckUserPassword(SInt16 userNumber, ConstStr255Param password, bool alreadyScrambled) {
  Handle user = GetUserOrGroupRecord(userNumber);
  if (user == nullptr || UserIsDeleted(user)) return false;
  Str255 typed;
  // Works on a copy, as cutting and scrambling would otherwise change the caller's text. The
  // longest case, 255 characters and the length byte, fills the 256 bytes of a Str255.
  std::memcpy(typed, password, size_t(password[0]) + 1);
  TruncatePString(typed, kUserPasswordMax);
  // The cut comes first so that only the characters that count are scrambled; the length byte
  // stays plain. The stored password is compared in its scrambled form and is never unscrambled
  // here.
  if (!alreadyScrambled) ScrambleBytes(typed + 1, typed[0], PasswordScrambleKey());
  return ComparePStringsBinary(typed, UserPassword(user)) == 0;
}

bool GetDesignAccessGroup(SInt32* group) {
  Handle prefs = GetLoadedPseudoResource(UgkStructurePrefsType, 0);
  // The access group takes the four bytes from 48, so preferences shorter than 52 bytes are
  // answered like missing ones.
  if (prefs == nullptr || GetHandleSize(prefs) < kDesignAccessGroupOffset + 4) return false;
  *group = SInt32(platform::ReadBE32(UgRecordBytes(prefs) + kDesignAccessGroupOffset));
  return true;
}

bool CurrentUserHasExtraAccess() { return true; }

void ReportAccessDenied() {
  Str255 first, second;
  GetIndStringText(first, 56, 5);
  GetIndStringText(second, 56, 6);
  // The joined text must fit one length byte. With 200 characters in the first text and 100 in the
  // second, min(100, 55) = 55 are added, for 255 in all.
  const SInt32 room = std::min<SInt32>(second[0], 255 - first[0]);
  std::memcpy(first + 1 + first[0], second + 1, size_t(room));
  // The length is raised only after the copy, which uses the old length to find the end of the
  // first text.
  first[0] = UInt8(first[0] + room);
  // Without an installed alert the message is skipped, but the command error is still raised.
  if (auto* show = CurrentUsersAndGroupsServices().showAlert) show(first);
  IgnoreError(RaiseEngineError(kErrAccessRefused), "the command error is the report");
}

void UsersAndGroupsAccessHook(SInt16 changing) { (void)changing; }

void BuildGroupChoiceList(std::vector<std::string>* items) {
  items->clear();
  Str255 text;
  GetIndStringText(text, kUsersStrList, kEverybodyGroupItem);
  items->emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
  auto add = [&](const UInt8* name) {
    items->emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
  };
  if (PasswordPluginLoaded()) {
    const PasswordPluginHooks& plugin = CurrentPasswordPluginHooks();
    const SInt16 count = plugin.entryCount ? plugin.entryCount() : 0;
    for (SInt16 i = 1; i <= count; ++i) {
      Str255 name = {0};
      SInt16 number = 0;
      // An entry that cannot be read gets an empty name instead of being left out. Dropping it
      // would shift the later positions, and ChoiceToGroupNumber would then read the wrong entry.
      if (plugin.readEntry == nullptr || plugin.readEntry(i, name, &number) != 0) name[0] = 0;
      add(name);
    }
    return;
  }
  for (Handle group : UsersAndGroups().main.groups) add(GroupName(group));
  for (Handle group : UsersAndGroups().second.groups) add(GroupName(group));
}

// Turns a position of BuildGroupChoiceList into an access-group number. With three main and two
// second groups, position 1 gives 0, 4 gives 3, 5 gives 3 - 4 = -1 and 6 gives -2; 7 is past the
// end and gives 0, everybody.
SInt16 ChoiceToGroupNumber(SInt16 position) {
  if (position <= 1) return 0;
  if (PasswordPluginLoaded()) {
    const PasswordPluginHooks& plugin = CurrentPasswordPluginHooks();
    Str255 name = {0};
    SInt16 number = 0;
    // Plug-in entries count from 1 and the first position is the everybody item, so position 2
    // reads entry 1.
    if (plugin.readEntry == nullptr || plugin.readEntry(SInt16(position - 1), name, &number) != 0)
      return 0;
    return number;
  }
  const SInt32 mainCount = UsersAndGroups().main.GroupCount();
  const SInt32 index = position - 1;
  if (index <= mainCount) return SInt16(index);
  if (index - mainCount <= UsersAndGroups().second.GroupCount()) return SInt16(mainCount - index);
  return 0;
}

// The reverse of ChoiceToGroupNumber: with three main groups, -2 gives 3 + 1 + 2 = 6. A number
// that matches no group gives 1, the everybody item.
SInt16 GroupNumberToChoice(SInt16 accessGroup) {
  if (PasswordPluginLoaded()) {
    const PasswordPluginHooks& plugin = CurrentPasswordPluginHooks();
    const SInt16 count = plugin.entryCount ? plugin.entryCount() : 0;
    for (SInt16 i = 1; i <= count && plugin.readEntry; ++i) {
      Str255 name = {0};
      SInt16 number = 0;
      // The number 0 is kept from matching, so everybody stays at position 1 even if an entry
      // reports 0. When entries share a number, the first one wins.
      if (plugin.readEntry(i, name, &number) == 0 && number == accessGroup && accessGroup != 0)
        return SInt16(i + 1);
    }
    return 1;
  }
  const SInt32 mainCount = UsersAndGroups().main.GroupCount();
  if (accessGroup >= 1 && accessGroup <= mainCount) return SInt16(accessGroup + 1);
  if (accessGroup < 0 && -SInt32(accessGroup) <= UsersAndGroups().second.GroupCount())
    return SInt16(mainCount + 1 - accessGroup);
  return 1;
}

void CollectLiveUsers(std::vector<UserChoice>* users) {
  users->clear();
  auto add = [&](const UserGroupTable& table, SInt16 first, SInt16 step) {
    SInt16 number = first;
    for (Handle user : table.users) {
      if (!UserIsDeleted(user)) {
        const UInt8* name = UserName(user);
        users->push_back({std::string(reinterpret_cast<const char*>(name + 1), name[0]), number});
      }
      // Counted for deleted users as well: with the second of three main users deleted, the list
      // holds numbers 1 and 3.
      number = SInt16(number + step);
    }
  };
  add(UsersAndGroups().main, 1, 1);
  add(UsersAndGroups().second, kSecondTableUserBase - 1, -1);
}

// Fills two parallel lists, where numbers[i] belongs to items[i]. Each step must add to both, or a
// chosen row would yield another user's number.
void BuildUserChoiceList(std::vector<std::string>* items, std::vector<SInt16>* numbers,
                         bool withoutNone) {
  items->clear();
  numbers->clear();
  if (!withoutNone) {
    Str255 text;
    GetIndStringText(text, kUsersStrList, kNoUserItem);
    items->emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
    numbers->push_back(0);
  }
  std::vector<UserChoice> users;
  CollectLiveUsers(&users);
  for (const UserChoice& user : users) {
    items->push_back(user.name);
    numbers->push_back(user.number);
  }
}

// Answers a reference to the one shared object, so a member assigned through it takes effect for
// every later caller.
UsersAndGroupsServices& CurrentUsersAndGroupsServices() {
  static UsersAndGroupsServices services;
  return services;
}

OSErr SaveUsersAndGroupsThroughHook() {
  auto* save = CurrentUsersAndGroupsServices().saveUsersAndGroups;
  return save ? save() : OSErr(noErr);
}
