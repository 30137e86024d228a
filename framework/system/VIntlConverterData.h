// VIntlConverterData: the conversion tables of one converter number (a
// language group's Mac and Windows character sets against UTF-16), shared by
// every manager whose dialect uses them.
//
// The tables come from a 'UCVT' file of the language-support folder when
// one carries the number (mapped, not read), else from the application's
// resources 'macu', 'umac', 'winu' and 'uwin' with the number as id. Every
// table is checked against the size it claims before it is used: a table
// that does not hold what its header says counts as missing.
//
// Converter 0 (Western) falls back on the platform's Mac Roman and Windows
// Latin tables, as byte tables, when its resources are missing, so text
// converts even before the application's resource file is open.
//
// Resource layouts (big-endian): to UTF-16, int16 W then, for W = 1, 256
// units by byte, else int16 N and N + 1 slots of 2 + S bytes (S = W + 1
// rounded down to even: a unit and the character's bytes, zero padded;
// slot 0 unused, slots sorted by bytes). From UTF-16, int16 W, int16 N,
// then N ranges: first unit, last unit, and one S-byte entry per unit.
// 'UCVT' file: 'UCVT', 4 unused bytes, int32 converter number, then int32
// offsets of the Mac to UTF-16, UTF-16 to Mac, Windows to UTF-16 and UTF-16
// to Windows tables, each after a 12-byte header (the UTF-16 to Mac header
// holds the width at its offset 8). Width 1: 256 units, or 65,536 bytes by
// unit. Width 2: 256 lead-byte flags, 256 bytes, 65,536 units by code; or
// 65,536 codes by unit.
#pragma once

#include <memory>
#include <vector>

#include "framework/core/IRefCountable.h"
#include "framework/core/VObject.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"

class MappedFile;

class VIntlConverterData : public VObject, public IRefCountable {
 public:
  enum Table { kMacToUni = 0, kUniToMac = 1, kUniToWin = 2, kWinToUni = 3 };

  // Loads the tables of converter number (see above).
  explicit VIntlConverterData(SInt32 number);
  ~VIntlConverterData() override;

  SInt32 GetNumber() const { return fNumber; }
  bool LoadedFromFile() const { return fFromFile; }
  bool LoadedFromResources() const { return fFromResources; }
  // True when the tables are indexed byte and unit tables (a file of width
  // 1 or 2, or the built-in Western tables) rather than the resource kind.
  bool UsesByteTables() const { return fFromFile || fBuiltIn; }
  // 1 single-byte, 2 double-byte.
  SInt16 GetCharWidth() const { return fWidth; }
  // The table's data after its header (file) or from its start (resource);
  // null when missing.
  const UInt8* GetTable(Table which) const { return fTables[which]; }
  // Byte counts of the resource tables (0 for file tables, which have fixed sizes).
  SInt32 GetTableSize(Table which) const { return fSizes[which]; }
  // 256 lead-byte flags of the Mac or Windows to UTF-16 table of a
  // double-byte file table; null otherwise.
  const UInt8* GetLeadBytes(bool windows) const { return windows ? fWinLeadBytes : fMacLeadBytes; }

 private:
  bool LoadFromFile();
  void LoadFromResources();
  void LoadBuiltInWestern();

  SInt32 fNumber;
  bool fFromResources = false;
  bool fFromFile = false;
  bool fBuiltIn = false;
  SInt16 fWidth = 1;
  const UInt8* fTables[4] = {};
  SInt32 fSizes[4] = {};
  const UInt8* fMacLeadBytes = nullptr;
  const UInt8* fWinLeadBytes = nullptr;
  std::vector<UInt8> fBlocks[4];
  std::unique_ptr<MappedFile> fFile;
};

// The folder searched for 'UCVT' files ("Language Support" of the
// extensions folder). Unset, no file is searched. Application start-up sets it.
void SetLanguageSupportFolder(const FSRef& folder);
void ClearLanguageSupportFolder();
