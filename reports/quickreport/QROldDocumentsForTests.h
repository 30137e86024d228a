// A writer of quick report documents of versions 0 and 1, made from their
// fixed records as docs/formats/quick-report-document.md gives them, for
// the tests and the fuzz seeds: the program itself never writes them.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/MacTypes.h"

namespace quickreport::test {

// The defaults describe a plain empty break line. The aggregates byte is written whole, upper bits
// included, though the reader keeps only the low five: 0xFF reads back as 0x1F.
struct OldBreak {
  std::string text;
  SInt16 font = 4;
  SInt16 size = 9;
  SInt16 justification = 0;
  UInt8 style = 0;
  UInt8 aggregates = 0;  // the byte as stored
};

// With writeCodeCount false neither the count word nor the code is written. If this is the last
// column, the reader runs out of bytes there and drops it, keeping the columns before it.
struct OldColumn {
  std::string title = "Name";
  bool isField = true;
  SInt16 table = 0;  // 0: the document's table
  SInt16 field = 1;
  SInt16 subfield = 0;
  std::string formulaName;     // "C" and the number
  std::vector<UInt8> code;     // a formula column's code as stored
  bool writeCodeCount = true;  // false: the file ends before the code
  std::string format;
  SInt16 titleFont = 4, titleSize = 10, titleJustification = 0;
  UInt8 titleStyle = 1;
  SInt16 dataFont = 4, dataSize = 9, dataJustification = 0;
  UInt8 dataStyle = 0;
  UInt8 autoWidth = 0;
  SInt16 width = 80;
  UInt8 repeatValues = 1;
  UInt8 hidden = 0;
  std::vector<OldBreak> breaks;  // padded or cut to the document's count
};

// Counts are stored as given here, so a document can claim more columns than follow. Any negative
// flagsMarker makes the reader use the columns' repeat and hidden bytes; zero or above makes it
// clear them.
struct OldDocument {
  SInt16 version = 1;  // 0: no prefix and 174-byte column records
  SInt16 flagsMarker = -1;
  SInt16 headerHeight = 30, footerHeight = 20;
  SInt16 leftMargin = 10, rightMargin = 12;
  SInt16 headerFont = 4, headerSize = 12, footerFont = 4, footerSize = 9;
  UInt8 headerStyle = 1, footerStyle = 2;
  UInt8 frame = 1;
  std::string headerTexts[3], footerTexts[3];
  std::vector<SInt16> sortEntries;
  std::vector<int> hiddenBits;
  SInt16 breakLevelCount = 1;
  SInt16 table = 1;
  SInt16 columnCount = -1;  // -1: the number of columns given
  std::vector<OldColumn> columns;
};

// Stores the high byte first, whatever the machine's own order: 300 becomes 01 2C and -1 becomes
// FF FF. Both bytes must already exist in b.
inline void PutWord(std::vector<UInt8>& b, size_t at, SInt16 v) {
  b[at] = UInt8(UInt16(v) >> 8);
  b[at + 1] = UInt8(v);
}

// One byte of the field goes to the length, so a 52-byte field holds at most 51 characters and
// longer text is cut. The rest of the field keeps the zeros it was created with.
inline void PutString(std::vector<UInt8>& b, size_t at, size_t field, const std::string& s) {
  const size_t n = std::min(s.size(), field - 1);
  b[at] = UInt8(n);
  std::copy(s.begin(), s.begin() + SInt32(n), b.begin() + SInt32(at + 1));
}

// Emits the stored order: the prefix unless the version is 0, the 834-byte document record, then
// per column its record, its break records and a formula's count and code. The offsets must match
// the accessors of the reader's records.
inline std::vector<UInt8> WriteOldDocument(const OldDocument& d) {
  std::vector<UInt8> out;
  if (d.version != 0) out = {0x80, 0x1A, UInt8(UInt16(d.version) >> 8), UInt8(d.version)};
  std::vector<UInt8> r(834, 0);
  PutWord(r, 0, d.headerHeight);
  PutWord(r, 2, d.footerHeight);
  PutWord(r, 4, d.leftMargin);
  PutWord(r, 6, d.rightMargin);
  PutWord(r, 10, d.headerFont);
  PutWord(r, 12, d.headerSize);
  PutWord(r, 14, d.footerFont);
  PutWord(r, 16, d.footerSize);
  r[18] = d.headerStyle;
  r[19] = d.footerStyle;
  r[20] = d.frame;
  PutWord(r, 22, d.flagsMarker);
  PutWord(r, 28, d.columnCount >= 0 ? d.columnCount : SInt16(d.columns.size()));
  for (size_t i = 0; i < 3; ++i) {
    PutString(r, 114 + 82 * i, 82, d.headerTexts[i]);
    PutString(r, 360 + 82 * i, 82, d.footerTexts[i]);
  }
  // Only 20 entries fit before the count at 650, yet the count stored there is the full one: 25
  // entries write 20 and claim 25, which the reader clamps to 20.
  for (size_t i = 0; i < d.sortEntries.size() && i < 20; ++i)
    PutWord(r, 610 + 2 * i, d.sortEntries[i]);
  PutWord(r, 650, SInt16(d.sortEntries.size()));
  // Bit 9, for example, sets mask 2 in byte 699. Bits 0 to 47 fill bytes 698 to 703; the level
  // count begins at 704.
  for (int bit : d.hiddenBits) r[size_t(698 + bit / 8)] |= UInt8(1 << (bit % 8));
  PutWord(r, 704, d.breakLevelCount);
  PutWord(r, 706, d.table);
  out.insert(out.end(), r.begin(), r.end());
  for (const OldColumn& c : d.columns) {
    std::vector<UInt8> col(194, 0);
    PutString(col, 0, 52, c.title);
    PutWord(col, 52, c.titleFont);
    PutWord(col, 54, c.titleSize);
    PutWord(col, 56, c.titleJustification);
    col[58] = c.titleStyle;
    PutString(col, 62, 52, c.format);
    col[114] = c.isField ? 1 : 0;
    col[115] = c.autoWidth;
    PutString(col, 120, 32, c.formulaName);
    PutWord(col, 152, c.table);
    PutWord(col, 154, c.field);
    PutWord(col, 156, c.subfield);
    PutWord(col, 158, c.dataFont);
    PutWord(col, 160, c.dataSize);
    PutWord(col, 162, c.dataJustification);
    col[166] = c.dataStyle;
    PutWord(col, 172, c.width);
    col[190] = c.repeatValues;
    col[191] = c.hidden;
    // Removing these 20 bytes turns the 194-byte record into the 174-byte one. They are the end of
    // the formula name field, so 11 name characters remain in version 0.
    if (d.version == 0) col.erase(col.begin() + 132, col.begin() + 152);
    out.insert(out.end(), col.begin(), col.end());
    // Follows the document's level count, since the reader expects that many records after each
    // column. A negative count is stored in the header but writes no records here.
    for (SInt16 i = 0; i < d.breakLevelCount; ++i) {
      const OldBreak b = size_t(i) < c.breaks.size() ? c.breaks[size_t(i)] : OldBreak{};
      std::vector<UInt8> rec(112, 0);
      PutString(rec, 0, 52, b.text);
      PutWord(rec, 52, b.font);
      PutWord(rec, 54, b.size);
      PutWord(rec, 56, b.justification);
      rec[58] = b.style;
      rec[59] = b.aggregates;
      out.insert(out.end(), rec.begin(), rec.end());
    }
    if (!c.isField && c.writeCodeCount) {
      out.push_back(UInt8(c.code.size() >> 8));
      out.push_back(UInt8(c.code.size()));
      out.insert(out.end(), c.code.begin(), c.code.end());
    }
  }
  return out;
}

}  // namespace quickreport::test
