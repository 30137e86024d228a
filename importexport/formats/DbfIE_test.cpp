/*
 * Checks the DBF engine byte by byte on what it writes and value by value on what it reads.
 * WriteDbf runs a whole export over scripted columns and answers the file's bytes; ReadDbf runs a
 * whole import over such bytes and answers kinds, widths, names, rows and total, so a round trip
 * is one call inside the other. The fixture keeps the application's resources open, because the
 * character map and the words for booleans come from there. The last tests exchange files with
 * Python packages and LibreOffice through a temporary folder, so they need those installed.
 */
#include "importexport/formats/DbfIE.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "framework/system/AppResourcesFixture.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/StringLists.h"
#include "importexport/IE_Formats.h"
#include "importexport/formats/DbfTestSupport.h"
#include "importexport/formats/SofficeTestSupport.h"
#include "importexport/formats/SpreadsheetTestSupport.h"
#include "platform/TestTempFolder.h"

namespace importexport::test {
namespace {

// The application's resources are open, as in the server: 'CFLT' 431 is there.
class DbfTest : public SpreadsheetTest {
 protected:
  // Derives from the other fixture to make its ResourceFilePath callable from here; no object of
  // it is made.
  struct Paths : AppResourcesTest {
    using AppResourcesTest::ResourceFilePath;
    // testing::Test leaves TestBody pure virtual; without a body the type would be abstract.
    void TestBody() override {}
  };
  // The resources open after the base fixture is up and close before it goes down. They are opened
  // for reading only.
  void SetUp() override {
    SpreadsheetTest::SetUp();
    appResFile_ = platform::OpenResFileAtPath(Paths::ResourceFilePath(), fsRdPerm);
    ASSERT_GT(appResFile_, 0);
  }
  void TearDown() override {
    // Googletest runs TearDown after a failed SetUp too, so the file may not be open here.
    if (appResFile_ > 0) CloseResFile(appResFile_);
    SpreadsheetTest::TearDown();
  }
  SInt16 appResFile_ = -1;
};
// The three fixtures add nothing; they group the tests by name into writing, reading and character
// sets.
class DbfWriter : public DbfTest {};
class DbfReader : public DbfTest {};
class DbfCharacterMap : public DbfTest {};

using DbfDocument = SpreadsheetDocument<DBF_IE, kIEFormatDBF>;
using namespace std::string_literals;

// Starts at the highest byte and shifts it up: the bytes 61 00 (hex) give 0 and then 0x61 = 97.
// The string must reach at + bytes.
UInt32 Little(const std::string& b, size_t at, int bytes) {
  UInt32 v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | UInt8(b[at + size_t(i)]);
  return v;
}

// A column with a name and a width; booleans are true for the text "True".
class DbfColumn : public ScriptedColumn {
 public:
  DbfColumn(UInt8 valueKind, const std::string& title, SInt16 w, std::vector<std::string> cells)
      : ScriptedColumn(valueKind, std::move(cells)) {
    // The title goes into name, which BeginWrite falls back to when the display name is empty.
    ToPascal(title, name);
    width = w;
  }
  // WriteRecord asks this to choose between 'T' and 'F'.
  bool IsTrueText(ConstStr255Param text) const override { return Pascal(text) == "True"; }
};

// Items 7 and 8 are the true and false words StoreRecord hands to a boolean column. Taken from the
// resources, the expected values hold whatever the words are.
std::string Words(SInt16 item) {
  Str255 word;
  GetIndStringText(word, 50, item);
  return Pascal(word);
}

// Expected dates come from the same conversion the engine uses: format 0 for what a read stores,
// format 7 for the cells an export takes. Day, month and year 0 give the text of an empty date.
std::string DateText(SInt16 day, SInt16 month, SInt16 year, SInt16 format) {
  DateRecord date;
  date.day = day;
  date.month = month;
  date.year = year;
  Str255 text;
  DateToText(date, text, format);
  return Pascal(text);
}

// The application's map ('CFLT' 431), as a run loads it.
const UInt8 kApplicationMap[1] = {0};

// The bytes of 'CFLT' 431 in the application's resources (open in the
// tests' fixture), for the runs that are given the map.
const UInt8* ApplicationMapBytes() {
  Handle map = GetResource('CFLT', kDbfExportMapID);
  // An EXPECT, since an ASSERT cannot stand in a function that returns a value. The pointer
  // answered points into the resource; UseCharacterMap copies from it.
  EXPECT_TRUE(map != nullptr && *map != nullptr && GetHandleSize(map) >= 256);
  return map != nullptr ? reinterpret_cast<const UInt8*>(*map) : nullptr;
}

// Writes the rows (one cell per column each) and answers the file; map null
// writes unmapped.
std::string WriteDbf(std::vector<ScriptedColumn*> columns, SInt32 records,
                     const UInt8* map = kApplicationMap, char alphaPad = ' ', char numberPad = ' ',
                     char datePad = ' ') {
  DbfDocument doc(1, columns);
  // Compared by address: the one-byte default is a mark for "no map given" and its content is not
  // read. Null is a real choice and reaches the engine as "unmapped".
  if (map != kApplicationMap) doc.engine().UseCharacterMap(map);
  doc.settings().alphaPad[0] = UInt8(alphaPad);
  doc.settings().numberPad[0] = UInt8(numberPad);
  doc.settings().datePad[0] = UInt8(datePad);
  // Must precede BeginWrite, which puts the record count into the header.
  doc.engine().total = records;
  EXPECT_EQ(doc.engine().BeginWrite(), 0);
  for (SInt32 i = 0; i < records; ++i) EXPECT_EQ(doc.engine().WriteRecord(i), 0);
  EXPECT_EQ(doc.engine().EndWrite(), 0);
  return doc.Written();
}

// The import side: the columns the descriptors give, read into scripted
// columns of the same kinds and widths.
struct DbfRead {
  // BeginRead's answer; when it is not 0, the other members keep their empty values.
  SInt16 begin = 0;
  std::vector<int> kinds;
  std::vector<int> widths;
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;
  SInt32 total = 0;
};

DbfRead ReadDbf(const std::string& bytes, bool unmapped = false) {
  DbfRead out;
  DbfDocument doc(bytes);
  // Before BeginRead, which would otherwise choose the character set from the file's byte 29.
  if (unmapped) doc.engine().UseCharacterMap(nullptr);
  out.begin = doc.engine().BeginRead();
  if (out.begin != 0) {
    // Every refused document in these tests passes here, so each also proves the rewind.
    EXPECT_EQ(doc.settings().inputStream->GetPos(), 0);
    return out;
  }
  EXPECT_EQ(doc.engine().ReadStructure(), 0);
  // Kinds, widths and names are noted from the columns ReadStructure made, before RecordInto sets
  // up the scripted ones.
  std::vector<UInt8> kinds;
  for (IE_Field* c = doc.settings().importColumns; c != nullptr; c = c->next) {
    kinds.push_back(c->kind);
    out.kinds.push_back(c->kind);
    out.widths.push_back(c->width);
    out.names.push_back(Pascal(c->name));
  }
  auto columns = doc.RecordInto(kinds);
  // StoreRecord cuts a record by the column widths, so the scripted columns need the widths of the
  // descriptors before the first record is read.
  for (size_t i = 0; i < columns.size(); ++i) columns[i]->width = SInt16(out.widths[i]);
  out.rows = doc.ReadAll(columns);
  EXPECT_TRUE(doc.ended());
  // Taken after the read, when the engine has corrected the header's count to the rows it found.
  out.total = doc.engine().total;
  return out;
}

TEST_F(DbfWriter, HeaderDescriptorsAndRecordOfTwoColumns) {
  auto* customer = new DbfColumn(0, "Customer Name Long", 20, {"Dupont"});
  auto* price = new DbfColumn(1, "Price", 16, {"3,5"});
  const std::string b = WriteDbf({customer, price}, 1);
  // Header 32 + 2 * 32 + 1 = 97, record 1 + 20 + 16 = 37, and the end-of-file byte. An ASSERT,
  // because the offsets below rely on this size.
  ASSERT_EQ(b.size(), 97u + 37u + 1u);
  EXPECT_EQ(b[0], 3);
  // The date is that of the run, so month and day can be checked for their range alone.
  EXPECT_GE(b[2], 1);
  EXPECT_LE(b[2], 12);
  EXPECT_GE(b[3], 1);
  EXPECT_LE(b[3], 31);
  EXPECT_EQ(Little(b, 4, 4), 1u);
  EXPECT_EQ(Little(b, 8, 2), 97u);
  EXPECT_EQ(Little(b, 10, 2), 37u);
  // Zeros, but for the code page byte: Mac Roman, platform 1's set.
  EXPECT_EQ(b.substr(12, 20), std::string(17, '\0') + "\x04\0\0"s);
  // Ten letters of the title and the zero that ends the name.
  EXPECT_EQ(b.substr(32, 11), "Customer N\0"s);
  // Behind the type come four zeros, the length 0x14 = 20, no decimals and zeros up to the 32
  // bytes of a descriptor.
  EXPECT_EQ(b.substr(32 + 11, 21), "C\0\0\0\0\x14\0"s + std::string(14, '\0'));
  EXPECT_EQ(b.substr(64, 11), "Price\0\0\0\0\0\0"s);
  // Length 0x10 = 16 and the two decimals declared for kind 1.
  EXPECT_EQ(b.substr(64 + 11, 21), "F\0\0\0\0\x10\x02"s + std::string(14, '\0'));
  EXPECT_EQ(b[96], 0x0D);
  // The flag, the alpha value with pads behind it (6 + 14 = 20), then the number with pads before
  // it (13 + 3 = 16) and its comma turned into a point.
  EXPECT_EQ(b.substr(97, 37), " Dupont" + std::string(14, ' ') + std::string(13, ' ') + "3.5");
  EXPECT_EQ(b.back(), 0x1A);
}

// One column per case: its descriptor and its bytes in the record.
TEST_F(DbfWriter, EachKindHasItsTypeLengthAndBytes) {
  // The first four members describe the column to write, the others what its descriptor and record
  // must hold.
  struct Case {
    const char* what;
    UInt8 kind;
    SInt16 width;
    std::string cell;
    char type;
    int length;
    int decimals;
    std::string bytes;
  };
  // WriteRecord turns the cell's text back into a date, so the cell has to be in format 7.
  const std::string date = DateText(7, 3, 2026, 7);
  const std::vector<Case> cases = {
      {"alpha left-aligned, alpha pads", 0, 6, "abc", 'C', 6, 0, "abc___"},
      {"alpha cut to its width", 0, 4, "abcdefgh", 'C', 4, 0, "abcd"},
      {"text from its handle, cut", 2, 5, "long text", 'C', 5, 0, "long "},
      {"text without handle: pads", 2, 3, "", 'C', 3, 0, "___"},
      {"time as text", 11, 8, "10:20:30", 'C', 8, 0, "10:20:30"},
      {"longint right-aligned, number pads", 9, 10, "42", 'N', 10, 0, "0000000042"},
      {"integer", 8, 4, "-7", 'N', 4, 0, "00-7"},
      {"real with a comma", 1, 8, "-1,25", 'F', 8, 2, "000-1.25"},
      {"date: eight digits whatever the width", 4, 3, date, 'D', 8, 0, "20260307"},
      {"null date: eight date pads", 4, 8, "", 'D', 8, 0, "--------"},
      {"boolean true", 6, 10, "True", 'L', 1, 0, "T"},
      {"boolean false", 6, 10, "False", 'L', 1, 0, "F"},
      {"real without width: 16", 1, 0, "3.5", 'F', 16, 2, std::string(13, '0') + "3.5"},
      {"longint without width: 10", 9, 0, "42", 'N', 10, 0, "0000000042"},
      {"integer without width: 10", 8, 0, "-7", 'N', 10, 0, "00000000-7"},
      {"alpha of no field without width: 80", 0, 0, "abc", 'C', 80, 0,
       "abc" + std::string(77, '_')},
      {"text without width: 80", 2, 0, "notes", 'C', 80, 0, "notes" + std::string(75, '_')},
      {"picture: nothing", 3, 12, "pic", 'C', 0, 0, ""},
      {"BLOB: nothing", 30, 12, "blob", 'C', 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Three different pads, so that the bytes show which of them filled a column; the null map
    // keeps the text as it stands.
    const std::string b =
        WriteDbf({new DbfColumn(c.kind, "V", c.width, {c.cell})}, 1, nullptr, '_', '0', '-');
    // One column: 32 + 32 + 1 = 65 bytes up to the records, then the flag, the value and the
    // end-of-file byte. A kind without a text form leaves just the flag, 67 bytes in all.
    ASSERT_EQ(b.size(), 65u + 1u + c.bytes.size() + 1u);
    EXPECT_EQ(Little(b, 10, 2), 1u + c.bytes.size());
    EXPECT_EQ(b[32 + 11], c.type);
    EXPECT_EQ(UInt8(b[32 + 16]), c.length);
    EXPECT_EQ(b[32 + 17], c.decimals);
    // Offset 66 is the first byte behind the flag.
    EXPECT_EQ(b.substr(66, c.bytes.size()), c.bytes);
  }
}

TEST_F(DbfWriter, NumberColumnsLoseTheirFormatAndDatesTakeFormat7) {
  auto* real = new DbfColumn(1, "R", 16, {"1"});
  auto* date = new DbfColumn(4, "D", 8, {""});
  // Both columns start with other settings than the engine wants, so the test fails if BeginWrite
  // leaves them alone.
  ToPascal("###,##0.00", real->displayFormat);
  date->dateFormat = 2;
  DbfDocument doc(1, {real, date});
  doc.engine().UseCharacterMap(nullptr);
  // No record is written: the change has to be there before the first value is asked for.
  ASSERT_EQ(doc.engine().BeginWrite(), 0);
  EXPECT_EQ(real->displayFormat[0], 0);
  EXPECT_EQ(date->dateFormat, 7);
}

TEST_F(DbfCharacterMap, NamesAndLettersGoThroughTheMapBothWays) {
  const std::string mac = "Caf\x8E";  // "Café" in Mac Roman
  auto* name = new DbfColumn(0, "N\x8E", 6, {mac});
  auto* text = new DbfColumn(2, "T", 6, {mac});
  // Not a number on purpose: the byte shows whether number columns stay out of the map.
  auto* number = new DbfColumn(9, "X", 4, {"\x8E"});
  const std::string b = WriteDbf({name, text, number}, 1, ApplicationMapBytes());
  // 'CFLT' 431: é is 0x82 in code page 850, which the header names;
  // numbers are written unmapped.
  EXPECT_EQ(UInt8(b[29]), kDbfCodePage850);
  EXPECT_EQ(b.substr(32, 3), "N\x82\0"s);
  // Three columns put the first record at 32 + 96 + 1 = 129. It has 1 + 6 + 6 + 4 = 17 bytes, the
  // two letter columns padded behind and the number before.
  EXPECT_EQ(b.substr(129, 17), " Caf\x82  Caf\x82     \x8E"s);
  // No map is given for the read: byte 29 says 850, and that leads to the inverse of the
  // application's own map.
  const DbfRead back = ReadDbf(b);
  ASSERT_EQ(back.rows.size(), 1u);
  EXPECT_EQ(back.names[0], "N\x8E");
  EXPECT_EQ(back.rows[0][0], mac + "  ");
  EXPECT_EQ(back.rows[0][1], mac + "  ");

  // Without the map both directions pass bytes unchanged.
  const std::string plain = WriteDbf({new DbfColumn(0, "N\x8E", 4, {mac})}, 1, nullptr);
  EXPECT_EQ(plain.substr(32, 3), "N\x8E\0"s);
  EXPECT_EQ(plain.substr(66, 4), mac);
  // Read unmapped, the same file shows its raw code page 850 bytes, so the conversion above was
  // the reader's work.
  const DbfRead raw = ReadDbf(b, true);
  EXPECT_EQ(raw.names[0], "N\x82");
  EXPECT_EQ(raw.rows[0][0], "Caf\x82  ");
}

TEST_F(DbfCharacterMap, TheApplicationMapIsOneToOneAndHoldsTheDosLetters) {
  DbfDocument doc(DbfFile({{"A", 'C', 1}}, {" \x82"}));
  ASSERT_EQ(doc.engine().BeginRead(), 0);  // loads 'CFLT' 431 from the resources
  auto* column = new DbfColumn(0, "A", 1, {"\x8E"});
  const std::string b = WriteDbf({column}, 1, ApplicationMapBytes());
  // With one column the record starts at 65, so its first value byte is at 66.
  EXPECT_EQ(UInt8(b[66]), 0x82);
  // Every byte written reads back as itself.
  std::string all;
  // Zero is left out because it would end an alpha value; the other 255 bytes just fill the widest
  // column.
  for (int i = 1; i < 256; ++i) all += char(i);
  std::vector<ScriptedColumn*> columns;
  columns.push_back(new DbfColumn(0, "A", 255, {all}));
  const DbfRead back = ReadDbf(WriteDbf(columns, 1, ApplicationMapBytes()));
  ASSERT_EQ(back.rows.size(), 1u);
  // Fails if two bytes share a target in the map, since the inverse can give back only one of
  // them.
  EXPECT_EQ(back.rows[0][0], all);
}

// Without a map given, a run writes the platform's character set and the
// header's code page byte names it; a file read is decoded by its byte: Mac
// Roman, Windows Latin (under its dBASE and FoxPro numbers), and code page
// 850, another page or none through the application's map.
TEST_F(DbfCharacterMap, ThePlatformChoosesTheSetAndTheCodePageByteNamesIt) {
  // The column is wider than the text, so the values come back with pads. For a string of blanks,
  // npos + 1 is 0 and the result is empty.
  auto NoTrailingPads = [](const std::string& s) {
    return s.substr(0, s.find_last_not_of(' ') + 1);
  };
  // "Zoë €, ß" in Mac Roman, Windows Latin and code page 850 (no €).
  const std::string mac = "Zo\x91 \xDB, \xA7";
  const std::string windows = "Zo\xEB \x80, \xDF";
  struct Written {
    UInt8 platform;
    UInt8 codePage;
    std::string bytes;
  };
  // The first half goes through our own writer: the platform given to the document must decide
  // both the bytes and the code page number.
  for (const Written& w :
       {Written{1, kDbfCodePageMacRoman, mac}, Written{2, kDbfCodePageWindowsLatin, windows}}) {
    SCOPED_TRACE(int(w.platform));
    DbfDocument out(w.platform, {new DbfColumn(0, "N\x91", 12, {mac})});
    out.engine().total = 1;
    ASSERT_EQ(out.engine().BeginWrite(), 0);
    ASSERT_EQ(out.engine().WriteRecord(0), 0);
    ASSERT_EQ(out.engine().EndWrite(), 0);
    const std::string b = out.Written();
    EXPECT_EQ(UInt8(b[29]), w.codePage);
    // Position 2 of the sample text is the same accented letter as the second one of the column
    // name, here in the set of the file.
    EXPECT_EQ(b.substr(32, 3), "N" + w.bytes.substr(2, 1) + "\0"s);
    // Eight characters in a column of 12 leave four pads.
    EXPECT_EQ(b.substr(66, 12), w.bytes + "    ");
    const DbfRead back = ReadDbf(b);
    EXPECT_EQ(back.names, (std::vector<std::string>{"N\x91"}));
    EXPECT_EQ(NoTrailingPads(back.rows.at(0).at(0)), mac);
  }
  struct Read {
    UInt8 codePage;
    std::string bytes;
  };
  const std::string dos = "Zo\x89 \x9A, \xE1";  // "Zoë Ü, ß" in code page 850
  // The second half goes through files built by hand. The numbers 0x02, 0x00 and 0x01 end in the
  // same branch, the one that uses the map.
  for (const Read& r : {Read{0x03, windows}, Read{0x57, windows}, Read{0x04, mac}, Read{0x02, dos},
                        Read{0x00, dos}, Read{0x01, dos}}) {
    SCOPED_TRACE(int(r.codePage));
    std::string file = DbfFile({{"A", 'C', 12}}, {" " + r.bytes + "    "});
    // Patched in after building, so the rest of the file is the same for each code page number.
    file[29] = char(r.codePage);
    const DbfRead back = ReadDbf(file);
    ASSERT_EQ(back.rows.size(), 1u);
    // The code page 850 sample has another letter in place of the euro sign, hence its own
    // expected text.
    EXPECT_EQ(NoTrailingPads(back.rows[0][0]), r.bytes == dos ? "Zo\x91 \x86, \xA7" : mac);
  }
}

TEST_F(DbfCharacterMap, AByteMappedToZeroEndsANameOrAlphaButNotAText) {
  UInt8 map[256];
  for (int i = 0; i < 256; ++i) map[i] = UInt8(i);
  // The identity map but for this letter, so a zero can arise from the conversion alone.
  map[UInt8('x')] = 0;
  const std::string b = WriteDbf(
      {new DbfColumn(0, "abxcd", 5, {"abxcd"}), new DbfColumn(2, "t", 5, {"abxcd"})}, 1, map);
  // The name stops at the zero, and nine zeros fill the field of 11.
  EXPECT_EQ(b.substr(32, 11), "ab\0\0\0\0\0\0\0\0\0"s);
  // Two columns put the first value at 97 + 1 = 98. The alpha column loses what follows the zero,
  // the text column keeps "cd" behind it.
  EXPECT_EQ(b.substr(98, 10), "ab\0\0\0ab\0cd"s);
}

TEST_F(DbfReader, HeaderChecks) {
  const std::string sound = DbfFile({{"A", 'C', 2}}, {" ab"});
  // Copies the sound document and changes one header byte, so a refusal can come from that byte
  // alone.
  auto with = [&](size_t at, char value) {
    std::string b = sound;
    b[at] = value;
    return b;
  };
  struct Case {
    const char* what;
    std::string bytes;
    SInt16 result;
  };
  // The cuts fall at different places: 20 bytes end inside the header, 64 hold a whole descriptor
  // but no end byte, and 40 hold 8 bytes of a descriptor. The text has 22 bytes and is still
  // refused as another format, because its third byte 'm' = 109 is above 12, which is tested
  // before the length.
  const std::vector<Case> cases = {
      {"sound", sound, 0},
      {"version 4", with(0, 4), 0},
      {"version 2", with(0, 2), kIENotThisFormat},
      {"month 13", with(2, 13), kIENotThisFormat},
      {"day 32", with(3, 32), kIENotThisFormat},
      {"shorter than a header", sound.substr(0, 20), kIEEndOfData},
      {"no end of the descriptors", sound.substr(0, 64), kIEEndOfData},
      {"a descriptor cut", sound.substr(0, 40), kIEEndOfData},
      {"text", "Name\tCity\rDupont\tLyon\r", kIENotThisFormat},
      {"empty", "", kIEEndOfData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadDbf(c.bytes).begin, c.result);
  }
}

TEST_F(DbfReader, ColumnsFromTheDescriptors) {
  const DbfRead r = ReadDbf(DbfFile({{"NAME", 'C', 12},
                                     {"QTY", 'N', 5, 0},
                                     {"PRICE", 'N', 8, 2},
                                     {"RATE", 'F', 10, 3},
                                     {"BORN", 'D', 8},
                                     {"OK", 'L', 1},
                                     {"MEMO", 'M', 10},
                                     {"LONGERNAME", 'C', 3}},
                                    {}));
  ASSERT_EQ(r.begin, 0);
  // The decimals decide for 'N': 0 gives kind 9, 2 gives kind 1. 'F' gives 1 in any case, and 'M'
  // has no kind of its own and comes in as 0.
  EXPECT_EQ(r.kinds, (std::vector<int>{0, 9, 1, 1, 4, 6, 0, 0}));
  EXPECT_EQ(r.widths, (std::vector<int>{12, 5, 8, 10, 8, 1, 10, 3}));
  EXPECT_EQ(r.names, (std::vector<std::string>{"NAME", "QTY", "PRICE", "RATE", "BORN", "OK", "MEMO",
                                               "LONGERNAME"}));
  EXPECT_TRUE(r.rows.empty());
}

TEST_F(DbfReader, RecordsInUseAreReadAndDeletedOnesSkipped) {
  const std::vector<DbfColumnSpec> columns = {
      {"NAME", 'C', 6}, {"QTY", 'N', 3}, {"BORN", 'D', 8}, {"OK", 'L', 1}};
  const std::string t = Words(7);
  const std::string f = Words(8);
  // The header counts the deleted record too.
  const DbfRead r = ReadDbf(DbfFile(columns, {" Dupont 1220261217T", "*Gone   9919990101T",
                                              " Durand  3        y", " Martin 45        ?"}));
  ASSERT_EQ(r.begin, 0);
  // Blank date digits read as the empty date, 'y' counts as true and '?' as false; the number
  // keeps its leading pads.
  const std::vector<std::vector<std::string>> expected = {
      {"Dupont", " 12", DateText(17, 12, 2026, 0), t},
      {"Durand", "  3", DateText(0, 0, 0, 0), t},
      {"Martin", " 45", DateText(0, 0, 0, 0), f}};
  EXPECT_EQ(r.rows, expected);
  // The header said 4. The total becomes 3 when the reader meets the end of the file.
  EXPECT_EQ(r.total, 3);
}

TEST_F(DbfReader, BooleanLetters) {
  const std::string t = Words(7);
  const std::string f = Words(8);
  // True are T and Y in either case; the other letters tried, a blank and a digit among them, are
  // false.
  const std::vector<std::pair<char, std::string>> cases = {{'T', t}, {'t', t}, {'Y', t}, {'y', t},
                                                           {'F', f}, {'N', f}, {' ', f}, {'1', f}};
  for (const auto& [letter, word] : cases) {
    SCOPED_TRACE(std::string(1, letter));
    const DbfRead r = ReadDbf(DbfFile({{"OK", 'L', 1}}, {" "s + letter}));
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0], word);
  }
}

TEST_F(DbfReader, SkipRecordStepsOneRecordLength) {
  DbfDocument doc(DbfFile({{"A", 'C', 2}}, {" ab", " cd", " ef"}));
  ASSERT_EQ(doc.engine().BeginRead(), 0);
  ASSERT_EQ(doc.engine().ReadStructure(), 0);
  auto columns = doc.RecordInto({0});
  columns[0]->width = 2;
  // Passes " ab" and counts it, so the reading below starts at the second record.
  EXPECT_EQ(doc.engine().SkipRecord(), 0);
  const auto rows = doc.ReadAll(columns);
  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"cd"}, {"ef"}}));
}

// Lengths and counts the file cannot hold end the data; records before stay.
TEST_F(DbfReader, LengthsBeyondTheFileEndTheData) {
  const std::vector<DbfColumnSpec> ab = {{"A", 'C', 2}, {"B", 'C', 3}};
  // Two columns of 2 and 3 bytes make a header of 97 and records of 6. The copies below change one
  // length field each: bytes 8 and 9 hold the header length, 10 and 11 the record length.
  std::string hugeHeader = DbfFile(ab, {" abcde"});
  hugeHeader[8] = char(0xFF);
  hugeHeader[9] = char(0xFF);
  std::string noRecordLength = DbfFile(ab, {" abcde"});
  noRecordLength[10] = 0;
  noRecordLength[11] = 0;
  std::string hugeRecord = DbfFile(ab, {" abcde", " fghij"});
  hugeRecord[10] = char(0xFF);
  hugeRecord[11] = char(0xFF);
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::vector<std::string>> rows;
  };
  // In the cut case 9 bytes follow the header, so the room is (9 + 5) / 6 = 2: the second row
  // counts, with its first value whole and its second empty. A record length of 65535 leaves room
  // for one record, which takes its values from the first bytes and ignores the rest.
  const std::vector<Case> cases = {
      {"a count of 4 billion",
       DbfFile(ab, {" abcde", " fghij"}, 0xFFFFFFFFL),
       {{"ab", "cde"}, {"fg", "hij"}}},
      {"a count of a million",
       DbfFile(ab, {" abcde", " fghij"}, 1000000L),
       {{"ab", "cde"}, {"fg", "hij"}}},
      {"no end byte", DbfFile(ab, {" abcde", " fghij"}, -1, false), {{"ab", "cde"}, {"fg", "hij"}}},
      {"cut inside the second record",
       DbfFile(ab, {" abcde", " fg"}, 2, false),
       {{"ab", "cde"}, {"fg", ""}}},
      {"header length past the end", hugeHeader, {}},
      {"record length 0", noRecordLength, {}},
      // One record cut by the end: it counts, with the bytes it has.
      {"record length past the end", hugeRecord, {{"ab", "cde"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DbfRead r = ReadDbf(c.bytes);
    ASSERT_EQ(r.begin, 0);
    EXPECT_EQ(r.rows, c.rows);
    // The total must be the rows really read, whatever count the header claims.
    EXPECT_EQ(r.total, SInt32(c.rows.size()));
  }
}

TEST_F(DbfReader, OurFileReadsBackValueForValue) {
  // Accented letters and an empty name. No map is given, so the file is in Mac Roman and its byte
  // 0x04 makes the reader take the bytes as they stand.
  const std::vector<std::string> macNames = {"Dupont", "\x83lo\x95se", ""};
  const std::string date = DateText(29, 2, 2024, 7);
  std::vector<ScriptedColumn*> columns = {new DbfColumn(0, "Name", 8, macNames),
                                          new DbfColumn(9, "Qty", 6, {"12", "-3", "0"}),
                                          new DbfColumn(1, "Price", 16, {"3,5", "0.25", "1e3"}),
                                          new DbfColumn(4, "When", 8, {date, "", date}),
                                          new DbfColumn(6, "Ok", 1, {"True", "False", "True"})};
  const DbfRead r = ReadDbf(WriteDbf(columns, 3));
  ASSERT_EQ(r.begin, 0);
  EXPECT_EQ(r.kinds, (std::vector<int>{0, 9, 1, 4, 6}));
  // Written from format 7 but stored by the reader in format 0, so the expected text differs from
  // the cell.
  const std::string d = DateText(29, 2, 2024, 0);
  const std::string none = DateText(0, 0, 0, 0);
  const std::string t = Words(7);
  const std::string f = Words(8);
  // Values return with their pads: alpha filled behind to 8, numbers before to 6 and 16. "1e3"
  // passes as text, without being computed.
  const std::vector<std::vector<std::string>> expected = {
      {"Dupont  ", "    12", std::string(13, ' ') + "3.5", d, t},
      {"\x83lo\x95se  ", "    -3", std::string(12, ' ') + "0.25", none, f},
      {"        ", "     0", std::string(13, ' ') + "1e3", d, t}};
  EXPECT_EQ(r.rows, expected);
}

TEST_F(DbfReader, RegisteredForFormat4AndProbedAfterDif) {
  // Registers by itself, so the test does not depend on what ran before it.
  RegisterDbfFormat();
  const IE_FormatMaker* maker = FindImportExportFormat(kIEFormatDBF);
  ASSERT_NE(maker, nullptr);
  EXPECT_EQ(maker->probeOrder, 30);
}

// The peers: python3-dbf writes dBASE III files in code page 850, python3-
// dbfread reads them in the code page their header names, LibreOffice
// converts CSV to DBF. The same three products go each way; accented labels
// show the character sets at work.
constexpr const char* kDbfPeerScript = R"(
import sys, datetime
action, path = sys.argv[1], sys.argv[2]
rows = [("A1", "Crème", 3.5, 12, datetime.date(2026, 12, 17), True),
        ("B2", "Brûlée", 10.25, 0, None, False),
        ("C3", "Été", 0.5, 7, datetime.date(1999, 1, 31), True)]
if action == "write":
    import dbf
    t = dbf.Table(path, "CODE C(8); LABEL C(20); PRICE N(10,2); STOCK N(6,0); SOLD D; OK L",
                  dbf_type="db3", codepage="cp850")
    t.open(dbf.READ_WRITE)
    for r in rows:
        t.append(r)
    t.close()
elif action == "csv":
    with open(path, "w", encoding="utf-8") as f:
        f.write("Code,Label,Price,Stock\n")
        for r in rows:
            f.write("%s,%s,%s,%d\n" % (r[0], r[1], "%.2f" % r[2], r[3]))
else:
    import dbfread
    out = []
    for r in dbfread.DBF(path):
        out.append("|".join(str(v) for v in r.values()))
    sys.stdout.write("\n".join(out) + "\n")
)";

class DbfPeers : public DbfTest {
 protected:
  void SetUp() override {
    DbfTest::SetUp();
    // A folder of its own for each test, so files of one run cannot serve another.
    folder_ = platform::test::MakeTempFolder("q7dbf.");
    ASSERT_FALSE(folder_.empty());
    // The stream is a temporary and closes at the end of the statement, so the script is complete
    // on disk before Python starts.
    std::ofstream(folder_ + "/dbfpeer.py") << kDbfPeerScript;
  }
  void TearDown() override {
    platform::test::RemoveTempFolder(folder_);
    DbfTest::TearDown();
  }
  // The system's Python, where the Debian packages of the peers live.
  std::string Peer(const std::string& action, const std::string& file) {
    // The script takes the action and the file. What it prints goes to peer.out and is the answer;
    // "write" and "csv" print nothing and leave their result in the file.
    const std::string command = "/usr/bin/python3 '" + folder_ + "/dbfpeer.py' " + action + " '" +
                                folder_ + "/" + file + "' > '" + folder_ + "/peer.out'";
    // The command is shown on failure, so that it can be run by hand.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadWholeFile(folder_ + "/peer.out");
  }
  std::string folder_;
};

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  // An empty string has no first non-blank; the npos case then erases s.size() characters, which
  // is nothing.
  s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
  return s;
}

// The rows a reader gave, values trimmed of their pads; only the first
// `columns` columns.
std::vector<std::vector<std::string>> TrimmedRows(const DbfRead& r, size_t columns) {
  std::vector<std::vector<std::string>> out;
  for (const auto& row : r.rows) {
    std::vector<std::string> values;
    // A row shorter than the wanted columns gives the values it has.
    for (size_t i = 0; i < columns && i < row.size(); ++i) values.push_back(Trimmed(row[i]));
    out.push_back(values);
  }
  return out;
}

// The products in Mac Roman, as our reader hands them to the columns.
const std::vector<std::vector<std::string>> kProducts = {{"A1", "Cr\x8Fme", "3.50", "12"},
                                                         {"B2",
                                                          "Br\x9El\x8E"
                                                          "e",
                                                          "10.25", "0"},
                                                         {"C3", "\x83t\x8E", "0.50", "7"}};

TEST_F(DbfPeers, AFileOfPythonDbfReadsToTheSameRows) {
  Peer("write", "products.dbf");
  // Read as raw bytes; the accented labels are in code page 850 and must arrive in Mac Roman.
  const DbfRead r = ReadDbf(ReadWholeFile(folder_ + "/products.dbf"));
  ASSERT_EQ(r.begin, 0);
  EXPECT_EQ(r.names, (std::vector<std::string>{"CODE", "LABEL", "PRICE", "STOCK", "SOLD", "OK"}));
  EXPECT_EQ(r.kinds, (std::vector<int>{0, 0, 1, 9, 4, 6}));
  // Four columns only: dates and booleans depend on the application's formats and words and are
  // compared below.
  EXPECT_EQ(TrimmedRows(r, 4), kProducts);
  // Stops here if rows are missing, before they are indexed.
  ASSERT_EQ(r.rows.size(), 3u);
  EXPECT_EQ(r.rows[0][4], DateText(17, 12, 2026, 0));
  // The second product has no date, so its eight bytes are blank and give the empty date.
  EXPECT_EQ(r.rows[1][4], DateText(0, 0, 0, 0));
  EXPECT_EQ(r.rows[2][4], DateText(31, 1, 1999, 0));
  EXPECT_EQ(r.rows[0][5], Words(7));
  EXPECT_EQ(r.rows[1][5], Words(8));
}

TEST_F(DbfPeers, AFileOfLibreOfficeReadsToTheSameRows) {
  // The CSV carries the first four columns, in UTF-8; LibreOffice makes the field types and widths
  // itself.
  Peer("csv", "products.csv");
  // Filter option 4: the file's text in code page 850.
  ASSERT_EQ(ConvertWithSoffice(folder_, "dbf:dBase:4", {"products.csv"}, true), 0)
      << ReadWholeFile(folder_ + "/soffice.log");
  const DbfRead r = ReadDbf(ReadWholeFile(folder_ + "/out/products.dbf"));
  ASSERT_EQ(r.begin, 0);
  // The CSV titles were "Code" to "Stock"; the converted file has them in capitals.
  EXPECT_EQ(r.names, (std::vector<std::string>{"CODE", "LABEL", "PRICE", "STOCK"}));
  EXPECT_EQ(r.kinds, (std::vector<int>{0, 0, 1, 9}));
  // Trimming makes the comparison independent of the column widths LibreOffice chose.
  EXPECT_EQ(TrimmedRows(r, 4), kProducts);
}

TEST_F(DbfPeers, OurFileReadsInPythonDbfreadWithTheSameValues) {
  const std::string date = DateText(17, 12, 2026, 7);
  std::vector<ScriptedColumn*> columns = {
      new DbfColumn(0, "Code", 8, {"A1", "B2", "C3"}),
      new DbfColumn(0, "Label", 20,
                    {"Cr\x8Fme",
                     "Br\x9El\x8E"
                     "e",
                     "\x83t\x8E"}),
      new DbfColumn(1, "Price", 16, {"3,5", "10.25", "0.5"}),
      new DbfColumn(9, "Stock", 10, {"12", "0", "7"}),
      new DbfColumn(4, "Sold", 8, {date, "", DateText(31, 1, 1999, 7)}),
      new DbfColumn(6, "Ok", 1, {"True", "False", "True"})};
  // Written without a map, so byte 29 says Mac Roman and dbfread has to decode the accents by it.
  WriteWholeFile(folder_ + "/ours.dbf", WriteDbf(columns, 3));
  // The values as Python prints them: "3,5" has to parse as a number, eight blank date bytes
  // become None, and 'T' and 'F' become True and False.
  EXPECT_EQ(Peer("read", "ours.dbf"),
            "A1|Crème|3.5|12|2026-12-17|True\n"
            "B2|Brûlée|10.25|0|None|False\n"
            "C3|Été|0.5|7|1999-01-31|True\n");
}

}  // namespace
}  // namespace importexport::test
