/*
 * Runs SQL statements on a CODBCDatabase connection and moves their data through bound parameters
 * and columns. The usual path is Prepare, AddParameter, Execute, AddColumn, then Fetch until the
 * end flag is set; with direct execution Prepare already runs the statement. EnsureStatement makes
 * the statement handle on first need, and a disconnection takes it away again. The record set owns
 * its bindings, whose buffers are locked around the calls in which the driver reads or writes
 * them. Driver failures mostly land in fError.
 */
#include "server/services/odbc/CODBCRecordSet.h"

#include <cstdint>
#include <new>

#include "server/services/odbc/CODBCDatabase.h"
#include "server/services/odbc/OdbcApi.h"

namespace {

// Finds by number, starting after the previous hit so that columns read in
// order are found at once; wraps round once when it did not start at the
// first element.
template <typename Bind>
Bind* FindByNumber(const std::vector<Bind*>& list, size_t* position, UInt16 number) {
  if (list.empty()) return nullptr;
  // With three elements, a hit on the last one leaves the position at 3, so the next search starts
  // at 0 again. The same test covers a list that has become shorter since.
  size_t start = *position >= list.size() ? 0 : *position;
  for (size_t i = start; i < list.size(); ++i) {
    if (list[i]->GetNumber() == number) {
      *position = i + 1;
      return list[i];
    }
  }
  for (size_t i = 0; i < start; ++i) {
    if (list[i]->GetNumber() == number) {
      *position = i + 1;
      return list[i];
    }
  }
  return nullptr;
}

// Makes, sizes and binds a binding of the record set, replacing one of the
// same number; the counter counts the bindings that bound.
template <typename Bind>
SInt16 AddBinding(CODBCError& error, std::vector<Bind*>& list, SInt16* boundCount, Bind* bind,
                  OdbcHandle statement, bool flag) {
  // The callers pass nil when creating the binding ran out of memory, so that case is reported
  // here for both kinds.
  if (!bind) {
    error.RaiseMemory();
    return 1;
  }
  // The buffer is made before the list is touched: when this fails, an existing binding of the
  // same number stays in use.
  if (const SInt16 made = bind->MakeBuffer(); made != 0) {
    error.RaiseMemory();
    delete bind;
    return made;
  }
  for (auto it = list.begin(); it != list.end(); ++it) {
    if ((*it)->GetNumber() == bind->GetNumber()) {
      if (*boundCount > 0) --*boundCount;
      delete *it;
      list.erase(it);
      break;
    }
  }
  // The list owns the binding from here, even if Bind then fails. Such a binding stays listed but
  // uncounted until it is replaced or the list is deleted.
  list.push_back(bind);
  const SInt16 result = bind->Bind(statement, flag);
  if (result == 0) ++*boundCount;
  return result;
}

}  // namespace

// The connection must outlive the record set, whose destructor calls it again. A nil connection is
// accepted, but then no statement can be made.
CODBCRecordSet::CODBCRecordSet(CODBCDatabase* connection) : fConnection(connection) {
  if (fConnection) fConnection->AddRecordSet(this);
}

CODBCRecordSet::~CODBCRecordSet() {
  (void)Close();
  // After a disconnection the statement handle is already gone, so it is freed here only while the
  // connection is up.
  if (fConnection && fConnection->IsConnected() && fStatement && !fStatementReleased)
    (void)Odbc().SQLFreeHandle(SQL_HANDLE_STMT, fStatement);
  DeleteParameters();
  DeleteColumns();
  if (fConnection) fConnection->RemoveRecordSet(this);
}

// Disconnect calls this after Close. The released flag turns later Close and CloseCursor calls
// into no-ops until EnsureStatement makes a new handle.
void CODBCRecordSet::ReleaseStatement() {
  if (fStatement) (void)Odbc().SQLFreeHandle(SQL_HANDLE_STMT, fStatement);
  fStatementReleased = true;
  fStatement = nullptr;
}

SInt16 CODBCRecordSet::EnsureStatement() {
  if (fStatement) return 0;
  // Answers 1 without recording an error of its own; GetError then falls back to the connection's
  // record.
  if (!fConnection || !fConnection->IsConnected()) return 1;
  SQLHANDLE statement = nullptr;
  OdbcHandle connection = fConnection->GetConnectionHandle();
  if (!OdbcSucceeded(Odbc().SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement))) {
    // No statement exists yet, so the diagnostic is read from the connection handle.
    fError.Raise(connection, kOdbcHandleDbc);
    return 1;
  }
  fStatement = statement;
  // A statement made after a reconnection is this record set's own again.
  fStatementReleased = false;
  return 0;
}

// Needs a live connection even to reject bad arguments: a missing statement gives 1, nil text or a
// negative length gives 2.
SInt16 CODBCRecordSet::Prepare(const char* text, SInt32 length) {
  if (EnsureStatement() != 0) return 1;
  if (!text || length < 0) return 2;
  // The copy supplies the terminating zero that SQL_NTS relies on, which the caller's text need
  // not have. A zero inside the text would end the statement there.
  fStatementText.assign(text, size_t(length));
  auto* sql = reinterpret_cast<SQLCHAR*>(fStatementText.data());
  const SQLRETURN rc = OdbcCallWithWaiting([&] {
    return fExecuteDirectly ? Odbc().SQLExecDirect(fStatement, sql, SQL_NTS)
                            : Odbc().SQLPrepare(fStatement, sql, SQL_NTS);
  });
  // A searched UPDATE or DELETE that touched no row answers SQL_NO_DATA: it
  // ran, and is no failure.
  if (!OdbcSucceeded(rc) && rc != SQL_NO_DATA) {
    Raise();
    fReady = false;
    return 1;
  }
  // Execute refuses to run until this flag is set. Close and a failed Prepare clear it.
  fReady = true;
  fAtEnd = 0;
  return OnPrepared();
}

// Parameters without a buffer are skipped. Each locking call needs its unlocking partner on every
// way out of the caller.
void CODBCRecordSet::LockParameterBuffers(bool lock) {
  for (CODBCParameter* p : fParameters)
    if (CODBCVariant* b = p->GetBuffer()) lock ? b->LockData() : b->UnlockData();
}

void CODBCRecordSet::LockColumnBuffers(bool lock) {
  for (CODBCColumn* c : fColumns)
    if (CODBCVariant* b = c->GetBuffer()) lock ? b->LockData() : b->UnlockData();
}

// Runs the prepared statement, feeds the parameters whose data is sent during execution, and notes
// whether a cursor is now open. The parameter buffers stay locked through the whole exchange.
SInt16 CODBCRecordSet::Execute() {
  if (!fReady) return 1;
  LockParameterBuffers(true);
  for (CODBCParameter* parameter : fParameters) parameter->AnnounceExecutionLength();
  SQLRETURN rc = SQL_SUCCESS;
  // In direct mode the statement ran in Prepare, so the result stays SQL_SUCCESS and only the
  // column count below remains to be done.
  if (!fExecuteDirectly) rc = OdbcCallWithWaiting([&] { return Odbc().SQLExecute(fStatement); });
  bool transferFailed = false;
  if (rc == SQL_NEED_DATA) {
    // SQLParamData names the next parameter that wants data, and once all are served it returns
    // the outcome of the statement itself. With parameters 1 and 2 sent this way it is called
    // three times: token 1, token 2, then the final result.
    for (;;) {
      SQLPOINTER token = nullptr;
      rc = OdbcCallWithWaiting([&] { return Odbc().SQLParamData(fStatement, &token); });
      if (rc != SQL_NEED_DATA) break;
      // The token is the number the parameter was bound with.
      const auto number = UInt16(reinterpret_cast<uintptr_t>(token));
      CODBCParameter* parameter = FindParameter(number);
      // An unknown number or a failed transfer ends the exchange early; the statement is then
      // cancelled below.
      if (!parameter || parameter->TransferData(fStatement) != 0) {
        transferFailed = true;
        break;
      }
    }
  }
  // Unlocked before the result is examined, so the failure exits below leave no buffer locked.
  LockParameterBuffers(false);
  if (transferFailed) {
    // The statement would otherwise stay in its data exchange, refusing
    // every later call but this one.
    (void)Odbc().SQLCancel(fStatement);
    return 1;
  }
  // SQL_NO_DATA is a success here as in Prepare: an UPDATE may match no row.
  if (!OdbcSucceeded(rc) && rc != SQL_NO_DATA) {
    Raise();
    return 1;
  }
  // Only a statement with result columns opens a cursor. An INSERT has none, so CloseCursor later
  // has nothing to do.
  if (CountResultColumns() == 0 && fResultColumns != 0) fCursorOpen = 1;
  return 0;
}

// SQL_CLOSE drops the pending rows but keeps the prepared statement, so Execute can run again.
// With no open cursor it answers 0 without a driver call, and after a failure the flag stays set
// so that a later call tries again.
SInt16 CODBCRecordSet::CloseCursor() {
  if (fStatementReleased || !fCursorOpen || !fConnection || !fStatement) return 0;
  if (!OdbcSucceeded(Odbc().SQLFreeStmt(fStatement, SQL_CLOSE))) {
    Raise();
    return 1;
  }
  fCursorOpen = 0;
  return 0;
}

// Returns the record set to its state before Prepare but keeps the statement handle, which the
// next Prepare uses again.
SInt16 CODBCRecordSet::Close() {
  if (fStatementReleased) return 0;
  OdbcFunctions& odbc = Odbc();
  SInt16 result = CloseCursor();
  // The driver holds the addresses of the bound buffers, so it is told to forget them before the
  // columns are deleted. The parameters follow the same order with SQL_RESET_PARAMS.
  if (result == 0 && !fColumns.empty() && fStatement) {
    if (OdbcSucceeded(odbc.SQLFreeStmt(fStatement, SQL_UNBIND))) {
      DeleteColumns();
    } else {
      Raise();
      result = 1;
    }
  }
  if (result == 0 && !fParameters.empty() && fStatement) {
    if (OdbcSucceeded(odbc.SQLFreeStmt(fStatement, SQL_RESET_PARAMS))) {
      DeleteParameters();
    } else {
      Raise();
      result = 1;
    }
  }
  fParamDescriptions.clear();
  fDescriptionsRead = false;
  DeleteParameters();
  DeleteColumns();
  fParameterCount = fBoundParameters = fResultColumns = fBoundColumns = 0;
  fStatementText.clear();
  fError.Clear();
  fReady = false;
  fAtEnd = 1;
  return result;
}

void CODBCRecordSet::DeleteParameters() {
  for (CODBCParameter* p : fParameters) delete p;
  fParameters.clear();
  fParameterSearch = 0;
}

void CODBCRecordSet::DeleteColumns() {
  for (CODBCColumn* c : fColumns) delete c;
  fColumns.clear();
  // The search position belongs to the list just emptied, so it starts again from the front.
  fColumnSearch = 0;
}

// Reading past the last row is no failure: it answers 0 and sets the end flag, so callers must
// test that flag as well as the result.
SInt16 CODBCRecordSet::Fetch() {
  if (!fStatement) {
    fAtEnd = 1;
    return 1;
  }
  // SQLFetch writes straight into the bound column buffers, which must not move meanwhile.
  LockColumnBuffers(true);
  const SQLRETURN rc = OdbcCallWithWaiting([&] { return Odbc().SQLFetch(fStatement); });
  LockColumnBuffers(false);
  if (rc == SQL_NO_DATA) {
    fAtEnd = 1;
    return 0;
  }
  if (!OdbcSucceeded(rc)) {
    Raise();
    fAtEnd = 1;
    return 1;
  }
  // Set before the columns are transferred: when one of them fails, its result is returned and the
  // record set is not at its end.
  fAtEnd = 0;
  for (CODBCColumn* column : fColumns)
    if (const SInt16 result = column->TransferData(fStatement); result != 0) return result;
  return 0;
}

// Moves to the next result of the same statement. No further result answers 0 with the end flag
// set; otherwise the flag is cleared, and Fetch still has to read the first row.
SInt16 CODBCRecordSet::MoreResults() {
  if (!fStatement) {
    fAtEnd = 1;
    return 1;
  }
  LockColumnBuffers(true);
  const SQLRETURN rc = OdbcCallWithWaiting([&] { return Odbc().SQLMoreResults(fStatement); });
  LockColumnBuffers(false);
  if (rc == SQL_NO_DATA) {
    fAtEnd = 1;
    return 0;
  }
  if (!OdbcSucceeded(rc)) {
    Raise();
    fAtEnd = 1;
    return 1;
  }
  fAtEnd = 0;
  return 0;
}

SInt16 CODBCRecordSet::DescribeParameters() {
  if (EnsureStatement() != 0) return 1;
  // The old descriptions are dropped first. After a failure they stay empty and unread, so
  // GetParamDescription asks the driver again next time.
  fParamDescriptions.clear();
  fDescriptionsRead = false;
  SQLSMALLINT count = 0;
  if (!OdbcSucceeded(
          OdbcCallWithWaiting([&] { return Odbc().SQLNumParams(fStatement, &count); }))) {
    Raise();
    fParameterCount = 0;
    return 1;
  }
  fParameterCount = count;
  // Filled apart from the member and moved in only when every parameter was described, so a
  // partial list is never visible. The lower bound of 0 keeps a negative count from becoming a
  // huge size.
  std::vector<ParamDescription> descriptions(size_t(std::max<SQLSMALLINT>(count, 0)));
  for (SQLSMALLINT n = 1; n <= count; ++n) {
    ParamDescription& d = descriptions[size_t(n - 1)];
    d.number = n;
    SQLULEN size = 0;
    const SQLRETURN rc = OdbcCallWithWaiting([&] {
      return Odbc().SQLDescribeParam(fStatement, SQLUSMALLINT(n), &d.sqlType, &size,
                                     &d.decimalDigits, &d.nullable);
    });
    if (!OdbcSucceeded(rc)) {
      Raise();
      return 1;
    }
    d.size = UInt32(size);
  }
  fParamDescriptions = std::move(descriptions);
  fDescriptionsRead = true;
  return 0;
}

// Reads the descriptions on first use. Number 2 answers the entry at index 1, and numbers out of
// range answer nil. The pointer stays valid only until the next DescribeParameters or Close.
const ParamDescription* CODBCRecordSet::GetParamDescription(SInt16 number) {
  if (!fDescriptionsRead && DescribeParameters() != 0) return nullptr;
  if (number < 1 || number > fParameterCount || size_t(number) > fParamDescriptions.size())
    return nullptr;
  return &fParamDescriptions[size_t(number - 1)];
}

SInt16 CODBCRecordSet::CountResultColumns() {
  if (EnsureStatement() != 0) return 1;
  SQLSMALLINT count = 0;
  if (!OdbcSucceeded(
          OdbcCallWithWaiting([&] { return Odbc().SQLNumResultCols(fStatement, &count); }))) {
    Raise();
    fResultColumns = 0;
    return 1;
  }
  fResultColumns = count;
  return 0;
}

SInt16 CODBCRecordSet::AddParameter(UInt16 number, SInt32 ioType, SInt16 cType, SInt16 sqlType,
                                    SInt32 columnSize, bool atExecution) {
  if (EnsureStatement() != 0) return 1;
  CODBCParameter* parameter = nullptr;
  try {
    // The parameter is given the paramset size as it stands now, so SetParamsetSize belongs before
    // this call.
    parameter = new CODBCParameter(this, number, cType, sqlType, columnSize, fParamsetSize, ioType);
  } catch (const std::bad_alloc&) {
  }
  return AddBinding(fError, fParameters, &fBoundParameters, parameter, fStatement, atExecution);
}

SInt16 CODBCRecordSet::AddColumn(UInt16 number, SInt16 cType, SInt32 columnSize, bool deferred) {
  if (EnsureStatement() != 0) return 1;
  CODBCColumn* column = nullptr;
  // An allocation that throws leaves the pointer nil, which AddBinding turns into a memory error;
  // the exception does not reach the caller.
  try {
    column = new CODBCColumn(this, number, cType, columnSize);
  } catch (const std::bad_alloc&) {
  }
  return AddBinding(fError, fColumns, &fBoundColumns, column, fStatement, deferred);
}

CODBCColumn* CODBCRecordSet::FindColumn(UInt16 number) {
  return FindByNumber(fColumns, &fColumnSearch, number);
}

CODBCParameter* CODBCRecordSet::FindParameter(UInt16 number) {
  return FindByNumber(fParameters, &fParameterSearch, number);
}

// The record set's own error comes first. When it has none, the connection's record is answered,
// which explains a statement that could not be made for want of a log-in.
CODBCError& CODBCRecordSet::GetError() {
  if (fError.GetKind() != kOdbcErrorNone || !fConnection) return fError;
  return fConnection->GetError();
}

// The value travels inside the pointer argument. The stored copy becomes -1 when the driver
// refuses, and stays as it was when there is no statement to set it on.
SInt16 CODBCRecordSet::SetStatementAttribute(SInt32 attribute, SInt32 value, SInt32* stored) {
  if (EnsureStatement() != 0) return 1;
  if (!OdbcSucceeded(Odbc().SQLSetStmtAttr(
          fStatement, attribute, reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(value)), 0))) {
    Raise();
    *stored = -1;
    return 1;
  }
  *stored = value;
  return 0;
}

SInt16 CODBCRecordSet::GetStatementAttribute(SInt32 attribute, SInt32* out) {
  if (EnsureStatement() != 0) return 1;
  SQLULEN value = 0;
  if (!OdbcSucceeded(
          Odbc().SQLGetStmtAttr(fStatement, attribute, &value, SQL_IS_INTEGER, nullptr))) {
    Raise();
    return 1;
  }
  // On failure the caller's variable is left untouched.
  if (out) *out = SInt32(value);
  return 0;
}

SInt16 CODBCRecordSet::SetQueryTimeout(SInt32 seconds) {
  return SetStatementAttribute(SQL_ATTR_QUERY_TIMEOUT, seconds, &fQueryTimeout);
}
SInt16 CODBCRecordSet::SetMaxRows(SInt32 rows) {
  return SetStatementAttribute(SQL_ATTR_MAX_ROWS, rows, &fMaxRows);
}
SInt16 CODBCRecordSet::SetMaxLength(SInt32 bytes) {
  return SetStatementAttribute(SQL_ATTR_MAX_LENGTH, bytes, &fMaxLength);
}

// A refusal by the driver is answered with 1 but not recorded in fError, unlike the attributes set
// through SetStatementAttribute.
SInt16 CODBCRecordSet::SetAsyncEnable(SInt32 value) {
  if (EnsureStatement() != 0) return 1;
  return OdbcSucceeded(
             Odbc().SQLSetStmtAttr(fStatement, SQL_ATTR_ASYNC_ENABLE,
                                   reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(value)), 0))
             ? 0
             : 1;
}

SInt16 CODBCRecordSet::SetParamsetSize(SInt16 n) {
  if (EnsureStatement() != 0) return 1;
  const SQLRETURN rc = Odbc().SQLSetStmtAttr(
      fStatement, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(n)), 0);
  // Only plain success is taken at its word; any other answer is checked by reading the attribute
  // back. Asking for 10 when the driver puts 1 in its place reads back 1, so the size becomes 1
  // and the call answers 1. Reading back 10 counts as success.
  if (rc == SQL_SUCCESS) {
    fParamsetSize = n;
    return 0;
  }
  // With info, the driver may have put another value in its place.
  SQLULEN now = 0;
  if (OdbcSucceeded(Odbc().SQLGetStmtAttr(fStatement, SQL_ATTR_PARAMSET_SIZE, &now, SQL_IS_INTEGER,
                                          nullptr)) &&
      now == static_cast<SQLULEN>(n)) {
    fParamsetSize = n;
    return 0;
  }
  fParamsetSize = 1;
  return 1;
}

// The getters ask the driver for the value in force and do not answer from the stored copies.
SInt16 CODBCRecordSet::GetQueryTimeout(SInt32* seconds) {
  return GetStatementAttribute(SQL_ATTR_QUERY_TIMEOUT, seconds);
}
SInt16 CODBCRecordSet::GetMaxRows(SInt32* rows) {
  return GetStatementAttribute(SQL_ATTR_MAX_ROWS, rows);
}
SInt16 CODBCRecordSet::GetMaxLength(SInt32* bytes) {
  return GetStatementAttribute(SQL_ATTR_MAX_LENGTH, bytes);
}

SInt16 CODBCRecordSet::GetAsyncEnable(bool* on) {
  // Cleared first, so the flag reads false when the driver cannot answer.
  if (on) *on = false;
  SInt32 value = 0;
  if (GetStatementAttribute(SQL_ATTR_ASYNC_ENABLE, &value) != 0) return 1;
  if (on) *on = value != 0;
  return 0;
}
