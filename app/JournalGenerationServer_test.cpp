// The operator's path with a backup put back, served by the real q7server:
// records saved and acknowledged, a checkpoint, the data file copied aside
// while the server runs, more saves and another checkpoint, more saves, the
// server killed (so its journal owes the last saves), and the copy put back
// over the data file. The journal was written against a later state of the
// file than the copy holds: replayed into it, it would write half a history.
// The opening refuses it without writing a byte, says what it found and
// what to do; with the operator's setting it sets the journal aside and
// serves the copy as it was. The data file the journal belongs to still
// takes its replay.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/FolderPictureForTests.h"
#include "app/OpeningAnswers.h"
#include "app/ServerFixturesForTests.h"
#include "app/ServerHarnessForTests.h"
#include "client/ClientSession.h"
#include "client/DataRequests.h"
#include "platform/Endian.h"

namespace {

namespace fs = std::filesystem;
using apptest::HarnessDatabase;
using apptest::ServerHarness;

constexpr SInt16 kGenerationFlushRequest = 38;

std::vector<UInt8> GenerationFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<UInt8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The generation a data file holds on disk: segment 1's table entry, where
// the header's word 16 points (bytes 4-7 of the entry). 0 when none.
UInt32 DiskDataGeneration(const std::string& data) {
  const std::vector<UInt8> bytes = GenerationFileBytes(data);
  if (bytes.size() < 64) return 0;
  const SInt64 table = SInt64(platform::ReadBE32(bytes.data() + 16) & ~UInt32(63));
  if (table + 8 > SInt64(bytes.size())) return 0;
  return platform::ReadBE32(bytes.data() + table + 4);
}

// The head of a journal: its epoch (bytes 16-23), which each start-over
// moves on, and the generation it names (bytes 32-35, 0 when none).
struct GenerationJournalHead {
  UInt64 epoch = 0;
  UInt32 generation = 0;
};
GenerationJournalHead DiskJournalHead(const std::string& journal) {
  const std::vector<UInt8> bytes = GenerationFileBytes(journal);
  if (bytes.size() < 40 || platform::ReadBE32(bytes.data()) != 'Q7WJ') return {};
  return {platform::ReadBE64(bytes.data() + 16), platform::ReadBE32(bytes.data() + 32)};
}

std::string GenerationCustomerName(SInt32 i) { return "Customer " + std::to_string(1000 + i); }

class JournalGenerationServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sample served once makes its data file.
    made_ = std::make_unique<ServerHarness>("", HarnessDatabase::kSample);
    ASSERT_TRUE(made_->Start());
    ASSERT_TRUE(made_->StopWithInterrupt()) << made_->server().output();
  }

  // Saves customers [from, to), each acknowledged as the next record.
  static void SaveCustomers(q7client::ClientSession& session, SInt32 from, SInt32 to) {
    for (SInt32 i = from; i < to; ++i)
      ASSERT_EQ(apptest::StoreSampleCustomer(session, 100 + i, GenerationCustomerName(i)), i);
  }
  // Whether record i of [Customers] loads with its own name.
  static bool CustomerLoads(q7client::ClientSession& session, SInt32 i) {
    return apptest::SampleCustomerLoads(session, i, GenerationCustomerName(i));
  }
  // Asks for a checkpoint and waits for it by round trips to the server
  // (no clock): done when the journal started over (its head has a new
  // epoch) naming the data file's generation.
  static bool Checkpoint(q7client::ClientSession& session, const std::string& folder) {
    const UInt64 before = DiskJournalHead(folder + "/Sample.Q7W").epoch;
    for (int round = 0; round < 2000; ++round) {
      q7client::Reply reply;
      if (!session.Request(kGenerationFlushRequest, {}, &reply) || reply.error != 0) return false;
      const GenerationJournalHead head = DiskJournalHead(folder + "/Sample.Q7W");
      if (head.epoch != before && head.generation == DiskDataGeneration(folder + "/Sample.Q7D"))
        return true;
    }
    return false;
  }

  // A server on the database in `folder` (in place), with `settings` added.
  std::unique_ptr<apptest::ServerChild> StartOn(const std::string& folder,
                                                const std::string& settings) {
    const std::string conf = made_->folder() + "/generation.conf";
    {
      std::ofstream out(conf, std::ios::trunc);
      out << "client-server-address = 127.0.0.1\nclient-server-port = 0\n" << settings;
    }
    chmod(conf.c_str(), 0600);
    return std::make_unique<apptest::ServerChild>(
        std::vector<std::string>{folder + "/Sample.Q7B"},
        apptest::ServerChild::Environment{{"Q7SERVER_CONF", conf}});
  }
  // The Designer's session on a server that said where it listens.
  static std::unique_ptr<q7client::ClientSession> Designer(apptest::ServerChild& server) {
    std::string rest;
    if (!server.WaitForLine(apptest::kListeningLogText, &rest)) return nullptr;
    q7client::SessionOptions options;
    options.timeoutMs = ServerHarness::kClientWaitMs;
    options.pumpWaitMs = 20;
    auto session = std::make_unique<q7client::ClientSession>(options);
    if (!session->Connect("127.0.0.1", UInt16(std::stol(rest)))) return nullptr;
    q7client::HandshakeAnswer answer;
    SInt16 result = 1;
    if (!session->Handshake(true, &answer) || !session->Login("Designer", "design", &result) ||
        result != 0)
      return nullptr;
    return session;
  }

  std::unique_ptr<ServerHarness> made_;
};

TEST_F(JournalGenerationServerTest, ABackupPutBackIsNeverGivenTheJournalOfALaterState) {
  constexpr SInt32 kBeforeCopy = 40, kBeforeSecondCheckpoint = 80, kAll = 120;
  const std::string kept = made_->folder() + "/kept";
  const std::string backup = made_->folder() + "/backup.Q7D";
  fs::create_directory(kept);
  {
    auto harness = std::make_unique<ServerHarness>("", HarnessDatabase::kSample);
    harness->ServeFixtureFolder(made_->folder());
    ASSERT_TRUE(harness->Start());
    const std::string served = harness->folder();
    auto session = harness->ConnectAsDesigner();
    SaveCustomers(*session, 0, kBeforeCopy);
    ASSERT_TRUE(Checkpoint(*session, served)) << harness->server().output();
    // The operator's backup, copied as cp copies it while the server runs.
    fs::copy_file(served + "/Sample.Q7D", backup);
    SaveCustomers(*session, kBeforeCopy, kBeforeSecondCheckpoint);
    ASSERT_TRUE(Checkpoint(*session, served)) << harness->server().output();
    SaveCustomers(*session, kBeforeSecondCheckpoint, kAll);
    harness->server().Signal(SIGKILL);
    harness->server().Exit();
    ASSERT_TRUE(apptest::CopyFolderFiles(served, kept));
  }
  const std::string live = made_->folder() + "/live";
  fs::create_directory(live);
  ASSERT_TRUE(apptest::CopyFolderFiles(kept, live));

  // The copy put back over the data file: refused, nothing written.
  fs::copy_file(backup, kept + "/Sample.Q7D", fs::copy_options::overwrite_existing);
  const std::vector<UInt8> journal = GenerationFileBytes(kept + "/Sample.Q7W");
  const auto before = apptest::PictureOfFolder(kept);
  std::string refused;
  {
    auto server = StartOn(kept, "");
    EXPECT_EQ(server->Exit(), 1) << server->output();
    const std::string& said = server->output();
    for (const std::string& words :
         {std::string("the journal"), std::string("Sample.Q7W holds changes written against "),
          "which is at generation " + std::to_string(DiskDataGeneration(backup)),
          std::string("Sample.Q7D"), std::string("Put back the data file"),
          std::string(app::kSetAsideUnmatchedJournalSetting) + " = yes"})
      EXPECT_NE(said.find(words), std::string::npos) << words << "\n" << said;
    EXPECT_EQ(said.find("serving"), std::string::npos) << said;
    refused = said;
  }
  EXPECT_EQ(apptest::FolderChanges(before, apptest::PictureOfFolder(kept)), "") << refused;

  // With the operator's setting: the journal is set aside under a name that
  // says so, and the copy is served as it was, every record of it whole.
  {
    auto server = StartOn(kept, std::string(app::kSetAsideUnmatchedJournalSetting) + " = yes\n");
    auto session = Designer(*server);
    ASSERT_NE(session, nullptr) << server->output();
    for (SInt32 i = 0; i < kBeforeCopy; ++i) EXPECT_TRUE(CustomerLoads(*session, i)) << i;
    EXPECT_FALSE(CustomerLoads(*session, kBeforeCopy));
    // Its allocation is sound: the next save takes the next record.
    SaveCustomers(*session, kBeforeCopy, kBeforeCopy + 1);
    EXPECT_TRUE(session->Close());
    server->Signal(SIGINT);
    EXPECT_EQ(server->Exit(), 0) << server->output();
    EXPECT_NE(server->output().find("is set aside as Sample.Q7W.set-aside"), std::string::npos)
        << server->output();
  }
  EXPECT_EQ(GenerationFileBytes(kept + "/Sample.Q7W.set-aside"), journal);

  // The data file the journal was written for takes its replay: every
  // acknowledged save is there.
  {
    auto server = StartOn(live, "");
    auto session = Designer(*server);
    ASSERT_NE(session, nullptr) << server->output();
    for (SInt32 i = 0; i < kAll; ++i) EXPECT_TRUE(CustomerLoads(*session, i)) << i;
    EXPECT_TRUE(session->Close());
    server->Signal(SIGINT);
    EXPECT_EQ(server->Exit(), 0) << server->output();
  }
}

// A database served through symbolic links to its structure and its data
// file (ln -s, the links in a folder of their own): every file the server
// keeps beside them (the journal, the data file's resources, the
// structure's resources and alternate file) lies beside the files
// themselves, so the same database opened by its own paths after a kill -9
// finds the journal that owes its saves, and the links after it again.
TEST_F(JournalGenerationServerTest, ADatabaseServedThroughLinksKeepsItsCompanionsBesideItsFiles) {
  const std::string files = made_->folder();
  const std::string links = files + "/links";
  fs::create_directory(links);
  for (const char* name : {"Sample.Q7B", "Sample.Q7D"})
    fs::create_symlink(files + "/" + name, links + "/" + name);
  const auto onlyTheLinks = [&] {
    std::string others;
    for (const auto& entry : fs::directory_iterator(links))
      if (!entry.is_symlink()) others += " " + entry.path().filename().string();
    return others;
  };
  struct Run {
    const char* name;
    const std::string& folder;
    SInt32 saved, save;  // customers there before, and saved now
  };
  const Run runs[] = {{"through the links", links, 0, 5},
                      {"by their own paths", files, 5, 3},
                      {"through the links again", links, 8, 2}};
  for (const Run& r : runs) {
    SCOPED_TRACE(r.name);
    auto server = StartOn(r.folder, "");
    auto session = Designer(*server);
    ASSERT_NE(session, nullptr) << server->output();
    for (SInt32 i = 0; i < r.saved; ++i) EXPECT_TRUE(CustomerLoads(*session, i)) << i;
    SaveCustomers(*session, r.saved, r.saved + r.save);
    // Killed: the journal owes the saves to the next opening.
    server->Signal(SIGKILL);
    server->Exit();
    EXPECT_EQ(onlyTheLinks(), "");
    EXPECT_TRUE(fs::exists(files + "/Sample.Q7W"));
  }
  for (const char* name : {"Sample.Q7A", "Sample.Q7R"}) EXPECT_TRUE(fs::exists(files + "/" + name));
}

}  // namespace
