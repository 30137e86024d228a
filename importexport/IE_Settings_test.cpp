// The settings of one import or export: their saved form against bytes
// written by hand, read back in both byte orders and from damaged or stale
// streams, the default new-table name, the reader choice by file type, and
// the DOCUMENT and OK variables.
#include "importexport/IE_Settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TestTableAppend.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/VFile.h"
#include "framework/system/VHandleStream.h"
#include "framework/system/VPtrStream.h"
#include "importexport/FrameworkCommandFixture.h"
#include "importexport/IE.h"
#include "importexport/IE_Field.h"
#include "importexport/IE_Formats.h"
#include "importexport/IE_Item.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/core/TextDelimiters.h"
#include "platform/Responder.h"
#include "platform/TestTempFolder.h"
#include "shell/InitApplication.h"

namespace {

using language::test::MakeLongint;

// The saved form as bytes, written by hand in either byte order.
class SavedBytes {
 public:
  explicit SavedBytes(bool little = false) : little_(little) {}
  SavedBytes& U8(UInt8 v) {
    b_.push_back(v);
    return *this;
  }
  SavedBytes& U16(UInt16 v) {
    return little_ ? U8(UInt8(v)).U8(UInt8(v >> 8)) : U8(UInt8(v >> 8)).U8(UInt8(v));
  }
  SavedBytes& U32(UInt32 v) {
    return little_ ? U16(UInt16(v)).U16(UInt16(v >> 16)) : U16(UInt16(v >> 16)).U16(UInt16(v));
  }
  SavedBytes& Four(UInt8 a, UInt8 b = 0) { return U8(a).U8(b).U8(0).U8(0); }
  // A Mac Roman string: length, character set 0, the characters and a zero.
  SavedBytes& Mac(const std::string& s) {
    U32(UInt32(s.size()));
    if (s.empty()) return *this;
    U32(0);
    for (char c : s) U8(UInt8(c));
    return U8(0);
  }
  // A UTF-16 string: length, character set 2, the units and a zero unit.
  SavedBytes& Uni(const std::string& s) {
    U32(UInt32(s.size()));
    if (s.empty()) return *this;
    U32(2);
    for (char c : s) U16(UInt8(c));
    return U16(0);
  }
  const std::vector<UInt8>& bytes() const { return b_; }

 private:
  bool little_;
  std::vector<UInt8> b_;
};

// Items 1 to 16 of the saved form as SettingsTest::Fill sets them.
SavedBytes& Head(SavedBytes& s, UInt16 version, UInt8 order, UInt8 format) {
  s.U32(0xF0010805).U16(version).U8(order);
  s.U16(1).U8(format).U16(3).U16(2).U8(2);
  s.Four(' ').Four('0').Four(' ').Four(',').Four(13, 10).Four(0);
  for (UInt8 flag : {0, 2, 1, 0, 0, 0, 1, 1, 0}) s.U8(flag);
  s.U8(1).U8(1).U8(0);
  s.U32(3).Mac("Title").U8(0).U16(1).Mac("Imported");
  return s;
}

// A field column (table 1, field 2) and a variable column, as saved.
SavedBytes& TwoColumns(SavedBytes& s) {
  s.U16(2);
  s.U16(1).U16(2).U8(9).U16(10).Mac("###").U16(0);
  s.U16(0).U16(0).Mac("vTotal").U8(4).U16(8).Mac("").U16(3);
  return s;
}

std::vector<UInt8> StreamBytes(VHandleStream& stream) {
  Handle h = stream.GetHandle();
  const auto* p = reinterpret_cast<const UInt8*>(*h);
  return std::vector<UInt8>(p, p + GetHandleSize(h));
}

std::string Text(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

void SetText(StringPtr out, const std::string& text) {
  out[0] = UInt8(text.size());
  std::memcpy(out + 1, text.data(), text.size());
}

class SettingsTest : public ie_test::FrameworkCommandFixture {
 protected:
  void SetUp() override {
    FrameworkCommandFixture::SetUp();
    if (HasFatalFailure()) return;
    table_ = AppendTestTable(recordtest::SixFieldTable(0), "People");
    ClearImportExportFormats();
    SetTextDelimiters(9, 13);
  }
  void TearDown() override {
    ClearImportExportFormats();
    platform::sim::EndResponderScript();
    FrameworkCommandFixture::TearDown();
  }

  // The settings every saved-form case starts from.
  static void Fill(IE_Settings& s, UInt8 format) {
    s.table = 1;
    s.format = format;
    s.savedForm = 3;
    s.formIndex = 2;
    s.numberPad[0] = '0';
    s.fieldDelimiter[0] = ',';
    s.recordDelimiter[0] = 13;
    s.recordDelimiter[1] = 10;
    s.platform = 2;
    s.allRecords = 1;
    s.writeTitleText = 1;
    s.columnTitles = 1;
    s.firstLine = 3;
    SetText(s.titleText, "Title");
    s.importMode = 1;
    SetText(s.newTableName, "Imported");
    auto* field = new IE_CritField(new IE_Item(1, 2), nullptr);
    field->kind = 9;
    field->width = 10;
    SetText(field->displayFormat, "###");
    s.AddExportColumn(field);
    Str255 name;
    SetText(name, "vTotal");
    auto* variable = new IE_VarField(new IE_Item(name), nullptr);
    variable->kind = 4;
    variable->width = 8;
    variable->dateFormat = 3;
    s.AddExportColumn(variable);
  }

  static void ExpectFilled(const IE_Settings& s) {
    EXPECT_EQ(s.table, 1);
    EXPECT_EQ(s.savedForm, 3);
    EXPECT_EQ(s.formIndex, 2);
    EXPECT_EQ(s.numberPad[0], '0');
    EXPECT_EQ(s.fieldDelimiter[0], ',');
    EXPECT_EQ(s.recordDelimiter[1], 10);
    EXPECT_EQ(s.platform, 2);
    EXPECT_EQ(s.allRecords, 1);
    EXPECT_EQ(s.columnTitles, 1);
    EXPECT_EQ(s.firstLine, 3);
    EXPECT_EQ(Text(s.titleText), "Title");
    EXPECT_EQ(s.importMode, 1);
    EXPECT_EQ(Text(s.newTableName), "Imported");
    const IE_Field* field = s.exportColumns;
    ASSERT_NE(field, nullptr);
    SInt16 t = 0, f = 0;
    Str255 name = {0};
    field->GetItem(&t, &f, name);
    EXPECT_EQ(t, 1);
    EXPECT_EQ(f, 2);
    EXPECT_EQ(field->kind, 9);
    EXPECT_EQ(field->width, 10);
    EXPECT_EQ(Text(field->displayFormat), "###");
    const IE_Field* variable = field->next;
    ASSERT_NE(variable, nullptr);
    variable->GetItem(&t, &f, name);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(Text(name), "vTotal");
    EXPECT_EQ(variable->kind, 4);
    EXPECT_EQ(variable->dateFormat, 3);
    EXPECT_EQ(variable->next, nullptr);
  }

  // Reads the bytes into fresh settings.
  static bool Read(const std::vector<UInt8>& bytes, IE_Settings* s) {
    VPtrStream stream(bytes.data(), SInt32(bytes.size()));
    stream.DoOpenReading();
    const bool ok = s->ReadFromStream(&stream);
    stream.DoCloseReading();
    return ok;
  }

  SInt16 table_ = 0;
};

TEST_F(SettingsTest, SavedFormIsTheHandWrittenBytesAndReadsBack) {
  struct Case {
    UInt8 format;
    bool xmlBlock;
  };
  for (const Case& c : {Case{0, false}, Case{6, true}}) {
    SCOPED_TRACE(int(c.format));
    IE_Settings settings(true);
    Fill(settings, c.format);
    SetText(settings.xmlInsertStylesheetPath, "sheet.xsl");
    VHandleStream stream(nullptr);
    stream.DoOpenWriting();
    settings.WriteToStream(&stream);
    stream.DoCloseWriting(true);

    SavedBytes want;
    Head(want, 2, 1, c.format).Uni("").U8(c.xmlBlock ? 1 : 0);
    if (c.xmlBlock) {
      // Without xmlApplyStylesheet the insert path is the one saved.
      want.Mac("ISO-8859-1").U8(1).U8(1).U8(0).U8(0).U8(0).Mac("");
      want.U8(0).U8(0).U8(0).Mac("sheet.xsl").U8(0).U8(0).Mac("");
    }
    TwoColumns(want);
    EXPECT_EQ(StreamBytes(stream), want.bytes());

    IE_Settings back(true);
    ASSERT_TRUE(Read(want.bytes(), &back));
    ExpectFilled(back);
    EXPECT_EQ(back.format, c.format);
    EXPECT_EQ(Text(back.xmlInsertStylesheetPath), c.xmlBlock ? "sheet.xsl" : "");
  }
}

TEST_F(SettingsTest, OlderAndSwappedFormsRead) {
  // Version 1 has no XML flag: the columns follow the document path.
  SavedBytes one;
  Head(one, 1, 1, 0).Uni("");
  TwoColumns(one);
  IE_Settings fromOne(true);
  ASSERT_TRUE(Read(one.bytes(), &fromOne));
  ExpectFilled(fromOne);
  EXPECT_EQ(Text(fromOne.xmlEncoding), "ISO-8859-1");

  // Byte-order mark 2: every 16- and 32-bit number and the UTF-16 units lie
  // the other way round.
  SavedBytes swapped(true);
  Head(swapped, 2, 2, 0).Uni("Disk:a.txt").U8(0);
  TwoColumns(swapped);
  IE_Settings fromSwapped(true);
  ASSERT_TRUE(Read(swapped.bytes(), &fromSwapped));
  ExpectFilled(fromSwapped);
  EXPECT_EQ(Text(fromSwapped.documentPath), "Disk:a.txt");
}

TEST_F(SettingsTest, UnknownVersionsAreRefusedWithTheirMessage) {
  for (UInt16 version : {0, 3}) {
    SCOPED_TRACE(version);
    SavedBytes bytes;
    Head(bytes, version, 1, 0).Uni("").U8(0);
    TwoColumns(bytes);
    platform::sim::BeginResponderScript();
    platform::sim::ExpectQuestion(platform::QuestionKind::kAlert, "STR# 441 item 5",
                                  platform::ItemAnswer(1));
    IE_Settings settings(true);
    settings.firstLine = 7;
    EXPECT_FALSE(Read(bytes.bytes(), &settings));
    EXPECT_EQ(platform::sim::PendingQuestions(), 0u);
    EXPECT_TRUE(platform::sim::TakeUnexpectedQuestions().empty());
    // Nothing after the version is read.
    EXPECT_EQ(settings.firstLine, 7);
    EXPECT_EQ(settings.exportColumns, nullptr);
    platform::sim::EndResponderScript();
  }
}

TEST_F(SettingsTest, ACutStreamKeepsWhatWasReadBeforeTheCut) {
  SavedBytes full;
  Head(full, 2, 1, 0).Uni("").U8(0);
  TwoColumns(full);
  // Cut inside the title: everything up to firstLine is read, the rest
  // keeps its defaults.
  std::vector<UInt8> cut = full.bytes();
  const size_t titleStart = 4 + 2 + 1 + 2 + 1 + 2 + 2 + 1 + 24 + 9 + 3 + 4;
  cut.resize(titleStart + 6);
  IE_Settings settings(true);
  EXPECT_FALSE(Read(cut, &settings));
  EXPECT_EQ(settings.firstLine, 3);
  EXPECT_EQ(settings.platform, 2);
  EXPECT_EQ(Text(settings.titleText), "");
  EXPECT_EQ(settings.importMode, 0);
  EXPECT_EQ(settings.exportColumns, nullptr);
}

TEST_F(SettingsTest, DamagedOrStaleSavedFormsNeverReachPastStreamOrStructure) {
  // A table the structure does not have counts as none.
  {
    SavedBytes bytes;
    bytes.U32(0xF0010805).U16(2).U8(1).U16(40);
    IE_Settings settings(true);
    settings.table = 1;
    Read(bytes.bytes(), &settings);
    EXPECT_EQ(settings.table, 0);
  }
  // A title longer than its 255 characters is skipped and the stream stays
  // in step: what follows it is read.
  {
    SavedBytes bytes;
    bytes.U32(0xF0010805).U16(2).U8(1).U16(1).U8(0).U16(0).U16(1).U8(2);
    for (int i = 0; i < 6; ++i) bytes.Four(' ');
    for (int i = 0; i < 12; ++i) bytes.U8(0);
    bytes.U32(1).Mac(std::string(300, 'x')).U8(0).U16(2).Mac("Next").Uni("").U8(0).U16(0);
    IE_Settings settings(true);
    SetText(settings.titleText, "kept");
    EXPECT_TRUE(Read(bytes.bytes(), &settings));
    EXPECT_EQ(Text(settings.titleText), "kept");
    EXPECT_EQ(settings.importMode, 2);
    EXPECT_EQ(Text(settings.newTableName), "Next");
  }
  // A column count the stream cannot hold reads no column.
  {
    SavedBytes bytes;
    Head(bytes, 2, 1, 0).Uni("").U8(0).U16(30000).U16(1).U16(2);
    IE_Settings settings(true);
    EXPECT_FALSE(Read(bytes.bytes(), &settings) && settings.exportColumns != nullptr);
    EXPECT_EQ(settings.exportColumns, nullptr);
  }
  // Columns whose table or field is gone, or that name a field without a
  // table, become unbound columns with their saved kind and width; the
  // column after them is read in step.
  {
    SavedBytes bytes;
    Head(bytes, 2, 1, 0).Uni("").U8(0).U16(4);
    bytes.U16(9).U16(1).U8(1).U16(16).Mac("").U16(0);   // table 9: gone
    bytes.U16(1).U16(40).U8(2).U16(80).Mac("").U16(0);  // field 40: gone
    bytes.U16(0).U16(3).U8(8).U16(10).Mac("").U16(0);   // a field without table
    bytes.U16(1).U16(3).U8(1).U16(16).Mac("#.##").U16(0);
    IE_Settings settings(true);
    ASSERT_TRUE(Read(bytes.bytes(), &settings));
    struct Want {
      SInt16 table, field;
      UInt8 kind;
      SInt16 width;
    };
    const Want wants[] = {{0, 0, 1, 16}, {0, 0, 2, 80}, {0, 0, 8, 10}, {1, 3, 1, 16}};
    const IE_Field* c = settings.exportColumns;
    for (const Want& w : wants) {
      ASSERT_NE(c, nullptr);
      SInt16 t = -1, f = -1;
      Str255 name = {0};
      c->GetItem(&t, &f, name);
      EXPECT_EQ(t, w.table);
      EXPECT_EQ(f, w.field);
      EXPECT_EQ(name[0], 0);
      EXPECT_EQ(c->kind, w.kind);
      EXPECT_EQ(c->width, w.width);
      c = c->next;
    }
    EXPECT_EQ(c, nullptr);
  }
}

TEST_F(SettingsTest, ImportBindingsFillTheDocumentsColumnsThenAppend) {
  IE_Settings settings(true);
  Str255 title;
  SetText(title, "A");
  IE_Field* first = settings.AddImportColumn(0, title, 0, nullptr);
  SavedBytes bytes;
  bytes.U16(3);
  bytes.U16(1).U16(2).U8(9).U16(10).Mac("").U16(0);
  bytes.U16(0).U16(0).Mac("vName").U8(0).U16(20).Mac("").U16(0);
  bytes.U16(1).U16(77).U8(1).U16(16).Mac("").U16(0);  // field 77 is gone
  VPtrStream stream(bytes.bytes().data(), SInt32(bytes.bytes().size()));
  stream.DoOpenReading();
  settings.ReadImportColumns(&stream);
  EXPECT_EQ(stream.GetError(), 0);
  ASSERT_EQ(settings.importColumns, first);
  SInt16 t = 0, f = 0;
  Str255 name = {0};
  first->GetItem(&t, &f, name);
  EXPECT_EQ(f, 2);
  const IE_Field* second = first->next;
  ASSERT_NE(second, nullptr);
  second->GetItem(&t, &f, name);
  EXPECT_EQ(Text(name), "vName");
  EXPECT_EQ(second->width, 20);
  const IE_Field* third = second->next;
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->item == nullptr || !third->item->NamesField(), true);
  EXPECT_EQ(third->next, nullptr);
}

TEST_F(SettingsTest, DefaultsNameTheNextTableAndTakeTheDelimiters) {
  for (int i = 0; i < 4; ++i) AppendTestTable(recordtest::SixFieldTable(0), "More");
  SetTextDelimiters(',', 13);
  IE_Settings settings(false);
  EXPECT_EQ(Text(settings.newTableName), shell::ApplicationStringText(22, 15) + "6");
  EXPECT_FALSE(shell::ApplicationStringText(22, 15).empty());
  EXPECT_EQ(settings.fieldDelimiter[0], ',');
  EXPECT_EQ(settings.recordDelimiter[0], 13);
  EXPECT_EQ(settings.recordDelimiter[1], 0);
  settings.platform = 2;
  settings.ResetDelimiters();
  EXPECT_EQ(settings.recordDelimiter[1], 10);
  settings.format = 1;
  settings.ResetDelimiters();
  EXPECT_EQ(settings.fieldDelimiter[0], 0);
}

// ---- The reader choice, over stand-in readers that record their probes.

struct ProbeScript {
  std::string tried;
  std::vector<UInt8> accepting;
};
ProbeScript& Probes() {
  static ProbeScript script;
  return script;
}

class StandInReader : public IE {
 public:
  StandInReader(IE_Settings* s, SInt32 size, UInt8 code) : IE(s, size), code_(code) {}
  SInt16 BeginRead() override {
    ProbeScript& p = Probes();
    if (!p.tried.empty()) p.tried += ",";
    p.tried += std::to_string(code_);
    if (settings->fieldDelimiter[0] == 0) p.tried += "-";
    for (UInt8 a : p.accepting)
      if (a == code_) return 0;
    return kIENotThisFormat;
  }
  SInt16 ReadStructure() override { return 0; }

 private:
  UInt8 code_;
};

template <UInt8 kCode>
IE* MakeStandIn(IE_Settings* s, SInt32 size) {
  return new StandInReader(s, size, kCode);
}

TEST_F(SettingsTest, ReaderIsChosenByFileTypeThenByProbing) {
  RegisterImportExportFormat({kIEFormatText, MakeStandIn<0>, 70});
  RegisterImportExportFormat({kIEFormatFixedText, MakeStandIn<1>, 60});
  RegisterImportExportFormat({kIEFormatDIF, MakeStandIn<2>, 20});
  RegisterImportExportFormat({kIEFormatSYLK, MakeStandIn<3>, 10});
  struct Case {
    OSType type;
    bool commandFlag;
    std::vector<UInt8> accepting;
    std::string tried;
    int chosen;  // -1: none
  };
  const Case cases[] = {
      // A text document of a command: delimited text without probing, even
      // when it is SYLK.
      {'TEXT', true, {3, 0}, "0", 0},
      {'TEXT', false, {3, 0}, "3", 3},
      {'TEXT', false, {0}, "3,0", 0},
      {'QCSV', false, {0}, "3,0", 0},
      {'DIFF', false, {0}, "2", -1},
      {'DIFF', true, {2}, "2", 2},
      {'SYLK', false, {}, "3", -1},
      // Another type: SYLK, DIF, fixed-length text without field delimiter,
      // then delimited text with its delimiter back.
      {'????', false, {0}, "3,2,1-,0", 0},
      {0, true, {1}, "3,2,1-", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + (c.commandFlag ? " flag" : ""));
    Probes() = ProbeScript{"", c.accepting};
    IE_Settings settings(c.commandFlag);
    const SInt16 result = settings.ChooseReader(100, c.type);
    EXPECT_EQ(Probes().tried, c.tried);
    if (c.chosen < 0) {
      EXPECT_EQ(settings.formatObject, nullptr);
      EXPECT_EQ(result, kIENotThisFormat);
    } else {
      ASSERT_NE(settings.formatObject, nullptr);
      EXPECT_EQ(result, 0);
      EXPECT_EQ(settings.format, c.chosen);
      EXPECT_EQ(settings.formatObject->sourceSize, 100);
      EXPECT_EQ(settings.fieldDelimiter[0], c.chosen == 1 ? 0 : 9);
    }
  }
  // A registered XML reader comes first for a text document opened without
  // a command.
  RegisterImportExportFormat({kIEFormatXML, MakeStandIn<6>, 50});
  Probes() = ProbeScript{"", {0}};
  IE_Settings settings(false);
  settings.ChooseReader(10, 'TEXT');
  EXPECT_EQ(Probes().tried, "6,3,0");
}

TEST_F(SettingsTest, ADocumentNoReaderTakesIsNamedInAMessage) {
  RegisterImportExportFormat({kIEFormatDIF, MakeStandIn<2>, 20});
  const std::string dir = platform::test::MakeTempFolder("q7iesettings.");
  ASSERT_FALSE(dir.empty());
  std::ofstream(dir + "/data.dif") << "not a DIF document\r";
  FSRef ref{dir + "/data.dif"};
  Probes() = ProbeScript{"", {}};
  platform::sim::BeginResponderScript();
  for (int i = 0; i < 2; ++i)
    platform::sim::ExpectQuestion(platform::QuestionKind::kAlert, "STR# 441 item 3",
                                  platform::ItemAnswer(1));
  IE_Settings settings(true);
  EXPECT_FALSE(settings.OpenImportDocument(new VFile(ref, 'DIFF')));
  EXPECT_EQ(platform::sim::PendingQuestions(), 1u);
  EXPECT_EQ(Probes().tried, "2");
  EXPECT_EQ(settings.formatObject, nullptr);
  // The file stays the document.
  EXPECT_NE(settings.documentFile, nullptr);
  EXPECT_NE(Text(settings.documentPath).find("data.dif"), std::string::npos);

  // The same document again: the reader is chosen afresh, with no message
  // this time, and the document is closed.
  Probes() = ProbeScript{"", {}};
  EXPECT_FALSE(settings.OpenImportDocument(new VFile(ref, 'DIFF')));
  EXPECT_EQ(Probes().tried, "2");
  EXPECT_EQ(settings.documentFile, nullptr);
  EXPECT_EQ(settings.inputStream, nullptr);
  EXPECT_EQ(platform::sim::PendingQuestions(), 1u);
  // Opened anew, it is named in the message again and stays the document.
  EXPECT_FALSE(settings.OpenImportDocument(new VFile(ref, 'DIFF')));
  EXPECT_EQ(platform::sim::PendingQuestions(), 0u);
  EXPECT_NE(settings.documentFile, nullptr);

  // A document that does not exist is refused quietly; the previous one stays.
  EXPECT_FALSE(settings.OpenImportDocument(new VFile(FSRef{dir + "/missing.txt"}, 'TEXT')));
  EXPECT_NE(Text(settings.documentPath).find("data.dif"), std::string::npos);
  EXPECT_TRUE(platform::sim::TakeUnexpectedQuestions().empty());
  platform::sim::EndResponderScript();
  std::filesystem::remove_all(dir);
}

TEST_F(SettingsTest, DocumentIsPublishedOnlyWhenTheRunSucceeded) {
  Put("DOCUMENT", language::test::MakeText("before"));
  Put("OK", MakeLongint(5));
  IE_Settings settings(true);
  SetText(settings.documentPath, "Disk:out.txt");
  ProcessOKValue() = 0;
  settings.SetDocumentVariable();
  EXPECT_EQ(language::test::TextOf(Get("DOCUMENT")), "before");
  EXPECT_EQ(Get("OK").longint, 0);
  ProcessOKValue() = 1;
  settings.SetDocumentVariable();
  EXPECT_EQ(language::test::TextOf(Get("DOCUMENT")), "Disk:out.txt");
  EXPECT_EQ(Get("OK").longint, 1);
}

TEST_F(SettingsTest, TheApplicationNamesTheColumnListFont) {
  Str255 name;
  SInt16 size = 0, style = -1;
  GetListFont(name, &size, &style);
  EXPECT_EQ(Text(name), "DejaVu Sans Mono");
  EXPECT_EQ(size, 10);
  EXPECT_EQ(style, 0);
}

}  // namespace
