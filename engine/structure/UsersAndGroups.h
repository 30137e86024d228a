// Users and groups of the open database: the four program-wide lists and
// their numbering, the users-and-groups stream that 'PAQ7' 0 (main table)
// and 'PAQ7' 1 (second table) hold, and the program-wide questions the rest
// of the server asks about users. The record layouts and the scrambling are
// in UsersStream.h, below the resource files that convert the stream; the
// questions that need a process's token are the security manager's
// (SecurityManager.h).
//
// Numbering (signed 16-bit): users 1..n of the main table and -11, -12, ...
// of the second (-10 - i); groups 15001.. of the main table and -15001.. of
// the second. 1 is the Designer, 2 the Administrator, 0 counts as the
// Designer. Access-group numbers are a second numbering of the groups: 0
// everybody, +i main group i, -i second group i.
//
// Records stay in their stored (big-endian) layout, one handle each, so the
// writer and the wire send them as held. Entries are never removed: a
// deleted user keeps its place with state -4444, groups are not deleted.
//
// Stream (before scrambling): int16 0xA0A0, int16 u, int16 g, u x 112-byte
// user records, then per group an int16 n followed by the 36 + 2n-byte group
// record. Without the tag the stream is of the older form: the first int16
// is u and each user record is 96 bytes (a 16-byte start-up method name at
// 52, then at 68 the 28 bytes the current record holds at 84). A group whose
// prefix n differs from its own count at +32 is refused: the membership walk
// trusts +32.
#pragma once

#include <string>
#include <vector>

#include "engine/structure/UsersStream.h"
#include "framework/system/HandleBuffer.h"
#include "platform/MacTypes.h"

inline constexpr SInt16 kFirstMainGroupNumber = 15001;
inline constexpr SInt16 kDesignerUser = 1;
inline constexpr SInt16 kAdministratorUser = 2;
inline constexpr SInt16 kSecondTableUserBase = -10;
inline constexpr SInt16 kGroupNumberBase = 15000;

// One table's users and groups: owning lists of record handles.
struct UserGroupTable {
  std::vector<Handle> users;   // UserRecord handles, in list order
  std::vector<Handle> groups;  // GroupRecord handles, in list order
  SInt16 UserCount() const { return SInt16(users.size()); }
  SInt16 GroupCount() const { return SInt16(groups.size()); }
};
// Frees every record and empties both lists.
void FreeUserGroupTable(UserGroupTable* table);
// A deep copy (fresh handles); -108 and an empty *out when memory fails.
[[nodiscard]] OSErr CopyUserGroupTable(const UserGroupTable& from, UserGroupTable* out);

// The program-wide lists, valid while a database is open.
struct UsersAndGroupsState {
  UserGroupTable main;    // 'PAQ7' 0
  UserGroupTable second;  // 'PAQ7' 1
  // Counts replacements of the lists that clients make; tokens compare it to
  // know whether their membership record still holds.
  SInt32 changeStamp = 0;
  // Set when 'PAQ7' could not be read at the last load.
  bool unreadable = false;
};
UsersAndGroupsState& UsersAndGroups();
// Frees the lists and puts every value back to its start.
void ResetUsersAndGroups();
// Puts new lists in place of the old (which are freed) and moves the
// change stamp when stampChange is set (a replacement clients made).
void ReplaceUsersAndGroups(UserGroupTable* main, UserGroupTable* second, bool stampChange);

// Record fields (h a UserRecord or GroupRecord handle, never null).
SInt32 UserState(Handle user);
bool UserIsDeleted(Handle user);
// Pointers into the record: valid until the handle moves.
// Cuts the length bytes of a user record's name, password and method name
// to their fields; every record that enters the lists passes here.
void ClampUserRecordTexts(UInt8* record);
const UInt8* UserName(Handle user);
const UInt8* UserPassword(Handle user);
const UInt8* UserMethodName(Handle user);
SInt16 UserLoginCount(Handle user);
SInt32 UserDefaultOwner(Handle user);
const UInt8* GroupName(Handle group);
SInt16 GroupMemberCount(Handle group);
SInt16 GroupOwner(Handle group);
SInt16 GroupMember(Handle group, SInt16 index);  // index 0-based
// A new live user record: the name (cut to 31), no password, rectangles -1.
// Null when memory fails.
Handle NewUserRecord(ConstStr255Param name);
// A new group record with no members; null when memory fails.
Handle NewGroupRecord(ConstStr255Param name, SInt16 owner);

// Reads one table's stream (either form) from the buffer's position. Through
// a swapping buffer the records are converted by templates 38, 40 and 107.
// On any error *out is empty: -108 memory, the buffer's error for a read past
// the end, kErrDamagedUsersStream for a negative count or a group whose two
// counts differ.
[[nodiscard]] OSErr ReadUsersAndGroupsStream(HandleBuffer* buffer, UserGroupTable* out);
// Connects the handle buffer's templated reads and writes to the engine's
// byte-swap templates (once at start-up; tests that swap call it too).
void InstallHandleBufferTemplateReader();
// Reads a whole 'PAQ7' content held unscrambled in memory.
[[nodiscard]] OSErr ReadUsersAndGroupsBytes(const void* bytes, SInt32 length, bool swapped,
                                            UserGroupTable* out);

// Loads 'PAQ7' 0 and 1 of the current structure into the program-wide
// lists. On failure the old lists stay, the opening's abort mark and the
// unreadable mark are set and runtime message 7 is shown; the error is
// answered.
[[nodiscard]] OSErr LoadUsersAndGroups();
// Unscrambles one 'PAQ7' content as loading does (copy in place), following
// the old-structure rule and the older key of version-9 structures.
void UnscrambleUsersContent(void* bytes, SInt32 length);
// The same scrambling (its own inverse) for code that runs while a resource
// is being read: it never reads 'PRQ7' 0 itself, and without it loaded and
// the rule undecided it uses the resource key.
void ScrambleUsersContentInPlace(void* bytes, SInt32 length);

// Program-wide questions.
// The UserRecord of a number of either table, deleted ones included; null
// when none.
Handle GetUserOrGroupRecord(SInt16 userNumber);
// The GroupRecord of a group number of either table; null when none.
Handle GetUserOrGroupRecordHigh(SInt16 groupNumber);
// True for a number naming no user and for a deleted user; false for every
// number while a password plug-in is loaded.
bool IsUserOrGroupDeleted(SInt16 userNumber);
// False when a live user of either table other than ignoreNumber has this
// name under the database's text comparison (the comparison FindByName uses).
bool IsUserNameFree(ConstStr255Param name, SInt16 ignoreNumber);
// The first live user of the main list, then of the second, with this name
// under the database's text comparison: its number, or -1 and false.
bool FindUserByName(ConstStr255Param name, SInt16* number);
// The client/server password check: the password cut to 15 characters,
// scrambled unless alreadyScrambled, compared byte for byte. False for no
// record and for a deleted user.
bool CheckUserPassword(SInt16 userNumber, ConstStr255Param password, bool alreadyScrambled);
// Where the structure preferences ('PRQ7' 0) keep the access group of the
// design environment, an int32 access-group number (0: everybody).
inline constexpr SInt32 kDesignAccessGroupOffset = 48;
// The design access group of the loaded structure preferences; false, and
// *group untouched, when none are loaded.
bool GetDesignAccessGroup(SInt32* group);
bool CurrentUserHasExtraAccess();
// The attention alert of STR# 56 items 5 and 6; the command error -9991.
void ReportAccessDenied();
// The hook the user and group commands call with 0 before reading and 1
// before changing users or groups.
void UsersAndGroupsAccessHook(SInt16 changing);

// The group choice list: STR# 132 item 12 (number 0), then the main groups
// (1..g), then the second (-1, -2, ...); with a password plug-in its entries.
// Positions are 1-based.
void BuildGroupChoiceList(std::vector<std::string>* items);
SInt16 ChoiceToGroupNumber(SInt16 position);
SInt16 GroupNumberToChoice(SInt16 accessGroup);
// The live users of the main table, then of the second, with their numbers.
struct UserChoice {
  std::string name;
  SInt16 number = 0;
};
void CollectLiveUsers(std::vector<UserChoice>* users);
// The user choice list: STR# 132 item 13 ("none", number 0) unless
// withoutNone, then CollectLiveUsers.
void BuildUserChoiceList(std::vector<std::string>* items, std::vector<SInt16>* numbers,
                         bool withoutNone);

// Items of STR# 132.
inline constexpr SInt16 kUsersStrList = 132;
inline constexpr SInt16 kEverybodyGroupItem = 12;
inline constexpr SInt16 kNoUserItem = 13;

// Writes the main table to 'PAQ7' 0 and then the second to 'PAQ7' 1 of the
// current structure, scrambled with the resource key, without flushing. A
// resource whose rebuilding runs out of memory is detached (the disk copy
// stays the previous one) and message 9 is shown. Answers the first error.
// (engine/structure/UsersSaving.cpp)
[[nodiscard]] OSErr SaveUsersAndGroups();

// What this layer needs from above or beside it: the saving is the default
// here (tests put a stand-in there), and app/SecurityServices.cpp installs
// the alert; an empty member does nothing.
struct UsersAndGroupsServices {
  // Writes both lists back to 'PAQ7' 0 and 1, scrambled.
  OSErr (*saveUsersAndGroups)() = &SaveUsersAndGroups;
  // The attention alert (app installs the shell's).
  void (*showAlert)(ConstStr255Param message) = nullptr;
};
UsersAndGroupsServices& CurrentUsersAndGroupsServices();
// Saves through the hook: noErr while it is empty.
[[nodiscard]] OSErr SaveUsersAndGroupsThroughHook();
