// The q7server executable opening a database whose log, journal or data
// file cannot be used as the opening needs them: it either completes (the
// log integrated to its end and open for the next actions, the indexes it
// queued built) or it does not serve at all, ending with status 1 and a
// message that names the file and says the cause in words, with the files
// as they were or as far as a completed, durable step left them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/ServerFixturesForTests.h"
#include "engine/data/DataAllocation.h"
#include "engine/data/DataFile.h"
#include "engine/data/TableGlobals.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/cache/JournalRecovery.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileLocation.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordLayer.h"
#include "engine/data/records/RecordStore.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/data/txn/RecordChanges.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/btree/IndexUpkeep.h"
#include "engine/index/jobs/IndexJobs.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/TableStructureTestSupport.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::ServerChild;

std::string OutcomeFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool OutcomeFileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// A server started under a file-size limit: every write past `bytes` fails
// with EFBIG, which the program hears as a full disk. The limit is the
// child's alone: the test process takes its own back at once.
std::unique_ptr<ServerChild> OutcomeServerOnAFullDisk(const std::vector<std::string>& args,
                                                      rlim_t bytes) {
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  struct sigaction ignore {};
  struct sigaction saved {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &saved);  // inherited: a write past the limit fails, nothing more
  rlimit limited = before;
  limited.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limited);
  auto server = std::make_unique<ServerChild>(args);
  setrlimit(RLIMIT_FSIZE, &before);
  sigaction(SIGXFSZ, &saved, nullptr);
  return server;
}

class OpeningOutcomeServerTest : public ::testing::Test {
 public:
  std::string Structure() const { return dir_ + "/Base.Q7B"; }
  std::string Data() const { return dir_ + "/Base.Q7D"; }
  std::string Log() const { return dir_ + "/Base.Q7L"; }
  std::string Journal() const {
    FSRef journal;
    return JournalFileFor(FSRef{Data()}, &journal) == noErr ? journal.posixPath : "";
  }

 protected:
  void SetUp() override { MakeFolder(); }
  void TearDown() override {
    OpenTableStructures().Clear();
    IgnoreError(SetCachePoolLimits(0), "the pool is only released");
    ASSERT_TRUE(platform::test::RemoveTempFolder(dir_));
  }

  // A folder of its own for the database, readable by a server that
  // switches user.
  void MakeFolder() {
    dir_ = platform::test::MakeTempFolder("q7opening.");
    ASSERT_FALSE(dir_.empty());
    chmod(dir_.c_str(), 0755);
  }
  // The next case starts in an empty folder.
  void FreshFolder() {
    ASSERT_TRUE(platform::test::RemoveTempFolder(dir_));
    MakeFolder();
  }

  // The structure: one table, People (Id longint, indexed when asked; Name
  // alpha 20).
  void MakeStructure(bool indexedId) {
    ASSERT_TRUE(apptest::MakeTableStructure(Structure(), {apptest::PeopleTable(indexedId)}));
  }

  // Its data file with `records` people saved one by one, each save in the
  // log when `withLog`. *behind gets the data file's bytes as they were
  // after `copiedAt` saves (a data file brought back from a copy then lacks
  // the later actions, which the log holds). The data file is left open
  // with its records layer for the caller's own changes; Close ends it.
  void MakeData(SInt32 records, bool withLog, SInt32 copiedAt = -1,
                std::vector<UInt8>* behind = nullptr) {
    ASSERT_TRUE(apptest::MakePeopleData(Data(), records, withLog ? Log() : "", copiedAt, behind));
  }
  void Close() { EXPECT_TRUE(apptest::ClosePeopleData()); }

 public:
  static std::vector<UInt8> Bytes(const std::string& path) {
    const std::string s = OutcomeFileBytes(path);
    return std::vector<UInt8>(s.begin(), s.end());
  }
  static void PutBytes(const std::string& path, const std::vector<UInt8>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  // The records the data file holds now (read in this process).
  SInt32 StoredRecords() {
    if (AttachDataFile(FSRef{Data()}, false) != noErr) return -1;
    OpenRecordLayer();
    const SInt32 n = RecordSlotCount(1);
    CloseRecordLayer();
    EXPECT_EQ(CloseDataSegments(), noErr);
    return n;
  }
  // The data file header's state byte and index validity word.
  std::pair<SInt16, SInt16> StateAndValidity() {
    if (AttachDataFile(FSRef{Data()}, false) != noErr) return {-1, -1};
    const std::pair<SInt16, SInt16> words{
        SInt16(DataFile().header[kHdrState]),
        SInt16(platform::ReadBE16(DataFile().header + kHdrIndexValidity))};
    EXPECT_EQ(CloseDataSegments(), noErr);
    return words;
  }

  std::string dir_;
};

// A log the opening cannot use refuses it before the data file is matched
// or a record is touched: the data file keeps its records and owes its
// journal nothing, the log stays byte for byte, no log is made in the place
// of a missing one, and the server never says it serves.
TEST_F(OpeningOutcomeServerTest, AnUnusableLogRefusesTheOpeningAndChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(OpeningOutcomeServerTest&)> damage;
    // The refusal, after "the log file <path> ".
    std::function<std::string(OpeningOutcomeServerTest&)> says;
    bool logMissingAfter;
  };
  // Held open for writing by another program (this one): the platform's
  // open-for-write lock refuses the server's.
  static SInt16 sHeld = 0;
  const Case cases[] = {
      {"the log is missing",
       [](OpeningOutcomeServerTest& t) { ASSERT_EQ(unlink(t.Log().c_str()), 0); },
       [](OpeningOutcomeServerTest& t) {
         return "that the data file " + t.Data() + " names is missing (error -43). Put the log " +
                "file back at " + t.Log() + ", or set new-log-for-missing-log = yes in the " +
                "server's settings to start a new log file in its place";
       },
       true},
      {"the log is held by another program",
       [](OpeningOutcomeServerTest& t) {
         ASSERT_EQ(FSOpenFork(FSRef{t.Log()}, fsRdWrPerm, &sHeld), noErr);
       },
       [](OpeningOutcomeServerTest&) {
         return std::string(
             "cannot be used: it is locked: another program has it open for "
             "writing (error -49)");
       },
       false},
      {"the log is not a log",
       [](OpeningOutcomeServerTest& t) { PutBytes(t.Log(), std::vector<UInt8>(300, 'x')); },
       [](OpeningOutcomeServerTest&) {
         return std::string("cannot be used: it is damaged (error 220)");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeStructure(false);
    MakeData(5, true);
    Close();
    c.damage(*this);
    const std::vector<UInt8> logBytes = Bytes(Log());

    ServerChild server({Structure()});
    EXPECT_EQ(server.Exit(), 1) << server.output();
    EXPECT_NE(server.output().find("the log file " + Log() + " " + c.says(*this)),
              std::string::npos)
        << server.output();
    EXPECT_EQ(server.output().find("serving"), std::string::npos) << server.output();
    // The data file keeps its records and owes its journal nothing.
    EXPECT_EQ(StoredRecords(), 5);
    bool owed = true;
    EXPECT_EQ(DataFileJournalHoldsChanges(FSRef{Data()}, &owed), noErr);
    EXPECT_FALSE(owed);
    EXPECT_EQ(OutcomeFileExists(Log()), !c.logMissingAfter);
    if (!c.logMissingAfter) {
      EXPECT_TRUE(Bytes(Log()) == logBytes) << "the log changed";
    }
    if (sHeld != 0) {
      EXPECT_EQ(FSCloseFork(sHeld), noErr);
      sHeld = 0;
    }
    ASSERT_NO_FATAL_FAILURE(FreshFolder());
  }
}

// A data file behind its log, opened on a disk without room: the opening
// stops, says so with the words "disk full" and does not serve; nothing it
// owes is lost, and the next opening on a disk with room integrates the log
// and serves every record of the run.
TEST_F(OpeningOutcomeServerTest, AFullDiskRefusesTheOpeningInWordsAndTheNextOpeningCompletes) {
  constexpr SInt32 kRecords = 3000;
  constexpr SInt32 kCopiedAt = 10;
  MakeStructure(false);
  std::vector<UInt8> behind;
  MakeData(kRecords, true, kCopiedAt, &behind);
  Close();
  ASSERT_FALSE(behind.empty());
  PutBytes(Data(), behind);
  const std::vector<UInt8> log = Bytes(Log());

  // Nothing may be written past 256 KB into any file.
  {
    auto server = OutcomeServerOnAFullDisk({Structure()}, rlim_t(256) << 10);
    EXPECT_EQ(server->ExitWhileWorking(), 1) << server->output();
    EXPECT_NE(server->output().find("the disk is full (error -34)"), std::string::npos)
        << server->output();
    EXPECT_EQ(server->output().find("serving"), std::string::npos) << server->output();
  }
  EXPECT_TRUE(Bytes(Log()) == log) << "the log changed";

  ServerChild server({Structure()});
  ASSERT_TRUE(server.WaitForWhileWorking("serving " + Structure())) << server.output();
  EXPECT_NE(server.output().find("integrated " + std::to_string(kRecords - kCopiedAt) +
                                 " action(s) of the log file Base.Q7L"),
            std::string::npos)
      << server.output();
  EXPECT_EQ(server.Stop(), 0) << server.output();
  EXPECT_EQ(StoredRecords(), kRecords);
}

// The indexes an opening queues are built, whatever ends first. A first
// run builds the index its structure asks for; then the data file is left
// either with a build the last run did not finish (its state word and
// header stay) or asking for every index to be built again (index validity
// 0). The next run builds what is missing and ends with the state word
// cleared and the indexes valid, and the run after it builds nothing.
TEST_F(OpeningOutcomeServerTest, TheOpeningBuildsEveryIndexItQueues) {
  struct Case {
    const char* name;
    std::function<void()> leave;  // on the open data file, before it closes
    bool builds;                  // the next run builds the index again
  };
  const Case cases[] = {
      {"a build interrupted",
       [] {
         InstallIndexUpkeep();
         OpenTableStructures().Structure(1)->Field(1).SetFlags(kFieldIndexed);
         InterruptIndexBuildsAfter(50);
         SInt32 index = 0;
         EXPECT_NE(BuildFieldIndex(1, {1}, 50, false, &index), noErr);
         InterruptIndexBuildsAfter(0);
       },
       false},
      {"every index to build again",
       [] {
         SetDataFileHeaderWord(kHdrIndexValidity, 0);
         EXPECT_EQ(WriteDataFileHeader(), noErr);
       },
       true},
  };
  const std::string built = "the index of [People]Id was built (300 record(s))";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeStructure(true);
    MakeData(300, false);
    Close();
    {
      ServerChild first({Structure()});
      ASSERT_TRUE(first.WaitFor(built)) << first.output();
      EXPECT_EQ(first.Stop(), 0) << first.output();
    }
    ASSERT_EQ(AttachDataFile(FSRef{Data()}, false), noErr);
    OpenRecordLayer();
    c.leave();
    CommitEngineStep();
    ASSERT_EQ(FlushCache(), noErr);
    Close();
    ClearIndexJobs();
    ForgetIndexes();
    const std::pair<SInt16, SInt16> left = StateAndValidity();
    EXPECT_TRUE(left.first == 3 || left.second == 0) << left.first << " " << left.second;

    ServerChild server({Structure()});
    ASSERT_TRUE(server.WaitFor("serving " + Structure())) << server.output();
    if (c.builds) {
      EXPECT_TRUE(server.WaitFor(built)) << server.output();
    }
    EXPECT_EQ(server.Stop(), 0) << server.output();
    EXPECT_EQ(StateAndValidity(), (std::pair<SInt16, SInt16>{0, 1}));

    // The next opening finds the index in place: nothing is built again.
    ServerChild again({Structure()});
    ASSERT_TRUE(again.WaitFor("serving " + Structure())) << again.output();
    EXPECT_EQ(again.Stop(), 0) << again.output();
    EXPECT_EQ(again.output().find("was built"), std::string::npos) << again.output();

    ASSERT_NO_FATAL_FAILURE(FreshFolder());
  }
}

// A data file the server cannot write, or whose journal it cannot write,
// is refused with the file named and the cause in words, before anything
// is written to either.
TEST_F(OpeningOutcomeServerTest, AFileTheServerCannotWriteIsRefusedInWords) {
  struct Case {
    const char* name;
    bool holdJournal;  // else the data file
    std::function<std::string(OpeningOutcomeServerTest&)> says;
  };
  const Case cases[] = {
      {"the data file is held by another program", false,
       [](OpeningOutcomeServerTest& t) {
         return t.Data() +
                " is in use by another server (it is locked: another program has it open for "
                "writing (error -49))";
       }},
      {"its journal is held by another program", true,
       [](OpeningOutcomeServerTest& t) {
         return "the journal " + t.Journal() + " of the data file " + t.Data() +
                " cannot be opened: it is locked: another program has it open for writing "
                "(error -49)";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeStructure(false);
    MakeData(5, false);
    Close();
    ASSERT_FALSE(Journal().empty());
    if (!OutcomeFileExists(Journal())) PutBytes(Journal(), {});
    const std::vector<UInt8> data = Bytes(Data());
    const std::vector<UInt8> journal = Bytes(Journal());
    SInt16 held = 0;
    ASSERT_EQ(FSOpenFork(FSRef{c.holdJournal ? Journal() : Data()}, fsRdWrPerm, &held), noErr);

    ServerChild server({Structure()});
    EXPECT_EQ(server.Exit(), 1) << server.output();
    EXPECT_NE(server.output().find(c.says(*this)), std::string::npos) << server.output();
    EXPECT_EQ(server.output().find("cannot be matched"), std::string::npos) << server.output();
    EXPECT_EQ(server.output().find("serving"), std::string::npos) << server.output();
    EXPECT_EQ(FSCloseFork(held), noErr);
    EXPECT_TRUE(Bytes(Journal()) == journal) << "the journal changed";
    // A data file refused before it could be opened for writing is left
    // byte for byte; one opened before its journal was refused keeps its
    // records.
    if (!c.holdJournal) {
      EXPECT_TRUE(Bytes(Data()) == data) << "the data file changed";
    }
    EXPECT_EQ(StoredRecords(), 5);

    ASSERT_NO_FATAL_FAILURE(FreshFolder());
  }
}

// The disk fills midway through the integration of the log: a data file far
// behind its log, cut to what it holds, is opened under a file-size limit it
// reaches while the log's actions are written into it. The opening stops in
// words with the number of actions integrated, does not serve, and leaves
// the log as it was; the next opening, on a disk with room, integrates the
// rest and serves every record of the run.
TEST_F(OpeningOutcomeServerTest, AnIntegrationTheDiskCannotHoldIsFinishedByTheNextOpening) {
  constexpr SInt32 kRecords = 10000;
  constexpr SInt32 kCopiedAt = 10;
  MakeStructure(false);
  std::vector<UInt8> behind;
  MakeData(kRecords, true, kCopiedAt, &behind);
  Close();
  PutBytes(Data(), behind);
  // The copy keeps no room beyond what it holds: integrating grows it.
  ASSERT_EQ(AttachDataFile(FSRef{Data()}, false), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);
  IgnoreError(FSDeleteObject(FSRef{Journal()}), "a closed data file leaves no journal behind");
  const std::vector<UInt8> log = Bytes(Log());

  SInt32 integrated = -1;
  {
    auto server = OutcomeServerOnAFullDisk({Structure()}, rlim_t(384) << 10);
    EXPECT_EQ(server->ExitWhileWorking(), 1) << server->output();
    const std::string& out = server->output();
    const std::string says =
        "integrating the log file " + Log() + " into the data file " + Data() + " stopped after ";
    const size_t at = out.find(says);
    ASSERT_NE(at, std::string::npos) << out;
    integrated = std::atoi(out.c_str() + at + says.size());
    EXPECT_NE(out.find("the disk is full (error -34)", at), std::string::npos) << out;
    EXPECT_EQ(out.find("serving"), std::string::npos) << out;
  }
  EXPECT_GT(integrated, 0) << "the disk filled before the integration began";
  EXPECT_LT(integrated, kRecords - kCopiedAt);
  EXPECT_TRUE(Bytes(Log()) == log) << "the log changed";

  ServerChild server({Structure()});
  // Integrating tens of thousands of actions under the sanitizers, on a
  // machine busy with other tests, can take many times a usual opening:
  // the waits last while the server works.
  ASSERT_TRUE(server.WaitForWhileWorking("serving " + Structure())) << server.output();
  // The shut-down writes the integrated records out, which takes as long.
  server.Signal(SIGTERM);
  EXPECT_EQ(server.ExitWhileWorking(), 0) << server.output();
  EXPECT_EQ(StoredRecords(), kRecords);
}

}  // namespace
