// The SQLite ODBC driver reads a data source's settings through an
// installer library it loads and unloads by itself at every connection, and
// that library keeps about 1.5 KB of what it read (reproduced with a plain C
// program and nothing of ours). Unloaded, it cannot even be named in a leak
// report. The test program keeps the driver and both installer libraries
// loaded for its whole run and tells the leak checker that what they keep
// is theirs. Kept loaded, the installer library also keeps the settings it
// read: the tests of one program therefore share one folder of ini files
// (SharedOdbcTestFolder), each starting with a new database file.
#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "platform/TestTempFolder.h"
#include "server/services/odbc/OdbcTestSupport.h"

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libsqlite3odbc.so\nleak:libodbcinst.so\nleak:libiodbcinst.so\n";
}

namespace {

void KeepLoaded(const char* library) { (void)dlopen(library, RTLD_NOW | RTLD_NODELETE); }

[[maybe_unused]] const bool gDriverLibrariesKept = [] {
  KeepLoaded(odbc::test::SqliteDriverPath());
  KeepLoaded("libodbcinst.so.2");
  KeepLoaded("libiodbcinst.so.2");

  return true;
}();

}  // namespace

namespace server::odbc::test {

std::string SharedOdbcTestFolder() {
  // Never destroyed: the exit handler that removes the folder reads it.
  static const std::string* folder = [] {
    auto* made = new std::string(platform::test::MakeTempFolder("q7odbc."));
    std::atexit([] { platform::test::RemoveTempFolder(SharedOdbcTestFolder()); });
    return made;
  }();
  return *folder;
}

}  // namespace server::odbc::test
