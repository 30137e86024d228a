// Test support for the tests that handle a database's files as an operator
// would (copies, links, a data file named by hand) and start the real
// q7server on them: one run of the server with a settings file of the
// test's, and a fixture that makes a database by the creation in a folder
// of its own.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/CreatedDatabaseForTests.h"
#include "app/ServerFixturesForTests.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/HandleUtilities.h"

namespace apptest {

// A file's bytes (none when there is no file).
inline std::vector<char> FileBytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file of a folder by name, with its bytes.
inline std::map<std::string, std::vector<char>> FolderBytesOf(const std::string& folder) {
  std::map<std::string, std::vector<char>> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files[entry.path().filename().string()] = FileBytesOf(entry.path().string());
  return files;
}

// Starts q7server with `settings` written to the settings file at
// settingsPath (mode 0600). A server that `serves` is stopped with SIGTERM
// once it serves. Answers its exit status; *output receives what it wrote.
inline int RunServerOnce(const std::vector<std::string>& args, const std::string& settingsPath,
                         const std::string& settings, bool serves, std::string* output) {
  std::ofstream(settingsPath, std::ios::trunc) << settings;
  chmod(settingsPath.c_str(), 0600);
  ServerChild server(args, {{"Q7SERVER_CONF", settingsPath}});
  if (serves) {
    EXPECT_TRUE(server.WaitFor("serving")) << server.output();
    server.Signal(SIGTERM);
  }
  const int status = server.Exit();
  *output = server.output();
  return status;
}

// A database "Shop" made by the creation in dir_/Shop (Shop.Q7B, Shop.RSR,
// Shop.Q7D), closed again, and a settings file of the test's.
class OperatorDatabaseFixture : public CreatedDatabaseFixture {
 protected:
  void SetUp() override {
    CreatedDatabaseFixture::SetUp();
    if (HasFatalFailure()) return;
    settings_ = dir_ + "/q7server.conf";
    std::filesystem::create_directory(dir_ + "/Shop");
    CreateDatabase(FSRef{dir_ + "/Shop/Shop"});
    ASSERT_EQ(LastFileError(), noErr);
    ASSERT_EQ(CloseDataSegments(), noErr);
    CloseCreatedDatabase();
    OpenTableStructures().Clear();
  }
  // The server's run on args with the settings text; its exit status, and
  // what it wrote in output_.
  int Run(const std::vector<std::string>& args, const std::string& settings, bool serves) {
    return RunServerOnce(args, settings_, settings, serves, &output_);
  }
  bool Said(const std::string& words) const { return output_.find(words) != std::string::npos; }

  std::string settings_;
  std::string output_;
};

}  // namespace apptest
