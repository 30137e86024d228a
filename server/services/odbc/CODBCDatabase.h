// CODBCDatabase: one connection to an ODBC data source. It owns the
// environment and connection handles (allocated on first need, the
// environment declared ODBC 3), logs in by data source name, user and
// password (directly or through the log-in dialog), keeps the record sets
// opened on it so that a disconnection closes them, and sets the
// connection's options. Its failures land in its embedded CODBCError.
//
// Operations answer 0 for success, 1 for a driver failure, 2 for memory; the
// log-in strings are UTF-8 (the driver manager's narrow API).
#pragma once

#include <string>
#include <vector>

#include "framework/core/CUniString.h"
#include "framework/core/VObject.h"
#include "server/services/odbc/CODBCError.h"

class CODBCRecordSet;

class CODBCDatabase : public VObject {
 public:
  CODBCDatabase() = default;
  CODBCDatabase(const CODBCDatabase&) = delete;
  CODBCDatabase& operator=(const CODBCDatabase&) = delete;
  // Disconnects, then frees the connection and environment handles.
  ~CODBCDatabase() override;

  // Allocates the environment (then declares ODBC 3) and the connection
  // handle when missing. 1 when an allocation failed (its diagnostics read
  // when the driver manager left a handle), also when no driver manager is
  // loaded.
  [[nodiscard]] SInt16 EnsureHandles();

  // Logs in with SQLConnect. user and password may be nil. 2 when the
  // strings cannot be copied (no driver call is made), 1 when the driver
  // refuses (its diagnostic in GetError), 0 connected.
  [[nodiscard]] SInt16 Connect(const char* dataSourceName, const char* userName,
                               const char* password);
  // Asks for the data source, user and password with the "ODBC Login"
  // dialog (DriverConnectDialog) and connects with them: 0 connected, 1
  // failed, 2 cancelled.
  [[nodiscard]] SInt16 ConnectWithDialog();
  // Closes every record set opened on this connection (their statements are
  // released with it), disconnects and frees the connection handle and the
  // log-in strings; 1 when SQLDisconnect failed (everything is freed anyway).
  SInt16 Disconnect();

  CODBCError& GetError() { return fError; }
  const CODBCError& GetError() const { return fError; }

  [[nodiscard]] SInt16 SetAutoCommitOn();
  // Nothing while autocommit is on; otherwise SQLEndTran (commit) when there
  // is a connection handle.
  [[nodiscard]] SInt16 Commit();
  [[nodiscard]] SInt16 SetConnectionTimeout(SInt32 seconds);
  [[nodiscard]] SInt16 GetConnectionTimeout(SInt32* seconds);
  // Raises no error.
  SInt16 SetAsyncEnable(bool on);
  [[nodiscard]] SInt16 GetAsyncEnable(bool* on);
  // The driver call's own result; *mode 0 none, 1 per connection, 2 per
  // statement (0 when the call fails). Raises no error.
  SInt16 GetAsyncMode(SInt16* mode);
  // Whether the driver offers SQLDescribeParam.
  bool SupportsDescribeParam();
  // "DSN=" name ";" then "UID=" user, each only when present; never the
  // password.
  CUniString GetConnectionText() const;

  bool IsConnected() const { return fConnected; }
  bool IsAutoCommit() const { return fAutoCommit; }
  SInt32 GetStoredConnectionTimeout() const { return fConnectionTimeout; }
  OdbcHandle GetEnvironmentHandle() const { return fEnvironment; }
  OdbcHandle GetConnectionHandle() const { return fConnection; }

  // Record sets register themselves when made and leave when destroyed.
  void AddRecordSet(CODBCRecordSet* recordSet);
  void RemoveRecordSet(CODBCRecordSet* recordSet);
  SInt32 CountRecordSets() const { return SInt32(fRecordSets.size()); }

 private:
  void FreeLogInStrings();

  OdbcHandle fEnvironment = nullptr;
  OdbcHandle fConnection = nullptr;
  std::vector<CODBCRecordSet*> fRecordSets;  // not owned
  bool fConnected = false;
  bool fAutoCommit = true;
  // Owned copies of the log-in strings (UTF-8); nil when not given.
  char* fDataSourceName = nullptr;
  char* fUserName = nullptr;
  char* fPassword = nullptr;
  CODBCError fError;
  SInt32 fConnectionTimeout = 0;
};
