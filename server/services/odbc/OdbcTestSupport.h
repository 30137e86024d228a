// For tests of the ODBC layer and of what is built on it: odbc.ini and
// odbcinst.ini written into a folder of the test's own and named to the
// driver manager through ODBCINI and ODBCINSTINI for the life of the object,
// with a data source on the SQLite ODBC driver and one on the test driver
// shim, both on one database file in that folder.
//
// The shim (OdbcTestShim.c) is a driver of ours that forwards every call to
// the SQLite driver and shows what that driver never does: it refuses a
// parameter-set size other than 1, answers SQL_STILL_EXECUTING twice to a
// statement text holding kOdbcShimStillExecuting before running it, and
// quotes identifiers with a grave accent.
//
// Header only: it is compiled into the test programs alone. The build
// passes the two drivers' paths to everything that links the layer.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "platform/EnvironmentTestSupport.h"
#include "platform/TestTempFolder.h"

#ifndef Q7_ODBC_SQLITE_DRIVER
#define Q7_ODBC_SQLITE_DRIVER "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"
#endif
#ifndef Q7_ODBC_TEST_SHIM
#define Q7_ODBC_TEST_SHIM ""
#endif

namespace odbc::test {

inline constexpr const char* kTestDataSource = "Q7Test";      // the SQLite driver
inline constexpr const char* kShimDataSource = "Q7TestShim";  // the shim
// A statement text holding this makes the shim answer SQL_STILL_EXECUTING twice.
inline constexpr const char* kShimStillExecuting = "/*still executing*/";

inline const char* SqliteDriverPath() { return Q7_ODBC_SQLITE_DRIVER; }
inline const char* ShimPath() { return Q7_ODBC_TEST_SHIM; }

class OdbcTestSources {
 public:
  // folder: an existing POSIX folder of the test's (its temporary folder).
  // The driver manager reads the files at each log-in.
  explicit OdbcTestSources(const std::string& folder)
      : fFolder(folder),
        fDatabase(folder + "/q7test.sqlite"),
        fOdbcIni("ODBCINI", (WriteFiles(folder), folder + "/odbc.ini")),
        fOdbcInstIni("ODBCINSTINI", folder + "/odbcinst.ini") {}
  OdbcTestSources(const OdbcTestSources&) = delete;
  OdbcTestSources& operator=(const OdbcTestSources&) = delete;

  const std::string& DatabasePath() const { return fDatabase; }
  const std::string& Folder() const { return fFolder; }

 private:
  static void WriteFiles(const std::string& folder) {
    std::ofstream inst(folder + "/odbcinst.ini");
    inst << "[ODBC Drivers]\nQ7 SQLite=Installed\nQ7 Shim=Installed\n\n"
         << "[Q7 SQLite]\nDriver=" << SqliteDriverPath() << "\n\n"
         << "[Q7 Shim]\nDriver=" << ShimPath() << "\n";
    std::ofstream ini(folder + "/odbc.ini");
    ini << "[ODBC Data Sources]\n"
        << kTestDataSource << "=Q7 SQLite\n"
        << kShimDataSource << "=Q7 Shim\n\n"
        << "[" << kTestDataSource << "]\nDriver=" << SqliteDriverPath() << "\nDatabase=" << folder
        << "/q7test.sqlite\nTimeout=1000\n\n"
        << "[" << kShimDataSource << "]\nDriver=" << ShimPath() << "\nDatabase=" << folder
        << "/q7test.sqlite\nTimeout=1000\n";
  }

  std::string fFolder;
  std::string fDatabase;
  platform::test::ScopedEnv fOdbcIni;
  platform::test::ScopedEnv fOdbcInstIni;
};

// A test with a scratch folder holding the two data sources; the folder goes
// when the test ends.
class OdbcSourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = platform::test::MakeTempFolder("q7odbc");
    ASSERT_FALSE(folder_.empty());
    sources_ = std::make_unique<OdbcTestSources>(folder_);
  }
  void TearDown() override {
    sources_.reset();
    platform::test::RemoveTempFolder(folder_);
  }

  std::string folder_;
  std::unique_ptr<OdbcTestSources> sources_;
};

}  // namespace odbc::test
