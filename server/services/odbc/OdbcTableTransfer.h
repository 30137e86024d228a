// Whole tables between the database and an ODBC data source, for the
// import and export engine. ImportTable reads every row of a remote table
// ("SELECT * FROM" it) and hands each column to the engine as a language
// value of the type the engine asked for; ExportTable prepares one
// "INSERT INTO" with a parameter per exported column, names the columns from
// the catalog (ListColumn) and runs it once per record.
//
// Names are never trusted: every table and column name is quoted with the
// driver's identifier quote ('"' when it names none), a quote inside the
// name doubled, and a name holding a zero byte is refused, so no name can
// change the statement.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/core/CUniString.h"
#include "framework/core/VObject.h"
#include "server/services/odbc/CODBCRecordSet.h"

class CODBCDatabase;
class ListColumn;
struct LangValue;

// The name (UTF-8) between two quote characters, each quote inside it
// doubled, into *quoted. A quote of 0 or ' ' (a driver that quotes nothing)
// quotes with '"'. False, *quoted left empty, for a name holding a zero
// byte.
bool QuoteOdbcIdentifier(const std::string& name, char quote, std::string* quoted);

// The driver's identifier quote (SQL_IDENTIFIER_QUOTE_CHAR), '"' when it
// cannot be read (the failure then raised on the connection's error).
char ReadOdbcIdentifierQuote(CODBCDatabase* connection);

class ImportTable : public VObject {
 public:
  explicit ImportTable(CODBCDatabase* connection);
  ~ImportTable() override;
  ImportTable(const ImportTable&) = delete;
  ImportTable& operator=(const ImportTable&) = delete;

  void SetColumnType(SInt16 column, UInt8 langType, SInt16 length);
  // 5 (undefined) / 0 for a column without a stored type.
  UInt8 GetColumnType(SInt16 column) const;
  SInt16 GetColumnLength(SInt16 column) const;

  // Prepares "SELECT * FROM " and the quoted name. 0, or 1 (failed set).
  SInt16 Open(const CUniString& tableName);
  // Binds columns 1..count, each read after every fetch, and runs the
  // statement. Sets failed on any failure.
  void Execute(SInt16 columnCount);
  void Next();
  bool IsAtEnd() const;
  // The column's current value into the value, typed by the column's stored
  // type: alpha and undefined read as a fixed-length string (255 at most),
  // pictures and BLOBs with their bytes. Sets failed when the column is not
  // in the result.
  void GetValue(SInt16 column, LangValue* value);

  bool HasFailed() const { return fFailed; }
  char GetQuote() const { return fQuote; }
  // The statement as prepared (UTF-8).
  const std::string& GetStatement() const { return fStatement; }
  CODBCRecordSet* GetRecordSet() const { return fRecordSet; }

 private:
  struct ColumnType {
    UInt8 type = 5;
    SInt16 length = 0;
  };
  std::map<SInt16, ColumnType> fColumnTypes;
  std::string fStatement;
  CODBCRecordSet* fRecordSet = nullptr;  // owned
  char fQuote = '"';
  bool fFailed = false;
};

class ExportTable : public VObject {
 public:
  struct exportParam {
    SInt16 ordinal = 0;  // the remote column's position in the catalog
    UInt8 type = 0;
    SInt32 length = 0;
  };

  explicit ExportTable(CODBCDatabase* connection);
  ~ExportTable() override;
  ExportTable(const ExportTable&) = delete;
  ExportTable& operator=(const ExportTable&) = delete;

  // Stores the quoted name (a name with a zero byte is refused: 1, and
  // Prepare then fails); closes a record set that was prepared.
  SInt16 SetTable(const CUniString& tableName);
  // A text column's length is 32000.
  SInt16 AddColumn(SInt16 ordinal, UInt8 langType, SInt32 length);
  // Builds and prepares "INSERT INTO T (a, b) VALUES (?, ?)" from the
  // catalog, then binds one parameter per column. 0, or non-zero; a binding
  // failure leaves its message in GetErrorText.
  SInt16 Prepare(ListColumn* catalog);
  // 0, or 1 without a record set or such a parameter, or refused.
  SInt16 SetValue(SInt16 parameter, const LangValue* value);
  SInt16 ExecuteRow();

  const CUniString& GetErrorText() const { return fErrorText; }
  const std::string& GetStatement() const { return fStatement; }
  char GetQuote() const { return fQuote; }
  CODBCRecordSet* GetRecordSet() const { return fRecordSet; }

 private:
  std::vector<exportParam> fColumns;
  char fQuote = '"';
  std::string fTableName;  // quoted, UTF-8
  bool fTableRefused = false;
  std::string fStatement;
  CUniString fErrorText;
  CODBCRecordSet* fRecordSet = nullptr;  // owned
  CODBCDatabase* fConnection;
};
