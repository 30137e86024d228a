/*
 * Carries out the language commands on users, groups, log-in and plug-in access, and fills the
 * hooks through which inline commands ask about the current user. Commands that write a user or
 * group edit copies of the main and second tables, then commit both copies together. An entry's id
 * is computed from its table and position, so positions must stay stable. Most account commands do
 * nothing or give an empty answer while a password plug-in is loaded. Failed password checks feed
 * one shared throttle. RegisterUserCommands binds the routines to their command numbers and must
 * run before they can be dispatched.
 */
#include "language/commands/UserCommands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/structure/DatabaseOpening.h"
#include "engine/structure/PasswordDialog.h"
#include "engine/structure/PasswordPlugin.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/StructureObjects.h"
#include "engine/structure/UsersAndGroups.h"
#include "engine/structure/UsersSaving.h"
#include "framework/system/PStrings.h"
#include "framework/system/SortOrder.h"
#include "language/commands/ArrayPreparation.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/core/InlineCommands.h"
#include "language/core/LangArrays.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/TaskUser.h"

namespace language::commands {

namespace {

// The asterisk given for a password: the stored one stays.
constexpr UInt8 kUserStarMarker = 3;
// A log-in that ends with this code sets OK to 0 but leaves the language error code untouched,
// unlike other failures.
constexpr SInt16 kUserCancelledCode = -128;

// Failed log-ins counted since the last reset, with the tick of the first one. firstTick means
// nothing while failures is 0; CountFailedLogin sets it when the count starts.
struct LoginThrottle {
  SInt32 failures = 0;
  UInt32 firstTick = 0;
};
// The static makes this one counter for the whole program, so failures from commands 289 and 638
// add up whichever process they came from.
LoginThrottle& Throttle() {
  static LoginThrottle throttle;
  return throttle;
}

// While this holds, the built-in lists are not the authority on users, so the commands test it
// before they touch the lists.
bool ExternallyManaged() { return PasswordPluginLoaded(); }

// The pointer is only good until the handle is resized or moved, so take it again after such a
// call.
UInt8* RecordBytes(Handle h) { return reinterpret_cast<UInt8*>(*h); }

SInt16 IdParam(const CommandArgs* args, SInt16 i) { return SInt16(ParamLong(args, i)); }

// The variable parameter i's reference; false when it is none.
bool OutputRef(const CommandArgs* args, SInt16 i, VariableRef* ref) {
  const CommandParam* param = ArgumentParam(*args, i);
  if (param == nullptr || param->kind != kParamVariable) return false;
  *ref = MakeVariableRef(*param);
  return true;
}
// The three Output helpers quietly skip a parameter that is not a variable, so a command can fill
// its outputs without testing each one.
void OutputText(const CommandArgs* args, SInt16 i, ConstStr255Param text) {
  VariableRef ref;
  if (OutputRef(args, i, &ref)) SetVariableRefText(&ref, text);
}
void OutputNumber(const CommandArgs* args, SInt16 i, SInt32 number) {
  VariableRef ref;
  if (OutputRef(args, i, &ref)) SetVariableRefNumber(&ref, number);
}
void OutputDate(const CommandArgs* args, SInt16 i, SInt16 day, SInt16 month, SInt16 year) {
  VariableRef ref;
  if (OutputRef(args, i, &ref)) SetVariableRefDate(&ref, day, month, year);
}

// The limit shortens the text instead of refusing it: a source of length 40 with limit 31 gives
// length 31 and the first 31 bytes.
void CopyPString(StringPtr out, const UInt8* from, SInt32 limit) {
  out[0] = UInt8(std::min<SInt32>(from[0], limit));
  std::memcpy(out + 1, from + 1, out[0]);
}
// A length-prefixed text into a record field of `size` bytes, the rest
// zeroed.
void PutField(UInt8* field, ConstStr255Param text, SInt32 size) {
  // Clearing first keeps the tail of a longer earlier value out of the record.
  std::memset(field, 0, size_t(size));
  // At most `size` bytes are written, the length byte included. With size 4 and a 5-byte text, the
  // length byte and 3 characters are copied, and the next line corrects the length from 5 to 3.
  std::memcpy(field, text, size_t(std::min<SInt32>(text[0], size - 1)) + 1);
  field[0] = UInt8(std::min<SInt32>(text[0], size - 1));
}

// The ids of a table's entries: users 1.. or -11.., groups 15001.. or
// -15001...
SInt16 EntryId(bool second, bool group, size_t index) {
  // Index 2 is position 3: user 3 in the main table, -13 in the second, group 15003 or -15003.
  // UserSlot and GroupSlot do the reverse, so the three must change together.
  const SInt32 position = SInt32(index) + 1;
  if (group) return SInt16(second ? -(kGroupNumberBase + position) : kGroupNumberBase + position);
  return SInt16(second ? kSecondTableUserBase - position : position);
}

// The elements of a numeric array parameter; false when it is none.
bool NumberArrayParam(CommandArgs* args, SInt16 i, std::vector<SInt32>* out) {
  LangValue array;
  // An empty array gives count 0 and the answer true with nothing added, which callers treat
  // differently from a parameter that is no array. Elements are read from 1, so element 0 is left
  // out.
  const SInt32 count = GetNumberArrayArgumentCount(*args, i, &array);
  if (count < 0) return false;
  for (SInt32 k = 1; k <= count; ++k) out->push_back(GetLongintArrayElement(&array, k));
  return true;
}

// Where a user or group id sits in copies of the two tables.
Handle* UserSlot(UserGroupTable* main, UserGroupTable* second, SInt16 id) {
  // Main ids are 1-based positions. For the second table the base is subtracted back out: -13
  // gives k = 3, hence users[2]. Ids between the two ranges, 0 among them, have no slot.
  if (id >= 1 && size_t(id) <= main->users.size()) return &main->users[size_t(id - 1)];
  const SInt32 k = kSecondTableUserBase - id;
  if (id < 0 && k >= 1 && size_t(k) <= second->users.size()) return &second->users[size_t(k - 1)];
  return nullptr;
}
Handle* GroupSlot(UserGroupTable* main, UserGroupTable* second, SInt16 id) {
  // The sign picks the table and the distance from the base the position: -15002 gives k = 2 in
  // the second table. A user id gives k below 1 and so no slot.
  const SInt32 k = id > 0 ? id - kGroupNumberBase : -id - kGroupNumberBase;
  UserGroupTable* table = id > 0 ? main : second;
  if (k >= 1 && size_t(k) <= table->groups.size()) return &table->groups[size_t(k - 1)];
  return nullptr;
}

// Both bounds are exclusive, because positions start at 1: 15001 and -15001 are group ids, 15000
// is not. Taking 32 bits lets array elements be tested before they are narrowed to an id.
bool IsGroupId(SInt32 id) { return id > kGroupNumberBase || id < -kGroupNumberBase; }

// Looks at direct members only; IsMemberOf is the one that follows groups inside groups.
bool GroupHasMember(Handle group, SInt16 member) {
  for (SInt16 i = 0; i < GroupMemberCount(group); ++i)
    if (GroupMember(group, i) == member) return true;
  return false;
}
void SetGroupMembers(Handle group, const std::vector<SInt16>& members) {
  // A record is a fixed head plus 2 bytes a member, so 3 members need the head and 6 bytes. When
  // resizing fails, the old count and members stay as they were.
  SetHandleSize(group, kGroupRecordHeadSize + 2 * Size(members.size()));
  if (MemError() != noErr) return;
  // Taken only after SetHandleSize, which may move the block and leave an earlier pointer
  // dangling.
  UInt8* bytes = RecordBytes(group);
  platform::WriteBE16(bytes + kGroupCountOffset, UInt16(members.size()));
  for (size_t i = 0; i < members.size(); ++i)
    platform::WriteBE16(bytes + kGroupMembersOffset + 2 * i, UInt16(members[i]));
}
// Gives a separate list that can be edited freely and then written back with SetGroupMembers.
std::vector<SInt16> GroupMembers(Handle group) {
  std::vector<SInt16> members;
  for (SInt16 i = 0; i < GroupMemberCount(group); ++i) members.push_back(GroupMember(group, i));
  return members;
}

// Puts the changed copies in place of the lists (the change stamp moves
// once), saves them and writes the structure back.
OSErr CommitUserLists(UserGroupTable* main, UserGroupTable* second) {
  ReplaceUsersAndGroups(main, second, true);
  // The structure is touched even when saving fails. If both steps fail, the error from saving is
  // the one reported.
  const OSErr saved = SaveUsersAndGroups();
  const OSErr touched = TouchStructurePrefsResource();
  return saved != noErr ? saved : touched;
}

// Copies of both lists being changed; what is not committed is freed.
struct UserListsChange {
  UserGroupTable main;
  UserGroupTable second;
  UserListsChange() = default;
  // Two objects holding the same handles would both free them, so copying is ruled out.
  UserListsChange(const UserListsChange&) = delete;
  UserListsChange& operator=(const UserListsChange&) = delete;
  // Runs on each way out, so the early returns in WriteUser and WriteGroup need no cleanup of
  // their own.
  ~UserListsChange() {
    FreeUserGroupTable(&main);
    FreeUserGroupTable(&second);
  }
};

// Copies the lists and finds in the copies the user or group *id names, or
// for -1 (main table) and -2 (second) appends a new one and gives its id.
// -108 when the copies cannot be made, -9979 when the new record cannot.
OSErr BeginUserListsChange(UserListsChange* change, bool group, SInt16* id, Handle* record) {
  const UsersAndGroupsState& state = UsersAndGroups();
  // If the second copy fails, the first is already in *change and is freed by its destructor.
  OSErr err = CopyUserGroupTable(state.main, &change->main);
  if (err == noErr) err = CopyUserGroupTable(state.second, &change->second);
  if (err != noErr) return err;
  // An existing id must have a slot in the copies, since the slot is dereferenced without a test.
  // Callers look the id up before they start. The record given back belongs to the copy, so edits
  // don't show in the live lists until the commit.
  if (*id != -1 && *id != -2) {
    *record = *(group ? GroupSlot(&change->main, &change->second, *id)
                      : UserSlot(&change->main, &change->second, *id));
    return noErr;
  }
  const Str255 none = {0};
  Handle made = group ? NewGroupRecord(none, GetCurrentUserID()) : NewUserRecord(none);
  if (made == nullptr) return kErrUnknownUserOrGroup;
  UserGroupTable& table = *id == -1 ? change->main : change->second;
  std::vector<Handle>& entries = group ? table.groups : table.users;
  // From here the copied table owns the record. Its id follows from the new last position: a user
  // appended to a main table of 4 becomes 5, and in a second table of 4 it becomes -15.
  entries.push_back(made);
  *id = EntryId(*id == -2, group, entries.size() - 1);
  *record = made;
  return noErr;
}

void SleepRunningProcess(SInt32 ticks) {
  shell::DelayProcess(shell::GetCurrentProcessNumber(), ticks);
  shell::YieldProcess();
}

// With no process record the answer is false, so the log-in throttle still applies.
bool ProcessRunsWithoutInterface() {
  const shell::taskuser* process = shell::CurrentProcessRecord();
  return process != nullptr && process->inFormDialog != 0 && process->dialogVariablesOn == 0;
}

// --- Lists.

void ListEntries(CommandArgs* args, bool groups) {
  PreparedArray names;
  PreparedArray ids;
  if (!PrepareArrayParameter(*args, 1, FilledArrayKind::kText, &names)) return;
  if (!PrepareArrayParameter(*args, 2, FilledArrayKind::kNumber, &ids)) {
    // The names array is stored although nothing was added, so a preparation once begun is also
    // finished.
    StorePreparedArray(&names);
    return;
  }
  // With a password plug-in loaded, both arrays are stored without entries.
  if (!ExternallyManaged()) {
    const UsersAndGroupsState& state = UsersAndGroups();
    for (const bool second : {false, true}) {
      const UserGroupTable& table = second ? state.second : state.main;
      const std::vector<Handle>& entries = groups ? table.groups : table.users;
      // Deleted users are not skipped here. Names and ids are appended in pairs, so the same
      // element number in both arrays means the same entry.
      for (size_t i = 0; i < entries.size(); ++i) {
        Str255 name;
        CopyPString(name, groups ? GroupName(entries[i]) : UserName(entries[i]), kUserNameMax);
        AppendPreparedText(&names, name);
        AppendPreparedNumber(&ids, EntryId(second, groups, i));
      }
    }
  }
  StorePreparedArray(&names);
  StorePreparedArray(&ids);
}

void Command609(CommandArgs* args, const CommandConstants&) { ListEntries(args, false); }
void Command610(CommandArgs* args, const CommandConstants&) { ListEntries(args, true); }

// --- Users.

void Command611(CommandArgs* args, const CommandConstants&) {
  if (ExternallyManaged()) return;
  const SInt16 id = IdParam(args, 1);
  PreparedArray groups;
  if (args->count >= 7) (void)PrepareArrayParameter(*args, 7, FilledArrayKind::kNumber, &groups);
  Handle user = GetUserOrGroupRecord(id);
  const Str255 empty = {0};
  // For an unknown or deleted user the outputs are cleared before the error is reported, so the
  // caller's variables don't keep values from an earlier call.
  if (user == nullptr || IsUserOrGroupDeleted(id)) {
    OutputText(args, 2, empty);
    OutputText(args, 3, empty);
    OutputText(args, 4, empty);
    OutputNumber(args, 5, 0);
    OutputDate(args, 6, 0, 0, 0);
    StorePreparedArray(&groups);
    shell::ReportCommandError(kUserReadItem, kErrUnknownUserOrGroup);
    return;
  }
  Str255 text;
  CopyPString(text, UserName(user), kUserNameMax);
  OutputText(args, 2, text);
  CopyPString(text, UserMethodName(user), kUserNameMax);
  OutputText(args, 3, text);
  OutputText(args, 4, empty);  // the password is never given out
  OutputNumber(args, 5, UserLoginCount(user));
  // Day, month and year lie one after the other as big-endian 16-bit words, in the order
  // FillUserRecord writes them.
  const UInt8* date = RecordBytes(user) + kUserLoginDateOffset;
  OutputDate(args, 6, SInt16(platform::ReadBE16(date)), SInt16(platform::ReadBE16(date + 2)),
             SInt16(platform::ReadBE16(date + 4)));
  if (args->count >= 8) OutputNumber(args, 8, UserDefaultOwner(user));
  const UsersAndGroupsState& state = UsersAndGroups();
  // Lists only the groups that name the user directly, those of the main table first. A group
  // reached through another group does not appear.
  for (const bool second : {false, true}) {
    const std::vector<Handle>& table = second ? state.second.groups : state.main.groups;
    for (size_t i = 0; i < table.size(); ++i)
      if (GroupHasMember(table[i], id)) AppendPreparedNumber(&groups, EntryId(second, true, i));
  }
  StorePreparedArray(&groups);
}

bool MayWriteUser(SInt16 id) {
  // The Designer's record is open to the Designer alone; being an administrator is not enough.
  // Other records may be written by an administrator or by the user they belong to. The ids -1 and
  // -2 for a new user pass through the same test.
  if (id == kDesignerUser) return CurrentUserIsDesigner();
  return CurrentUserIsAdmin() || id == GetCurrentUserID();
}

// Fills the user record from the parameters.
void FillUserRecord(CommandArgs* args, UInt8* record, bool adding) {
  Str255 text;
  ParamName(args, 2, text, kUserNameMax);
  // The field's size is taken as the distance to the next field's offset, so these calls depend on
  // the order of fields in the record.
  PutField(record + kUserNameOffset, text, kUserPasswordOffset - kUserNameOffset);
  ParamName(args, 3, text, kUserNameMax);
  PutField(record + kUserMethodOffset, text, kUserFirstRectOffset - kUserMethodOffset);
  Str255 password;
  ParamText(args, 4, password);
  // The star can arrive as an operator marker or as a one-character text, and either form means
  // that no new password is given.
  const bool star =
      OperatorMarker(args, 4) == kUserStarMarker || (password[0] == 1 && password[1] == '*');
  if (!star) {
    // The password is read again with its own length limit before scrambling, because the first
    // reading served only the star test.
    ParamName(args, 4, password, kUserPasswordMax);
    Str255 scrambled;
    ScramblePassword(scrambled, password);
    PutField(record + kUserPasswordOffset, scrambled, kUserMethodOffset - kUserPasswordOffset);
  } else if (adding) {
    // A new record has no earlier password to keep, so a star leaves the field zeroed.
    std::memset(record + kUserPasswordOffset, 0, size_t(kUserMethodOffset - kUserPasswordOffset));
  }
  platform::WriteBE16(record + kUserLoginCountOffset, UInt16(ParamLong(args, 5)));
  const LangValue* date = ArgumentValue(*args, 6);
  // A parameter that is not a date leaves the stored log-in date as it is.
  if (date != nullptr && date->type == kDateType) {
    platform::WriteBE16(record + kUserLoginDateOffset, UInt16(date->date.day));
    platform::WriteBE16(record + kUserLoginDateOffset + 2, UInt16(date->date.month));
    platform::WriteBE16(record + kUserLoginDateOffset + 4, UInt16(date->date.year));
  }
  // The default owner is optional; with fewer than eight parameters the record keeps the one it
  // has.
  if (args->count >= 8)
    platform::WriteBE32(record + kUserDefaultOwnerOffset, UInt32(ParamLong(args, 8)));
}

// Writes the user; answers the id, or the error code (negative, below -9000)
// in *err.
SInt16 WriteUser(CommandArgs* args, OSErr* err) {
  SInt16 id = IdParam(args, 1);
  *err = noErr;
  // Rights are checked first, so a refused caller gets the same error whether or not the id
  // exists.
  if (!MayWriteUser(id)) {
    *err = kErrUserChangeRefused;
    return 0;
  }
  const bool adding = id == -1 || id == -2;
  Handle stored = adding ? nullptr : GetUserOrGroupRecord(id);
  Str255 name;
  ParamName(args, 2, name, kUserNameMax);
  // A deleted user still has a record, so finding one is not enough to allow a change.
  if (!adding && (stored == nullptr || UserIsDeleted(stored))) {
    *err = kErrUnknownUserOrGroup;
    return 0;
  }
  // The comparison is byte for byte, so changing only the case of a letter counts as renaming. An
  // unchanged name skips the test for a free name.
  const bool renamed = adding || ComparePStringsBinary(name, UserName(stored)) != 0;
  // The user's own id is passed along when changing an existing user; 0 stands for a new one.
  if (renamed && !IsUserNameFree(name, adding ? SInt16(0) : id)) {
    *err = kErrUnknownUserOrGroup;
    return 0;
  }
  UserListsChange change;
  Handle record = nullptr;
  // This replaces -1 or -2 in id by the new user's real id, which the membership code below relies
  // on.
  if ((*err = BeginUserListsChange(&change, false, &id, &record)) != noErr) return 0;
  UserGroupTable& main = change.main;
  UserGroupTable& second = change.second;
  FillUserRecord(args, RecordBytes(record), adding);
  std::vector<SInt32> wanted;
  // Without a numeric array the memberships stay as they are. An empty array is a real answer and
  // takes the user out of the groups that list it directly.
  if (args->count >= 7 && NumberArrayParam(args, 7, &wanted)) {
    // The user is first removed from both tables' groups and then added to the wanted ones, so the
    // array states the full set of direct memberships, not additions to it.
    for (UserGroupTable* table : {&main, &second}) {
      for (Handle group : table->groups) {
        std::vector<SInt16> members = GroupMembers(group);
        members.erase(std::remove(members.begin(), members.end(), id), members.end());
        SetGroupMembers(group, members);
      }
    }
    for (const SInt32 groupId : wanted) {
      if (!IsGroupId(groupId)) continue;
      Handle* group = GroupSlot(&main, &second, SInt16(groupId));
      // Unknown groups are skipped without an error. A group given twice in the array gets the
      // user once, because the second pass finds it there.
      if (group == nullptr || GroupHasMember(*group, id)) continue;
      std::vector<SInt16> members = GroupMembers(*group);
      members.push_back(id);
      SetGroupMembers(*group, members);
    }
  }
  *err = CommitUserLists(&main, &second);
  return *err == noErr ? id : SInt16(0);
}

void Command612(CommandArgs* args, const CommandConstants&) {
  if (ExternallyManaged()) return;
  OSErr err = noErr;
  const SInt16 id = WriteUser(args, &err);
  if (err != noErr) shell::ReportCommandError(kUserChangeItem, err);
  SetNumber(args, err == noErr ? id : 0);
}

void Command615(CommandArgs* args, const CommandConstants&) {
  if (ExternallyManaged()) return;
  const SInt16 id = IdParam(args, 1);
  // These two built-in users are refused before the security manager is asked, whoever runs the
  // command.
  if (id == kDesignerUser || id == kAdministratorUser) {
    shell::ReportCommandError(kUserChangeItem, kErrUserChangeRefused);
    return;
  }
  const OSErr err = SecurityManager().DeleteUser(id);
  if (err != noErr) {
    shell::ReportCommandError(kUserChangeItem, err);
    return;
  }
  // Tokens rebuild their memberships.
  ++UsersAndGroups().changeStamp;
}

// --- Groups.

bool UserIdExists(SInt32 id) {
  // 0 is ruled out before the lookup, so it never counts as a user whatever the lookup would give.
  Handle user = id != 0 ? GetUserOrGroupRecord(SInt16(id)) : nullptr;
  return user != nullptr && !UserIsDeleted(user);
}

void Command613(CommandArgs* args, const CommandConstants&) {
  if (ExternallyManaged()) return;
  const SInt16 id = IdParam(args, 1);
  PreparedArray members;
  if (args->count >= 4) (void)PrepareArrayParameter(*args, 4, FilledArrayKind::kNumber, &members);
  // The range is tested first, so a user id is reported as unknown and not looked up as a group.
  Handle group = IsGroupId(id) ? GetUserOrGroupRecordHigh(id) : nullptr;
  if (group == nullptr) {
    const Str255 empty = {0};
    OutputText(args, 2, empty);
    OutputNumber(args, 3, 0);
    StorePreparedArray(&members);
    shell::ReportCommandError(kUsersAdminItem, kErrUnknownUserOrGroup);
    return;
  }
  Str255 name;
  CopyPString(name, GroupName(group), kUserNameMax);
  OutputText(args, 2, name);
  OutputNumber(args, 3, GroupOwner(group));
  for (SInt16 i = 0; i < GroupMemberCount(group); ++i) {
    const SInt16 member = GroupMember(group, i);
    // Users that are no longer valid are left out of the answer, though the record keeps them.
    // Group members pass without a lookup.
    if (IsGroupId(member) || SecurityManager().IsValidId(member))
      AppendPreparedNumber(&members, member);
  }
  StorePreparedArray(&members);
}

SInt16 WriteGroup(CommandArgs* args, OSErr* err) {
  SInt16 id = IdParam(args, 1);
  *err = noErr;
  const bool adding = id == -1 || id == -2;
  if (!adding) {
    Handle stored = IsGroupId(id) ? GetUserOrGroupRecordHigh(id) : nullptr;
    if (stored == nullptr) {
      *err = kErrUnknownUserOrGroup;
      return 0;
    }
    // An existing group may be changed by its owner or by an administrator.
    if (GroupOwner(stored) != GetCurrentUserID() && !CurrentUserIsAdmin()) {
      *err = kErrUserChangeRefused;
      return 0;
    }
  }
  UserListsChange change;
  Handle record = nullptr;
  if ((*err = BeginUserListsChange(&change, true, &id, &record)) != noErr) return 0;
  UserGroupTable& main = change.main;
  UserGroupTable& second = change.second;
  Str255 name;
  ParamName(args, 2, name, kUserNameMax);
  const UInt8 length = name[0];
  std::memset(RecordBytes(record) + kGroupNameOffset, 0, size_t(kGroupCountOffset));
  std::memcpy(RecordBytes(record) + kGroupNameOffset, name, size_t(length) + 1);
  const SInt16 owner = IdParam(args, 3);
  // A deleted owner is not written; the record keeps the owner it already has.
  if (!IsUserOrGroupDeleted(owner))
    platform::WriteBE16(RecordBytes(record) + kGroupOwnerOffset, UInt16(owner));
  std::vector<SInt32> wanted;
  // Without a numeric array the members stay. With one, the list is replaced as a whole, so an
  // empty array empties the group.
  if (args->count >= 4 && NumberArrayParam(args, 4, &wanted)) {
    std::vector<SInt16> members;
    for (const SInt32 member : wanted) {
      // Groups are looked up in the copies, so a group just appended by this call can be found.
      // Users are looked up in the live lists, which hold the same users because this command
      // changes none. Ids that don't exist are dropped without an error.
      const bool exists = IsGroupId(member) ? GroupSlot(&main, &second, SInt16(member)) != nullptr
                                            : UserIdExists(member);
      if (exists) members.push_back(SInt16(member));
    }
    SetGroupMembers(record, members);
  }
  *err = CommitUserLists(&main, &second);
  return *err == noErr ? id : SInt16(0);
}

void Command614(CommandArgs* args, const CommandConstants&) {
  if (ExternallyManaged()) {
    SetNumber(args, 0);
    return;
  }
  OSErr err = noErr;
  const SInt16 id = WriteGroup(args, &err);
  if (err != noErr) shell::ReportCommandError(kUserChangeItem, err);
  SetNumber(args, err == noErr ? id : 0);
}

// --- Log-in and passwords.

// 289: the running process logs in as another user.
void Command289(CommandArgs* args, const CommandConstants&) {
  // A web process is turned away before anything else, so it never reaches the log-in through
  // LogInUser.
  const shell::taskuser* process = shell::CurrentProcessRecord();
  if (process != nullptr && process->webProcess != 0) {
    SetOK(0);
    return;
  }
  if (ExternallyManaged()) {
    SetOK(LogInUser() == noErr ? 1 : 0);
    return;
  }
  if (PasswordsOff()) {
    SetOK(0);
    return;
  }
  OSErr code = noErr;
  // With exactly two parameters the caller supplies user and password; otherwise LogInUser handles
  // the log-in.
  if (args->count == 2) {
    Str255 password;
    ParamText(args, 2, password);
    const LangValue* who = ArgumentValue(*args, 1);
    VSecurityToken* token = nullptr;
    // A number is taken as a user id and a text as a name. Any other type leaves the token null,
    // which ends as a failed log-in and is counted as one.
    if (who != nullptr &&
        (who->type == kLongintType || who->type == kRealType || who->type == kIntegerType)) {
      token = SecurityManager().GetToken(IdParam(args, 1), password, false);
    } else if (who != nullptr && (who->type == kAlphaType || who->type == kTextType ||
                                  who->type == kFixedStringType)) {
      Str255 name;
      ParamText(args, 1, name);
      token = SecurityManager().Authenticate(name, password, false);
    }
    // The clear text is wiped from the stack as soon as the token request is over, before success
    // or failure is decided.
    std::memset(password, 0, sizeof password);
    if (token == nullptr || !SecurityManager().SetCurrentToken(token)) code = kErrUserLoginFailed;
    // Released only after SetCurrentToken has used it, also when that call refused it.
    if (token != nullptr) token->Release();
    // Only the two-parameter form counts a failure here; the result of LogInUser below is not
    // counted by this command.
    if (code != noErr) CountFailedLogin();
  } else {
    code = LogInUser();
  }
  SetOK(code == noErr ? 1 : 0);
  if (code != noErr && code != kUserCancelledCode) shell::LanguageErrorCode() = code;
}

// 638: whether the password is the user's.
void Command638(CommandArgs* args, const CommandConstants&) {
  if (ExternallyManaged()) {
    SetBoolean(args, false);
    return;
  }
  Str255 password;
  ParamText(args, 2, password);
  // The token serves only as proof that the password fits. It is never made current, so the
  // running user stays the same.
  VSecurityToken* token = SecurityManager().GetToken(IdParam(args, 1), password, false);
  std::memset(password, 0, sizeof password);
  if (token != nullptr) token->Release();
  if (token == nullptr) CountFailedLogin();
  // Only compares the pointer with null, which is fine after the release above; the token must not
  // be used any further.
  SetBoolean(args, token != nullptr);
}

// 186: confirms the running user's password with the security manager.
void Command186(CommandArgs* args, const CommandConstants&) {
  if (ExternallyManaged()) return;
  Str255 password;
  ParamText(args, 1, password);
  if (CheckPassword(password, false)) {
    VSecurityToken* token = SecurityManager().GetToken(GetCurrentUserID(), password, false);
    if (token != nullptr) token->Release();
  }
  std::memset(password, 0, sizeof password);
}

// --- Membership.

bool SameName(const UInt8* a, ConstStr255Param b) {
  // Lengths are passed apart from the text because the names start with a length byte. This goes
  // through CompareTextKeys, whereas LastGroupNamed compares bytes, so the two need not agree on
  // which names are equal.
  return CompareTextKeys(a + 1, b + 1, a[0], b[0]) == kCompareEqual;
}

bool IsMemberOf(SInt16 user, SInt16 group, std::vector<SInt16>* visited) {
  // Groups can contain each other, and this ends the recursion. If 15001 holds 15002 and 15002
  // holds 15001, the second visit to 15001 answers false. It also spares a second walk through a
  // group reached by two paths.
  if (std::find(visited->begin(), visited->end(), group) != visited->end()) return false;
  visited->push_back(group);
  Handle record = GetUserOrGroupRecordHigh(group);
  if (record == nullptr) return false;
  for (SInt16 i = 0; i < GroupMemberCount(record); ++i) {
    const SInt16 member = GroupMember(record, i);
    // A member that is a group is searched in turn, depth first; a member that is a user is
    // compared directly.
    if (IsGroupId(member) ? IsMemberOf(user, member, visited) : member == user) return true;
  }
  return false;
}

void Command338(CommandArgs* args, const CommandConstants&) {
  if (ExternallyManaged()) {
    SetBoolean(args, false);
    return;
  }
  Str255 userName;
  Str255 groupName;
  ParamText(args, 1, userName, kUserNameMax);
  ParamText(args, 2, groupName);
  const UsersAndGroupsState& state = UsersAndGroups();
  SInt16 user = 0;
  SInt16 group = 0;
  // The loops don't stop at a match, so the last one wins and the second table overrides the main
  // one. A name at main position 2 and also first in the second table gives user -11.
  for (const bool second : {false, true}) {
    const UserGroupTable& table = second ? state.second : state.main;
    for (size_t i = 0; i < table.users.size(); ++i)
      if (!UserIsDeleted(table.users[i]) && SameName(UserName(table.users[i]), userName))
        user = EntryId(second, false, i);
    for (size_t i = 0; i < table.groups.size(); ++i)
      if (SameName(GroupName(table.groups[i]), groupName)) group = EntryId(second, true, i);
  }
  std::vector<SInt16> visited;
  // 0 is never a valid id, so it marks a name that was not found, and the answer is then false.
  SetBoolean(args, user != 0 && group != 0 && IsMemberOf(user, group, &visited));
}

// --- Plug-in access.

// The access resource of a plug-in code and its entry's number (0 for the
// two fixed codes); false when no plug-in has it.
bool AccessResourceFor(OSType code, SInt16* resource, SInt32* entry) {
  *entry = 0;
  if (code == kFirstFixedPluginCode || code == kSecondFixedPluginCode) {
    *resource =
        code == kFirstFixedPluginCode ? kFirstFixedAccessResource : kSecondFixedAccessResource;
    return true;
  }
  // Any of the hooks may be null. Without a count or an entryAt there are simply no plug-ins to
  // search.
  const PluginAccessHooks& plugins = PluginAccess();
  const SInt32 count = plugins.count != nullptr ? plugins.count() : 0;
  for (SInt32 n = 1; n <= count && plugins.entryAt != nullptr; ++n) {
    PluginAccessEntry plugin;
    // Entry numbers are 1-based. An entry that cannot be read is passed over, and the first one
    // with the code wins.
    if (plugins.entryAt(n, &plugin) && plugin.code == code) {
      *resource = plugin.accessResource;
      *entry = n;
      return true;
    }
  }
  return false;
}

// The last group of a table whose name is the text byte for byte: its
// 1-based position, 0 when none.
SInt32 LastGroupNamed(const UserGroupTable& table, ConstStr255Param name) {
  SInt32 found = 0;
  for (size_t i = 0; i < table.groups.size(); ++i)
    if (ComparePStringsBinary(GroupName(table.groups[i]), name) == 0) found = SInt32(i) + 1;
  return found;
}

// 845: the group that may use a plug-in.
void Command845(CommandArgs* args, const CommandConstants&) {
  SInt16 resource = 0;
  SInt32 entry = 0;
  if (!AccessResourceFor(OSType(ParamLong(args, 1)), &resource, &entry)) {
    SetOK(0);
    return;
  }
  Str255 name;
  ParamText(args, 2, name);
  const UsersAndGroupsState& state = UsersAndGroups();
  const SInt32 inMain = LastGroupNamed(state.main, name);
  // The second table is searched only when the main one has no such group, so at most one of the
  // two positions is non-zero.
  const SInt32 inSecond = inMain == 0 ? LastGroupNamed(state.second, name) : 0;
  // An unknown name is refused, but a name of length zero goes on and stores 0, meaning no group.
  if (inMain == 0 && inSecond == 0 && name[0] != 0) {
    SetOK(0);
    return;
  }
  Handle stored = GetPseudoResource(kPluginAccessResType, resource, false);
  // The first assignment for a plug-in creates its 4-byte resource.
  if (stored == nullptr) {
    stored = NewHandleClear(4);
    if (stored == nullptr) {
      SetOK(0);
      return;
    }
    AddPseudoResourceAlt(stored, kPluginAccessResType, resource);
    if (PseudoResError() != noErr) {
      // The handle was not added, so it is still owned here and must be disposed of.
      DisposeHandle(stored);
      SetOK(0);
      return;
    }
  }
  // The sign tells the table: 2 is the second group of the main table, -2 the second group of the
  // second. Command846 decodes the same form.
  const SInt32 value = inMain != 0 ? inMain : -inSecond;
  platform::WriteBE32(*stored, UInt32(value));
  ChangedPseudoResource(stored);
  const OSErr err = SaveStructureObject(stored, true);
  MakePseudoResourcePurgeable(stored);
  // The two fixed codes keep their group in the resource alone: no entry of
  // the table is theirs.
  if (entry != 0 && PluginAccess().setAccessGroup != nullptr) {
    // The hook gets one running number over both tables, shifted by one so that 0 can mean no
    // group. Main position 2 gives 3; with 3 main groups, second-table position 2 gives 3 + 2 + 1
    // = 6.
    PluginAccess().setAccessGroup(entry, inMain != 0 ? inMain + 1
                                         : inSecond != 0
                                             ? SInt32(state.main.groups.size()) + inSecond + 1
                                             : 0);
  }
  SetOK(err == noErr ? 1 : 0);
}

// 846: the name of the group that may use a plug-in.
void Command846(CommandArgs* args, const CommandConstants&) {
  Str255 name = {0};
  SInt16 resource = 0;
  SInt32 entry = 0;
  const bool known = AccessResourceFor(OSType(ParamLong(args, 1)), &resource, &entry);
  if (known) {
    Handle stored = GetPseudoResource(kPluginAccessResType, resource, false);
    // A missing resource, or one too short to hold the number, reads as 0, no group.
    const SInt32 value =
        stored != nullptr && GetHandleSize(stored) >= 4 ? SInt32(platform::ReadBE32(*stored)) : 0;
    // Turns the stored position back into a group id: 2 becomes 15002 and -2 becomes -15002.
    Handle group = value == 0  ? nullptr
                   : value > 0 ? GetUserOrGroupRecordHigh(SInt16(kGroupNumberBase + value))
                               : GetUserOrGroupRecordHigh(SInt16(-kGroupNumberBase + value));
    if (group != nullptr) CopyPString(name, GroupName(group), kUserNameMax);
  }
  SetTextResult(args, name);
  // OK only says whether the plug-in is known. A known one without a group gives an empty name and
  // OK 1.
  SetOK(known ? 1 : 0);
}

// 847: the plug-ins' codes and names.
void Command847(CommandArgs* args, const CommandConstants&) {
  PreparedArray codes;
  PreparedArray names;
  if (!PrepareArrayParameter(*args, 1, FilledArrayKind::kNumber, &codes)) return;
  if (!PrepareArrayParameter(*args, 2, FilledArrayKind::kText, &names)) {
    StorePreparedArray(&codes);
    return;
  }
  const PluginAccessHooks& plugins = PluginAccess();
  const SInt32 count = plugins.count != nullptr ? plugins.count() : 0;
  for (SInt32 n = 1; n <= count && plugins.entryAt != nullptr; ++n) {
    PluginAccessEntry plugin;
    // A skipped entry adds to neither array, so codes and names stay in step; element numbers may
    // then differ from entry numbers.
    if (!plugins.entryAt(n, &plugin)) continue;
    AppendPreparedNumber(&codes, SInt32(plugin.code));
    AppendPreparedText(&names, plugin.name);
  }
  StorePreparedArray(&codes);
  StorePreparedArray(&names);
}

// 850: replaces the users and groups by an export.
void Command850(CommandArgs* args, const CommandConstants&) {
  // Checked before the parameter is read, because the import replaces the lists as a whole.
  if (!CurrentUserIsAdmin()) {
    shell::ReportCommandError(kUsersAdminItem, kErrAdministratorRequired);
    SetOK(0);
    return;
  }
  LangValue buffer;
  Handle blob = GetArgumentBlob(*args, 1, &buffer);
  if (blob == nullptr) {
    SetOK(0);
    return;
  }
  SetOK(ImportUsersAndGroups(blob) == noErr ? 1 : 0);
}

// --- The dispatcher's seams.

void CurrentUserNameSeam(Str255 name) { CurrentUserName(name); }
SInt32 DefaultUserSeam() { return RunSettings().defaultUser; }
bool ValidUserIdSeam(SInt32 id) {
  // Under a password plug-in no id counts as deleted.
  return ExternallyManaged() || SecurityManager().IsValidId(SInt16(id));
}
bool AdminSeam() { return CurrentUserIsAdmin(); }

}  // namespace

// Storage behind the default hooks. The reference can be changed by the caller, and additions show
// at once because the hooks read the size anew on each call.
std::vector<PluginAccessEntry>& PluginAccessTable() {
  static std::vector<PluginAccessEntry> table;
  return table;
}

namespace {

SInt32 TableCount() { return SInt32(PluginAccessTable().size()); }
bool TableEntryAt(SInt32 n, PluginAccessEntry* entry) {
  // Entry numbers run from 1 to the count; outside that range nothing is written to *entry.
  if (n < 1 || n > TableCount()) return false;
  *entry = PluginAccessTable()[size_t(n - 1)];
  return true;
}
void SetTableGroup(SInt32 n, SInt32 group) {
  // A number out of range is ignored without a sign to the caller.
  if (n >= 1 && n <= TableCount()) PluginAccessTable()[size_t(n - 1)].accessGroup = group;
}
// Filled by position, so the order must match the members of PluginAccessHooks: count, entry, set
// group.
constexpr PluginAccessHooks kTableAccess{&TableCount, &TableEntryAt, &SetTableGroup};

}  // namespace

// Returned by reference so that another source of plug-ins can be put in place; the plug-in
// commands fetch the hooks anew on each call.
PluginAccessHooks& PluginAccess() {
  static PluginAccessHooks hooks = kTableAccess;
  return hooks;
}

// The sleep is a replaceable pointer, so the throttle can run without really delaying a process.
LoginThrottleSleep& LoginThrottleSleeper() {
  static LoginThrottleSleep sleeper = &SleepRunningProcess;
  return sleeper;
}

void CountFailedLogin() {
  // A process without a user interface is never put to sleep: nobody is
  // typing there.
  if (ProcessRunsWithoutInterface()) return;
  LoginThrottle& throttle = Throttle();
  const UInt32 now = TickCount();
  // The first failure after a reset opens the time window.
  if (throttle.failures == 0) throttle.firstTick = now;
  if (++throttle.failures < kLoginThrottleFailures) return;
  // Unsigned subtraction in both directions, the smaller being the distance, copes with a tick
  // counter that wraps or steps back. With firstTick 100 and now 90, forward is 4294967286 and
  // backward 10, so the distance is 10.
  const UInt32 forward = now - throttle.firstTick;
  const UInt32 backward = throttle.firstTick - now;
  if (std::min(forward, backward) <= kLoginThrottleTicks)
    LoginThrottleSleeper()(SInt32(kLoginThrottleTicks));
  // The count starts over whether or not there was a sleep, so failures spread over a longer time
  // cause no delay and the next failure opens a new window.
  throttle.failures = 0;
}

void CurrentUserName(Str255 name) {
  name[0] = 0;
  SInt16 id = GetCurrentUserID();
  // A process without a user id is shown under the Designer's name.
  if (id == 0) id = kDesignerUser;
  // Ids from -1 down to the base belong to neither table and give an empty name; -11 is the first
  // of the second table.
  Handle user = id > 0 || id < kSecondTableUserBase ? GetUserOrGroupRecord(id) : nullptr;
  if (user != nullptr) CopyPString(name, UserName(user), kUserNameMax);
}

// Lets the inline commands reach users and groups through function pointers. Calling it again just
// sets the same pointers.
void InstallUserInlineSeams() {
  InlineCommandHooks& seams = InlineCommandSeams();
  seams.currentUserName = &CurrentUserNameSeam;
  seams.defaultUser = &DefaultUserSeam;
  seams.isValidUserId = &ValidUserIdSeam;
  seams.currentUserIsAdmin = &AdminSeam;
  seams.exportUsersAndGroups = &ExportUsersAndGroups;
}

void ResetUserCommandsForTests() {
  // Puts back the throttle, the sleeper, the plug-in table and the hooks, the state held in this
  // code's statics. Registered routines and inline hooks stay.
  Throttle() = LoginThrottle{};
  LoginThrottleSleeper() = &SleepRunningProcess;
  PluginAccessTable().clear();
  PluginAccess() = kTableAccess;
}

void RegisterUserCommands() {
  RegisterCommandRoutine(609, Command609);
  RegisterCommandRoutine(610, Command610);
  RegisterCommandRoutine(611, Command611);
  RegisterCommandRoutine(612, Command612);
  RegisterCommandRoutine(613, Command613);
  RegisterCommandRoutine(614, Command614);
  RegisterCommandRoutine(615, Command615);
  RegisterCommandRoutine(289, Command289);
  RegisterCommandRoutine(638, Command638);
  RegisterCommandRoutine(186, Command186);
  RegisterCommandRoutine(338, Command338);
  RegisterCommandRoutine(845, Command845);
  RegisterCommandRoutine(846, Command846);
  RegisterCommandRoutine(847, Command847);
  RegisterCommandRoutine(850, Command850);
  // Done here so that one call sets up both the numbered commands and the inline ones.
  InstallUserInlineSeams();
}

}  // namespace language::commands
