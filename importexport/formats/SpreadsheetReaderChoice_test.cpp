// The reader the settings choose for DIF and SYLK documents, with every
// format of this library registered: by the document's file type first,
// then by probing in the order of the makers table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/system/VPtrStream.h"
#include "importexport/IE_Formats.h"
#include "importexport/formats/ImportExportFormats.h"
#include "importexport/formats/SpreadsheetTestSupport.h"

namespace importexport::test {
namespace {

// Registration brackets each test: the formats are installed once the framework is up and cleared
// before it shuts down, so no test inherits another's.
class SpreadsheetReaderChoice : public SpreadsheetTest {
 protected:
  void SetUp() override {
    SpreadsheetTest::SetUp();
    InstallImportExportFormats();
  }
  void TearDown() override {
    ClearImportExportFormats();
    SpreadsheetTest::TearDown();
  }
};

// Two rows of two cells. A C line without Y stays in the current row, so 3.5 belongs to row 1 and
// 4 to row 2.
const std::string kSylk = "ID;PQ7\rC;Y1;X1;K\"Ann\"\rC;X2;K3.5\rC;Y2;X1;K\"Bob\"\rC;X2;K4\rE\r";
// A single numeric cell: the "0,1" after BOT carries the value 1.
const std::string kDif =
    "TABLE\r0,1\r\"\"\rVECTORS\r0,1\r\"\"\rTUPLES\r0,1\r\"\"\rDATA\r0,0\r\"\"\r"
    "-1,0\rBOT\r0,1\rV\r-1,0\rEOD\r";
const std::string kText = "Ann\t3.5\rBob\t4\r";

TEST_F(SpreadsheetReaderChoice, ByFileTypeThenByProbing) {
  struct Case {
    const char* name;
    std::string doc;
    OSType type;
    bool commandFlag;
    int chosen;  // format code; -1 none
  };
  // The first two cases share bytes and type, so the flag alone moves the choice from text to
  // SYLK. In the two mismatched cases the type names the other format, and probing does not rescue
  // them: no reader is expected.
  const std::vector<Case> cases = {
      {"SYLK typed as text, opened by a command", kSylk, 'TEXT', true, kIEFormatText},
      {"SYLK typed as text, opened otherwise", kSylk, 'TEXT', false, kIEFormatSYLK},
      {"SYLK of no known type", kSylk, 0, true, kIEFormatSYLK},
      {"SYLK typed SYLK", kSylk, 'SYLK', true, kIEFormatSYLK},
      {"DIF of no known type", kDif, 0, true, kIEFormatDIF},
      {"DIF typed DIFF", kDif, 'DIFF', true, kIEFormatDIF},
      {"SYLK typed DIFF", kSylk, 'DIFF', true, -1},
      {"DIF typed SYLK", kDif, 'SYLK', true, -1},
      {"text of no known type", kText, 0, true, kIEFormatText},
      {"SYLK with line feeds alone, no known type", "ID;PQ7\nC;Y1;X1;K1\nE\n", 0, true,
       kIEFormatText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> bytes(c.doc.begin(), c.doc.end());
    // The stream works on `bytes`, which is declared before it and therefore outlives it.
    VPtrStream stream(bytes.data(), SInt32(bytes.size()));
    ASSERT_EQ(stream.DoOpenReading(), 0);
    IE_Settings settings(c.commandFlag);
    settings.inputStream = &stream;
    const SInt16 result = settings.ChooseReader(SInt32(bytes.size()), c.type);
    if (c.chosen < 0) {
      EXPECT_NE(result, 0);
      EXPECT_EQ(settings.formatObject, nullptr);
    } else {
      EXPECT_EQ(result, 0);
      ASSERT_NE(settings.formatObject, nullptr);
      EXPECT_EQ(settings.format, c.chosen);
    }
    // The test frees the chosen engine itself, then clears both pointers so that settings goes out
    // of scope holding neither the deleted object nor the local stream.
    delete settings.formatObject;
    settings.formatObject = nullptr;
    settings.inputStream = nullptr;
  }
}

}  // namespace
}  // namespace importexport::test
