// The XML rows of import_bench: a document of N records (100,000) in the
// export's own shape (a root element, one element a record, one a value),
// five values a record as the text rows have them:
//
// - xml/import/ours/N: the XML reader through the engine into a table of the
//   five kinds, every column bound to its field;
// - xml/import/xerces-sax/N: a bare Xerces-C SAX2 parse of the same bytes
//   with handlers that do nothing.
//
// Target: ours adds at most the library's own time to the bare parse.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/XMLString.hpp>

#include "bench/BenchSupport.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/VFile.h"
#include "importexport/IE.h"
#include "importexport/IE_Formats.h"
#include "importexport/IE_Settings.h"
#include "importexport/formats/ImportExportFormats.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "server/services/xml/XmlLibrary.h"
#include "shell/ProcessContextTable.h"
#include "shell/Scheduler.h"
#include "shell/TaskUser.h"

namespace {

// The content depends only on n, so the two benchmarks, each writing its own copy, parse identical
// bytes. Records and root end in a bare carriage return, and the root shares the record element's
// name, Products.
void WriteXmlDocument(const std::string& path, long n) {
  std::ofstream out(path, std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r<Products>\r";
  char line[400];
  for (long i = 0; i < n; ++i) {
    // Unsigned arithmetic wraps, so each record number gives a repeatable seed. For i = 0, x is
    // 12345: the length is 8 + 25 = 33 and the first letter is 'a' + 21, a v. Lengths run from 8
    // to 39.
    UInt32 x = UInt32(i) * 2654435761u + 12345u;
    std::string name;
    const int length = 8 + int(x % 32);
    for (int k = 0; k < length; ++k) {
      name.push_back(char('a' + x % 26));
      x = x * 1103515245u + 12345u;
    }
    // For i = 40 the values are 41, the name, 480.40, 05/13/2015 and False. The day stops at 28,
    // so each month gets a valid date. With a name of at most 39 letters the line stays well below
    // the buffer's 400 bytes, so the returned length is what was stored.
    const int written =
        std::snprintf(line, sizeof line,
                      "<Products><Id>%ld</Id><Name>%s</Name><Price>%ld.%02ld</Price>"
                      "<Day>%02ld/%02ld/%04ld</Day><Flag>%s</Flag></Products>\r",
                      i + 1, name.c_str(), (i * 37) % 1000, i % 100, 1 + i % 12, 1 + i % 28,
                      2000 + i % 25, i % 3 == 0 ? "True" : "False");
    out.write(line, written);
  }
  out << "</Products>\r";
  // A failed write leaves the stream in its failed state, so this one check after the flush covers
  // the earlier writes too.
  bench::Check(bool(out.flush()), "the XML document");
}

std::unique_ptr<TableStructure> XmlBenchTable() {
  auto t = std::make_unique<TableStructure>();
  t->AddField("Id", kFieldLongint);
  t->AddField("Name", kFieldAlpha);
  // Fields are numbered from 1, so this is Name; 40 characters hold the longest generated name of
  // 39.
  t->Field(2).SetAlphaLength(40);
  t->AddField("Price", kFieldReal);
  t->AddField("Day", kFieldDate);
  t->AddField("Flag", kFieldBoolean);
  return t;
}

// A test fixture driven by hand: the empty TestBody makes the class instantiable, and Start calls
// SetUp itself. Call Start, then Import, then Stop.
class XmlBenchSide : public language::commands::test::EngineCommandFixture {
 public:
  void TestBody() override {}
  void Start() {
    // The shift turns megabytes into bytes.
    engine_.SetCacheBytes(std::size_t(bench::kDefaultCacheMegabytes) << 20);
    SetUp();
    framework::ResetForTests();
    FakeHost::Instance().Reset();
    bench::Check(InitFramework(&FakeHost::Callback, 0) == noErr, "framework");
    server::xml::InitXmlLibraries();
    table_ = AppendTestTable(XmlBenchTable(), "Products");
    ClearImportExportFormats();
    InstallImportExportFormats();
    shell::Scheduler().noSliceYield = 1;
    // Identity maps: byte 65 stays 65 in both directions. The counter is an int because an 8-bit
    // one would never reach 256.
    if (shell::taskuser* process = shell::CurrentProcessRecord())
      for (int b = 0; b < 256; ++b) process->inputMap[b] = process->outputMap[b] = UInt8(b);
  }
  void Stop() {
    // Start set this on the shared scheduler, so it is put back for whatever runs next in the
    // process.
    shell::Scheduler().noSliceYield = 0;
    ClearImportExportFormats();
    framework::ResetForTests();
    StopEngineAndLanguage();
  }
  long Import(const std::string& path) {
    IE_Settings settings(false);
    settings.table = table_;
    bench::Check(settings.OpenImportDocument(new VFile(FSRef{path}, 'QXML')), "open the document");
    bench::Check(settings.format == kIEFormatXML, "the XML reader");
    settings.BindColumnsToAllFields();
    bench::Check(settings.formatObject != nullptr && settings.formatObject->RunImport(), "import");
    settings.CloseDocument();
    // This counts the whole table, not just this import's records, so it equals the document's N
    // only when the table was empty beforehand.
    return CountTableRecords(table_);
  }

 private:
  SInt16 table_ = 0;
};

void XmlOursImport(benchmark::State& state) {
  const long n = long(state.range(0));
  bench::ScratchFolder folder;
  const std::string document = folder.Path() + "/products.xml";
  WriteXmlDocument(document, n);
  XmlBenchSide side;
  side.Start();
  long imported = 0;
  // Setup and teardown stay outside the timed loop; opening the document, binding, importing and
  // the final count are inside it.
  for (auto _ : state) imported = side.Import(document);
  side.Stop();
  if (imported != n) {
    std::fprintf(stderr, "imported %ld of %ld records\n", imported, n);
    state.SkipWithError("not every record was imported");
  }
  state.counters["records/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}

void XmlBareSax(benchmark::State& state) {
  const long n = long(state.range(0));
  bench::ScratchFolder folder;
  const std::string document = folder.Path() + "/products.xml";
  WriteXmlDocument(document, n);
  // Xerces must be initialized before a reader is created; doing it here keeps that cost out of
  // the timing.
  server::xml::InitXmlLibraries();
  for (auto _ : state) {
    std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
    xercesc::DefaultHandler handler;
    reader->setContentHandler(&handler);
    reader->setErrorHandler(&handler);
    // transcode allocates the string, which the caller must release; the inner scope ends the
    // input source before that happens.
    XMLCh* path = xercesc::XMLString::transcode(document.c_str());
    {
      xercesc::LocalFileInputSource source(path);
      reader->parse(source);
    }
    xercesc::XMLString::release(&path);
  }
  state.counters["records/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}

}  // namespace

// One iteration matters for our side, whose table is filled only once per run and checked against
// N. Both cases report wall time, so their rows compare directly.
void RegisterXmlBenchmarks() {
  const long n = 100000L;
  benchmark::RegisterBenchmark("xml/import/ours", XmlOursImport)
      ->Arg(n)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("xml/import/xerces-sax", XmlBareSax)
      ->Arg(n)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}
