// A quick report over N invoices (default 100,000) against the sqlite3
// shell computing the same grouped sums, in the same run. The invoices are
// (customer longint, region longint, number longint, amount real): 1,000
// customers of 4 regions each. Our side computes a report of the four
// columns sorted on customer and region, with the amount's sum and the
// number's count at both break levels and the grand total, written as
// delimited text by the file output into the scratch folder: the sort, the
// walk with its breaks and statistics, and the file. SQLite's side is the
// sqlite3 shell, a child process started per run, over a table of the same
// columns holding the same rows (loaded untimed), writing to a file the
// sums and counts GROUP BY customer, region and GROUP BY customer, and the
// grand total. Both sides run once untimed first.
//
// Usage: quickreport_bench [records] [--records=N] [--cache-mb=M]
// (environment: Q7_BENCH_RECORDS, Q7_BENCH_CACHE_MB). Prints the time of
// both and the ratio SQLite / ours (above 1: ours is faster); CPU time of
// the shell is its child's.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/DisplayFormatServices.h"
#include "app/HostServices.h"
#include "bench/BenchSupport.h"
#include "bench/SqliteBenchSupport.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sort/SortCriteria.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "platform/Files.h"
#include "plugins/host/HostEntryPoint.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/ui/QROutput.h"
#include "shell/AppFolders.h"
#include "shell/Scheduler.h"

namespace {

using bench::Check;
using namespace quickreport;

enum : SInt16 { kCustomer = 1, kRegion, kNumber, kAmount };

struct Row {
  SInt32 customer, region, number;
  double amount;
};
Row RowOf(long i) {
  const SInt32 customer = SInt32((i * 7919) % 1000);
  return {customer, SInt32((i / 1000) % 4), SInt32(i + 1), double((i * 37) % 10000) / 100.0};
}

// The file output writes where a database's folder is: the scratch folder
// stands for the structure's.
std::string gStructurePath;
bool ScratchStructure(FSRef* file) {
  file->posixPath = gStructurePath;
  return true;
}

class NoCommandsOwner : public QRDocumentOwner {
 public:
  void DocumentChanged(const CQR_Document&) override {}
  void ShowEditorForKind(SInt32) override {}
};

// The engine's tables and a language process, as the tests start them, the
// framework's values through the host entry point.
class OurSide : public language::commands::test::EngineCommandFixture {
 public:
  void TestBody() override {}

  void Start(long records, long cacheMegabytes) {
    engine_.SetCacheBytes(std::size_t(cacheMegabytes) << 20);
    SetUp();
    process_.slot = 1;
    process_.processNumber = 1;
    Check(InitFramework(&plugins::HostEntryPoint, 0) == noErr, "framework");
    app::InstallHostFieldReads();
    // The real numbers' text and formats of the language, as the server
    // installs them: the file holds what the server would write.
    app::InstallDisplayFormatServices();
    // No other process runs here: a yield on the main fiber would only wait
    // for events that never come.
    shell::Scheduler().noSliceYield = 1;
    auto t = std::make_unique<TableStructure>();
    t->AddField("Customer", kFieldLongint);
    t->AddField("Region", kFieldLongint);
    t->AddField("Number", kFieldLongint);
    t->AddField("Amount", kFieldReal);
    table_ = AppendTestTable(std::move(t), "Invoices");
    const TableStructure& s = *OpenTableStructures().Structure(table_);
    for (long i = 0; i < records; ++i) {
      const Row r = RowOf(i);
      Check(GotoRecord(kNewCurrentRecord, table_) == noErr, "new record");
      RecordBuffer& record = *GetTableState(table_)->record;
      FieldValue customer, region, number, amount;
      customer.longValue = r.customer;
      region.longValue = r.region;
      number.longValue = r.number;
      amount.real = r.amount;
      Check(SetRecordFieldValue(s, record, kCustomer, customer) == noErr &&
                SetRecordFieldValue(s, record, kRegion, region) == noErr &&
                SetRecordFieldValue(s, record, kNumber, number) == noErr &&
                SetRecordFieldValue(s, record, kAmount, amount) == noErr,
            "fields");
      Check(SaveNewRecord(table_) == noErr, "save");
    }
    UnloadCurrentRecord(table_);
    records_ = SInt32(records);
    doc_ = std::make_unique<CQR_Document>(&owner_, table_);
    for (const char* column :
         {"[Invoices]Customer", "[Invoices]Region", "[Invoices]Number", "[Invoices]Amount"}) {
      VStr<255> text;
      text.FromCString(column, kCharSetMacRoman);
      doc_->InsertColumn(doc_->Count(), text);
    }
    Check(doc_->Count() == 4, "columns");
    doc_->SetSortOrder({1, 2});
    for (SInt16 level = 0; level < 3; ++level) {
      doc_->SetBreakFunctions(2, level, kQRAggregateCount);
      doc_->SetBreakFunctions(3, level, kQRAggregateSum);
    }
  }
  void Stop() {
    shell::Scheduler().noSliceYield = 0;
    doc_.reset();
    app::RemoveDisplayFormatServices();
    ClearSortCriteria(table_);
    TermFramework();
    StopEngineAndLanguage();
  }

  // Every record selected in stored order, then the report into path.
  void Report(const std::string& posixPath) {
    std::vector<SInt32> all(static_cast<size_t>(records_));
    for (SInt32 i = 0; i < SInt32(all.size()); ++i) all[size_t(i)] = i;
    Check(SelectionFromList(table_, all.data(), SInt32(all.size())) == noErr, "select");
    VText path;
    const std::string colon = platform::ColonPathFromPosix(posixPath);
    path.FromCString(colon.c_str(), kCharSetMacRoman);
    doc_->SetOutput(std::make_unique<CQR_FileOutput>(doc_.get(), &path));
    doc_->Compute();
    Check(ProcessOKValue() == 1, "the report computed");
  }

 private:
  SInt16 table_ = 0;
  SInt32 records_ = 0;
  NoCommandsOwner owner_;
  std::unique_ptr<CQR_Document> doc_;
};

// The same rows in an SQLite database the shell opens.
void LoadLite(const std::string& path, long records) {
  sqlite3* db = nullptr;
  Check(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "sqlite open");
  bench::Exec(db,
              "CREATE TABLE invoices(customer INTEGER, region INTEGER, number INTEGER, "
              "amount REAL)");
  bench::Exec(db, "BEGIN");
  sqlite3_stmt* insert = bench::Prepare(db, "INSERT INTO invoices VALUES(?, ?, ?, ?)");
  for (long i = 0; i < records; ++i) {
    const Row r = RowOf(i);
    sqlite3_bind_int(insert, 1, r.customer);
    sqlite3_bind_int(insert, 2, r.region);
    sqlite3_bind_int(insert, 3, r.number);
    sqlite3_bind_double(insert, 4, r.amount);
    Check(sqlite3_step(insert) == SQLITE_DONE, "insert");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  bench::Exec(db, "COMMIT");
  Check(sqlite3_close(db) == SQLITE_OK, "sqlite close");
}

// The report file's size and a hash of its bytes (FNV-1a), so that runs
// of different builds show they wrote the same file.
std::string FileFingerprint(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::uint64_t hash = 1469598103934665603ULL;
  std::uint64_t size = 0;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i)
      hash = (hash ^ std::uint8_t(buffer[i])) * 1099511628211ULL;
    size += std::uint64_t(in.gcount());
  }
  char text[64];
  std::snprintf(text, sizeof text, "%llu bytes, fnv %016llx", static_cast<unsigned long long>(size),
                static_cast<unsigned long long>(hash));
  return text;
}

// The shell's run as a child: its wall time and the CPU time it used.
bench::Span RunShell(const std::string& db, const std::string& sqlFile, const std::string& out) {
  const std::string command =
      "sqlite3 -batch -separator '\t' '" + db + "' < '" + sqlFile + "' > '" + out + "'";
  rusage before{};
  getrusage(RUSAGE_CHILDREN, &before);
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const double wall = bench::Seconds(start);
  rusage after{};
  getrusage(RUSAGE_CHILDREN, &after);
  Check(status == 0, "the sqlite3 shell");
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  const double cpu = seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) -
                     seconds(before.ru_stime);
  return {wall, cpu};
}

}  // namespace

int main(int argc, char** argv) {
  setenv("Q7_RESOURCE_FILE", Q7_RESOURCE_FILE, 0);
  setenv("Q7_SOURCE_DIR", Q7_SOURCE_DIR, 0);
  return bench::RunOnRecords(argc, argv, 100000, [](const bench::RecordsRun& run) {
    const long n = run.records;
    const std::string folder = run.folder.Path();
    gStructurePath = folder + "/Bench.Q7B";
    shell::CurrentAppFolderHooks().structureFile = ScratchStructure;
    OurSide ours;
    ours.Start(n, run.cacheMegabytes);
    LoadLite(folder + "/invoices.sqlite", n);
    std::ofstream(folder + "/report.sql")
        << "SELECT customer, region, sum(amount), count(number) FROM invoices "
           "GROUP BY customer, region ORDER BY customer, region;\n"
           "SELECT customer, sum(amount), count(number) FROM invoices GROUP BY customer "
           "ORDER BY customer;\n"
           "SELECT sum(amount), count(number) FROM invoices;\n";
    std::printf("%s invoices, %ld MB cache\n", bench::Grouped(n).c_str(), run.cacheMegabytes);
    const std::string ourFile = folder + "/report.txt";
    ours.Report(ourFile);
    RunShell(folder + "/invoices.sqlite", folder + "/report.sql", folder + "/lite.txt");
    bench::Stopwatch watch;
    ours.Report(ourFile);
    const bench::Span oursSpan = watch.Elapsed();
    const bench::Span liteSpan =
        RunShell(folder + "/invoices.sqlite", folder + "/report.sql", folder + "/lite.txt");
    bench::PrintCase("report, two break levels (" + bench::Grouped(n) + ")", oursSpan, liteSpan);
    std::printf("report file: %s\n", FileFingerprint(ourFile).c_str());
    ours.Stop();
    shell::CurrentAppFolderHooks().structureFile = nullptr;
    for (const char* name : {"/invoices.sqlite", "/report.sql", "/lite.txt", "/report.txt"})
      std::remove((folder + name).c_str());
    return 0;
  });
}
