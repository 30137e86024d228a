// Test support: the real q7server serving the sample generated from one of
// the method folders of app/ (see SampleWithMethodsForTests.h), and q7cli's
// verbs talking to it as the Administrator (inside this program when called
// from the test's main thread: RunQ7cliHereWhenAlone). Backup settings can be written
// into the served copy before the server starts; a restored copy is served
// on its own beside it (ServedDatabase). Header only: linked into tests
// alone.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Q7cliRunForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "app/ServerHarnessForTests.h"
#include "platform/TestTempFolder.h"

namespace apptest {

// Prepares a served copy with `settings` as its backup settings file and an
// empty "Backups" folder beside the structure.
inline std::function<bool(const std::string& folder)> WithBackupSettings(const char* settings) {
  return [settings](const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder + "/Preferences/Backup", ec);
    std::filesystem::create_directories(folder + "/Backups", ec);
    std::ofstream out(folder + "/Preferences/Backup/Backup.xml", std::ios::trunc);
    out << settings;
    return !ec && bool(out.flush());
  };
}

// A q7server on a structure and its data file (-d), listening where the
// system chooses; a data file that is not the one the structure records is
// served all the same (it is a restored copy).
class ServedDatabase {
 public:
  ServedDatabase(const std::string& folder, const std::string& structure, const std::string& data)
      : conf_(folder + "/served.conf") {
    std::ofstream out(conf_, std::ios::trunc);
    out << "client-server-address = 127.0.0.1\nclient-server-port = 0\nweb = off\n"
        << "repoint-data-file = yes\n";
    out.close();
    chmod(conf_.c_str(), 0600);
    server_ = std::make_unique<ServerChild>(std::vector<std::string>{"-d", data, structure},
                                            ServerChild::Environment{{"Q7SERVER_CONF", conf_}});
    std::string rest;
    if (server_->WaitForLine(kListeningLogText, &rest))
      port_ = UInt16(std::strtol(rest.c_str(), nullptr, 10));
  }
  bool Serving() { return port_ != 0 && server_->WaitFor("serving"); }
  UInt16 port() const { return port_; }
  ServerChild& server() { return *server_; }

 private:
  std::string conf_;
  std::unique_ptr<ServerChild> server_;
  UInt16 port_ = 0;
};

class AdministratorServerFixture : public ::testing::Test {
 protected:
  // Generates the sample with the methods of app/`methods` into a temporary
  // folder named from `prefix`, lets `prepare` change the copy, and serves it
  // (with `environment` added to the server's).
  void StartOn(const std::string& methods, const std::string& prefix,
               std::function<bool(const std::string& folder)> prepare = nullptr,
               ServerChild::Environment environment = {}) {
    ASSERT_TRUE(GenerateFromTestMethods(methods, prefix, &sample_));
    harness_ = std::make_unique<ServerHarness>("", HarnessDatabase::kSample);
    harness_->ServeFixtureFolder(sample_);
    if (!environment.empty()) harness_->UseProgram(Q7SERVER_PATH, std::move(environment));
    if (prepare) harness_->PrepareCopy(prepare);
    ASSERT_TRUE(harness_->Start());
    ASSERT_TRUE(harness_->server().WaitFor("serving " + harness_->structure()))
        << harness_->server().output();
    password_ = sample_ + "/password";
    std::ofstream(password_) << SampleUserPassword("Administrator") << "\n";
    chmod(password_.c_str(), 0600);
  }
  void TearDown() override {
    harness_.reset();
    if (!sample_.empty()) platform::test::RemoveTempFolder(sample_);
  }

  // q7cli's arguments naming the Administrator on the server at `port`.
  std::vector<std::string> AdministratorOn(UInt16 port) const {
    return {"--port",        std::to_string(port), "--user",
            "Administrator", "--password-file",    password_};
  }
  CliOutcome CliOn(UInt16 port, std::vector<std::string> rest) const {
    std::vector<std::string> args = AdministratorOn(port);
    args.insert(args.end(), rest.begin(), rest.end());
    return RunQ7cliHereWhenAlone(args);
  }
  CliOutcome Cli(std::vector<std::string> rest) const { return CliOn(harness_->port(), rest); }
  std::string Folder() const { return harness_->folder(); }

  std::string sample_;
  std::string password_;
  std::unique_ptr<ServerHarness> harness_;
};

}  // namespace apptest
