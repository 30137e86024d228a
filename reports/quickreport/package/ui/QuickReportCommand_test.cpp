// QUICK REPORT's stored documents: which names and files fill the report
// document record (and which give nothing, silently or with a message), and
// that every record given to the run is released whether a report ran or
// not.
#include "reports/quickreport/package/ui/QuickReportCommand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/VSystem.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"
#include "reports/quickreport/package/ui/QRAreaRegistry.h"
#include "reports/quickreport/ui/QRUiTestSupport.h"

namespace quickreport {
namespace {

class CommandLanguageAndFramework : public language::test::ProcessLanguageFixture {
 protected:
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  }
};

class QuickReportCommandTest : public test::QRScreenTestOn<CommandLanguageAndFramework> {
 protected:
  void SetUp() override {
    QRScreenTestOn::SetUp();
    auto table = std::make_unique<TableStructure>();
    table->AddField("Name", kFieldAlpha);
    ASSERT_EQ(OpenTableStructures().Append(std::move(table), "T"), 1);
    folder_ = platform::test::MakeTempFolder("q7qrcmd.");
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override {
    ResetQuickReportAreas();
    OpenTableStructures().Clear();
    platform::test::RemoveTempFolder(folder_);
    QRScreenTestOn::TearDown();
  }

  // A file of the folder with the bytes, typed `type` unless 0; its name as
  // a method gives it (a full colon path).
  std::string File(const std::string& name, const std::string& bytes, OSType type = 0) {
    const std::string posix = folder_ + "/" + name;
    std::ofstream(posix, std::ios::binary) << bytes;
    const std::string colon = platform::ColonPathFromPosix(posix);
    if (type != 0) {
      FSRef ref;
      EXPECT_EQ(FSMakeRefFromColonPath(colon, &ref), noErr);
      EXPECT_EQ(FSSetFinderInfo(ref, type, 'Q7SV', 0), noErr);
    }
    return colon;
  }
  static void P(const std::string& s, Str255 out) {
    out[0] = UInt8(s.size());
    std::memcpy(out + 1, s.data(), s.size());
  }

  std::string folder_;
};

// The record's marker and file handle for each kind of name: only a
// readable document file fills it; the older type answers true with
// nothing read; no name, the byte-1 name and a missing file answer false.
TEST_F(QuickReportCommandTest, NamesAndFilesFillTheRecordOrNot) {
  const std::string document = File("stored.q7qr", "the document's bytes");
  const std::string older = File("older", "old report", kOlderReportFileType);
  const struct {
    const char* what;
    std::string name;
    bool answer;
    bool marked;
  } cases[] = {
      {"a document file", document, true, true},
      {"a file of the older type", older, true, false},
      {"no name", "", false, false},
      {"five characters from byte 1", std::string("\x01") + "abcd", false, false},
      {"a missing file", platform::ColonPathFromPosix(folder_ + "/none.q7qr"), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Handle record = NewHandleClear(kReportDocumentRecordSize + 8);
    ASSERT_NE(record, nullptr);
    Str255 name;
    P(c.name, name);
    EXPECT_EQ(OpenReportDocumentFile(name, record), c.answer);
    EXPECT_EQ(std::memcmp(*record, "FAKE", 4) == 0, c.marked);
    Handle bytes = nullptr;
    std::memcpy(&bytes, *record + kReportDocumentHandleOffset, sizeof(bytes));
    if (c.marked) {
      ASSERT_NE(bytes, nullptr);
      EXPECT_EQ(std::string(*bytes, size_t(GetHandleSize(bytes))), "the document's bytes");
      DisposeHandle(bytes);
    } else {
      EXPECT_EQ(bytes, nullptr);
    }
    DisposeHandle(record);
  }
}

// The run releases the record and its file handle in every case: a record
// without the marker runs nothing, a damaged document makes an area that
// runs nothing and goes; the caller's handle becomes null.
TEST_F(QuickReportCommandTest, TheRunReleasesEveryRecord) {
  Handle unmarked = NewHandleClear(kReportDocumentRecordSize + 8);
  EXPECT_FALSE(RunReportDocumentRecord(1, &unmarked));
  EXPECT_EQ(unmarked, nullptr);

  Str255 name;
  P(File("damaged.q7qr", "not a report document"), name);
  Handle record = nullptr;
  ASSERT_TRUE(LoadReportDocumentRecord(name, 1, &record));
  ASSERT_NE(record, nullptr);
  // The record and the file's bytes; an area made and deleted first, so
  // that what areas keep for the program is there before counting.
  (void)DeleteQuickReportArea(NewOffscreenQuickReportArea(1));
  const SInt32 handles = platform::sim::LiveHandleCount() - 2;
  EXPECT_FALSE(RunReportDocumentRecord(1, &record)) << "a damaged document runs nothing";
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(CountQuickReportAreas(), 0) << "the area made for it is gone";
  EXPECT_EQ(platform::sim::LiveHandleCount(), handles);

  P(platform::ColonPathFromPosix(folder_ + "/none.q7qr"), name);
  EXPECT_FALSE(LoadReportDocumentRecord(name, 1, &record));
  EXPECT_EQ(record, nullptr) << "no record for a missing file";
}

// Whichever request for memory fails along the way (the record first),
// what was loaded is released by the run and nothing is left behind.
TEST_F(QuickReportCommandTest, NoMemoryLeavesNothingBehind) {
  Str255 name;
  P(File("stored.q7qr", "the document's bytes"), name);
  // A first load and run, so that what the program keeps (the DOCUMENT
  // variable, the file-type table, an area's shared pieces) is there
  // before counting.
  Handle record = nullptr;
  ASSERT_TRUE(LoadReportDocumentRecord(name, 1, &record));
  (void)RunReportDocumentRecord(1, &record);
  const SInt32 handles = platform::sim::LiveHandleCount();
  for (SInt32 failing = 1; failing <= 6; ++failing) {
    SCOPED_TRACE(failing);
    platform::sim::FailAllocationAfter(failing);
    const bool loaded = LoadReportDocumentRecord(name, 1, &record);
    platform::sim::FailAllocationAfter(0);
    if (failing == 1) {
      EXPECT_FALSE(loaded) << "no record, nothing loaded";
    }
    EXPECT_EQ(loaded, record != nullptr);
    (void)RunReportDocumentRecord(1, &record);
    EXPECT_EQ(record, nullptr);
  }
  // A last whole run puts back what a failed request left out of the
  // program's own state (the DOCUMENT variable's text); nothing more is
  // alive than after the first.
  ASSERT_TRUE(LoadReportDocumentRecord(name, 1, &record));
  (void)RunReportDocumentRecord(1, &record);
  EXPECT_EQ(platform::sim::LiveHandleCount(), handles);
}

}  // namespace
}  // namespace quickreport
