// A document's output goes into its file and comes back as the output the
// program makes of the stored kind, with its settings.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/VFile.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Files.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/QROutput.h"
#include "reports/quickreport/ui/QROutput.h"
#include "shell/ApplicationTestFiles.h"

namespace quickreport {
namespace {

// The text is read as Mac Roman, one character per byte, so plain ASCII names and paths come
// through unchanged.
VText MacText(const std::string& text) {
  VText out;
  out.FromCString(text.c_str(), kCharSetMacRoman);
  return out;
}

class QRDocumentOutputsTest : public language::test::ProcessLanguageFixture {
 protected:
  // The table has to be open before a test inserts a column that refers to [Customers]Name, and
  // Append's answer of 1 is the table number the documents are constructed with. The makeOutput
  // hook lets a loaded document turn its stored kind back into an output object.
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
    auto table = std::make_unique<TableStructure>();
    table->AddField("Name", kFieldAlpha);
    ASSERT_EQ(OpenTableStructures().Append(std::move(table), "Customers"), 1);
    CurrentQROutputHooks().makeOutput = MakeQuickReportOutput;
  }
  // The hooks and the open structures outlive the fixture, so both are put back to empty here;
  // otherwise the next test in the process would inherit them.
  void TearDown() override {
    CurrentQROutputHooks() = QROutputHooks{};
    OpenTableStructures().Clear();
    ProcessLanguageFixture::TearDown();
  }
  // VFile and LoadFile are given colon-separated Mac paths, while the scratch folder answers POSIX
  // ones.
  std::string Colon(const std::string& name) const {
    return platform::ColonPathFromPosix(folder_.Path(name));
  }

  shell::test::ScratchFolder folder_;
};

TEST_F(QRDocumentOutputsTest, TheOutputsKindAndSettingsTravelWithTheDocumentFile) {
  struct Case {
    const char* what;
    SInt32 kind;
  } cases[] = {{"a text file", kQROutputFile}, {"the spreadsheet", kQROutputSpreadsheet}};
  // Both rounds use the same file name, so the second saves over the first round's report and must
  // read back its own kind.
  for (const Case& c : cases) {
    CQR_Document written(nullptr, 1);
    written.InsertColumn(0, MacText("[Customers]Name"));
    written.SetOutput(MakeQuickReportOutput(&written, c.kind));
    ASSERT_NE(written.output, nullptr) << c.what;
    // The cast holds only for the file kind; the spreadsheet output has no delimiters checked
    // here.
    if (c.kind == kQROutputFile)
      static_cast<CQR_FileOutput*>(written.output.get())->SetDelimiters(';', 10);
    written.documentFile = std::make_unique<VFile>(Colon("Report.q7qr"));
    written.SaveFile();
    // A cleared modified count is taken as the sign that the save went through, before anything is
    // read back.
    ASSERT_EQ(written.modified, 0) << c.what;

    // A second document, starting without columns or output, shows that what is checked below came
    // from the file and not from memory.
    CQR_Document read(nullptr, 1);
    read.LoadFile(MacText(Colon("Report.q7qr")));
    ASSERT_EQ(read.Count(), 1) << c.what;
    ASSERT_NE(read.output, nullptr) << c.what;
    EXPECT_EQ(read.output->GetKind(), c.kind) << c.what;
    // The output must point back at the document that loaded it, not at the one that was saved.
    EXPECT_EQ(read.output->document, &read) << c.what;
    if (c.kind == kQROutputFile) {
      auto* file = static_cast<CQR_FileOutput*>(read.output.get());
      EXPECT_EQ(file->GetFieldDelimiter(), ';');
      EXPECT_EQ(file->GetRecordDelimiter(), 10);
    }
  }
}

}  // namespace
}  // namespace quickreport
