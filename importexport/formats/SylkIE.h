// SYLK_IE: the Symbolic Link format (format 3, file type 'SYLK', and the
// first reader tried for a document of any other type).
//
// A SYLK document is lines that start with a record letter and carry fields
// that start with ';' and a field letter. The writer makes the smallest
// document: "ID;P" and the title, one cell line per value ("C;Y<row>;X1;K..."
// for the first column of a record, "C;X<column>;K..." for the others) and
// "E". The reader takes the cell lines ("C" or "F") by their row (Y) and
// column (X), one spreadsheet row per record; rows are numbered from 1 and a
// missing row number is an empty record.
//
// Recognition needs both ends: the first line begins with "ID;" and the
// document ends with the "E" line ended by CR or by CR LF. A document whose
// lines end with line feeds alone is not SYLK for this reader.
//
// Until the "E" line is met the record total stays an estimate of at least
// one more record, so an import never stops on the estimate that the first
// row's size gave. Rows are read in their order: a row number that goes
// back, or lies past the document's size in bytes, ends the rows.
#pragma once

#include <cstddef>
#include <string>

#include "importexport/IE.h"
#include "platform/MacTypes.h"

class IE_Field;
class IE_Settings;

class SYLK_IE : public IE {
 public:
  SYLK_IE(IE_Settings* owner, SInt32 size);

  // 0 when the document is SYLK (the stream is then after the
  // identification line, the data start); -1 and position 0 otherwise.
  SInt16 BeginRead() override;
  // One unnamed column per K value of row 1: a quoted value gets the kind
  // its text looks like, an unquoted one real. -39 when "E" ends row 1.
  SInt16 ReadStructure() override;
  // Reads the cells of row count + 1 into the import columns; -39 at "E".
  SInt16 ReadRecord() override;
  SInt16 SkipRecord() override;

  SInt16 BeginWrite() override;
  SInt16 WriteRecord(SInt32 indexInChunk) override;
  SInt16 EndWrite() override;

 private:
  // How reading one row ended.
  // kOutOfOrder: a row number gone back or past the document's size.
  enum class RowEnd { kNextRow, kEndLine, kEndOfDocument, kOutOfOrder };
  // Reads the lines of row count + 1, handing K values to the columns when
  // store is set; leaves the stream at the start of the next row's line.
  RowEnd ReadRow(bool store);
  // Counts the row just read and answers the reader's result.
  SInt16 FinishRow(RowEnd end);
  void WriteText(const char* text);
  // A text value in quotation marks, each ';' in it doubled.
  void WriteQuotedValue(const void* bytes, SInt32 n);

  // Set when the row being read has met a cell line.
  bool rowHadCells_ = false;
};

// The text a K value stands for, its value starting at offset `at` of the
// line. A quoted value is its text up to the first single ';' (a doubled one
// stands for one ';'), without its closing quotation mark; any other
// is a number written with '.', given back with the system's decimal
// separator and a ',' before the last '.' (a thousands separator) made a
// space. *quoted says which; *next is the offset after the value.
void SylkValueText(const std::string& line, size_t at, std::string* out, bool* quoted,
                   size_t* next);

// Registers the SYLK maker (format 3; probed first for untyped documents).
void RegisterSylkFormat();
