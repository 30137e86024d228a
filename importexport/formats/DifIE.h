// DIF_IE: the Data Interchange Format (format 2, file type 'DIFF').
//
// A DIF document is line text: a header of sections (a topic line, a line
// "vector,value", a quoted string line), then the data, where every value
// takes two lines: "1,0" and the quoted text for a string, "0,<number>" and
// "V" for a number. Each record opens with "-1,0" and "BOT"; "-1,0" and "EOD"
// end the data. Lines end with the engine's end of record (CR, or CR LF on
// platform 2) and are read with IE::ReadLine, which drops line feeds and ends
// a line at a carriage return.
//
// Counts. Our writer puts the number of records in VECTORS and the number of
// columns in TUPLES, as documents of this program always had and as our older
// readers expect. Spreadsheets write the reverse and place their cells by BOT
// and EOD, so they read ours either way. The reader therefore counts the
// values of the first record: when TUPLES differs from that count and VECTORS
// equals it, the document is of the other convention and the two counts are
// swapped. Counts are read as 32-bit numbers, never negative, and are an
// estimate only: the data ends at "EOD" (or at the end of the document),
// whatever the header said.
//
// Platform 1 documents are Mac Roman, platform 2 documents Windows Latin, as
// in every text format: a spreadsheet reads them under that character set.
#pragma once

#include <string>

#include "importexport/IE.h"
#include "platform/MacTypes.h"

class IE_Field;
class IE_Settings;

class DIF_IE : public IE {
 public:
  DIF_IE(IE_Settings* owner, SInt32 size);

  // Reads the header up to "DATA": 0 at the data start, -1 when the document
  // is not DIF (first topic not "TABLE", or no VECTORS or TUPLES before
  // "DATA"), -39 when it ends inside the header. On failure the stream is
  // back at position 0.
  SInt16 BeginRead() override;
  // One unnamed column per value of the first record: alpha for a string,
  // real for a number. The stream is left at the data start.
  SInt16 ReadStructure() override;
  // Reads the record at count into the import columns; -39 at "EOD" or the
  // end of the document (a record cut by the end still counts).
  SInt16 ReadRecord() override;
  SInt16 SkipRecord() override;

  SInt16 BeginWrite() override;
  SInt16 WriteRecord(SInt32 indexInChunk) override;
  SInt16 EndWrite() override;

  // The column count of the header (after the convention check).
  SInt32 columnCount = 0;

 private:
  // The record total the header gave, as an estimate ("at least").
  SInt32 headerRecords_ = 0;

  void WriteLine(const char* text);
  void WriteNumberLine(SInt32 number);
  // Keeps the total an estimate of at least one more record until the end
  // of the data has been met.
  void NoteRecordRead();
  // Reads a value's type line: the type before ',' and the rest of the line.
  // False at the end of the document.
  bool ReadTypeLine(SInt32* outType, Str255 rest);
  // Reads the value line of a string, whole: the text between its first
  // and its last character. False at the end of the document.
  bool ReadStringValue(std::string* text);
  // Steps over one line, however long. False at the end of the document.
  bool SkipValueLine();
  // Counts the values of the first record (from the data start); the
  // stream is put back at the data start.
  SInt32 CountFirstRecordValues();
};

// The title of DIF and SYLK documents: 'STR#' 1001 item 7 followed by the
// last three hexadecimal digits of the program's version word, separated by
// points (0x...805 gives "8.0.5").
std::string ImportExportDocumentTitle();

// Registers the DIF maker (format 2; probed second for untyped documents).
void RegisterDifFormat();
