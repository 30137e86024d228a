// IE: the import/export engine. One engine object, owned by an IE_Settings,
// does the work of one export or one import: it walks the records, carries
// their values a chunk at a time in the columns (IE_Field.h) and asks its
// format subclass to write or read the document's bytes. IE itself knows no
// format; a plain IE (IE_Settings::MakeWriter) reads and writes nothing.
//
// Record numbers are positions: for an export in the table's current
// selection, for an import in the document (after the header lines), both
// 0-based. A positive total is exact; a negative one is "at least" or an
// estimate; loops run while the position is below its absolute value.
//
// Format readers answer 0 for a record, -39 at the end of the data and -1 for
// a document that is not of their format.
#pragma once

#include <string>

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

class IE_Settings;
class IE_Field;
class VStream;
struct TableState;

// The 8-bit format codes of the settings.
enum : UInt8 {
  kIEFormatText = 0,
  kIEFormatFixedText = 1,
  kIEFormatDIF = 2,
  kIEFormatSYLK = 3,
  kIEFormatDBF = 4,
  kIEFormatExchange = 5,
  kIEFormatXML = 6,
};

// Results of the engine's and the readers' operations.
constexpr SInt16 kIEEndOfData = -39;
constexpr SInt16 kIENotThisFormat = -1;
// chunkStart while no chunk is loaded.
constexpr SInt32 kIENoChunk = 2147483647;
// Runtime error of a user without the right to create records.
constexpr SInt16 kIENoCreateRight = -9991;
// Endings of IE::ReadToken.
enum : SInt16 { kIEEndedOnA = 0, kIEEndedOnB = 1, kIEEndedOnMax = 2 };
// The name of the temporary set that keeps the selection of a run over all
// records: the three characters of codes 1, 2 and 3.
extern const unsigned char ImportExportTempSetName[4];

class IE : public VObject {
 public:
  IE(IE_Settings* owner, SInt32 size);
  ~IE() override;
  IE(const IE&) = delete;
  IE& operator=(const IE&) = delete;

  // The record loops.
  virtual bool RunExport();
  virtual SInt16 FetchChunk(SInt32 first, SInt32 n);
  virtual bool RunImport();
  virtual SInt16 FetchRecord();
  virtual SInt16 NextRecord();
  // Reading group: a format overrides these. BeginRead answers 0 when the
  // format reads the document (base: line-end detection, 0).
  virtual SInt16 BeginRead();
  virtual SInt16 SkipRecord();
  // Reads record `count` into element count - chunkStart of every import
  // column, then count + 1; -39 at the end.
  virtual SInt16 ReadRecord();
  virtual SInt16 ReadStructure();
  virtual void AnalyseColumns();
  virtual SInt16 Reset();
  virtual SInt16 GoToRecord(SInt32 n);
  virtual bool IsImporting() const;
  // Writing group: a format overrides these.
  virtual SInt16 BeginWrite();
  virtual SInt16 WriteRecord(SInt32 indexInChunk);
  virtual SInt16 EndWrite();
  virtual SInt16 WriteEndOfRecord();
  virtual SInt16 WriteFieldSeparator();
  // Value bytes: the delimiters' first characters become spaces, every byte
  // goes through the export map, and platform 2 writes Windows Latin.
  virtual SInt16 WriteConvertedText(const void* bytes, SInt32 n);
  virtual SInt16 WriteRaw(const void* bytes, SInt32 n);
  // The format's last step on the written and closed document; false fails
  // the export (base: nothing to do).
  virtual bool FinishDocument();

  // Records per chunk: 50 while idle, 20 with a picture or BLOB column, 50
  // with a text column, else 200.
  SInt32 ChunkSize() const;
  SInt16 LoadChunk(SInt32 first, SInt32 n);
  SInt16 LoadReadChunk(SInt32 first, SInt32 n);
  SInt16 LoadWriteChunk(SInt32 first, SInt32 n);
  void OpenFormContext();
  void CloseFormContext();
  // Appends a field to the table and saves the structure; *outField is its
  // number. An empty name gives STR# 79 item 4 followed by the number.
  SInt16 AddTableField(SInt16 table, SInt16* outField, ConstStr255Param fieldName, UInt8 fieldKind,
                       SInt16 fieldWidth);
  void CreateRecordFromColumns(SInt32 position);
  void CreateRecordsFromChunk();
  void SaveImportedRecord();
  void MeasureDelimiters();
  // Stores element `element` (1-based) of the column's values in the field
  // of the table's current record, by field kind; an element of a kind the
  // field does not take leaves the field as it was, or sets its default.
  void StoreElementInField(SInt16 field, IE_Field* column, SInt32 element);

  // Text reading shared by the text, DIF and SYLK readers (IETextReading.cpp). Delimiters are
  // zero-terminated texts of at most 3 bytes (empty: not matched).
  bool ReadToken(UInt8* buffer, SInt32* outLength, SInt16* outEnding, SInt32 max,
                 const UInt8* delimiterA, const UInt8* delimiterB);
  bool ReadFixedToken(UInt8* buffer, SInt32* outLength, SInt16* outEnding, SInt32 max,
                      const UInt8* delimiterA, const UInt8* delimiterB);
  bool MeasureToken(SInt32* outStart, SInt32* outLength, SInt16* outEnding, SInt32 max,
                    const UInt8* delimiterA, const UInt8* delimiterB);
  bool ReadLongValue(UInt8* buffer, SInt32 n);
  bool ReadLine(UInt8* buffer, SInt32* outLength, SInt32 max);
  bool SkipLine(SInt32* outLength, SInt32 max);
  bool DetectLineEnds();
  // 1 real, 6 boolean, 11 time, 4 date or 0 alpha. The settings' number
  // pad character counts as a number character.
  UInt8 GuessValueType(ConstStr255Param text) const;
  // A long value read with ReadLongValue, converted from Windows Latin when
  // the platform is 2 (n bytes of room); answers its length.
  SInt32 ConvertLongValue(UInt8* buffer, SInt32 n);
  // Lines (ReadLine) of a platform 2 document are Windows Latin.
  bool ConvertsFromWindowsLatin() const;

  // The one conversion between the engine's text (Mac Roman) and the
  // Windows Latin of platform 2 documents, through the conversion layer
  // (IntlDialects.h), for every format that writes or reads Windows Latin.
  // The first converts in place; the second converts n bytes in place
  // within capacity bytes and answers the converted length (under a
  // Japanese system script the text is left as it is).
  static void MacRomanToWindowsLatin(std::string* text);
  static SInt32 WindowsLatinToMacRoman(UInt8* bytes, SInt32 n, SInt32 capacity);

 protected:
  // The scanner behind ReadToken, ReadFixedToken (padRule) and MeasureToken
  // (buffer null: nothing kept).
  bool ScanToken(UInt8* buffer, SInt32* outLength, SInt16* outEnding, SInt32 max,
                 const UInt8* delimiterA, const UInt8* delimiterB, bool padRule);

 public:
  // The columns of the run's direction.
  IE_Field* Columns() const;

  IE_Settings* settings = nullptr;   // not owned
  TableState* tableEntry = nullptr;  // the process's state of the table
  VStream* inputStream = nullptr;    // not owned; null while exporting
  VStream* outputStream = nullptr;   // owned during RunExport
  void* formContext = nullptr;       // ImportExportFormHooks' context
  SInt32 dataStart = 0;
  SInt32 count = 0;
  SInt32 chunkStart = kIENoChunk;
  SInt32 total = 0;
  SInt32 tableCount = 0;
  SInt32 sourceSize = 0;
  SInt16 savedFormIndex = 0;
  UInt8 fieldDelimiterLength = 0;
  UInt8 recordDelimiterLength = 0;
  UInt8 endOfFileLength = 0;
  bool idle = true;
  bool hasPictureColumn = false;
  bool hasTextColumn = false;
  bool yielded = false;
};

// Messages of STR# 441 by kind (2 item 4, 6 item 3, 14 item 5, 15 item 6,
// 16 item 7): logged through the alert (answered by the Responder), or the
// language's error report for the file errors 203, 204 and 211.
void ShowImportExportMessage(SInt16 kind, SInt16 error, ConstStr255Param text);
// Kind 1: STR# 441 item 1 in an alert.
void ShowImportExportAlert(SInt16 kind);
