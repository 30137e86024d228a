// ODBCCommands: the whole ODBC state of one process, behind the language's
// ODBC commands. It holds the connection, the current statement, the objects
// bound to result columns and to statement parameters, the options given
// before a statement exists, and the record of the running command's first
// error. A process has none until its first ODBC command makes it; the end
// of the process releases it (ReleaseOdbcCommands).
//
// Every operation starts by resetting the error record (OK becomes 1) and
// ends every failure in SetError: OK 0, the first error of the command kept
// for ODBC GET LAST ERROR and reported once through ReportOdbcError. The
// operations answer 0 for success and the recorded code (or 1 for a failure
// the error record does not keep) otherwise.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/MacTypes.h"
#include "server/services/odbc/BindQsevenVar.h"

class CODBCDatabase;
class CODBCError;
class CODBCRecordSet;

namespace shell {
class taskuser;
}

namespace server::odbc {

struct SqlStatementParse;
struct SqlMarker;

// The codes of the error record.
enum : SInt16 {
  kOdbcCallFailed = 9900,
  kOdbcOutOfMemory = 9901,
  kOdbcNotConnected = 9902,
  kOdbcResultPendingOption = 9903,
  kOdbcBadOption = 9904,
  kOdbcNotBindable = 9905,
  kOdbcResultPending = 9906,
  kOdbcNoResultPending = 9907,
  kOdbcParameterRowsDiffer = 9908,
  kOdbcFieldsOfTwoTables = 9910,
  kOdbcVariableAfterFields = 9911,
  kOdbcNoSuchField = 9912,
  kOdbcEmptyInputArrays = 9913,
  kOdbcNoDriverManager = 9914,
};

// What ODBC GET LAST ERROR hands back.
struct OdbcErrorRecord {
  SInt16 code = 0;
  std::string message;  // Mac Roman
  std::string sqlState;
  SInt16 nativeError = 0;
};

// An object a method gives to bind: a field or a variable reference.
struct OdbcBindTarget {
  enum Kind { kNone, kField, kVariable } kind = kNone;
  SInt16 table = 0;
  SInt16 field = 0;
  VariableRef variable;
};

class ODBCCommands {
 public:
  ODBCCommands();
  ~ODBCCommands();
  ODBCCommands(const ODBCCommands&) = delete;
  ODBCCommands& operator=(const ODBCCommands&) = delete;

  // OK 1, the error record emptied.
  void ResetError();
  // Keeps the first error of the command (code 0: OK 0 and nothing kept, a
  // cancelled log-in) and reports it. 9900 takes its text, SQLSTATE and
  // native error from the diagnostics; diagnostics of the memory kind make
  // it 9901.
  void SetError(SInt16 code, const CODBCError* diagnostics = nullptr);

  // Log-in with a data source (UTF-8 strings; an empty data source asks the
  // log-in dialog); the options given before are applied to the new
  // statement.
  SInt16 Login(const std::string& dataSource, const std::string& user, const std::string& password);
  SInt16 Logout();
  SInt16 SetOption(SInt32 option, SInt32 value);
  SInt16 ApplyOption(SInt32 option, SInt32 value);
  SInt16 GetOption(SInt32 option, SInt32* value);
  OdbcErrorRecord GetErrorRecord() const;

  // Statement execution (the method's Mac Roman text) with the objects that
  // receive result columns 1, 2, ...
  SInt16 ExecuteStatement(const std::string& text, const std::vector<OdbcBindTarget>& objects);
  SInt16 BindColumn(SInt16 number, const OdbcBindTarget& object, bool byCall);
  SInt16 AddParameter(const OdbcBindTarget& object, SInt16 direction);
  SInt16 AddMarkerParameter(const SqlMarker& marker, SInt16 direction);
  SInt16 BindParameters();
  SInt16 TransferParameters(bool before, SInt32 row);
  SInt16 Execute();
  SInt16 FetchRow();
  // Loads rows as command 822 does: every remaining row for a negative
  // count, none for 0.
  SInt16 LoadRows(SInt32 count);
  bool IsEndOfResults() const;
  SInt16 CancelStatement();

  void ClearColumnBindings();
  void ClearParameterBindings();
  void ClearPendingOptions() { pendingOptions_.clear(); }

  // The connection (none before the first command that needs it); the
  // table import and export use the process's connection through it.
  CODBCDatabase* GetDatabase() const { return connection_.get(); }
  CODBCRecordSet* GetStatement() const { return statement_.get(); }
  bool IsConnected() const;
  // Whether the statement has a result whose rows may still be fetched.
  bool HasPendingResult() const;

  SInt16 ErrorCode() const { return errorCode_; }
  const std::map<SInt32, SInt32>& PendingOptions() const { return pendingOptions_; }
  SInt16 BoundFieldCount() const { return boundFieldCount_; }
  SInt16 BoundTable() const { return boundTable_; }
  SInt16 ParameterRows() const { return parameterRows_; }

 private:
  bool EnsureConnection();
  bool ParameterNeedsPrepare() const;
  void StoreBinding(std::vector<std::unique_ptr<BindQsevenVar>>* list,
                    std::unique_ptr<BindQsevenVar> binding);
  SInt16 AddParameterBinding(std::unique_ptr<BindQsevenVar> binding);

  SInt16 executed_ = 0;
  std::map<SInt32, SInt32> pendingOptions_;
  std::vector<std::unique_ptr<BindQsevenVar>> columnBindings_;
  std::vector<std::unique_ptr<BindQsevenVar>> parameterBindings_;
  // The statement is destroyed before the connection it is registered with.
  std::unique_ptr<CODBCDatabase> connection_;
  std::unique_ptr<CODBCRecordSet> statement_;
  SInt16 parameterRows_ = 0;
  SInt16 rowsLeft_ = 0;
  SInt16 lastParameterNumber_ = 0;
  SInt16 boundFieldCount_ = 0;
  SInt16 errorCode_ = 0;
  Handle errorText_ = nullptr;  // Mac Roman, no terminator
  char sqlState_[6] = {0};
  SInt16 nativeError_ = 0;
  SInt16 boundTable_ = 0;
  // Set while LoadRows runs: OK, published once, is not published again
  // at each row.
  bool loadingRows_ = false;
};

// The running process's ODBC state; made when `create` is set and the
// process has none (*created then true). None outside a process.
ODBCCommands* ProcessOdbcCommands(bool create, bool* created = nullptr);
// Deletes a process's ODBC state (the end of the process); nothing when it
// has none.
void ReleaseOdbcCommands(shell::taskuser* context);

}  // namespace server::odbc
