// Q7_IE: the exchange format (format 5, file type 'Q7IE'), the program's own
// typed byte format. Values travel as language values, so texts, numbers,
// dates, booleans, pictures and BLOBs move between databases unconverted.
// (The class is the exchange class of the format table; a leading
// underscore before a capital is reserved in C++, so it has none.)
//
// Layout (docs/formats/exchange-format.md): a 20-byte header ('Q7IE', the
// program's version word, the format version 65537, the swap byte, a reserved
// byte, the signed 32-bit record count, the 16-bit column count), one entry
// per column (a length-prefixed Mac Roman name and the 16-bit value kind),
// then per record its 32-bit size and its values in the handle buffers'
// value encoding (language/core/BufferValues.h). Header numbers and sizes
// are big-endian; inside a record the value fields are reversed when the
// swap byte is 1. Our writer always writes 0.
//
// A reader never trusts a size: a record size beyond the bytes left ends the
// import as the end of the data does (-39), with the records before kept.
#pragma once

#include "importexport/IE.h"
#include "platform/MacTypes.h"

class IE_Settings;

// 'Q7IE' and the format version of the header.
constexpr UInt32 kExchangeSignature = 0x51374945;
constexpr SInt32 kExchangeFormatVersion = 65537;
// Most columns a reader makes; further entries are stepped over.
constexpr SInt32 kExchangeMaxColumns = 511;

class Q7_IE : public IE {
 public:
  Q7_IE(IE_Settings* owner, SInt32 size);

  // 0 for a file with the signature and format version, else -1 with the
  // stream back at 0.
  SInt16 BeginRead() override;
  SInt16 ReadStructure() override;
  SInt16 ReadRecord() override;
  SInt16 SkipRecord() override;

  SInt16 BeginWrite() override;
  SInt16 WriteRecord(SInt32 indexInChunk) override;

  // Set from the header on import: record values have reversed fields.
  UInt8 swap = 0;

 private:
  // The record's size, checked against the bytes left; false at the end.
  bool ReadRecordSize(SInt32* outSize);
  SInt16 EndOfData();
  // Keeps an unknown total ahead of the rows read.
  void NoteRecordRead();
};

// Registers the exchange maker (format 5; probed fourth for untyped documents).
void RegisterExchangeFormat();
