/*
 * Builds the SELECT and INSERT statements that move a whole table over ODBC and runs them through
 * a CODBCRecordSet. An import goes Open, Execute, then Next before the first GetValue; once
 * fFailed is set, Execute, Next and GetValue do nothing until Open clears it. An export goes
 * SetTable and AddColumn, Prepare, then SetValue and ExecuteRow per record, and reports failures
 * through return codes instead. Both sides read the identifier quote once, at construction.
 */
#include "server/services/odbc/OdbcTableTransfer.h"

#include <cstdio>
#include <new>

#include "language/core/LangValue.h"
#include "server/services/odbc/CODBCDatabase.h"
#include "server/services/odbc/OdbcApi.h"
#include "server/services/odbc/OdbcCatalog.h"
#include "server/services/odbc/OdbcText.h"
#include "server/services/odbc/OdbcTypeMapping.h"

namespace {

constexpr SInt32 kTransferTextLength = 32000;  // an exported text column
constexpr SInt32 kImportTextSize = 32760;      // an imported text without length
constexpr SInt32 kImportOtherSize = 255;       // any other imported type without length

// Out of memory becomes a null record set, which the methods using it report as a failure, so the
// constructors do not pass on this bad_alloc.
CODBCRecordSet* NewTransferRecordSet(CODBCDatabase* connection) {
  try {
    return new CODBCRecordSet(connection);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

// Only the quote in use is doubled: a"b between '"' gives "a""b", between '`' it gives `a"b`. An
// empty name succeeds as two quotes. The result is cleared before the name is read, so the two
// must not be the same string.
bool QuoteOdbcIdentifier(const std::string& name, char quote, std::string* quoted) {
  quoted->clear();
  if (name.find('\0') != std::string::npos) return false;
  if (quote == '\0' || quote == ' ') quote = '"';
  quoted->reserve(name.size() + 2);
  quoted->push_back(quote);
  for (char c : name) {
    if (c == quote) quoted->push_back(quote);
    quoted->push_back(c);
  }
  quoted->push_back(quote);
  return true;
}

char ReadOdbcIdentifierQuote(CODBCDatabase* connection) {
  if (connection == nullptr || connection->EnsureHandles() != 0) return '"';
  char buffer[4] = {0};
  SQLSMALLINT length = 0;
  if (!OdbcSucceeded(Odbc().SQLGetInfo(connection->GetConnectionHandle(), SQL_IDENTIFIER_QUOTE_CHAR,
                                       buffer, sizeof buffer, &length))) {
    connection->GetError().Raise(connection->GetConnectionHandle(), kOdbcHandleDbc);
    return '"';
  }
  // May be 0 or a space when the driver quotes nothing; QuoteOdbcIdentifier turns either into '"'.
  return buffer[0];
}

// ---- Import ----

ImportTable::ImportTable(CODBCDatabase* connection)
    : fRecordSet(NewTransferRecordSet(connection)), fQuote(ReadOdbcIdentifierQuote(connection)) {}

ImportTable::~ImportTable() { delete fRecordSet; }

// Call before Execute, which sizes the column's buffer from this entry.
void ImportTable::SetColumnType(SInt16 column, UInt8 langType, SInt16 length) {
  fColumnTypes[column] = ColumnType{langType, length};
}

UInt8 ImportTable::GetColumnType(SInt16 column) const {
  const auto found = fColumnTypes.find(column);
  return found == fColumnTypes.end() ? UInt8(kUndefinedType) : found->second.type;
}

SInt16 ImportTable::GetColumnLength(SInt16 column) const {
  const auto found = fColumnTypes.find(column);
  return found == fColumnTypes.end() ? 0 : found->second.length;
}

SInt16 ImportTable::Open(const CUniString& tableName) {
  fFailed = false;
  SInt16 result = fRecordSet == nullptr ? 1 : fRecordSet->Close();
  fStatement.clear();
  std::string quoted;
  if (!QuoteOdbcIdentifier(OdbcUniStringToUtf8(tableName), fQuote, &quoted)) result = 1;
  if (result == 0) {
    fStatement = "SELECT * FROM " + quoted;
    result = fRecordSet->Prepare(fStatement.c_str(), SInt32(fStatement.size()));
  }
  fFailed = result != 0;
  return result;
}

void ImportTable::Execute(SInt16 columnCount) {
  if (fFailed) return;
  // Stays 1 when there is no statement, so Execute without an Open fails instead of passing
  // silently.
  SInt16 result = 1;
  if (fRecordSet != nullptr && !fStatement.empty()) {
    (void)fRecordSet->Close();
    result = fRecordSet->Prepare(fStatement.c_str(), SInt32(fStatement.size()));
  }
  if (result == 0 && !fRecordSet->IsReady()) result = 1;
  for (SInt16 n = 1; result == 0 && n <= columnCount; ++n) {
    const UInt8 type = GetColumnType(n);
    SInt32 size = GetColumnLength(n);
    // A text column of length 0 gets 32760, a long integer of length 0 gets 255; a stored length
    // is used as it is.
    if (size == 0) size = type == kTextType ? kImportTextSize : kImportOtherSize;
    result = fRecordSet->AddColumn(UInt16(n), LangTypeToCType(type), size, true);
  }
  if (result == 0) result = fRecordSet->Execute();
  fFailed = result != 0;
}

void ImportTable::Next() {
  if (fFailed) return;
  fFailed = (fRecordSet == nullptr ? 1 : fRecordSet->Fetch()) != 0;
}

// A failure also reads as the end, so a loop on this stops; the caller must ask HasFailed to tell
// a broken import from a finished one.
bool ImportTable::IsAtEnd() const {
  return fFailed || fRecordSet == nullptr || fRecordSet->IsAtEnd();
}

void ImportTable::GetValue(SInt16 column, LangValue* value) {
  if (fFailed || value == nullptr) return;
  UInt8 type = GetColumnType(column);
  // Text fields read as texts; pictures and BLOBs keep their types so that
  // their bytes come across.
  if (type == kAlphaType || type == kUndefinedType) {
    type = kFixedStringType;
    value->declaredLength = kStringMaxLength;
  }
  // Disposed while it still carries its old type, before the new one is written over it.
  if (value->type != type) DisposeValue(value);
  value->type = type;
  if (type == kFixedStringType && value->declaredLength == 0)
    value->declaredLength = kStringMaxLength;
  CODBCColumn* bound = fRecordSet == nullptr ? nullptr : fRecordSet->FindColumn(UInt16(column));
  // An unbound column fails the whole import, not just this value.
  fFailed = bound == nullptr || bound->CopyToLangValue(value) != 0;
}

// ---- Export ----

ExportTable::ExportTable(CODBCDatabase* connection)
    : fQuote(ReadOdbcIdentifierQuote(connection)),
      fRecordSet(NewTransferRecordSet(connection)),
      fConnection(connection) {}

ExportTable::~ExportTable() { delete fRecordSet; }

// Columns added earlier stay, but Prepare must run again before rows are sent, as the statement
// was for the former table.
SInt16 ExportTable::SetTable(const CUniString& tableName) {
  fTableRefused = !QuoteOdbcIdentifier(OdbcUniStringToUtf8(tableName), fQuote, &fTableName);
  if (fRecordSet != nullptr && fRecordSet->IsReady()) (void)fRecordSet->Close();
  return fTableRefused ? 1 : 0;
}

// The order of the calls numbers the parameters; the ordinal only picks the name in the catalog.
// Adding 3 and then 1 makes column 3 parameter 1.
SInt16 ExportTable::AddColumn(SInt16 ordinal, UInt8 langType, SInt32 length) {
  fColumns.push_back(
      exportParam{ordinal, langType, langType == kTextType ? kTransferTextLength : length});
  return 0;
}

SInt16 ExportTable::Prepare(ListColumn* catalog) {
  fErrorText.Clear();
  if (fRecordSet == nullptr) return 1;
  // An empty table name means SetTable was not called or refused the name, since even an empty
  // name quotes to two characters.
  bool failed = fTableRefused || fTableName.empty() || catalog == nullptr || fColumns.empty();
  std::string names;
  std::string marks;
  for (size_t i = 0; i < fColumns.size(); ++i) {
    const ColumnsInfo* info =
        catalog == nullptr ? nullptr : catalog->GetColumnInfo(fColumns[i].ordinal);
    std::string quoted;
    if (info == nullptr || !QuoteOdbcIdentifier(OdbcUniStringToUtf8(info->name), fQuote, &quoted)) {
      failed = true;
      continue;
    }
    if (i > 0) {
      names += ", ";
      marks += ", ";
    }
    names += quoted;
    marks += "?";
  }
  // One bad column refuses the whole statement before the driver sees it, so a half-built list of
  // names is simply dropped.
  if (failed) return 1;
  fStatement = "INSERT INTO " + fTableName + " (" + names + ") VALUES (" + marks + ")";
  SInt16 result = fRecordSet->Prepare(fStatement.c_str(), SInt32(fStatement.size()));

  const bool described = fConnection != nullptr && fConnection->SupportsDescribeParam();
  for (size_t i = 0; result == 0 && i < fColumns.size(); ++i) {
    const exportParam& column = fColumns[i];
    const auto number = SInt16(i + 1);
    const SInt16 cType = LangTypeToCType(column.type);
    SInt16 sqlType = LangTypeToSQLType(column.type);
    SInt32 size = column.length != 0 ? column.length : DefaultParameterSize(sqlType, column.type);
    if (described) {
      // The driver's description replaces the mapped SQL type, but its size counts only when the
      // column has none: text keeps its 32000.
      if (const ParamDescription* d = fRecordSet->GetParamDescription(number)) {
        sqlType = d->sqlType;
        size = column.length != 0 ? column.length : SInt32(d->size);
      }
    }
    // Pictures and BLOBs have no length to size a buffer by: their bytes go
    // whole when the driver asks for them, so none is ever cut.
    const bool atExecution = cType == kSqlCBinary;
    result =
        fRecordSet->AddParameter(UInt16(number), kSqlParamInput, cType, sqlType, size, atExecution);
    // The loop ends at this failure, so later columns stay unbound. The number is the parameter's
    // position, not the catalog ordinal.
    if (result != 0) {
      char message[80];
      std::snprintf(message, sizeof message, "An error occured while binding column number : %d",
                    int(number));
      fErrorText = CUniString(message);
    }
  }
  return result;
}

SInt16 ExportTable::SetValue(SInt16 parameter, const LangValue* value) {
  if (fRecordSet == nullptr) return 1;
  CODBCParameter* bound = fRecordSet->FindParameter(UInt16(parameter));
  if (bound == nullptr) return 1;
  return bound->SetFromLangValue(value, 1);
}

SInt16 ExportTable::ExecuteRow() { return fRecordSet == nullptr ? 1 : fRecordSet->Execute(); }
