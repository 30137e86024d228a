// The q7server executable as a child process: it starts on the database its
// command line names (opening, choosing or creating its data file, or
// creating the database), says it serves it, and ends cleanly on SIGTERM
// and SIGINT; a refused opening is said and ends the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/NewStructureForTests.h"
#include "app/ServerFixturesForTests.h"
#include "engine/data/DataAllocation.h"
#include "engine/data/DataFile.h"
#include "engine/data/SegmentAllocation.h"
#include "engine/data/TableGlobals.h"
#include "engine/data/base/ByteSwap.h"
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
#include "engine/structure/MenuBarLoading.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/TableStructureTestSupport.h"
#include "engine/structure/UsersAndGroupsTestSupport.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::ServerChild;

class ServerProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7server.");
    ASSERT_FALSE(dir_.empty());
    chmod(dir_.c_str(), 0755);
  }
  void TearDown() override { ASSERT_TRUE(platform::test::RemoveTempFolder(dir_)); }
  // A structure file as a newly made database has it, with its data file
  // ("<name>.Q7D") beside it unless told otherwise.
  std::string MakeStructure(const std::string& name, bool menuBarList = true,
                            bool dataFile = true) {
    const std::string path = dir_ + "/" + name;
    InitPseudoResources();
    EXPECT_TRUE(
        apptest::MakeNewStructure(platform::ColonPathFromPosix(dir_) + ":" + name, menuBarList));
    chmod(path.c_str(), 0666);
    if (dataFile) MakeDataFile(path.substr(0, path.rfind('.')) + ".Q7D");
    return path;
  }
  // An empty data file at a POSIX path.
  void MakeDataFile(const std::string& path) { ASSERT_TRUE(apptest::MakeEmptyDataFile(path)); }
  // A settings file holding `text`; its path.
  std::string Settings(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
    close(fd);
    return path;
  }
  bool Exists(const std::string& path) const { return FSRefExists(FSRef{path}) == noErr; }
  // A structure with one table: People (Id longint, indexed when asked;
  // Name alpha 20), its form list cut short when asked. Empty when it could
  // not be made.
  std::string MakePeopleStructure(bool indexedId, bool damagedFormList = false) {
    const std::string structure = dir_ + "/Base.Q7B";
    const auto made =
        apptest::MakeTableStructure(structure, {apptest::PeopleTable(indexedId)}, damagedFormList);
    EXPECT_TRUE(made);
    return made ? structure : "";
  }
  // Loads the byte-order templates and gives the pool room, as the engine
  // needs before it touches a data file in this process.
  void PrepareEngine() { ASSERT_TRUE(apptest::PrepareEngineForDataFiles()); }
  std::string dir_;
};

// A data file made before its structure had any table: the opening gives it
// the structure's table before the server serves, and a second opening adds
// nothing more.
TEST_F(ServerProcessTest, TheOpeningGivesTheDataFileTheTablesOfItsStructure) {
  const std::string structure = MakePeopleStructure(true);
  ASSERT_FALSE(structure.empty());
  const std::string path = dir_ + "/Base.Q7D";
  PrepareEngine();
  ASSERT_EQ(FormatNewDataFile({{FSRef{path}, 0}}, 2, 1), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);
  EXPECT_EQ(SetCachePoolLimits(0), noErr);

  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    ServerChild server({structure});
    ASSERT_TRUE(server.WaitFor("serving " + structure)) << server.output();
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Exit(), 0) << server.output();

    ASSERT_EQ(SetCachePoolLimits(1 << 20), noErr);
    ASSERT_EQ(AttachDataFile(FSRef{path}, false), noErr);
    EXPECT_EQ(DataTableCount(), 1);
    EXPECT_EQ(CloseDataSegments(), noErr);
    EXPECT_EQ(SetCachePoolLimits(0), noErr);
  }
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Each way the command line leads to a served database: the default data
// file, a data file named with -d (whose path the structure keeps), a
// missing data file created, a missing database created, and a data file
// given as the document, which names its structure. Each database then
// serves again on a run that may create nothing. The cases run in order:
// the last opens the data file the third one created.
TEST_F(ServerProcessTest, TheServerOpensOrCreatesTheDatabaseItsCommandLineNames) {
  const std::string none = Settings("none.conf", "");
  ASSERT_EQ(mkdir((dir_ + "/elsewhere").c_str(), 0755), 0);
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::vector<std::string> args;
    const char* settings;
    std::string says;
    std::string serves;
    std::vector<std::string> made;
  };
  const Case cases[] = {
      {"the default data file",
       [&] { MakeStructure("Default.Q7B"); },
       {dir_ + "/Default.Q7B"},
       "",
       "serving " + dir_ + "/Default.Q7B",
       dir_ + "/Default.Q7B",
       {}},
      {"a data file named on the command line",
       [&] {
         MakeStructure("Named.Q7B", true, false);
         MakeDataFile(dir_ + "/elsewhere/Other.Q7D");
       },
       {"-d", dir_ + "/elsewhere/Other.Q7D", dir_ + "/Named.Q7B"},
       "",
       "serving " + dir_ + "/Named.Q7B",
       dir_ + "/Named.Q7B",
       {}},
      {"a missing data file, created",
       [&] { MakeStructure("Bare.Q7B", true, false); },
       {dir_ + "/Bare.Q7B"},
       "create-data-file = yes\n",
       "the data file " + dir_ + "/Bare.Q7D was created",
       dir_ + "/Bare.Q7B",
       {dir_ + "/Bare.Q7D"}},
      {"a missing database, created",
       [] {},
       {dir_ + "/New.Q7B"},
       "create-missing-structure = yes\n",
       "creating the database " + dir_ + "/New.Q7B",
       dir_ + "/New.Q7B",
       {dir_ + "/New.Q7B", dir_ + "/New.RSR", dir_ + "/New.Q7D"}},
      {"a data file document",
       [] {},
       {dir_ + "/Bare.Q7D"},
       "",
       "the data file " + dir_ + "/Bare.Q7D names the structure " + dir_ + "/Bare.Q7B",
       dir_ + "/Bare.Q7B",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    {
      ServerChild server(c.args, {{"Q7SERVER_CONF", Settings("case.conf", c.settings)}});
      ASSERT_TRUE(server.WaitFor("serving " + c.serves)) << server.output();
      EXPECT_NE(server.output().find(c.says), std::string::npos) << server.output();
      EXPECT_EQ(server.Stop(), 0) << server.output();
    }
    for (const std::string& file : c.made) EXPECT_TRUE(Exists(file)) << file;
    // Again, from the structure alone, with nothing to create.
    ServerChild again({c.serves}, {{"Q7SERVER_CONF", none}});
    ASSERT_TRUE(again.WaitFor("serving " + c.serves)) << again.output();
    EXPECT_EQ(again.output().find("created"), std::string::npos) << again.output();
    EXPECT_EQ(again.Stop(), 0) << again.output();
  }
  // The named data file was used, not one made beside the structure.
  EXPECT_FALSE(Exists(dir_ + "/Named.Q7D"));
}

// A refused opening says why once, creates nothing, leaves every file it
// found as it was, and ends the program with status 1 before it serves.
TEST_F(ServerProcessTest, ARefusedOpeningIsSaidOnceAndLeavesTheFilesAsTheyWere) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::vector<std::string> args;
    const char* settings;
    std::string says;
    std::vector<std::string> kept;     // files that stay byte for byte
    std::vector<std::string> notMade;  // files that must not appear
  };
  const Case cases[] = {
      {"a missing structure whose creation is not allowed",
       [] {},
       {dir_ + "/Gone.Q7B"},
       "",
       "no database at " + dir_ + "/Gone.Q7B",
       {},
       {dir_ + "/Gone.Q7B", dir_ + "/Gone.RSR", dir_ + "/Gone.Q7D"}},
      {"a missing structure whose data file is in the way",
       [&] { MakeDataFile(dir_ + "/Taken.Q7D"); },
       {dir_ + "/Taken.Q7B"},
       "create-missing-structure = yes\n",
       "no database at " + dir_ + "/Taken.Q7B",
       {dir_ + "/Taken.Q7D"},
       {dir_ + "/Taken.Q7B", dir_ + "/Taken.RSR"}},
      {"a missing data file whose creation is not allowed",
       [&] { MakeStructure("NoData.Q7B", true, false); },
       {dir_ + "/NoData.Q7B"},
       "",
       "no data file at " + dir_ + "/NoData.Q7D",
       {},
       {dir_ + "/NoData.Q7D"}},
      {"a damaged data file, creation allowed",
       [&] {
         MakeStructure("Damaged.Q7B", true, false);
         std::ofstream(dir_ + "/Damaged.Q7D", std::ios::binary) << std::string(300, 'x');
       },
       {dir_ + "/Damaged.Q7B"},
       "create-data-file = yes\n",
       "the data file " + dir_ + "/Damaged.Q7D cannot be opened",
       {dir_ + "/Damaged.Q7D"},
       {}},
      {"a data file document that names no structure",
       [&] { MakeDataFile(dir_ + "/Lone.Q7D"); },
       {dir_ + "/Lone.Q7D"},
       "create-missing-structure = yes\n",
       "the data file " + dir_ + "/Lone.Q7D names no structure that can be opened",
       {dir_ + "/Lone.Q7D"},
       {dir_ + "/Lone.Q7B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    std::vector<std::string> before;
    for (const std::string& file : c.kept) before.push_back(Contents(file));
    ServerChild server(c.args, {{"Q7SERVER_CONF", Settings("case.conf", c.settings)}});
    EXPECT_EQ(server.Exit(), 1) << server.output();
    EXPECT_EQ(Occurrences(server.output(), c.says), 1u) << server.output();
    EXPECT_EQ(server.output().find("serving"), std::string::npos) << server.output();
    for (size_t i = 0; i < c.kept.size(); ++i)
      EXPECT_EQ(Contents(c.kept[i]), before[i]) << c.kept[i];
    for (const std::string& file : c.notMade) EXPECT_FALSE(Exists(file)) << file;
  }
}

TEST_F(ServerProcessTest, QuitSignalsEndARunningServerCleanly) {
  const std::string structure = MakeStructure("Base.Q7B");
  struct Case {
    const char* name;
    int signal;
    std::vector<std::string> extra;
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, {}},
      {"SIGINT", SIGINT, {}},
      {"SIGTERM as a service", SIGTERM, {"-s"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{structure};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    ServerChild server(args);
    ASSERT_TRUE(server.WaitFor("serving " + structure)) << server.output();
    server.Signal(c.signal);
    EXPECT_EQ(server.Exit(), 0) << server.output();
    EXPECT_NE(server.output().find("quit requested (mode 1)"), std::string::npos)
        << server.output();
  }
}

TEST_F(ServerProcessTest, ADatabaseServesOneServerAtATime) {
  const std::string structure = MakeStructure("Base.Q7B");
  ServerChild first({structure});
  ASSERT_TRUE(first.WaitFor("serving")) << first.output();
  ServerChild second({structure});
  EXPECT_EQ(second.Exit(), 1) << second.output();
  EXPECT_NE(second.output().find("in use by another server"), std::string::npos) << second.output();
  first.Signal(SIGTERM);
  EXPECT_EQ(first.Exit(), 0) << first.output();
}

TEST_F(ServerProcessTest, AServerThatCannotStartSaysWhyAndFails) {
  const std::string structure = MakeStructure("Base.Q7B");
  const std::string noMenuBars = MakeStructure("NoBars.Q7B", false);
  // Settings that create nothing, so that what is missing stays missing.
  const std::string settings = Settings("none.conf", "");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {"no such structure", {dir_ + "/Missing.Q7B"}, "no database at"},
      {"no such data file", {"-d", dir_ + "/Missing.Q7D", structure}, "no data file at"},
      {"unknown user", {"-u", "q7-no-such-user", structure}, "Could not setuid !"},
      {"unknown group", {"-g", "q7-no-such-group", structure}, "Could not setgid !"},
      {"a structure without its menu bar list", {noMenuBars}, "menu bars of the structure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerChild server(c.args, {{"Q7SERVER_CONF", settings}});
    EXPECT_EQ(server.Exit(), 1) << server.output();
    EXPECT_NE(server.output().find(c.says), std::string::npos) << server.output();
  }
}

// The settings file: the one Q7SERVER_CONF names, else the one in the data
// folder of the user's domain ($XDG_DATA_HOME). A file others may write
// keeps the server from starting; keys nobody reads are logged.
TEST_F(ServerProcessTest, TheSettingsFileIsReadAtStartAndRefusedWhenOthersMayWriteIt) {
  const std::string structure = MakeStructure("Base.Q7B");
  const auto write = [](const std::string& path, const std::string& text, mode_t mode) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
    close(fd);
    chmod(path.c_str(), mode);
  };
  ASSERT_EQ(mkdir((dir_ + "/xdg").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir_ + "/xdg/Q7").c_str(), 0700), 0);
  write(dir_ + "/xdg/Q7/q7server.conf", "# found in the data folder\ncolour = blue\n", 0600);
  write(dir_ + "/open.conf", "colour = red\n", 0666);
  const std::string xdg = dir_ + "/xdg";
  {
    ServerChild server({structure}, {{"XDG_DATA_HOME", xdg}});
    ASSERT_TRUE(server.WaitFor("serving")) << server.output();
    EXPECT_NE(server.output().find("server settings read from " + dir_ + "/xdg/Q7/q7server.conf"),
              std::string::npos)
        << server.output();
    EXPECT_NE(server.output().find("unknown key \"colour\""), std::string::npos) << server.output();
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Exit(), 0) << server.output();
  }
  {
    ServerChild server({structure},
                       {{"XDG_DATA_HOME", xdg}, {"Q7SERVER_CONF", dir_ + "/open.conf"}});
    EXPECT_EQ(server.Exit(), 1) << server.output();
    EXPECT_NE(server.output().find("group or others may write them"), std::string::npos)
        << server.output();
    EXPECT_EQ(server.output().find("serving"), std::string::npos) << server.output();
  }
}

// The error the opening reports reaches the log with the texts of the
// application's resources: what failed and what the code means.
TEST_F(ServerProcessTest, ALoggedErrorCarriesTheTextOfItsCode) {
  const std::string structure = MakePeopleStructure(false, true);
  ASSERT_FALSE(structure.empty());
  ServerChild server({structure});
  EXPECT_EQ(server.Exit(), 1) << server.output();
  // The dialog's lines as the log shows them: what failed, then the code's text.
  EXPECT_NE(server.output().find("The structure of a table cannot be loaded. | "),
            std::string::npos)
      << server.output();
  EXPECT_NE(server.output().find(" | The description of a table in the structure is damaged. | "),
            std::string::npos)
      << server.output();
}

TEST_F(ServerProcessTest, TheServerRunsAsTheUserAskedFor) {
  if (geteuid() != 0) GTEST_SKIP() << "switching users needs root";
  const std::string structure = MakeStructure("Base.Q7B");
  ServerChild server({"-u", "nobody", "-g", "nogroup", structure});
  ASSERT_TRUE(server.WaitFor("serving")) << server.output();
  server.Signal(SIGTERM);
  EXPECT_EQ(server.Exit(), 0) << server.output();
}

TEST_F(ServerProcessTest, MissingByteOrderTemplatesEndTheProgram) {
  // A copy of the program whose resources folder lacks "ByteSwap.txt".
  const std::string bin = dir_ + "/bin", resources = dir_ + "/resources";
  const std::string program = bin + "/q7server";
  const std::string built = Q7SERVER_PATH;
  const std::string builtResources = built.substr(0, built.rfind("/app/")) + "/resources";
  const std::string cmd = "mkdir -p '" + bin + "' '" + resources + "' && cp '" + built + "' '" +
                          program + "' && cp '" + builtResources + "/Q7Server.rsrc' '" + resources +
                          "/'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string structure = MakeStructure("Base.Q7B");
  ServerChild server({structure}, {}, program);
  EXPECT_EQ(server.Exit(), 1) << server.output();
  EXPECT_NE(server.output().find("ByteSwap.txt"), std::string::npos) << server.output();
}

// A change that a process committed to the journal before it died is in the
// data file once a server has opened it; the server's quit ends with a
// checkpoint, so the journal it leaves has nothing to replay.
TEST_F(ServerProcessTest, TheOpeningReplaysTheJournalAndTheQuitLeavesItEmpty) {
  const std::string structure = MakeStructure("Base.Q7B");
  const std::string path = dir_ + "/Base.Q7D";
  PrepareEngine();
  ASSERT_EQ(FormatNewDataFile({{FSRef{path}, 0}}, 2, 1), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);
  const std::string text = "committed before the crash";
  // The process dies: nothing but the journal reached the disk.
  const SInt32 address = apptest::CrashAfterACommit(path, text);
  ASSERT_GT(address, 0);
  EXPECT_EQ(SetCachePoolLimits(0), noErr);
  auto stored = [&] { return apptest::StoredAt(path, address, text.size()); };
  ASSERT_NE(stored(), text);

  ServerChild server({structure});
  ASSERT_TRUE(server.WaitFor("serving " + structure)) << server.output();
  server.Signal(SIGTERM);
  EXPECT_EQ(server.Exit(), 0) << server.output();
  EXPECT_EQ(stored(), text);
  JournalRecoveryReport report;
  ASSERT_EQ(RecoverDataFileJournal(FSRef{path}, &report), noErr);
  EXPECT_EQ(report.commitsReplayed, 0);
  EXPECT_FALSE(report.tornTail);
  ASSERT_EQ(AttachDataFile(FSRef{path}, false), noErr);
  EXPECT_EQ(DataFile().header[4], 0) << "state word left set";
  EXPECT_EQ(CloseDataSegments(), noErr);
}

// A data file copied at action k, beside the log of a run that went on to
// action n: the server's opening integrates actions k+1..n before it serves,
// and the records are those of the whole run.
TEST_F(ServerProcessTest, TheOpeningIntegratesTheLogIntoADataFileCopiedAtAnEarlierAction) {
  const std::string structure = MakePeopleStructure(false);
  ASSERT_FALSE(structure.empty());

  // The run: a data file with that table and its log, n records saved one
  // by one, the data file copied after k of them.
  const std::string path = dir_ + "/Base.Q7D";
  constexpr SInt32 kCopiedAt = 3;
  constexpr SInt32 kRecords = 7;
  std::vector<UInt8> copy;
  ASSERT_TRUE(apptest::MakePeopleData(path, kRecords, dir_ + "/Base.Q7L", kCopiedAt, &copy));
  ASSERT_TRUE(apptest::ClosePeopleData());
  {
    // The copy goes in place of the data file: it lacks the last actions.
    SInt16 ref = 0;
    ASSERT_EQ(FSOpenFork(FSRef{path}, fsRdWrPerm, &ref), noErr);
    ASSERT_EQ(FSSetForkSize(ref, fsFromStart, SInt64(copy.size())), noErr);
    SInt32 wrote = 0;
    ASSERT_EQ(FSWriteFork(ref, fsFromStart, 0, SInt32(copy.size()), copy.data(), &wrote), noErr);
    EXPECT_EQ(FSCloseFork(ref), noErr);
  }

  ServerChild server({structure});
  ASSERT_TRUE(server.WaitFor("serving " + structure)) << server.output();
  EXPECT_NE(server.output().find("integrated " + std::to_string(kRecords - kCopiedAt) +
                                 " action(s) of the log file Base.Q7L"),
            std::string::npos)
      << server.output();
  // Without backup settings the integration is asked in its dialog, and
  // the daemon takes its default, which loses nothing.
  EXPECT_NE(server.output().find(
                "dialog (BackupIntegrat): br_Integrate / br_NewLog / b_ok / b_cancel -> item 3"),
            std::string::npos)
      << server.output();
  server.Signal(SIGTERM);
  EXPECT_EQ(server.Exit(), 0) << server.output();

  // Every record of the run is there.
  const TableStructure& s = *OpenTableStructures().Structure(1);
  ASSERT_EQ(AttachDataFile(FSRef{path}, false), noErr);
  OpenRecordLayer();
  for (SInt32 n = 0; n < kRecords; ++n) {
    SCOPED_TRACE(n);
    std::vector<UInt8> image;
    ASSERT_EQ(ReadStoredRecordImage(1, n, image), noErr);
    RecordBuffer* b = nullptr;
    ASSERT_EQ(DecodeRecordImage(s, image.data(), SInt32(image.size()), &b), noErr);
    FieldValue v;
    EXPECT_EQ(GetRecordFieldValue(s, *b, 1, &v), noErr);
    EXPECT_EQ(v.longValue, apptest::PersonId(n));
    EXPECT_EQ(GetRecordFieldValue(s, *b, 2, &v), noErr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.alpha + 1), v.alpha[0]),
              apptest::PersonName(n));
    DisposeRecordBuffer(b);
  }
  EXPECT_EQ(RecordSlotCount(1), kRecords);
  CloseRecordLayer();
  EXPECT_EQ(CloseDataSegments(), noErr);
  OpenTableStructures().Clear();
  EXPECT_EQ(SetCachePoolLimits(0), noErr);
}

// A data file whose name differs from the structure's only in case is its
// data file, as where file names ignored case: no second one is made.
TEST_F(ServerProcessTest, TheDataFileIsFoundWhateverTheCaseOfItsName) {
  const std::string structure = MakePeopleStructure(true);
  ASSERT_FALSE(structure.empty());
  const std::string path = dir_ + "/base.q7d";
  PrepareEngine();
  ASSERT_EQ(FormatNewDataFile({{FSRef{path}, 0}}, 2, 1), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);

  ServerChild server({structure});
  ASSERT_TRUE(server.WaitFor("serving " + structure)) << server.output();
  server.Signal(SIGTERM);
  EXPECT_EQ(server.Exit(), 0) << server.output();
  EXPECT_NE(FSRefExists(FSRef{dir_ + "/Base.Q7D"}), noErr) << server.output();
  ASSERT_EQ(AttachDataFile(FSRef{path}, false), noErr);
  EXPECT_EQ(DataTableCount(), 1);
  EXPECT_EQ(CloseDataSegments(), noErr);
  EXPECT_EQ(SetCachePoolLimits(0), noErr);
}

// The opening reads the structure's users and groups: lists it can read
// open the database (one without a Designer password is said in the log),
// and a damaged list stops the opening with its message.
TEST_F(ServerProcessTest, TheOpeningLoadsTheUsersAndGroupsOfTheStructure) {
  using namespace userstest;
  struct Case {
    const char* what;
    std::vector<User> users;
    SInt16 countAt32;
    bool serves;
    const char* says;
  } cases[] = {
      {"with passwords", {{"Designer", "pw"}, {"Administrator", "a"}}, -1, true, "serving "},
      {"no Designer password", {{"Designer", ""}}, -1, true, "no Designer password"},
      {"group counts that differ",
       {{"Designer", "pw"}},
       5,
       false,
       "The users and groups of the structure cannot be read."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string structure = MakePeopleStructure(false);
    ASSERT_FALSE(structure.empty());
    InitPseudoResources();
    const SInt16 ref = OpenPseudoResFile(platform::ColonPathFromPosix(structure), false);
    ASSERT_GT(ref, 0);
    Group group{"Staff", {1, 2}};
    group.countAt32 = c.countAt32;
    for (SInt16 id : {0, 1}) {
      const std::vector<UInt8> bytes = Scrambled(
          id == 0 ? Stream(c.users, {group}) : Stream({}, {}), structurekeys::kUsersResourceKey);
      Handle h = NewHandle(Size(bytes.size()));
      std::memcpy(*h, bytes.data(), bytes.size());
      AddPseudoResource(h, 'PAQ7', id);
    }
    ASSERT_EQ(PseudoResError(), noErr);
    ClosePseudoResFile(ref, true);

    ServerChild server({structure});
    if (c.serves) {
      ASSERT_TRUE(server.WaitFor(c.says)) << server.output();
      ASSERT_TRUE(server.WaitFor("serving " + structure)) << server.output();
      server.Signal(SIGTERM);
      EXPECT_EQ(server.Exit(), 0) << server.output();
    } else {
      EXPECT_EQ(server.Exit(), 1) << server.output();
      EXPECT_NE(server.output().find(c.says), std::string::npos) << server.output();
    }
  }
}

// The running server stores the scheduler's settings in the open structure:
// one opened without them runs with preset 1 and writes it there.
TEST_F(ServerProcessTest, TheOpeningWritesTheSchedulerSettingsTheServerRunsWith) {
  const std::string structure = MakeStructure("Base.Q7B");
  {
    ServerChild server({structure});
    ASSERT_TRUE(server.WaitFor("serving " + structure)) << server.output();
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Exit(), 0) << server.output();
  }
  InitPseudoResources();
  const SInt16 ref = OpenPseudoResFile(platform::ColonPathFromPosix(structure), true);
  ASSERT_GT(ref, 0);
  Handle settings = GetPseudoResource('schd', 2, true);
  ASSERT_NE(settings, nullptr);
  ASSERT_EQ(GetHandleSize(settings), 26);
  EXPECT_EQ(platform::ReadBE16(*settings), 0) << "ticks between event waits";
  EXPECT_EQ(platform::ReadBE16(*settings + 2), 8) << "maximum timeout, whole ticks";
  EXPECT_EQ(platform::ReadBE16(*settings + 4), 0) << "base timeout";
  ClosePseudoResFile(ref, false);
}

// A second quit signal while the server tears itself down (after its
// session stopped reading signals) is taken as "already quitting": the
// server still ends by its own exit with status 0, never by the signal.
TEST_F(ServerProcessTest, ASecondQuitSignalDuringTheTeardownKeepsTheCleanExit) {
  const std::string structure = MakeStructure("Base.Q7B");
  for (const int second : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(second);
    ServerChild server({structure});
    ASSERT_TRUE(server.WaitFor("serving " + structure)) << server.output();
    server.Signal(SIGTERM);
    // Said once the session has ended, during the teardown.
    ASSERT_TRUE(server.WaitFor("the SSL bundle is unloaded")) << server.output();
    server.Signal(second);
    EXPECT_EQ(server.Exit(), 0) << server.output();
    EXPECT_NE(server.output().find("stopped (exit 0)"), std::string::npos) << server.output();
  }
}

}  // namespace
