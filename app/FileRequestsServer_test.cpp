// The running q7server moves whole files over 127.0.0.1: files of the
// database folder written and read back in both body forms, a replaced file
// with the body's type and creator, paths that would leave the folder or go
// through a link refused, the database's own files and the key pair never
// read or written; the structure sent in 512-byte pieces without the users;
// and a plug-in cache folder listed and its files sent in 2048-byte pieces,
// aliases followed, hidden files and broken chains left out; and the
// plug-ins archived into that folder, the archives unpacking to their files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/ServerHarnessForTests.h"
#include "app/ServerRequestsForTests.h"
#include "backup/archive/ArchiveTestSupport.h"
#include "backup/archive/FolderPackTestSupport.h"
#include "backup/archive/VFileFolderUnStream.h"
#include "client/ClientSession.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/UsersAndGroups.h"
#include "platform/Endian.h"
#include "platform/Files.h"

namespace {

using apptest::ServerHarness;
using q7client::Bytes;
using q7client::ClientSession;
using q7client::Reply;

constexpr SInt16 kFileRead = 107;
constexpr SInt16 kFileWrite = 108;
constexpr SInt16 kFileStructure = 121;
constexpr SInt16 kFileListing = 143;
constexpr SInt16 kFileCached = 144;

// 107 and 108's name form.
Bytes FileNameBody(const std::string& name, OSType type = 0, OSType creator = 0,
                   const std::string& contents = "") {
  Bytes body(42, 0);
  body[0] = UInt8(name.size());
  std::copy(name.begin(), name.end(), body.begin() + 1);
  platform::WriteBE32(body.data() + 34, type);
  platform::WriteBE32(body.data() + 38, creator);
  body.insert(body.end(), contents.begin(), contents.end());
  return body;
}
// The path form: the text in its stream form, in UTF-16 or bytes.
Bytes FilePathBody(const std::string& text, bool utf16, const std::string& contents = "") {
  Bytes body(42, 0);
  Bytes head(8);
  platform::WriteBE32(head.data(), UInt32(text.size()));
  platform::WriteBE32(head.data() + 4, utf16 ? 2 : 0);
  body.insert(body.end(), head.begin(), head.end());
  for (const char c : text) {
    if (utf16) body.push_back(0);
    body.push_back(UInt8(c));
  }
  body.insert(body.end(), utf16 ? 2 : 1, 0);
  body.insert(body.end(), contents.begin(), contents.end());
  return body;
}
Bytes FileCacheBody(SInt32 flags, const std::string& name = "", bool withName = false) {
  Bytes body(4);
  platform::WriteBE32(body.data(), UInt32(flags));
  if (withName) {
    body.push_back(UInt8(name.size()));
    body.insert(body.end(), name.begin(), name.end());
  }
  return body;
}

Bytes FileText(const std::string& s) { return Bytes(s.begin(), s.end()); }

void FilePut(const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
}
std::string FileGet(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<size_t> FilePieceSizes(const Reply& reply) {
  std::vector<size_t> sizes;
  for (const Bytes& piece : reply.pieces) sizes.push_back(piece.size());
  return sizes;
}

TEST(FileRequestsServerTest, FilesOfTheDatabaseFolderStayInsideItAndTheOwnFilesAreRefused) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  auto session = harness.ConnectAsDesigner();
  const std::string folder = harness.folder();
  Reply reply;

  reply =
      apptest::Ask(session.get(), kFileWrite, FileNameBody("Notes.txt", 'TEXT', 'ttxt', "hello"));
  EXPECT_EQ(reply.code(), 0);
  EXPECT_EQ(FileGet(folder + "/Notes.txt"), "hello");
  reply = apptest::Ask(session.get(), kFileWrite, FileNameBody("Notes.txt", 'BINA', 'Q7Q7', "bye"));
  EXPECT_EQ(reply.code(), 0);
  FSCatalogInfo info;
  ASSERT_EQ(FSGetCatalogInfo(FSRef{folder + "/Notes.txt"}, &info), noErr);
  EXPECT_EQ(info.fileType, OSType('BINA')) << "replaced whole, with the new type";
  EXPECT_EQ(info.fileCreator, OSType('Q7Q7'));
  ASSERT_EQ(mkdir((folder + "/Sub").c_str(), 0755), 0);
  FilePut(folder + "/Sub/Deep.txt", "deep");
  ASSERT_EQ(symlink("/etc", (folder + "/Etc").c_str()), 0);
  ASSERT_EQ(symlink("/etc/hostname", (folder + "/Host").c_str()), 0);
  ASSERT_EQ(symlink("Notes.txt", (folder + "/Alias.txt").c_str()), 0);
  FilePut(folder + "/key.pem", "secret");

  const std::vector<apptest::RequestCase> cases = {
      {"a written file read back", kFileRead, FileNameBody("Notes.txt"), 0, FileText("bye")},
      {"a partial path", kFileRead, FileNameBody(":Sub:Deep.txt"), 0, FileText("deep")},
      {"the path form after '.'", kFileRead, FilePathBody(".Sub:Deep.txt", false), 0,
       FileText("deep")},
      {"the path form in UTF-16", kFileRead, FilePathBody(".:Notes.txt", true), 0, FileText("bye")},
      {"a missing file", kFileRead, FileNameBody("Missing.txt"), -43, {}},
      {"a parent step", kFileRead, FileNameBody("Sub::Base.Q7B"), -37, {}},
      {"a leading parent step", kFileRead, FilePathBody(".::Base.Q7B", false), -37, {}},
      {"a '..' component", kFileRead, FileNameBody("Sub:..:Notes.txt"), -37, {}},
      {"a folder that is a link", kFileRead, FileNameBody("Etc:hostname"), -37, {}},
      {"a file that is a link", kFileRead, FileNameBody("Host"), -37, {}},
      {"the private key", kFileRead, FileNameBody("key.pem"), -54, {}},
      {"the structure", kFileRead, FileNameBody("Base.Q7B"), -54, {}},
      {"the structure in other case", kFileRead, FileNameBody("base.q7b"), -54, {}},
      {"writing the structure", kFileWrite, FileNameBody("Base.Q7B", 0, 0, "x"), -54, {}},
      {"writing the data file", kFileWrite, FileNameBody("Base.Q7D", 0, 0, "x"), -54, {}},
      {"writing the certificate", kFileWrite, FileNameBody("cert.pem", 0, 0, "x"), -54, {}},
      {"writing into the plug-ins",
       kFileWrite,
       FileNameBody("Plugins:evil.so", 0, 0, "x"),
       -54,
       {}},
      {"writing through a link", kFileWrite, FileNameBody("Etc:evil", 0, 0, "x"), -37, {}},
      {"writing over a link", kFileWrite, FileNameBody("Host", 0, 0, "x"), -37, {}},
      {"writing over a link in the folder",
       kFileWrite,
       FilePathBody(".Alias.txt", true, "x"),
       -37,
       {}},
      {"writing with a parent step", kFileWrite, FilePathBody(".::evil", false, "x"), -37, {}},
      {"a short body", kFileRead, Bytes(41, 0), -1, {}},
      {"a text longer than the body",
       kFileRead,
       [] {
         Bytes b = FilePathBody(".Notes.txt", false);
         platform::WriteBE32(b.data() + 42, 200);
         return b;
       }(),
       -1,
       {}},
  };
  apptest::ExpectAnswers(session.get(), cases);
  EXPECT_EQ(FileGet(folder + "/key.pem"), "secret");
  struct stat st;
  EXPECT_NE(lstat((folder + "/Etc/evil").c_str(), &st), 0) << "nothing written through the link";
  EXPECT_NE(lstat((folder + "/../evil").c_str(), &st), 0);
  for (const char* link : {"/Host", "/Alias.txt"})
    EXPECT_TRUE(lstat((folder + link).c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        << link << " is still the operator's link";
  EXPECT_EQ(FileGet(folder + "/Notes.txt"), "bye");
  EXPECT_TRUE(session->Close());
  EXPECT_TRUE(harness.StopWithInterrupt());
}

// A file of the copy's folder that the test made, or its absence.
struct FileState {
  std::string path;
  bool present = false;
  std::string contents;
};
FileState FileSnapshot(const std::string& path) {
  struct stat st;
  return {path, lstat(path.c_str(), &st) == 0, FileGet(path)};
}

// Neither request reaches what the server reads or writes, whoever asks:
// every target is tried with 107 and 108 by each user of the sample, and
// each file is the same afterwards. A plain file stays readable by all, and
// writable by the Designer and the Administrator only.
TEST(FileRequestsServerTest, NoUserReachesAFileTheServerItselfReadsOrWrites) {
  ServerHarness harness("client-server-port-file = $FOLDER/port.txt\n",
                        apptest::HarnessDatabase::kSample);
  harness.KeepDataHomeInside("Home");
  harness.PrepareCopy([](const std::string& folder) {
    FilePut(folder + "/Notes.txt", "plain");
    FilePut(folder + "/key.pem", "private key");
    FilePut(folder + "/cert.pem", "certificate");
    FilePut(folder + "/Sample2.Q7S", "a segment's name");
    return mkdir((folder + "/Home").c_str(), 0700) == 0 &&
           mkdir((folder + "/Home/Q7").c_str(), 0700) == 0 &&
           mkdir((folder + "/Plugins").c_str(), 0700) == 0 &&
           symlink("..", (folder + "/Up").c_str()) == 0;
  });
  ASSERT_TRUE(harness.Start());
  const std::string folder = harness.folder();
  FilePut(folder + "/Home/Q7/Notes.txt", "the server's own");
  FilePut(folder + "/Plugins/Tool.so", "code");
  ASSERT_EQ(link((folder + "/q7server.conf").c_str(), (folder + "/Settings copy").c_str()), 0);

  // Name, what a reader gets, and whether the file must be there (so the
  // refusal is not a missing file's).
  struct Target {
    const char* name;
    SInt16 answer;
    bool exists;
  };
  const std::vector<Target> targets = {
      {"Sample.Q7B", -54, true},
      {"sample.q7b", -54, false},
      {"Sample.RSR", -54, true},
      {"Sample.Q7D", -54, true},
      {"Sample.Q7W", -54, true},
      {"Sample2.Q7S", -54, true},
      {"q7server.conf", -54, true},
      {"Settings copy", -54, true},
      {"port.txt", -54, true},
      {"key.pem", -54, true},
      {"cert.pem", -54, true},
      {"Home:Q7:Notes.txt", -54, true},
      {"Home:Q7:q7server.conf", -54, false},
      {"Plugins:Tool.so", -54, true},
      {"Up:elsewhere", -37, false},
      {"Sub::Sample.Q7B", -37, false},
  };
  std::vector<FileState> before;
  for (const Target& target : targets) {
    std::string path = folder + "/" + target.name;
    std::replace(path.begin() + long(folder.size()) + 1, path.end(), ':', '/');
    before.push_back(FileSnapshot(path));
    if (target.exists) {
      EXPECT_TRUE(before.back().present) << target.name;
    }
  }

  for (const char* user : {"Designer", "Administrator", "Clerk", "Guest"}) {
    SCOPED_TRACE(user);
    const bool writes = std::string(user) == "Designer" || std::string(user) == "Administrator";
    auto session = harness.ConnectAs(user);
    std::vector<apptest::RequestCase> cases = {
        {"a plain file", kFileRead, FileNameBody("Notes.txt"), 0, FileText("plain")},
        {"a plain file written",
         kFileWrite,
         FileNameBody("Notes.txt", 0, 0, "plain"),
         SInt16(writes ? 0 : -9991),
         {}},
    };
    for (const Target& target : targets) {
      cases.push_back({target.name, kFileRead, FileNameBody(target.name), target.answer, {}});
      cases.push_back({target.name,
                       kFileRead,
                       FilePathBody(std::string(".") + target.name, true),
                       target.answer,
                       {}});
      cases.push_back({target.name,
                       kFileWrite,
                       FileNameBody(target.name, 0, 0, "port = 1"),
                       SInt16(writes ? target.answer : -9991),
                       {}});
      cases.push_back({target.name,
                       kFileWrite,
                       FilePathBody(std::string(".") + target.name, false, "port = 1"),
                       SInt16(writes ? target.answer : -9991),
                       {}});
    }
    apptest::ExpectAnswers(session.get(), cases);
    EXPECT_TRUE(session->Close());
  }
  for (const FileState& state : before) {
    const FileState now = FileSnapshot(state.path);
    EXPECT_EQ(now.present, state.present) << state.path;
    // The journal and the data file change as the server works.
    if (state.path.ends_with(".Q7W") || state.path.ends_with(".Q7D")) continue;
    EXPECT_EQ(now.contents, state.contents) << state.path;
  }
  EXPECT_EQ(FileGet(folder + "/Notes.txt"), "plain");
  EXPECT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

// Backup settings naming a destination folder beside the structure.
std::string FileBackupSettings(const std::string& destination) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<PreferencesQ7 xmlns=\"urn:q7server:backup-settings:1\"><Backup><Settings>"
         "<General><DestinationFolder>/" +
         destination + "/</DestinationFolder></General></Settings></Backup></PreferencesQ7>\n";
}

// The files of one user's turn: each read, then written over, by both body
// forms (a name longer than the name field by the path form only); `answer`
// is what a reader gets, a writer gets the same or -9991.
std::vector<apptest::RequestCase> FileTurn(const std::vector<std::string>& names, SInt16 answer,
                                           bool writes) {
  std::vector<apptest::RequestCase> cases;
  const SInt16 written = writes ? answer : -9991;
  for (const std::string& name : names) {
    if (name.size() <= 33) {
      cases.push_back({name.c_str(), kFileRead, FileNameBody(name), answer, {}});
      cases.push_back(
          {name.c_str(), kFileWrite, FileNameBody(name, 'TEXT', 'ttxt', "ATTACK"), written, {}});
    }
    cases.push_back({name.c_str(), kFileRead, FilePathBody("." + name, true), answer, {}});
    cases.push_back(
        {name.c_str(), kFileWrite, FilePathBody("." + name, false, "ATTACK"), written, {}});
  }
  return cases;
}

// The backup module's files and the database's preferences stay out of
// reach of every user, whatever they are called: archives and their parts,
// log archives, an archive under another name (its file type tells it), the
// journal's files, anything in the destination folder Backup.xml names, read
// again at each request, and anything in the Preferences folder. The files
// beside them stay readable as before.
TEST(FileRequestsServerTest, NoUserReachesABackupItsJournalOrTheDatabasesPreferences) {
  ServerHarness harness("", apptest::HarnessDatabase::kSample);
  harness.PrepareCopy([](const std::string& folder) {
    for (const char* sub : {"/Preferences", "/Preferences/Backup", "/Vault", "/Elsewhere"})
      if (mkdir((folder + sub).c_str(), 0700) != 0) return false;
    FilePut(folder + "/Preferences/Backup/Backup.xml", FileBackupSettings("Vault"));
    FilePut(folder + "/Preferences/Backup/Backup.xml.damaged", "kept aside");
    FilePut(folder + "/Preferences/Other.prefs", "a preference");
    FilePut(folder + "/Vault/Notes.txt", "in the destination");
    FilePut(folder + "/Vault/Sample[0003-0002].QBK", "a part");
    FilePut(folder + "/Elsewhere/File.txt", "not yet a destination");
    FilePut(folder + "/Sample[0001].QBK", "an archive left by an earlier destination");
    FilePut(folder + "/Sample[0000-0002].qbl", "a log archive");
    FilePut(folder + "/Renamed", "an archive renamed");
    FilePut(folder + "/Backup Journal[004].txt", "an older journal");
    FilePut(folder + "/Notes.txt", "plain");
    return FSSetFinderInfo(FSRef{folder + "/Renamed"}, 'Q7BK', 'Q706', 0) == noErr;
  });
  ASSERT_TRUE(harness.Start());
  const std::string folder = harness.folder();
  const std::vector<std::string> fenced = {"Preferences:Backup:Backup.xml",
                                           "Preferences:Backup:Backup.xml.damaged",
                                           "Preferences:Other.prefs",
                                           "Preferences:Backup:New.xml",
                                           "Vault:Notes.txt",
                                           "Vault:Sample[0003-0002].QBK",
                                           "Vault:New.txt",
                                           "Sample[0001].QBK",
                                           "Sample[0002].QBK",
                                           "Sample[0000-0002].qbl",
                                           "Renamed",
                                           "Backup Journal[004].txt",
                                           "backup journal[005].TXT"};
  std::map<std::string, FileState> before;
  for (const std::string& name : fenced) {
    std::string path = folder + "/" + name;
    std::replace(path.begin() + long(folder.size()) + 1, path.end(), ':', '/');
    before[path] = FileSnapshot(path);
  }

  for (const char* user : {"Designer", "Administrator", "Clerk", "Guest"}) {
    SCOPED_TRACE(user);
    const bool writes = std::string(user) == "Designer" || std::string(user) == "Administrator";
    auto session = harness.ConnectAs(user);
    std::vector<apptest::RequestCase> cases = FileTurn(fenced, -54, writes);
    cases.push_back({"a plain file", kFileRead, FileNameBody("Notes.txt"), 0, FileText("plain")});
    cases.push_back({"a plain file in a folder that is no destination", kFileRead,
                     FileNameBody("Elsewhere:File.txt"), 0, FileText("not yet a destination")});
    apptest::ExpectAnswers(session.get(), cases);
    EXPECT_TRUE(session->Close());
  }
  for (const auto& [path, state] : before) {
    const FileState now = FileSnapshot(path);
    EXPECT_EQ(now.present, state.present) << path;
    EXPECT_EQ(now.contents, state.contents) << path;
  }

  // The operator moves the destination by hand: its folder is fenced from
  // the next request on, before the server reloads its settings.
  FilePut(folder + "/Preferences/Backup/Backup.xml", FileBackupSettings("Elsewhere"));
  auto clerk = harness.ConnectAs("Clerk");
  EXPECT_EQ(apptest::Ask(clerk.get(), kFileRead, FileNameBody("Elsewhere:File.txt")).code(), -54);
  EXPECT_EQ(apptest::Ask(clerk.get(), kFileRead, FileNameBody("Notes.txt")).code(), 0);
  EXPECT_TRUE(clerk->Close());
  EXPECT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

// 111's body: the log file's name as a length-prefixed text.
Bytes FileLogFileBody(const std::string& name) {
  Bytes body = {UInt8(name.size())};
  body.insert(body.end(), name.begin(), name.end());
  return body;
}

// How many full backups the journal tells of.
size_t FileFullBackups(const std::string& journal) {
  size_t count = 0;
  for (size_t at = journal.find("*** Full Backup"); at != std::string::npos;
       at = journal.find("*** Full Backup", at + 1))
    // A backup's start entry comes before its outcome: one backup each.
    if (journal.compare(at, 23, "*** Full Backup started") != 0) ++count;
  return count;
}

// The sample served as run.sh serves it (127.0.0.1, its own data folder),
// after a backup the Designer made with the default settings (the archive
// beside the structure): Guest and Clerk read none of the backup's files,
// the Designer and the Administrator write over none of them, Guest starts
// no backup, and ten backup requests of the Administrator in one burst
// start one backup.
TEST(FileRequestsServerTest, AfterABackupNoClientTakesItRewritesItOrStartsBackupsInALoop) {
  ServerHarness harness("", apptest::HarnessDatabase::kSample);
  harness.KeepDataHomeInside("data");
  harness.PrepareCopy(
      [](const std::string& folder) { return mkdir((folder + "/data").c_str(), 0700) == 0; });
  ASSERT_TRUE(harness.Start());
  const std::string folder = harness.folder();
  {
    auto administrator = harness.ConnectAs("Administrator");
    EXPECT_EQ(apptest::Ask(administrator.get(), 111, FileLogFileBody("Sample.Q7L")).code(), 0);
    auto designer = harness.ConnectAs("Designer");
    EXPECT_EQ(apptest::Ask(designer.get(), 112).code(), 0) << harness.server().output();
    EXPECT_TRUE(designer->Close());
    EXPECT_TRUE(administrator->Close());
  }
  const std::vector<std::string> backup = {"Sample[0001].QBK", "Sample[0000].QBL",
                                           "Backup Journal[001].txt",
                                           "Preferences:Backup:Backup.xml"};
  std::map<std::string, FileState> before;
  for (const std::string& name : backup) {
    std::string path = folder + "/" + name;
    std::replace(path.begin() + long(folder.size()) + 1, path.end(), ':', '/');
    before[path] = FileSnapshot(path);
    ASSERT_TRUE(before[path].present) << name << "\n" << harness.server().output();
  }
  const std::string journal = folder + "/Backup Journal[001].txt";
  ASSERT_EQ(FileFullBackups(FileGet(journal)), 1u);
  // Later, the server started again (the backup requests' spacing counts
  // from backups of this run).
  ASSERT_TRUE(harness.StopWithInterrupt());
  ASSERT_TRUE(harness.StartAgain());

  for (const char* user : {"Guest", "Clerk", "Designer", "Administrator"}) {
    SCOPED_TRACE(user);
    const bool writes = std::string(user) == "Designer" || std::string(user) == "Administrator";
    auto session = harness.ConnectAs(user);
    apptest::ExpectAnswers(session.get(), FileTurn(backup, -54, writes));
    EXPECT_TRUE(session->Close());
  }
  for (const auto& [path, state] : before)
    EXPECT_EQ(FileSnapshot(path).contents, state.contents) << path << " is unchanged";

  // Guest's backup requests are refused, the first of each connection
  // logged, and none starts a backup.
  for (int connection = 0; connection < 2; ++connection) {
    auto guest = harness.ConnectAs("Guest");
    for (const SInt16 code : {112, 113, 112})
      EXPECT_EQ(apptest::Ask(guest.get(), code).code(), -9991) << code;
    EXPECT_TRUE(guest->Close());
  }
  EXPECT_EQ(FileFullBackups(FileGet(journal)), 1u);
  EXPECT_FALSE(FileSnapshot(folder + "/Sample[0002].QBK").present);

  // Ten requests of the Administrator at once: one backup serves them all.
  std::vector<std::unique_ptr<q7client::ClientSession>> administrators;
  for (int i = 0; i < 10; ++i) administrators.push_back(harness.ConnectAs("Administrator"));
  std::vector<SInt16> answers(administrators.size(), 1);
  std::vector<std::thread> asking;
  for (size_t i = 0; i < administrators.size(); ++i)
    asking.emplace_back([&, i] { answers[i] = apptest::Ask(administrators[i].get(), 112).code(); });
  for (std::thread& thread : asking) thread.join();
  EXPECT_EQ(answers, std::vector<SInt16>(administrators.size(), 0)) << harness.server().output();
  // One more just after it answers the same without starting another.
  EXPECT_EQ(apptest::Ask(administrators[0].get(), 113).code(), 0);
  for (auto& session : administrators) EXPECT_TRUE(session->Close());
  EXPECT_EQ(FileFullBackups(FileGet(journal)), 2u) << FileGet(journal);
  EXPECT_TRUE(FileSnapshot(folder + "/Sample[0002].QBK").present);
  EXPECT_FALSE(FileSnapshot(folder + "/Sample[0003].QBK").present);

  ASSERT_TRUE(harness.StopWithInterrupt());
  const std::string& log = harness.server().output();
  size_t refusals = 0;
  for (size_t at = log.find("may not start a backup"); at != std::string::npos;
       at = log.find("may not start a backup", at + 1))
    ++refusals;
  EXPECT_EQ(refusals, 2u) << "one line per connection\n" << log;
}

// The users lists a structure file holds in 'PAQ7' id, read as the server
// reads them; false when the resource is missing or does not read.
bool FileStoredUsers(CPseudoResFile* file, SInt16 id, UserGroupTable* out) {
  Handle stored = file->GetResource('PAQ7', id, true);
  if (stored == nullptr) return false;
  std::vector<UInt8> bytes(*stored, *stored + GetHandleSize(stored));
  ScrambleBytes(bytes.data(), SInt32(bytes.size()), UsersResourceScrambleKey());
  return ReadUsersAndGroupsBytes(bytes.data(), SInt32(bytes.size()), false, out) == noErr;
}

TEST(FileRequestsServerTest, TheStructureGoesInPiecesOfFiveHundredTwelveWithoutTheUsers) {
  ServerHarness harness("", apptest::HarnessDatabase::kSample);
  ASSERT_TRUE(harness.Start());
  const std::string original = FileGet(harness.structure());
  ASSERT_NE(original.find("PAQ7"), std::string::npos) << "the sample has users";
  std::string copy;
  for (const bool api : {false, true}) {
    SCOPED_TRACE(api ? "api" : "full");
    auto session = harness.ConnectAs("Designer", api);
    Reply reply = apptest::Ask(session.get(), kFileStructure, Bytes{0, 2});
    EXPECT_EQ(reply.code(), 0);
    EXPECT_TRUE(reply.data.empty()) << "another selector";
    reply = apptest::Ask(session.get(), kFileStructure, Bytes{0, 1});
    ASSERT_EQ(reply.data.size(), 4u);
    const SInt32 length = SInt32(platform::ReadBE32(reply.data.data()));
    EXPECT_GT(length, 512);
    if (api) {
      EXPECT_TRUE(reply.pieces.empty());
    } else {
      std::vector<size_t> expected(size_t(length / 512), 512);
      if (length % 512 != 0) expected.push_back(size_t(length % 512));
      EXPECT_EQ(FilePieceSizes(reply), expected);
      for (const Bytes& piece : reply.pieces) copy.append(piece.begin(), piece.end());
      EXPECT_EQ(copy.size(), size_t(length)) << "the announced length is the copy's";
    }
    EXPECT_TRUE(session->Close());
  }
  EXPECT_TRUE(harness.StopWithInterrupt());

  // The copy is a structure file like any other: every resource of the
  // structure is there with its bytes and name, but the lists of users and
  // groups are empty.
  const std::string copyPath = harness.folder() + "/Copy.Q7B";
  FilePut(copyPath, copy);
  InitPseudoResources();
  const SInt16 originalRef =
      OpenPseudoResFile(platform::ColonPathFromPosix(harness.structure()), true);
  const SInt16 copyRef = OpenPseudoResFile(platform::ColonPathFromPosix(copyPath), true);
  ASSERT_GT(originalRef, 0);
  ASSERT_GT(copyRef, 0) << "the copy opens with the structure file layer";
  CPseudoResFile* from = FindPseudoResFile(originalRef);
  CPseudoResFile* sent = FindPseudoResFile(copyRef);
  UserGroupTable users;
  ASSERT_TRUE(FileStoredUsers(from, 0, &users));
  EXPECT_GT(users.UserCount(), 0) << "the sample has users";
  FreeUserGroupTable(&users);
  for (const SInt16 id : {SInt16(0), SInt16(1)}) {
    SCOPED_TRACE(id);
    UserGroupTable empty;
    ASSERT_TRUE(FileStoredUsers(sent, id, &empty));
    EXPECT_EQ(empty.UserCount(), 0);
    EXPECT_EQ(empty.GroupCount(), 0);
    FreeUserGroupTable(&empty);
  }
  EXPECT_EQ(sent->GetResourceIds('PAQ7'), (std::vector<SInt16>{0, 1}));
  size_t compared = 0;
  for (const ResType type : from->GetTypes()) {
    if (type == 'PAQ7' || type == 'NAM#') continue;
    for (const SInt16 id : from->GetResourceIds(type)) {
      SCOPED_TRACE(std::string(reinterpret_cast<const char*>(&type), 4) + " " + std::to_string(id));
      Handle a = from->GetResource(type, id, true);
      Handle b = sent->GetResource(type, id, true);
      ASSERT_NE(b, nullptr);
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(Bytes(*a, *a + GetHandleSize(a)), Bytes(*b, *b + GetHandleSize(b)));
      Str255 nameA = {0}, nameB = {0};
      from->GetResourceName(type, id, nameA);
      sent->GetResourceName(type, id, nameB);
      EXPECT_EQ(Bytes(nameA, nameA + 1 + nameA[0]), Bytes(nameB, nameB + 1 + nameB[0]));
      ++compared;
    }
  }
  EXPECT_GT(compared, 10u);
  ClosePseudoResFile(copyRef, false);
  ClosePseudoResFile(originalRef, false);
}

TEST(FileRequestsServerTest, ACacheFolderIsListedAndItsFilesSentByPlainNamesOnly) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  const std::string cache = harness.folder() + "/Plugins/Cache";
  ASSERT_EQ(mkdir((harness.folder() + "/Plugins").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(cache.c_str(), 0755), 0);
  FilePut(cache + "/a.bin", std::string(4096, 'a'));
  FilePut(cache + "/empty.bin", "");
  FilePut(cache + "/.hidden", "h");
  FilePut(cache + "/Invisible", "i");
  ASSERT_EQ(FSSetFinderInfo(FSRef{cache + "/a.bin"}, 'PLUG', 'Q7Q7', 0), noErr);
  ASSERT_EQ(FSSetFinderInfo(FSRef{cache + "/Invisible"}, 0, 0, kIsInvisible), noErr);
  ASSERT_EQ(symlink((cache + "/a.bin").c_str(), (cache + "/link.bin").c_str()), 0);
  ASSERT_EQ(symlink((cache + "/link.bin").c_str(), (cache + "/chain.bin").c_str()), 0);
  ASSERT_EQ(symlink((cache + "/loop").c_str(), (cache + "/loop").c_str()), 0);
  ASSERT_EQ(symlink((cache + "/gone").c_str(), (cache + "/dangling").c_str()), 0);
  ASSERT_EQ(mkdir((cache + "/Sub").c_str(), 0755), 0);

  auto session = harness.ConnectAsDesigner();
  // Kind 6 names the same folder as 5 without its upkeep, which would
  // delete every file of the folder that is no archive of its own.
  Reply reply = apptest::Ask(session.get(), kFileListing, FileCacheBody(6));
  ASSERT_GE(reply.data.size(), 66u);
  const UInt16 count = platform::ReadBE16(reply.data.data());
  EXPECT_EQ(reply.data.size(), 66u + 84u * count) << "the count matches the entries";
  std::map<std::string, Bytes> entries;  // by own name
  for (UInt16 i = 0; i < count; ++i) {
    const UInt8* e = &reply.data[66 + 84 * size_t(i)];
    const std::string name(reinterpret_cast<const char*>(e + 1), e[0]);
    const std::string own(reinterpret_cast<const char*>(e + 33), e[32]);
    entries[own.empty() ? name : own] = Bytes(e, e + 84);
  }
  std::vector<std::string> names;
  for (const auto& [name, entry] : entries) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"a.bin", "chain.bin", "empty.bin", "link.bin"}));
  if (entries.count("link.bin") != 0) {
    const Bytes& link = entries["link.bin"];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&link[1]), link[0]), "a.bin")
        << "listed under the file it leads to";
    EXPECT_EQ(platform::ReadBE32(&link[64]), UInt32('PLUG'));
    EXPECT_EQ(platform::ReadBE32(&link[76]), 4096u);
    EXPECT_EQ(platform::ReadBE32(&link[80]), 0u);
  }
  reply = apptest::Ask(session.get(), kFileListing, FileCacheBody(3));
  EXPECT_EQ(reply.data.size(), 66u) << "a cache folder that is not there: no entries";
  EXPECT_EQ(platform::ReadBE16(reply.data.data()), 0);

  struct Case {
    const char* what;
    SInt32 flags;
    std::string name;
    SInt32 data;
    SInt32 resources;
    std::vector<size_t> pieces;
  };
  const std::vector<Case> cases = {
      {"a file", 5, "a.bin", 4096, 0, {2048, 2048}},
      {"an empty file", 5, "empty.bin", 0, 0, {}},
      {"for a Windows client", 5 | 16, "a.bin", 4096, -1, {2048, 2048}},
      {"an alias chain", 5, "chain.bin", 4096, 0, {2048, 2048}},
      {"an alias that loops", 5, "loop", -1, -1, {}},
      {"an alias to nothing", 5, "dangling", -1, -1, {}},
      {"a missing file", 5, "none", -1, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reply = apptest::Ask(session.get(), kFileCached, FileCacheBody(c.flags, c.name, true));
    EXPECT_EQ(reply.code(), 0);
    ASSERT_EQ(reply.data.size(), 24u);
    EXPECT_EQ(SInt32(platform::ReadBE32(reply.data.data())), c.data);
    EXPECT_EQ(SInt32(platform::ReadBE32(&reply.data[4])), c.resources);
    EXPECT_EQ(FilePieceSizes(reply), c.pieces);
  }
  reply = apptest::Ask(session.get(), kFileCached, FileCacheBody(5, "a.bin", true));
  ASSERT_EQ(reply.pieces.size(), 2u);
  EXPECT_EQ(reply.pieces[0], Bytes(2048, 'a'));
  EXPECT_EQ(platform::ReadBE32(&reply.data[8]), UInt32('PLUG')) << "the Finder information";
  EXPECT_EQ(platform::ReadBE32(&reply.data[12]), UInt32('Q7Q7'));
  for (const char* name : {"../../Base.Q7B", "Sub/x", "..", ":a.bin", ""}) {
    SCOPED_TRACE(name);
    reply = apptest::Ask(session.get(), kFileCached, FileCacheBody(5, name, true));
    EXPECT_EQ(reply.code(), -37);
    EXPECT_TRUE(reply.data.empty());
  }
  reply = apptest::Ask(session.get(), kFileCached, Bytes{0, 0, 0});
  EXPECT_EQ(reply.code(), -1) << "short";
  EXPECT_TRUE(session->Close());

  auto api = harness.ConnectAsDesigner(true);
  reply = apptest::Ask(api.get(), kFileCached, FileCacheBody(5, "a.bin", true));
  EXPECT_EQ(SInt32(platform::ReadBE32(reply.data.data())), 4096);
  EXPECT_TRUE(reply.pieces.empty()) << "an API connection gets no pieces";
  EXPECT_TRUE(api->Close());
  EXPECT_TRUE(harness.StopWithInterrupt());
}

}  // namespace

namespace {

std::string FileCacheEntryName(const Bytes& data, UInt16 i) {
  const UInt8* e = &data[66 + 84 * size_t(i)];
  return std::string(reinterpret_cast<const char*>(e + 1), e[0]);
}

}  // namespace

// A plug-in folder's upkeep archives every plug-in once per run of the
// server; each archive, fetched whole by 144, unpacks with the folder pack's
// reader to the plug-in's own files, byte for byte.
TEST(FileRequestsServerTest, TheCacheUpkeepArchivesEachPluginAndTheArchivesUnpackToItsFiles) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  const std::string plugins = harness.folder() + "/Plugins";
  ASSERT_EQ(mkdir(plugins.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((plugins + "/MyPlugin").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((plugins + "/MyPlugin/res").c_str(), 0755), 0);
  std::string binary(70000, '\0');
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = char((i * 7919) >> 3);
  FilePut(plugins + "/MyPlugin/code.so", "code");
  FilePut(plugins + "/MyPlugin/res/data.bin", binary);
  FilePut(plugins + "/tool.bundle", "tool");
  FilePut(plugins + "/.hidden", "h");
  ASSERT_EQ(mkdir((plugins + "/Cache").c_str(), 0755), 0);
  FilePut(plugins + "/Cache/stray.zip", "no archive of ours");

  auto session = harness.ConnectAsDesigner();
  Reply reply = apptest::Ask(session.get(), kFileListing, FileCacheBody(5));
  EXPECT_EQ(reply.code(), 0);
  ASSERT_GE(reply.data.size(), 66u);
  UInt16 count = platform::ReadBE16(reply.data.data());
  ASSERT_EQ(reply.data.size(), 66u + 84u * count) << "the count matches the entries";
  std::vector<std::string> listed;
  for (UInt16 i = 0; i < count; ++i) listed.push_back(FileCacheEntryName(reply.data, i));
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"1.tmp", "2.tmp", "Cache.xml"}))
      << "the stray file is gone and each plug-in has its archive";
  const std::string description = FileGet(plugins + "/Cache/Cache.xml");
  for (const char* part : {">MyPlugin</Name>", ">tool.bundle</Name>", ">Folder</Type>",
                           ">File</Type>", ">1.tmp</ArchiveName>", ">2.tmp</ArchiveName>"})
    EXPECT_NE(description.find(part), std::string::npos) << part << "\n" << description;
  EXPECT_EQ(description.find(".hidden"), std::string::npos);

  // Each archive as a client gets it, unpacked here.
  archive::test::ServerCodecs codecs;
  archive::test::PackFolder local;
  ASSERT_TRUE(local.Made());
  std::map<std::string, std::string> unpacked;
  for (const char* name : {"1.tmp", "2.tmp"}) {
    SCOPED_TRACE(name);
    reply = apptest::Ask(session.get(), kFileCached, FileCacheBody(5, name, true));
    ASSERT_EQ(reply.data.size(), 24u);
    std::string bytes;
    for (const Bytes& piece : reply.pieces) bytes.append(piece.begin(), piece.end());
    EXPECT_EQ(bytes.size(), size_t(platform::ReadBE32(reply.data.data())));
    if (std::string(name) == "1.tmp") {
      EXPECT_LT(bytes.size(), binary.size() / 4) << "the plug-in folder, with the fast codec";
    }
    local.Put(name, bytes);
    VFileFolderUnStream unpack;
    unpack.SetSourceFile(local.Colon(name));
    std::string destination = local.Colon("out");
    ASSERT_EQ(unpack.SetDestinationFolder(&destination), 0);
    EXPECT_EQ(unpack.Run(), 0);
  }
  EXPECT_EQ(local.Tree("out"),
            (std::map<std::string, std::string>{{"MyPlugin", "<folder>"},
                                                {"MyPlugin/code.so", "code"},
                                                {"MyPlugin/res", "<folder>"},
                                                {"MyPlugin/res/data.bin", binary},
                                                {"tool.bundle", "tool"}}));

  // The upkeep ran for kind 5 in this run: a new plug-in and a new stray
  // file change nothing until the next run.
  ASSERT_EQ(mkdir((plugins + "/Later").c_str(), 0755), 0);
  FilePut(plugins + "/Later/x", "x");
  FilePut(plugins + "/Cache/later.zip", "x");
  reply = apptest::Ask(session.get(), kFileListing, FileCacheBody(5));
  count = platform::ReadBE16(reply.data.data());
  EXPECT_EQ(count, 4);
  EXPECT_EQ(FileGet(plugins + "/Cache/Cache.xml"), description);
  EXPECT_TRUE(session->Close());
  EXPECT_TRUE(harness.StopWithInterrupt());
}
