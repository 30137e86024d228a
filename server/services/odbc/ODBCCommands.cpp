/*
 * Keeps one process's ODBC session: a connection, a statement, the objects bound to its columns
 * and parameters, and the last error. Login connects and creates the statement; ExecuteStatement
 * parses and prepares the text, binds columns and then parameters, and hands over to Execute;
 * FetchRow or LoadRows move rows into the bound objects. rowsLeft_ and parameterRows_ link
 * BindParameters, Execute and FetchRow, so that an array of parameter rows can be sent one
 * execution at a time. Commands such as Login start with ResetError, and SetError keeps the first
 * failure until the next reset.
 */
#include "server/services/odbc/ODBCCommands.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/data/records/CurrentRecord.h"
#include "engine/index/selection/Selection.h"
#include "language/core/CommandParams.h"
#include "language/core/Expressions.h"
#include "language/core/LangArrays.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "server/services/odbc/CODBCDatabase.h"
#include "server/services/odbc/CODBCRecordSet.h"
#include "server/services/odbc/OdbcTypeMapping.h"
#include "server/services/odbc/SqlStatementParse.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace server::odbc {

namespace {

// The order carries meaning: SetOption accepts 1 to 5 and holds 1 to 4 back until a statement
// exists. A new option needs its place chosen with both comparisons in mind.
enum : SInt32 {
  kOptionAsync = 1,
  kOptionMaxRows = 2,
  kOptionMaxLength = 3,
  kOptionQueryTimeout = 4,
  kOptionConnectionTimeout = 5,
};

// SQL_ASYNC_MODE answers.
enum : SInt16 { kAsyncNone = 0, kAsyncPerConnection = 1, kAsyncPerStatement = 2 };

// The magnitude of an option value, kept within 32 bits.
SInt32 Magnitude(SInt32 value) {
  // Widening comes first because the magnitude of -2147483648 does not fit in 32 bits: it becomes
  // 2147483648 here and is then cut to 2147483647.
  const SInt64 m = std::llabs(SInt64(value));
  return m > std::numeric_limits<SInt32>::max() ? std::numeric_limits<SInt32>::max() : SInt32(m);
}

// Pictures and BLOBs travel by call: they are read with SQLGetData after
// each fetch and sent as data at execution.
bool TravelsByCall(UInt8 valueType) {
  return valueType == kPictureFieldType || valueType == kPictureType || valueType == kBlobType ||
         valueType == kPictureArrayType || valueType == kBlobArrayType;
}

// Relies on the array type codes forming one unbroken run between these two.
bool IsArrayValue(UInt8 type) { return type >= kTwoDimArrayType && type <= kBooleanArrayType; }

// How a result column is read. Texts whose buffer would be large are read by
// call too, starting from a small buffer that grows with a long value: a
// driver may fill the whole of a bound buffer at every row (the SQLite
// driver pads it), which costs more than the call.
constexpr SInt32 kTextReadStart = 255;
// For a text read by call columnSize is just the starting size; otherwise it is the binding's own
// buffer size.
struct ColumnReading {
  bool byCall = false;
  SInt32 columnSize = 0;
};
// A text binding with a buffer of 256 bytes goes by call and starts at 255, while one of exactly
// 255 is bound at its full size. Pictures and BLOBs are decided first, so their size stays the
// binding's own.
ColumnReading ReadingFor(BindQsevenVar& binding) {
  const UInt8 valueType = binding.GetValueType();
  const SInt32 bufferSize = binding.GetBufferSize();
  if (TravelsByCall(valueType)) return {true, bufferSize};
  if (LangTypeToCType(valueType) == kSqlCChar && bufferSize > kTextReadStart)
    return {true, kTextReadStart};
  return {false, bufferSize};
}

// Whether a method's object would be read by call (see ReadingFor).
bool TargetReadByCall(const OdbcBindTarget& target) {
  // The probe exists to learn type and size; its number and direction reach no statement. An
  // object of neither kind answers false and is left for BindColumn to refuse.
  if (target.kind == OdbcBindTarget::kField) {
    BindQsevenField probe(1, 1, target.table, target.field);
    return ReadingFor(probe).byCall;
  }
  if (target.kind == OdbcBindTarget::kVariable) {
    BindQsevenVariable probe(1, 1, target.variable);
    return ReadingFor(probe).byCall;
  }
  return false;
}

// A variable bound to receive rows starts as an empty array.
void EmptyArrayTarget(const OdbcBindTarget& target) {
  if (target.kind != OdbcBindTarget::kVariable) return;
  VariableRef ref = target.variable;
  LangValue value;
  GetVariableRefValue(&ref, &value);
  // A non-empty array is cut to 0 elements and written back, so that elements of an earlier run do
  // not remain. Other variables keep their content until a row is stored.
  if (IsArrayValue(value.type) && value.array.count != 0 && SetArrayElementCount(&value, 0)) {
    SetVariableRefValue(&ref, &value);
    value = LangValue{};  // the variable holds it again
  }
  // Reached on both paths, so the copy made by GetVariableRefValue is handed back either way;
  // after a write-back it is already blank.
  ResetValueForRef(&ref, &value);
}

}  // namespace

ODBCCommands::ODBCCommands() = default;

// The statement goes before the connection because it was constructed with a plain pointer to it.
// The error text is a Handle and has to be disposed by hand.
ODBCCommands::~ODBCCommands() {
  ClearColumnBindings();
  ClearParameterBindings();
  ClearPendingOptions();
  statement_.reset();
  connection_.reset();
  if (errorText_ != nullptr) DisposeHandle(errorText_);
}

// --- The error record.

void ODBCCommands::ResetError() {
  // While LoadRows runs, an OK that is already 1 is not set again for each row; in other cases the
  // command starts by setting it.
  if (!loadingRows_ || ProcessOKValue() != 1) language::SetCommandOK(true);
  errorCode_ = 0;
  std::memset(sqlState_, 0, sizeof sqlState_);
  nativeError_ = 0;
  if (errorText_ == nullptr)
    errorText_ = NewHandle(0);
  else if (GetHandleSize(errorText_) != 0)
    SetHandleSize(errorText_, 0);
}

void ODBCCommands::SetError(SInt16 code, const CODBCError* diagnostics) {
  // The first error of a command wins: later calls return here before touching the record, so a
  // follow-up failure cannot hide its cause. Code 0 turns OK off and leaves the record empty,
  // which is how Login reports a cancelled dialog.
  if (errorCode_ != 0) return;
  language::SetCommandOK(false);
  if (code == 0) return;
  std::memset(sqlState_, 0, sizeof sqlState_);
  nativeError_ = 0;
  if (errorText_ == nullptr) errorText_ = NewHandle(0);
  // A general call failure is refined from the diagnostics: lack of memory gets its own code, and
  // a driver error brings its message, native code and SQLSTATE. A message that cannot be read
  // leaves the text empty, while the other two are still taken.
  if (code == kOdbcCallFailed && diagnostics != nullptr) {
    if (diagnostics->GetKind() == kOdbcErrorMemory) {
      code = kOdbcOutOfMemory;
    } else if (diagnostics->GetKind() == kOdbcErrorDriver) {
      if (diagnostics->GetMessageText(errorText_) != 0 && errorText_ != nullptr)
        SetHandleSize(errorText_, 0);
      // Keeps the low 16 bits: a native error of 70000 is recorded as 4464.
      nativeError_ = SInt16(diagnostics->GetNativeError() & 0xFFFF);
      diagnostics->GetSQLState(sqlState_, sizeof sqlState_);
      // An SQLSTATE has five characters; the sixth byte ends the string for its use in
      // GetErrorRecord.
      sqlState_[5] = 0;
    }
  }
  errorCode_ = code;
  shell::ReportOdbcError(code, errorText_, sqlState_, nativeError_);
}

// Copies the record out, so the caller's copy survives the next ResetError. The message is
// measured by the handle's size, not up to a zero byte.
OdbcErrorRecord ODBCCommands::GetErrorRecord() const {
  OdbcErrorRecord record;
  record.code = errorCode_;
  if (errorText_ != nullptr && GetHandleSize(errorText_) > 0)
    record.message.assign(*errorText_, size_t(GetHandleSize(errorText_)));
  record.sqlState = sqlState_;
  record.nativeError = nativeError_;
  return record;
}

// --- Sessions and options.

bool ODBCCommands::EnsureConnection() {
  // SetOption may create the connection before a login, so having the object does not mean having
  // a session; IsConnected also asks for a statement and a live connection.
  if (!connection_) connection_ = std::make_unique<CODBCDatabase>();
  return connection_ != nullptr;
}

bool ODBCCommands::IsConnected() const {
  return connection_ && statement_ && connection_->IsConnected();
}

// True while an open cursor has not reached its end. ExecuteStatement refuses to start in that
// state, and FetchRow requires it.
bool ODBCCommands::HasPendingResult() const {
  return statement_ && statement_->IsCursorOpen() && !statement_->IsAtEnd();
}

// Returns 0 for success and for a cancelled dialog alike; the difference shows in OK. An empty
// data source name leads to the dialog.
SInt16 ODBCCommands::Login(const std::string& dataSource, const std::string& user,
                           const std::string& password) {
  ResetError();
  ClearColumnBindings();
  ClearParameterBindings();
  if (!EnsureConnection()) {
    SetError(kOdbcOutOfMemory);
    return errorCode_;
  }
  // The old statement is released while its connection still exists, and a new one is made after
  // the connect succeeds.
  statement_.reset();
  SInt16 disconnected = 0;
  if (connection_->IsConnected()) disconnected = connection_->Disconnect();
  SInt16 result;
  if (!dataSource.empty() && disconnected == 0)
    result = connection_->Connect(dataSource.c_str(), user.c_str(), password.c_str());
  else
    result = connection_->ConnectWithDialog();
  if (result == 0) {
    SInt16 mode = kAsyncNone;
    (void)connection_->GetAsyncMode(&mode);  // a driver that cannot tell runs synchronously
    // Queued, not applied here, because a driver that switches per statement needs the statement
    // created below.
    if (mode != kAsyncNone) pendingOptions_[kOptionAsync] = 1;
  } else if (result == 2) {
    SetError(0);  // cancelled: OK 0, nothing to report
    return 0;
  } else {
    SetError(kOdbcCallFailed, &connection_->GetError());
    return errorCode_;
  }
  statement_ = std::make_unique<CODBCRecordSet>(connection_.get());
  // The first non-zero answer stops the loop. The connection stays open, and the list is emptied
  // in either case.
  for (const auto& [option, value] : pendingOptions_)
    if (ApplyOption(option, value) != 0) break;
  pendingOptions_.clear();
  return errorCode_;
}

// Closing goes on after an error, including the one for not being connected, and SetError keeps
// the first. Clearing rowsLeft_ leaves no parameter row waiting for a later fetch.
SInt16 ODBCCommands::Logout() {
  ResetError();
  if (!IsConnected()) SetError(kOdbcNotConnected);
  rowsLeft_ = 0;
  if (statement_ && statement_->Close() != 0) SetError(kOdbcCallFailed, &statement_->GetError());
  if (connection_ && connection_->Disconnect() != 0)
    SetError(kOdbcCallFailed, statement_ ? &statement_->GetError() : &connection_->GetError());
  return errorCode_;
}

SInt16 ODBCCommands::SetOption(SInt32 option, SInt32 value) {
  ResetError();
  if (HasPendingResult()) SetError(kOdbcResultPendingOption);
  if (option < kOptionAsync || option > kOptionConnectionTimeout) SetError(kOdbcBadOption);
  EnsureConnection();
  // Options 1 to 4 wait in pendingOptions_ until Login has made a statement, a later value
  // replacing an earlier one. The connection timeout goes at once to the connection that
  // EnsureConnection provides.
  if (errorCode_ == 0 && option <= kOptionQueryTimeout && !statement_)
    pendingOptions_[option] = value;
  else
    (void)ApplyOption(option, value);  // a failure is recorded by ApplyOption itself
  return errorCode_;
}

SInt16 ODBCCommands::ApplyOption(SInt32 option, SInt32 value) {
  switch (option) {
    case kOptionAsync: {
      // The driver decides where asynchronous execution is switched; its
      // refusal leaves the statements synchronous and is not reported.
      if (!connection_) return 1;
      SInt16 mode = kAsyncNone;
      (void)connection_->GetAsyncMode(&mode);
      // Answers 0 whatever the value, so that Login's loop goes on to the other options.
      if (mode == kAsyncNone) return 0;
      if (mode == kAsyncPerConnection) return connection_->SetAsyncEnable(value != 0);
      if (mode == kAsyncPerStatement && statement_)
        return statement_->SetAsyncEnable(value != 0 ? 1 : 0);
      return 1;
    }
    case kOptionMaxRows:
    case kOptionMaxLength:
    case kOptionQueryTimeout: {
      if (!statement_) return 1;
      // The sign is dropped: -30 sets the same limit as 30.
      const SInt32 magnitude = Magnitude(value);
      SInt16 result;
      if (option == kOptionMaxRows)
        result = statement_->SetMaxRows(magnitude);
      else if (option == kOptionMaxLength)
        result = statement_->SetMaxLength(magnitude);
      else
        result = statement_->SetQueryTimeout(magnitude);
      if (result != 0) SetError(kOdbcCallFailed, &statement_->GetError());
      return result;
    }
    case kOptionConnectionTimeout: {
      if (!connection_) return 1;
      const SInt16 result = connection_->SetConnectionTimeout(Magnitude(value));
      if (result != 0) SetError(kOdbcCallFailed, &connection_->GetError());
      return result;
    }
    default: return 0;
  }
}

SInt16 ODBCCommands::GetOption(SInt32 option, SInt32* value) {
  ResetError();
  *value = 0;
  if (!connection_ || !statement_) {
    SetError(kOdbcNotConnected);
    return errorCode_;
  }
  SInt16 result = 0;
  // Starts with the statement's diagnostics; cases that ask the connection switch to its own, so
  // that SetError reads the object that failed. An unknown option gives value 0 and no error.
  const CODBCError* diagnostics = &statement_->GetError();
  switch (option) {
    case kOptionAsync: {
      SInt16 mode = kAsyncNone;
      (void)connection_->GetAsyncMode(&mode);
      bool on = false;
      if (mode == kAsyncPerConnection) {
        result = connection_->GetAsyncEnable(&on);
        diagnostics = &connection_->GetError();
      } else if (mode == kAsyncPerStatement) {
        result = statement_->GetAsyncEnable(&on);
      }
      *value = on ? 1 : 0;
      break;
    }
    case kOptionMaxRows: result = statement_->GetMaxRows(value); break;
    case kOptionMaxLength: result = statement_->GetMaxLength(value); break;
    case kOptionQueryTimeout: result = statement_->GetQueryTimeout(value); break;
    case kOptionConnectionTimeout:
      result = connection_->GetConnectionTimeout(value);
      diagnostics = &connection_->GetError();
      break;
    default: break;
  }
  if (result != 0) SetError(kOdbcCallFailed, diagnostics);
  return errorCode_;
}

// --- Bindings.

void ODBCCommands::ClearColumnBindings() {
  // The count and the table fall together with the list, because FetchRow creates a record
  // whenever both are non-zero.
  columnBindings_.clear();
  boundFieldCount_ = 0;
  boundTable_ = 0;
}

void ODBCCommands::ClearParameterBindings() {
  // Numbering restarts at 1 with the next parameter. executed_ falls to 0 so that parameters added
  // one after another are not cleared in between.
  parameterBindings_.clear();
  executed_ = 0;
  lastParameterNumber_ = 0;
}

void ODBCCommands::StoreBinding(std::vector<std::unique_ptr<BindQsevenVar>>* list,
                                std::unique_ptr<BindQsevenVar> binding) {
  // Keeps one binding per number: binding column 2 again removes the earlier object and appends
  // the new one, so the list follows the order of binding, not of number.
  for (auto it = list->begin(); it != list->end(); ++it) {
    if ((*it)->Number() != binding->Number()) continue;
    // A field binding replaced by this one no longer counts among the
    // fields that receive rows.
    if (list == &columnBindings_ && dynamic_cast<BindQsevenField*>(it->get()) != nullptr)
      --boundFieldCount_;
    list->erase(it);
    break;
  }
  list->push_back(std::move(binding));
}

SInt16 ODBCCommands::BindColumn(SInt16 number, const OdbcBindTarget& object, bool byCall) {
  std::unique_ptr<BindQsevenVar> binding;
  bool isField = false;
  if (object.kind == OdbcBindTarget::kVariable) {
    // A variable is refused once a field has set boundTable_, and fields must share one table,
    // since FetchRow makes one new record in one table for a row.
    if (boundTable_ != 0) {
      SetError(kOdbcVariableAfterFields);
      return errorCode_;
    }
    binding = std::make_unique<BindQsevenVariable>(number, kSqlParamOutput, object.variable);
  } else if (object.kind == OdbcBindTarget::kField) {
    if (boundTable_ != 0 && boundTable_ != object.table) {
      SetError(kOdbcFieldsOfTwoTables);
      return errorCode_;
    }
    binding =
        std::make_unique<BindQsevenField>(number, kSqlParamOutput, object.table, object.field);
    isField = true;
  } else {
    SetError(kOdbcNotBindable);
    return errorCode_;
  }
  const ColumnReading reading = ReadingFor(*binding);
  // The statement's column is added first; if that fails, the new binding is destroyed on return
  // and the list stays as it was.
  if (statement_->AddColumn(UInt16(number), LangTypeToCType(binding->GetValueType()),
                            reading.columnSize, byCall || reading.byCall) != 0) {
    SetError(kOdbcCallFailed, &statement_->GetError());
    return errorCode_;
  }
  StoreBinding(&columnBindings_, std::move(binding));
  if (isField) {
    // Comes after StoreBinding, which takes off a field it replaces: rebinding the one bound field
    // goes from 1 to 0 and back to 1.
    ++boundFieldCount_;
    boundTable_ = object.table;
  }
  return 0;
}

SInt16 ODBCCommands::AddParameterBinding(std::unique_ptr<BindQsevenVar> binding) {
  StoreBinding(&parameterBindings_, std::move(binding));
  return 0;
}

SInt16 ODBCCommands::AddParameter(const OdbcBindTarget& object, SInt16 direction) {
  // The first parameter added after an execution starts a new list. This happens before the number
  // is given, so it gets 1 again.
  if (executed_ == 1) ClearParameterBindings();
  ResetError();
  if (!IsConnected()) {
    SetError(kOdbcNotConnected);
    return errorCode_;
  }
  const SInt16 number = ++lastParameterNumber_;
  if (object.kind == OdbcBindTarget::kVariable)
    return AddParameterBinding(
        std::make_unique<BindQsevenParam>(number, direction, object.variable));
  if (object.kind == OdbcBindTarget::kField)
    return AddParameterBinding(
        std::make_unique<BindQsevenFieldParam>(number, direction, object.table, object.field));
  SetError(kOdbcNotBindable);
  return errorCode_;
}

SInt16 ODBCCommands::AddMarkerParameter(const SqlMarker& marker, SInt16 direction) {
  // Shares its counter with AddParameter: after two parameters added by call, the first marker
  // becomes number 3. ResetError is not called, as this runs inside ExecuteStatement, which has
  // already done so.
  if (executed_ == 1) ClearParameterBindings();
  if (!IsConnected()) {
    SetError(kOdbcNotConnected);
    return errorCode_;
  }
  if (!IsBindableReference(marker)) {
    SetError(kOdbcNotBindable);
    return errorCode_;
  }
  const SInt16 number = ++lastParameterNumber_;
  if (marker.kind == SqlMarker::kField)
    return AddParameterBinding(
        std::make_unique<BindQsevenFieldParam>(number, direction, marker.table, marker.field));
  return AddParameterBinding(std::make_unique<BindQsevenParam>(number, direction, marker.variable));
}

bool ODBCCommands::ParameterNeedsPrepare() const {
  // One parameter that carries a value in is enough to require a prepared statement; output
  // parameters alone do not.
  for (const auto& binding : parameterBindings_) {
    const SInt16 direction = binding->GetDirection();
    if (direction == kSqlParamInput || direction == kSqlParamInputOutput) return true;
  }
  return false;
}

SInt16 ODBCCommands::BindParameters() {
  if (!connection_ || !statement_) return 1;
  rowsLeft_ = 0;
  parameterRows_ = 0;
  bool allInput = true;
  // Noted for the check on empty arrays below.
  for (const auto& binding : parameterBindings_)
    if (binding->GetDirection() != kSqlParamInput) allInput = false;
  const bool describe = !parameterBindings_.empty() && connection_->SupportsDescribeParam();
  for (size_t j = 0; j < parameterBindings_.size(); ++j) {
    BindQsevenVar& binding = *parameterBindings_[j];
    const SInt32 rows = std::abs(binding.GetRowCount());
    // The first binding sets the row count that the others must match. Arrays of three integers
    // give a set size of 3 and one execution if the driver accepts it; with a text among them the
    // size is 1, rowsLeft_ becomes 3 and Execute goes row by row.
    if (j == 0) {
      parameterRows_ = SInt16(rows);
      // Each statement sets its own parameter-set size: a size left by an
      // earlier array would send rows this statement does not have.
      // Texts and bytes go one row per execution: a driver may take a
      // parameter-set size and still read every row's characters from the
      // first row's place (the SQLite driver does).
      bool variableLength = false;
      for (const auto& other : parameterBindings_) {
        const SInt16 cType = LangTypeToCType(other->GetValueType());
        if (cType == kSqlCChar || cType == kSqlCBinary) variableLength = true;
      }
      const SInt16 sets = parameterRows_ > 1 && !variableLength ? parameterRows_ : 1;
      if (statement_->GetParamsetSize() != sets && statement_->SetParamsetSize(sets) != 0)
        (void)statement_->SetParamsetSize(1);  // falls back to 1 by itself; made sure
      // Reads the size back instead of relying on the call's result: a driver that stayed at 1 for
      // 3 rows gets one execution for each.
      if (parameterRows_ > 1 && statement_->GetParamsetSize() != parameterRows_)
        rowsLeft_ = parameterRows_;
    }
    if (rows != parameterRows_) {
      SetError(kOdbcParameterRowsDiffer);
      return errorCode_;
    }
    // With input parameters alone, zero rows leave nothing to send; one output or input-output
    // parameter lets them through. executed_ becomes 1 although nothing ran, so the next parameter
    // added starts a fresh list.
    if (parameterRows_ == 0 && allInput) {
      SetError(kOdbcEmptyInputArrays);
      executed_ = 1;
      return errorCode_;
    }
    const UInt8 valueType = binding.GetValueType();
    const SInt32 bufferSize = binding.GetBufferSize();
    SInt16 sqlType;
    SInt32 columnSize;
    // A driver that can describe parameters supplies type and size, by position from 1; otherwise
    // both come from the language type. A described size of 0 gives way to the binding's buffer
    // size for character types.
    if (describe) {
      const ParamDescription* description = statement_->GetParamDescription(SInt16(j + 1));
      if (description == nullptr) {
        SetError(kOdbcCallFailed, &statement_->GetError());
        return errorCode_;
      }
      sqlType = description->sqlType;
      columnSize = SInt32(description->size);
      if (columnSize == 0 && IsCharacterSQLType(sqlType)) columnSize = bufferSize;
    } else {
      sqlType = LangTypeToSQLType(valueType);
      columnSize = bufferSize != 0 ? bufferSize : DefaultParameterSize(sqlType, valueType);
    }
    if (statement_->AddParameter(UInt16(binding.Number()), binding.GetDirection(),
                                 LangTypeToCType(valueType), sqlType, columnSize,
                                 TravelsByCall(valueType)) != 0) {
      SetError(kOdbcCallFailed, &statement_->GetError());
      return errorCode_;
    }
  }
  return 0;
}

// Runs on both sides of an execution: before it to load input values from the given row, after it
// to store output values. An input-output parameter takes part both times.
SInt16 ODBCCommands::TransferParameters(bool before, SInt32 row) {
  for (const auto& binding : parameterBindings_) {
    CODBCParameter* parameter = statement_->FindParameter(UInt16(binding->Number()));
    if (parameter == nullptr) return 1;
    const SInt16 direction = binding->GetDirection();
    if (before && (direction == kSqlParamInput || direction == kSqlParamInputOutput)) {
      if (binding->LoadParameter(parameter, row) != 0) return 1;
    } else if (!before && (direction == kSqlParamOutput || direction == kSqlParamInputOutput)) {
      if (binding->StoreColumn(parameter) != 0) return 1;
    }
  }
  return 0;
}

SInt16 ODBCCommands::Execute() {
  for (;;) {
    // Rows count from 1: with 3 parameter rows, rowsLeft_ at 3, 2 and 1 gives |3-3-1| = 1, |2-3-1|
    // = 2 and |1-3-1| = 3. Row 0 is passed when one execution covers the whole set.
    const SInt32 row = rowsLeft_ == 0 ? 0 : std::abs(rowsLeft_ - parameterRows_ - 1);
    if (TransferParameters(true, row) != 0 || statement_->Execute() != 0) {
      SetError(kOdbcCallFailed, &statement_->GetError());
      return errorCode_;
    }
    // Where the driver refused auto-commit, the work of this execution is committed here, before
    // output values are stored.
    if (!connection_->IsAutoCommit() && connection_->Commit() != 0) {
      SetError(kOdbcCallFailed, &connection_->GetError());
      return errorCode_;
    }
    if (TransferParameters(false, row) != 0) {
      SetError(kOdbcCallFailed, &statement_->GetError());
      return errorCode_;
    }
    executed_ = 1;
    if (rowsLeft_ <= 0) return 0;
    // Taken before the count falls: the last row sees rowsLeft_ at 1, leaves 0 behind and returns.
    const bool more = rowsLeft_ > 1;
    --rowsLeft_;
    // A statement that produces rows leaves the next parameter row to the
    // fetch that exhausts them.
    if (!more || statement_->GetResultColumns() != 0) return 0;
  }
}

SInt16 ODBCCommands::ExecuteStatement(const std::string& text,
                                      const std::vector<OdbcBindTarget>& objects) {
  ResetError();
  // Cleared so that the table comes from this statement's columns; BindColumn or the loop over
  // kept bindings sets it again. If neither does, no selection is cleared at the end.
  boundTable_ = 0;
  if (!IsConnected()) {
    SetError(kOdbcNotConnected);
    return errorCode_;
  }
  if (HasPendingResult()) {
    SetError(kOdbcResultPending);
    return errorCode_;
  }
  statement_->SetExecuteDirectly(false);

  SqlStatementParse parse;
  parse.inputText = text;
  if (!ParseStatementMarkers(&parse, language::RunningCallChainKey())) {
    SetError(kOdbcNoSuchField);
  } else {
    // The previous statement's exhausted result and its driver bindings go;
    // the column bindings kept from it are bound again below.
    (void)statement_->Close();  // a failure here shows again in the prepare
    // Each statement has its own parameters: those of an executed one go.
    if (executed_ == 1) ClearParameterBindings();
    // A text without markers or input parameters is run directly; otherwise it is prepared, so
    // that values can be bound to it.
    const bool prepare = parse.MarkerCount() != 0 || ParameterNeedsPrepare();
    statement_->SetExecuteDirectly(!prepare);
    (void)connection_->SetAutoCommitOn();  // refused: each execution commits instead
    const std::string sql = GetParsedStatementText(parse);
    if (statement_->Prepare(sql.c_str(), SInt32(sql.size())) != 0)
      SetError(kOdbcCallFailed, &statement_->GetError());
  }

  // The objects receive columns 1, 2, ...; when a column read by call comes
  // before one that would be bound, every column is read by call, as the
  // driver gives unbound columns only after the bound ones.
  bool byCallSeen = false;
  // For a BLOB followed by an integer, the integer comes after a column read by call, so both are
  // read that way. For an integer followed by a BLOB, the integer stays bound.
  bool byCall = false;
  for (size_t i = 0; i < objects.size() && errorCode_ == 0; ++i) {
    if (TargetReadByCall(objects[i]))
      byCallSeen = true;
    else if (byCallSeen)
      byCall = true;
  }
  for (size_t i = 0; i < objects.size() && errorCode_ == 0; ++i) {
    EmptyArrayTarget(objects[i]);
    (void)BindColumn(SInt16(i + 1), objects[i], byCall);
  }
  // Bindings kept from an earlier statement need their driver columns again.
  for (const auto& binding : columnBindings_) {
    if (errorCode_ != 0) break;
    // Columns added just above are found and skipped, so this reaches kept bindings with numbers
    // beyond the new objects. A kept field supplies the table if no new field did.
    if (statement_->FindColumn(UInt16(binding->Number())) != nullptr) continue;
    if (auto* field = dynamic_cast<BindQsevenField*>(binding.get()); field && boundTable_ == 0)
      boundTable_ = field->Table();
    const ColumnReading reading = ReadingFor(*binding);
    if (statement_->AddColumn(UInt16(binding->Number()), LangTypeToCType(binding->GetValueType()),
                              reading.columnSize, byCall || reading.byCall) != 0)
      SetError(kOdbcCallFailed, &statement_->GetError());
  }
  for (const SqlMarker& marker : parse.markers) {
    if (errorCode_ != 0) break;
    (void)AddMarkerParameter(marker, kSqlParamInput);
    ++parse.markersUsed;
  }
  // BindParameters can return 1 without recording an error, so both its answer and errorCode_ are
  // tested before running.
  if (errorCode_ == 0 && BindParameters() == 0 && errorCode_ == 0) (void)Execute();

  // New records replace the table's selection.
  if (boundFieldCount_ != 0 && boundTable_ != 0)
    IgnoreError(ClearSelection(boundTable_, 0), "an empty selection cannot fail to be made");
  return errorCode_;
}

// Delivers one row for a call. Reaching the end of the last result is no error: the answer is 0
// with nothing stored, and IsEndOfResults tells the two apart.
SInt16 ODBCCommands::FetchRow() {
  ResetError();
  if (!IsConnected()) {
    SetError(kOdbcNotConnected);
    return errorCode_;
  }
  if (!HasPendingResult()) {
    SetError(kOdbcNoResultPending);
    return errorCode_;
  }
  // The rows of every parameter row and of every result set, in turn.
  for (;;) {
    if (statement_->Fetch() != 0) {
      SetError(kOdbcCallFailed, &statement_->GetError());
      return errorCode_;
    }
    if (!statement_->IsAtEnd()) break;
    // Execute left this row waiting because the execution before it produced a result. After it
    // runs, the loop fetches again, so parameter rows with empty results are passed over within
    // one call.
    if (rowsLeft_ != 0) {
      // The next parameter row runs the prepared statement again, its
      // bindings kept.
      if (statement_->CloseCursor() != 0) {
        SetError(kOdbcCallFailed, &statement_->GetError());
        return errorCode_;
      }
      if (Execute() != 0) return errorCode_;
      continue;
    }
    // Without parameters parameterRows_ is 0 and the end of the first result ends the call. With
    // them a further result set sends the loop back to Fetch.
    if (parameterRows_ == 0 || statement_->MoreResults() != 0 || statement_->IsAtEnd()) return 0;
  }
  const bool newRecord = boundFieldCount_ != 0 && boundTable_ != 0;
  // The new record has to be current before StoreColumn fills its fields; it is saved once the
  // columns are done.
  if (newRecord && GotoRecord(kNewCurrentRecord, boundTable_) != noErr) {
    SetError(kOdbcCallFailed, &statement_->GetError());
    return errorCode_;
  }
  bool stored = true;
  for (const auto& binding : columnBindings_) {
    CODBCColumn* column = statement_->FindColumn(UInt16(binding->Number()));
    // The first column that fails ends the row, so bindings after it receive nothing from it.
    if (column == nullptr || binding->StoreColumn(column) != 0) {
      stored = false;
      break;
    }
  }
  // What was stored of the row stays stored.
  const bool saved = !newRecord || SaveNewRecord(boundTable_) == noErr;
  if (!stored || !saved) SetError(kOdbcCallFailed, &statement_->GetError());
  return errorCode_;
}

SInt16 ODBCCommands::LoadRows(SInt32 count) {
  ResetError();
  for (const auto& binding : columnBindings_) binding->BeginRows();
  loadingRows_ = true;
  // A count below 0 is not decremented and so loads up to the end of the results; 0 loads nothing.
  while (count != 0 && !IsEndOfResults()) {
    if (FetchRow() != 0) break;
    if (count > 0) --count;
  }
  // Reached after a failed fetch as well, so each BeginRows gets its EndRows and the next
  // command's ResetError sets OK as usual.
  loadingRows_ = false;
  for (const auto& binding : columnBindings_) binding->EndRows();
  return errorCode_;
}

bool ODBCCommands::IsEndOfResults() const {
  // A missing or closed session counts as the end, so LoadRows without a login fetches nothing and
  // reports no error.
  return !connection_ || !statement_ || !connection_->IsConnected() || statement_->IsAtEnd() ||
         !statement_->IsCursorOpen();
}

SInt16 ODBCCommands::CancelStatement() {
  ResetError();
  if (!IsConnected()) {
    SetError(kOdbcNotConnected);
    return errorCode_;
  }
  // Drops what the next statement would inherit: bindings, waiting options and parameter rows
  // still to run. The connection stays open.
  ClearColumnBindings();
  ClearParameterBindings();
  ClearPendingOptions();
  rowsLeft_ = 0;
  parameterRows_ = 0;
  if (statement_->Close() != 0) SetError(kOdbcCallFailed, &statement_->GetError());
  return errorCode_;
}

// --- The process's state.

ODBCCommands* ProcessOdbcCommands(bool create, bool* created) {
  if (created != nullptr) *created = false;
  // The state hangs on the current process's record and is made on the first request with create;
  // without it, a process that has none gets nullptr. created lets the caller tell a new object
  // from an existing one.
  shell::taskuser* context = shell::CurrentProcessRecord();
  if (context == nullptr) return nullptr;
  if (context->odbcCommands == nullptr && create) {
    context->odbcCommands = new ODBCCommands;
    if (created != nullptr) *created = true;
  }
  return static_cast<ODBCCommands*>(context->odbcCommands);
}

void ReleaseOdbcCommands(shell::taskuser* context) {
  if (context == nullptr || context->odbcCommands == nullptr) return;
  // The cast to the concrete type makes the delete run the destructor, which releases statement
  // and connection. Clearing the pointer lets a second call return at once.
  delete static_cast<ODBCCommands*>(context->odbcCommands);
  context->odbcCommands = nullptr;
}

}  // namespace server::odbc
