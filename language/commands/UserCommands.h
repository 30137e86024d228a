// Users and groups from methods: listing them, reading and changing their
// properties, deleting users, logging the running process in as another
// user, checking passwords and memberships, the access group of each
// plug-in, and importing an export of the users and groups.
//
// Ids are those of the users-and-groups lists: users 1.. of the main table
// and -11, -12, ... of the second; groups 15001.. and -15001... While an
// external password plug-in manages the users, most commands do nothing.
//
// A password never leaves these commands: reading a user gives "" for it.
// Every change replaces the lists as the client requests do, so the change
// stamp moves once, then saves them and writes the structure back.
#pragma once

#include <vector>

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

namespace language::commands {

// STR# 91 items the commands report with.
enum : SInt16 {
  kUserChangeItem = 106,  // a user or group cannot be changed
  kUserReadItem = 107,    // a user cannot be read
  kUsersAdminItem = 108,  // the users and groups need an administrator
};

// Codes the commands report.
enum : SInt16 {
  kErrUnknownUserOrGroup = -9979,  // unknown or deleted id, or a name in use
  kErrUserChangeRefused = -9937,   // the running user may not do this
  kErrAdministratorRequired = -9949,
  kErrUserLoginFailed = -9978,
};

// One entry of the plug-in table as the access commands see it: the
// plug-in's name and code, the id of its access resource ('grac') and the
// access group kept in memory (0 none, i + 1 main group i, main count + k + 1
// second group k).
struct PluginAccessEntry {
  Str31 name = {0};
  OSType code = 0;
  SInt16 accessResource = 0;
  SInt32 accessGroup = 0;
};
// The plug-in table as the access commands reach it. app/PluginLoadingServices.cpp points these at
// the plug-in host's registry (whose entries own their in-memory group);
// language/commands/UserCommands.cpp installs the defaults, which read the table below that only
// tests fill. Empty: no plug-in, and a group is set nowhere.
struct PluginAccessHooks {
  // The count of entries, and entry n from 1 in table order.
  SInt32 (*count)() = nullptr;
  bool (*entryAt)(SInt32 n, PluginAccessEntry* entry) = nullptr;
  // Entry n's in-memory access group becomes the position code.
  void (*setAccessGroup)(SInt32 n, SInt32 group) = nullptr;
};
PluginAccessHooks& PluginAccess();
// The table read without the plug-in host.
std::vector<PluginAccessEntry>& PluginAccessTable();

// The two codes whose access groups live in fixed resources.
inline constexpr OSType kFirstFixedPluginCode = '0039';
inline constexpr OSType kSecondFixedPluginCode = '0049';
inline constexpr SInt16 kFirstFixedAccessResource = 3000;
inline constexpr SInt16 kSecondFixedAccessResource = 3001;
inline constexpr ResType kPluginAccessResType = 'grac';

// Failed log-ins within this many ticks of the first make the third one
// wait as long.
inline constexpr UInt32 kLoginThrottleTicks = 600;
inline constexpr SInt32 kLoginThrottleFailures = 3;
// Counts a failed log-in of the running process. The third failure within
// the ticks of the first puts the process to sleep for as long (outside a
// process without a user interface); the count then starts again.
void CountFailedLogin();
// How the throttle puts the running process to sleep: the process layer's
// delay and a yield; tests watch it.
using LoginThrottleSleep = void (*)(SInt32 ticks);
LoginThrottleSleep& LoginThrottleSleeper();

// The name of the running process's user ("" for nobody).
void CurrentUserName(Str255 name);

// Fills the dispatcher's seams for the current user, the default user,
// deleted ids and the export.
void InstallUserInlineSeams();

void ResetUserCommandsForTests();

}  // namespace language::commands
