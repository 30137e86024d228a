// Import and export between a table and a table of an ODBC data source.
//
// ODBC_IE_Settings: the settings of one such run. They hold the connection
// (the process's current one, taken over and left to it, or one of their
// own, deleted with them), the table name an import was asked for, and the
// engine object CODBC_IE (format code 7), which reads every row of the
// remote table ("SELECT * FROM") as records, or inserts the selection's
// records with one prepared INSERT.
//
// Both classes live here beside IE_Settings rather than among the document
// formats: the settings build their engine and ask it for the table's
// columns directly, and the formats' library is built on this one.
#pragma once

#include <memory>

#include "importexport/IE.h"
#include "importexport/IE_Settings.h"
#include "platform/MacTypes.h"

class CODBCDatabase;
class ListColumn;
class ImportTable;
class ExportTable;
class ODBC_IE_Settings;

// The format code of an ODBC run.
constexpr UInt8 kIEFormatODBC = 7;
// The alert text's limit (context and diagnostic together).
constexpr SInt32 kODBCAlertLimit = 255;

class CODBC_IE : public IE {
 public:
  CODBC_IE(ODBC_IE_Settings* settings, bool import);
  ~CODBC_IE() override;

  // Chooses the remote table: a new catalog list of its columns.
  void SetTable(ConstStr255Param name);
  void GetTableName(StringPtr out) const;
  // -1 without a column list; i counts from 1.
  SInt16 GetColumnCount();
  void GetColumnName(SInt16 i, StringPtr out);
  // 12 (VARCHAR) when the catalog has no such column.
  SInt16 GetColumnSQLType(SInt16 i);

  bool RunExport() override;
  SInt16 FetchChunk(SInt32 first, SInt32 n) override;
  bool RunImport() override;
  SInt16 BeginRead() override { return 0; }
  SInt16 SkipRecord() override { return 0; }
  SInt16 ReadRecord() override;
  SInt16 ReadStructure() override;
  SInt16 Reset() override;
  SInt16 GoToRecord(SInt32 n) override;
  bool IsImporting() const override { return importing_; }
  SInt16 BeginWrite() override;
  SInt16 WriteRecord(SInt32 indexInChunk) override;
  SInt16 EndWrite() override { return 0; }

  ImportTable* Import() const { return import_.get(); }
  ExportTable* Export() const { return export_.get(); }

 private:
  void ShowTransferAlert(const std::string& context, CODBCDatabase* connection, bool import);

  ODBC_IE_Settings* odbcSettings_;
  Str255 tableName_ = {0};
  std::unique_ptr<ListColumn> columns_;
  std::unique_ptr<ImportTable> import_;
  std::unique_ptr<ExportTable> export_;
  bool importing_;
  bool executed_ = false;
  SInt32 rowsRead_ = 0;
};

class ODBC_IE_Settings : public IE_Settings {
 public:
  ODBC_IE_Settings();
  ~ODBC_IE_Settings() override;

  // Drops the connection held (an own one is deleted), then takes over the
  // process's current connection (reuse) or makes one and logs in through
  // the log-in question, which the daemon cancels. 0 connected, 2
  // cancelled, other values a failure.
  SInt16 Connect(bool reuse);
  bool ChooseImportTable(ConstStr255Param name);
  bool ChooseExportTable(ConstStr255Param name);

  void WriteToStream(VStream* stream) override;
  bool ReadFromStream(VStream* stream) override;
  void WriteColumns(VStream* stream) override;
  void ReadImportColumns(VStream* stream) override;

  CODBCDatabase* Connection() const { return connection_; }
  CODBC_IE* Engine() const { return static_cast<CODBC_IE*>(formatObject); }

 private:
  void DropConnection();
  // An export's saved column map as its export columns.
  void ReadExportColumnsMap(VStream* stream);

  CODBCDatabase* connection_ = nullptr;
  bool ownsConnection_ = false;
  Str255 presetTableName_ = {0};
};
