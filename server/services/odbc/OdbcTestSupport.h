// For tests of the ODBC layer and of what is built on it: odbc.ini and
// odbcinst.ini written into a scratch folder and named to the driver manager
// through ODBCINI and ODBCINSTINI, with a data source on the SQLite ODBC
// driver and one on the test driver shim, both on one database file in that
// folder. In-process tests share one such folder per program (see
// SharedOdbcTestSources); a server started as a child gets files of its own
// (OdbcTestSources::WriteFiles). OdbcCallCounter counts driver calls.
//
// The shim (OdbcTestShim.c) is a driver of ours that forwards every call to
// the SQLite driver and shows what that driver never does: it refuses a
// parameter-set size other than 1, answers SQL_STILL_EXECUTING twice to a
// statement text holding kShimStillExecuting before running it, and quotes
// identifiers with a grave accent.
//
// Header only: it is compiled into the test programs alone. The build
// passes the two drivers' paths to everything that links the layer.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "platform/CommandOutputForTests.h"
#include "platform/EnvironmentTestSupport.h"
#include "platform/TestTempFolder.h"
#include "server/services/odbc/OdbcApi.h"

#ifndef Q7_ODBC_SQLITE_DRIVER
#define Q7_ODBC_SQLITE_DRIVER "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"
#endif
#ifndef Q7_ODBC_TEST_SHIM
#define Q7_ODBC_TEST_SHIM ""
#endif

namespace server::odbc::test {

inline constexpr const char* kTestDataSource = "Q7Test";      // the SQLite driver
inline constexpr const char* kShimDataSource = "Q7TestShim";  // the shim
// A statement text holding this makes the shim answer SQL_STILL_EXECUTING twice.
inline constexpr const char* kShimStillExecuting = "/*still executing*/";

inline const char* SqliteDriverPath() { return Q7_ODBC_SQLITE_DRIVER; }
inline const char* ShimPath() { return Q7_ODBC_TEST_SHIM; }

// The SQLite driver's configuration reader (unixODBC's odbcinst library,
// which the driver opens at run time and closes again) would leave what it
// parsed behind in memory that no longer belongs to any library at each
// log-in. Both stay mapped so that the reader's memory stays reachable and
// its files are read once.
inline void KeepSqliteDriverMapped() {
  static void* const driver = dlopen(SqliteDriverPath(), RTLD_NOW | RTLD_NODELETE);
  static void* const reader = dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
  (void)driver;
  (void)reader;
}

class OdbcTestSources {
 public:
  // folder: an existing POSIX folder of the test's (its temporary folder).
  // The driver manager reads the files at each log-in.
  explicit OdbcTestSources(const std::string& folder)
      : fFolder(folder),
        fDatabase(folder + "/q7test.sqlite"),
        fOdbcIni("ODBCINI", (WriteFiles(folder), folder + "/odbc.ini")),
        fOdbcInstIni("ODBCINSTINI", folder + "/odbcinst.ini") {
    KeepSqliteDriverMapped();
  }
  OdbcTestSources(const OdbcTestSources&) = delete;
  OdbcTestSources& operator=(const OdbcTestSources&) = delete;

  const std::string& DatabasePath() const { return fDatabase; }
  const std::string& Folder() const { return fFolder; }
  // What the sqlite3 shell answers to `sql` on the sources' database (its
  // output and errors): the peer that reads and writes behind the driver.
  std::string Sqlite(const std::string& sql) const {
    return platform::test::CommandOutput("sqlite3 '" + fDatabase + "' \"" + sql + "\" 2>&1");
  }

  // Writes odbc.ini and odbcinst.ini into folder (for a server started as a
  // child process: name them to it with ODBCINI and ODBCINSTINI).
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

 private:
  std::string fFolder;
  std::string fDatabase;
  platform::test::ScopedEnv fOdbcIni;
  platform::test::ScopedEnv fOdbcInstIni;
};

// Counts the driver manager calls made while it lives, by function name: it
// puts counting wrappers into the table (OdbcApi.h) and the real entries
// back at the end. One at a time.
class OdbcCallCounter {
 public:
  OdbcCallCounter() {
    Saved() = Odbc();
    Counts().clear();
    OdbcFunctions& f = Odbc();
#define Q7_COUNT_ODBC_CALLS(name)      \
  if (f.name)                          \
  f.name = [](auto... arguments) {     \
    ++Counts()[#name];                 \
    return Saved().name(arguments...); \
  }
    Q7_COUNT_ODBC_CALLS(SQLAllocHandle);
    Q7_COUNT_ODBC_CALLS(SQLFreeHandle);
    Q7_COUNT_ODBC_CALLS(SQLSetEnvAttr);
    Q7_COUNT_ODBC_CALLS(SQLConnect);
    Q7_COUNT_ODBC_CALLS(SQLDisconnect);
    Q7_COUNT_ODBC_CALLS(SQLGetDiagRec);
    Q7_COUNT_ODBC_CALLS(SQLSetConnectAttr);
    Q7_COUNT_ODBC_CALLS(SQLGetConnectAttr);
    Q7_COUNT_ODBC_CALLS(SQLEndTran);
    Q7_COUNT_ODBC_CALLS(SQLGetInfo);
    Q7_COUNT_ODBC_CALLS(SQLGetFunctions);
    Q7_COUNT_ODBC_CALLS(SQLDataSources);
    Q7_COUNT_ODBC_CALLS(SQLExecDirect);
    Q7_COUNT_ODBC_CALLS(SQLPrepare);
    Q7_COUNT_ODBC_CALLS(SQLExecute);
    Q7_COUNT_ODBC_CALLS(SQLParamData);
    Q7_COUNT_ODBC_CALLS(SQLPutData);
    Q7_COUNT_ODBC_CALLS(SQLNumResultCols);
    Q7_COUNT_ODBC_CALLS(SQLNumParams);
    Q7_COUNT_ODBC_CALLS(SQLDescribeParam);
    Q7_COUNT_ODBC_CALLS(SQLDescribeCol);
    Q7_COUNT_ODBC_CALLS(SQLColAttribute);
    Q7_COUNT_ODBC_CALLS(SQLRowCount);
    Q7_COUNT_ODBC_CALLS(SQLFetch);
    Q7_COUNT_ODBC_CALLS(SQLMoreResults);
    Q7_COUNT_ODBC_CALLS(SQLFreeStmt);
    Q7_COUNT_ODBC_CALLS(SQLSetStmtAttr);
    Q7_COUNT_ODBC_CALLS(SQLGetStmtAttr);
    Q7_COUNT_ODBC_CALLS(SQLBindCol);
    Q7_COUNT_ODBC_CALLS(SQLBindParameter);
    Q7_COUNT_ODBC_CALLS(SQLGetData);
    Q7_COUNT_ODBC_CALLS(SQLTables);
    Q7_COUNT_ODBC_CALLS(SQLColumns);
    Q7_COUNT_ODBC_CALLS(SQLCancel);
#undef Q7_COUNT_ODBC_CALLS
  }
  ~OdbcCallCounter() { Odbc() = Saved(); }
  OdbcCallCounter(const OdbcCallCounter&) = delete;
  OdbcCallCounter& operator=(const OdbcCallCounter&) = delete;

  int Count(const std::string& name) const {
    const auto it = Counts().find(name);
    return it == Counts().end() ? 0 : it->second;
  }
  int Total() const {
    int total = 0;
    for (const auto& [name, count] : Counts()) total += count;
    return total;
  }
  void Clear() { Counts().clear(); }
  // The real entries, for a test that puts a fake of its own in the table.
  static OdbcFunctions& Saved() {
    static OdbcFunctions saved;
    return saved;
  }

 private:
  static std::map<std::string, int>& Counts() {
    static std::map<std::string, int> counts;
    return counts;
  }
};

// The data sources of a test program. The driver's configuration reader
// remembers the files ODBCINI and ODBCINSTINI named when it first read them,
// for the life of the process: every test of a program shares one folder of
// ini files, made at the first use and removed at exit.
inline const OdbcTestSources& SharedOdbcTestSources() {
  struct Owner {
    Owner() : folder(platform::test::MakeTempFolder("q7odbc")), sources(folder) {}
    ~Owner() { platform::test::RemoveTempFolder(folder); }
    std::string folder;
    OdbcTestSources sources;
  };
  static Owner owner;
  return owner.sources;
}

// The folder of the shared sources (and of their database file).
inline const std::string& SharedOdbcTestFolder() { return SharedOdbcTestSources().Folder(); }

// The shared sources on an empty database (its file removed).
inline const OdbcTestSources& FreshOdbcTestSources() {
  const OdbcTestSources& sources = SharedOdbcTestSources();
  std::remove(sources.DatabasePath().c_str());
  return sources;
}

// A test with the two data sources on an empty database.
class OdbcSourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const OdbcTestSources& sources = FreshOdbcTestSources();
    ASSERT_FALSE(sources.Folder().empty());
    folder_ = sources.Folder();
    database_ = sources.DatabasePath();
  }

  std::string folder_;
  std::string database_;
};

}  // namespace server::odbc::test
