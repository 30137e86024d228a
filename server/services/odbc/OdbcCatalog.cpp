/*
 * Runs the ODBC catalog calls SQLTables and SQLColumns as record sets and turns their rows into
 * table names and column descriptions. Both Execute methods bind the wanted result columns, issue
 * the call and clear the end mark once the result has columns. The table cursor then steps a
 * borrowed ListTables row by row and closes it at the end. ListColumn instead reads its whole
 * result when first asked and answers from the list it owns.
 */
#include "server/services/odbc/OdbcCatalog.h"

#include <new>

#include "server/services/odbc/CODBCDatabase.h"
#include "server/services/odbc/OdbcApi.h"
#include "server/services/odbc/OdbcText.h"

namespace {

// The catalog's columns that are read, by their number in the result.
enum : UInt16 {
  kCatalogTableName = 3,
  kCatalogColumnName = 4,
  kCatalogTypeName = 6,
  kCatalogColumnSize = 7,
  kCatalogDecimalDigits = 9,
  kCatalogSqlDataType = 14,
  kCatalogIsNullable = 18,
};
constexpr SInt32 kCatalogTextSize = 256;

// A column the set does not hold gives an empty string, so callers can read a value without
// testing each binding first.
CUniString CatalogText(CODBCRecordSet* set, UInt16 number) {
  CODBCColumn* column = set->FindColumn(number);
  return column != nullptr ? column->GetText(1) : CUniString();
}

}  // namespace

SInt16 ListTables::Execute() {
  if (EnsureStatement() == 0)
    (void)AddColumn(kCatalogTableName, kSqlCChar, kCatalogTextSize, false);
  if (fStatement != nullptr) {
    static SQLCHAR kTableType[] = "TABLE";
    // The null catalog, schema and table names set no limit; the type list alone narrows the
    // result, which keeps views out.
    if (OdbcSucceeded(Odbc().SQLTables(fStatement, nullptr, SQL_NTS, nullptr, SQL_NTS, nullptr,
                                       SQL_NTS, kTableType, SQL_NTS)))
      fCursorOpen = 1;
    else
      Raise();
  }
  const SInt16 result = CountResultColumns();
  // IsDone and Load test the end mark before they use a row, so it is cleared only for a result
  // that has columns.
  if (fResultColumns != 0) fAtEnd = 0;
  return result;
}

SInt16 ODBCTableCursor::First() {
  if (tables == nullptr) return 1;
  const SInt16 result = tables->Execute();
  // A failing Execute skips the fetch and its own code is returned.
  return result != 0 ? result : tables->Fetch();
}

SInt16 ODBCTableCursor::Next() { return tables == nullptr ? 1 : tables->Fetch(); }

// Asking has an effect: at the end it closes the record set. Test it before GetName on each turn
// of a loop; a failing close is ignored and the walk still ends.
bool ODBCTableCursor::IsDone() {
  if (tables == nullptr) return true;
  if (!tables->IsAtEnd()) return false;
  (void)tables->Close();
  return true;
}

CUniString ODBCTableCursor::GetName() {
  return tables == nullptr ? CUniString() : CatalogText(tables, kCatalogTableName);
}

// Null when memory runs out. The cursor only borrows tables, which must outlive its use; with null
// tables First and Next return 1 and IsDone is true.
ODBCTableCursor* NewODBCTableCursor(ListTables* tables) {
  auto* cursor = new (std::nothrow) ODBCTableCursor;
  if (cursor != nullptr) cursor->tables = tables;
  return cursor;
}

ListColumn::ListColumn(CODBCDatabase* connection, const char* tableName)
    : CODBCRecordSet(connection), fHasTableName(tableName != nullptr) {
  // A std::string cannot be assigned from a null pointer, so fHasTableName records that no name
  // was given.
  if (tableName != nullptr) fTableName = tableName;
}

ListColumn::~ListColumn() { ClearColumns(); }

// Pointers handed out by GetColumnInfo are dead after this. The count restarts with the list, so
// the next ordinal is 1 again.
void ListColumn::ClearColumns() {
  for (ColumnsInfo* info : fColumns) delete info;
  fColumns.clear();
  fColumnCount = 0;
}

SInt16 ListColumn::Execute() {
  if (EnsureStatement() == 0) {
    (void)AddColumn(kCatalogColumnName, kSqlCChar, kCatalogTextSize, false);
    (void)AddColumn(kCatalogTypeName, kSqlCChar, kCatalogTextSize, false);
    (void)AddColumn(kCatalogColumnSize, kSqlCSLong, 0, false);
    (void)AddColumn(kCatalogDecimalDigits, kSqlCSShort, 0, false);
    (void)AddColumn(kCatalogSqlDataType, kSqlCSShort, 0, false);
    (void)AddColumn(kCatalogIsNullable, kSqlCChar, kCatalogTextSize, false);
  }
  if (fStatement != nullptr) {
    auto* table = fHasTableName ? reinterpret_cast<SQLCHAR*>(fTableName.data()) : nullptr;
    if (OdbcSucceeded(
            Odbc().SQLColumns(fStatement, nullptr, 0, nullptr, 0, table, SQL_NTS, nullptr, 0)))
      fCursorOpen = 1;
    else
      Raise();
  }
  const SInt16 result = CountResultColumns();
  if (fResultColumns != 0) fAtEnd = 0;
  return result;
}

void ListColumn::Load() {
  ClearColumns();
  (void)Execute();
  (void)Fetch();
  // The results of Execute and the first Fetch are not tested; the end mark alone decides whether
  // there is a row to read.
  while (!IsAtEnd()) {
    auto* info = new (std::nothrow) ColumnsInfo;
    if (info == nullptr) break;
    info->ordinal = ++fColumnCount;
    info->name = CatalogText(this, kCatalogColumnName);
    info->typeName = CatalogText(this, kCatalogTypeName);
    info->nullable = CatalogText(this, kCatalogIsNullable);
    // A null number reads as 0: the buffer holds 0 under a null indicator.
    if (CODBCColumn* c = FindColumn(kCatalogSqlDataType)) info->sqlType = c->GetShort(1);
    // Without the bound column the field keeps the 0 it was created with.
    if (CODBCColumn* c = FindColumn(kCatalogColumnSize)) info->columnSize = c->GetLong(1);
    if (CODBCColumn* c = FindColumn(kCatalogDecimalDigits)) info->decimalDigits = c->GetShort(1);
    fColumns.push_back(info);
    // Running past the last row is no error and is caught by the end test; leaving on a failure
    // keeps the loop from taking the same row again.
    if (Fetch() != 0) break;
  }
  if (Close() == 0) fLoaded = 1;
}

SInt16 ListColumn::GetColumnCount() {
  if (!fLoaded) Load();
  return fColumnCount;
}

const ColumnsInfo* ListColumn::GetColumnInfo(SInt16 ordinal) {
  if (!fLoaded) Load();
  // With four columns, 4 gives fColumns[3], while 0 and 5 give null. The list keeps ownership, so
  // a result is good only until the next Load or the destructor.
  if (ordinal < 1 || ordinal > SInt16(fColumns.size())) return nullptr;
  return fColumns[size_t(ordinal - 1)];
}
