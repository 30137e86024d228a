// The users-and-groups requests a client workstation sends: the lists (74,
// the one request allowed before log-in, for the log-in dialog), one user
// record (76), a user added or changed (75), a table of groups replaced (77
// the main groups, 80 the second groups), the stored lists fetched and
// written back whole (81, 82) and the users of the external password
// plug-in (181).
//
// Passwords never leave the server: every record and list that goes out
// carries the placeholder in each password field, and a placeholder that
// comes back keeps the stored password. Changes need an administrator; the
// one exception is a user changing his own password while the structure's
// settings let users do so (75 then takes the password field alone).
// Bodies are checked against what their counts announce before anything
// changes: a body that does not hold what it announces answers -1.
//
// Every accepted change moves the change count (the lists' change stamp,
// which request 78 answers and tokens compare) by exactly one and raises
// UsersAndGroupsChanged, so the server window process saves the lists and
// writes the structure.
#pragma once

#include "platform/MacTypes.h"

namespace server {

enum : SInt16 {
  kUserListsRequest = 74,
  kStoreUserRequest = 75,
  kUserRecordRequest = 76,
  kReplaceMainGroupsRequest = 77,
  kReplaceSecondGroupsRequest = 80,
  kStoredUserListRequest = 81,
  kReplaceStoredUserListRequest = 82,
  kPluginUsersRequest = 181,
};

// Selectors of request 74.
enum : SInt16 {
  kUserListsMainTable = 0,
  kUserListsSecondTable = 1,
  kUserListsBothWithCount = 2,
};

// 75's body: a 112-byte user record, then the int16 target (-1 a new user
// of the main table, -2 of the second, else the user number to change).
inline constexpr SInt32 kStoreUserTargetOffset = 112;
inline constexpr SInt32 kStoreUserBodyBytes = 114;
inline constexpr SInt16 kStoreUserNewMain = -1;
inline constexpr SInt16 kStoreUserNewSecond = -2;

// The answer of 181 while no external password plug-in is in use.
inline constexpr SInt16 kUsersNoPasswordPluginError = -5;
// The answer to a body whose entries do not fit it, or a selector or table
// id outside the request's set.
inline constexpr SInt16 kUsersBadBodyError = -1;

// 'PRQ7' 0, byte 3: the bit that lets users change their own password.
inline constexpr SInt32 kUserPasswordChangeByte = 3;
inline constexpr UInt8 kUserPasswordChangeBit = 0x02;

void ServeUserLists();              // 74
void ServeStoreUser();              // 75
void ServeUserRecord();             // 76
void ServeReplaceMainGroups();      // 77
void ServeReplaceSecondGroups();    // 80
void ServeStoredUserList();         // 81
void ServeReplaceStoredUserList();  // 82
void ServePluginUsers();            // 181

// Registers the handlers above with the dispatcher.
void InstallUserRequests();

// Checks a table as 82 receives it (unscrambled): the tag, both counts, the
// 112-byte user records and each group's member counts, all within length
// bytes and ending exactly there.
bool UsersStreamFitsBody(const UInt8* stream, SInt32 length);

}  // namespace server
