// Damaged DBF and exchange files against their readers: every copy is
// refused with the stream back at its start, or reads to its end without a
// crash, without a byte read past the file (the fixture holds exactly its
// bytes on the heap) and without an allocation the file cannot back, ending
// with an exact total: the records it counted, never more than the file's
// bytes allow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "importexport/formats/DbfIE.h"
#include "importexport/formats/DbfTestSupport.h"
#include "importexport/formats/ExchangeIE.h"
#include "importexport/formats/SpreadsheetTestSupport.h"
#include "platform/DamagedInputs.h"

namespace importexport::test {
namespace {

class DamagedDbfFile : public SpreadsheetTest {};
class DamagedExchangeFile : public SpreadsheetTest {};

constexpr UInt32 kDamagedFileCopies = 3000;

std::string BigEndianWord(UInt32 v, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out += char((v >> (8 * i)) & 0xFF);
  return out;
}

// Reads every copy as the engine would: chunk after chunk while the reader
// answers 0. `recordBytes` is the fewest bytes a record takes.
template <class Engine, UInt8 kFormat>
void ReadDamagedFiles(const std::string& sound, std::vector<platform::damage::LengthWord> words,
                      bool littleEndian, SInt32 recordBytes, UInt32 seed) {
  std::vector<UInt8> bytes(sound.begin(), sound.end());
  const platform::damage::InputDamager damager(bytes, std::move(words), seed, littleEndian);
  UInt32 accepted = 0;
  UInt32 withRecords = 0;
  for (UInt32 n = 0; n < kDamagedFileCopies; ++n) {
    std::string what;
    const std::vector<UInt8> copy = damager.Make(n, &what);
    SCOPED_TRACE("copy " + std::to_string(n) + ": " + what);
    SpreadsheetDocument<Engine, kFormat> doc(std::string(copy.begin(), copy.end()));
    Engine& reader = doc.engine();
    if (reader.BeginRead() != 0) {
      ASSERT_EQ(doc.settings().inputStream->GetPos(), 0);
      continue;
    }
    ++accepted;
    ASSERT_EQ(reader.ReadStructure(), 0);
    SInt32 columns = 0;
    for (IE_Field* c = doc.settings().importColumns; c != nullptr; c = c->next) ++columns;
    ASSERT_LE(columns, 511);
    // A total the file cannot hold is never announced.
    ASSERT_LE(reader.total < 0 ? -reader.total : reader.total,
              SInt32(copy.size()) / recordBytes + 1);
    SInt16 result = 0;
    while (result == 0) {
      if (reader.count % kIEColumnArraySize == 0) reader.chunkStart = reader.count;
      result = reader.ReadRecord();
      ASSERT_LE(reader.count, SInt32(copy.size()) / recordBytes + 1);
    }
    ASSERT_EQ(result, kIEEndOfData);
    ASSERT_LE(reader.count, reader.total < 0 ? -reader.total : reader.total);
    if (reader.count > 0) ++withRecords;
  }
  // Enough copies keep their header for the records to be exercised.
  EXPECT_GT(accepted, kDamagedFileCopies / 10);
  EXPECT_GT(withRecords, kDamagedFileCopies / 20);
}

TEST_F(DamagedDbfFile, EveryCopyIsRefusedOrReadWithinItsBytes) {
  const std::string sound =
      DbfFile({{"NAME", 'C', 8},
               {"QTY", 'N', 5},
               {"PRICE", 'N', 8, 2},
               {"BORN", 'D', 8},
               {"OK", 'L', 1},
               {"NOTE", 'M', 4}},
              {" Ann        12    3.5020261217Tabcd", "*Gone       99    1.0019990101Fefgh",
               " Bob\x82       3   10.25        yijkl", " Cid         0    0.00        ?mnop"});
  ReadDamagedFiles<DBF_IE, kIEFormatDBF>(sound, {{4, 4}, {8, 2}, {10, 2}, {48, 1}, {80, 1}}, true,
                                         1, 24);
}

TEST_F(DamagedExchangeFile, EveryCopyIsRefusedOrReadWithinItsBytes) {
  auto entry = [](const std::string& name, int kind) {
    return char(name.size()) + name + BigEndianWord(UInt32(kind), 2);
  };
  auto record = [](const std::string& values) {
    return BigEndianWord(UInt32(values.size()), 4) + values;
  };
  using namespace std::string_literals;
  const std::string header = "Q7IE"s + BigEndianWord(0xF0010805, 4) + BigEndianWord(65537, 4) +
                             "\0\0"s + BigEndianWord(3, 4) + BigEndianWord(5, 2);
  const std::string entries = entry("Name", 2) + entry("Amount", 1) + entry("When", 4) +
                              entry("Picture", 3) + entry("Count", 9);
  const std::string real = "\x01\x3F\xFF\x80\x00\x00\x00\x00\x00\x00\x00"s;
  const std::string r1 = record(
      "\x02\x00\x03"
      "Ann"s +
      real + "\x04\x00\x11\x00\x0C\x07\xEA"s + "\x0A\x00\x00\x00\x0C"s + std::string(12, '\x11') +
      "\x09\x00\x00\x00\x0C"s);
  const std::string r2 = record("\x02\x00\x00"s + real + "\x04\x00\x00\x00\x00\x00\x00"s +
                                "\x0A\x00\x00\x00\x00"s + "\x09\xFF\xFF\xFF\xFF"s);
  const std::string r3 = record("\x02\x7F\xFF"s + "xyz");
  const size_t first = header.size() + entries.size();
  ReadDamagedFiles<Q7_IE, kIEFormatExchange>(
      header + entries + r1 + r2 + r3,
      {{14, 4}, {18, 2}, {first, 4}, {first + r1.size(), 4}, {first + 4 + 1, 2}}, false, 4, 25);
}

}  // namespace
}  // namespace importexport::test
