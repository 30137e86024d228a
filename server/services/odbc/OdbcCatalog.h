// The data source's catalog, for moving whole tables: ListTables lists the
// tables (walked through an ODBCTableCursor, as the import and export
// dialogs fill their lists), ListColumn the columns of one table with their
// SQL types and sizes (the export names its INSERT columns from it, the
// import gives each column a language type).
//
// Catalog failures stay in the record set's error record (GetError); a
// failing SQLTables or SQLColumns shows as an empty list.
#pragma once

#include <vector>

#include "framework/core/CUniString.h"
#include "server/services/odbc/CODBCRecordSet.h"

class ListTables : public CODBCRecordSet {
 public:
  explicit ListTables(CODBCDatabase* connection) : CODBCRecordSet(connection) {}
  // SQLTables for the tables of type "TABLE", TABLE_NAME (result column 3)
  // bound as text of 256 bytes. 0, or 1 when the result cannot be counted.
  [[nodiscard]] SInt16 Execute() override;
};

// A cursor over a ListTables (not owned).
struct ODBCTableCursor {
  ListTables* tables = nullptr;

  // Runs the query and fetches the first row: 0, or 1.
  [[nodiscard]] SInt16 First();
  [[nodiscard]] SInt16 Next();
  // True at the end, the record set then closed.
  bool IsDone();
  // TABLE_NAME of the current row; empty without that column.
  CUniString GetName();
};
// A new cursor the caller deletes.
ODBCTableCursor* NewODBCTableCursor(ListTables* tables);

// One column of a table as the catalog describes it.
struct ColumnsInfo {
  SInt16 ordinal = 0;  // 1-based position in the list
  CUniString name;     // COLUMN_NAME
  SInt16 sqlType = 0;  // SQL_DATA_TYPE (9 for every date and time type)
  CUniString typeName;
  SInt32 columnSize = 0;
  SInt32 decimalDigits = 0;  // 0 when the catalog has none
  CUniString nullable;       // IS_NULLABLE as the driver gives it
};

class ListColumn : public CODBCRecordSet {
 public:
  // tableName: UTF-8, null for none (the catalog then lists nothing).
  ListColumn(CODBCDatabase* connection, const char* tableName);
  ~ListColumn() override;

  // SQLColumns for the table, the six catalog columns bound. 0, or 1.
  [[nodiscard]] SInt16 Execute() override;
  // Reads every column into the list, which starts empty each time (a list
  // read again after a failed close never holds a column twice); loaded
  // once the record set closes cleanly.
  void Load();
  SInt16 GetColumnCount();
  // The column at ordinal 1..count, null otherwise.
  const ColumnsInfo* GetColumnInfo(SInt16 ordinal);
  bool IsLoaded() const { return fLoaded != 0; }

 private:
  void ClearColumns();

  SInt16 fLoaded = 0;
  std::string fTableName;
  bool fHasTableName = false;
  SInt16 fColumnCount = 0;
  std::vector<ColumnsInfo*> fColumns;  // owned
};
