/*
 * Looks both accounts up before changing anything, so an unknown name leaves the process ids as
 * they were. The ids found are then applied in three steps: supplementary groups, group ids, user
 * ids. Reading them back at the end catches a call that reported success without taking full
 * effect.
 */
#include "platform/Privileges.h"

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {
namespace {

constexpr const char* kSetgidFailed = "Could not setgid !\n";
constexpr const char* kSetuidFailed = "Could not setuid !\n";

// Takes text only if strtoul consumes it whole: "65534" passes, "12ab" stops at the a and fails.
// errno is cleared first because strtoul sets it on overflow but does not reset it on success.
bool ParseId(const std::string& text, unsigned long* id) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  *id = std::strtoul(text.c_str(), &end, 10);
  return errno == 0 && end && *end == '\0';
}

}  // namespace

PrivilegeSwitch SwitchUserAndGroup(const std::string& user, const std::string& group,
                                   std::string* message) {
  message->clear();
  if (user.empty() && group.empty()) return PrivilegeSwitch::kDone;

  bool haveUser = false;
  uid_t uid = 0;
  gid_t gid = 0;
  std::string userName;
  if (!user.empty()) {
    const passwd* pw = getpwnam(user.c_str());
    unsigned long numeric = 0;
    // An account whose name is all digits wins over the id with those digits, and a number without
    // an account is still unknown.
    if (!pw && ParseId(user, &numeric)) pw = getpwuid(uid_t(numeric));
    if (!pw) {
      *message = "Unknown user " + user + "\n" + kSetuidFailed;
      return PrivilegeSwitch::kUnknownUser;
    }
    haveUser = true;
    uid = pw->pw_uid;
    gid = pw->pw_gid;
    // Copied because later password lookups may reuse the storage pw points to.
    userName = pw->pw_name;
  }
  if (!group.empty()) {
    const struct group* gr = getgrnam(group.c_str());
    unsigned long numeric = 0;
    if (!gr && ParseId(group, &numeric)) gr = getgrgid(gid_t(numeric));
    if (!gr) {
      *message = "Unknown group " + group + "\n" + kSetgidFailed;
      return PrivilegeSwitch::kUnknownGroup;
    }
    gid = gr->gr_gid;
  }

  // Supplementary groups go first, while changing them is still allowed.
  const int groupsResult = haveUser ? initgroups(userName.c_str(), gid) : setgroups(1, &gid);
  if (groupsResult != 0 || setresgid(gid, gid, gid) != 0) {
    *message = kSetgidFailed;
    return PrivilegeSwitch::kGroupFailed;
  }
  if (haveUser && setresuid(uid, uid, uid) != 0) {
    *message = kSetuidFailed;
    return PrivilegeSwitch::kUserFailed;
  }

  uid_t ru, eu, su;
  gid_t rg, eg, sg;
  if (getresgid(&rg, &eg, &sg) != 0 || rg != gid || eg != gid || sg != gid) {
    *message = kSetgidFailed;
    return PrivilegeSwitch::kCheckFailed;
  }
  if (haveUser) {
    // Taking root back must fail; the probe is skipped for uid 0, where it would rightly succeed.
    if (getresuid(&ru, &eu, &su) != 0 || ru != uid || eu != uid || su != uid ||
        (uid != 0 && setuid(0) == 0)) {
      *message = kSetuidFailed;
      return PrivilegeSwitch::kCheckFailed;
    }
  }
  return PrivilegeSwitch::kDone;
}

}  // namespace platform
