// The q7server executable and the log beside a data file, as an operator
// handles them: a log copied in from another database, an older copy of
// the database's own log copied back over it, and a log written before logs
// named their data file. A log that is not the data file's refuses the
// opening, in words naming both files (and both action numbers for an older
// copy), with every file byte for byte as it was and the log untouched; a new
// log is started beside an older one only when the server's setting says
// so, the older one kept. A log that names no data file is taken and gets
// the mark with its next header write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/FolderPictureForTests.h"
#include "app/ServerFixturesForTests.h"
#include "app/ServerHarnessForTests.h"
#include "client/ClientSession.h"
#include "engine/data/DataFile.h"
#include "engine/data/TableGlobals.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/records/RecordLayer.h"
#include "engine/data/records/RecordStore.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::ServerChild;

std::vector<UInt8> BindingFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<UInt8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What `cp` does: the bytes, in a file written anew.
void CopyFile(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

// The data file's identity (header bytes 56-63) and current action number
// (32-39); a log header's end action number (8-15) and the data file it
// names (words 1 and 7).
UInt64 DataIdentity(const std::vector<UInt8>& data) {
  return data.size() < 64 ? 0 : platform::ReadBE64(data.data() + 56);
}
UInt64 DataCurrentAction(const std::vector<UInt8>& data) {
  return data.size() < 64 ? 0 : platform::ReadBE64(data.data() + 32);
}
UInt64 LogEndAction(const std::vector<UInt8>& log) {
  return log.size() < 36 ? 0 : platform::ReadBE64(log.data() + 8);
}
UInt64 LogFirstAction(const std::vector<UInt8>& log) {
  return log.size() < 36 ? 0 : platform::ReadBE64(log.data() + 16);
}
UInt64 LogMark(const std::vector<UInt8>& log) {
  return log.size() < 36 ? 0
                         : UInt64(platform::ReadBE32(log.data() + 4)) << 32 |
                               platform::ReadBE32(log.data() + 28);
}
std::string Hex(UInt64 identity) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(identity));
  return text;
}

// A save body of request 55 for People: Id and Name.
q7client::Bytes NewPerson(SInt32 id) {
  q7client::Bytes body;
  auto put16 = [&](UInt16 v) {
    body.push_back(UInt8(v >> 8));
    body.push_back(UInt8(v));
  };
  const std::string name = "person " + std::to_string(id);
  put16(UInt16(-1));  // table 1, the new record's number asked for
  put16(1);           // Id, longint
  put16(9);
  for (int shift = 24; shift >= 0; shift -= 8) body.push_back(UInt8(UInt32(id) >> shift));
  put16(2);  // Name, alpha
  put16(0);
  body.push_back(UInt8(name.size()));
  body.insert(body.end(), name.begin(), name.end());
  return body;
}

class LogBindingServerTest : public apptest::DatabaseFolderTest {
 protected:
  LogBindingServerTest() : DatabaseFolderTest("q7logbinding.") {}

  // Database `name`: a folder holding Base.Q7B (People), Base.Q7D with no
  // record yet and its log Base.Q7L, and the server's settings with
  // `settings` added.
  std::string Folder(const std::string& name) const { return dir_ + "/" + name; }
  std::string Structure(const std::string& name) const { return Folder(name) + "/Base.Q7B"; }
  std::string Data(const std::string& name) const { return Folder(name) + "/Base.Q7D"; }
  std::string Log(const std::string& name) const { return Folder(name) + "/Base.Q7L"; }
  void MakeDatabase(const std::string& name) {
    ASSERT_EQ(mkdir(Folder(name).c_str(), 0755), 0);
    ASSERT_TRUE(apptest::MakeTableStructure(Structure(name), {apptest::PeopleTable(false)}));
    ASSERT_TRUE(apptest::MakePeopleData(Data(name), 0, Log(name)));
    ASSERT_TRUE(apptest::ClosePeopleData());
    Settings(name, "");
  }
  void Settings(const std::string& name, const std::string& lines) {
    std::ofstream out(Folder(name) + "/q7server.conf", std::ios::trunc);
    out << "client-server-address = 127.0.0.1\nclient-server-port = 0\n" << lines;
  }

  std::unique_ptr<ServerChild> Start(const std::string& name, ServerChild::Environment env = {}) {
    env.push_back({"Q7SERVER_CONF", Folder(name) + "/q7server.conf"});
    return std::make_unique<ServerChild>(std::vector<std::string>{Structure(name)}, env);
  }

  // A session logged in as the Designer on a server that serves.
  std::unique_ptr<q7client::ClientSession> Connect(ServerChild& server) {
    std::string rest;
    EXPECT_TRUE(server.WaitForLine(apptest::kListeningLogText, &rest)) << server.output();
    const long port = std::strtol(rest.c_str(), nullptr, 10);
    q7client::SessionOptions options;
    options.timeoutMs = apptest::ServerHarness::kClientWaitMs;
    options.pumpWaitMs = 20;
    auto session = std::make_unique<q7client::ClientSession>(options);
    EXPECT_TRUE(session->Connect("127.0.0.1", UInt16(port)));
    q7client::HandshakeAnswer answer;
    SInt16 result = 1;
    EXPECT_TRUE(session->Handshake(true, &answer));
    EXPECT_TRUE(session->Login("Designer", "", &result));
    EXPECT_EQ(result, 0);
    return session;
  }
  // Saves people first .. last - 1, each acknowledged.
  static void Save(q7client::ClientSession& session, SInt32 first, SInt32 last) {
    for (SInt32 id = first; id < last; ++id) {
      q7client::Reply reply;
      ASSERT_TRUE(session.Request(55, NewPerson(id), &reply));
      ASSERT_EQ(reply.error, 0) << "person " << id;
    }
  }
  // Serves database `name` once, saving people first .. last - 1; then
  // stops it cleanly.
  void Run(const std::string& name, SInt32 first, SInt32 last) {
    auto server = Start(name);
    {
      auto session = Connect(*server);
      ASSERT_NO_FATAL_FAILURE(Save(*session, first, last));
      EXPECT_TRUE(session->Close());
    }
    server->Signal(SIGINT);
    EXPECT_EQ(server->Exit(), 0) << server->output();
  }

  // The opening of `name` is refused with `says` in the server's words and
  // leaves every file of the folder as it was: the server makes no call
  // that changes one of them.
  void ExpectRefusedChangingNothing(const std::string& name, const std::string& says) {
    const apptest::FolderPicture before = apptest::PictureOfFolder(Folder(name));
    const std::string record = dir_ + "/changes.txt";
    { std::ofstream(record, std::ios::trunc); }
    auto server = Start(name, {{platform::sim::kFileChangeRecordVariable, record}});
    EXPECT_EQ(server->Exit(), 1) << server->output();
    EXPECT_NE(server->output().find(says), std::string::npos) << says << "\n" << server->output();
    EXPECT_EQ(server->output().find("serving"), std::string::npos) << server->output();
    EXPECT_EQ(apptest::FolderChanges(before, apptest::PictureOfFolder(Folder(name))), "");
    std::string calls;
    for (const platform::sim::FileChange& c : platform::sim::ReadFileChangeRecord(record))
      if (c.path.rfind(Folder(name) + "/", 0) == 0 || c.to.rfind(Folder(name) + "/", 0) == 0)
        calls += " " + c.call + " " + c.path;
    EXPECT_EQ(calls, "");
  }

  // The records of People the data file of `name` holds (read here).
  SInt32 StoredPeople(const std::string& name) {
    if (AttachDataFile(FSRef{Data(name)}, true) != noErr) return -1;
    OpenRecordLayer();
    SInt32 n = 0;
    for (SInt32 record = 0; record < RecordSlotCount(1); ++record)
      if (std::vector<UInt8> image; ReadStoredRecordImage(1, record, image) == noErr) ++n;
    CloseRecordLayer();
    EXPECT_EQ(CloseDataSegments(), noErr);
    return n;
  }
};

// Two databases; B's log copied over A's (and, in the second case, A's
// data file brought back from an older copy too, so that the log holds more
// actions than the data file): B's actions would be integrated into A. The
// opening is refused, naming both files and the identities that tell them
// apart.
TEST_F(LogBindingServerTest, AnotherDatabasesLogIsRefusedNamingBothFiles) {
  struct Case {
    const char* name;
    bool dataFileBehind;
  };
  const Case cases[] = {{"B's log in place of A's", false},
                        {"B's log in place of A's, A's data file behind", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(MakeDatabase("A"));
    ASSERT_NO_FATAL_FAILURE(MakeDatabase("B"));
    ASSERT_NO_FATAL_FAILURE(Run("A", 1, 4));
    const std::string olderData = Folder("A") + "/older.Q7D";
    CopyFile(Data("A"), olderData);
    ASSERT_NO_FATAL_FAILURE(Run("A", 4, 6));
    ASSERT_NO_FATAL_FAILURE(Run("B", 100, 108));
    const UInt64 a = DataIdentity(BindingFileBytes(Data("A")));
    const UInt64 b = DataIdentity(BindingFileBytes(Data("B")));
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    ASSERT_NE(a, b);
    EXPECT_EQ(LogMark(BindingFileBytes(Log("B"))), b);

    CopyFile(Log("B"), Log("A"));
    if (c.dataFileBehind) CopyFile(olderData, Data("A"));
    ExpectRefusedChangingNothing(
        "A", "the log file " + Log("A") + " belongs to another data file: it names the data file " +
                 Hex(b) + ", and the data file " + Data("A") + " is " + Hex(a));
    ASSERT_TRUE(platform::test::RemoveTempFolder(Folder("A")));
    ASSERT_TRUE(platform::test::RemoveTempFolder(Folder("B")));
  }
}

// A log written before logs named their data file (words 1 and 7 zero) is
// taken as the data file's, and its next header write names the data file.
TEST_F(LogBindingServerTest, ALogThatNamesNoDataFileIsTakenAndMarkedAtItsNextHeaderWrite) {
  ASSERT_NO_FATAL_FAILURE(MakeDatabase("A"));
  ASSERT_NO_FATAL_FAILURE(Run("A", 1, 3));
  std::vector<UInt8> log = BindingFileBytes(Log("A"));
  ASSERT_GE(log.size(), 36u);
  for (size_t i : {4, 5, 6, 7, 28, 29, 30, 31}) log[i] = 0;
  {
    std::ofstream out(Log("A"), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(log.data()), std::streamsize(log.size()));
  }
  ASSERT_EQ(LogMark(BindingFileBytes(Log("A"))), 0u);

  ASSERT_NO_FATAL_FAILURE(Run("A", 3, 5));
  const UInt64 identity = DataIdentity(BindingFileBytes(Data("A")));
  EXPECT_NE(identity, 0u);
  EXPECT_EQ(LogMark(BindingFileBytes(Log("A"))), identity);
  EXPECT_EQ(LogEndAction(BindingFileBytes(Log("A"))),
            DataCurrentAction(BindingFileBytes(Data("A"))));
}

// Saves acknowledged after the log was copied aside, then the copy put back
// over the log: the copy lacks actions the data file holds. Without the
// setting the opening is refused, naming both numbers, and nothing is
// written; with it, the older log is kept as it is under a name that says
// so, a new log takes its place, and the next opening takes the new one.
TEST_F(LogBindingServerTest, AnOlderCopyOfTheLogIsRefusedNamingBothNumbers) {
  struct Case {
    const char* name;
    const char* settings;
    bool served;
  };
  const Case cases[] = {
      {"without the setting", "", false},
      {"with the setting", "new-log-beside-older-log = yes\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(MakeDatabase("A"));
    const std::string aside = Folder("A") + "/aside.Q7L";
    {
      auto server = Start("A");
      auto session = Connect(*server);
      ASSERT_NO_FATAL_FAILURE(Save(*session, 1, 6));
      CopyFile(Log("A"), aside);
      ASSERT_NO_FATAL_FAILURE(Save(*session, 6, 11));
      EXPECT_TRUE(session->Close());
      server->Signal(SIGINT);
      EXPECT_EQ(server->Exit(), 0) << server->output();
    }
    const std::vector<UInt8> older = BindingFileBytes(aside);
    const UInt64 logEnd = LogEndAction(older);
    const UInt64 dataAction = DataCurrentAction(BindingFileBytes(Data("A")));
    ASSERT_LT(logEnd, dataAction);
    CopyFile(aside, Log("A"));
    Settings("A", c.settings);

    if (!c.served) {
      ExpectRefusedChangingNothing("A", "the log file " + Log("A") + " ends at action " +
                                            std::to_string(logEnd) + ", but the data file " +
                                            Data("A") + " holds actions up to " +
                                            std::to_string(dataAction));
      EXPECT_TRUE(BindingFileBytes(Log("A")) == older);
    } else {
      auto server = Start("A");
      {
        auto session = Connect(*server);
        EXPECT_NE(
            server->output().find("the log file " + Log("A") + " ended at action " +
                                  std::to_string(logEnd) + ", behind the data file's action " +
                                  std::to_string(dataAction) + ": it is kept as it was, as " +
                                  Folder("A") + "/Base.older.Q7L, and a new log file " + Log("A") +
                                  " takes the data file's next actions"),
            std::string::npos)
            << server->output();
        EXPECT_NE(server->output().find("new-log-beside-older-log"), std::string::npos)
            << server->output();
        ASSERT_NO_FATAL_FAILURE(Save(*session, 11, 12));
        EXPECT_TRUE(session->Close());
      }
      server->Signal(SIGINT);
      EXPECT_EQ(server->Exit(), 0) << server->output();
      // The older log as it was, the new one from the data file's action on.
      EXPECT_TRUE(BindingFileBytes(Folder("A") + "/Base.older.Q7L") == older);
      const std::vector<UInt8> log = BindingFileBytes(Log("A"));
      EXPECT_EQ(LogFirstAction(log), dataAction);
      EXPECT_EQ(LogEndAction(log), dataAction + 1);
      EXPECT_EQ(LogMark(log), DataIdentity(BindingFileBytes(Data("A"))));
      // The next opening takes the new log without a word.
      Settings("A", "");
      ASSERT_NO_FATAL_FAILURE(Run("A", 12, 13));
    }
    ASSERT_TRUE(platform::test::RemoveTempFolder(Folder("A")));
  }
}

// A backup of the data file at action 50, then 30 saves, then an older copy
// of the log put back and a new log started beside it (the setting) from
// action 80, then 10 saves, then the backup put back over the data file:
// the new log begins after action 80, and actions 51 to 80 are in neither
// the data file nor the log. Integrated as it is, the 30 acknowledged saves
// would be gone without a word. The opening is refused, naming both numbers,
// the missing range and what to do, and nothing is written; the log that
// holds them, put back first, brings every save back, and the setting
// integrates what the log holds, saying what is missing.
TEST_F(LogBindingServerTest, ALogThatBeginsAfterTheDataFileIsRefusedNamingTheMissingActions) {
  ASSERT_NO_FATAL_FAILURE(MakeDatabase("A"));
  ASSERT_NO_FATAL_FAILURE(Run("A", 1, 51));
  const std::string backup = Folder("A") + "/backup.Q7D";
  const std::string olderLog = Folder("A") + "/at-50.Q7L";
  const std::string wholeLog = Folder("A") + "/at-80.Q7L";
  CopyFile(Data("A"), backup);
  CopyFile(Log("A"), olderLog);
  const UInt64 backedUpAt = DataCurrentAction(BindingFileBytes(backup));
  ASSERT_NO_FATAL_FAILURE(Run("A", 51, 81));
  CopyFile(Log("A"), wholeLog);
  const UInt64 newLogFrom = DataCurrentAction(BindingFileBytes(Data("A")));
  ASSERT_GT(newLogFrom, backedUpAt);
  CopyFile(olderLog, Log("A"));
  Settings("A", "new-log-beside-older-log = yes\n");
  ASSERT_NO_FATAL_FAILURE(Run("A", 81, 91));
  Settings("A", "");
  const std::vector<UInt8> newLog = BindingFileBytes(Log("A"));
  ASSERT_EQ(LogFirstAction(newLog), newLogFrom);
  const UInt64 logEnd = LogEndAction(newLog);
  CopyFile(backup, Data("A"));

  const std::string missing = std::to_string(backedUpAt + 1) + " to " + std::to_string(newLogFrom);
  ExpectRefusedChangingNothing(
      "A", "the log file " + Log("A") + " begins after action " + std::to_string(newLogFrom) +
               " (its actions are " + std::to_string(newLogFrom + 1) + " to " +
               std::to_string(logEnd) + "), but the data file " + Data("A") +
               " holds actions up to " + std::to_string(backedUpAt) + ": actions " + missing +
               " are in neither");
  ExpectRefusedChangingNothing("A", "Put back the log file that holds actions " + missing);
  ExpectRefusedChangingNothing("A", "set integrate-log-gap = yes");

  // The log that holds them first, then the new one: every save is back.
  CopyFile(wholeLog, Log("A"));
  ASSERT_NO_FATAL_FAILURE(Run("A", 91, 91));
  EXPECT_EQ(DataCurrentAction(BindingFileBytes(Data("A"))), newLogFrom);
  {
    std::ofstream out(Log("A"), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(newLog.data()), std::streamsize(newLog.size()));
  }
  ASSERT_NO_FATAL_FAILURE(Run("A", 91, 91));
  EXPECT_EQ(DataCurrentAction(BindingFileBytes(Data("A"))), logEnd);
  EXPECT_EQ(StoredPeople("A"), 90);

  // Without that log, the setting integrates what the log holds and says
  // what is missing.
  CopyFile(backup, Data("A"));
  {
    std::ofstream out(Log("A"), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(newLog.data()), std::streamsize(newLog.size()));
  }
  Settings("A", "integrate-log-gap = yes\n");
  {
    auto server = Start("A");
    auto session = Connect(*server);
    EXPECT_NE(server->output().find("actions " + missing +
                                    ", which neither holds, are missing from the data file"),
              std::string::npos)
        << server->output();
    EXPECT_NE(server->output().find("integrated " + std::to_string(logEnd - newLogFrom) +
                                    " action(s) of the log file Base.Q7L"),
              std::string::npos)
        << server->output();
    EXPECT_TRUE(session->Close());
    server->Signal(SIGINT);
    EXPECT_EQ(server->Exit(), 0) << server->output();
  }
  EXPECT_EQ(StoredPeople("A"), 60);
}

// Another database's log (its People holds Name before Id) copied over this
// one's, the data file at action 10 and the log at 50: its actions 11 to 50
// would be integrated as records of this People, read with the wrong
// layout. Whether the data file has an identity or not, and whether the
// foreign log names its own data file or none, the opening is refused at
// action 11, naming what did not fit, before anything is written; the
// foreign log is not marked.
TEST_F(LogBindingServerTest, AnotherDatabasesLogIsRefusedAtTheFirstActionThatDoesNotFit) {
  struct Case {
    const char* name;
    bool dataFileIdentity;  // the data file was served (has an identity)
    bool foreignMarked;     // the foreign log was served with its database
  };
  const Case cases[] = {
      {"an unmarked log, the data file with an identity", true, false},
      {"an unmarked log, the data file without one", false, false},
      {"a marked log, the data file without an identity", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(mkdir(Folder("A").c_str(), 0755), 0);
    ASSERT_TRUE(apptest::MakeTableStructure(Structure("A"), {apptest::PeopleTable(false)}));
    Settings("A", "");
    if (c.dataFileIdentity) {
      ASSERT_TRUE(apptest::MakePeopleData(Data("A"), 0, Log("A")));
      ASSERT_TRUE(apptest::ClosePeopleData());
      ASSERT_NO_FATAL_FAILURE(Run("A", 1, 11));
    } else {
      ASSERT_TRUE(apptest::MakePeopleData(Data("A"), 10, Log("A")));
      ASSERT_TRUE(apptest::ClosePeopleData());
    }
    ASSERT_EQ(DataCurrentAction(BindingFileBytes(Data("A"))), 10u);
    EXPECT_EQ(DataIdentity(BindingFileBytes(Data("A"))) != 0, c.dataFileIdentity);

    ASSERT_EQ(mkdir(Folder("B").c_str(), 0755), 0);
    ASSERT_TRUE(apptest::MakeTableStructure(Structure("B"), {apptest::NameFirstPeopleTable()}));
    ASSERT_TRUE(apptest::MakePeopleData(Data("B"), 50, Log("B"), -1, nullptr, true));
    ASSERT_TRUE(apptest::ClosePeopleData());
    Settings("B", "");
    if (c.foreignMarked) {
      ASSERT_NO_FATAL_FAILURE(Run("B", 0, 0));
    }
    EXPECT_EQ(LogMark(BindingFileBytes(Log("B"))) != 0, c.foreignMarked);

    CopyFile(Log("B"), Log("A"));
    const std::vector<UInt8> foreign = BindingFileBytes(Log("A"));
    ExpectRefusedChangingNothing(
        "A", "the log file " + Log("A") + " is not the data file " + Data("A") +
                 "'s: its action 11 does not fit the structure: its record of table 1 (People) "
                 "holds field 1 of type alpha (0), where the table's field 1 (Id) is of type "
                 "longint (9)");
    ExpectRefusedChangingNothing("A", "Put this data file's own log file in its place");
    EXPECT_TRUE(BindingFileBytes(Log("A")) == foreign);
    ASSERT_TRUE(platform::test::RemoveTempFolder(Folder("A")));
    ASSERT_TRUE(platform::test::RemoveTempFolder(Folder("B")));
  }
}

// A data file made before identities, served once by this server (it got an
// identity, and its log names it), then an older copy of it (a backup made
// before, without an identity) put back: the log continues the copy's
// actions, so the copy takes the identity the log names, its lacking actions
// are integrated, and the next openings serve it as they would the file it
// replaced.
TEST_F(LogBindingServerTest, ADataFileMadeBeforeIdentitiesTakesTheIdentityItsLogNames) {
  ASSERT_EQ(mkdir(Folder("A").c_str(), 0755), 0);
  ASSERT_TRUE(apptest::MakeTableStructure(Structure("A"), {apptest::PeopleTable(false)}));
  std::vector<UInt8> older;
  ASSERT_TRUE(apptest::MakePeopleData(Data("A"), 20, Log("A"), 10, &older));
  ASSERT_TRUE(apptest::ClosePeopleData());
  Settings("A", "");
  ASSERT_EQ(DataIdentity(older), 0u);
  ASSERT_NO_FATAL_FAILURE(Run("A", 100, 110));
  const UInt64 identity = DataIdentity(BindingFileBytes(Data("A")));
  ASSERT_NE(identity, 0u);
  ASSERT_EQ(LogMark(BindingFileBytes(Log("A"))), identity);
  const UInt64 logEnd = LogEndAction(BindingFileBytes(Log("A")));
  {
    std::ofstream out(Data("A"), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(older.data()), std::streamsize(older.size()));
  }
  for (int opening = 1; opening <= 2; ++opening) {
    SCOPED_TRACE("opening " + std::to_string(opening));
    ASSERT_NO_FATAL_FAILURE(Run("A", 0, 0));
    EXPECT_EQ(DataIdentity(BindingFileBytes(Data("A"))), identity);
    EXPECT_EQ(LogMark(BindingFileBytes(Log("A"))), identity);
    EXPECT_EQ(DataCurrentAction(BindingFileBytes(Data("A"))), logEnd);
  }
  EXPECT_EQ(StoredPeople("A"), 30);
}

// A kill -9 while a backup starts a new log can leave the log only as
// "Base.Q7L.old" (shut, synced and set aside, its successor not made yet),
// or beside an empty "Base.Q7L" (made, its header not written yet): the
// files are made so here, from a database served and stopped. The opening
// takes the ".old" back when it names this data file and holds every action
// the data file holds, saying so, and the database is served with every
// acknowledged save and goes on logging. Any other ".old" is not taken: the
// opening is refused, naming why and what to do, with every file as it was;
// so is a log missing with nothing beside it, which a new log replaces only
// when the server's setting says so. (The crash matrices of the backup end
// a real new log's start at each of its steps.)
TEST_F(LogBindingServerTest, ALogSetAsideByANewLogACrashCutShortIsTakenBackWhenItIsTheDataFiles) {
  enum class Left { kOldOnly, kOldBesideEmptyLog, kOlderOld, kOtherDatabasesOld, kNothing };
  struct Case {
    const char* name;
    Left left;
    bool served;
  };
  const Case cases[] = {
      {"the .old alone", Left::kOldOnly, true},
      {"the .old beside an empty log", Left::kOldBesideEmptyLog, true},
      {"an older .old", Left::kOlderOld, false},
      {"another database's .old", Left::kOtherDatabasesOld, false},
      {"nothing beside the missing log", Left::kNothing, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(MakeDatabase("A"));
    const std::string old = Log("A") + ".old";
    const std::string copy = Folder("A") + "/copy.Q7L";
    // Five saves, acknowledged (a copy of the log taken after three).
    ASSERT_NO_FATAL_FAILURE(Run("A", 1, 4));
    CopyFile(Log("A"), copy);
    ASSERT_NO_FATAL_FAILURE(Run("A", 4, 6));
    const UInt64 saved = LogEndAction(BindingFileBytes(Log("A")));
    ASSERT_EQ(saved, DataCurrentAction(BindingFileBytes(Data("A"))));
    switch (c.left) {
      case Left::kOldOnly: std::filesystem::rename(Log("A"), old); break;
      case Left::kOldBesideEmptyLog:
        std::filesystem::rename(Log("A"), old);
        std::ofstream(Log("A"), std::ios::trunc);
        break;
      case Left::kOlderOld:
        std::filesystem::rename(copy, old);
        std::filesystem::remove(Log("A"));
        break;
      case Left::kOtherDatabasesOld:
        ASSERT_NO_FATAL_FAILURE(MakeDatabase("B"));
        ASSERT_NO_FATAL_FAILURE(Run("B", 100, 108));
        CopyFile(Log("B"), old);
        std::filesystem::remove(Log("A"));
        break;
      case Left::kNothing: std::filesystem::remove(Log("A")); break;
    }
    std::filesystem::remove(copy);
    const std::vector<UInt8> kept = BindingFileBytes(old);

    if (c.served) {
      auto server = Start("A");
      {
        auto session = Connect(*server);
        EXPECT_NE(server->output().find("the log file " + Log("A") + " was found only as " + old),
                  std::string::npos)
            << server->output();
        EXPECT_NE(server->output().find("so it is taken back as " + Log("A")), std::string::npos)
            << server->output();
        ASSERT_NO_FATAL_FAILURE(Save(*session, 6, 8));
        EXPECT_TRUE(session->Close());
      }
      server->Signal(SIGINT);
      EXPECT_EQ(server->Exit(), 0) << server->output();
      // The log set aside is the log again, holding every save and the two
      // after; nothing is left beside it.
      EXPECT_FALSE(std::filesystem::exists(old));
      const std::vector<UInt8> log = BindingFileBytes(Log("A"));
      // Its actions as they were, then two more.
      ASSERT_GT(log.size(), kept.size());
      EXPECT_TRUE(std::equal(kept.begin() + 36, kept.end(), log.begin() + 36));
      EXPECT_EQ(LogEndAction(kept), saved);
      EXPECT_EQ(LogEndAction(log), saved + 2);
      EXPECT_EQ(LogEndAction(log), DataCurrentAction(BindingFileBytes(Data("A"))));
      ASSERT_NO_FATAL_FAILURE(Run("A", 8, 9));
    } else {
      const std::vector<UInt8> data = BindingFileBytes(Data("A"));
      const std::string why =
          c.left == Left::kOlderOld
              ? old + " ends at action " + std::to_string(LogEndAction(kept)) +
                    ", before the data file's action " + std::to_string(saved) +
                    ": it is an older log that lacks actions the data file holds, so it is not "
                    "taken back in its place"
          : c.left == Left::kOtherDatabasesOld
              ? old + " is another data file's log: it names the data file " + Hex(LogMark(kept)) +
                    ", and this data file is " + Hex(DataIdentity(data)) +
                    ", so it is not taken back in its place"
              : "";
      ExpectRefusedChangingNothing(
          "A", "the log file " + Log("A") + " that the data file " + Data("A") +
                   " names is missing (error -43)" + (why.empty() ? "" : "; " + why) +
                   ". Put the log file back at " + Log("A") +
                   ", or set new-log-for-missing-log = yes in the server's settings to start a "
                   "new log file in its place");
      EXPECT_TRUE(BindingFileBytes(old) == kept);
      // The setting gives the missing log up for a new one, from the data
      // file's last action on; the ".old" stays as it is.
      Settings("A", "new-log-for-missing-log = yes\n");
      {
        auto server = Start("A");
        auto session = Connect(*server);
        EXPECT_NE(server->output().find("starting a new log file in place of the missing log "
                                        "file " +
                                        Log("A") + ": accepted"),
                  std::string::npos)
            << server->output();
        EXPECT_TRUE(session->Close());
        server->Signal(SIGINT);
        EXPECT_EQ(server->Exit(), 0) << server->output();
      }
      const std::vector<UInt8> log = BindingFileBytes(Log("A"));
      EXPECT_EQ(LogFirstAction(log), DataCurrentAction(BindingFileBytes(Data("A"))));
      EXPECT_TRUE(BindingFileBytes(old) == kept);
    }
    ASSERT_TRUE(platform::test::RemoveTempFolder(Folder("A")));
    if (std::filesystem::exists(Folder("B"))) {
      ASSERT_TRUE(platform::test::RemoveTempFolder(Folder("B")));
    }
  }
}

}  // namespace
