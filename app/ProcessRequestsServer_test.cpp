// The running q7server and the test client over 127.0.0.1: the processes
// listed, described and found; a project method started as a process of its
// own that reports its end through a notice; variables of another process
// read and written, by whom (a user his own connection's and its
// procedures', the Designer and administrators any, every user with the
// setting); and bodies that announce more than they hold, each answered in
// step on a connection that stays usable.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/AdministratorServerForTests.h"
#include "app/NewStructureForTests.h"
#include "app/Q7cliRunForTests.h"
#include "app/ServerFixturesForTests.h"
#include "app/ServerHarnessForTests.h"
#include "app/ServerRequestsForTests.h"
#include "client/ClientConnection.h"
#include "client/ClientSession.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/UsersAndGroups.h"
#include "engine/structure/UsersSaving.h"
#include "framework/system/HandleBuffer.h"
#include "language/core/BufferValues.h"
#include "language/core/LangValue.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "language/core/ValueOperators.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/PausePoints.h"
#include "platform/TestTempFolder.h"
#include "server/clients/ProcessRequests.h"

namespace {

using apptest::ServerChild;
using language::test::LineBuilder;
using language::test::MethodBuilder;
using q7client::Bytes;
using q7client::ClientSession;
using q7client::Reply;

constexpr SInt16 kDescribe = 46;
constexpr SInt16 kList = 69;
constexpr SInt16 kStart = 146;
constexpr SInt16 kFind = 147;
constexpr SInt16 kSetVariables = 148;
constexpr SInt16 kGetVariables = 149;
constexpr SInt16 kSumMethodCode = 300;
constexpr SInt16 kSumParameters = 2;
constexpr SInt16 kHoldMethodCode = 301;
constexpr const char* kVariableRefusal = "may not write";

void ProcPutName(Bytes* body, size_t at, const std::string& text) {
  q7client::PutFieldString(body->data() + at, 32, text);
}

// 146's header: the method, the process name, the default stack, a slice
// of 10 ticks, the parameter count and the unique flag.
Bytes ProcHeader(const std::string& method, const std::string& process, SInt16 count, bool unique) {
  Bytes body(76, 0);
  ProcPutName(&body, 0, method);
  ProcPutName(&body, 32, process);
  platform::WriteBE32(body.data() + 64, UInt32(-1));
  platform::WriteBE32(body.data() + 68, 10);
  platform::WriteBE16(body.data() + 72, UInt16(count));
  body[74] = unique ? 1 : 0;
  return body;
}

VariableDescriptor ProcDescriptor(const std::string& name, UInt8 scope) {
  VariableDescriptor d;
  q7client::PutFieldString(d.bytes, 32, name);
  platform::WriteBE32(d.bytes + 32, UInt32(-1));
  platform::WriteBE32(d.bytes + 36, UInt32(-1));
  d.bytes[40] = scope;
  return d;
}

// Descriptors, each with its value when one is given, as the value
// encoding writes them.
Bytes ProcVariables(const std::vector<std::pair<VariableDescriptor, const LangValue*>>& list) {
  CBufferTemp buffer(0, 1);
  for (const auto& [descriptor, value] : list) {
    const OSErr err = value != nullptr ? PutBufferVariable(&buffer.Buffer(), &descriptor, value)
                                       : PutBufferBytes(&buffer.Buffer(), descriptor.bytes,
                                                        kVariableDescriptorSize);
    EXPECT_EQ(err, noErr);
  }
  const UInt8* data = LockBufferData(&buffer.Buffer());
  return Bytes(data, data + GetBufferLength(&buffer.Buffer()));
}

Bytes ProcNumbers(SInt16 process, SInt16 count) {
  Bytes body(4);
  platform::WriteBE16(body.data(), UInt16(process));
  platform::WriteBE16(body.data() + 2, UInt16(count));
  return body;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

LangValue ProcLongint(SInt32 n) {
  LangValue v;
  v.type = kLongintType;
  v.longint = n;
  return v;
}

// A numeric value as a double (the sum of two longints may come back as a
// real).
double ProcNumberOf(const LangValue& v) {
  switch (v.type) {
    case kRealType: return v.real;
    case kLongintType: return v.longint;
    case kIntegerType: return v.integer;
    default: return -1e300;
  }
}

// The values of 149's reply: its count, then each descriptor and value.
std::vector<LangValue> ProcDecodedValues(const Bytes& data) {
  std::vector<LangValue> values;
  if (data.size() < 2) return values;
  Handle h = NewHandle(Size(data.size()));
  std::memcpy(*h, data.data(), data.size());
  HandleBuffer buffer;
  AttachHandleBuffer(&buffer, 0, h);
  OSErr err = noErr;
  const SInt16 count = GetBufferShort(&buffer, &err);
  for (SInt16 i = 0; i < count && err == noErr; ++i) {
    VariableDescriptor descriptor;
    LangValue value;
    err = GetBufferVariable(&buffer, &descriptor, &value);
    if (err == noErr) values.push_back(value);
  }
  EXPECT_EQ(err, noErr);
  DisposeHandleBuffer(&buffer);
  return values;
}

// The second id of the procedure end entry (kind 5, object 0) a reply
// carried, or -12345.
SInt16 ProcEndOf(const Reply& reply) {
  for (const q7client::Notice& n : reply.notices)
    if (const auto* changes = std::get_if<q7client::ChangeNotices>(&n))
      for (const q7client::NoticeEntry& entry : changes->entries)
        if (entry.kind == 5 && entry.objectId == 0) return entry.secondId;
  return -12345;
}

class ProcessRequestsServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7procs.");
    ASSERT_FALSE(dir_.empty());
    chmod(dir_.c_str(), 0755);
  }
  void TearDown() override {
    sessions_.clear();
    machines_.clear();
    if (server_) {
      EXPECT_EQ(server_->Stop(), 0) << server_->output();
    }
    server_.reset();
    ASSERT_TRUE(platform::test::RemoveTempFolder(dir_));
  }

  // A structure with two project methods, "Sum": <>sum := $1 + $2, and
  // "Hold": vGo := 0, then a loop until vGo is no longer 0. With `users`
  // it has the sample's users and passwords; `settings` are lines of its
  // settings file.
  void StartServer(bool users = false, const std::string& settings = "") {
    users_ = users;
    const std::string structure = dir_ + "/Base.Q7B";
    const std::string colonPath = platform::ColonPathFromPosix(dir_) + ":Base.Q7B";
    InitPseudoResources();
    ASSERT_TRUE(apptest::MakeNewStructure(colonPath));
    const SInt16 ref = OpenPseudoResFile(colonPath, false);
    ASSERT_GT(ref, 0);
    Handle list = NewHandleClear(2 * language::kMethodEntrySize);
    UInt8* entry = reinterpret_cast<UInt8*>(*list);
    q7client::PutFieldString(entry, 32, "Sum");
    platform::WriteBE16(entry + language::kMethodEntryCodeId, UInt16(kSumMethodCode));
    entry += language::kMethodEntrySize;
    q7client::PutFieldString(entry, 32, "Hold");
    platform::WriteBE16(entry + language::kMethodEntryCodeId, UInt16(kHoldMethodCode));
    AddPseudoResource(list, 'TPQ7', 0);
    LineBuilder line;
    line.Interprocess("sum").Assign().Param(1).Op(0).Param(2);
    MethodBuilder method;
    method.Add(line);
    Handle bytes = method.ResourceData();
    ASSERT_NE(bytes, nullptr);
    AddPseudoResource(bytes, language::kMethodCodeType, kSumMethodCode);
    MethodBuilder hold;
    hold.Add(LineBuilder().Var("vGo").Assign().Long(0));
    hold.Add(LineBuilder().While().Var("vGo").Op(kOpEqual).Long(0));
    hold.Add(LineBuilder().EndWhile());
    bytes = hold.ResourceData();
    ASSERT_NE(bytes, nullptr);
    AddPseudoResource(bytes, language::kMethodCodeType, kHoldMethodCode);
    if (users) {
      auto pstring = [](const std::string& text, Str255 out) {
        out[0] = UInt8(text.size());
        std::memcpy(out + 1, text.data(), text.size());
      };
      UserGroupTable main, second;
      for (const char* name : {"Designer", "Administrator", "Clerk", "Guest"}) {
        Str255 text, scrambled;
        pstring(name, text);
        Handle user = NewUserRecord(text);
        ASSERT_NE(user, nullptr);
        pstring(apptest::SampleUserPassword(name), text);
        ScramblePassword(scrambled, text);
        std::memcpy(*user + kUserPasswordOffset, scrambled, size_t(scrambled[0]) + 1);
        main.users.push_back(user);
      }
      AddPseudoResource(StoredUsersContent(main), 'PAQ7', 0);
      AddPseudoResource(StoredUsersContent(second), 'PAQ7', 1);
      FreeUserGroupTable(&main);
    }
    ASSERT_EQ(PseudoResError(), noErr);
    ClosePseudoResFile(ref, true);
    chmod(structure.c_str(), 0666);

    ServerChild::Environment environment;
    if (!settings.empty()) {
      const std::string conf = dir_ + "/q7server.conf";
      std::ofstream(conf) << "create-data-file = yes\nclient-server-address = 127.0.0.1\n"
                             "client-server-port = 0\n"
                          << settings;
      chmod(conf.c_str(), 0600);
      environment.push_back({"Q7SERVER_CONF", conf});
    }
    server_ = std::make_unique<ServerChild>(std::vector<std::string>{structure}, environment);
    std::string rest;
    ASSERT_TRUE(server_->WaitForLine(apptest::kListeningLogText, &rest)) << server_->output();
    port_ = UInt16(std::strtol(rest.c_str(), nullptr, 10));
    ASSERT_GT(port_, 0);
  }

  // A logged-in full client on a machine of its own, its process named;
  // the Designer unless the structure has users.
  ClientSession* Client(const std::string& processName, const std::string& user = "Designer") {
    auto machine = std::make_unique<q7client::ClientConnection>();
    EXPECT_TRUE(machine->Connect("127.0.0.1", port_));
    EXPECT_TRUE(
        machine->PumpUntil([&] { return machine->state() == q7client::ConnectionState::kReady; },
                           apptest::ServerHarness::kClientWaitMs));
    const UInt16 channel = machine->OpenChannel();
    EXPECT_NE(channel, 0);
    q7client::SessionOptions options;
    options.processName = processName;
    options.timeoutMs = apptest::ServerHarness::kClientWaitMs;
    options.pumpWaitMs = 20;
    auto session =
        std::make_unique<ClientSession>(q7client::ChannelPipe(machine.get(), channel), options);
    EXPECT_TRUE(session->ReadStatus());
    q7client::HandshakeAnswer answer;
    EXPECT_TRUE(session->Handshake(true, &answer));
    SInt16 result = -1;
    EXPECT_TRUE(session->Login(user, users_ ? apptest::SampleUserPassword(user) : "", &result));
    EXPECT_EQ(result, 0);
    machines_.push_back(std::move(machine));
    sessions_.push_back(std::move(session));
    return sessions_.back().get();
  }

  // The process number of the live process with that name.
  static SInt16 Find(ClientSession* session, const std::string& name) {
    Bytes body(name.size() + 1);
    body[0] = UInt8(name.size());
    std::memcpy(body.data() + 1, name.data(), name.size());
    const Reply reply = apptest::Ask(session, kFind, body);
    EXPECT_EQ(reply.error, 0);
    return reply.data.size() == 2 ? SInt16(platform::ReadBE16(reply.data.data())) : SInt16(-1);
  }

  std::string dir_;
  bool users_ = false;
  std::unique_ptr<ServerChild> server_;
  UInt16 port_ = 0;
  std::vector<std::unique_ptr<q7client::ClientConnection>> machines_;
  std::vector<std::unique_ptr<ClientSession>> sessions_;
};

TEST_F(ProcessRequestsServerTest, ProcessesAreListedDescribedAndFound) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  ClientSession* alpha = Client("Alpha");
  const SInt16 alphaNumber = Find(alpha, "Alpha");
  ASSERT_GT(alphaNumber, 3);
  EXPECT_EQ(Find(alpha, "Nobody"), 0);

  const Reply list = apptest::Ask(alpha, kList);
  ASSERT_EQ(list.error, 0);
  ASSERT_GE(list.data.size(), 2u);
  const SInt16 count = SInt16(platform::ReadBE16(list.data.data()));
  ASSERT_EQ(list.data.size(), size_t(2 + 102 * count));
  ASSERT_GE(count, alphaNumber);
  for (SInt16 n = 1; n <= 3; ++n)
    EXPECT_EQ(q7client::GetFieldString(list.data.data() + 2 + 102 * (n - 1) + 64, 32), "") << n;
  const UInt8* alphaEntry = list.data.data() + 2 + 102 * (alphaNumber - 1);
  EXPECT_NE(q7client::GetFieldString(alphaEntry, 32), "") << "a user name is always shown";
  EXPECT_EQ(q7client::GetFieldString(alphaEntry + 32, 32), "q7client");
  EXPECT_EQ(q7client::GetFieldString(alphaEntry + 64, 32), "Alpha");
  EXPECT_EQ(SInt16(platform::ReadBE16(alphaEntry + 100)), 0) << "it serves this very request";

  Reply described = apptest::Ask(alpha, kDescribe, ProcNumbers(alphaNumber, 0));
  ASSERT_EQ(described.data.size(), 66u);
  EXPECT_EQ(q7client::GetFieldString(described.data.data(), 32), "q7client");
  EXPECT_EQ(SInt16(platform::ReadBE16(described.data.data() + 32)), 1);
  EXPECT_EQ(q7client::GetFieldString(described.data.data() + 34, 32), "Alpha");
  described = apptest::Ask(alpha, kDescribe, ProcNumbers(0, 0));
  ASSERT_EQ(described.data.size(), 66u);
  EXPECT_EQ(SInt16(platform::ReadBE16(described.data.data() + 32)), -1);
}

TEST_F(ProcessRequestsServerTest, AStartedMethodReportsItsEndThroughANotice) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  ClientSession* client = Client("Caller");
  Reply enabled;
  ASSERT_TRUE(client->EnableNotices(&enabled));
  const LangValue three = ProcLongint(3), four = ProcLongint(4);
  const Bytes body =
      ProcHeader("Sum", "Summer", kSumParameters, false) +
      ProcVariables({{ProcDescriptor("", 0), &three}, {ProcDescriptor("", 0), &four}});
  const Reply started = apptest::Ask(client, kStart, body);
  ASSERT_EQ(started.error, 0);
  ASSERT_EQ(started.data.size(), 4u);
  const SInt32 number = SInt32(platform::ReadBE32(started.data.data()));
  EXPECT_GT(number, 3);
  // Asked with 41 until the end entry comes: error 0.
  SInt16 end = ProcEndOf(started);
  for (int i = 0; i < 200 && end == -12345; ++i) end = ProcEndOf(apptest::Ask(client, 41));
  EXPECT_EQ(end, 0);
  // The method saw $1 and $2.
  const Reply sum = apptest::Ask(client, kGetVariables,
                                 ProcNumbers(Find(client, "Caller"), 1) +
                                     ProcVariables({{ProcDescriptor("sum", 2), nullptr}}));
  ASSERT_EQ(sum.error, 0);
  const std::vector<LangValue> values = ProcDecodedValues(sum.data);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(ProcNumberOf(values[0]), 7.0);

  // The unique flag finds the caller by its name and starts nothing.
  const Reply unique = apptest::Ask(client, kStart, ProcHeader("Sum", "Caller", 0, true));
  ASSERT_EQ(unique.data.size(), 4u);
  EXPECT_EQ(SInt32(platform::ReadBE32(unique.data.data())), Find(client, "Caller"));
  // A method of no name starts nothing either.
  const Reply unknown = apptest::Ask(client, kStart, ProcHeader("Nothing", "N", 0, false));
  EXPECT_EQ(unknown.error, 0);
  ASSERT_EQ(unknown.data.size(), 4u);
  EXPECT_EQ(SInt32(platform::ReadBE32(unknown.data.data())), 0);
}

// A procedure's end told to its requester stands for its saves as a reply
// stands for a request's: the server is held where it takes the end of
// the journal sync that covers the method's last commit (until then that
// commit is not durable and a power cut would lose it), and nothing the
// client has by then may be the end notice.
class ProcedureEndDurableServerTest : public apptest::AdministratorServerFixture {
 protected:
  static int ServerHarnessWaitMs() { return apptest::ServerHarness::kClientWaitMs; }
  bool StoppedAtPausePoint() {
    int status = 0;
    const pid_t pid = harness_->server().pid();
    return waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status);
  }
};

TEST_F(ProcedureEndDurableServerTest, AMethodsEndIsToldOnlyOnceItsSavesAreDurable) {
  ASSERT_NO_FATAL_FAILURE(
      StartOn("backup-methods", "q7procend.", nullptr,
              {{platform::kPauseAtVariable, "procedure-ended,journal-sync,journal-synced"}}));
  std::unique_ptr<ClientSession> client = harness_->ConnectAsDesigner();
  Reply enabled;
  ASSERT_TRUE(client->EnableNotices(&enabled));
  ASSERT_EQ(enabled.error, 0);
  // Writer saves twenty customers.
  ASSERT_TRUE(client->BeginRequest(kStart, ProcHeader("Writer", "Writer", 0, false)));
  // A notice request right behind it, served as soon as the start is.
  ASSERT_TRUE(client->pipe()->Send(q7client::EncodeRequestHeader(41, 0)));
  while (client->connection()->PendingOutput() > 0 && client->pipe()->Open())
    client->pipe()->Pump(ServerHarnessWaitMs());
  // At the method's end, then where the sync that covers its last commit
  // starts (the first to start after it), then where that sync ends.
  for (int stop = 0; stop < 2; ++stop) {
    ASSERT_TRUE(StoppedAtPausePoint()) << harness_->server().output();
    harness_->server().Signal(SIGCONT);
  }
  ASSERT_TRUE(StoppedAtPausePoint()) << harness_->server().output();
  // What the server sent before it stopped is in the socket already.
  Reply started;
  ClientSession::PollResult polled = ClientSession::PollResult::kPending;
  for (int i = 0; i < 20 && polled == ClientSession::PollResult::kPending; ++i) {
    client->pipe()->Pump(0);
    polled = client->PollReply(&started);
  }
  ASSERT_NE(polled, ClientSession::PollResult::kFailed);
  const bool startAnswered = polled == ClientSession::PollResult::kDone;
  Reply asked;
  polled = ClientSession::PollResult::kPending;
  if (startAnswered) {
    client->ExpectReply(41);
    for (int i = 0; i < 20 && polled == ClientSession::PollResult::kPending; ++i) {
      client->pipe()->Pump(0);
      polled = client->PollReply(&asked);
    }
    ASSERT_NE(polled, ClientSession::PollResult::kFailed);
    EXPECT_EQ(ProcEndOf(started), -12345) << "the method's end was told before it was durable";
    EXPECT_EQ(ProcEndOf(asked), -12345) << "the method's end was told before it was durable";
  }

  harness_->server().Signal(SIGCONT);
  // The answers go on being read where the reading stopped.
  const auto finish = [&](Reply* reply) {
    ClientSession::PollResult got = client->PollReply(reply);
    for (int i = 0; i < 1000 && got == ClientSession::PollResult::kPending; ++i) {
      client->pipe()->Pump(ServerHarnessWaitMs());
      got = client->PollReply(reply);
    }
    return got == ClientSession::PollResult::kDone;
  };
  if (!startAnswered) {
    ASSERT_TRUE(finish(&started));
    client->ExpectReply(41);
  }
  if (polled != ClientSession::PollResult::kDone) {
    ASSERT_TRUE(finish(&asked));
  }
  ASSERT_EQ(started.error, 0);
  SInt16 end = ProcEndOf(started);
  if (end == -12345) end = ProcEndOf(asked);
  const auto giveUp = std::chrono::steady_clock::now() +
                      std::chrono::milliseconds(apptest::ServerHarness::kClientWaitMs);
  while (end == -12345 && std::chrono::steady_clock::now() < giveUp)
    end = ProcEndOf(apptest::Ask(client.get(), 41));
  EXPECT_EQ(end, 0);
  EXPECT_TRUE(client->Close());
}

TEST_F(ProcessRequestsServerTest, VariablesOfAnotherProcessAreReadAndWritten) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  ClientSession* reader = Client("Reader");
  ClientSession* other = Client("Other");
  const SInt16 otherNumber = Find(reader, "Other");
  const SInt16 readerNumber = Find(reader, "Reader");
  ASSERT_GT(otherNumber, 3);
  const LangValue value = ProcLongint(42);
  const Reply set = apptest::Ask(
      reader, kSetVariables,
      ProcNumbers(otherNumber, 1) + ProcVariables({{ProcDescriptor("vShared", 1), &value}}));
  EXPECT_EQ(set.error, 0);
  EXPECT_EQ(set.length, 0);
  const Bytes ask = ProcVariables({{ProcDescriptor("vShared", 1), nullptr}});
  std::vector<LangValue> values = ProcDecodedValues(
      apptest::Ask(reader, kGetVariables, ProcNumbers(otherNumber, 1) + ask).data);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].type, kLongintType);
  EXPECT_EQ(values[0].longint, 42);
  // The reader's own table was only lent for the request.
  values = ProcDecodedValues(
      apptest::Ask(reader, kGetVariables, ProcNumbers(readerNumber, 1) + ask).data);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].type, kUndefinedType);
  (void)other;
}

// Who may write variables with 148, on a structure with the sample's users:
// Clerk writes his own process's and those of the procedure he started (a
// loop that ends when its vGo is set), nothing of any other process and no
// interprocess variable; the Designer and the Administrator write any. A
// refused request writes nothing, not even its permitted variables, and
// each connection's refusals are logged once.
TEST_F(ProcessRequestsServerTest, AUserWritesOnlyHisOwnAndHisProceduresVariables) {
  ASSERT_NO_FATAL_FAILURE(StartServer(true));
  ClientSession* clerk = Client("ClerkWork", "Clerk");
  ClientSession* guest = Client("GuestWork", "Guest");
  ClientSession* designer = Client("DesignWork", "Designer");
  ClientSession* admin = Client("AdminWork", "Administrator");
  const SInt16 clerkNumber = Find(clerk, "ClerkWork");
  const SInt16 guestNumber = Find(clerk, "GuestWork");
  const SInt16 designerNumber = Find(clerk, "DesignWork");
  const SInt16 adminNumber = Find(clerk, "AdminWork");
  const LangValue seven = ProcLongint(7);
  auto get = [&](SInt16 process, const std::string& name, UInt8 scope) {
    const std::vector<LangValue> values =
        ProcDecodedValues(apptest::Ask(guest, kGetVariables,
                                       ProcNumbers(process, 1) +
                                           ProcVariables({{ProcDescriptor(name, scope), nullptr}}))
                              .data);
    return values.size() == 1 ? values[0] : LangValue{};
  };

  Reply enabled;
  ASSERT_TRUE(clerk->EnableNotices(&enabled));
  // A slice of one tick: the loop leaves the others their turn soon.
  Bytes hold = ProcHeader("Hold", "Held", 0, false);
  platform::WriteBE32(hold.data() + 68, 1);
  const Reply started = apptest::Ask(clerk, kStart, hold);
  ASSERT_EQ(started.data.size(), 4u);
  const SInt16 held = SInt16(platform::ReadBE32(started.data.data()));
  ASSERT_GT(held, 3);
  bool looping = false;
  for (int i = 0; i < 200 && !looping; ++i) looping = get(held, "vGo", 1).type == kLongintType;
  ASSERT_TRUE(looping) << "the procedure set vGo to 0";

  struct {
    const char* what;
    ClientSession* who;
    SInt16 process;
    const char* name;
    UInt8 scope;
    SInt16 error;
  } const kCases[] = {
      {"Clerk, his own process", clerk, clerkNumber, "vMine", 1, 0},
      {"Clerk, an interprocess variable", clerk, clerkNumber, "shared", 2, -9991},
      {"Clerk, Guest's process", clerk, guestNumber, "vTheirs", 1, -9991},
      {"Clerk, the Designer's process", clerk, designerNumber, "vTheirs", 1, -9991},
      {"Clerk, a process of the server", clerk, 1, "vTheirs", 1, -9991},
      {"Guest, Clerk's procedure", guest, held, "vGo", 1, -9991},
      {"Guest, an interprocess variable", guest, guestNumber, "shared", 2, -9991},
      {"the Designer, Clerk's process", designer, clerkNumber, "vTheirs", 1, 0},
      {"the Administrator, an interprocess variable", admin, adminNumber, "shared", 2, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const Reply set = apptest::Ask(
        c.who, kSetVariables,
        ProcNumbers(c.process, 1) + ProcVariables({{ProcDescriptor(c.name, c.scope), &seven}}));
    EXPECT_EQ(set.error, c.error);
    const LangValue now = get(c.process, c.name, c.scope);
    if (c.error == 0) {
      EXPECT_EQ(now.type, kLongintType);
      EXPECT_EQ(ProcNumberOf(now), 7.0);
    } else {
      EXPECT_NE(ProcNumberOf(now), 7.0) << "nothing was written";
    }
  }
  // One interprocess variable among permitted ones: none is written.
  const LangValue eight = ProcLongint(8);
  const Reply mixed = apptest::Ask(
      clerk, kSetVariables,
      ProcNumbers(clerkNumber, 2) + ProcVariables({{ProcDescriptor("vMine", 1), &eight},
                                                   {ProcDescriptor("shared", 2), &eight}}));
  EXPECT_EQ(mixed.error, -9991);
  EXPECT_EQ(ProcNumberOf(get(clerkNumber, "vMine", 1)), 7.0);
  EXPECT_EQ(ProcNumberOf(get(adminNumber, "shared", 2)), 7.0);

  // Clerk ends his procedure through its variable.
  const Reply go =
      apptest::Ask(clerk, kSetVariables,
                   ProcNumbers(held, 1) + ProcVariables({{ProcDescriptor("vGo", 1), &seven}}));
  EXPECT_EQ(go.error, 0);
  SInt16 end = ProcEndOf(go);
  for (int i = 0; i < 200 && end == -12345; ++i) end = ProcEndOf(apptest::Ask(clerk, 41));
  EXPECT_EQ(end, 0) << "the procedure saw vGo change and ended";

  sessions_.clear();
  machines_.clear();
  EXPECT_EQ(server_->Stop(), 0);
  const std::string& log = server_->output();
  for (const auto& [who, user] : {std::pair{clerkNumber, 3}, std::pair{guestNumber, 4}}) {
    const std::string line = "process " + std::to_string(who) + " (user " + std::to_string(user) +
                             ") " + kVariableRefusal;
    const size_t first = log.find(line);
    EXPECT_NE(first, std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "logged once: " << line;
  }
}

// Guest (no password) tries through q7cli what was seen on the sample:
// setting the server's <>vSampleReady to false. Refused, and the variable
// stays true, while the Administrator may; with the setting that gives
// every user the right, Guest may again.
TEST(ProcessVariableRightsServerTest, GuestSetsTheServersInterprocessVariableOnlyWithTheSetting) {
  for (const bool anyUser : {false, true}) {
    SCOPED_TRACE(anyUser ? "any user sets variables" : "the default");
    apptest::ServerHarness harness(
        anyUser ? std::string(server::kAnyUserSetsVariablesSetting) + " = yes\n" : "",
        apptest::HarnessDatabase::kSample);
    ASSERT_TRUE(harness.Start());
    auto as = [&](const std::string& user, std::vector<std::string> rest) {
      const std::string passwordFile = harness.folder() + "/password-" + user;
      std::ofstream(passwordFile) << apptest::SampleUserPassword(user) << "\n";
      chmod(passwordFile.c_str(), 0600);
      std::vector<std::string> args = {"--port",          std::to_string(harness.port()),
                                       "--user",          user,
                                       "--password-file", passwordFile};
      args.insert(args.end(), rest.begin(), rest.end());
      return apptest::RunQ7cli(args);
    };
    const std::vector<std::string> setFalse = {"setvar", "1", "<>vSampleReady", "false"};
    const std::vector<std::string> read = {"getvar", "1", "<>vSampleReady"};
    const apptest::CliOutcome refusedOrNot = as("Guest", setFalse);
    if (anyUser) {
      EXPECT_EQ(refusedOrNot.exit, 0) << refusedOrNot.err;
      EXPECT_NE(as("Guest", read).out.find("value: false\n"), std::string::npos);
    } else {
      EXPECT_EQ(refusedOrNot.exit, 1);
      EXPECT_NE(refusedOrNot.err.find("-9991"), std::string::npos) << refusedOrNot.err;
      EXPECT_NE(as("Guest", read).out.find("value: true\n"), std::string::npos);
      const apptest::CliOutcome admin = as("Administrator", setFalse);
      EXPECT_EQ(admin.exit, 0) << admin.err;
      EXPECT_NE(as("Clerk", read).out.find("value: false\n"), std::string::npos);
    }
    EXPECT_TRUE(harness.StopWithInterrupt());
  }
}

TEST_F(ProcessRequestsServerTest, HostileBodiesAreAnsweredInStep) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  ClientSession* client = Client("Target");
  const SInt16 self = Find(client, "Target");
  struct Row {
    const char* what;
    SInt16 code;
    Bytes body;
    SInt16 error;
    SInt32 length;  // -2: any
  } rows[] = {
      {"46 without its number", kDescribe, {0x00}, -1, 0},
      {"147 with a name longer than its body", kFind, {9, 'T', 'a'}, -1, 0},
      {"146 with a header cut short", kStart, Bytes(40, 0), -1, 0},
      {"146 announcing 30000 parameters", kStart, ProcHeader("Sum", "S", 30000, false), -1, 0},
      {"148 for a process that does not exist", kSetVariables, ProcNumbers(999, 0), -1, 0},
      {"148 announcing more variables than it holds", kSetVariables, ProcNumbers(self, 5), -1, 0},
      {"148 without its numbers", kSetVariables, {0x00, 0x04}, -1, 0},
      {"149 for a process that does not exist", kGetVariables, ProcNumbers(999, 1), 0, 0},
      {"149 announcing more descriptors than it holds", kGetVariables,
       ProcNumbers(self, 3) + Bytes(50, 0), -1, 0},
  };
  for (const Row& row : rows) {
    const Reply reply = apptest::Ask(client, row.code, row.body);
    EXPECT_EQ(reply.error, row.error) << row.what;
    EXPECT_EQ(reply.length, row.length) << row.what;
    // Still in step: the next request gets its own answer.
    EXPECT_EQ(Find(client, "Target"), self) << row.what;
  }
}

}  // namespace
