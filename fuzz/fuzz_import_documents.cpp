// Documents anyone could hand to an import (a mail, a spreadsheet's
// output, a damaged file), imported into a table of every field kind over
// the real engine: the first byte chooses the reader (its two low bits, plus
// 4 with bit 4 set, give the format: 0 delimited text, 1 fixed-length text,
// 2 DIF, 3 SYLK, 4 DBF, 5 the exchange format, 6 XML), bit 2 whether the document has a title line
// and bit 3 whether an XML document is validated; the rest is the document.
//
// A reader either refuses the document at its probe, and nothing is
// imported, or reads its columns and records: every record it reads is
// created, the table's selection then holds exactly the new records, and
// there are never more records than bytes. The new records are deleted
// again after each input, so the table stays small over a long run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/index/selection/Selection.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/VPtrStream.h"
#include "importexport/IE.h"
#include "importexport/IE_Field.h"
#include "importexport/IE_Formats.h"
#include "importexport/IE_Settings.h"
#include "importexport/formats/ImportExportFormats.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/core/RecordDeletion.h"
#include "server/services/xml/XmlLibrary.h"
#include "shell/ErrorReporting.h"
#include "shell/Progress.h"
#include "shell/Scheduler.h"

namespace {

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz_import_documents: %s\n", what);
  std::abort();
}

class ImportFuzzProcess : public language::commands::test::EngineCommandFixture {
 public:
  void TestBody() override {}
  void Start() {
    // The engine's tables read the byte-order templates of the source tree
    // and the application's resources (the boolean words among them).
    setenv("Q7_SOURCE_DIR", Q7_SOURCE_DIR, 0);
    setenv("Q7_RESOURCE_FILE", Q7_BINARY_DIR "/resources/Q7Server.rsrc", 0);
    SetUp();
    // Strings, streams and the bulk path's arrays need the framework.
    framework::ResetForTests();
    FakeHost::Instance().Reset();
    Check(InitFramework(&FakeHost::Callback, 0) == noErr, "the framework starts");
    // Nothing else runs here: the loops' yields need not wait for a turn.
    shell::Scheduler().noSliceYield = true;
    for (int b = 0; b < 256; ++b) process_.inputMap[b] = process_.outputMap[b] = UInt8(b);
    table_ = AppendTestTable(recordtest::EveryTypeTable(0), "Every");
    // The program starts the XML library once, before any import.
    server::xml::InitXmlLibraries();
    InstallImportExportFormats();
  }

  void Feed(const uint8_t* data, size_t size) {
    // Each input stands for a method of its own: an error a refused import
    // left pending for the last one would stop this one's clean-up delete.
    shell::LanguageErrorCode() = 0;
    const UInt8 mode = size > 0 ? data[0] : 0;
    const std::string document(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0),
                               size > 0 ? size - 1 : 0);
    const UInt8 format = UInt8((mode & 3) + ((mode & 16) != 0 ? 4 : 0));
    if (FindImportExportFormat(format) == nullptr) return;  // not in this build
    const SInt32 before = CountTableRecords(table_);

    VPtrStream input(document.data(), SInt32(document.size()));
    Check(input.DoOpenReading() == 0, "the document opens");
    IE_Settings settings(true);
    settings.table = table_;
    settings.format = format;
    settings.columnTitles = (mode & 4) ? 1 : 0;
    settings.xmlValidate = (mode & 8) ? 1 : 0;
    if (format == kIEFormatFixedText) settings.fieldDelimiter[0] = 0;
    settings.inputStream = &input;
    IE* reader = MakeImportExportFormat(format, &settings, SInt32(document.size()));
    settings.formatObject = reader;
    SInt32 left = 0;
    SInt32 stopError = 0;
    const SInt16 probe = reader->BeginRead();
    Check(probe == 0 || probe == kIENotThisFormat || probe == kIEEndOfData,
          "a probe answers 0, -1 or -39");
    // Delimited text reads every 8-bit text: only a UTF-16 byte-order mark
    // or a NUL byte among the first 4,096 refuses it.
    const std::string head = document.substr(0, 4096);
    const bool wide = head.find('\0') != std::string::npos ||
                      (head.size() >= 2 && ((UInt8(head[0]) == 0xFF && UInt8(head[1]) == 0xFE) ||
                                            (UInt8(head[0]) == 0xFE && UInt8(head[1]) == 0xFF)));
    Check(format != kIEFormatText || (probe == 0) == !wide,
          "delimited text reads every 8-bit text and refuses UTF-16");
    Check(probe == 0 || reader->refusal.code != 0, "a refusal says why");
    if (probe == 0) {
      input.SetPos(0);
      (void)reader->ReadStructure();
      SInt32 columns = 0;
      for (IE_Field* c = settings.importColumns; c != nullptr; c = c->next) ++columns;
      Check(columns <= 511, "at most 511 columns");
      settings.BindColumnsToAllFields();
      const bool done = reader->RunImport();
      const SInt32 created = CountTableRecords(table_) - before;
      Check(created == SelectionCount(table_), "the selection holds exactly the new records");
      Check(created <= SInt32(document.size()) + 1, "no more records than bytes");
      if (done)
        Check(created == (reader->total < 0 ? -reader->total : reader->total),
              "a finished import created every record it read");
      left = language::DeleteSelection(table_, false);
      stopError = shell::LanguageErrorCode();
    }
    settings.inputStream = nullptr;  // the input is this function's
    if (CountTableRecords(table_) != before)
      std::fprintf(stderr,
                   "fuzz_import_documents: %d records before, %d after; the clean-up's delete left "
                   "%d held by others and raised %d\n",
                   int(before), int(CountTableRecords(table_)), int(left), int(stopError));
    Check(CountTableRecords(table_) == before, "a refused document imports nothing");
  }

 private:
  SInt16 table_ = 0;
};

ImportFuzzProcess* gProcess = nullptr;

ImportFuzzProcess& Process() {
  if (gProcess == nullptr) {
    gProcess = new ImportFuzzProcess;
    gProcess->Start();
  }
  return *gProcess;
}

// A document of each reader that it accepts, with the reader's byte first.
std::vector<uint8_t> SoundDocument() {
  const std::string text =
      std::string(1, char(4)) + "Name\tAmount\tNotes\rAnn\t12.5\tfirst\rBob\t3\tsecond\r";
  return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace

// Xerces-C 3.2 loses the pseudo entity it makes for an external DTD subset
// read under validation, and the content-model nodes of an element
// declaration whose model is cut short (inside the library, a few dozen
// bytes a parse).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:xercesc_3_2::IGXMLScanner::scanDocTypeDecl\n"
         "leak:xercesc_3_2::XMLScanner::scanProlog\n"
         "leak:xercesc_3_2::DTDScanner::scanChildren\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  Process();
  fuzz::SeedCorpus(argc, argv, SoundDocument());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Process().Feed(data, size);
  return 0;
}
