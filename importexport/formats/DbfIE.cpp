/*
 * Reads and writes dBASE tables through the streams of the settings. For import, BeginRead checks
 * the header and sets the character set, the lengths and the total; ReadStructure turns the
 * descriptors into import columns and leaves the stream at the first record, from where ReadRecord
 * and SkipRecord go on. For export, BeginWrite writes header and descriptors, WriteRecord one row,
 * EndWrite the closing byte; total must be set before BeginWrite, which stores it. DbfWriteWidth
 * gives both the declared lengths and the bytes of a record, so the two stay equal. Names and
 * letters pass through the character set in text_, numbers do not.
 */
#include "importexport/formats/DbfIE.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/system/DateTimeText.h"
#include "framework/system/PStrings.h"
#include "framework/system/StringLists.h"
#include "framework/system/VStream.h"
#include "importexport/IE_Field.h"
#include "importexport/IE_Formats.h"
#include "importexport/IE_Settings.h"
#include "platform/Clock.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace {

constexpr SInt32 kDbfHeaderSize = 32;
constexpr SInt32 kDbfDescriptorSize = 32;
constexpr UInt8 kDbfHeaderEnd = 0x0D;
constexpr UInt8 kDbfFileEnd = 0x1A;
constexpr UInt8 kDbfInUse = ' ';
// The value words the columns use for booleans.
constexpr SInt16 kDbfValueWordsList = 50;
constexpr SInt16 kDbfTrueWordItem = 7;
constexpr SInt16 kDbfFalseWordItem = 8;

// Kinds whose bytes StoreRecord passes through MapIn; number text is stored with the bytes the
// file has.
bool DbfIsLetterKind(UInt8 kind) { return kind == 0 || kind == 2 || kind == 24; }
// Kinds written right-aligned behind number pads, with a point for a comma; BeginWrite also
// empties their display format.
bool DbfIsNumberKind(UInt8 kind) { return kind == 1 || kind == 8 || kind == 9 || kind == 25; }

// The bytes a column takes in a record. A date is always its eight digits
// and a boolean one letter; kinds without a text form (pictures, BLOBs)
// take nothing, whatever width the settings hold, so that the record keeps
// the length its header declares. A width of 0 (saved settings keep it for
// a column that names no width) is the kind's own width: a field of no
// bytes would drop every value.
SInt32 DbfWriteWidth(const IE_Field* column) {
  // The kinds with a width here must have a branch in WriteRecord, or a record would come out
  // shorter than the header declares.
  switch (column->kind) {
    case 4: return 8;
    case 6: return 1;
    case 0:
    case 1:
    case 2:
    case 8:
    case 9:
    case 11:
    case 24:
    case 25:
      // The descriptor holds the length in one byte, hence the limit: a width of 300 gives 255, a
      // negative one 0.
      return std::clamp<SInt32>(column->width != 0 ? column->width : column->DefaultWidth(), 0,
                                255);
    default: return 0;
  }
}

// Kinds without a text form get 'C' too, with the length 0 that DbfWriteWidth gives them.
UInt8 DbfTypeCharacter(UInt8 kind) {
  if (kind == 1) return 'F';
  if (kind == 8 || kind == 9 || kind == 25) return 'N';
  if (kind == 4) return 'D';
  if (kind == 6) return 'L';
  return 'C';
}

// The decimals matter for 'N' alone: with 0 it becomes kind 9, with 2 kind 1. A column written
// from kind 8 therefore comes back as 9. Types not listed, such as 'M', come in as kind 0.
UInt8 DbfImportKind(UInt8 type, UInt8 decimals) {
  switch (type) {
    case 'D': return 4;
    case 'L': return 6;
    case 'N': return decimals == 0 ? 9 : 1;
    case 'F': return 1;
    default: return 0;
  }
}

// Built byte by byte, so that neither the byte order nor the alignment of the host matters; the
// bytes 61 00 00 00 (hex) give 97.
UInt32 DbfLittle32(const UInt8* p) {
  return UInt32(p[0]) | UInt32(p[1]) << 8 | UInt32(p[2]) << 16 | UInt32(p[3]) << 24;
}
UInt16 DbfLittle16(const UInt8* p) { return UInt16(p[0] | p[1] << 8); }

IE* MakeDbfEngine(IE_Settings* settings, SInt32 sourceSize) {
  return new DBF_IE(settings, sourceSize);
}

}  // namespace

void RegisterDbfFormat() {
  RegisterImportExportFormat(IE_FormatMaker{kIEFormatDBF, MakeDbfEngine, 30});
}

DBF_IE::DBF_IE(IE_Settings* owner, SInt32 size) : IE(owner, size) {}

// ---------------------------------------------------------------------------
// Character maps

void DBF_IE::TakeMap(const UInt8* exportMap) {
  // Set for a null map as well, so that a missing resource is looked up once and not again by the
  // next call.
  mapsLoaded_ = true;
  mapped_ = exportMap != nullptr;
  if (!mapped_) return;
  std::memcpy(exportMap_, exportMap, 256);
  // Bytes no entry maps to read back as themselves.
  for (int i = 0; i < 256; ++i) importMap_[i] = UInt8(i);
  // If the export map sends 0x8E to 0x82, importMap_[0x82] becomes 0x8E. Where two bytes share one
  // target, the higher one wins, as it is stored last.
  for (int i = 0; i < 256; ++i) importMap_[exportMap_[i]] = UInt8(i);
}

void DBF_IE::UseCharacterMap(const UInt8* exportMap) {
  // From here on ChooseCharacterSet returns at once, so codePage keeps the value set below even
  // when a file read names another. Call this before BeginRead or BeginWrite.
  mapsGiven_ = true;
  TakeMap(exportMap);
  text_ = mapped_ ? Text::kMapped : Text::kAsItStands;
  codePage = mapped_ ? kDbfCodePage850 : kDbfCodePageUnknown;
}

// TakeMap copies the 256 bytes, so the handle is not needed afterwards. A resource shorter than
// that counts as absent.
void DBF_IE::LoadCharacterMaps() {
  if (mapsLoaded_) return;
  Handle map = GetResource('CFLT', kDbfExportMapID);
  const bool found = map != nullptr && *map != nullptr && GetHandleSize(map) >= 256;
  TakeMap(found ? reinterpret_cast<const UInt8*>(*map) : nullptr);
}

void DBF_IE::ChooseCharacterSet(bool exporting, UInt8 fileCodePage) {
  if (mapsGiven_) return;
  if (exporting) {
    const bool windows = settings->platform == 2;
    text_ = windows ? Text::kWindowsLatin : Text::kAsItStands;
    codePage = windows ? kDbfCodePageWindowsLatin : kDbfCodePageMacRoman;
    return;
  }
  // Kept as the file has it, even when the switch does not know the number and falls back to the
  // map.
  codePage = fileCodePage;
  switch (fileCodePage) {
    case kDbfCodePageMacRoman: text_ = Text::kAsItStands; return;
    // Windows Latin, under its dBASE and Visual FoxPro numbers.
    case kDbfCodePageWindowsLatin:
    case 0x57:
    case 0x58:
    case 0x59: text_ = Text::kWindowsLatin; return;
    default:
      LoadCharacterMaps();
      text_ = mapped_ ? Text::kMapped : Text::kAsItStands;
      return;
  }
}

SInt32 DBF_IE::MapIn(UInt8* bytes, SInt32 n) const {
  switch (text_) {
    case Text::kAsItStands: return n;
    case Text::kWindowsLatin: return WindowsLatinToMacRoman(bytes, n, n);
    case Text::kMapped:
      for (SInt32 i = 0; i < n; ++i) bytes[i] = importMap_[bytes[i]];
      return n;
  }
  return n;
}

void DBF_IE::WriteMapped(const UInt8* bytes, SInt32 count, bool stopAtZero) {
  if (count <= 0) return;
  // Works on a copy: the caller's bytes are const, and a conversion may change the length.
  std::string text(reinterpret_cast<const char*>(bytes), size_t(count));
  if (text_ == Text::kWindowsLatin) MacRomanToWindowsLatin(&text);
  if (text_ == Text::kMapped)
    for (char& c : text) c = char(exportMap_[UInt8(c)]);
  // The field keeps its declared length whatever the conversion made.
  text.resize(size_t(count), char(settings->alphaPad[0]));
  // Zero-filled beforehand, so that the early break leaves zeros behind the first one: with
  // stopAtZero, "abxcd" under a map that sends x to 0 gives "ab" and three zeros.
  std::vector<UInt8> out(size_t(count), 0);
  for (SInt32 i = 0; i < count; ++i) {
    const UInt8 b = UInt8(text[size_t(i)]);
    out[size_t(i)] = b;
    if (stopAtZero && b == 0) break;
  }
  (void)WriteRaw(out.data(), count);
}

// ---------------------------------------------------------------------------
// Reading

bool DBF_IE::ReadBytes(void* buffer, SInt32 n) {
  // GetData takes the wanted count and answers the count read in the same variable; a short read
  // is a failure here.
  SInt32 got = n;
  return inputStream->GetData(buffer, &got) == 0 && got == n;
}

SInt16 DBF_IE::EndOfData() {
  // With total equal to count, further calls of ReadRecord and SkipRecord end at their first test.
  total = count;
  return kIEEndOfData;
}

SInt16 DBF_IE::BeginRead() {
  // Every refusal rewinds, so that the next format probed finds the document from its start.
  auto refuse = [this](SInt16 result) {
    inputStream->SetPos(0);
    return result;
  };
  inputStream->SetPos(0);
  inputStream->SetByteOrder(VStream::kLittleEndian, -3);
  UInt8 header[kDbfHeaderSize] = {0};
  SInt32 got = kDbfHeaderSize;
  (void)inputStream->GetData(header, &got);
  // The version and the date are checked as soon as they are there, so that
  // a short document of another format is refused as such.
  if ((got >= 1 && header[0] < 3) || (got >= 3 && header[2] > 12) || (got >= 4 && header[3] > 31))
    return refuse(kIENotThisFormat);
  if (got < kDbfHeaderSize) return refuse(kIEEndOfData);
  // Has to come before ReadStructure, which decodes the column names, and needs the whole header
  // for byte 29.
  ChooseCharacterSet(false, header[29]);
  const UInt32 records = DbfLittle32(header + 4);
  const SInt32 headerLength = DbfLittle16(header + 8);
  recordLength = DbfLittle16(header + 10);
  const SInt32 size = inputStream->GetSize();
  // The descriptors: the first byte of each tells whether the list ends.
  for (;;) {
    UInt8 first = 0;
    if (!ReadBytes(&first, 1)) return refuse(kIEEndOfData);
    if (first == kDbfHeaderEnd) break;
    const SInt32 at = inputStream->GetPos();
    // Checked before the seek: 31 bytes must follow the first one. As each turn moves on 32 bytes
    // inside the file, the loop ends.
    if (size - at < kDbfDescriptorSize - 1) return refuse(kIEEndOfData);
    inputStream->SetPos(at + kDbfDescriptorSize - 1);
  }
  // The position is now just behind the end byte, at 32 + 32 * columns + 1; for position 97 this
  // gives (97 - 33) / 32 = 2.
  columnCount = (inputStream->GetPos() - 33) / kDbfDescriptorSize;
  dataStart = headerLength;
  // The header's count includes deleted records and is taken as told, but
  // never beyond the records the file can hold.
  // A record cut by the end of the file counts.
  const SInt32 room = recordLength == 0 || headerLength > size
                          ? 0
                          : (size - headerLength + recordLength - 1) / recordLength;
  // Compared unsigned, so that a count such as 0xFFFFFFFF is large and not negative.
  total = SInt32(std::min<UInt32>(records, UInt32(room)));
  return 0;
}

SInt16 DBF_IE::ReadStructure() {
  chunkStart = kIENoChunk;
  count = 0;
  inputStream->SetPos(kDbfHeaderSize);
  // New columns go behind those the settings already have; AddImportColumn answers the one to
  // append to next.
  IE_Field* last = settings->importColumns;
  while (last != nullptr && last->next != nullptr) last = last->next;
  for (SInt32 i = 0; i < columnCount; ++i) {
    UInt8 d[kDbfDescriptorSize];
    if (!ReadBytes(d, kDbfDescriptorSize)) break;
    if (i >= kDbfMaxColumns) continue;
    Str255 name;
    // The name ends at its first zero, or takes all 11 bytes when there is none.
    name[0] = UInt8(std::find(d, d + 11, 0) - d);
    std::memcpy(name + 1, d, name[0]);
    name[0] = UInt8(MapIn(name + 1, name[0]));
    last = settings->AddImportColumn(DbfImportKind(d[11], d[17]), name, d[16], last);
  }
  // The records begin where the header says, which need not be right behind the end byte.
  inputStream->SetPos(dataStart);
  return 0;
}

SInt16 DBF_IE::ReadRecord() {
  if (recordLength == 0) return EndOfData();
  std::vector<UInt8> record(recordLength);
  for (;;) {
    // A negative total sets no limit; then the end of the file ends the data.
    if (total >= 0 && count >= total) return kIEEndOfData;
    const SInt32 at = inputStream->GetPos();
    const SInt32 left = inputStream->GetSize() - at;
    if (at < 0 || left <= 0) return EndOfData();
    // A record cut by the end of the file still counts, with the bytes it has.
    const SInt32 n = std::min<SInt32>(recordLength, left);
    SInt32 got = n;
    (void)inputStream->GetData(record.data(), &got);
    if (got <= 0) return EndOfData();
    if (record[0] == kDbfInUse) {
      // Rows outside the current chunk are counted but not stored, as the column arrays hold
      // kIEColumnArraySize elements.
      const SInt32 element = count - chunkStart;
      if (element >= 0 && element < kIEColumnArraySize) StoreRecord(record.data(), got, element);
      break;
    }
    // A deleted record, or the end-of-file byte: not a row.
  }
  ++count;
  // Here the end code comes together with a valid last row, while EndOfData answers it without
  // one. When deleted records are in the header's count, the end shows one call later: 4 counted
  // with 3 in use give 0 for the third row, then EndOfData sets the total to 3.
  return total >= 0 && count >= total ? kIEEndOfData : 0;
}

void DBF_IE::StoreRecord(const UInt8* record, SInt32 n, SInt32 element) {
  // Byte 0 is the flag, already checked by ReadRecord.
  SInt32 at = 1;
  // The bytes of a value at `at`: what the record holds of them.
  auto take = [&](SInt32 width, Str255 out) {
    const SInt32 k = std::clamp<SInt32>(std::min<SInt32>(width, n - at), 0, 255);
    out[0] = UInt8(k);
    if (k > 0) std::memcpy(out + 1, record + at, size_t(k));
    // Moves on by the full width even when the record was cut, so that later columns do not take
    // bytes of this one. For " fg" with widths 2 and 3, the second value starts at 3 = n and is
    // empty.
    at += std::max<SInt32>(width, 0);
  };
  for (IE_Field* column = settings->importColumns; column != nullptr; column = column->next) {
    Str255 text;
    const SInt32 width = std::clamp<SInt32>(column->width, 0, 255);
    if (DbfIsLetterKind(column->kind)) {
      take(width, text);
      text[0] = UInt8(MapIn(text + 1, text[0]));
    } else if (column->kind == 4) {
      Str255 year;
      Str255 month;
      Str255 day;
      take(4, year);
      take(2, month);
      take(2, day);
      DateRecord date;
      date.year = SInt16(PStringToLong(year));
      date.month = SInt16(PStringToLong(month));
      date.day = SInt16(PStringToLong(day));
      DateToText(date, text, 0);
    } else if (column->kind == 6) {
      Str255 letter;
      take(1, letter);
      // The length test matters for a cut record: letter[1] is not set then, and the value is
      // false.
      const bool yes = letter[0] == 1 && std::strchr("TtYy", letter[1]) != nullptr;
      GetIndStringText(text, kDbfValueWordsList, yes ? kDbfTrueWordItem : kDbfFalseWordItem);
    } else {
      take(width, text);
    }
    (void)column->StoreText(text, element, idle);
  }
}

SInt16 DBF_IE::SkipRecord() {
  if (total >= 0 && count >= total) return kIEEndOfData;
  const SInt32 at = inputStream->GetPos();
  const SInt32 left = inputStream->GetSize() - at;
  if (recordLength == 0 || at < 0 || left <= 0) return EndOfData();
  // Moves by length alone, without a look at the flag byte, and not past the end of the file.
  inputStream->SetPos(at + std::min<SInt32>(recordLength, left));
  ++count;
  return total >= 0 && count >= total ? kIEEndOfData : 0;
}

// ---------------------------------------------------------------------------
// Writing

SInt16 DBF_IE::BeginWrite() {
  // First, because codePage goes into the header and the column names are written in the chosen
  // set.
  ChooseCharacterSet(true, kDbfCodePageUnknown);
  outputStream->SetByteOrder(VStream::kLittleEndian, -3);
  SInt32 columns = 0;
  // The 1 is the flag byte. The widths are summed in a pass of their own because the header, with
  // the record length, precedes the descriptors.
  SInt32 length = 1;
  for (IE_Field* column = settings->exportColumns; column != nullptr; column = column->next) {
    ++columns;
    // Changes the caller's columns: GetValueText is to give plain digits, and for dates the format
    // whose text WriteRecord turns back into a date.
    if (DbfIsNumberKind(column->kind)) column->displayFormat[0] = 0;
    if (column->kind == 4) column->dateFormat = 7;
    length += DbfWriteWidth(column);
  }
  UInt32 now = 0;
  GetDateTime(&now);
  DateTimeRec today{};
  SecondsToDate(now, &today);
  outputStream->PutByte(3);
  outputStream->PutByte(UInt8(today.year % 100));
  outputStream->PutByte(UInt8(today.month));
  outputStream->PutByte(UInt8(today.day));
  outputStream->PutLong(total < 0 ? -total : total);
  // 32 for the header, 32 per column and 1 for the end byte: two columns give 97.
  outputStream->PutWord(SInt16(kDbfDescriptorSize * columns + 33));
  outputStream->PutWord(SInt16(UInt16(length)));
  // Bytes 12 to 28 and 30 to 31 are zero, which puts the code page on byte 29.
  static const UInt8 kZeros[20] = {0};
  (void)WriteRaw(kZeros, 17);
  outputStream->PutByte(codePage);
  (void)WriteRaw(kZeros, 2);
  for (IE_Field* column = settings->exportColumns; column != nullptr; column = column->next) {
    Str255 name;
    column->GetDisplayName(name);
    if (name[0] == 0) CopyPString(column->name, name, 256);
    UInt8 field[11] = {0};
    // At most 10 bytes, so that the eleventh stays zero and ends the name: "Customer Name Long"
    // becomes "Customer N".
    std::memcpy(field, name + 1, std::min<size_t>(name[0], 10));
    WriteMapped(field, 11, true);
    const UInt8 type = DbfTypeCharacter(column->kind);
    (void)WriteRaw(&type, 1);
    outputStream->PutLong(0);
    outputStream->PutByte(UInt8(DbfWriteWidth(column)));
    outputStream->PutByte(column->kind == 1 ? 2 : 0);
    (void)WriteRaw(kZeros, 14);
  }
  outputStream->PutByte(kDbfHeaderEnd);
  return 0;
}

void DBF_IE::WritePad(UInt8 pad, SInt32 n) {
  if (n <= 0) return;
  const std::vector<UInt8> pads(size_t(n), pad);
  (void)WriteRaw(pads.data(), n);
}

SInt16 DBF_IE::WriteRecord(SInt32 indexInChunk) {
  // Each column adds exactly DbfWriteWidth bytes behind this flag; a kind without a branch below
  // has width 0 and adds none.
  outputStream->PutByte(kDbfInUse);
  for (IE_Field* column = settings->exportColumns; column != nullptr; column = column->next) {
    const SInt32 width = DbfWriteWidth(column);
    Str255 text;
    Handle handle = nullptr;
    SInt32 length = 0;
    column->GetValueText(text, indexInChunk, &handle, &length, false, false);
    const UInt8 kind = column->kind;
    if (kind == 2) {
      const bool has = handle != nullptr && *handle != nullptr && length > 0;
      // Text comes from the handle, not from the Pascal string, and a zero inside it does not end
      // it.
      const SInt32 n = has ? std::min(length, width) : 0;
      if (n > 0) WriteMapped(reinterpret_cast<const UInt8*>(*handle), n, false);
      WritePad(settings->alphaPad[0], width - n);
    } else if (kind == 0 || kind == 11 || kind == 24) {
      const SInt32 n = std::min<SInt32>(text[0], width);
      WriteMapped(text + 1, n, true);
      WritePad(settings->alphaPad[0], width - n);
    } else if (DbfIsNumberKind(kind)) {
      const SInt32 n = std::min<SInt32>(text[0], width);
      WritePad(settings->numberPad[0], width - n);
      // Replaces byte for byte, so the pads counted above still fit: "-1,25" in width 8 with pad 0
      // gives "000-1.25".
      std::replace(text + 1, text + 1 + n, UInt8(','), UInt8('.'));
      (void)WriteRaw(text + 1, n);
    } else if (kind == 4) {
      DateRecord date;
      TextToDate(text, &date);
      // Exactly eight bytes, so that the record keeps its declared length:
      // the digits, or date pads for a date that has none.
      if (date.IsEmpty() || date.year < 0 || date.year > 9999) {
        WritePad(settings->datePad[0], 8);
      } else {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%04d%02d%02d", date.year, date.month % 100,
                      date.day % 100);
        (void)WriteRaw(digits, 8);
      }
    } else if (kind == 6) {
      const UInt8 letter = column->IsTrueText(text) ? 'T' : 'F';
      (void)WriteRaw(&letter, 1);
    }
  }
  return 0;
}

SInt16 DBF_IE::EndWrite() {
  outputStream->PutByte(kDbfFileEnd);
  return 0;
}
