// The security layer as the server connects it: the structure layer's
// questions answered for the running user, and the providers closed at quit.
#include "app/SecurityServices.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/structure/DataFileTables.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/StructureDataPairing.h"
#include "engine/structure/UsersAndGroups.h"
#include "engine/structure/UsersAndGroupsTestSupport.h"
#include "framework/system/HandleBuffer.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationSteps.h"
#include "shell/FormulaFilter.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace {

using namespace userstest;

// Tests name users by their place in the list that SetUp loads: 1 is Designer, 2 Administrator, 3
// Carl. User 0 means a process without a token.
class SecurityServicesTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    app::ConnectSecurityServices();
    // A failed ASSERT here makes the framework skip the test body but still run TearDown, so
    // TearDown must cope with a half-made setup.
    ASSERT_EQ(SecurityManager().InstallProvider(false), noErr);
    UserGroupTable main, second;
    // The last value of an entry is the user's default owner group: 7 for user 2 and 15002 for
    // user 3, which the first test expects back.
    const auto bytes = Stream(
        {{"Designer", "pw"}, {"Administrator", "", 0, "", 0, 7}, {"Carl", "", 0, "", 0, 15002}},
        {});
    ASSERT_EQ(ReadUsersAndGroupsBytes(bytes.data(), SInt32(bytes.size()), false, &main), noErr);
    ReplaceUsersAndGroups(&main, &second, true);
    shell::AppGlobals().databaseOpen = 1;
  }
  void TearDown() override {
    shell::ResetProcessContextTable();
    shell::AppGlobals().databaseOpen = 0;
    shell::ResetApplicationSteps();
    // The hook tables outlive a test, so each is overwritten with an empty one; the next SetUp
    // connects them again.
    StructureTableCreationServices() = TableCreationServices{};
    StructurePairingServices() = PairingServices{};
    CurrentHandleBufferHooks() = HandleBufferHooks{};
    engine_structure::ResetForTests();
    SchedulerFixture::TearDown();
  }
  // Runs body in a process that holds user's token (none for 0) and serves
  // the given client connection.
  void Run(SInt16 user, SInt16 client, std::function<void()> body) {
    // The process entry captures nothing, so the body and its arguments reach it through statics.
    // Each call overwrites them, so one Run must end before the next starts.
    static std::function<void()> sBody;
    static SInt16 sUser, sClient;
    static bool sDone;
    sBody = std::move(body);
    sUser = user;
    sClient = client;
    // Left true from an earlier call, this would end the loop below before the new process had
    // run.
    sDone = false;
    const UInt8 name[] = {1, 'p'};
    shell::StartProcess(
        [] {
          shell::ClearWaitForStart();
          shell::CurrentProcessRecord()->clientNumber = sClient;
          if (sUser != 0) {
            VSecurityToken* token = SecurityManager().GetToken(sUser, nullptr, false);
            SecurityManager().SetCurrentToken(token);
            // GetToken gives the caller a reference beside the cache's own. It is returned here,
            // after the token has been made current.
            token->Release();
          }
          sBody();
          sDone = true;
        },
        1, 0, name, 0, shell::kDefaultProcessKind);
    // The limit on passes turns a body that never finishes into a failed expectation instead of a
    // hang.
    for (int pass = 0; pass < 1000 && !sDone; ++pass) Walk();
    EXPECT_TRUE(sDone);
  }
};

TEST_F(SecurityServicesTest, TablesAreOwnedByTheCreatorsDefaultOwner) {
  struct Case {
    // With a token the user's own group counts, even for client 5. Without one the client number
    // decides: 0 gives owner 1, 5 gives owner 0.
    SInt16 user, client, owner;
  } cases[] = {{3, 0, 15002}, {2, 5, 7}, {0, 0, 1}, {0, 5, 0}};
  for (const Case& c : cases) {
    static SInt16 sOwner;
    Run(c.user, c.client, [] { sOwner = StructureTableCreationServices().defaultOwnerGroup(); });
    EXPECT_EQ(sOwner, c.owner) << "user " << c.user << " client " << c.client;
  }
}

TEST_F(SecurityServicesTest, ThePairingAsksWhetherTheUserIsAnAdministrator) {
  struct Case {
    SInt16 user;
    bool admin;
  } cases[] = {{2, true}, {3, false}, {1, true}};
  for (const Case& c : cases) {
    static bool sAdmin;
    // The question is asked inside the process because the answer depends on the token current
    // there.
    Run(c.user, 0, [] { sAdmin = StructurePairingServices().userIsDesignerOrAdmin(); });
    EXPECT_EQ(sAdmin, c.admin) << c.user;
  }
}

// 'FEsu' opens every command of a formula to the Designer and the
// administrators only: a plain user and a client's process without a token
// keep the filter; without the setting everybody does.
TEST_F(SecurityServicesTest, TheFormulaFilterOpensToAdministratorsAndTheDesigner) {
  struct Case {
    SInt16 user, client;
    bool opened;
  } cases[] = {{1, 0, true}, {2, 5, true}, {3, 0, false}, {0, 5, false}};
  // This filter refuses command 5 by itself, as the rounds with setting 0 show, so a true answer
  // can come only from the user check.
  const shell::FormulaFilter nothingAllowed;
  for (const UInt8 setting : {UInt8(1), UInt8(0)}) {
    shell::FormulaSettings().allowEverythingToAdmins = setting;
    for (const Case& c : cases) {
      static bool sAllowed;
      static const shell::FormulaFilter* sFilter;
      sFilter = &nothingAllowed;
      Run(c.user, c.client, [] { sAllowed = shell::IsCommandAllowedInFormula(*sFilter, 5); });
      EXPECT_EQ(sAllowed, c.opened && setting != 0)
          << "user " << c.user << " client " << c.client << " setting " << int(setting);
    }
  }
  // TearDown leaves these two alone, so they are reset here to keep them from reaching later
  // tests.
  shell::FormulaSettings() = shell::FormulaFilterSettings{};
  shell::CurrentFormulaUserCheck() = shell::FormulaUserCheck{};
}

TEST_F(SecurityServicesTest, QuittingClosesTheProviderAndItsTokens) {
  VSecurityToken* token = SecurityManager().GetToken(3, nullptr, false);
  ASSERT_NE(token, nullptr);
  // One reference is the cache's and one the test's. The test's keeps the token alive through the
  // quit step, so its count can still be read afterwards.
  EXPECT_EQ(token->GetRefCount(), 2);
  shell::RunQuitStep(shell::QuitStep::kCloseSecurityProviders, false);
  EXPECT_EQ(token->GetRefCount(), 1) << "the cache let go";
  EXPECT_EQ(SecurityManager().GetProvider(), nullptr);
  EXPECT_EQ(UsersAndGroups().main.UserCount(), 0);
  token->Release();
  // The swap templates reach the handle buffer.
  EXPECT_NE(CurrentHandleBufferHooks().swapByTemplate, nullptr);
}

}  // namespace
