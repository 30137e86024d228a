// Test support: ./run.sh itself, run as a newcomer runs it, on the programs
// this build made. A scratch folder stands in for the checkout: run.sh is
// copied there, samples/ is the checkout's own (run.sh only copies from
// it) and build/release/app holds the built q7server and q7cli, which
// Q7_NO_BUILD=1 starts without installing or building anything. The client
// and web ports are free ones of this machine, given as Q7_PORT and
// Q7_WEB_PORT as a person picks other ports; the working copy run.sh makes
// is build/release/sample-run of the scratch folder, gone with it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/Q7cliRunForTests.h"
#include "app/ServerFixturesForTests.h"
#include "app/ServerHarnessForTests.h"
#include "platform/TestLoopbackPort.h"
#include "platform/TestTempFolder.h"

namespace apptest {

class RunShCheckout {
 public:
  RunShCheckout() {
    namespace fs = std::filesystem;
    const char* source = std::getenv("Q7_SOURCE_DIR");
    if (source == nullptr || folder_.empty()) return;
    // Three ports apart: one given up can come back at the next ask.
    while (webPort_ == port_) webPort_ = platform::test::FreeLoopbackPort();
    while (tlsPort_ == port_ || tlsPort_ == webPort_) tlsPort_ = platform::test::FreeLoopbackPort();
    std::error_code error;
    fs::create_directories(folder_ + "/build/release/app", error);
    fs::copy_file(std::string(source) + "/run.sh", folder_ + "/run.sh", error);
    if (error) return;
    fs::create_symlink(std::string(source) + "/samples", folder_ + "/samples", error);
    fs::create_symlink(Q7SERVER_PATH, folder_ + "/build/release/app/q7server", error);
    fs::create_symlink(Q7CLI_PATH, folder_ + "/build/release/app/q7cli", error);
    ready_ = !error;
  }
  ~RunShCheckout() {
    run_.reset();
    platform::test::RemoveTempFolder(folder_);
  }
  RunShCheckout(const RunShCheckout&) = delete;
  RunShCheckout& operator=(const RunShCheckout&) = delete;

  // Starts ./run.sh with `more` in its environment (Q7_TLS=1, Q7_WEB=0) and
  // waits until the server listens for clients and, unless Q7_WEB=0 is
  // among them, for the web.
  ::testing::AssertionResult Start(const ServerChild::Environment& more = {}) {
    if (!ready_) return ::testing::AssertionFailure() << "no scratch checkout in " << folder_;
    ServerChild::Environment env{{"Q7_NO_BUILD", "1"},
                                 {"Q7_PORT", std::to_string(port_)},
                                 {"Q7_WEB_PORT", std::to_string(webPort_)},
                                 {"Q7_TLS_PORT", std::to_string(tlsPort_)}};
    bool web = true;
    for (const auto& entry : more) {
      env.push_back(entry);
      web &= !(entry.first == "Q7_WEB" && entry.second == "0");
    }
    run_ = std::make_unique<ServerChild>(std::vector<std::string>{}, env, folder_ + "/run.sh");
    if (!run_->WaitFor(kListeningLogText + std::to_string(port_)))
      return ::testing::AssertionFailure() << "run.sh's server did not listen on " << port_ << "\n"
                                           << run_->output();
    if (web && !run_->WaitFor("the web server listens on 127.0.0.1:" + std::to_string(webPort_)))
      return ::testing::AssertionFailure() << "run.sh's server did not listen for the web\n"
                                           << run_->output();
    return ::testing::AssertionSuccess();
  }

  // Stores the three customers of the README's q7cli data block (Ann with
  // a credit of 250, Bob, and Anna, active) as Clerk, by request 55.
  ::testing::AssertionResult StoreTheReadmesCustomers() {
    const std::string password = folder_ + "/clerk.pw";
    std::ofstream(password) << SampleUserPassword("Clerk") << "\n";
    std::filesystem::permissions(password, std::filesystem::perms::owner_read);
    for (const char* items :
         {"ffff 0001 0009 00000001 0002 0000 03416e6e 0004 0001 4006fa00000000000000",
          "ffff 0001 0009 00000002 0002 0000 03426f62",
          "ffff 0001 0009 00000003 0002 0000 04416e6e61 0005 0006 0001"}) {
      const CliOutcome saved = RunQ7cli({"--port", std::to_string(port_), "--user", "Clerk",
                                         "--password-file", password, "raw", "55", items});
      if (saved.exit != 0)
        return ::testing::AssertionFailure() << "saving " << items << ": " << saved.err;
    }
    return ::testing::AssertionSuccess();
  }

  // The scratch checkout (also a fine HOME for what the README runs).
  const std::string& folder() const { return folder_; }
  // The working copy run.sh serves.
  std::string workingCopy() const { return folder_ + "/build/release/sample-run"; }
  UInt16 port() const { return port_; }
  UInt16 webPort() const { return webPort_; }
  UInt16 tlsPort() const { return tlsPort_; }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(webPort_) + path;
  }
  // run.sh's lines and then the server's log, both on standard error.
  ServerChild& run() { return *run_; }

 private:
  std::string folder_ = platform::test::MakeTempFolder("q7runsh.");
  bool ready_ = false;
  UInt16 port_ = platform::test::FreeLoopbackPort();
  UInt16 webPort_ = platform::test::FreeLoopbackPort();
  UInt16 tlsPort_ = platform::test::FreeLoopbackPort();
  std::unique_ptr<ServerChild> run_;
};

}  // namespace apptest
