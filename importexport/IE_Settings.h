// IE_Settings: everything one import or export needs (table, format,
// delimiters, pad characters, options, the two column lists, the document
// and the engine object of the chosen format), and the saved form that the
// commands keep in a BLOB. The settings own both column lists and every
// column in them, the engine object, the document file and its input stream.
#pragma once

#include "framework/core/VObject.h"
#include "importexport/IE.h"
#include "platform/MacTypes.h"

class IE;
class IE_Field;
class IE_Item;
class VFile;
class VStream;

class IE_Settings : public VObject {
 public:
  // commandFlag: a command without dialog made the settings (a document
  // typed as text is then read as delimited text without probing).
  explicit IE_Settings(bool commandFlag);
  ~IE_Settings() override;
  IE_Settings(const IE_Settings&) = delete;
  IE_Settings& operator=(const IE_Settings&) = delete;

  using VObject::ReadFromStream;
  using VObject::WriteToStream;

  virtual bool ChooseImportFile(void* owner, bool defaultLocation);
  // formatObject := a new plain IE (source size 0).
  virtual bool MakeWriter();
  virtual void WriteColumns(VStream* stream);
  virtual void ReadImportColumns(VStream* stream);
  virtual void ReadExportColumns(VStream* stream);
  virtual void WriteToStream(VStream* stream);
  // False when the saved form is refused.
  virtual bool ReadFromStream(VStream* stream);

  void ResetDelimiters();
  // Makes formatObject the reader that accepts the document (by file type,
  // then by probing); stays null when none does. The last BeginRead result.
  // Delimited text, which takes any 8-bit text, is tried only for a document
  // typed as text or of no known type, and only when no reader found the
  // document to be a damaged one of its own format; `refusal` and
  // `refusedFormat` then say why the document was refused.
  SInt16 ChooseReader(SInt32 size, OSType fileType);
  // Makes formatObject the reader of `newFormat` for the open document, as
  // saved settings name it; false (formatObject null, `refusal` set) when
  // that reader refuses the document.
  bool SwitchReader(UInt8 newFormat);
  // Keeps why `reader` (of `readerFormat`) refused the document.
  void NoteRefusal(const IE* reader, UInt8 readerFormat, SInt16 result);
  bool OpenImportDocument(VFile* file);
  void RereadStructure();
  void SwitchTextFormat(UInt8 newFormat);
  // A new IE_StreamField of that width, linked after `after` (appended when
  // `after` is not in the list; first when the list is empty or after is null).
  IE_Field* AddImportColumn(UInt8 kind, ConstStr255Param columnName, SInt16 columnWidth,
                            IE_Field* after);
  // Appends an export column (IE_CritField or IE_VarField) made by the caller.
  void AddExportColumn(IE_Field* column);
  void ClearImportColumns();
  void ClearExportColumns();
  void BindColumnsToInputForm();
  void BindColumnsToAllFields();
  void ColumnsFromOutputForm();
  void ColumnsFromAllFields();
  bool ChooseExportFile(void* owner, bool defaultLocation);
  bool SetDocumentPath(ConstStr255Param path);
  static void GetDocumentPath(VFile* file, StringPtr out);
  void CloseDocument();
  void CloseDocumentFile();
  void SetDocumentVariable();

  SInt16 table = 0;
  UInt8 format = 0;
  SInt16 savedForm = 0;
  SInt16 formIndex = 1;
  UInt8 delimiterDisplay = 2;
  UInt8 alphaPad[4] = {' ', 0, 0, 0};
  UInt8 numberPad[4] = {' ', 0, 0, 0};
  UInt8 datePad[4] = {' ', 0, 0, 0};
  UInt8 fieldDelimiter[4] = {9, 0, 0, 0};
  UInt8 recordDelimiter[4] = {13, 0, 0, 0};
  UInt8 endOfFile[4] = {0, 0, 0, 0};
  UInt8 extraFlag1 = 0;
  UInt8 platform = 1;
  UInt8 convert = 1;
  UInt8 useForm = 0;
  UInt8 extraFlag2 = 0;
  UInt8 extraFlag3 = 0;
  UInt8 allRecords = 0;
  UInt8 advanced = 1;
  UInt8 createTable = 0;
  UInt8 restored = 0;
  UInt8 writeTitleText = 0;
  UInt8 columnTitles = 0;
  UInt8 lineNumbers = 0;
  SInt32 firstLine = 1;
  Str255 titleText = {0};
  UInt8 bulkTransfer = 0;
  SInt16 importMode = 0;
  IE_Field* importColumns = nullptr;
  IE_Field* exportColumns = nullptr;
  Str255 newTableName = {0};
  Str255 documentPath = {0};
  VFile* documentFile = nullptr;
  VStream* inputStream = nullptr;
  IE* formatObject = nullptr;
  IE_Refusal refusal;
  UInt8 refusedFormat = 0;
  UInt8 commandFlag = 0;
  Str255 xmlEncoding = {0};
  UInt8 xmlNoDTD = 1;
  UInt8 xmlReplaceSpaces = 1;
  UInt8 xmlGenerateDTD = 0;
  UInt8 xmlDTDInside = 0;
  UInt8 xmlReferExternalDTD = 0;
  Str255 xmlExternalDTD = {0};
  UInt8 xmlReferStylesheet = 0;
  UInt8 xmlInsertStylesheet = 0;
  UInt8 xmlApplyStylesheet = 0;
  Str255 xmlApplyStylesheetPath = {0};
  Str255 xmlInsertStylesheetPath = {0};
  UInt8 xmlValidate = 0;
  UInt8 xmlReferAlternateDTD = 0;
  Str255 xmlAlternateDTD = {0};
};
