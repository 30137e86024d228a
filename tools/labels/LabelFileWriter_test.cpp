/*
 * Checks the label writer's files in two ways: byte by byte against the layout of the format, and
 * by loading them with the program's own reader and looking at the document that comes out. The
 * fixture gives each test a reset print job and a new label document. The reader fills the current
 * document, so a load has to come after NewLabelDocument and before the checks that read the
 * document.
 */
#include "tools/labels/LabelFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/system/PrintRecords.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "reports/printing/LabelDocuments.h"
#include "reports/printing/PrintJob.h"

namespace tools::labels {
namespace {

class LabelFileWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reports::ResetPrintJob();
    ASSERT_TRUE(reports::NewLabelDocument());
  }
  void TearDown() override {
    reports::DisposeLabelDocument();
    ResetPrintingSessionForTests();
  }
  // The reader takes a handle, so the bytes are copied into one of exactly their size. It is
  // disposed before returning, so the tests afterwards look only at the document. The result is
  // the reader's own.
  static SInt32 Load(const std::vector<UInt8>& bytes) {
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    const SInt32 result = reports::LoadLabelDocumentFromHandle(h);
    DisposeHandle(h);
    return result;
  }
};

LabelFileLayout Layout(SInt16 version) {
  // firstLabel, columnsFirst and labelMethod differ from the defaults of LabelFileLayout, so a
  // value lost in writing or reading shows up in the checks.
  LabelFileLayout l;
  l.version = version;
  l.rows = 7;
  l.columns = 3;
  l.firstLabel = 4;
  l.columnsFirst = true;
  l.labelMethod = "Per label";
  return l;
}

std::vector<LabelFileElement> AddressElements() {
  LabelFileElement text;
  text.text = "Customer";
  text.bounds = Rect{4, 4, 20, 120};
  LabelFileElement block;
  block.kind = 7;
  block.bounds = Rect{24, 4, 60, 180};
  block.references = {{1, 1}, {1, -3}};
  LabelFileElement box;
  box.kind = 2;
  box.bounds = Rect{0, 0, 100, 190};
  box.frameThickness = 1;
  return {text, block, box};
}

TEST_F(LabelFileWriterTest, AFileBeginsWithItsDescriptionAsTheFormatGivesIt) {
  const std::vector<UInt8> file = WriteLabelIffFile(Layout(65), {});
  // FORM, size, ETIQ, Desc of 4 bytes: version 65, no elements, then Bloc of 490.
  const std::vector<UInt8> head = {'F', 'O', 'R', 'M', 0,   0,   0x02, 0x02, 'E',  'T', 'I',
                                   'Q', 'D', 'e', 's', 'c', 0,   0,    0,    4,    0,   65,
                                   0,   0,   'B', 'l', 'o', 'c', 0,    0,    0x01, 0xEA};
  ASSERT_GE(file.size(), head.size());
  EXPECT_EQ(std::vector<UInt8>(file.begin(), file.begin() + SInt32(head.size())), head);
  // FORM and its size take 8 bytes, ETIQ 4, Desc 8 + 4 and Bloc 8 + 490, in all 522. The FORM size
  // leaves out its own first 8 bytes: 514, which is the 0x0202 in the head above.
  EXPECT_EQ(file.size(), 8u + 4 + 12 + 8 + 490);
  const std::vector<UInt8> other = WriteLabelIffFile(Layout(65), {}, true);
  EXPECT_EQ(std::string(other.begin(), other.begin() + 4), "MROF");
  EXPECT_EQ(other[20], 65);  // the version, least significant byte first
  EXPECT_EQ(other[21], 0);
}

TEST_F(LabelFileWriterTest, WrittenFilesReadBackAlikeInEveryVersionAndOrder) {
  struct Case {
    SInt16 version;
    bool other;
  } cases[] = {{65, false}, {65, true}, {67, false}, {67, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + (c.other ? " other order" : ""));
    // A new document for each case, so that elements loaded by the case before cannot satisfy the
    // checks.
    ASSERT_TRUE(reports::NewLabelDocument());
    const std::vector<UInt8> file =
        WriteLabelIffFile(Layout(c.version), AddressElements(), c.other);
    ASSERT_EQ(Load(file), SInt32(file.size()));
    const reports::LabelDocument* d = reports::CurrentLabelDocument();
    EXPECT_EQ(d->firstLabel, 4);
    EXPECT_EQ(d->columnsFirst, 1);
    // The method name is stored with its length first: "Per label" has 9 characters.
    EXPECT_EQ(d->labelMethod[0], 9);
    ASSERT_EQ(d->elementCount, 3);
    const reports::LabelElement& text = *reports::LabelDocumentElement(1);
    const reports::LabelElement& block = *reports::LabelDocumentElement(2);
    const reports::LabelElement& box = *reports::LabelDocumentElement(3);
    EXPECT_EQ(std::string(*text.text, std::size_t(text.textLength)), "Customer");
    EXPECT_EQ(text.bounds.left, 4);
    EXPECT_EQ(text.bounds.top, 4);
    ASSERT_EQ(block.referenceCount, 2);
    const SInt16* refs = reinterpret_cast<const SInt16*>(*block.references);
    // References lie flat as table, field, table, field, so index 3 is the field of the second
    // pair. Its minus sign marks a new line and has to survive both byte orders.
    EXPECT_EQ(refs[3], -3);
    EXPECT_EQ(box.kind, reports::kLabelRectangle);
    EXPECT_EQ(box.bounds.right, 190);
    EXPECT_EQ(box.frameThickness, 1);
  }
}

TEST_F(LabelFileWriterTest, SettingsRecordsOfBothSizesConvert) {
  LabelSettingsContent content;
  content.lines = {{{1, 1}, {1, 2}}, {{1, 3}}};
  content.fontNumber = 3;
  content.copies = 2;
  const std::vector<UInt8> whole = WriteLabelSettingsFile(content);
  const std::vector<UInt8> older = WriteLabelSettingsFile(content, true);
  ASSERT_EQ(whole.size(), reports::kLabelSettingsSize);
  ASSERT_EQ(older.size(), reports::kOlderLabelSettingsSize);
  // The older record is the newer one without its last 8 bytes (986 - 978).
  EXPECT_EQ(std::vector<UInt8>(whole.begin(), whole.begin() + 978), older);
  reports::LabelSettingsRecord record;
  std::memcpy(record.bytes, whole.data(), whole.size());
  reports::ConvertLabelSettings(record);
  EXPECT_EQ(reports::CurrentLabelDocument()->elementCount, 2);
  EXPECT_EQ(reports::CurrentLabelDocument()->copies, 2);
  EXPECT_EQ(reports::LabelDocumentElement(1)->fontNumber, 3);
}

}  // namespace
}  // namespace tools::labels
