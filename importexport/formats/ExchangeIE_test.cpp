/*
 * Checks the exchange engine from both ends: what it writes is compared with byte images built
 * here by hand, and such images, or its own output, are read back and compared as text. Big,
 * Header, Entry and Record assemble an image; ReadExchange drives BeginRead, ReadStructure and
 * ReadRecord in that order and gathers the outcome in an ExchangeRead. Values are compared through
 * Describe, so a wrong kind shows as well as wrong content. The last test goes through the format
 * table instead and checks which reader a document's type and header select.
 */
#include "importexport/formats/ExchangeIE.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/system/VPtrStream.h"
#include "importexport/IE_Formats.h"
#include "importexport/IE_Settings.h"
#include "importexport/formats/DbfTestSupport.h"
#include "importexport/formats/ImportExportFormats.h"
#include "importexport/formats/SpreadsheetTestSupport.h"
#include "language/core/LangValue.h"
#include "shell/ErrorReporting.h"

namespace importexport::test {
namespace {

class ExchangeWriter : public SpreadsheetTest {};
class ExchangeReader : public SpreadsheetTest {};

using ExchangeDocument = SpreadsheetDocument<Q7_IE, kIEFormatExchange>;
using namespace std::string_literals;

// Goes from the highest byte down: Big(65537, 4) gives 00 01 00 01 and Big(2, 2) gives 00 02. With
// fewer than four bytes the upper part of the number is dropped without a check.
std::string Big(UInt32 v, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out += char((v >> (8 * i)) & 0xFF);
  return out;
}

// The fields fall at offsets 0 signature, 4 program version, 8 format version, 12 swap byte, 13
// reserved, 14 record count and 18 column count. Tests below patch or cut the image by these
// offsets, so they must move together with the layout.
std::string Header(SInt32 records, int columns, char swap = 0) {
  return "Q7IE"s + Big(0xF0010805, 4) + Big(65537, 4) + swap + '\0' + Big(UInt32(records), 4) +
         Big(UInt32(columns), 2);
}

// One byte holds the name's length, so a name may have 255 bytes at most. Entry("Code", 0) is 04,
// the four letters, then 00 00.
std::string Entry(const std::string& name, int kind) {
  return char(name.size()) + name + Big(UInt32(kind), 2);
}

// The size counts the values alone, not its own four bytes: five bytes of values make a record of
// nine.
std::string Record(const std::string& values) { return Big(UInt32(values.size()), 4) + values; }

// A value as text, to compare what comes back with what went out.
std::string Describe(const LangValue& v) {
  // The type number leads, so an empty text "2:" differs from an empty BLOB "30:" and from an
  // element that got no value, "5:".
  std::string out = std::to_string(v.type) + ":";
  switch (v.type) {
    case kTextType:
    case kPictureType:
    case kBlobType:
      if (v.handle != nullptr && *v.handle != nullptr) out.append(*v.handle, size_t(v.size));
      break;
    case kRealType: {
      // The bits are compared, not a printed decimal, so a real that lost even its last digit in
      // the round trip is noticed.
      UInt64 bits = 0;
      std::memcpy(&bits, &v.real, 8);
      out += std::to_string(bits);
      break;
    }
    case kDateType:
      out += std::to_string(v.date.day) + "/" + std::to_string(v.date.month) + "/" +
             std::to_string(v.date.year);
      break;
    case kBooleanType: out += std::to_string(v.boolean); break;
    case kLongintType:
    case kTimeType: out += std::to_string(v.longint); break;
    default: break;
  }
  return out;
}

// Nothing here deletes the field; the tests that call this hand the result to AddExportColumn.
IE_StreamField* Field(UInt8 kind, const std::string& title, IE* engine) {
  Str255 name;
  ToPascal(title, name);
  return new IE_StreamField(kind, name, engine);
}

// The value carries a newly allocated handle, which the caller has to give up with DisposeValue.
LangValue HandleValue(UInt8 type, const std::string& bytes) {
  LangValue v;
  v.type = type;
  v.size = SInt32(bytes.size());
  v.handle = NewHandle(Size(bytes.size()));
  std::memcpy(*v.handle, bytes.data(), bytes.size());
  return v;
}

// The element values of an import or export column, described.
std::vector<std::string> Elements(const IE_Field* column, SInt32 n) {
  std::vector<std::string> out;
  for (SInt32 i = 0; i < n; ++i) {
    LangValue v;
    // The description is copied out before DisposeValue runs, since a text, picture or BLOB is
    // read through its handle.
    column->ReadElement(i, &v);
    out.push_back(Describe(v));
    DisposeValue(&v);
  }
  return out;
}

// Reads the whole file: the columns' kinds and each column's values.
struct ExchangeRead {
  // When begin is not 0 the reading stopped there and the other members keep their empty defaults.
  // Otherwise kinds, names and columns run in parallel, one entry per import column.
  SInt16 begin = 0;
  std::vector<int> kinds;
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> columns;
  SInt32 rows = 0;
  SInt32 total = 0;
  SInt16 last = 0;
};

ExchangeRead ReadExchange(const std::string& bytes) {
  ExchangeRead out;
  ExchangeDocument doc(bytes);
  out.begin = doc.engine().BeginRead();
  if (out.begin != 0) {
    // A refused document must leave the stream at its start, so that another format can probe the
    // same bytes.
    EXPECT_EQ(doc.settings().inputStream->GetPos(), 0);
    return out;
  }
  // Twelve bytes are the signature and the two version words; the swap byte is the next one to be
  // read.
  EXPECT_EQ(doc.settings().inputStream->GetPos(), 12);
  EXPECT_EQ(doc.engine().ReadStructure(), 0);
  // Makes record 0 land in element 0 of the column arrays. The loop below stops at the arrays'
  // size, so a test document may not need more than one chunk.
  doc.engine().chunkStart = 0;
  SInt16 result = 0;
  while (result == 0 && doc.engine().count < kIEColumnArraySize) result = doc.engine().ReadRecord();
  out.last = result;
  // Rows are taken from the engine's count, not from the number of calls that returned 0: the last
  // record is stored by the very call that reports the end of the data.
  out.rows = doc.engine().count;
  out.total = doc.engine().total;
  for (IE_Field* c = doc.settings().importColumns; c != nullptr; c = c->next) {
    out.kinds.push_back(c->kind);
    out.names.push_back(Pascal(c->name));
    out.columns.push_back(Elements(c, out.rows));
  }
  return out;
}

TEST_F(ExchangeWriter, NoRecordsIsTheHeaderAndTheColumnEntries) {
  SpreadsheetGlobalsGuard keep;
  // Header writes this same program version, so the whole file can be compared byte for byte.
  shell::AppGlobals().versionWord = 0xF0010805;
  ExchangeDocument doc(1, {});
  auto* code = Field(0, "Code", &doc.engine());
  auto* price = Field(1, "Price", &doc.engine());
  doc.settings().AddExportColumn(code);
  doc.settings().AddExportColumn(price);
  doc.engine().total = 0;
  ASSERT_EQ(doc.engine().BeginWrite(), 0);
  ASSERT_EQ(doc.engine().EndWrite(), 0);
  const std::string b = doc.Written();
  EXPECT_EQ(b, Header(0, 2) + Entry("Code", 0) + Entry("Price", 1));
  // These repeat part of the comparison above at fixed offsets: the record count at 14 and the
  // column count at 18. A mistake shared by Header and the writer's field order would still show
  // here.
  EXPECT_EQ(b.substr(14, 4), Big(0, 4));
  EXPECT_EQ(b.substr(18, 2), Big(2, 2));
}

// Every kind the value encoding carries comes back as it went out, BLOBs
// with their own kind and bytes.
TEST_F(ExchangeWriter, EveryValueKindComesBackUnchanged) {
  // The repeating alphabet makes a lost or shifted byte visible, which a run of one letter would
  // hide except in its length.
  std::string longText(32000, 'x');
  for (size_t i = 0; i < longText.size(); ++i) longText[i] = char('a' + i % 26);
  std::string picture(40, '\0');
  // The products pass 255 at i = 37 (259 becomes 3), so high bytes and a zero byte both occur.
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = char(i * 7);
  struct Column {
    UInt8 kind;
    std::vector<LangValue> values;
  };
  auto text = [](const std::string& s) { return HandleValue(kTextType, s); };
  // A third has no exact binary form and the next value is tiny and negative, so sign, exponent
  // and the full fraction all have to survive.
  LangValue third;
  third.type = kRealType;
  third.real = 1.0 / 3.0;
  LangValue tiny;
  tiny.type = kRealType;
  tiny.real = -2.5e-300;
  LangValue date;
  date.type = kDateType;
  date.date.day = 29;
  date.date.month = 2;
  date.date.year = 2024;
  // Left at its defaults, this is the empty date that must come back as 0/0/0.
  LangValue noDate;
  noDate.type = kDateType;
  LangValue time;
  time.type = kTimeType;
  time.longint = 86399;
  LangValue zeroTime;
  zeroTime.type = kTimeType;
  LangValue yes;
  yes.type = kBooleanType;
  yes.boolean = 1;
  LangValue no;
  no.type = kBooleanType;
  LangValue big;
  big.type = kLongintType;
  big.longint = -2147483647;
  LangValue one;
  one.type = kLongintType;
  one.longint = 1;
  std::string blob(300, '\0');
  // Counts down from 255 and starts again at index 256, so all byte values occur, zero included; a
  // zero must not end the data.
  for (size_t i = 0; i < blob.size(); ++i) blob[i] = char(255 - i % 256);
  LangValue small;
  // The lowest 2-byte integer shows that widening to four bytes keeps the sign.
  small.type = kIntegerType;
  small.integer = -32768;
  LangValue seven;
  seven.type = kIntegerType;
  seven.integer = 7;
  // The first number is the field's kind, which can differ from the type of its values: picture
  // fields are kind 3 while their values are type 10. The handle kinds pair a filled value with an
  // empty one.
  std::vector<Column> columns = {
      {2, {text(longText), text("")}},
      {3, {HandleValue(kPictureType, picture), HandleValue(kPictureType, "")}},
      {30, {HandleValue(kBlobType, blob), HandleValue(kBlobType, "")}},
      {8, {small, seven}},
      {4, {date, noDate}},
      {11, {time, zeroTime}},
      {6, {yes, no}},
      {9, {big, one}},
      {1, {third, tiny}},
  };
  ExchangeDocument doc(1, {});
  std::vector<std::vector<std::string>> expected;
  for (Column& c : columns) {
    auto* field = Field(c.kind, "c", &doc.engine());
    // The expected text is read from the column after storing, not from the original value,
    // because the column may change the type, as it does for 2-byte integers.
    for (SInt32 i = 0; i < 2; ++i) {
      field->StoreValue(&c.values[size_t(i)], i);
      DisposeValue(&c.values[size_t(i)]);
    }
    field->SetElementCount(2);
    doc.settings().AddExportColumn(field);
    expected.push_back(Elements(field, 2));
  }
  // Set before BeginWrite because the record count stands in the header, ahead of the records. A
  // count larger than the records written would make the reader refuse the file.
  doc.engine().total = 2;
  ASSERT_EQ(doc.engine().BeginWrite(), 0);
  ASSERT_EQ(doc.engine().WriteRecord(0), 0);
  ASSERT_EQ(doc.engine().WriteRecord(1), 0);
  const ExchangeRead back = ReadExchange(doc.Written());
  ASSERT_EQ(back.begin, 0);
  EXPECT_EQ(back.kinds, (std::vector<int>{2, 3, 30, 8, 4, 11, 6, 9, 1}));
  EXPECT_EQ(back.rows, 2);
  // The second record is delivered together with this code, so the end of the data is the normal
  // outcome here and not a failure.
  EXPECT_EQ(back.last, kIEEndOfData);
  EXPECT_EQ(back.columns, expected);
  // What went out is what was stored, so the comparison is not of empties.
  EXPECT_EQ(expected[0][0], "2:" + longText);
  EXPECT_EQ(expected[1][0], "10:" + picture);
  EXPECT_EQ(expected[2], (std::vector<std::string>{"30:" + blob, "30:"}));
  // An element of a 2-byte integer array reads as a 4-byte integer.
  EXPECT_EQ(expected[3], (std::vector<std::string>{"9:-32768", "9:7"}));
  EXPECT_EQ(expected[4], (std::vector<std::string>{"4:29/2/2024", "4:0/0/0"}));
  EXPECT_EQ(expected[5], (std::vector<std::string>{"11:86399", "11:0"}));
  EXPECT_EQ(expected[6], (std::vector<std::string>{"6:1", "6:0"}));
  EXPECT_EQ(expected[7], (std::vector<std::string>{"9:-2147483647", "9:1"}));
  EXPECT_EQ(expected[8][0], Describe(third));
}

// An 8-byte integer has no form in the value encoding: only its kind byte
// travels, and the values after it stay readable.
TEST_F(ExchangeWriter, AKindWithoutEncodingKeepsTheRecordReadable) {
  ExchangeDocument doc(1, {});
  LangValue wide;
  wide.type = kInt64Type;
  wide.int64 = {1, 2};
  LangValue after;
  after.type = kLongintType;
  after.longint = 77;
  auto* a = Field(25, "a", &doc.engine());
  auto* b = Field(9, "b", &doc.engine());
  a->StoreValue(&wide, 0);
  b->StoreValue(&after, 0);
  doc.settings().AddExportColumn(a);
  doc.settings().AddExportColumn(b);
  doc.engine().total = 1;
  ASSERT_EQ(doc.engine().BeginWrite(), 0);
  ASSERT_EQ(doc.engine().WriteRecord(0), 0);
  const std::string written = doc.Written();
  // The record holds 19 for the 8-byte integer, then 09 and four bytes for 77: six bytes of values
  // behind a 4-byte size, hence the last ten bytes of the file.
  EXPECT_EQ(written.substr(written.size() - 10), Record("\x19\x09"s + Big(77, 4)));
  const ExchangeRead back = ReadExchange(written);
  ASSERT_EQ(back.rows, 1);
  // The first column is not checked, as its value did not travel. The second proves that the
  // reader took exactly one byte for it.
  EXPECT_EQ(back.columns[1][0], "9:77");
}

// A column keeps values of one kind: a value of another kind (a damaged or
// foreign file), or a kind code no column stores as it is (alpha without its
// text, the picture field's code), is not stored and raises no language
// error; the values after it still are.
TEST_F(ExchangeReader, AValueOfAnotherKindThanItsColumnIsLeftOut) {
  // Five values for five columns: a text "ab", the bare codes 0 and 3, then the integers 5 and 6.
  // The literal is split before "ab" because a hex escape would take those letters as further
  // digits, and the s suffix keeps the zero bytes.
  const std::string values =
      "\x02\x00\x02"
      "ab"s +
      "\x00"s + "\x03"s + "\x09\x00\x00\x00\x05"s + "\x09\x00\x00\x00\x06"s;
  const ExchangeRead r = ReadExchange(Header(1, 5) + Entry("n", 9) + Entry("t", 2) + Entry("p", 3) +
                                      Entry("m", 9) + Entry("o", 9) + Record(values));
  ASSERT_EQ(r.rows, 1);
  // Type 5 is what ReadElement gives for an element into which nothing was stored.
  EXPECT_EQ(r.columns[0][0], "5:");
  EXPECT_EQ(r.columns[1][0], "5:");
  EXPECT_EQ(r.columns[2][0], "5:");
  EXPECT_EQ(r.columns[3][0], "9:5");
  EXPECT_EQ(r.columns[4][0], "9:6");
  EXPECT_EQ(shell::LanguageErrorCode(), 0);
}

TEST_F(ExchangeReader, TheSwapByteReversesTheValueFields) {
  // Kind bytes and text content keep their order and the fields between them are reversed: 02 00
  // is the length 2, 0F 00 the day 15, 0C 00 the month 12 and EA 07 the year 0x07EA, or 2026.
  const std::string values = "\x09\x01\x00\x00\x00"s +
                             "\x02\x02\x00"
                             "ab"s +
                             "\x04\x0F\x00\x0C\x00\xEA\x07"s;
  const std::string entries = Entry("n", 9) + Entry("t", 2) + Entry("d", 4);
  const ExchangeRead swapped = ReadExchange(Header(1, 3, 1) + entries + Record(values));
  ASSERT_EQ(swapped.rows, 1);
  EXPECT_EQ(swapped.columns[0][0], "9:1");
  EXPECT_EQ(swapped.columns[1][0], "2:ab");
  EXPECT_EQ(swapped.columns[2][0], "4:15/12/2026");
  // The same bytes unswapped are other values.
  const ExchangeRead plain = ReadExchange(Header(1, 3, 0) + entries + Record(values));
  ASSERT_EQ(plain.rows, 1);
  // Read unswapped, 01 00 00 00 is 16777216. The other columns are not checked, because the text
  // length 02 00 would then be 512, more than the record holds.
  EXPECT_EQ(plain.columns[0][0], "9:16777216");
}

TEST_F(ExchangeReader, OnlyTheSignatureAndFormatVersionAreThisFormat) {
  const std::string sound = Header(0, 0);
  std::string otherSignature = sound;
  otherSignature[0] = 'X';
  std::string otherVersion = sound;
  // Offset 11 is the last byte of the format version, which becomes 65538. Offset 4, changed
  // below, belongs to the program version, which must not matter.
  otherVersion[11] = 2;
  std::string anyProgramVersion = sound;
  anyProgramVersion[4] = 0;
  struct Case {
    const char* what;
    std::string bytes;
    SInt16 result;
  };
  const std::vector<Case> cases = {
      {"sound", sound, 0},
      {"any program version", anyProgramVersion, 0},
      {"another signature", otherSignature, kIENotThisFormat},
      {"another format version", otherVersion, kIENotThisFormat},
      {"cut", sound.substr(0, 10), kIENotThisFormat},
      {"text", "Name\tCity\rDupont\tLyon\r", kIENotThisFormat},
      {"empty", "", kIENotThisFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadExchange(c.bytes).begin, c.result);
  }
}

// Counts and sizes the file cannot hold end the data; records before stay.
TEST_F(ExchangeReader, ADocumentCutShortOrCountingMoreRecordsIsRefusedWhole) {
  // Every record the header counts must be whole before one is read: a
  // document that counts more, or whose sizes run past its end, is refused
  // (-39) rather than imported in part. A count that says "unknown" reads
  // the records that are whole to the end.
  const std::string entries = Entry("n", 9);
  // Each record is nine bytes: the size 5, the kind 9 and a 4-byte integer. The cases below
  // replace or cut these parts; r2.substr(0, 7) promises five bytes of values and keeps three.
  const std::string r1 = Record("\x09\x00\x00\x00\x01"s);
  const std::string r2 = Record("\x09\x00\x00\x00\x02"s);
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> values;  // empty: refused
  };
  const std::vector<Case> cases = {
      {"exact count", Header(2, 1) + entries + r1 + r2, {"9:1", "9:2"}},
      {"count larger than the records", Header(1000000, 1) + entries + r1 + r2, {}},
      {"largest count", Header(0x7FFFFFFF, 1) + entries + r1 + r2, {}},
      {"unknown count", Header(-1, 1) + entries + r1 + r2, {"9:1", "9:2"}},
      {"huge negative count", Header(SInt32(0x80000000), 1) + entries + r1 + r2, {"9:1", "9:2"}},
      {"a size of 2 GB", Header(2, 1) + entries + r1 + Big(0x7FFFFFFF, 4) + r2.substr(4), {}},
      {"a negative size", Header(2, 1) + entries + r1 + Big(0xFFFFFFF0, 4) + r2.substr(4), {}},
      {"a size cut", Header(2, 1) + entries + r1 + "\x00\x00"s, {}},
      {"a record cut", Header(2, 1) + entries + r1 + r2.substr(0, 7), {}},
      {"an unknown count, the last record cut", Header(-1, 1) + entries + r1 + r2.substr(0, 7), {}},
      {"65,535 columns announced", Header(1, 0xFFFF) + entries + r1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.values.empty()) {
      // ReadExchange does not return the refusal, so these cases use the engine directly. The
      // refusal must come from BeginRead, before a column is made.
      ExchangeDocument doc(c.bytes);
      EXPECT_EQ(doc.engine().BeginRead(), kIEEndOfData);
      EXPECT_EQ(doc.settings().inputStream->GetPos(), 0);
      EXPECT_EQ(doc.engine().refusal.code, kIEEndOfData);
      // The signature was right, so the document counts as recognised but unusable, unlike one
      // that returns kIENotThisFormat.
      EXPECT_TRUE(doc.engine().refusal.recognised);
      continue;
    }
    const ExchangeRead r = ReadExchange(c.bytes);
    ASSERT_EQ(r.begin, 0);
    EXPECT_EQ(r.rows, SInt32(c.values.size()));
    // An unknown, negative count must have settled on the number of rows by the time the end is
    // reached.
    EXPECT_EQ(r.total, r.rows);
    EXPECT_EQ(r.last, kIEEndOfData);
    EXPECT_EQ(r.columns[0], c.values);
  }
}

TEST_F(ExchangeReader, SkipRecordStepsOverOneRecord) {
  ExchangeDocument doc(Header(2, 1) + Entry("n", 9) + Record("\x09\x00\x00\x00\x01"s) +
                       Record("\x09\x00\x00\x00\x02"s));
  ASSERT_EQ(doc.engine().BeginRead(), 0);
  ASSERT_EQ(doc.engine().ReadStructure(), 0);
  EXPECT_EQ(doc.engine().SkipRecord(), 0);
  // One record has been passed, so a chunk starting at 1 puts the second record in element 0,
  // where the check below looks for it.
  doc.engine().chunkStart = 1;
  EXPECT_EQ(doc.engine().ReadRecord(), kIEEndOfData);
  EXPECT_EQ(Elements(doc.settings().importColumns, 1), std::vector<std::string>{"9:2"});
}

TEST_F(ExchangeReader, RegisteredForFormat5AndProbedAfterDbf) {
  RegisterExchangeFormat();
  const IE_FormatMaker* maker = FindImportExportFormat(kIEFormatExchange);
  ASSERT_NE(maker, nullptr);
  // Checks the registered number alone; the next test shows what probing does with real documents.
  EXPECT_EQ(maker->probeOrder, 40);
}

class DbfAndExchangeChoice : public SpreadsheetTest {
 protected:
  void SetUp() override {
    SpreadsheetTest::SetUp();
    // Drops what earlier tests registered, such as the single format of the test above, so that
    // the choice is made from the full table.
    ClearImportExportFormats();
    InstallImportExportFormats();
  }
  void TearDown() override {
    ClearImportExportFormats();
    SpreadsheetTest::TearDown();
  }
};

TEST_F(DbfAndExchangeChoice, TheirTypesAndTheirHeadersChooseThem) {
  const std::string dbfFile = DbfFile({{"NAME", 'C', 3}}, {" Ann"});
  const std::string exchange = Header(1, 1) + Entry("n", 9) + Record("\x09\x00\x00\x00\x01"s);
  struct Case {
    const char* what;
    const std::string* document;
    OSType type;
    int chosen;  // -1: none
  };
  // A type that belongs to one format binds the document to it, so a wrong header then ends with
  // no reader. With 'BINA' or 0 the header decides.
  const Case cases[] = {
      {"DBF typed DBFF", &dbfFile, 'DBFF', kIEFormatDBF},
      {"DBF typed BINA", &dbfFile, 'BINA', kIEFormatDBF},
      {"DBF of another type", &dbfFile, 0, kIEFormatDBF},
      {"DBF typed as the exchange format", &dbfFile, 'Q7IE', -1},
      {"exchange typed Q7IE", &exchange, 'Q7IE', kIEFormatExchange},
      {"exchange of another type", &exchange, 0, kIEFormatExchange},
      {"exchange typed DBFF", &exchange, 'DBFF', -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IE_Settings settings(true);
    VPtrStream input(c.document->data(), SInt32(c.document->size()));
    ASSERT_EQ(input.DoOpenReading(), 0);
    settings.inputStream = &input;
    const SInt16 result = settings.ChooseReader(SInt32(c.document->size()), c.type);
    if (c.chosen < 0) {
      EXPECT_NE(result, 0);
      EXPECT_EQ(settings.formatObject, nullptr);
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_NE(settings.formatObject, nullptr);
      EXPECT_EQ(settings.format, c.chosen);
    }
    // The stream is declared after the settings and therefore destroyed first; clearing the
    // pointer keeps the settings' destructor from meeting a stream that is gone.
    settings.inputStream = nullptr;
  }
}

}  // namespace
}  // namespace importexport::test
