// The q7server executable telling the operator what it found in words they
// can act on (a data file another server holds, an interrupted operation, a
// full disk), and finding damage before it serves it: the opening's cheap
// checks (headers, counts, lengths), the full check an operator asks for at
// opening (check-at-opening = full), and the check of a database no server
// holds (q7server --check), on files damaged as an operator's copies are,
// with a byte changed in place.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/ServerFixturesForTests.h"
#include "app/ServerHarnessForTests.h"
#include "engine/data/DataAddress.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/CachePool.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/jobs/IndexJobs.h"
#include "engine/structure/PseudoResFormat.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Endian.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::ServerChild;

std::vector<UInt8> CheckFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<UInt8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void CheckPutBytes(const std::string& path, const std::vector<UInt8>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Runs `start` with every write past `bytes` into any file failing with
// EFBIG, which the server hears as a full disk; the limit is inherited by
// the child alone, the test process takes its own back at once.
template <typename Start>
void OnAFullDisk(rlim_t bytes, Start start) {
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  struct sigaction ignore {};
  struct sigaction saved {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &saved);
  rlimit limited = before;
  limited.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limited);
  start();
  setrlimit(RLIMIT_FSIZE, &before);
  sigaction(SIGXFSZ, &saved, nullptr);
}

size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class OpeningChecksServerTest : public apptest::DatabaseFolderTest {
 public:
  OpeningChecksServerTest() : DatabaseFolderTest("q7checks.") {}
  std::string Structure() const { return dir_ + "/Base.Q7B"; }
  std::string Data() const { return dir_ + "/Base.Q7D"; }
  std::string Log() const { return dir_ + "/Base.Q7L"; }

 protected:
  // People (Id indexed when asked, Name) with `records` people, in a log
  // when asked; closed.
  void MakeDatabase(bool indexedId, SInt32 records, bool withLog) {
    ASSERT_TRUE(apptest::MakeTableStructure(Structure(), {apptest::PeopleTable(indexedId)}));
    ASSERT_TRUE(apptest::MakePeopleData(Data(), records, withLog ? Log() : ""));
    EXPECT_TRUE(apptest::ClosePeopleData());
  }

  // A settings file of the test's own, with `lines`.
  ServerChild::Environment Settings(const std::string& lines) {
    const std::string conf = dir_ + "/q7server.conf";
    std::ofstream(conf, std::ios::trunc) << lines;
    chmod(conf.c_str(), 0600);
    return {{"Q7SERVER_CONF", conf}};
  }

  // q7server --check on `path`: its exit code, its output in *out.
  int Check(const std::string& path, std::string* out, const std::string& settings = "") {
    ServerChild check({"--check", path}, Settings(settings));
    const int code = check.Exit();
    *out = check.output();
    return code;
  }
};

// ---- Messages an operator can act on

// A second server started on a copy of the structure with the first one's
// data file named (-d) hears that the data file is in use by another
// server, naming it, not that it was left by a crash; the first one serves
// on, its data file untouched by the second.
TEST_F(OpeningChecksServerTest, ADataFileAnotherServerHoldsIsSaidToBeInUse) {
  ASSERT_NO_FATAL_FAILURE(MakeDatabase(false, 20, false));
  const std::string copy = dir_ + "/Copy.Q7B";
  CheckPutBytes(copy, CheckFileBytes(Structure()));
  CheckPutBytes(dir_ + "/Copy.RSR", CheckFileBytes(dir_ + "/Base.RSR"));

  ServerChild first({Structure()});
  ASSERT_TRUE(first.WaitFor("serving " + Structure())) << first.output();
  ServerChild second({"-d", Data(), copy});
  EXPECT_EQ(second.Exit(), 1) << second.output();
  EXPECT_NE(second.output().find(Data() + " is in use by another server"), std::string::npos)
      << second.output();
  EXPECT_EQ(second.output().find("not closed properly"), std::string::npos) << second.output();
  EXPECT_EQ(second.output().find("serving"), std::string::npos) << second.output();
  EXPECT_EQ(first.Stop(), 0) << first.output();
}

// The state word of the data file's header (an operation the last session
// left in progress) is said in the words of its alert, never as a list
// number; the refused one says why before the refusal.
TEST_F(OpeningChecksServerTest, AnInterruptedOperationIsSaidInWords) {
  struct Case {
    UInt8 state;
    bool serves;
    std::vector<std::string> says;
  };
  const Case cases[] = {
      {4,
       false,
       {"an operation on the table [People] was still in progress: the data file is not "
        "opened"}},
      {1,
       false,
       {"an operation on the data file was still in progress",
        "The data file is not opened. Restore it from a backup"}},
      {2,
       true,
       {"an operation on the data file was still in progress",
        "The operation left nothing that needs repair", "The data file is opened as it is"}},
      {8, true, {"its end is completed now"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.state));
    ASSERT_NO_FATAL_FAILURE(MakeDatabase(false, 5, false));
    std::vector<UInt8> data = CheckFileBytes(Data());
    data[kHdrState] = c.state;
    platform::WriteBE16(data.data() + kHdrStateValue, 1);  // table or index 1
    CheckPutBytes(Data(), data);

    ServerChild server({Structure()});
    if (c.serves) {
      ASSERT_TRUE(server.WaitFor("serving " + Structure())) << server.output();
      EXPECT_EQ(server.Stop(), 0) << server.output();
    } else {
      EXPECT_EQ(server.Exit(), 1) << server.output();
      EXPECT_EQ(server.output().find("serving"), std::string::npos) << server.output();
      // The refusal comes after its reason, naming the file.
      const size_t reason = server.output().find(c.says.back());
      const size_t refusal =
          server.output().find("the data file " + Data() + " is not opened (error 1");
      EXPECT_NE(refusal, std::string::npos) << server.output();
      EXPECT_LT(reason, refusal) << server.output();
    }
    for (const std::string& text : c.says)
      EXPECT_NE(server.output().find(text), std::string::npos) << text << "\n" << server.output();
    EXPECT_EQ(server.output().find("alert STR#"), std::string::npos) << server.output();
    ASSERT_TRUE(platform::test::RemoveTempFolder(dir_));
    dir_ = platform::test::MakeTempFolder("q7checks.");
    chmod(dir_.c_str(), 0755);
  }
}

// ---- Damage found, not served unnoticed

// The pages-in-use word of an index header changed in place. A change that
// the header's own counts and the index's page directory contradict is
// refused by every opening, naming the index; one that still looks sound
// is found by the full check (at opening when the setting asks, and by
// q7server --check), which walks the index. The check takes the same
// locks as a server: a database a server holds is refused, not checked.
TEST_F(OpeningChecksServerTest, ADamagedIndexHeaderIsFoundBeforeItIsServed) {
  ASSERT_NO_FATAL_FAILURE(MakeDatabase(true, 3000, false));
  {
    ServerChild first({Structure()});
    ASSERT_TRUE(first.WaitFor("the index of [People]Id was built (3000 record(s))"))
        << first.output();
    EXPECT_EQ(first.Stop(), 0) << first.output();
  }
  ClearIndexJobs();
  ForgetIndexes();
  // Where index 1's header lies, and its pages in use.
  ASSERT_EQ(AttachDataFile(FSRef{Data()}, false), noErr) << DataFileDamage();
  const SInt32 headers = SInt32(platform::ReadBE32(DataFile().tableHeaders.data() + 2));
  ASSERT_EQ(CloseDataSegments(), noErr);
  const std::vector<UInt8> sound = CheckFileBytes(Data());
  const size_t at = size_t(OffsetOfAddress(headers)) + kIhPagesInUse;
  const SInt32 pages = SInt32(platform::ReadBE32(sound.data() + at));
  ASSERT_GT(pages, 2);

  std::string out;
  EXPECT_EQ(Check(Structure(), &out), 0) << out;
  EXPECT_NE(out.find("found nothing wrong: 1 index(es) walked"), std::string::npos) << out;

  struct Case {
    const char* name;
    SInt32 word;
    bool cheapFinds;
    std::string says;
  };
  const Case cases[] = {
      {"a high bit flipped", pages ^ 0x00100000, true,
       "index 1 of table 1 counts " + std::to_string(pages ^ 0x00100000) + " pages in use"},
      {"one page less", pages - 1, false, "its index 1 (table 1) is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<UInt8> damaged = sound;
    platform::WriteBE32(damaged.data() + at, UInt32(c.word));
    CheckPutBytes(Data(), damaged);
    {
      ServerChild cheap({Structure()});
      if (c.cheapFinds) {
        EXPECT_EQ(cheap.Exit(), 1) << cheap.output();
        EXPECT_NE(cheap.output().find(c.says), std::string::npos) << cheap.output();
        EXPECT_TRUE(CheckFileBytes(Data()) == damaged) << "a refused opening wrote";
      } else {
        ASSERT_TRUE(cheap.WaitFor("serving " + Structure())) << cheap.output();
        EXPECT_EQ(cheap.Stop(), 0) << cheap.output();
      }
    }
    CheckPutBytes(Data(), damaged);
    {
      ServerChild full({Structure()}, Settings("check-at-opening = full\n"));
      EXPECT_EQ(full.Exit(), 1) << full.output();
      EXPECT_NE(full.output().find(c.says), std::string::npos) << full.output();
      EXPECT_EQ(full.output().find("serving"), std::string::npos) << full.output();
      EXPECT_TRUE(CheckFileBytes(Data()) == damaged) << "a refused opening wrote";
    }
    // Named by its structure or by its data file.
    for (const std::string& path : {Structure(), Data()}) {
      EXPECT_NE(Check(path, &out), 0) << out;
      EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
  }

  CheckPutBytes(Data(), sound);
  ServerChild server({Structure()});
  ASSERT_TRUE(server.WaitFor("serving " + Structure())) << server.output();
  EXPECT_NE(Check(Structure(), &out), 0) << out;
  EXPECT_NE(out.find("is in use by another server"), std::string::npos) << out;
  EXPECT_EQ(out.find("found nothing wrong"), std::string::npos) << out;
  EXPECT_EQ(server.Stop(), 0) << server.output();
}

// A resource of the structure file whose stored length reaches into the
// next resource's block is refused at every opening, naming both; the
// check says the same and ends non-zero.
TEST_F(OpeningChecksServerTest, AResourceOverlappingTheNextBlockIsRefused) {
  ASSERT_NO_FATAL_FAILURE(MakeDatabase(false, 5, false));
  std::vector<UInt8> structure = CheckFileBytes(Structure());
  using namespace pseudores;
  // The type list's entries, by address.
  struct Entry {
    size_t lengthAt;
    SInt32 address;
    SInt32 length;
  };
  std::vector<Entry> entries;
  size_t pos = platform::ReadBE32(structure.data() + kHeaderTypeListOffset);
  const SInt16 types = SInt16(platform::ReadBE16(structure.data() + pos));
  pos += 2;
  for (SInt16 t = 0; t < types; ++t) {
    const SInt16 n = SInt16(platform::ReadBE16(structure.data() + pos));
    pos += kTypeRecordHeadSize;
    for (SInt16 i = 0; i < n; ++i, pos += kEntrySize) {
      const SInt32 length = SInt32(platform::ReadBE32(structure.data() + pos + kEntryLength));
      if (length != 0)
        entries.push_back({pos + kEntryLength,
                           SInt32(platform::ReadBE32(structure.data() + pos + kEntryAddress)),
                           length});
    }
  }
  ASSERT_GE(entries.size(), 2u);
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.address < b.address; });
  const Entry& first = entries[0];
  platform::WriteBE32(structure.data() + first.lengthAt,
                      UInt32(entries[1].address - first.address + kUnitSize));
  CheckPutBytes(Structure(), structure);
  const std::string says = "at " + std::to_string(first.address) + " (" +
                           std::to_string(entries[1].address - first.address + kUnitSize) +
                           " bytes) overlaps its resource";

  ServerChild server({Structure()});
  EXPECT_EQ(server.Exit(), 1) << server.output();
  EXPECT_NE(server.output().find(says), std::string::npos) << server.output();
  EXPECT_EQ(server.output().find("serving"), std::string::npos) << server.output();
  EXPECT_TRUE(CheckFileBytes(Structure()) == structure) << "a refused opening wrote";
  std::string out;
  EXPECT_NE(Check(Structure(), &out), 0) << out;
  EXPECT_NE(out.find(says), std::string::npos) << out;
}

// An action of the log that the data file already holds (so that no
// integration reads it) with its tag changed in place: served by an
// opening that checks only the log's header, found by the full check at
// opening and by q7server --check, naming the log and the action.
TEST_F(OpeningChecksServerTest, ADamagedLogActionIsFoundByTheFullCheck) {
  ASSERT_NO_FATAL_FAILURE(MakeDatabase(false, 50, true));
  const std::vector<UInt8> sound = CheckFileBytes(Log());
  std::string out;
  EXPECT_EQ(Check(Structure(), &out), 0) << out;
  EXPECT_NE(out.find("50 log action(s) read"), std::string::npos) << out;

  // The second action follows the first one's header and payload.
  std::vector<UInt8> damaged = sound;
  const size_t second = 36 + 24 + platform::ReadBE32(damaged.data() + 36 + 20);
  ASSERT_EQ(platform::ReadBE32(damaged.data() + second), 0x04049999u);
  damaged[second + 1] ^= 0x10;
  CheckPutBytes(Log(), damaged);
  {
    ServerChild cheap({Structure()});
    ASSERT_TRUE(cheap.WaitFor("serving " + Structure())) << cheap.output();
    EXPECT_EQ(cheap.Stop(), 0) << cheap.output();
  }
  CheckPutBytes(Log(), damaged);
  const std::string says = "the log file " + Log() + " is damaged: action 2 cannot be read";
  {
    ServerChild full({Structure()}, Settings("check-at-opening = full\n"));
    EXPECT_EQ(full.Exit(), 1) << full.output();
    EXPECT_NE(full.output().find(says), std::string::npos) << full.output();
    EXPECT_EQ(full.output().find("serving"), std::string::npos) << full.output();
    EXPECT_TRUE(CheckFileBytes(Log()) == damaged) << "a refused opening wrote";
  }
  EXPECT_NE(Check(Structure(), &out), 0) << out;
  EXPECT_NE(out.find(says), std::string::npos) << out;
}

// A check makes no data file, whatever the settings say: a structure
// without one is refused, and the folder holds nothing new.
TEST_F(OpeningChecksServerTest, TheCheckCreatesNoDataFile) {
  ASSERT_TRUE(apptest::MakeTableStructure(Structure(), {apptest::PeopleTable(false)}));
  std::string out;
  EXPECT_EQ(Check(Structure(), &out, "create-data-file = yes\n"), 1) << out;
  EXPECT_NE(out.find("the check creates no data file"), std::string::npos) << out;
  EXPECT_NE(out.find("no data file at " + Data()), std::string::npos) << out;
  EXPECT_NE(access(Data().c_str(), F_OK), 0) << out;
}

// ---- A full disk

// The disk fills under a server saving records: the journal cannot grow.
// The first refused request is said in full with the cause in words, the
// ones after it are counted, and the count is said once a reply is durable
// again (here a new connection's): one line, not one per save.
// The journal fills only if no checkpoint starts it over first, while the
// data file grows with every save all the same: a timed checkpoint (every
// minute by default) on a slow machine would let the data file reach the
// limit first. The interval is set past the test's length, so only the
// journal's own growth decides.
TEST(OpeningChecksFullDisk, RefusedSavesAreSaidOnceThenCounted) {
  apptest::ServerHarness harness("cache-flush-minutes = 1440\n", apptest::HarnessDatabase::kSample);
  OnAFullDisk(rlim_t(3) << 20, [&] { ASSERT_TRUE(harness.Start()); });
  SInt32 refused = 0;
  {
    auto session = harness.ConnectAsDesigner();
    for (SInt32 n = 0; n < 200000 && refused < 200; ++n)
      if (apptest::StoreSampleCustomer(*session, n, "customer " + std::string(80, 'x')) < 0)
        ++refused;
  }
  ASSERT_EQ(refused, 200) << harness.server().output();
  // A save refused for want of room before its commit answers its own
  // error: only those whose commit failed are counted.
  harness.ConnectAsDesigner();
  ASSERT_TRUE(
      harness.server().WaitFor(" more request(s) refused before this reply was durable "
                               "again: their changes could not be made durable (error "
                               "-34: the disk is full)"))
      << harness.server().output();
  const std::string& out = harness.server().output();
  const size_t at = out.find(" more request(s) refused before this reply");
  const size_t start = out.rfind("error: ", at) + 7;
  const long more = std::strtol(out.c_str() + start, nullptr, 10);
  EXPECT_GE(more, 1) << out;
  EXPECT_LT(more, refused) << out;
  EXPECT_EQ(CountOf(out, "its changes could not be made durable (error -34: the disk is full)"), 1u)
      << out;
  EXPECT_TRUE(harness.StopWithInterrupt()) << out;
}

// The disk fills under the data file itself (its journal still has room):
// the saves that need room are refused, and the log says once that the
// disk holding the data file is full, not that the data file may not grow.
TEST_F(OpeningChecksServerTest, ADataFileOnAFullDiskIsSaidToBeOnAFullDisk) {
  ASSERT_NO_FATAL_FAILURE(MakeDatabase(false, 20000, false));
  struct stat data {};
  ASSERT_EQ(stat(Data().c_str(), &data), 0);
  apptest::ServerHarness harness;
  harness.ServeFixtureFolder(dir_);
  OnAFullDisk(rlim_t(data.st_size) + (rlim_t(128) << 10), [&] { ASSERT_TRUE(harness.Start()); });
  SInt32 refused = 0;
  {
    auto session = harness.ConnectAsDesigner();
    for (SInt32 n = 0; n < 100000 && refused < 50; ++n)
      if (apptest::StoreSampleRecord(*session, 1,
                                     {{1, q7client::IntegerValue(q7client::kFieldLongint, n)},
                                      {2, q7client::AlphaValue("p" + std::to_string(n))}}) < 0)
        ++refused;
  }
  ASSERT_EQ(refused, 50) << harness.server().output();
  const std::string says = "the disk (volume) holding the data file " + harness.folder() +
                           "/Base.Q7D is full: saves fail with error -34 until space is freed";
  EXPECT_TRUE(harness.server().WaitFor(says)) << harness.server().output();
  const std::string& out = harness.server().output();
  EXPECT_EQ(CountOf(out, "the disk (volume) holding the data file "), 1u) << out;
  EXPECT_EQ(out.find("may not grow"), std::string::npos) << out;
  EXPECT_TRUE(harness.StopWithInterrupt()) << out;
}

}  // namespace
