// DBF_IE: dBASE III tables without memo (format 4, file types 'DBFF' and
// 'BINA').
//
// A file is a 32-byte header (version 3, the date, the record count, the
// header and record lengths), one 32-byte descriptor per column (name, type
// character, length, decimals), the byte 0x0D, fixed-length records that
// each begin with a flag byte (a space when in use, "*" when deleted) and
// the end-of-file byte 0x1A. Numbers are little-endian.
//
// Names and alpha and text values are written in the character set of the
// settings' platform: Mac Roman on platform 1, Windows Latin on platform 2,
// and the header's code page byte (29) names it, so that another program
// reads them in that set. A file read is decoded by the code page its byte
// names: Mac Roman, Windows Latin, or, for code page 850, any other code
// page and a file that names none (as dBASE III files and this program's
// older exports do), through the inverse of the application's character map
// 'CFLT' 431 (Mac Roman to code page 850). The inverse is computed in memory
// for each run and never stored: the application's resources are
// read-only to the server. Without 'CFLT' 431 those bytes pass unmapped.
//
// Every length and count of a file read is checked against what the file
// holds before a seek, an allocation or a loop: the data ends where the file
// does (-39), and the records read before are kept.
#pragma once

#include "importexport/IE.h"
#include "platform/MacTypes.h"

class IE_Settings;

// The character map of code page 850, a 256-byte 'CFLT' resource.
constexpr SInt16 kDbfExportMapID = 431;
// The code page bytes (header byte 29) of the character sets written.
constexpr UInt8 kDbfCodePageUnknown = 0x00;
constexpr UInt8 kDbfCodePage850 = 0x02;
constexpr UInt8 kDbfCodePageWindowsLatin = 0x03;
constexpr UInt8 kDbfCodePageMacRoman = 0x04;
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

  // Writes count bytes of the engine's text in the file's character set,
  // exactly count bytes; with stopAtZero every byte after the first that
  // becomes zero is written as 0.
  void WriteMapped(const UInt8* bytes, SInt32 count, bool stopAtZero);

  // Takes the maps of the run instead of the character sets above: export
  // through exportMap and import through its inverse (the file's code page
  // byte then says 850), or, when map is null, every byte unmapped both ways
  // (the byte says no code page).
  void UseCharacterMap(const UInt8* exportMap);

  // The code page byte of the file written or read (header byte 29).
  UInt8 codePage = kDbfCodePageUnknown;

  // The header's record length, and the column count of the descriptors.
  UInt16 recordLength = 0;
  SInt32 columnCount = 0;

 private:
  // The character set of the run: for export the platform's, for import
  // the one the file's code page byte names.
  void ChooseCharacterSet(bool exporting, UInt8 fileCodePage);
  // Takes the export map and computes its inverse; null: no map.
  void TakeMap(const UInt8* exportMap);
  // Takes 'CFLT' 431 of the application's resources, once a run.
  void LoadCharacterMaps();
  // Turns n bytes of the file's text into the engine's, in place; answers
  // the new length (at most n).
  SInt32 MapIn(UInt8* bytes, SInt32 n) const;
  bool ReadBytes(void* buffer, SInt32 n);
  // Hands the values of one record in use (n bytes, flag included) to the
  // import columns at element; values past the record's end are empty.
  void StoreRecord(const UInt8* record, SInt32 n, SInt32 element);
  void WritePad(UInt8 pad, SInt32 n);
  // Ends the data: the total becomes the rows read.
  SInt16 EndOfData();

  // How text crosses the file: as it stands (Mac Roman, or no map), as
  // Windows Latin, or through the maps.
  enum class Text { kAsItStands, kWindowsLatin, kMapped };
  bool mapsGiven_ = false;
  bool mapsLoaded_ = false;
  bool mapped_ = false;
  Text text_ = Text::kAsItStands;
  UInt8 exportMap_[256] = {0};
  UInt8 importMap_[256] = {0};
};

// Registers the DBF maker (format 4; probed third for untyped documents).
void RegisterDbfFormat();
