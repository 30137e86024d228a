// DIF and SYLK through the engine's runs over the real engine: records of a
// table of every field kind exported to a document by RunExport, the
// document imported back by RunImport into new records, and the values of
// the new records compared with the old ones, field by field.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/VFile.h"
#include "framework/system/VPtrStream.h"
#include "importexport/FrameworkCommandFixture.h"
#include "importexport/IE_Field.h"
#include "importexport/IE_Item.h"
#include "importexport/IE_Settings.h"
#include "importexport/formats/DifIE.h"
#include "importexport/formats/SylkIE.h"
#include "importexport/formats/XmlIE.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/core/RecordDeletion.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"
#include "server/services/xml/ProcessXmlState.h"
#include "server/services/xml/XmlLibrary.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessTable.h"
#include "shell/Scheduler.h"

namespace {

using namespace recordtest;

// The fields that travel: alpha, real, text, date, boolean, integer,
// longint.
const std::vector<SInt16> kTravelling = {kAlpha, kReal, kText, kDate, kBoolean, kInteger, kLongint};

// Sends records of a real table out to a document and back in, and compares the field values as
// texts. StoreRecords fills the table, SelectedValues reads the selection, Export writes that
// selection to folder_/out and returns its bytes, and Import turns such bytes into new records.
// The selection is the state these steps share: Export takes what is selected, and an import
// leaves its new records selected for the next reading or export. Columns are matched by position,
// so both directions follow the order of kTravelling.
class SpreadsheetEngineTest : public ie_test::RunningEngineFixture {
 protected:
  void SetUp() override {
    RunningEngineFixture::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be asked
    // for here before a table is added to an engine that may not be running.
    if (HasFatalFailure()) return;
    table_ = AppendTestTable(EveryTypeTable(0), "Every");
    folder_ = platform::test::MakeTempFolder("spreadsheet-engine-");
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the folder first, then the engine.
    platform::test::RemoveTempFolder(folder_);
    RunningEngineFixture::TearDown();
  }

  // Record k: Name "n<k> é", Amount k + 0.25, Notes of 300 + k characters,
  // Born 1 + k March 2021, Active k odd, Small k - 2, Count 1000 * k.
  void StoreRecords(SInt32 n) {
    const TableStructure& s = *OpenTableStructures().Structure(table_);
    for (SInt32 k = 0; k < n; ++k) {
      // Makes a new record current; the record buffer fetched from the table state on the next
      // line is the one that SaveNewRecord stores at the end of the pass.
      ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
      RecordBuffer& record = *GetTableState(table_)->record;
      FieldValue v;
      // The byte 0x8E lies outside ASCII, so the name comes back equal only if import undoes
      // whatever export does to it for the platform.
      const std::string name = "n" + std::to_string(k) + " \x8E";
      // An alpha value is a length byte followed by its characters: "n0 \x8E" has length 4.
      v.alpha[0] = UInt8(name.size());
      std::memcpy(v.alpha + 1, name.data(), name.size());
      ASSERT_EQ(SetRecordFieldValue(s, record, kAlpha, v), noErr);
      // The value is emptied between fields so that nothing set for one field goes along with the
      // next.
      v = FieldValue{};
      // A quarter has an exact binary form, so the real can be compared as text without a rounding
      // difference.
      v.real = k + 0.25;
      ASSERT_EQ(SetRecordFieldValue(s, record, kReal, v), noErr);
      // At 300 characters and more, the note is longer than a length byte can count, which sets it
      // apart from the alpha field.
      const std::string note(size_t(300 + k), char('a' + k));
      v = FieldValue{};
      v.handle = NewHandle(SInt32(note.size()));
      std::memcpy(*v.handle, note.data(), note.size());
      v.size = SInt16(note.size());
      ASSERT_EQ(SetRecordFieldValue(s, record, kText, v), noErr);
      // The handle was made here and is disposed of here, after the field has been set; the reset
      // that follows keeps the dead handle out of the later calls.
      DisposeHandle(v.handle);
      v = FieldValue{};
      // The day follows k, so n must stay at 31 or less for the dates to exist. Three records give
      // 1, 2 and 3 March.
      v.day = SInt16(1 + k);
      v.month = 3;
      v.year = 2021;
      ASSERT_EQ(SetRecordFieldValue(s, record, kDate, v), noErr);
      v = FieldValue{};
      v.word = SInt16(k % 2);
      ASSERT_EQ(SetRecordFieldValue(s, record, kBoolean, v), noErr);
      v = FieldValue{};
      // Three records give -2, -1 and 0, so the sign and the zero are tried as well.
      v.word = SInt16(k - 2);
      ASSERT_EQ(SetRecordFieldValue(s, record, kInteger, v), noErr);
      v = FieldValue{};
      v.longValue = 1000 * k;
      ASSERT_EQ(SetRecordFieldValue(s, record, kLongint, v), noErr);
      ASSERT_EQ(SaveNewRecord(table_), noErr);
    }
    UnloadCurrentRecord(table_);
  }

  // The travelling fields of the selected records, as comparable texts.
  std::vector<std::vector<std::string>> SelectedValues() {
    std::vector<std::vector<std::string>> rows;
    const TableStructure& s = *OpenTableStructures().Structure(table_);
    for (SInt32 record : engine_.Selected(table_)) {
      RecordBuffer* buffer = nullptr;
      EXPECT_EQ(ReadRecordIntoBuffer(s, &buffer, record, table_, false, false), noErr);
      // A record that could not be read is left out, and the row count checked by the caller then
      // falls short.
      if (buffer == nullptr) continue;
      std::vector<std::string> row;
      for (SInt16 field : kTravelling) {
        FieldValue v;
        EXPECT_EQ(GetRecordFieldValue(s, *buffer, field, &v), noErr);
        switch (field) {
          case kAlpha: row.emplace_back(reinterpret_cast<char*>(v.alpha + 1), v.alpha[0]); break;
          case kReal: row.push_back(std::to_string(v.real)); break;
          case kText:
            // A null handle counts as an empty text, the same as a text of size 0.
            row.push_back(v.handle != nullptr ? std::string(*v.handle, size_t(v.size)) : "");
            break;
          // Month and day go without leading zeros (2021-3-1). That is enough here, since both
          // sides of a comparison are built by this method.
          case kDate:
            row.push_back(std::to_string(v.year) + "-" + std::to_string(v.month) + "-" +
                          std::to_string(v.day));
            break;
          case kBoolean:
          case kInteger: row.push_back(std::to_string(v.word)); break;
          // Of the fields in kTravelling, kLongint is the one that gets here; a field of another
          // kind added to the list needs its own case.
          default: row.push_back(std::to_string(v.longValue)); break;
        }
      }
      rows.push_back(row);
      // The buffer was made for this record by the read above and is released before the next one.
      DisposeRecordBuffer(buffer);
    }
    return rows;
  }

  // Exports the selection with an engine of the format; the document.
  template <class Engine>
  std::string Export(UInt8 format, UInt8 platform,
                     const std::function<void(IE_Settings&)>& adjust = {}, bool done = true) {
    IE_Settings settings(true);
    settings.table = table_;
    settings.format = format;
    settings.platform = platform;
    // The settings take the document's path in colon form behind a length byte, so it can have at
    // most 255 bytes.
    const std::string colon = platform::ColonPathFromPosix(folder_ + "/out");
    settings.documentPath[0] = UInt8(colon.size());
    std::memcpy(settings.documentPath + 1, colon.data(), colon.size());
    // The caller's changes come before the engine is made, so the engine meets the settings in
    // their final form.
    if (adjust) adjust(settings);
    auto* engine = new Engine(&settings, 0);
    settings.formatObject = engine;
    // One column for each travelling field, in list order; Import binds the document's columns
    // back by that order.
    for (SInt16 field : kTravelling)
      settings.AddExportColumn(new IE_CritField(new IE_Item(table_, field), engine));
    EXPECT_EQ(engine->RunExport(), done);
    // If the run leaves the document open, it is closed and deleted here, before the file is read
    // back.
    if (settings.documentFile != nullptr) {
      settings.documentFile->Close(false);
      delete settings.documentFile;
      settings.documentFile = nullptr;
    }
    // A file that cannot be opened gives an empty string, which the round trip test refuses before
    // importing.
    std::ifstream in(folder_ + "/out", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Imports the document into new records, the columns bound to the
  // travelling fields in order.
  template <class Engine>
  void Import(UInt8 format, UInt8 platform, const std::string& document) {
    std::vector<char> bytes(document.begin(), document.end());
    VPtrStream stream(bytes.data(), SInt32(bytes.size()));
    ASSERT_EQ(stream.DoOpenReading(), 0);
    IE_Settings settings(true);
    settings.table = table_;
    settings.format = format;
    settings.platform = platform;
    settings.inputStream = &stream;
    auto* engine = new Engine(&settings, SInt32(bytes.size()));
    settings.formatObject = engine;
    // BeginRead and ReadStructure must come first: the columns bound below are the ones they find
    // in the document.
    ASSERT_EQ(engine->BeginRead(), 0);
    (void)engine->ReadStructure();
    size_t i = 0;
    for (IE_Field* c = settings.importColumns; c != nullptr; c = c->next, ++i) {
      // Stops before kTravelling is indexed past its end when the document gives more than seven
      // columns; the check after the loop catches fewer.
      ASSERT_LT(i, kTravelling.size());
      IE_Item item(table_, kTravelling[i]);
      c->SetItem(&item, false);
    }
    EXPECT_EQ(i, kTravelling.size());
    EXPECT_TRUE(engine->RunImport());
    // The stream is a local of this method, so the settings let go of it before both end.
    settings.inputStream = nullptr;
  }

  SInt16 table_ = 0;
  std::string folder_;
};

TEST_F(SpreadsheetEngineTest, RecordsTravelThroughDifAndSylkOnBothPlatforms) {
  StoreRecords(3);
  language::SelectAllRecords(table_);
  // Taken once, before the first run, so that later runs are compared with the stored records and
  // not with the result of an earlier run.
  const auto original = SelectedValues();
  ASSERT_EQ(original.size(), 3u);
  struct Case {
    const char* name;
    UInt8 format;
    UInt8 platform;
  };
  server::xml::InitXmlLibraries();
  // Records add up over the six runs: 3 at the start, 6 after the first import, 21 after the last.
  // As each import feeds the next export, a value changed in one run also shows in the runs after
  // it.
  for (const Case& c : std::vector<Case>{{"DIF, platform 1", kIEFormatDIF, 1},
                                         {"DIF, platform 2", kIEFormatDIF, 2},
                                         {"SYLK, platform 1", kIEFormatSYLK, 1},
                                         {"SYLK, platform 2", kIEFormatSYLK, 2},
                                         {"XML, platform 1", kIEFormatXML, 1},
                                         {"XML, platform 2", kIEFormatXML, 2}}) {
    // Each run exports the records the one before imported.
    SCOPED_TRACE(c.name);
    const SInt32 before = CountTableRecords(table_);
    // The engine class is a template argument and cannot follow from the format number by itself,
    // so the two are paired here and again for the import.
    const std::string document = c.format == kIEFormatDIF   ? Export<DIF_IE>(c.format, c.platform)
                                 : c.format == kIEFormatXML ? Export<XML_IE>(c.format, c.platform)
                                                            : Export<SYLK_IE>(c.format, c.platform);
    ASSERT_FALSE(document.empty());
    if (c.format == kIEFormatDIF)
      Import<DIF_IE>(c.format, c.platform, document);
    else if (c.format == kIEFormatXML)
      Import<XML_IE>(c.format, c.platform, document);
    else
      Import<SYLK_IE>(c.format, c.platform, document);
    // The import leaves its own records selected.
    EXPECT_EQ(CountTableRecords(table_), before + 3);
    const auto imported = SelectedValues();
    // Three rows must be there before the loops index them.
    ASSERT_EQ(imported.size(), 3u);
    for (size_t r = 0; r < 3; ++r) {
      ASSERT_EQ(imported[r].size(), original[r].size());
      // EXPECT_TRUE with a message of its own prints 40 characters of each value; EXPECT_EQ would
      // print the notes of 300 characters in full.
      for (size_t f = 0; f < original[r].size(); ++f)
        EXPECT_TRUE(imported[r][f] == original[r][f])
            << "record " << r << " field " << kTravelling[f] << ": " << imported[r][f].substr(0, 40)
            << " for " << original[r][f].substr(0, 40);
    }
  }
}

TEST_F(SpreadsheetEngineTest, TheStylesheetIsAppliedToTheWrittenXmlDocument) {
  server::xml::InitXmlLibraries();
  StoreRecords(3);
  language::SelectAllRecords(table_);
  {
    // The stylesheet counts the children of the root element, so three exported records give 3. It
    // leaves out the XML declaration, so the result begins with the count element. The stream is a
    // temporary, closed at the end of the statement, so the file is complete before an export
    // needs it.
    std::ofstream(folder_ + "/count.xsl")
        << "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
           "<xsl:output method='xml' omit-xml-declaration='yes'/>"
           "<xsl:template match='/'><count><xsl:value-of select='count(/*/*)'/></count>"
           "</xsl:template></xsl:stylesheet>";
    // The start tag is not closed, so the file exists but cannot be parsed.
    std::ofstream(folder_ + "/broken.xsl") << "<xsl:stylesheet version='1.0'";
  }
  struct Case {
    const char* name;
    const char* sheet;
    bool insert;  // the instruction is written instead: nothing is applied
    bool done;
    std::string start;
  };
  // Nothing is imported between the cases, so they export the same three records. An empty start
  // means that the document is not looked at: for the broken stylesheet the failed run is the
  // whole result.
  const std::vector<Case> cases = {
      {"applied", "count.xsl", false, true, "<count>3</count>"},
      {"only named in the document", "count.xsl", true, true, "<?xml version=\"1.0\""},
      {"a stylesheet that does not parse fails the run", "broken.xsl", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string sheet = folder_ + "/" + c.sheet;
    const std::string document = Export<XML_IE>(
        kIEFormatXML, 1,
        [&](IE_Settings& settings) {
          settings.xmlReferStylesheet = 1;
          // Applying stays switched on in all three cases, so the second one shows that inserting
          // the instruction takes precedence: the document still begins with its own declaration.
          settings.xmlApplyStylesheet = 1;
          settings.xmlInsertStylesheet = c.insert ? 1 : 0;
          const std::string& path = sheet;
          // This path goes in as a POSIX path, unlike documentPath, but also behind a length byte
          // and so within 255 bytes.
          settings.xmlApplyStylesheetPath[0] = UInt8(path.size());
          std::memcpy(settings.xmlApplyStylesheetPath + 1, path.data(), path.size());
        },
        c.done);
    if (!c.start.empty()) {
      EXPECT_EQ(document.substr(0, c.start.size()), c.start);
    }
  }
  // The transformer is the process's, made on first use; the process ends here.
  server::xml::DisposeProcessXmlState(shell::CurrentProcessRecord());
}

}  // namespace
