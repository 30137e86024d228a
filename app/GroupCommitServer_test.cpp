// Group commit in the real q7server: client processes save records at the
// same time, each save answered only once it is durable; the server is
// killed with SIGKILL while they save, started again on the same files, and
// every save a client was told of is there, whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/ServerFixturesForTests.h"
#include "app/ServerHarnessForTests.h"
#include "client/ClientSession.h"

namespace {

using apptest::HarnessDatabase;
using apptest::ServerHarness;

constexpr int kSavingClients = 12;
constexpr int kAcksBeforeKill = 600;

// One acknowledged save, as a client process reports it.
struct SavedCustomer {
  SInt32 record = -1;
  SInt32 client = 0;
  SInt32 n = 0;
};

std::string SavedName(SInt32 client, SInt32 n) {
  return "Writer " + std::to_string(client) + " save " + std::to_string(n);
}

q7client::SessionOptions WriterOptions() {
  q7client::SessionOptions options;
  options.timeoutMs = ServerHarness::kClientWaitMs;
  return options;
}

// Connects a writer's session and logs it in as the Designer.
bool LogInWriter(q7client::ClientSession& session, UInt16 port) {
  q7client::HandshakeAnswer answer;
  SInt16 result = 1;
  return session.Connect("127.0.0.1", port) && session.Handshake(true, &answer) &&
         session.Login("Designer", apptest::SampleUserPassword("Designer"), &result) && result == 0;
}

// A client process: logs in and saves customers until the server stops
// answering, reporting each acknowledged save through `fd`. Never returns.
[[noreturn]] void SaveUntilTheServerDies(UInt16 port, SInt32 client, int fd) {
  q7client::ClientSession session(WriterOptions());
  if (!LogInWriter(session, port)) _exit(2);
  for (SInt32 n = 0;; ++n) {
    const SInt32 record =
        apptest::StoreSampleCustomer(session, 100000 * (client + 1) + n, SavedName(client, n));
    if (record < 0) _exit(0);
    const SavedCustomer saved{record, client, n};
    if (write(fd, &saved, sizeof saved) != sizeof saved) _exit(3);
  }
}

TEST(GroupCommitServerTest, EverySaveAcknowledgedToConcurrentClientsSurvivesAKill) {
  // The sample served once makes its data file; the next server runs on it.
  ServerHarness made("", HarnessDatabase::kSample);
  ASSERT_TRUE(made.Start());
  ASSERT_TRUE(made.StopWithInterrupt()) << made.server().output();
  ServerHarness harness("", HarnessDatabase::kSample);
  harness.ServeFixtureFolder(made.folder());
  ASSERT_TRUE(harness.Start());

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::vector<pid_t> clients;
  for (SInt32 c = 0; c < kSavingClients; ++c) {
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      SaveUntilTheServerDies(harness.port(), c, fds[1]);
    }
    ASSERT_GT(pid, 0);
    clients.push_back(pid);
  }
  close(fds[1]);
  std::vector<SavedCustomer> acknowledged;
  std::vector<int> acksOf(kSavingClients, 0);
  int clientsSaving = 0;
  SavedCustomer saved;
  bool killed = false;
  while (read(fds[0], &saved, sizeof saved) == sizeof saved) {
    acknowledged.push_back(saved);
    if (saved.client >= 0 && saved.client < kSavingClients &&
        acksOf[std::size_t(saved.client)]++ == 0)
      ++clientsSaving;
    // Not before every client has saved once: on a loaded machine the last
    // logins can come after the first clients' hundreds of saves. A client
    // that never saves (its login refused) stops the wait at twenty times
    // the count, and the checks below name it.
    const bool everyClientSaves = clientsSaving == kSavingClients;
    if (!killed && acknowledged.size() >= std::size_t(kAcksBeforeKill) &&
        (everyClientSaves || acknowledged.size() >= std::size_t(20 * kAcksBeforeKill))) {
      // While every client has a save under way.
      harness.server().Signal(SIGKILL);
      killed = true;
    }
  }
  close(fds[0]);
  for (pid_t pid : clients) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  ASSERT_TRUE(killed) << harness.server().output();
  harness.server().Exit();
  // Every client's saves went in together, not one after the other.
  std::vector<int> perClient(kSavingClients, 0);
  for (const SavedCustomer& s : acknowledged) ++perClient[std::size_t(s.client)];
  for (int count : perClient) EXPECT_GT(count, 0);

  // The same files served again: the journal's replay brings every
  // acknowledged save back.
  const std::string conf = harness.folder() + "/again.conf";
  {
    std::ofstream out(conf, std::ios::trunc);
    out << "client-server-address = 127.0.0.1\nclient-server-port = 0\nweb = off\n";
  }
  chmod(conf.c_str(), 0600);
  apptest::ServerChild again({harness.structure()}, {{"Q7SERVER_CONF", conf}});
  std::string rest;
  ASSERT_TRUE(again.WaitForLine(apptest::kListeningLogText, &rest)) << again.output();
  q7client::SessionOptions options;
  options.timeoutMs = ServerHarness::kClientWaitMs;
  q7client::ClientSession session(options);
  q7client::HandshakeAnswer answer;
  SInt16 result = 1;
  ASSERT_TRUE(session.Connect("127.0.0.1", UInt16(std::stol(rest))));
  ASSERT_TRUE(session.Handshake(true, &answer));
  ASSERT_TRUE(session.Login("Designer", apptest::SampleUserPassword("Designer"), &result));
  ASSERT_EQ(result, 0);
  int missing = 0;
  for (const SavedCustomer& s : acknowledged)
    if (!apptest::SampleCustomerLoads(session, s.record, SavedName(s.client, s.n))) {
      if (++missing <= 5)
        ADD_FAILURE() << "record " << s.record << " lost: " << s.client << "/" << s.n;
    }
  EXPECT_EQ(missing, 0) << "of " << acknowledged.size() << " acknowledged saves";
  EXPECT_TRUE(session.Close());
  again.Signal(SIGINT);
  EXPECT_EQ(again.Exit(), 0) << again.output();
}

}  // namespace
