// The driver manager, loaded at run time. The server runs without iODBC
// installed: libiodbc.so.2 is opened on first use with the platform's code
// loader, and the functions the layer calls are resolved into one table.
// When the library (or its SQLConnect) is missing, OdbcDriverManagerPresent
// answers false and the ODBC commands refuse with their error 9914 instead of
// calling anything.
//
// Texts go through the narrow API as UTF-8: iODBC's wide API uses 4-byte
// units, which nothing else in the program speaks.
//
// Only the layer's own sources include this header (it pulls in the driver
// manager's headers and their TRUE, FALSE and BOOL); tests include it to put
// counting wrappers into the table.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>

#include "server/services/odbc/OdbcTypes.h"

// The driver manager's entry points. A member is nil when the library lacks it.
struct OdbcFunctions {
  decltype(&::SQLAllocHandle) SQLAllocHandle = nullptr;
  decltype(&::SQLFreeHandle) SQLFreeHandle = nullptr;
  decltype(&::SQLSetEnvAttr) SQLSetEnvAttr = nullptr;
  decltype(&::SQLConnect) SQLConnect = nullptr;
  decltype(&::SQLDisconnect) SQLDisconnect = nullptr;
  decltype(&::SQLGetDiagRec) SQLGetDiagRec = nullptr;
  decltype(&::SQLSetConnectAttr) SQLSetConnectAttr = nullptr;
  decltype(&::SQLGetConnectAttr) SQLGetConnectAttr = nullptr;
  decltype(&::SQLEndTran) SQLEndTran = nullptr;
  decltype(&::SQLGetInfo) SQLGetInfo = nullptr;
  decltype(&::SQLGetFunctions) SQLGetFunctions = nullptr;
  decltype(&::SQLDataSources) SQLDataSources = nullptr;
  decltype(&::SQLExecDirect) SQLExecDirect = nullptr;
  decltype(&::SQLPrepare) SQLPrepare = nullptr;
  decltype(&::SQLExecute) SQLExecute = nullptr;
  decltype(&::SQLParamData) SQLParamData = nullptr;
  decltype(&::SQLPutData) SQLPutData = nullptr;
  decltype(&::SQLNumResultCols) SQLNumResultCols = nullptr;
  decltype(&::SQLNumParams) SQLNumParams = nullptr;
  decltype(&::SQLDescribeParam) SQLDescribeParam = nullptr;
  decltype(&::SQLDescribeCol) SQLDescribeCol = nullptr;
  decltype(&::SQLColAttribute) SQLColAttribute = nullptr;
  decltype(&::SQLRowCount) SQLRowCount = nullptr;
  decltype(&::SQLFetch) SQLFetch = nullptr;
  decltype(&::SQLMoreResults) SQLMoreResults = nullptr;
  decltype(&::SQLFreeStmt) SQLFreeStmt = nullptr;
  decltype(&::SQLSetStmtAttr) SQLSetStmtAttr = nullptr;
  decltype(&::SQLGetStmtAttr) SQLGetStmtAttr = nullptr;
  decltype(&::SQLBindCol) SQLBindCol = nullptr;
  decltype(&::SQLBindParameter) SQLBindParameter = nullptr;
  decltype(&::SQLGetData) SQLGetData = nullptr;
  decltype(&::SQLTables) SQLTables = nullptr;
  decltype(&::SQLColumns) SQLColumns = nullptr;
  decltype(&::SQLCancel) SQLCancel = nullptr;
};

// The library the driver manager is loaded from at first use.
inline constexpr const char* kIodbcLibraryName = "libiodbc.so.2";

// Loads the driver manager on first call; true when it and its SQLConnect
// are there. A library that does not load is logged once.
bool OdbcDriverManagerPresent();

// The table of the loaded driver manager. Callers test
// OdbcDriverManagerPresent first; without it every member is nil. Tests may
// replace members (to count or refuse calls) and put them back.
OdbcFunctions& Odbc();

// Forgets the loaded library (it stays mapped) and makes the next first use
// load from `library` (a name the system's loader searches, or a path).
// For tests: one names a library that does not exist.
void ResetOdbcDriverManager(const std::string& library = kIodbcLibraryName);

// One pause while a driver call is still executing: the running process
// sleeps 10 ticks, then yields, so that other processes run while the driver
// works in asynchronous mode.
void OdbcWaitForDriver();

// Repeats a driver call while it answers SQL_STILL_EXECUTING, pausing before
// each repetition.
template <typename Call>
SQLRETURN OdbcCallWithWaiting(Call&& call) {
  SQLRETURN rc = call();
  while (rc == SQL_STILL_EXECUTING) {
    OdbcWaitForDriver();
    rc = call();
  }
  return rc;
}
