// Test support: the real q7server serving the sample built from method
// texts the test writes, and q7cli's verbs talking to it as the Designer
// (inside this program: RunQ7cliHere).
// What a method leaves is read back with getvar. Header only: linked into
// tests alone.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Q7cliRunForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "app/ServerHarnessForTests.h"
#include "platform/TestTempFolder.h"

namespace apptest {

class MethodsServerFixture : public ::testing::Test {
 protected:
  // A server the cases of one suite share when none of them needs a fresh
  // one: a static of the suite, borrowed by each case through UseSuiteServer and
  // stopped by StopSuiteServer from the suite's TearDownTestSuite. The server's
  // output then holds the earlier cases' lines too.
  struct SuiteServer {
    std::string dir;
    std::unique_ptr<ServerHarness> harness;
    bool tried = false;  // the first case's serving ran (and may have failed)
  };

  void TearDown() override {
    if (suite_ != nullptr) {
      // Given back running, for the suite's next case.
      suite_->dir = std::move(dir_);
      suite_->harness = std::move(harness_);
      dir_.clear();
      suite_ = nullptr;
      return;
    }
    if (harness_ != nullptr) {
      EXPECT_TRUE(harness_->StopWithInterrupt()) << Log();
    }
    harness_.reset();
    if (!dir_.empty()) platform::test::RemoveTempFolder(dir_);
  }

  // Borrows `suite` for this case: the suite's first case serves it with
  // `serve` (which sets dir_ and harness_, as ServeFolder does), the others
  // find it running; TearDown gives it back instead of stopping it. A
  // server whose serving failed is not tried again: each later case fails.
  void UseSuiteServer(SuiteServer* suite, const std::function<void()>& serve) {
    if (suite->harness == nullptr) {
      ASSERT_FALSE(suite->tried) << "the suite's server did not start";
      suite->tried = true;
      suite_ = suite;
      serve();
      return;
    }
    suite_ = suite;
    dir_ = std::move(suite->dir);
    harness_ = std::move(suite->harness);
  }
  // Stops the suite's server and removes its folder.
  static void StopSuiteServer(SuiteServer* suite) {
    if (suite->harness != nullptr) {
      EXPECT_TRUE(suite->harness->StopWithInterrupt()) << suite->harness->server().output();
    }
    suite->harness.reset();
    if (!suite->dir.empty()) platform::test::RemoveTempFolder(suite->dir);
    suite->dir.clear();
    suite->tried = false;
  }

  // Generates the sample with `countTables` as the text of CountTables (the
  // start-up method calls it too) and serves it.
  void Serve(const std::string& countTables) {
    dir_ = platform::test::MakeTempFolder("q7methods.");
    ASSERT_FALSE(dir_.empty());
    ASSERT_TRUE(GenerateSampleWithMethods(dir_, {{"CountTables", countTables}}));
    ServeFolder();
  }
  // Serves the sample generated into `folder` (dir_ when empty), with
  // `settings` as the settings file's text.
  void ServeFolder(const std::string& settings = "", const std::string& folder = "") {
    harness_ = std::make_unique<ServerHarness>(settings, HarnessDatabase::kSample);
    harness_->ServeFixtureFolder(folder.empty() ? dir_ : folder);
    ASSERT_TRUE(harness_->Start());
    ASSERT_TRUE(harness_->server().WaitFor("serving " + harness_->structure())) << Log();
  }

  // Runs a project method through q7cli and checks that it ran to its end.
  void RunToItsEnd(const std::string& method) {
    const CliOutcome run = Cli({"run", method});
    EXPECT_NE(run.out.find("ended: yes"), std::string::npos) << run.out << run.err << Log();
  }

  // -- The sample with forms --
  // Generates the sample with the methods of app/form-loading-methods and
  // the form texts of app/form-loading-forms (q7sample compiles them) and
  // serves it.
  void ServeSampleWithForms() {
    const char* source = std::getenv("Q7_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    dir_ = platform::test::MakeTempFolder("q7forms.");
    ASSERT_FALSE(dir_.empty());
    ASSERT_TRUE(RunQ7sampleFromSourceFolders(
        {"--methods", std::string(source) + "/app/form-loading-methods", "--forms",
         std::string(source) + "/app/form-loading-forms", "--labels"},
        dir_));
    ServeFolder();
  }

  // Makes dir_ (its name starting with `prefix`) and in it trusted_, a
  // plug-in folder the loader's trust checks pass (ours, written by nobody
  // else), holding a copy of the bundle at `bundle`.
  void MakeFolderWithTrustedPlugin(const std::string& prefix, const std::string& bundle) {
    dir_ = platform::test::MakeTempFolder(prefix);
    ASSERT_FALSE(dir_.empty());
    chmod(dir_.c_str(), 0755);
    trusted_ = dir_ + "/trusted";
    std::filesystem::create_directories(trusted_);
    chmod(trusted_.c_str(), 0700);
    std::filesystem::copy(bundle,
                          trusted_ + "/" + std::filesystem::path(bundle).filename().string(),
                          std::filesystem::copy_options::recursive);
  }

  // q7cli as the Designer, with the sample's published password.
  CliOutcome Cli(std::vector<std::string> rest) { return CliAs("Designer", std::move(rest)); }
  // q7cli as the sample's `user`, with its published password.
  CliOutcome CliAs(const std::string& user, std::vector<std::string> rest) {
    // A set-up that failed before serving leaves no server: the case fails
    // on its own, and the shard's other cases still run.
    if (harness_ == nullptr) {
      ADD_FAILURE() << "no server is running";
      return CliOutcome{};
    }
    const std::string password =
        dir_ + (user == "Designer" ? std::string("/password") : "/password-" + user);
    std::ofstream(password) << SampleUserPassword(user) << "\n";
    chmod(password.c_str(), 0600);
    std::vector<std::string> args = {"--port", std::to_string(harness_->port()), "--user", user};
    args.insert(args.end(), {"--password-file", password});
    args.insert(args.end(), rest.begin(), rest.end());
    // A method run under the sanitizers on a machine busy with other tests
    // can outlast run's own wait; the longer one still ends a hung server.
    if (!rest.empty() && rest[0] == "run" &&
        std::find(rest.begin(), rest.end(), "--wait") == rest.end())
      args.insert(args.end(), {"--wait", "600"});
    return RunQ7cliHereWhenAlone(args);
  }
  // The value line of getvar for an interprocess variable.
  std::string Value(const std::string& name) {
    const CliOutcome got = Cli({"getvar", "1", name});
    EXPECT_EQ(got.exit, 0) << got.err;
    const size_t at = got.out.find("value: ");
    return at == std::string::npos ? got.out : got.out.substr(at + 7);
  }
  // The server's output; empty when the set-up failed before serving, so a
  // failed case reports its fault instead of crashing the shard.
  const std::string& Log() {
    static const std::string kNoServer;
    return harness_ != nullptr ? harness_->server().output() : kNoServer;
  }

  std::string dir_;
  std::string trusted_;
  std::unique_ptr<ServerHarness> harness_;
  SuiteServer* suite_ = nullptr;  // set while a case borrows its suite's server
};

}  // namespace apptest
