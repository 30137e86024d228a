// DBF_IE: dBASE III tables without memo (format 4, file types 'DBFF' and
// 'BINA').
//
// A file is a 32-byte header (version 3, the date, the record count, the
// header and record lengths), one 32-byte descriptor per column (name, type
// character, length, decimals), the byte 0x0D, fixed-length records that
// each begin with a flag byte (a space when in use, "*" when deleted) and
// the end-of-file byte 0x1A. Numbers are little-endian.
//
// Names and alpha and text values pass through the application's character
// map 'CFLT' 431 (Mac Roman to code page 850) on export and through its
// inverse on import. The inverse is computed in memory for each run and never
// stored: the application's resources are read-only to the server. Without
// 'CFLT' 431 bytes pass unmapped both ways.
//
// Every length and count of a file read is checked against what the file
// holds before a seek, an allocation or a loop: the data ends where the file
// does (-39), and the records read before are kept.
#pragma once

#include "importexport/IE.h"
#include "platform/MacTypes.h"

class IE_Settings;

// The character map of DBF exports, a 256-byte 'CFLT' resource.
constexpr SInt16 kDbfExportMapID = 431;
// Most columns a DBF reader makes; further descriptors are stepped over.
constexpr SInt32 kDbfMaxColumns = 511;

class DBF_IE : public IE {
 public:
  DBF_IE(IE_Settings* owner, SInt32 size);

  // 0 when the header is a DBF header, -1 when it is not (version below 3,
  // month above 12 or day above 31), -39 when the file ends inside the
  // header or the descriptors; on failure the stream is back at 0.
  SInt16 BeginRead() override;
  // One import column per descriptor.
  SInt16 ReadStructure() override;
  // The next record in use; deleted records are stepped over.
  SInt16 ReadRecord() override;
  SInt16 SkipRecord() override;

  SInt16 BeginWrite() override;
  SInt16 WriteRecord(SInt32 indexInChunk) override;
  SInt16 EndWrite() override;

  // Passes count bytes through the export map and writes them; with
  // stopAtZero every byte after the first that maps to zero is written as 0.
  void WriteMapped(const UInt8* bytes, SInt32 count, bool stopAtZero);

  // Takes the maps of the run: 'CFLT' 431 for export and its inverse for
  // import, or none (bytes unmapped) when map is null. BeginRead and
  // BeginWrite load them from the application's resources when no map was
  // given before.
  void UseCharacterMap(const UInt8* exportMap);

  // The header's record length, and the column count of the descriptors.
  UInt16 recordLength = 0;
  SInt32 columnCount = 0;

 private:
  void LoadCharacterMaps();
  // Maps n bytes in place through the import map.
  void MapIn(UInt8* bytes, SInt32 n) const;
  bool ReadBytes(void* buffer, SInt32 n);
  // Hands the values of one record in use (n bytes, flag included) to the
  // import columns at element; values past the record's end are empty.
  void StoreRecord(const UInt8* record, SInt32 n, SInt32 element);
  void WritePad(UInt8 pad, SInt32 n);
  // Ends the data: the total becomes the rows read.
  SInt16 EndOfData();

  bool mapsLoaded_ = false;
  bool mapped_ = false;
  UInt8 exportMap_[256] = {0};
  UInt8 importMap_[256] = {0};
};

// Registers the DBF maker (format 4; probed third for untyped documents).
void RegisterDbfFormat();
