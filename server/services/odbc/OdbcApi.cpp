// The driver manager is opened once, on the first call that needs it, and
// stays open for the program's life: driver handles made through it must not
// outlive its code.
#include "server/services/odbc/OdbcApi.h"

#include "platform/CodeLibraries.h"
#include "platform/Log.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"

static_assert(sizeof(SQLLEN) == sizeof(OdbcLength), "indicators are SQLLEN wide");
static_assert(sizeof(SQLHANDLE) == sizeof(OdbcHandle), "handles are pointers");

namespace {

struct DriverManagerState {
  std::string library = kIodbcLibraryName;
  bool tried = false;
  void* code = nullptr;
  OdbcFunctions functions;
};

DriverManagerState& DriverManager() {
  static DriverManagerState state;
  return state;
}

template <typename Function>
void Resolve(void* code, Function* slot, const char* name) {
  *slot = reinterpret_cast<Function>(platform::FindCodeSymbol(code, name, true));
}

void LoadDriverManager(DriverManagerState& s) {
  s.tried = true;
  s.code = platform::LoadCodeLibrary(s.library);
  if (!s.code) {
    platform::Logf(platform::LogLevel::kWarning,
                   "ODBC: the driver manager \"%s\" could not be loaded; ODBC is unavailable",
                   s.library.c_str());
    return;
  }
  OdbcFunctions& f = s.functions;
#define Q7_RESOLVE_ODBC(name) Resolve(s.code, &f.name, #name)
  Q7_RESOLVE_ODBC(SQLAllocHandle);
  Q7_RESOLVE_ODBC(SQLFreeHandle);
  Q7_RESOLVE_ODBC(SQLSetEnvAttr);
  Q7_RESOLVE_ODBC(SQLConnect);
  Q7_RESOLVE_ODBC(SQLDisconnect);
  Q7_RESOLVE_ODBC(SQLGetDiagRec);
  Q7_RESOLVE_ODBC(SQLSetConnectAttr);
  Q7_RESOLVE_ODBC(SQLGetConnectAttr);
  Q7_RESOLVE_ODBC(SQLEndTran);
  Q7_RESOLVE_ODBC(SQLGetInfo);
  Q7_RESOLVE_ODBC(SQLGetFunctions);
  Q7_RESOLVE_ODBC(SQLDataSources);
  Q7_RESOLVE_ODBC(SQLExecDirect);
  Q7_RESOLVE_ODBC(SQLPrepare);
  Q7_RESOLVE_ODBC(SQLExecute);
  Q7_RESOLVE_ODBC(SQLParamData);
  Q7_RESOLVE_ODBC(SQLPutData);
  Q7_RESOLVE_ODBC(SQLNumResultCols);
  Q7_RESOLVE_ODBC(SQLNumParams);
  Q7_RESOLVE_ODBC(SQLDescribeParam);
  Q7_RESOLVE_ODBC(SQLDescribeCol);
  Q7_RESOLVE_ODBC(SQLColAttribute);
  Q7_RESOLVE_ODBC(SQLRowCount);
  Q7_RESOLVE_ODBC(SQLFetch);
  Q7_RESOLVE_ODBC(SQLMoreResults);
  Q7_RESOLVE_ODBC(SQLFreeStmt);
  Q7_RESOLVE_ODBC(SQLSetStmtAttr);
  Q7_RESOLVE_ODBC(SQLGetStmtAttr);
  Q7_RESOLVE_ODBC(SQLBindCol);
  Q7_RESOLVE_ODBC(SQLBindParameter);
  Q7_RESOLVE_ODBC(SQLGetData);
  Q7_RESOLVE_ODBC(SQLTables);
  Q7_RESOLVE_ODBC(SQLColumns);
  Q7_RESOLVE_ODBC(SQLCancel);
#undef Q7_RESOLVE_ODBC
  if (!f.SQLConnect)
    platform::Logf(platform::LogLevel::kWarning,
                   "ODBC: \"%s\" has no SQLConnect; ODBC is unavailable", s.library.c_str());
}

}  // namespace

bool OdbcDriverManagerPresent() {
  DriverManagerState& s = DriverManager();
  if (!s.tried) LoadDriverManager(s);
  return s.functions.SQLConnect != nullptr;
}

OdbcFunctions& Odbc() {
  DriverManagerState& s = DriverManager();
  if (!s.tried) LoadDriverManager(s);
  return s.functions;
}

void ResetOdbcDriverManager(const std::string& library) {
  // The old library stays mapped: a handle it gave out may still be freed
  // through a table copied before the reset, and unloading a driver manager
  // with drivers loaded is not safe.
  DriverManagerState& s = DriverManager();
  s = DriverManagerState{};
  s.library = library;
}

void OdbcWaitForDriver() {
  shell::DelayProcess(shell::GetCurrentProcessNumber(), 10);
  shell::YieldProcess();
}
