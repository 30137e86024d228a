// DIF and SYLK documents exchanged with LibreOffice Calc: the same rows go
// to it as CSV and come back as its DIF and SYLK documents, which our
// readers import; our DIF and SYLK exports go to it and come back as CSV.
// Every conversion is made once for the whole suite, before its tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "importexport/formats/DifIE.h"
#include "importexport/formats/SofficeTestSupport.h"
#include "importexport/formats/SpreadsheetTestSupport.h"
#include "importexport/formats/SylkIE.h"
#include "platform/TestTempFolder.h"

namespace importexport::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Four records of three columns (alpha, real, longint): more records than
// columns, so that a reader that took the counts the wrong way round would
// show it.
const Rows kPeerRows = {{"Ann", "3.5", "7"},
                        {"Bob", "-4.25", "8"},
                        {"Carl Smith", "1000", "0"},
                        {"Dee", "0.125", "123456"}};

std::string LinesToCrLf(const std::string& lf) {
  std::string out;
  for (char c : lf) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Cells compared as the values they stand for: numbers by value.
void ExpectSameRows(const Rows& got, const Rows& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t r = 0; r < want.size(); ++r) {
    ASSERT_EQ(got[r].size(), want[r].size()) << "row " << r;
    EXPECT_EQ(got[r][0], want[r][0]) << "row " << r;
    for (size_t c = 1; c < want[r].size(); ++c)
      EXPECT_DOUBLE_EQ(std::strtod(got[r][c].c_str(), nullptr),
                       std::strtod(want[r][c].c_str(), nullptr))
          << "row " << r << " column " << c << ": " << got[r][c];
  }
}

class SpreadsheetPeer : public SpreadsheetTest {
 protected:
  static void SetUpTestSuite() {
    folder_ = new std::string(platform::test::MakeTempFolder("spreadsheet-peer-"));
    ASSERT_FALSE(folder_->empty());
    std::string csv;
    for (const auto& row : kPeerRows) csv += row[0] + "," + row[1] + "," + row[2] + "\r\n";
    WriteWholeFile(*folder_ + "/peer.csv", csv);
    ASSERT_EQ(InitFramework(nullptr, 0), noErr);
    for (UInt8 platform : {UInt8(1), UInt8(2)}) {
      const std::string ends = platform == 2 ? "crlf" : "cr";
      WriteWholeFile(*folder_ + "/ours-dif-" + ends + ".dif",
                     Export<DIF_IE, kIEFormatDIF>(platform));
      WriteWholeFile(*folder_ + "/ours-slk-" + ends + ".slk",
                     Export<SYLK_IE, kIEFormatSYLK>(platform));
    }
    TermFramework();
    // LibreOffice converts to one format per run.
    statuses_ = new std::vector<int>{ConvertWithSoffice(*folder_, "dif", {"peer.csv"}, true),
                                     ConvertWithSoffice(*folder_, "slk", {"peer.csv"}, true),
                                     ConvertWithSoffice(*folder_, kSofficeCsv,
                                                        {"ours-dif-cr.dif", "ours-dif-crlf.dif",
                                                         "ours-slk-cr.slk", "ours-slk-crlf.slk"},
                                                        false)};
  }
  static void TearDownTestSuite() {
    platform::test::RemoveTempFolder(*folder_);
    delete folder_;
    delete statuses_;
    folder_ = nullptr;
    statuses_ = nullptr;
  }
  void SetUp() override {
    SpreadsheetTest::SetUp();
    for (int status : *statuses_) ASSERT_EQ(status, 0) << ReadWholeFile(*folder_ + "/soffice.log");
  }

  // Our export of kPeerRows.
  template <class Engine, UInt8 kFormat>
  static std::string Export(UInt8 platform) {
    std::vector<std::string> cells[3];
    for (const auto& row : kPeerRows)
      for (int c = 0; c < 3; ++c) cells[c].push_back(row[c]);
    SpreadsheetDocument<Engine, kFormat> doc(
        platform, {new ScriptedColumn(0, cells[0]), new ScriptedColumn(1, cells[1]),
                   new ScriptedColumn(9, cells[2])});
    doc.engine().total = SInt32(kPeerRows.size());
    doc.engine().chunkStart = 0;
    EXPECT_EQ(doc.engine().BeginWrite(), 0);
    for (SInt32 i = 0; i < SInt32(kPeerRows.size()); ++i) EXPECT_EQ(doc.engine().WriteRecord(i), 0);
    EXPECT_EQ(doc.engine().EndWrite(), 0);
    return doc.Written();
  }

  static std::string Peer(const std::string& name) {
    return ReadWholeFile(*folder_ + "/out/" + name);
  }

  // Imports the document: its columns' kinds and the rows read.
  template <class Engine, UInt8 kFormat>
  static Rows Import(const std::string& bytes, std::vector<int>* kinds) {
    SpreadsheetDocument<Engine, kFormat> doc(bytes);
    EXPECT_EQ(doc.engine().BeginRead(), 0);
    (void)doc.engine().ReadStructure();
    *kinds = doc.ImportKinds();
    std::vector<UInt8> made(kinds->begin(), kinds->end());
    auto columns = doc.RecordInto(made);
    return doc.ReadAll(columns);
  }

  static std::string* folder_;
  static std::vector<int>* statuses_;
};

std::string* SpreadsheetPeer::folder_ = nullptr;
std::vector<int>* SpreadsheetPeer::statuses_ = nullptr;

TEST_F(SpreadsheetPeer, ItsLineFeedEndedDocumentsReadValueForValue) {
  // LibreOffice ends the lines of both documents with a line feed alone:
  // the readers take each line feed for a line end, and read the same
  // values as from the documents with CR LF line ends.
  const std::string dif = Peer("peer.dif");
  const std::string slk = Peer("peer.slk");
  ASSERT_FALSE(dif.empty());
  ASSERT_FALSE(slk.empty());
  EXPECT_EQ(dif.find('\r'), std::string::npos) << "soffice now writes carriage returns";
  EXPECT_EQ(slk.find('\r'), std::string::npos) << "soffice now writes carriage returns";
  std::vector<int> kinds;
  ExpectSameRows(Import<DIF_IE, kIEFormatDIF>(dif, &kinds), kPeerRows);
  EXPECT_EQ(kinds, (std::vector<int>{0, 1, 1}));
  ExpectSameRows(Import<SYLK_IE, kIEFormatSYLK>(slk, &kinds), kPeerRows);
}

TEST_F(SpreadsheetPeer, ItsDifReadsValueForValueWithWindowsLineEnds) {
  // The same document with CR LF line ends, as a spreadsheet on Windows
  // writes it. It puts the column count in VECTORS: the reader sees that
  // from the first record and takes the counts the other way round.
  std::vector<int> kinds;
  const Rows rows = Import<DIF_IE, kIEFormatDIF>(LinesToCrLf(Peer("peer.dif")), &kinds);
  EXPECT_EQ(kinds, (std::vector<int>{0, 1, 1}));
  ExpectSameRows(rows, kPeerRows);
}

TEST_F(SpreadsheetPeer, ItsSylkReadsValueForValueWithWindowsLineEnds) {
  std::vector<int> kinds;
  const Rows rows = Import<SYLK_IE, kIEFormatSYLK>(LinesToCrLf(Peer("peer.slk")), &kinds);
  ASSERT_EQ(kinds.size(), 3u);
  EXPECT_EQ(kinds[1], 1);
  EXPECT_EQ(kinds[2], 1);
  ExpectSameRows(rows, kPeerRows);
}

TEST_F(SpreadsheetPeer, ReadsOurDocumentsCellForCell) {
  // Our DIF keeps the record count in VECTORS; the peer places the cells by
  // BOT and EOD and reads it all the same, with either line end.
  for (const char* name :
       {"ours-dif-cr.csv", "ours-dif-crlf.csv", "ours-slk-cr.csv", "ours-slk-crlf.csv"}) {
    SCOPED_TRACE(name);
    ExpectSameRows(ParseCsv(Peer(name)), kPeerRows);
  }
}

}  // namespace
}  // namespace importexport::test
