// XML_IE: XML documents (format 6, file type 'QXML').
//
// Export writes one document for the records of one table: the declaration,
// an optional comment, an optional document type (inside, in a separate
// ".dtd" file, or a reference), an optional stylesheet instruction, then a
// root element named after the table holding one element per record, each
// holding one element per column. Every byte of text goes through one of two
// Xerces-C formatters (plain for markup, escaping for values), so it is
// transcoded exactly once; a character the encoding cannot hold becomes a
// numeric character reference.
//
// Import reads documents of that shape (any element names) and result
// documents whose root is "FMPDSORESULT" with "ROW" records. Depth decides
// the role: 1 the root, 2 a record, 3 a column, deeper ignored. Columns are
// filled by position. The parse is progressive: each ReadRecord parses to
// the end of one record.
//
// The parser never reads what a document names on its own: without
// validation no external DTD or entity is loaded (every external entity is
// answered with an empty source); with validation only the document's own
// DTD, or the settings' alternate DTD in its place, is read. Entity expansion
// is capped by the program's security manager in every parse.
#pragma once

#include <memory>
#include <string>

#include "importexport/IE.h"
#include "platform/MacTypes.h"

namespace xercesc_3_2 {
class XMLFormatter;
class XMLPScanToken;
class InputSource;
}  // namespace xercesc_3_2

class XmlImportParser;
class XmlImportHandlers;
class XmlImportResolver;
class XmlFormatTarget;

class XML_IE : public IE {
 public:
  // The modes of a parse: 0 probe, 1 build the column list, 3 import.
  enum : SInt16 { kProbeMode = 0, kBuildMode = 1, kImportMode = 3 };
  // The error state of a parse.
  enum : SInt16 { kNoError = 0, kError = 1, kFatalError = 2, kWarning = 3 };

  XML_IE(IE_Settings* owner, SInt32 size);
  ~XML_IE() override;

  // Validation and the alternate DTD, then the engine's loop.
  bool RunImport() override;
  // Probes the document first (once); 0 when it is XML this class reads.
  SInt16 BeginRead() override;
  SInt16 SkipRecord() override;
  SInt16 ReadRecord() override;
  // The columns of the first record, then the parse restarted for import.
  SInt16 ReadStructure() override;
  SInt16 Reset() override;
  SInt16 GoToRecord(SInt32 n) override;

  SInt16 BeginWrite() override;
  SInt16 WriteRecord(SInt32 indexInChunk) override;
  SInt16 EndWrite() override;
  SInt16 WriteEndOfRecord() override;
  SInt16 WriteFieldSeparator() override;
  // Mac Roman markup through the plain formatter.
  SInt16 WriteConvertedText(const void* bytes, SInt32 n) override;
  SInt16 WriteRaw(const void* bytes, SInt32 n) override;
  // The stylesheet applied to the finished document, when asked for.
  bool FinishDocument() override;
  // Mac Roman values and comments through the escaping formatter.
  virtual SInt16 WriteEscapedText(const void* bytes, SInt32 n);

  // 0 when the document begins with an XML declaration and parses without
  // an error; -1 otherwise. An error on line 1 is silent.
  SInt16 Probe();
  // With xmlValidate: the parse validates from its next start, against the
  // document's DTD or the alternate one of the settings.
  void PrepareValidation();

  // Cleans an element name when xmlReplaceSpaces is set: a leading "_"
  // unless it starts with "_" or A-Z (upper-cased), another before a leading
  // "xml" in any case, every space made "_".
  std::string MakeValidName(const std::string& name) const;
  void WriteStartTag(const std::string& name, SInt16 indent, bool endLine);
  void WriteElementDeclarations();
  void WriteDocumentType();
  // The DTD file's path for a document path: ".xml" replaced by ".dtd",
  // any other name with ".dtd" appended.
  static std::string DtdPathFor(const std::string& documentPath);

  // The table element's name (the table's name unless set before writing).
  std::string tableName;

  // Parse state the element handlers share.
  SInt16 mode = kProbeMode;
  SInt16 errorState = kNoError;
  bool recordComplete = false;
  bool probing = false;
  IE_Field* currentColumn = nullptr;
  // The system id the document's DOCTYPE names (the one DTD it may read).
  std::u16string doctypeSystemId;

 private:
  // Restarts the parse in the given mode; false when the parser failed.
  bool StartParse(SInt16 newMode);
  // A new parser (and scan token), validating or not.
  void MakeParser(bool validating);
  // Ends a progressive parse that is still under way.
  void EndParse();
  // One step of the progressive parse; false at the end of the document or
  // on a library failure.
  bool ParseStep();
  void WriteMacRoman(const void* bytes, SInt32 n, bool escaped);
  void WriteText(const std::string& text) { WriteConvertedText(text.data(), SInt32(text.size())); }
  std::string ColumnName(const IE_Field* column) const;
  bool MakeFormatters();

  std::unique_ptr<XmlFormatTarget> target_;
  std::unique_ptr<xercesc_3_2::XMLFormatter> plain_;
  std::unique_ptr<xercesc_3_2::XMLFormatter> escaping_;
  std::unique_ptr<XmlImportResolver> resolver_;
  std::unique_ptr<xercesc_3_2::InputSource> source_;
  std::unique_ptr<XmlImportParser> parser_;
  std::unique_ptr<XmlImportHandlers> handlers_;
  std::unique_ptr<xercesc_3_2::XMLPScanToken> token_;
  bool probed_ = false;
  bool writeFailed_ = false;
};

// Registers the XML maker (format 6; probed before the text formats).
void RegisterXmlFormat();
