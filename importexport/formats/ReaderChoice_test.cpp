// The settings' choice of a reader over the real format classes: by the
// document's file type and the command flag first, then by probing what the
// document holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/system/VPtrStream.h"
#include "importexport/IE.h"
#include "importexport/IE_Formats.h"
#include "importexport/IE_Settings.h"
#include "importexport/formats/FixedTextIE.h"
#include "importexport/formats/ImportExportFormats.h"
#include "importexport/formats/SpreadsheetTestSupport.h"
#include "server/services/xml/XmlLibrary.h"

namespace {

using importexport::test::CrLines;

// Runs the settings' ChooseReader and SwitchTextFormat with the real format classes and checks
// which format object the settings end up holding. The table of makers outlives a test, so it is
// cleared and filled before each one and cleared again afterwards; without the filling there would
// be no reader to choose. A test makes its own IE_Settings and a VPtrStream over a string, opens
// the stream, hands it over as inputStream and only then asks for a reader. The chosen object
// stays in formatObject until the test deletes it.
class ReaderChoiceTest : public importexport::test::SpreadsheetTest {
 protected:
  void SetUp() override {
    SpreadsheetTest::SetUp();
    server::xml::InitXmlLibraries();
    ClearImportExportFormats();
    InstallImportExportFormats();
  }
  void TearDown() override {
    ClearImportExportFormats();
    SpreadsheetTest::TearDown();
  }
};

TEST_F(ReaderChoiceTest, TypeAndFlagFirstThenTheDocumentsOwnForm) {
  const std::string sylk = CrLines({"ID;P", "C;Y1;X1;K\"Ann\"", "C;X2;K3", "E"});
  const std::string dif =
      CrLines({"TABLE", "0,1", "\"\"", "VECTORS", "0,1", "\"\"", "TUPLES", "0,1", "\"\"", "DATA",
               "0,0", "\"\"", "-1,0", "BOT", "0,7", "V", "-1,0", "EOD"});
  // Lines of one length, no byte below 32 but the line ends: the probe
  // measures a hundred of them after the first two.
  std::vector<std::string> lines;
  // 110 lines are more than the 102 a full probe measures, and both texts are 13 bytes long, so
  // the document passes as fixed-length text.
  for (int i = 0; i < 110; ++i) lines.push_back(i % 2 == 0 ? "Ann    0003.5" : "Bob    0004.0");
  const std::string fixed = CrLines(lines);
  const std::string tabbed = CrLines({"Ann\t3.5", "Bobby\t4", "Cy\t12.5"});
  const std::string xml = "<?xml version=\"1.0\"?>\n<T><R><a>Ann</a></R></T>\n";
  // The element a is closed by the tag of b, so the document starts like good XML and fails
  // further on.
  const std::string brokenXml = "<?xml version=\"1.0\"?>\n<T>\n<R><a>Ann</b></R></T>\n";
  // The same records as the whole SYLK document, without the closing E line.
  const std::string cutSylk = CrLines({"ID;P", "C;Y1;X1;K\"Ann\"", "C;X2;K3"});
  // The length is given because the first NUL would otherwise end the string. The literal is cut
  // in pieces so that the A is not taken into the hex escape before it, nor the 3 into the octal
  // escape \0.
  const std::string utf16(
      "\xFF\xFE"
      "A\0n\0n\0\t\0"
      "3\0\r\0",
      14);
  const std::string nulText("Ann\t3\rB\0b\t4\r", 13);
  std::string lineFeedSylk = sylk;
  std::string lineFeedDif = dif;
  // The copies differ from the CR documents in nothing but the line ends.
  for (std::string* s : {&lineFeedSylk, &lineFeedDif})
    std::replace(s->begin(), s->end(), '\r', '\n');
  struct Case {
    const char* what;
    const std::string* document;
    OSType type;
    bool commandFlag;
    int chosen;  // -1: none
  };
  // With the command flag, 'TEXT' settles on delimited text even for a SYLK or XML document;
  // without the flag the same documents are recognized by their content. A type that names a
  // format binds the choice to it: DIF content typed 'SYLK' is refused, not tried as DIF. Type 0
  // or 'BINX' leaves the matter to the probes. The UTF-16 case shows that 'TEXT' from a command
  // can still end in a refusal.
  const Case cases[] = {
      {"a SYLK document typed as text, from a command", &sylk, 'TEXT', true, kIEFormatText},
      {"a SYLK document typed as text, from a dialog", &sylk, 'TEXT', false, kIEFormatSYLK},
      {"a SYLK document of another type", &sylk, 'BINX', false, kIEFormatSYLK},
      {"a DIF document typed DIF", &dif, 'DIFF', true, kIEFormatDIF},
      {"a DIF document of another type", &dif, 0, false, kIEFormatDIF},
      {"a DIF document typed SYLK", &dif, 'SYLK', true, -1},
      {"a text document typed DIF", &tabbed, 'DIFF', true, -1},
      {"lines of one length, another type", &fixed, 0, false, kIEFormatFixedText},
      {"tabbed lines of other lengths, another type", &tabbed, 0, false, kIEFormatText},
      {"an XML document typed as text, from a dialog", &xml, 'TEXT', false, kIEFormatXML},
      {"an XML document typed as text, from a command", &xml, 'TEXT', true, kIEFormatText},
      {"an XML document of another type", &xml, 0, false, kIEFormatXML},
      {"an XML document typed XML", &xml, 'QXML', false, kIEFormatXML},
      // Delimited text would take its bytes for records: a damaged document
      // of a format is refused, whatever comes after that format.
      {"a broken XML document is refused, not read as text", &brokenXml, 0, false, -1},
      {"a broken XML document typed XML", &brokenXml, 'QXML', false, -1},
      {"a SYLK document cut before its end line", &cutSylk, 0, false, -1},
      {"a UTF-16 text", &utf16, 'TEXT', true, -1},
      {"a text holding NUL bytes", &nulText, 0, false, -1},
      {"LibreOffice's SYLK, lines ended by line feeds", &lineFeedSylk, 0, false, kIEFormatSYLK},
      {"LibreOffice's DIF, lines ended by line feeds", &lineFeedDif, 'DIFF', false, kIEFormatDIF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IE_Settings settings(c.commandFlag);
    VPtrStream input(c.document->data(), SInt32(c.document->size()));
    ASSERT_EQ(input.DoOpenReading(), 0);
    settings.inputStream = &input;
    const SInt16 result = settings.ChooseReader(SInt32(c.document->size()), c.type);
    // A refusal must leave no format object behind, so that a caller cannot go on with a reader
    // that did not accept the document.
    if (c.chosen < 0) {
      EXPECT_NE(result, 0);
      EXPECT_EQ(settings.formatObject, nullptr);
      // Why, for the report: a code and what was expected.
      EXPECT_NE(settings.refusal.code, 0);
      EXPECT_FALSE(settings.refusal.expected.empty());
    } else {
      EXPECT_EQ(result, 0);
      // Stops the test on null, since the chosen reader is what the checks below describe.
      ASSERT_NE(settings.formatObject, nullptr);
      EXPECT_EQ(settings.format, c.chosen);
      // Only the fixed-length reader goes without a field delimiter.
      EXPECT_EQ(settings.fieldDelimiter[0] == 0, c.chosen == kIEFormatFixedText);
    }
    // The test deletes the reader itself and clears both pointers. The input is declared after the
    // settings and so is destroyed before them; they must not keep its address.
    delete settings.formatObject;
    settings.formatObject = nullptr;
    settings.inputStream = nullptr;
  }
}

TEST_F(ReaderChoiceTest, SwitchingBetweenTheTwoTextFormatsRereadsTheDocument) {
  std::vector<std::string> lines;
  // Lines that would pass the fixed-length probe as well, so the choice of delimited text below
  // comes from the type and the command flag.
  for (int i = 0; i < 110; ++i) lines.push_back("Ann    0003.5");
  const std::string document = CrLines(lines);
  IE_Settings settings(true);
  VPtrStream input(document.data(), SInt32(document.size()));
  ASSERT_EQ(input.DoOpenReading(), 0);
  settings.inputStream = &input;
  ASSERT_EQ(settings.ChooseReader(SInt32(document.size()), 'TEXT'), 0);
  ASSERT_EQ(settings.format, kIEFormatText);
  // Gives the settings a column for the switch to drop; without it the null check on importColumns
  // would prove nothing.
  settings.AddImportColumn(0, reinterpret_cast<const UInt8*>(""), 0, nullptr);
  settings.fieldDelimiter[0] = 0;
  settings.SwitchTextFormat(kIEFormatFixedText);
  EXPECT_EQ(settings.format, kIEFormatFixedText);
  // The format number alone could change while the old reader stayed, so the class of the object
  // is checked too.
  EXPECT_NE(dynamic_cast<FxTEXT_IE*>(settings.formatObject), nullptr);
  EXPECT_EQ(settings.importColumns, nullptr);
  // Any other format is not a text format: nothing changes.
  IE* before = settings.formatObject;
  settings.SwitchTextFormat(kIEFormatDIF);
  // The same address means that the reader was kept, not replaced by another of its class.
  EXPECT_EQ(settings.formatObject, before);
  EXPECT_EQ(settings.format, kIEFormatFixedText);
  delete settings.formatObject;
  settings.formatObject = nullptr;
  settings.inputStream = nullptr;
}

}  // namespace
