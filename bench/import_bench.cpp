// Importing a comma-separated document without quotes, against the sqlite3
// shell's .import of the same file in the same run. The document holds N
// records (100,000 and 1,000,000) of five values: a longint, an alpha of up
// to 40 characters, a real, a date and a boolean.
//
// - import/ours/N: the delimited-text reader with the field delimiter set to
//   ',' (the lines end with CR LF, which it finds by itself), into a table
//   of the five kinds,
//   every column bound to its field: the bulk path, a chunk of records per
//   engine call;
// - import/sqlite3/N: the sqlite3 shell run as a child process on a new
//   database (WAL, synchronous=FULL and the cache and checkpoint budget of
//   SqliteBenchSupport.h), ".mode csv" and ".import" into a table of the same
//   five columns; the time is the child's whole run;
// - import/ours-record-by-record/N: ours with a form in use, which takes the
//   record-by-record path;
// - export/ours/N: the imported table written back as delimited text;
// - import-xml/ours/N: the same records as an XML document (one element
//   per record, one per value) through the XML reader, against
// - import-xml/xerces-sax/N: a bare Xerces-C SAX parse of that document
//   that only counts its elements: the library's own share of the import.
//
// Each runs once (the figure is one whole import). Compare the import lines
// of both sides: a time below SQLite's is the target.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

#include "bench/BenchSupport.h"
#include "bench/SqliteBenchSupport.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/VFile.h"
#include "importexport/IE.h"
#include "importexport/IE_Field.h"
#include "importexport/IE_Formats.h"
#include "importexport/IE_Settings.h"
#include "importexport/formats/ImportExportFormats.h"
#include "language/commands/CommandPaths.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/core/TextDelimiters.h"
#include "server/services/xml/XmlLibrary.h"
#include "shell/ProcessContextTable.h"
#include "shell/Scheduler.h"
#include "shell/TaskUser.h"

namespace {

constexpr long kCacheMegabytes = bench::kDefaultCacheMegabytes;

// The five fields, in document order.
std::unique_ptr<TableStructure> FiveFieldTable() {
  auto t = std::make_unique<TableStructure>();
  t->AddField("Id", kFieldLongint);
  t->AddField("Name", kFieldAlpha);
  t->Field(2).SetAlphaLength(40);
  t->AddField("Price", kFieldReal);
  t->AddField("Day", kFieldDate);
  t->AddField("Flag", kFieldBoolean);
  return t;
}

// Writes the document of n records; the same bytes feed both sides.
void WriteDocument(const std::string& path, long n) {
  std::ofstream out(path, std::ios::binary);
  char line[160];
  for (long i = 0; i < n; ++i) {
    const std::string name = bench::ImportDocumentName(i);
    const int n1 = std::snprintf(line, sizeof line, "%ld,%s,%ld.%02ld,%02ld/%02ld/%04ld,%s\r\n",
                                 i + 1, name.c_str(), (i * 37) % 1000, i % 100, 1 + i % 12,
                                 1 + i % 28, 2000 + i % 25, i % 3 == 0 ? "True" : "False");
    out.write(line, n1);
  }
  bench::Check(bool(out.flush()), "the document");
}

// The same records as an XML document.
void WriteXmlDocument(const std::string& csvPath, const std::string& path) {
  std::ifstream in(csvPath, std::ios::binary);
  std::ofstream out(path, std::ios::binary);
  static const char* const kNames[] = {"Id", "Name", "Price", "Day", "Flag"};
  out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r<Products>\r";
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out << "\t<Products>\r";
    size_t at = 0;
    for (const char* name : kNames) {
      const size_t end = std::min(line.find(',', at), line.size());
      out << "\t\t<" << name << ">" << line.substr(at, end - at) << "</" << name << ">\r";
      at = end + 1;
    }
    out << "\t</Products>\r";
  }
  out << "</Products>\r";
  bench::Check(bool(out.flush()), "the XML document");
}

// Our side: the engine's tables and a language process, as the command
// tests start them, and one table of the five fields.
class OurImportSide : public language::commands::test::EngineCommandFixture {
 public:
  void TestBody() override {}
  void Start() {
    engine_.SetCacheBytes(std::size_t(kCacheMegabytes) << 20);
    SetUp();
    framework::ResetForTests();
    FakeHost::Instance().Reset();
    bench::Check(InitFramework(&FakeHost::Callback, 0) == noErr, "framework");
    table_ = AppendTestTable(FiveFieldTable(), "Products");
    server::xml::InitXmlLibraries();
    ClearImportExportFormats();
    InstallImportExportFormats();
    SetTextDelimiters(',', 13);
    // One process alone: the progress reports have no one to yield to (a
    // process of the server yields only when its slice has run out).
    shell::Scheduler().noSliceYield = 1;
    // The character maps a process gets when it is created: every byte
    // stands for itself.
    if (shell::taskuser* process = shell::CurrentProcessRecord())
      for (int b = 0; b < 256; ++b) process->inputMap[b] = process->outputMap[b] = UInt8(b);
  }
  void Stop() {
    shell::Scheduler().noSliceYield = 0;
    ClearImportExportFormats();
    framework::ResetForTests();
    StopEngineAndLanguage();
  }

  // Imports the document; answers the records the table holds afterwards.
  long Import(const std::string& path, bool recordByRecord, OSType type = 'TEXT') {
    // An XML document is chosen by its type, as from a dialog.
    IE_Settings settings(type != 'QXML');
    settings.table = table_;
    bench::Check(settings.OpenImportDocument(new VFile(FSRef{path}, type)), "open the document");
    settings.BindColumnsToAllFields();
    if (recordByRecord) settings.useForm = 1;
    bench::Check(settings.formatObject != nullptr && settings.formatObject->RunImport(), "import");
    settings.CloseDocument();
    return CountTableRecords(table_);
  }

  // Exports the table's selection (the records just imported).
  void Export(const std::string& path) {
    IE_Settings settings(true);
    settings.table = table_;
    settings.format = kIEFormatText;
    settings.ColumnsFromAllFields();
    FSSpec spec{};
    (void)language::commands::ResolveCommandPath(path, &spec);
    settings.documentFile = new VFile(spec);
    IE_Settings::GetDocumentPath(settings.documentFile, settings.documentPath);
    settings.formatObject = MakeImportExportFormat(kIEFormatText, &settings, 0);
    for (IE_Field* c = settings.exportColumns; c != nullptr; c = c->next)
      c->owner = settings.formatObject;
    bench::Check(settings.formatObject != nullptr && settings.formatObject->Reset() == 0 &&
                     settings.formatObject->RunExport(),
                 "export");
    delete settings.formatObject;
    settings.formatObject = nullptr;
  }

 private:
  SInt16 table_ = 0;
};

// The sqlite3 shell's import of the document into a new durable database.
void SqliteImport(const std::string& folder, const std::string& document, long n) {
  const std::string database = folder + "/import.sqlite";
  const std::string script = folder + "/import.sql";
  {
    std::ofstream out(script);
    const long pageBytes = 4096;
    out << "PRAGMA journal_mode=WAL;\nPRAGMA synchronous=FULL;\n"
        << "PRAGMA cache_size=-" << kCacheMegabytes * 1024 << ";\n"
        << "PRAGMA wal_autocheckpoint="
        << std::max(1L, bench::CheckpointBudgetBytes(kCacheMegabytes) / pageBytes) << ";\n"
        << "CREATE TABLE products(id INTEGER, name TEXT, price REAL, day TEXT, flag TEXT);\n"
        << ".mode csv\n.import " << document << " products\n"
        << "SELECT count(*) FROM products;\n";
  }
  const pid_t pid = fork();
  if (pid == 0) {
    if (std::freopen(script.c_str(), "r", stdin) == nullptr) _exit(126);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
    execlp("sqlite3", "sqlite3", "-batch", database.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  bench::Check(
      pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0,
      "the sqlite3 shell (package sqlite3)");
  (void)n;
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((database + suffix).c_str());
  std::remove(script.c_str());
}

void OursImport(benchmark::State& state, bool recordByRecord) {
  const long n = long(state.range(0));
  bench::ScratchFolder folder;
  const std::string document = folder.Path() + "/products.csv";
  WriteDocument(document, n);
  OurImportSide ours;
  ours.Start();
  long imported = 0;
  for (auto _ : state) imported = ours.Import(document, recordByRecord);
  ours.Stop();
  if (imported != n) {
    std::fprintf(stderr, "imported %ld of %ld records\n", imported, n);
    state.SkipWithError("not every record was imported");
  }
  state.counters["records/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}

void OursXmlImport(benchmark::State& state) {
  const long n = long(state.range(0));
  bench::ScratchFolder folder;
  const std::string csv = folder.Path() + "/products.csv";
  const std::string document = folder.Path() + "/products.xml";
  WriteDocument(csv, n);
  WriteXmlDocument(csv, document);
  OurImportSide ours;
  ours.Start();
  long imported = 0;
  for (auto _ : state) imported = ours.Import(document, false, 'QXML');
  ours.Stop();
  if (imported != n) {
    std::fprintf(stderr, "imported %ld of %ld records\n", imported, n);
    state.SkipWithError("not every record was imported");
  }
  state.counters["records/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}

class ElementCounter : public xercesc::DefaultHandler {
 public:
  void startElement(const XMLCh*, const XMLCh*, const XMLCh*, const xercesc::Attributes&) override {
    ++elements;
  }
  long elements = 0;
};

void XercesSaxParse(benchmark::State& state) {
  const long n = long(state.range(0));
  bench::ScratchFolder folder;
  const std::string csv = folder.Path() + "/products.csv";
  const std::string document = folder.Path() + "/products.xml";
  WriteDocument(csv, n);
  WriteXmlDocument(csv, document);
  server::xml::InitXmlLibraries();
  const std::u16string path = server::xml::Utf8ToUtf16(document);
  long elements = 0;
  for (auto _ : state) {
    xercesc::SAX2XMLReaderImpl parser;
    parser.setFeature(xercesc::XMLUni::fgSAX2CoreNameSpaces, false);
    ElementCounter counter;
    parser.setContentHandler(&counter);
    parser.parse(xercesc::LocalFileInputSource(path.c_str()));
    elements = counter.elements;
  }
  bench::Check(elements == 1 + 6 * n, "every element parsed");
  state.counters["records/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}

void SqliteShellImport(benchmark::State& state) {
  const long n = long(state.range(0));
  bench::ScratchFolder folder;
  const std::string document = folder.Path() + "/products.csv";
  WriteDocument(document, n);
  for (auto _ : state) SqliteImport(folder.Path(), document, n);
  state.counters["records/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}

void OursExport(benchmark::State& state) {
  const long n = long(state.range(0));
  bench::ScratchFolder folder;
  const std::string document = folder.Path() + "/products.csv";
  WriteDocument(document, n);
  OurImportSide ours;
  ours.Start();
  ours.Import(document, false);
  const std::string out = folder.Path() + "/exported.txt";
  for (auto _ : state) ours.Export(out);
  ours.Stop();
  state.counters["records/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}

void RegisterAll() {
  benchmark::RegisterBenchmark("import-xml/ours", OursXmlImport)
      ->Arg(100000)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("import-xml/xerces-sax", XercesSaxParse)
      ->Arg(100000)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  // One run per size: a million-record import takes seconds, and its figure is
  // read beside the others rather than averaged.
  const auto once = [](benchmark::internal::Benchmark* b, long n) {
    b->Arg(n)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
  };
  for (const long n : {100000L, 1000000L}) {
    once(benchmark::RegisterBenchmark("import/ours", OursImport, false), n);
    once(benchmark::RegisterBenchmark("import/sqlite3", SqliteShellImport), n);
    once(benchmark::RegisterBenchmark("import/ours-record-by-record", OursImport, true), n);
    once(benchmark::RegisterBenchmark("export/ours", OursExport), n);
  }
}

}  // namespace

// import_bench_odbc.cpp
void RegisterOdbcBenchmarks();
// import_bench_server.cpp
void RegisterServerBenchmarks();
void PrintServerRatios();

int main(int argc, char** argv) {
  setenv("Q7_RESOURCE_FILE", Q7_RESOURCE_FILE, 0);
  setenv("Q7_SOURCE_DIR", Q7_SOURCE_DIR, 0);
  RegisterAll();
  RegisterOdbcBenchmarks();
  RegisterServerBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  PrintServerRatios();
  benchmark::Shutdown();
  return 0;
}
