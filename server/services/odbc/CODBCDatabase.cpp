/*
 * Manages one ODBC connection from handle allocation to log-out. Operations that talk to the
 * driver first pass through EnsureHandles, so they work on handles made on demand, and most driver
 * failures are read into fError from the handle involved. Connect keeps copies of the log-in
 * strings, which later feed GetConnectionText. Disconnect undoes everything but the environment
 * handle, closing the registered record sets before the connection they depend on; a later Connect
 * allocates a new connection handle.
 */
#include "server/services/odbc/CODBCDatabase.h"

#include <algorithm>
#include <cstring>

#include "server/services/odbc/CODBCRecordSet.h"
#include "server/services/odbc/DriverConnectDialog.h"
#include "server/services/odbc/OdbcApi.h"
#include "server/services/odbc/OdbcText.h"

namespace {

// An owned zero-terminated copy; nil when memory runs out.
char* CopyLogInString(const char* text) {
  const size_t length = std::strlen(text);
  auto* copy = new (std::nothrow) char[length + 1];
  if (copy) std::memcpy(copy, text, length + 1);
  return copy;
}

void FreeString(char** text) {
  delete[] * text;
  *text = nullptr;
}

}  // namespace

// The environment goes last, because ODBC wants the connections allocated on it freed first.
CODBCDatabase::~CODBCDatabase() {
  (void)Disconnect();
  FreeLogInStrings();
  OdbcFunctions& odbc = Odbc();
  if (fConnection && odbc.SQLFreeHandle) odbc.SQLFreeHandle(SQL_HANDLE_DBC, fConnection);
  if (fEnvironment && odbc.SQLFreeHandle) odbc.SQLFreeHandle(SQL_HANDLE_ENV, fEnvironment);
}

void CODBCDatabase::FreeLogInStrings() {
  // The password leaves no copy behind in freed memory.
  if (fPassword) std::memset(fPassword, 0, std::strlen(fPassword));
  // FreeString leaves each field nil, so calling this again, as the destructor does after
  // Disconnect, does nothing more.
  FreeString(&fDataSourceName);
  FreeString(&fUserName);
  FreeString(&fPassword);
}

// Each handle is stored only once its allocation succeeded, so a later call tries again for the
// one still missing. Existing handles are left alone and cost no driver call.
SInt16 CODBCDatabase::EnsureHandles() {
  if (!OdbcDriverManagerPresent()) {
    fError.SetKind(kOdbcErrorDriver);
    return 1;
  }
  OdbcFunctions& odbc = Odbc();
  if (!fEnvironment) {
    SQLHANDLE env = nullptr;
    if (!OdbcSucceeded(odbc.SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
      fError.Raise(env, SQL_HANDLE_ENV);
      return 1;
    }
    // The ODBC version has to be declared before a connection handle is allocated on this
    // environment, hence its place here.
    fEnvironment = env;
    (void)odbc.SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                             SQL_IS_UINTEGER);
  }
  if (!fConnection) {
    SQLHANDLE dbc = nullptr;
    if (!OdbcSucceeded(odbc.SQLAllocHandle(SQL_HANDLE_DBC, fEnvironment, &dbc))) {
      // A failed allocation leaves no connection handle to read; the
      // environment holds the diagnostic.
      fError.Raise(dbc ? dbc : fEnvironment, dbc ? SQL_HANDLE_DBC : SQL_HANDLE_ENV);
      return 1;
    }
    fConnection = dbc;
  }
  return 0;
}

SInt16 CODBCDatabase::Connect(const char* dataSourceName, const char* userName,
                              const char* password) {
  // The copies of an earlier attempt go first. The new ones stay even when the log-in is refused,
  // so GetConnectionText then describes the failed attempt.
  FreeLogInStrings();
  bool copied = true;
  // A nil argument leaves its field nil, which is also what SQLConnect receives. The first copy
  // that fails skips the remaining ones.
  if (dataSourceName) copied = (fDataSourceName = CopyLogInString(dataSourceName)) != nullptr;
  if (copied && userName) copied = (fUserName = CopyLogInString(userName)) != nullptr;
  if (copied && password) copied = (fPassword = CopyLogInString(password)) != nullptr;
  if (!copied) {
    fError.RaiseMemory();
    return 2;
  }
  // After a Disconnect the connection handle is nil, so this is where a reconnection gets its new
  // one.
  if (EnsureHandles() != 0) return 1;
  auto text = [](char* s) { return reinterpret_cast<SQLCHAR*>(s); };
  const SQLRETURN rc = Odbc().SQLConnect(fConnection, text(fDataSourceName), SQL_NTS,
                                         text(fUserName), SQL_NTS, text(fPassword), SQL_NTS);
  if (!OdbcSucceeded(rc)) {
    fError.Raise(fConnection, SQL_HANDLE_DBC);
    return 1;
  }
  fConnected = true;
  return 0;
}

SInt16 CODBCDatabase::ConnectWithDialog() {
  if (const SInt16 result = EnsureHandles(); result != 0) return result;
  DriverConnectDialog dialog(fEnvironment);
  // Cancelling leaves fError as it was. EnsureHandles must come before the dialog, which is given
  // the environment handle.
  if (!dialog.Run()) return 2;
  return Connect(dialog.GetDataSourceName().c_str(), dialog.GetUserName().c_str(),
                 dialog.GetPassword().c_str());
}

// Record sets are closed while the connection still exists, since their statements belong to it. A
// second call finds no connection handle and answers 0.
SInt16 CODBCDatabase::Disconnect() {
  // Closing a record set may not remove it from the list; walk a copy.
  const std::vector<CODBCRecordSet*> recordSets = fRecordSets;
  for (CODBCRecordSet* recordSet : recordSets) {
    (void)recordSet->Close();
    // Close keeps the statement handle, so it is freed separately here. The record set is then
    // marked released, and its later Close makes no driver call.
    recordSet->ReleaseStatement();
  }
  bool failed = false;
  if (fConnection) {
    OdbcFunctions& odbc = Odbc();
    // A handle that was allocated but never logged in makes SQLDisconnect fail too, so Disconnect
    // after a refused Connect answers 1.
    failed = !OdbcSucceeded(odbc.SQLDisconnect(fConnection));
    (void)odbc.SQLFreeHandle(SQL_HANDLE_DBC, fConnection);
    fConnection = nullptr;
  }
  fConnected = false;
  // From here on Commit goes to the driver, even after a new Connect, until SetAutoCommitOn
  // succeeds.
  fAutoCommit = false;
  FreeLogInStrings();
  if (failed) {
    // Only the kind is set: the handle that held the diagnostic has already been freed.
    fError.SetKind(kOdbcErrorDriver);
    return 1;
  }
  return 0;
}

SInt16 CODBCDatabase::SetAutoCommitOn() {
  if (EnsureHandles() != 0) return 1;
  if (!OdbcSucceeded(Odbc().SQLSetConnectAttr(fConnection, SQL_ATTR_AUTOCOMMIT,
                                              reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                                              SQL_IS_INTEGER))) {
    fError.Raise(fConnection, SQL_HANDLE_DBC);
    return 1;
  }
  fAutoCommit = true;
  return 0;
}

SInt16 CODBCDatabase::Commit() {
  if (fAutoCommit) return 0;
  // Without a connection a fresh handle is allocated, and SQLEndTran on it is refused, which gives
  // 1.
  if (EnsureHandles() != 0) return 1;
  if (!OdbcSucceeded(Odbc().SQLEndTran(SQL_HANDLE_DBC, fConnection, SQL_COMMIT))) {
    fError.Raise(fConnection, SQL_HANDLE_DBC);
    return 1;
  }
  return 0;
}

SInt16 CODBCDatabase::SetConnectionTimeout(SInt32 seconds) {
  if (EnsureHandles() != 0) return 1;
  // The number itself travels in the pointer argument, not the address of a variable. The stored
  // copy changes only when the driver accepted the value.
  if (!OdbcSucceeded(Odbc().SQLSetConnectAttr(
          fConnection, SQL_ATTR_CONNECTION_TIMEOUT,
          reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(seconds)), 0))) {
    fError.Raise(fConnection, SQL_HANDLE_DBC);
    return 1;
  }
  fConnectionTimeout = seconds;
  return 0;
}

SInt16 CODBCDatabase::GetConnectionTimeout(SInt32* seconds) {
  if (EnsureHandles() != 0) return 1;
  SQLUINTEGER value = 0;
  if (!OdbcSucceeded(Odbc().SQLGetConnectAttr(fConnection, SQL_ATTR_CONNECTION_TIMEOUT, &value,
                                              SQL_IS_INTEGER, nullptr))) {
    fError.Raise(fConnection, SQL_HANDLE_DBC);
    return 1;
  }
  if (seconds) *seconds = SInt32(value);
  return 0;
}

SInt16 CODBCDatabase::SetAsyncEnable(bool on) {
  if (EnsureHandles() != 0) return 1;
  const SQLULEN value = on ? SQL_ASYNC_ENABLE_ON : SQL_ASYNC_ENABLE_OFF;
  return OdbcSucceeded(Odbc().SQLSetConnectAttr(fConnection, SQL_ATTR_ASYNC_ENABLE,
                                                reinterpret_cast<SQLPOINTER>(value), 0))
             ? 0
             : 1;
}

SInt16 CODBCDatabase::GetAsyncEnable(bool* on) {
  // Cleared before anything can fail, so a caller that ignores the result reads false.
  if (on) *on = false;
  if (EnsureHandles() != 0) return 1;
  SQLUINTEGER value = 0;
  if (!OdbcSucceeded(Odbc().SQLGetConnectAttr(fConnection, SQL_ATTR_ASYNC_ENABLE, &value,
                                              SQL_IS_INTEGER, nullptr))) {
    fError.Raise(fConnection, SQL_HANDLE_DBC);
    return 1;
  }
  if (on) *on = value != 0;
  return 0;
}

SInt16 CODBCDatabase::GetAsyncMode(SInt16* mode) {
  if (mode) *mode = 0;
  // This method answers in driver return codes, so missing handles give SQL_ERROR rather than the
  // 1 used elsewhere.
  if (EnsureHandles() != 0) return SQL_ERROR;
  SQLUINTEGER value = 0;
  const SQLRETURN rc =
      Odbc().SQLGetInfo(fConnection, SQL_ASYNC_MODE, &value, sizeof value, nullptr);
  if (OdbcSucceeded(rc) && mode) *mode = SInt16(value);
  return rc;
}

bool CODBCDatabase::SupportsDescribeParam() {
  if (EnsureHandles() != 0) return false;
  SQLUSMALLINT supported = SQL_FALSE;
  // The call can succeed and still report the function as absent, so both conditions are needed.
  // Missing handles also count as not supported.
  return OdbcSucceeded(Odbc().SQLGetFunctions(fConnection, SQL_API_SQLDESCRIBEPARAM, &supported)) &&
         supported == SQL_TRUE;
}

CUniString CODBCDatabase::GetConnectionText() const {
  std::string text;
  if (fDataSourceName) text += std::string("DSN=") + fDataSourceName + ";";
  if (fUserName) text += std::string("UID=") + fUserName;
  return OdbcUtf8ToUniString(text);
}

// The list holds plain pointers, so a record set has to leave it before its memory goes; the
// record set's destructor does that.
void CODBCDatabase::AddRecordSet(CODBCRecordSet* recordSet) { fRecordSets.push_back(recordSet); }

void CODBCDatabase::RemoveRecordSet(CODBCRecordSet* recordSet) {
  // A pointer that is not in the list changes nothing.
  fRecordSets.erase(std::remove(fRecordSets.begin(), fRecordSets.end(), recordSet),
                    fRecordSets.end());
}
