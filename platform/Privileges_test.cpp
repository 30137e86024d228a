/*
 * Runs the privilege switch in forked children and compares what each reports over a pipe with the
 * ids expected. The call with nothing asked runs in the test process directly, since it returns
 * before changing anything. The last test depends on who runs it: as root it goes through full
 * switches, otherwise it expects refusal at the group step.
 */
#include "platform/Privileges.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace platform {
namespace {

// What the switch did, seen from inside a child process (the switch cannot
// be undone, so it never runs in the test process itself).
struct Outcome {
  int result = -1;
  uid_t ruid = 0, euid = 0;
  gid_t rgid = 0, egid = 0;
  int groupCount = -1;
  gid_t firstGroup = 0;
  char message[64] = {};
};

// The child sends its Outcome through the pipe as raw bytes; both sides are the same program, so
// the layout matches. The parent reads first, then reaps the child.
Outcome SwitchInChild(const std::string& user, const std::string& group) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    Outcome o;
    std::string message;
    o.result = int(SwitchUserAndGroup(user, group, &message));
    o.ruid = getuid();
    o.euid = geteuid();
    o.rgid = getgid();
    o.egid = getegid();
    gid_t groups[64];
    o.groupCount = getgroups(64, groups);
    if (o.groupCount > 0) o.firstGroup = groups[0];
    // Copies at most 63 characters, so the zeroed array keeps its terminator.
    message.copy(o.message, sizeof o.message - 1);
    (void)!write(fds[1], &o, sizeof o);
    // _exit skips the exit handlers and unflushed stdio buffers inherited from the test process,
    // which would otherwise be run or written twice.
    _exit(0);
  }
  // With the parent's write end closed, a child that dies early gives end of file instead of a
  // read that blocks.
  close(fds[1]);
  Outcome o;
  EXPECT_EQ(read(fds[0], &o, sizeof o), ssize_t(sizeof o));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return o;
}

TEST(Privileges, NothingAskedChangesNothing) {
  std::string message = "stale";
  EXPECT_EQ(SwitchUserAndGroup("", "", &message), PrivilegeSwitch::kDone);
  EXPECT_EQ(message, "");
}

TEST(Privileges, UnknownNamesAreRefusedBeforeAnythingChanges) {
  struct Case {
    const char* user;
    const char* group;
    PrivilegeSwitch expected;
    const char* line;
  };
  const Case cases[] = {
      {"q7-no-such-user", "", PrivilegeSwitch::kUnknownUser, "Could not setuid !\n"},
      {"", "q7-no-such-group", PrivilegeSwitch::kUnknownGroup, "Could not setgid !\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user + std::string("/") + c.group);
    const uid_t uid = geteuid();
    const Outcome o = SwitchInChild(c.user, c.group);
    EXPECT_EQ(o.result, int(c.expected));
    // Searched for rather than compared whole, because a line with the unknown name comes first.
    EXPECT_NE(std::string(o.message).find(c.line), std::string::npos) << o.message;
    EXPECT_EQ(o.euid, uid);
  }
}

TEST(Privileges, RootDropsGroupsThenGroupThenUserForGood) {
  const passwd* nobody = getpwnam("nobody");
  const group* nogroup = getgrnam("nogroup");
  if (!nobody || !nogroup) GTEST_SKIP() << "no nobody/nogroup accounts on this system";
  // The ids are copied out because later lookups can reuse the static records.
  const uid_t nobodyUid = nobody->pw_uid;
  const gid_t nobodyGid = nobody->pw_gid;
  const gid_t nogroupGid = nogroup->gr_gid;

  if (geteuid() != 0) {
    // Without privilege the switch fails at its first step and says so.
    const Outcome o = SwitchInChild("nobody", "");
    EXPECT_EQ(o.result, int(PrivilegeSwitch::kGroupFailed));
    EXPECT_STREQ(o.message, "Could not setgid !\n");
    return;
  }
  struct Case {
    const char* user;
    const char* group;
    uid_t uid;
    gid_t gid;
  };
  const Case cases[] = {
      {"nobody", "", nobodyUid, nobodyGid},          // the user's own primary group
      {"nobody", "nogroup", nobodyUid, nogroupGid},  // the group named
      {"", "nogroup", 0, nogroupGid},                // group only: root's groups dropped
      {"65534", "", nobodyUid, nobodyGid},           // a numeric id
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user + std::string("/") + c.group);
    const Outcome o = SwitchInChild(c.user, c.group);
    EXPECT_EQ(o.result, int(PrivilegeSwitch::kDone)) << o.message;
    EXPECT_EQ(o.ruid, c.uid);
    EXPECT_EQ(o.euid, c.uid);
    EXPECT_EQ(o.rgid, c.gid);
    EXPECT_EQ(o.egid, c.gid);
    // The group-only form installs a list of exactly one; with a user, initgroups builds the list
    // from the group database, which differs between systems.
    if (!*c.user) {
      EXPECT_EQ(o.groupCount, 1);
      EXPECT_EQ(o.firstGroup, c.gid);
    }
  }
}

}  // namespace
}  // namespace platform
