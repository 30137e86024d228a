// The fixed records of quick report documents of versions 0 and 1, which
// are still read and converted (never written): a document record, then
// per column its column record, its break records and, for a formula
// column, the formula's code. The records stay in their stored big-endian
// bytes and are read through the offset accessors below; the layout is
// docs/formats/quick-report-document.md ("Older form").
#pragma once

#include "platform/Endian.h"
#include "platform/MacTypes.h"

class VString;

namespace quickreport {

// The first word of a document of version 1 or later.
constexpr UInt16 QRFileMagic = 0x801A;
// What the writer puts after QRFileMagic.
constexpr UInt16 kQRFileVersion = 2;

// The 4 bytes in front of the current form's FORM 'REPT' (and of a version
// 1 record): QRFileMagic and the version, most significant byte first.
struct QuickReportFileHeader {
  UInt8 bytes[4];

  UInt16 Magic() const { return platform::ReadBE16(bytes); }
  UInt16 Version() const { return platform::ReadBE16(bytes + 2); }
};

// Offset accessors shared by the three records.
struct QROldRecordBytes {
  static SInt16 Word(const UInt8* bytes, SInt32 offset) {
    return SInt16(platform::ReadBE16(bytes + offset));
  }
  // A length-byte string in a field of fieldSize bytes, in Mac Roman; a
  // length byte beyond the field is cut to it.
  static void String(const UInt8* bytes, SInt32 offset, SInt32 fieldSize, VString& out);
};

struct QROldDocumentRecord {
  static constexpr SInt32 kSize = 834;
  UInt8 bytes[kSize];

  SInt16 HeaderHeight() const { return QROldRecordBytes::Word(bytes, 0); }
  SInt16 FooterHeight() const { return QROldRecordBytes::Word(bytes, 2); }
  SInt16 LeftMargin() const { return QROldRecordBytes::Word(bytes, 4); }
  SInt16 RightMargin() const { return QROldRecordBytes::Word(bytes, 6); }
  SInt16 HeaderFont() const { return QROldRecordBytes::Word(bytes, 10); }
  SInt16 HeaderSize() const { return QROldRecordBytes::Word(bytes, 12); }
  SInt16 FooterFont() const { return QROldRecordBytes::Word(bytes, 14); }
  SInt16 FooterSize() const { return QROldRecordBytes::Word(bytes, 16); }
  UInt8 HeaderStyle() const { return bytes[18]; }
  UInt8 FooterStyle() const { return bytes[19]; }
  UInt8 Frame() const { return bytes[20] != 0 ? 1 : 0; }
  // Negative when bytes 190 and 191 of the column records hold the repeat
  // and hidden flags.
  SInt16 ColumnFlagsMarker() const { return QROldRecordBytes::Word(bytes, 22); }
  SInt16 ColumnCount() const { return QROldRecordBytes::Word(bytes, 28); }
  // part 0 left, 1 centre, 2 right.
  void HeaderText(SInt32 part, VString& out) const {
    QROldRecordBytes::String(bytes, 114 + 82 * part, 82, out);
  }
  void FooterText(SInt32 part, VString& out) const {
    QROldRecordBytes::String(bytes, 360 + 82 * part, 82, out);
  }
  static constexpr SInt32 kMaxSortEntries = 20;
  SInt16 SortEntry(SInt32 i) const { return QROldRecordBytes::Word(bytes, 610 + 2 * i); }
  SInt16 SortCount() const { return QROldRecordBytes::Word(bytes, 650); }
  // Bit 0 the title line, 1 the detail line, k + 1 break level k, n + 1 the
  // grand total; 48 bits.
  static constexpr SInt32 kHiddenBits = 48;
  bool HiddenBit(SInt32 i) const {
    return i >= 0 && i < kHiddenBits && (bytes[698 + i / 8] & (1 << (i % 8))) != 0;
  }
  SInt16 BreakLevelCount() const { return QROldRecordBytes::Word(bytes, 704); }
  SInt16 TableNumber() const { return QROldRecordBytes::Word(bytes, 706); }
};

// Held in the version 1 layout; a version 0 record (174 bytes) is placed
// into it with bytes 132 to 151 left zero.
struct QROldColumnRecord {
  static constexpr SInt32 kSize = 194;
  static constexpr SInt32 kVersion0Size = 174;
  UInt8 bytes[kSize];

  void Title(VString& out) const { QROldRecordBytes::String(bytes, 0, 52, out); }
  SInt16 TitleFont() const { return QROldRecordBytes::Word(bytes, 52); }
  SInt16 TitleSize() const { return QROldRecordBytes::Word(bytes, 54); }
  SInt16 TitleJustification() const { return QROldRecordBytes::Word(bytes, 56); }
  UInt8 TitleStyle() const { return bytes[58]; }
  void Format(VString& out) const { QROldRecordBytes::String(bytes, 62, 52, out); }
  bool IsFieldColumn() const { return bytes[114] == 1; }
  UInt8 AutoWidth() const { return bytes[115] != 0 ? 1 : 0; }
  // The formula name, "C" and the formula number.
  void FormulaName(VString& out) const { QROldRecordBytes::String(bytes, 120, 32, out); }
  SInt16 Table() const { return QROldRecordBytes::Word(bytes, 152); }
  SInt16 Field() const { return QROldRecordBytes::Word(bytes, 154); }
  SInt16 Subfield() const { return QROldRecordBytes::Word(bytes, 156); }
  SInt16 DataFont() const { return QROldRecordBytes::Word(bytes, 158); }
  SInt16 DataSize() const { return QROldRecordBytes::Word(bytes, 160); }
  SInt16 DataJustification() const { return QROldRecordBytes::Word(bytes, 162); }
  UInt8 DataStyle() const { return bytes[166]; }
  SInt16 Width() const { return QROldRecordBytes::Word(bytes, 172); }
  UInt8 RepeatValues() const { return bytes[190]; }
  UInt8 Hidden() const { return bytes[191]; }
  void ClearFlags() { bytes[190] = bytes[191] = 0; }
};

struct QROldBreakRecord {
  static constexpr SInt32 kSize = 112;
  UInt8 bytes[kSize];

  void Text(VString& out) const { QROldRecordBytes::String(bytes, 0, 52, out); }
  SInt16 Font() const { return QROldRecordBytes::Word(bytes, 52); }
  SInt16 Size() const { return QROldRecordBytes::Word(bytes, 54); }
  SInt16 Justification() const { return QROldRecordBytes::Word(bytes, 56); }
  UInt8 Style() const { return bytes[58]; }
  // Sum, average, minimum, maximum and count; the upper bits never counted.
  UInt8 Aggregates() const { return UInt8(bytes[59] & 0x1F); }
};

// The formula number in an older formula name: the decimal digits after its
// first character; -1 when there are none or they pass 32767.
SInt16 OldFormulaNumber(const VString& name);

}  // namespace quickreport
