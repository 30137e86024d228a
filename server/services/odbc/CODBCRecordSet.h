// CODBCRecordSet: one ODBC statement on a connection. It owns the statement
// handle (allocated on first need, only while the connection is connected),
// prepares or directly executes one SQL text, keeps the bound parameters and
// result columns, executes with the data-at-execution exchange, fetches rows,
// moves to further result sets and carries the statement options.
//
// Lifecycle: made (at end, not ready) -> Prepare (ready; with execute
// directly the text has already run) -> parameters and columns added ->
// Execute (cursor open when there are result columns) -> Fetch until at end
// -> MoreResults and further fetches -> Close (back to made, the statement
// handle kept). A disconnection of the connection closes the record set and
// releases its statement: no driver call is made with the old handle again.
//
// Every call that may run asynchronously is made with waiting (OdbcApi.h).
// Operations answer 0, 1 for a driver failure, 2 for memory or a missing
// argument; failures land in this record set's CODBCError.
#pragma once

#include <string>
#include <vector>

#include "framework/core/VObject.h"
#include "server/services/odbc/CODBCBind.h"
#include "server/services/odbc/CODBCError.h"

class CODBCDatabase;

// One parameter as SQLDescribeParam reports it.
struct ParamDescription {
  SInt16 number = 0;
  SInt16 sqlType = 0;
  UInt32 size = 0;
  SInt16 decimalDigits = 0;
  SInt16 nullable = 0;
};

class CODBCRecordSet : public VObject {
 public:
  // Registers with the connection (which is not owned and must outlive it).
  explicit CODBCRecordSet(CODBCDatabase* connection);
  CODBCRecordSet(const CODBCRecordSet&) = delete;
  CODBCRecordSet& operator=(const CODBCRecordSet&) = delete;
  // Closes, frees the statement unless the connection released it, leaves
  // the connection's list.
  ~CODBCRecordSet() override;

  // Runs the text with SQLExecDirect when execute directly is set, else
  // prepares it. 2 for a nil text or no memory, 1 when the statement cannot
  // be had or the driver refuses.
  [[nodiscard]] virtual SInt16 Prepare(const char* text, SInt32 length);
  // Executes (a directly executed text has run already), sending
  // data-at-execution parameters when the driver asks, then counts the
  // result columns. 1 when not ready or the driver refuses.
  [[nodiscard]] virtual SInt16 Execute();
  // Closes the cursor, unbinds the columns, resets the parameters and
  // forgets the text; the first failure is the result. Nothing once the
  // connection has released the statement.
  virtual SInt16 Close();
  // Closes the cursor of a result only (SQLFreeStmt SQL_CLOSE), keeping the
  // bindings, so that the prepared statement can run again; 0 when there is
  // none.
  SInt16 CloseCursor();
  // Called after a successful Prepare; its result is Prepare's.
  virtual SInt16 OnPrepared() { return 0; }

  // The next row into the columns: 0 also past the last row (at end set).
  [[nodiscard]] SInt16 Fetch();
  // Moves to the next result set; the caller fetches its rows.
  [[nodiscard]] SInt16 MoreResults();
  bool IsAtEnd() const { return fAtEnd != 0; }

  // SQLNumParams and SQLDescribeParam of each parameter.
  [[nodiscard]] SInt16 DescribeParameters();
  // The description of parameter n (read first when missing); nil outside
  // 1 to the parameter count or when they cannot be read.
  const ParamDescription* GetParamDescription(SInt16 number);
  [[nodiscard]] SInt16 CountResultColumns();

  // Makes, sizes, allocates and binds a parameter, replacing one of the
  // same number; its elements are the parameter-set size. 2 (kind 2) when
  // its buffer cannot be made; the bind's result otherwise.
  [[nodiscard]] SInt16 AddParameter(UInt16 number, SInt32 ioType, SInt16 cType, SInt16 sqlType,
                                    SInt32 columnSize, bool atExecution);
  // The same for a result column of one element; deferred columns are read
  // with SQLGetData after each fetch.
  [[nodiscard]] SInt16 AddColumn(UInt16 number, SInt16 cType, SInt32 columnSize, bool deferred);
  // Found by number, the search starting after the previous hit.
  CODBCColumn* FindColumn(UInt16 number);
  CODBCParameter* FindParameter(UInt16 number);

  // This record set's error when it holds one, else the connection's.
  CODBCError& GetError();
  // This record set's own record (bindings raise into it).
  CODBCError& GetOwnError() { return fError; }

  [[nodiscard]] SInt16 SetQueryTimeout(SInt32 seconds);
  [[nodiscard]] SInt16 SetMaxRows(SInt32 rows);
  [[nodiscard]] SInt16 SetMaxLength(SInt32 bytes);
  // Raises no error, stores nothing.
  SInt16 SetAsyncEnable(SInt32 value);
  // 0 when the driver takes n parameter sets; otherwise the size falls back
  // to 1 and the result is 1. Raises no error.
  SInt16 SetParamsetSize(SInt16 n);
  [[nodiscard]] SInt16 GetQueryTimeout(SInt32* seconds);
  [[nodiscard]] SInt16 GetMaxRows(SInt32* rows);
  [[nodiscard]] SInt16 GetMaxLength(SInt32* bytes);
  [[nodiscard]] SInt16 GetAsyncEnable(bool* on);

  void SetExecuteDirectly(bool on) { fExecuteDirectly = on; }
  bool GetExecuteDirectly() const { return fExecuteDirectly; }
  SInt16 GetParamsetSize() const { return fParamsetSize; }
  SInt16 GetParameterCount() const { return fParameterCount; }
  SInt16 GetBoundParameters() const { return fBoundParameters; }
  SInt16 GetResultColumns() const { return fResultColumns; }
  SInt16 GetBoundColumns() const { return fBoundColumns; }
  bool IsReady() const { return fReady; }
  bool IsCursorOpen() const { return fCursorOpen != 0; }
  bool IsStatementReleased() const { return fStatementReleased; }
  const std::string& GetStatementText() const { return fStatementText; }
  SInt32 GetStoredMaxLength() const { return fMaxLength; }
  SInt32 GetStoredMaxRows() const { return fMaxRows; }
  SInt32 GetStoredQueryTimeout() const { return fQueryTimeout; }
  const std::vector<CODBCColumn*>& GetColumns() const { return fColumns; }
  const std::vector<CODBCParameter*>& GetParameters() const { return fParameters; }
  CODBCDatabase* GetConnection() const { return fConnection; }
  OdbcHandle GetStatementHandle() const { return fStatement; }

  // The connection, disconnecting, frees the statement (a driver may refuse
  // to disconnect while statements of the connection are alive) and marks
  // it released: this record set makes no driver call with it again.
  void ReleaseStatement();
  // The statement handle, allocated when missing: 1 unless the connection
  // is connected and the driver gives one.
  [[nodiscard]] SInt16 EnsureStatement();

 protected:
  void Raise() { fError.Raise(fStatement, kOdbcHandleStmt); }
  [[nodiscard]] SInt16 SetStatementAttribute(SInt32 attribute, SInt32 value, SInt32* stored);
  [[nodiscard]] SInt16 GetStatementAttribute(SInt32 attribute, SInt32* out);
  void LockParameterBuffers(bool lock);
  void LockColumnBuffers(bool lock);
  void DeleteParameters();
  void DeleteColumns();

  CODBCDatabase* fConnection;
  OdbcHandle fStatement = nullptr;
  bool fExecuteDirectly = false;
  SInt16 fParameterCount = 0;
  SInt16 fBoundParameters = 0;
  SInt16 fResultColumns = 0;
  SInt16 fBoundColumns = 0;
  std::vector<ParamDescription> fParamDescriptions;
  bool fDescriptionsRead = false;
  std::vector<CODBCColumn*> fColumns;        // owned
  std::vector<CODBCParameter*> fParameters;  // owned
  SInt16 fParamsetSize = 1;
  bool fStatementReleased = false;
  std::string fStatementText;
  SInt16 fCursorOpen = 0;
  CODBCError fError;
  bool fReady = false;
  SInt16 fAtEnd = 1;
  SInt32 fMaxLength = -1;
  SInt32 fMaxRows = -1;
  SInt32 fQueryTimeout = -1;
  size_t fParameterSearch = 0;
  size_t fColumnSearch = 0;
};
