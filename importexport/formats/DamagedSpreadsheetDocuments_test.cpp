// Damaged DIF and SYLK documents against their readers: every copy is
// refused with the stream back at its start, or reads to its end without a
// crash and without a byte read past the document (the fixture holds exactly
// its bytes on the heap), ending with an exact total that says how many
// records were read, each of them with one value place per column.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "importexport/formats/DifIE.h"
#include "importexport/formats/SpreadsheetTestSupport.h"
#include "importexport/formats/SylkIE.h"
#include "platform/DamagedInputs.h"

namespace importexport::test {
namespace {

class DamagedDifDocument : public SpreadsheetTest {};
class DamagedSylkDocument : public SpreadsheetTest {};

constexpr UInt32 kDamagedCopies = 3000;

std::vector<UInt8> Bytes(const std::string& s) { return std::vector<UInt8>(s.begin(), s.end()); }

template <class Document>
void ReadDamagedCopies(const std::string& sound, UInt32 seed) {
  const platform::damage::InputDamager damager(Bytes(sound), {}, seed);
  UInt32 accepted = 0;
  for (UInt32 n = 0; n < kDamagedCopies; ++n) {
    std::string what;
    const std::vector<UInt8> copy = damager.Make(n, &what);
    SCOPED_TRACE("copy " + std::to_string(n) + ": " + what);
    Document doc(std::string(copy.begin(), copy.end()));
    if (doc.engine().BeginRead() != 0) {
      // A refused header imports nothing.
      ASSERT_EQ(doc.settings().inputStream->GetPos(), 0);
      continue;
    }
    ++accepted;
    (void)doc.engine().ReadStructure();
    std::vector<UInt8> kinds;
    for (IE_Field* c = doc.settings().importColumns; c != nullptr; c = c->next)
      kinds.push_back(c->kind);
    auto columns = doc.RecordInto(kinds);
    const auto rows = doc.ReadAll(columns);
    ASSERT_TRUE(doc.ended());
    // At its end a reader knows the total exactly: the records it counted.
    if (doc.lastResult() != 0) {
      ASSERT_EQ(doc.engine().total, doc.engine().count);
    }
    for (const auto& row : rows) ASSERT_EQ(row.size(), kinds.size());
  }
  // Enough copies keep their header for the records to be exercised.
  EXPECT_GT(accepted, kDamagedCopies / 10);
}

TEST_F(DamagedDifDocument, EveryCopyIsRefusedOrReadWithinItsBytes) {
  std::vector<std::string> lines = {"TABLE",  "0,1", "\"Q7\"", "VECTORS", "0,4", "\"\"",
                                    "TUPLES", "0,3", "\"\"",   "DATA",    "0,0", "\"\""};
  const char* names[] = {"Ann", "caf\x82", "", "say \"hi\""};
  for (int r = 0; r < 4; ++r) {
    for (const std::string& l :
         {std::string("-1,0"), std::string("BOT"), std::string("1,0"),
          "\"" + std::string(names[r]) + "\"", "0," + std::to_string(r * 7 - 3), std::string("V"),
          std::string("0,"), std::string("V")})
      lines.push_back(l);
  }
  lines.push_back("-1,0");
  lines.push_back("EOD");
  ReadDamagedCopies<SpreadsheetDocument<DIF_IE, kIEFormatDIF>>(CrLines(lines), 41);
  ReadDamagedCopies<SpreadsheetDocument<DIF_IE, kIEFormatDIF>>(CrLines(lines, "\r\n"), 43);
}

TEST_F(DamagedSylkDocument, EveryCopyIsRefusedOrReadWithinItsBytes) {
  // Damage mostly leaves the last line alone, so a SYLK copy keeps being
  // recognised and its cell lines take the damage.
  std::vector<std::string> lines = {"ID;PQ7 Server 8.0.5", "P;PGeneral"};
  for (int r = 1; r <= 6; ++r) {
    lines.push_back("C;Y" + std::to_string(r) + ";X1;K\"name " + std::to_string(r) + "\"");
    lines.push_back("C;X2;K" + std::to_string(r) + ".5");
    lines.push_back("C;X3;K\"a;b\"");
  }
  lines.push_back("E");
  ReadDamagedCopies<SpreadsheetDocument<SYLK_IE, kIEFormatSYLK>>(CrLines(lines), 47);
  ReadDamagedCopies<SpreadsheetDocument<SYLK_IE, kIEFormatSYLK>>(CrLines(lines, "\r\n"), 53);
}

TEST_F(DamagedSylkDocument, RowNumbersGoingBackOrPastTheDocumentEndTheRows) {
  // A row number gone back never matches again; one far past the
  // document's size would make endless empty records. Either ends the rows:
  // the rows before it stay, the total is exact.
  struct Case {
    const char* line;
    size_t rows;
  };
  for (const Case& c : std::vector<Case>{{"C;Y1;X1;K1", 3},
                                         {"C;Y2;X1;K1", 3},
                                         {"C;Y2000000000;X1;K1", 3},
                                         {"C;Y-4;X1;K1", 3},
                                         {"C;Y6;X1;K6", 6}}) {
    SCOPED_TRACE(c.line);
    SpreadsheetDocument<SYLK_IE, kIEFormatSYLK> doc(
        CrLines({"ID;P", "C;Y1;X1;K1", "C;Y2;X1;K2", "C;Y3;X1;K3", c.line, "E"}));
    ASSERT_EQ(doc.engine().BeginRead(), 0);
    (void)doc.engine().ReadStructure();
    auto columns = doc.RecordInto({1});
    const auto rows = doc.ReadAll(columns);
    ASSERT_TRUE(doc.ended());
    ASSERT_EQ(rows.size(), c.rows);
    EXPECT_EQ(rows[2][0], "3");
    EXPECT_EQ(doc.engine().total, SInt32(c.rows));
  }
}

}  // namespace
}  // namespace importexport::test
