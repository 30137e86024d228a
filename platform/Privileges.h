// Giving up root after start-up. The server may be started as root so it
// can open its files and bind low ports; once the database is open it
// switches to the user and group named on the command line.
//
// The switch goes in the only order that leaves nothing of root behind: the
// supplementary groups first (initgroups for a user, else just the group),
// then the group id, then the user id, and then a check that the real,
// effective and saved ids are the new ones and that root cannot be taken
// back. A switch that was asked for and did not happen is a failure: the
// caller must not go on with the privileges it meant to drop.
#pragma once

#include <string>

namespace platform {

enum class PrivilegeSwitch {
  kDone,          // switched (or nothing asked)
  kUnknownUser,   // no such user in the password database
  kUnknownGroup,  // no such group
  kGroupFailed,   // setgroups/initgroups or setgid refused
  kUserFailed,    // setuid refused
  kCheckFailed,   // the ids are not what was asked, or root could be regained
};

// Switches to `user` and/or `group` (names or decimal ids; empty = not
// asked). With a user and no group, the user's primary group is taken, so
// root's group does not stay behind. *message receives the line to print on
// failure ("Could not setgid !\n" or "Could not setuid !\n", or the unknown
// name).
PrivilegeSwitch SwitchUserAndGroup(const std::string& user, const std::string& group,
                                   std::string* message);

}  // namespace platform
