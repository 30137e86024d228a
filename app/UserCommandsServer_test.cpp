// The users-and-groups commands in the running server, run through q7cli as
// the sample's users: the Designer lists the users; the Clerk may not change
// another user, and that user's log-in stays as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/Q7cliRunForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "app/ServerHarnessForTests.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::CliOutcome;
using apptest::RunQ7cli;

// Googletest makes a fresh fixture for each test, so a test runs against its own generated folder
// and its own server, and users changed in one test cannot show up in another.
class UserCommandsServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* source = std::getenv("Q7_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "Q7_SOURCE_DIR is not set";
    dir_ = platform::test::MakeTempFolder("q7users.");
    ASSERT_FALSE(dir_.empty());
    // The folder has to be filled before the harness is told to serve it and started.
    ASSERT_TRUE(apptest::GenerateFromMethodsFolder(
        std::string(source) + "/app/user-commands-methods", dir_));
    harness_ = std::make_unique<apptest::ServerHarness>("", apptest::HarnessDatabase::kSample);
    harness_->ServeFixtureFolder(dir_);
    ASSERT_TRUE(harness_->Start());
    // Waiting for the serving line keeps q7cli from asking for a method before the structure is
    // being served.
    ASSERT_TRUE(harness_->server().WaitFor("serving " + harness_->structure())) << Log();
  }
  // TearDown also runs after a fatal failure in SetUp, so harness_ may still be null and dir_
  // empty. The server is stopped before the folder it serves is removed.
  void TearDown() override {
    if (harness_ != nullptr) {
      EXPECT_TRUE(harness_->StopWithInterrupt()) << Log();
    }
    harness_.reset();
    if (!dir_.empty()) platform::test::RemoveTempFolder(dir_);
  }

  // q7cli as one of the sample's users (their passwords are published).
  CliOutcome As(const std::string& user, const std::string& password,
                const std::vector<std::string>& rest) {
    // One file per user, rewritten at each call. An empty password leaves an empty file, without
    // even a newline. The temporary stream closes at the end of its statement, so the text is on
    // disk before q7cli starts.
    const std::string file = dir_ + "/password-" + user;
    std::ofstream(file) << password << (password.empty() ? "" : "\n");
    chmod(file.c_str(), 0600);
    std::vector<std::string> args = {
        "--port", std::to_string(harness_->port()), "--user", user, "--password-file", file};
    args.insert(args.end(), rest.begin(), rest.end());
    return RunQ7cli(args);
  }
  // Returns all the output after the seven characters of "value: ", the line end included, so
  // callers compare a prefix. Without that label the whole output comes back and shows up in the
  // failed comparison.
  std::string Value(const std::string& name) {
    const CliOutcome got = As("Designer", "design", {"getvar", "1", name});
    EXPECT_EQ(got.exit, 0) << got.err;
    const size_t at = got.out.find("value: ");
    return at == std::string::npos ? got.out : got.out.substr(at + 7);
  }
  const std::string& Log() { return harness_->server().output(); }

  std::string dir_;
  std::unique_ptr<apptest::ServerHarness> harness_;
};

TEST_F(UserCommandsServerTest, TheDesignerListsTheUsersAndTheClerkChangesNoOtherUser) {
  const CliOutcome list = As("Designer", "design", {"run", "ListUsers"});
  EXPECT_EQ(list.exit, 0) << list.err << Log();
  EXPECT_NE(list.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << list.out << Log();
  const std::string users = "Designer,Administrator,Clerk,Guest\n";
  // The newline ending the expected text makes a fifth name fail; likewise "4\n" below does not
  // match 42.
  EXPECT_EQ(Value("<>vUsers").substr(0, users.size()), users);
  EXPECT_EQ(Value("<>vLastId").substr(0, 2), "4\n");

  // The refusal must show twice, in q7cli's exit status and in the error line it prints.
  const CliOutcome change = As("Clerk", "clerk", {"run", "ChangeGuest"});
  EXPECT_EQ(change.exit, 1) << change.out << Log();
  EXPECT_NE(change.out.find("\nerror: -9937\n"), std::string::npos) << change.out << Log();

  // Guest still logs in without a password.
  const CliOutcome guest = As("Guest", "", {"login"});
  EXPECT_EQ(guest.exit, 0) << guest.out << guest.err;
}

}  // namespace
