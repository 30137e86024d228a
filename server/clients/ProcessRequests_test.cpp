// The process and variable requests served by client processes over the
// loopback component, on the virtual clock: processes described, listed and
// found by name; stored procedures started with their parameters, run with
// the requester's rights and reported to its machine by a notice; variables
// of another process read and written; bodies too short for what they
// announce.
#include "server/clients/ProcessRequests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/txn/Transactions.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/UsersAndGroups.h"
#include "engine/structure/UsersAndGroupsTestSupport.h"
#include "framework/system/HandleBuffer.h"
#include "language/core/BufferValues.h"
#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodFrame.h"
#include "language/core/MethodLookup.h"
#include "language/core/ResetForTests.h"
#include "language/core/VQ7Variables.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "server/clients/ClientGroups.h"
#include "server/clients/ClientProcedure.h"
#include "server/clients/ClientProcessTestSupport.h"
#include "server/clients/ClientReplies.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessTable.h"
#include "shell/Progress.h"

namespace server {
namespace {

using test::ClientReply;
using test::PutWireInt16;
using test::PutWireInt32;
using test::WireInt16;
using test::WireInt32;
using Bytes = std::vector<UInt8>;

// Users: 1 Designer, 2 Administrator, 3 Dora, an ordinary user.
const std::vector<userstest::User> kProcessUsers = {
    {"Designer", "pw"}, {"Administrator", "admin"}, {"Dora", "dora"}};
constexpr SInt16 kOrdinaryUser = 3;

// What the stand-in interpreter saw of one procedure run.
struct ProcedureRun {
  // The struct is filled inside the procedure's own process, so process, kind, user and group are
  // what a method running there would get. A test compares them with the requester's context
  // afterwards.
  SInt16 methodId = 0;
  std::vector<SInt32> parameters;  // longints; -1 for any other value
  SInt16 process = 0;
  SInt32 kind = 0;
  SInt16 user = 0;
  bool admin = false;
  SInt16 group = 0;
  SInt16 requesterSlot = 0;
};
std::vector<ProcedureRun> gProcedureRuns;
// The language error a run leaves.
SInt16 gProcedureError = 0;
// While set, a run waits (yielding) before it returns.
bool gHoldProcedures = false;
// When set, a run keeps its client alive as long operations do.
bool gPingFromProcedure = false;

// When set, a run recurses until its stack runs into the guard page.
bool gOverflowProcedures = false;

// Installed as the interpreted runner, it takes the place of the interpreter for each started
// method. It first records what it sees, then acts on the flags in a fixed order: wait, overflow,
// ping, leave an error. A test can therefore change the later flags or queue something while the
// run is still waiting.
void RunStandInProcedure(language::MethodFrame* frame, SInt16 methodId, Handle, SInt16) {
  ProcedureRun run;
  run.methodId = methodId;
  // The parameters are reached through a handle that may be null for a method without any. The
  // values count from 1, as $1 does: with two parameters the loop reads values[1] and values[2]
  // and leaves values[0] alone.
  auto* values = frame->parameters ? reinterpret_cast<LangValue*>(*frame->parameters) : nullptr;
  for (SInt16 i = 1; values && i <= frame->parameterCount; ++i)
    run.parameters.push_back(values[i].type == kLongintType ? values[i].longint : -1);
  run.process = shell::GetCurrentProcessNumber();
  const shell::taskuser* self = shell::CurrentProcessRecord();
  run.kind = self->kind;
  run.user = GetCurrentUserID();
  run.admin = CurrentUserIsAdmin();
  run.group = FindClientGroupOfProcess(run.process);
  run.requesterSlot = self->requesterSlot;
  // Recorded before the wait and the overflow, so a run that is held, or whose frames are dropped,
  // has still left its entry for the test.
  gProcedureRuns.push_back(run);
  while (gHoldProcedures) shell::YieldProcess();
  // A run that overflows does not come back here, so neither the ping nor the error below happens.
  // Its end is then reported with the overflow code and not with gProcedureError.
  if (gOverflowProcedures) shell::test::RunOutOfStack(0);
  if (gPingFromProcedure) shell::PingClient();
  // Set last, after every yield, so that the value is the one in force when the run returns. The
  // test with 27 finds this number again as the second id of the end notice.
  shell::LanguageErrorCode() = gProcedureError;
}

// A stand-in request that answers 1 when the process variables a method of
// the running process would use are the ones of its own context.
constexpr SInt16 kProcessTableProbe = 200;
// It runs in the client's process and compares the table that variable access uses with the one
// recorded in the context. The two can differ if a variable request switches tables and returns
// without switching back, which the context pointer alone would not show.
void ServeProcessTableProbe() {
  const UInt8 own = ProcessVariableTable() == shell::CurrentProcessRecord()->variables ? 1 : 0;
  SendClientReply(&own, 1, noErr);
}

// Writes the length byte at `at` and the text after it, and leaves the rest of the field as it
// was. Nothing is checked: the body must already reach at + 1 + the text's length, and a 32-byte
// field takes at most 31 characters.
void ProcPutName(Bytes* body, size_t at, const std::string& text) {
  (*body)[at] = UInt8(text.size());
  std::memcpy(body->data() + at + 1, text.data(), text.size());
}

// The defaults describe a start that succeeds: a stored method, the default stack, no parameters
// and no demand for a unique name. Each test changes just the fields it is about, by assignment or
// with designated initializers.
struct Procedure {
  std::string method = "Work";
  std::string process = "Worker";
  SInt32 stack = -1;
  SInt32 slice = 10;
  SInt16 count = 0;
  UInt8 unique = 0;
};

// Builds the 76 bytes that precede the parameters. The count is written as given, with no check
// against what follows, so a test can announce two parameters and send none. Byte 75, after the
// unique flag, stays 0.
Bytes ProcHeader(const Procedure& p) {
  Bytes body(kProcedureHeaderBytes, 0);
  ProcPutName(&body, 0, p.method);
  ProcPutName(&body, 32, p.process);
  platform::WriteBE32(body.data() + 64, UInt32(p.stack));
  platform::WriteBE32(body.data() + 68, UInt32(p.slice));
  platform::WriteBE16(body.data() + 72, UInt16(p.count));
  body[74] = p.unique;
  return body;
}

// Lays out a descriptor by hand: the name with its length byte from 0, two big-endian int32 at 32
// and 36, and the scope at 40. Both int32 are -1 unless the caller gives an element. The name must
// stay within 31 characters, or it would run into the element.
VariableDescriptor ProcDescriptor(const std::string& name, UInt8 scope, SInt32 element = -1) {
  VariableDescriptor d;
  d.bytes[0] = UInt8(name.size());
  std::memcpy(d.bytes + 1, name.data(), name.size());
  platform::WriteBE32(d.bytes + 32, UInt32(element));
  platform::WriteBE32(d.bytes + 36, UInt32(-1));
  d.bytes[40] = scope;
  return d;
}

// Bytes of descriptors with values (null: a descriptor alone) through the
// value encoding.
Bytes ProcVariables(const std::vector<std::pair<VariableDescriptor, const LangValue*>>& variables) {
  CBufferTemp buffer(0, 1);
  for (const auto& [descriptor, value] : variables) {
    // Requests 146 and 148 send each descriptor with its value, while 149 sends the descriptor
    // alone because the value is what it asks for. The null pointer chooses that second form.
    if (value != nullptr) {
      EXPECT_EQ(PutBufferVariable(&buffer.Buffer(), &descriptor, value), noErr);
    } else {
      EXPECT_EQ(PutBufferBytes(&buffer.Buffer(), descriptor.bytes, kVariableDescriptorSize), noErr);
    }
  }
  const UInt8* data = LockBufferData(&buffer.Buffer());
  // The bytes are copied into the result before the temporary buffer is destroyed on return, so
  // the caller keeps no pointer into it.
  return Bytes(data, data + GetBufferLength(&buffer.Buffer()));
}

// A length-prefixed name into a context's 32-byte field.
void ProcSetContextName(unsigned char* field, const std::string& text) {
  // The bytes behind the new text keep their old content, so the length byte decides where the
  // name ends. A text of 31 characters fills the 32-byte field exactly.
  field[0] = UInt8(text.size());
  std::memcpy(field + 1, text.data(), text.size());
}

// The left side is taken by value, so appending leaves the caller's bytes unchanged. This lets a
// test reuse one block of variables in several bodies.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The common start of 148 and 149: the slot of the process whose variables are meant, then how
// many follow. The count is not derived from the variables, so a body can announce more than it
// holds.
Bytes ProcNumbers(SInt16 process, SInt16 count) {
  Bytes body;
  PutWireInt16(&body, process);
  PutWireInt16(&body, count);
  return body;
}

// The fixture builds a small server on top of the loopback clients: users, a resource file with
// one project method, variable tables and the request handlers. The pieces are global state, so
// SetUp replaces them for each test and TearDown takes them down while what they depend on still
// exists.
class ProcessRequestsTest : public test::ClientProcessFixture {
 protected:
  void SetUp() override {
    ClientProcessFixture::SetUp();
    // These globals outlive a test. A flag left by one that stopped early would hold or overflow
    // the procedures of the next, and old runs would spoil the counts.
    gProcedureRuns.clear();
    gProcedureError = 0;
    gHoldProcedures = false;
    gPingFromProcedure = false;
    gOverflowProcedures = false;
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    // The file is created on the in-memory volume, which therefore has to be set first. It must
    // exist before the method is stored further down.
    ASSERT_GT(CreatePseudoResFile(":Base.Q7B", 'Q706', 'Q7BS'), 0);
    // The users go into the first table and the second is filled from an empty stream. Both are
    // parsed from bytes before the pair replaces the current tables.
    UserGroupTable main, second;
    const auto a = userstest::Stream(kProcessUsers, {}), b = userstest::Stream({}, {});
    ASSERT_EQ(ReadUsersAndGroupsBytes(a.data(), SInt32(a.size()), false, &main), noErr);
    ASSERT_EQ(ReadUsersAndGroupsBytes(b.data(), SInt32(b.size()), false, &second), noErr);
    ReplaceUsersAndGroups(&main, &second, true);
    SecurityManager().InstallProviderObject(new VSecurityProvider_Q7(false));
    CreateInterprocessVariables();
    // Every process gets its variable table, as in the running server.
    shell::CurrentShellServices().newVariableTable = NewProcessVariableTable;
    shell::CurrentShellServices().releaseVariableTable = ReleaseProcessVariableTable;
    language::MethodCallSeams().interpretedRunner = RunStandInProcedure;
    // The id given to the stored method is kept, because a test compares it with the id the runner
    // receives. The name Work is also the default of the Procedure struct.
    workId_ = language::test::StoreOneLineMethod();
    SetMethods({{"Work", workId_}});
    InstallNoticeRequests();
    InstallProcessRequests();
    // Code 200 lies apart from the codes of the process requests, so the probe does not replace a
    // handler under test.
    SetClientRequestHandler(kProcessTableProbe, ServeProcessTableProbe);
    // Long operations keep their client alive, as in the running server.
    shell::CurrentProgressServices().servesClient = RunningProcessServesConnection;
    shell::CurrentProgressServices().sendEmptyClientReply = [] {
      SendClientReply(nullptr, 0, noErr);
    };
  }
  // The order is the reverse of the setup in the main: processes go first, then the services and
  // tables they use, and the base fixture last.
  void TearDown() override {
    // Cleared before anything else, since a test that stopped at a failed assertion may leave a
    // procedure waiting in its loop, which ends only when this flag is false.
    gHoldProcedures = false;
    // The contexts are reset while the release hook is still installed, so a variable table can be
    // given back through the function that belongs to the one that made it.
    shell::ResetProcessContextTable();
    shell::CurrentShellServices().newVariableTable = nullptr;
    shell::CurrentShellServices().releaseVariableTable = nullptr;
    shell::CurrentProgressServices() = shell::ProgressServices{};
    if (methods_ != nullptr) DisposeHandle(methods_);
    language::ResetForTests();
    DeleteSecurityManager();
    ResetUsersAndGroups();
    // The gates are global as well. A write hold left behind would make 146 fail in later tests
    // with the backup error.
    TransactionGates() = TransactionGatesState{};
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    InitPseudoResources();
    SetPseudoResVolume(nullptr);
    ClientProcessFixture::TearDown();
  }

  // The project methods, by name and code id.
  void SetMethods(const std::vector<std::pair<std::string, SInt16>>& methods) {
    if (methods_ != nullptr) DisposeHandle(methods_);
    // The table is one cleared block of fixed-size entries, so the bytes not written below are
    // zero.
    methods_ = NewHandleClear(Size(methods.size()) * language::kMethodEntrySize);
    for (size_t i = 0; i < methods.size(); ++i) {
      UInt8* entry = reinterpret_cast<UInt8*>(*methods_) + i * language::kMethodEntrySize;
      entry[0] = UInt8(methods[i].first.size());
      std::memcpy(entry + 1, methods[i].first.data(), methods[i].first.size());
      // The code id is stored big-endian at its offset in the entry. A name must be short enough
      // to end before that offset.
      platform::WriteBE16(entry + language::kMethodEntryCodeId, UInt16(methods[i].second));
    }
    language::ProjectMethodList().table = methods_;
    language::ProjectMethodList().count = SInt16(methods.size());
    // The index is built from the table and the count, so both are set first. Calling SetMethods
    // again needs this rebuild too, or names would still be looked up among the old entries.
    language::BuildMethodIndex(true);
  }

  // A logged-in client of `user` (its process holds that user's token).
  SInt32 ConnectUser(SInt16 user, SInt32 machine = 0) {
    const SInt32 channel = ConnectAccepted(machine);
    shell::taskuser* ctx = ContextOf(channel);
    // A function that returns a value cannot use the ASSERT macros, so the failure is recorded
    // here and the early return below avoids using the null context.
    EXPECT_NE(ctx, nullptr);
    if (ctx == nullptr) return channel;
    // The context holds a reference to its token. The old one is released before the pointer is
    // overwritten, and the new one stays with the context.
    if (ctx->securityToken != nullptr) ctx->securityToken->Release();
    ctx->securityToken = SecurityManager().GetToken(user, nullptr, false);
    EXPECT_NE(ctx->securityToken, nullptr);
    return channel;
  }
  // The process must still be alive, because the context is used without a check. Tests that close
  // a client read its slot beforehand.
  SInt16 SlotOf(SInt32 channel) { return ContextOf(channel)->slot; }
  SInt16 GroupOf(SInt32 channel) { return FindClientGroupOfProcess(ProcessOf(channel)); }

  // 146's answer: the process number, or the error when there is none.
  // The reply may already carry the end notice of a procedure that ran
  // through at once: it is kept for WaitForProcedureEnd.
  SInt32 StartProcedure(SInt32 channel, Bytes body, SInt16* error = nullptr) {
    const ClientReply reply = Request(channel, kStartProcedureRequest, std::move(body));
    if (error != nullptr) *error = reply.error;
    // Replaced by each start, so the notices kept here belong to the latest 146 and those of an
    // earlier one are lost unless they were read.
    startNotices_ = reply.notices;
    // A started procedure, an unknown method and a unique name already running are all answered
    // with four bytes. Any other size gives the error, or -12345 if there was none, and so a
    // caller that expects a number above 3 fails in either case.
    if (reply.data.size() != 4) return reply.error == 0 ? -12345 : reply.error;
    return WireInt32(reply.data.data());
  }
  // The second id of a procedure's end entry among the messages, or -12345.
  static SInt16 ProcedureEndIn(const std::vector<test::NoticeMessage>& messages) {
    for (const test::NoticeMessage& message : messages) {
      if (message.kind != kNoticeMessageKind) continue;
      // A message may carry several notices packed one after another. The loop steps by the fixed
      // entry size and ignores a remainder too short for a whole entry.
      for (size_t at = 0; at + kClientNoticeBytes <= message.data.size();
           at += kClientNoticeBytes) {
        const UInt8* entry = message.data.data() + at;
        // An entry has an int32 at 0, the second id at 4 and the kind at byte 10. The end of a
        // procedure is known by its kind together with a first id of 0, and its second id is the
        // language error.
        if (entry[10] == kProcedureEndNoticeKind && WireInt32(entry) == 0)
          return WireInt16(entry + 4);
      }
    }
    return -12345;
  }
  // Looks in the reply to 146, then asks with 41 until the kind-5 entry of
  // a procedure arrives; its second id, or -12345 when none came.
  SInt16 WaitForProcedureEnd(SInt32 channel) {
    // The exchange empties the kept notices as it reads them, so a second call cannot find the
    // same end again.
    if (const SInt16 error = ProcedureEndIn(std::exchange(startNotices_, {})); error != -12345)
      return error;
    // Gives up after 50 requests, with the clock moved on by 5 after each. A notice that never
    // comes thus ends in -12345, which the caller's comparison reports, and not in an endless
    // wait.
    for (int i = 0; i < 50; ++i) {
      if (const SInt16 error = ProcedureEndIn(Request(channel, 41).notices); error != -12345)
        return error;
      Pass(5);
    }
    return -12345;
  }
  bool ProcedureNoticeQueued(SInt16 group) {
    // A number without a group counts as having nothing queued. This looks at the queue itself, so
    // it sees a notice that has not been sent because notices are not enabled.
    const ClientGroupEntry* entry = ClientGroupAt(group);
    if (entry == nullptr) return false;
    for (const ClientNotice& notice : entry->notices)
      if (notice.kind == kProcedureEndNoticeKind) return true;
    return false;
  }

  // The volume is a member, so it lives until after TearDown, which detaches it before the fixture
  // is destroyed.
  MemoryPseudoResVolume volume_;
  Handle methods_ = nullptr;
  SInt16 workId_ = 0;
  std::vector<test::NoticeMessage> startNotices_;
};

// ---- Describing, listing and finding processes ----

TEST_F(ProcessRequestsTest, DescribingAProcessAnswers66BytesAndZerosForNoLiveProcess) {
  const SInt32 channel = ConnectUser(kOrdinaryUser);
  const SInt32 gone = ConnectAccepted();
  // The slot is read while the client is alive; after the close there is no context to ask.
  const SInt16 goneSlot = SlotOf(gone);
  CloseLoopbackChannel(gone);
  ASSERT_TRUE(StepUntil([&] { return ProcessEnded(gone); }));
  shell::taskuser* ctx = ContextOf(channel);
  ProcSetContextName(ctx->clientName, "Front desk");

  // For no live process both names are empty, but the user number is -1 and not 0: bytes 32 and 33
  // are both FF.
  Bytes none(kProcessDescriptionBytes, 0);
  none[32] = none[33] = 0xFF;
  // The 66 bytes are the client name at 0, the user number at 32 and the process name at 34. User
  // 3 is written in the low byte, 33, because the number is big-endian.
  Bytes live(kProcessDescriptionBytes, 0);
  ProcPutName(&live, 0, "Front desk");
  live[33] = kOrdinaryUser;
  ProcPutName(&live, 34, "Client");
  struct Case {
    const char* what;
    SInt16 process;
    Bytes answer;
  } cases[] = {{"process 0", 0, none},
               {"past the count", SInt16(shell::GetContextCount() + 1), none},
               {"a negative number", -2, none},
               {"an ended process", goneSlot, none},
               {"a live client", SlotOf(channel), live}};
  for (const Case& c : cases) {
    Bytes body;
    PutWireInt16(&body, c.process);
    const ClientReply reply = Request(channel, kDescribeProcessRequest, body);
    EXPECT_EQ(reply.error, 0) << c.what;
    EXPECT_EQ(reply.data, c.answer) << c.what;
  }
  // A body without its number.
  const ClientReply refused = Request(channel, kDescribeProcessRequest, {0x00});
  // The body holds one byte of the two that a process number takes.
  EXPECT_EQ(refused.error, kShortBodyError);
  EXPECT_EQ(refused.length, 0);
}

// The list has one entry per slot, ended ones included, so a slot number leads straight to its
// entry. The test has the server's own processes, a user with a record, a client without a token
// and an ended client in the same list.
TEST_F(ProcessRequestsTest, TheListShowsEveryContextWithoutTheServersNames) {
  const SInt32 dora = ConnectUser(kOrdinaryUser);
  const SInt32 anonymous = ConnectAccepted();  // no token: user -1
  const SInt32 gone = ConnectAccepted();
  const SInt16 goneSlot = SlotOf(gone);
  CloseLoopbackChannel(gone);
  ASSERT_TRUE(StepUntil([&] { return ProcessEnded(gone); }));
  // A client name of 31 characters is shown cut to 30.
  ProcSetContextName(ContextOf(dora)->clientName, "Workstation-of-the-front-desk-1");
  shell::ProcessEntry* entry = shell::GetProcessEntry(ProcessOf(dora));
  ASSERT_NE(entry, nullptr);
  // A count that is not 0 is planted so that the reset checked at the end is really the work of
  // the request.
  entry->ticksSinceReading = 17;

  const ClientReply reply = Request(dora, kListProcessesRequest);
  ASSERT_EQ(reply.error, 0);
  const SInt16 count = shell::GetContextCount();
  // The reply is an int16 count and then 102 bytes for each context: six contexts would make 2 + 6
  // * 102 = 614 bytes.
  ASSERT_EQ(reply.data.size(), size_t(2 + kProcessListEntryBytes * count));
  EXPECT_EQ(WireInt16(reply.data.data()), count);
  // Slot numbers start at 1, the entries at byte 2. The client name of slot 4 (field 1) is thus at
  // 2 + 3 * 102 + 32 = 340.
  auto name = [&](SInt16 slot, int field) {
    const UInt8* at = reply.data.data() + 2 + (slot - 1) * kProcessListEntryBytes + 32 * field;
    return std::string(reinterpret_cast<const char*>(at + 1), at[0]);
  };
  auto state = [&](SInt16 slot) {
    return WireInt16(reply.data.data() + 2 + (slot - 1) * kProcessListEntryBytes + 100);
  };
  Str255 unknown;
  GetIndString(unknown, kProcessUserNamesList, kUnknownProcessUserItem);
  ASSERT_GT(unknown[0], 0) << "the list of process users is among the resources";
  // Slots 1 to 3 are the server's own processes. They keep their entries, so that the later ones
  // stay at their places, but with empty names and the delayed state.
  for (SInt16 slot = 1; slot <= 3; ++slot) {
    EXPECT_EQ(name(slot, 0) + name(slot, 1) + name(slot, 2), "") << slot;
    EXPECT_EQ(state(slot), shell::kProcessDelayed) << slot;
  }
  EXPECT_EQ(name(SlotOf(dora), 0), "Dora");
  EXPECT_EQ(name(SlotOf(dora), 1), "Workstation-of-the-front-desk-");
  EXPECT_EQ(name(SlotOf(dora), 2), "Client");
  EXPECT_EQ(name(SlotOf(anonymous), 0),
            std::string(reinterpret_cast<char*>(unknown + 1), unknown[0]));
  EXPECT_EQ(name(goneSlot, 0) + name(goneSlot, 1) + name(goneSlot, 2), "");
  EXPECT_EQ(state(goneSlot), shell::kProcessEnded);
  EXPECT_EQ(WireInt32(reply.data.data() + 2 + (goneSlot - 1) * kProcessListEntryBytes + 96), 0);
  // The reading takes the ticks since the last one.
  EXPECT_EQ(entry->ticksSinceReading, 0);
}

// Both clients run under the process name Client, and the second has the higher slot, so the
// answer tells which of two equal names wins. A name that nobody has gives 0 with no error.
TEST_F(ProcessRequestsTest, FindingAProcessByNameAnswersTheHighestLiveOne) {
  const SInt32 first = ConnectUser(kOrdinaryUser);
  const SInt32 second = ConnectUser(kOrdinaryUser);
  Bytes body = {6, 'C', 'l', 'i', 'e', 'n', 't'};
  ClientReply reply = Request(first, kFindProcessRequest, body);
  EXPECT_EQ(reply.error, 0);
  EXPECT_EQ(reply.data, (Bytes{0, UInt8(SlotOf(second))}));
  reply = Request(first, kFindProcessRequest, {5, 'N', 'o', 'b', 'o', 'd'});
  EXPECT_EQ(reply.data, (Bytes{0, 0}));
  // A name longer than its body.
  reply = Request(first, kFindProcessRequest, {9, 'C', 'l'});
  EXPECT_EQ(reply.error, kShortBodyError);
  EXPECT_EQ(reply.length, 0);
}

// ---- Stored procedures ----

TEST_F(ProcessRequestsTest, AProcedureRunsAsKindOneInTheRequestersGroupAndReportsItsEnd) {
  const SInt32 channel = ConnectUser(kOrdinaryUser);
  ASSERT_EQ(Request(channel, 34, {0xFF, 0xFF, 0xEE, 0xA4}).error, 0);
  // Counted before the start, so that a group made for the procedure would show as a difference.
  const SInt16 groups = CountClientGroups();
  gProcedureError = 27;
  // Starts at a value other than 0, so the check below proves that the reply's error was stored
  // here.
  SInt16 error = 1;
  const SInt32 number = StartProcedure(channel, ProcHeader({}), &error);
  EXPECT_EQ(error, 0);
  // Slots 1 to 3 belong to the server, so a procedure's number is above 3. A 0 for an unknown
  // method or a negative error fails the same check.
  ASSERT_GT(number, 3);
  ASSERT_EQ(gProcedureRuns.size(), 1u);
  const ProcedureRun& run = gProcedureRuns[0];
  EXPECT_EQ(run.methodId, workId_);
  EXPECT_TRUE(run.parameters.empty());
  EXPECT_EQ(run.kind, shell::kClientRequestKind);
  EXPECT_EQ(run.group, GroupOf(channel));
  EXPECT_EQ(run.requesterSlot, SlotOf(channel));
  EXPECT_EQ(CountClientGroups(), groups) << "no machine of its own";

  EXPECT_EQ(WaitForProcedureEnd(channel), 27);
  EXPECT_TRUE(StepUntil([&] { return shell::GetContextAt(SInt16(number)) == nullptr; }));
  EXPECT_EQ(GroupOf(channel), FindClientGroupOfProcess(ProcessOf(channel)));
  EXPECT_EQ(ClientGroupAt(GroupOf(channel))->members, (std::vector<SInt16>{ProcessOf(channel)}))
      << "it left the group";
  // Both slots are empty again once the procedure has gone; a later start must not find the
  // parameters or the requester of this one.
  EXPECT_EQ(ClientProcedureSlots().parameters, nullptr);
  EXPECT_EQ(ClientProcedureSlots().requesterSlot, 0);
}

// A procedure whose stack overflows into its guard page anyway: its frames
// are dropped, but its requester still hears of its end (with -9996), the
// log names it by the number the client was given, and it leaves the group.
TEST_F(ProcessRequestsTest, AProcedureWhoseStackOverflowsStillReportsItsEnd) {
  const SInt32 channel = ConnectUser(kOrdinaryUser);
  ASSERT_EQ(Request(channel, 34, {0xFF, 0xFF, 0xEE, 0xA4}).error, 0);
  std::vector<std::string> log;
  platform::SetLogSink(
      [&log](platform::LogLevel, std::string_view text) { log.emplace_back(text); });
  gOverflowProcedures = true;
  const SInt32 number = StartProcedure(channel, ProcHeader({}));
  ASSERT_GT(number, 3);
  EXPECT_EQ(WaitForProcedureEnd(channel), language::kStackOverflowCode);
  EXPECT_TRUE(StepUntil([&] { return shell::GetContextAt(SInt16(number)) == nullptr; }));
  platform::SetLogSink(nullptr);
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "process " + std::to_string(number) + " ended: its stack overflowed"),
            log.end());
  EXPECT_EQ(ClientGroupAt(GroupOf(channel))->members, (std::vector<SInt16>{ProcessOf(channel)}))
      << "it left the group";
}

TEST_F(ProcessRequestsTest, TheStartedProcessHasKindOneWhileItRuns) {
  const SInt32 channel = ConnectUser(kOrdinaryUser);
  gHoldProcedures = true;
  const SInt32 number = StartProcedure(channel, ProcHeader({}));
  ASSERT_GT(number, 3);
  // The pointer is good only while the run is held. Once the flag is cleared the context can go,
  // so all the checks come before that.
  const shell::taskuser* procedure = shell::GetContextAt(SInt16(number));
  ASSERT_NE(procedure, nullptr);
  EXPECT_EQ(procedure->kind, shell::kClientRequestKind);
  EXPECT_EQ(procedure->clientNumber, ContextOf(channel)->clientNumber);
  EXPECT_EQ(procedure->connectionWord, ContextOf(channel)->connectionWord);
  EXPECT_EQ(procedure->connectionRef, 0) << "it serves no connection";
  gHoldProcedures = false;
  EXPECT_TRUE(StepUntil([&] { return shell::GetContextAt(SInt16(number)) == nullptr; }));
}

TEST_F(ProcessRequestsTest, AnOrdinaryUsersProcedureRunsWithHisRightsNotTheDesigners) {
  const SInt32 channel = ConnectUser(kOrdinaryUser);
  ASSERT_GT(StartProcedure(channel, ProcHeader({})), 3);
  ASSERT_EQ(gProcedureRuns.size(), 1u);
  EXPECT_EQ(gProcedureRuns[0].user, kOrdinaryUser);
  EXPECT_FALSE(gProcedureRuns[0].admin);
}

TEST_F(ProcessRequestsTest, TheEndNoticeIsQueuedUnwantedButGoesOutOnlyOnceEnabled) {
  const SInt32 channel = ConnectUser(kOrdinaryUser);
  // Switches the notices off for the whole group, so the test shows that queueing and sending are
  // decided separately.
  ClientGroupAt(GroupOf(channel))->noticesWanted = 0;
  const SInt32 number = StartProcedure(channel, ProcHeader({}));
  ASSERT_GT(number, 3);
  // The procedure has to be gone before the queue is checked, since its end is what puts the
  // notice there.
  ASSERT_TRUE(StepUntil([&] { return shell::GetContextAt(SInt16(number)) == nullptr; }));
  EXPECT_TRUE(ProcedureNoticeQueued(GroupOf(channel)));
  // Not enabled: a reply goes alone.
  EXPECT_TRUE(startNotices_.empty());
  EXPECT_TRUE(Request(channel, 41).notices.empty());
  // Request 34's own reply carries it.
  const ClientReply enabled = Request(channel, 34, {0xFF, 0xFF, 0xEE, 0xA4});
  ASSERT_EQ(enabled.error, 0);
  EXPECT_EQ(ProcedureEndIn(enabled.notices), 0);
}

// A procedure shares its requester's group but has no connection: what a
// long operation sends to keep its client alive must neither go out nor take
// the notices queued for the requester's machine.
TEST_F(ProcessRequestsTest, AProceduresKeepAliveLeavesTheGroupsNoticesForTheClient) {
  const SInt32 channel = ConnectUser(kOrdinaryUser);
  ASSERT_EQ(Request(channel, 34, {0xFF, 0xFF, 0xEE, 0xA4}).error, 0);
  gPingFromProcedure = true;
  gHoldProcedures = true;
  const SInt32 number = StartProcedure(channel, ProcHeader({}));
  ASSERT_GT(number, 3);
  // Queued while the procedure waits, so the notice is already there when the run goes on to its
  // ping. Without the hold the ping could come first and the test would prove nothing.
  QueueClientNotice(GroupOf(channel), 'TEST', 1, 0, 1);
  gHoldProcedures = false;
  ASSERT_TRUE(StepUntil([&] { return shell::GetContextAt(SInt16(number)) == nullptr; }));
  EXPECT_FALSE(HasUnread(channel)) << "nothing went out on the client's connection";
  const ClientReply next = Request(channel, 41);
  EXPECT_EQ(next.error, 0);
  // The notice must arrive exactly once: 0 would mean the ping took it, 2 that it was sent twice.
  // The end notice of the procedure may be in the same messages, so entries are told apart by
  // their first four bytes.
  int seen = 0;
  for (const test::NoticeMessage& message : next.notices)
    for (size_t at = 0; at + kClientNoticeBytes <= message.data.size(); at += kClientNoticeBytes)
      if (UInt32(WireInt32(message.data.data() + at)) == 'TEST') ++seen;
  EXPECT_EQ(seen, 1);
}

TEST_F(ProcessRequestsTest, AProcedureWhoseRequesterLeftTellsNobody) {
  const SInt32 requester = ConnectUser(kOrdinaryUser);
  // Another client of the same machine keeps the group.
  const SInt32 neighbour = ConnectUser(kOrdinaryUser, MachineOf(requester));
  ASSERT_EQ(GroupOf(neighbour), GroupOf(requester));
  gHoldProcedures = true;
  const SInt32 number = StartProcedure(requester, ProcHeader({}));
  ASSERT_GT(number, 3);
  const SInt16 requesterSlot = SlotOf(requester);
  CloseLoopbackChannel(requester);
  ASSERT_TRUE(StepUntil([&] { return ProcessEnded(requester); }));
  // A new client takes the requester's slot before the procedure ends.
  const SInt32 newcomer = ConnectUser(kOrdinaryUser, MachineOf(neighbour));
  // The test depends on the slot being used again. It shows that a slot number alone does not
  // identify the requester, since the newcomer there must not get the notice.
  ASSERT_EQ(SlotOf(newcomer), requesterSlot);
  gHoldProcedures = false;
  ASSERT_TRUE(StepUntil([&] { return shell::GetContextAt(SInt16(number)) == nullptr; }));
  for (SInt16 group = 1; group <= CountClientGroups(); ++group)
    EXPECT_FALSE(ProcedureNoticeQueued(group)) << group;
}

// One held procedure named Solo stays alive through all the cases. Each case must leave the number
// of contexts as it was and add no run, whether it is answered with an error, with 0 or with the
// number of the running one.
TEST_F(ProcessRequestsTest, AProcedureIsNotStartedForTheseRequests) {
  const SInt32 channel = ConnectUser(kOrdinaryUser);
  gHoldProcedures = true;
  const SInt32 running = StartProcedure(channel, ProcHeader({.process = "Solo"}));
  ASSERT_GT(running, 3);
  // The held procedure has already recorded itself; after this an entry in the list can only come
  // from a case.
  gProcedureRuns.clear();
  const SInt16 contexts = shell::GetContextCount();
  Procedure tooMany;
  tooMany.count = 2;
  Procedure negative;
  negative.count = -1;
  struct Case {
    const char* what;
    Bytes body;
    bool writesHeld;
    SInt16 error;
    SInt32 number;  // -12345: no data
  } cases[] = {
      {"unique, and one of the name runs", ProcHeader({.process = "Solo", .unique = 1}), false, 0,
       running},
      {"a method of no name", ProcHeader({.method = "Nothing"}), false, 0, 0},
      {"writes held by a backup", ProcHeader({}), true, kErrWritesHeldByBackup, -12345},
      {"a header cut short", Bytes(75, 0), false, kHandleBufferReadPastEnd, -12345},
      {"two parameters announced, none sent", ProcHeader(tooMany), false, kHandleBufferReadPastEnd,
       -12345},
      {"a negative count", ProcHeader(negative), false, kHandleBufferReadPastEnd, -12345},
      {"less than two smallest parameters", ProcHeader(tooMany) + Bytes(2 * 47 - 1, 0), false,
       kHandleBufferReadPastEnd, -12345},
  };
  for (const Case& c : cases) {
    // The gate is open again as soon as the reply is in, so one case does not hold the writes of
    // the next.
    TransactionGates().recordWritesHeld = c.writesHeld;
    const ClientReply reply = Request(channel, kStartProcedureRequest, c.body);
    TransactionGates().recordWritesHeld = 0;
    EXPECT_EQ(reply.error, c.error) << c.what;
    if (c.number == -12345) {
      EXPECT_EQ(reply.length, 0) << c.what;
    } else {
      ASSERT_EQ(reply.data.size(), 4u) << c.what;
      EXPECT_EQ(WireInt32(reply.data.data()), c.number) << c.what;
    }
    EXPECT_EQ(shell::GetContextCount(), contexts) << c.what;
    EXPECT_TRUE(gProcedureRuns.empty()) << c.what;
  }
  // The hold on structure writes stops a start by itself, with the same error as the hold on
  // record writes tested above.
  TransactionGates().structureWritesHeld = 1;
  EXPECT_EQ(Request(channel, kStartProcedureRequest, ProcHeader({})).error, kErrWritesHeldByBackup);
  TransactionGates().structureWritesHeld = 0;
  gHoldProcedures = false;
  EXPECT_TRUE(StepUntil([&] { return shell::GetContextAt(SInt16(running)) == nullptr; }));
}

// ---- Parameters and variables through the value encoding ----

TEST_F(ProcessRequestsTest, AProcedureGetsItsParametersAsDollarOneToN) {
  const SInt32 channel = ConnectUser(kOrdinaryUser);
  const LangValue five = language::test::MakeLongint(5), six = language::test::MakeLongint(6);
  Procedure two;
  // The count in the header must agree with the two variables appended to it; they are read in the
  // order sent, which gives 5 for $1 and 6 for $2.
  two.count = 2;
  const SInt32 number =
      StartProcedure(channel, ProcHeader(two) + ProcVariables({{ProcDescriptor("a", 1), &five},
                                                               {ProcDescriptor("b", 1), &six}}));
  ASSERT_GT(number, 3);
  ASSERT_EQ(gProcedureRuns.size(), 1u);
  EXPECT_EQ(gProcedureRuns[0].parameters, (std::vector<SInt32>{5, 6}));
}

TEST_F(ProcessRequestsTest, VariablesOfAnotherProcessAreReadAndWrittenInItsTables) {
  // An administrator, who may write any process's variables.
  const SInt32 reader = ConnectUser(kAdministratorUser);
  const SInt32 target = ConnectUser(kOrdinaryUser);
  // Kept to compare later: serving the request for the target must leave the requester with the
  // very table it had.
  void* const readerTable = ContextOf(reader)->variables;
  const LangValue value = language::test::MakeLongint(42);
  const LangValue shared = language::test::MakeLongint(7);
  ClientReply reply =
      Request(reader, kSetProcessVariablesRequest,
              ProcNumbers(SlotOf(target), 2) +
                  ProcVariables({{ProcDescriptor("vCount", kProcessScope), &value},
                                 {ProcDescriptor("everyone", kInterprocessScope), &shared}}));
  EXPECT_EQ(reply.error, 0);
  EXPECT_EQ(reply.length, 0);
  EXPECT_EQ(ContextOf(reader)->variables, readerTable);

  // The same two descriptors are sent for both processes. The process variable is 42 in the target
  // and undefined in the reader, while the interprocess one is 7 from either side.
  const Bytes ask = ProcVariables({{ProcDescriptor("vCount", kProcessScope), nullptr},
                                   {ProcDescriptor("everyone", kInterprocessScope), nullptr}});
  struct Case {
    const char* what;
    SInt32 channel;
    UInt8 processType;  // of vCount
  } cases[] = {{"the target", target, kLongintType}, {"the reader itself", reader, kUndefinedType}};
  for (const Case& c : cases) {
    reply = Request(reader, kGetProcessVariablesRequest, ProcNumbers(SlotOf(c.channel), 2) + ask);
    ASSERT_EQ(reply.error, 0) << c.what;
    Handle h = NewHandle(Size(reply.data.size()));
    std::memcpy(*h, reply.data.data(), reply.data.size());
    HandleBuffer buffer;
    AttachHandleBuffer(&buffer, 0, h);
    OSErr err = noErr;
    // The reply starts with the number of variables. Each one then repeats its descriptor before
    // the value, which is why the descriptor is compared with the one asked for.
    EXPECT_EQ(GetBufferShort(&buffer, &err), 2) << c.what;
    VariableDescriptor descriptor;
    LangValue processValue, sharedValue;
    ASSERT_EQ(GetBufferVariable(&buffer, &descriptor, &processValue), noErr) << c.what;
    EXPECT_EQ(std::memcmp(descriptor.bytes, ProcDescriptor("vCount", kProcessScope).bytes,
                          kVariableDescriptorSize),
              0)
        << c.what;
    ASSERT_EQ(GetBufferVariable(&buffer, &descriptor, &sharedValue), noErr) << c.what;
    EXPECT_EQ(processValue.type, c.processType) << c.what;
    // The number is looked at only when the variable is expected to be a longint, as an undefined
    // value has none to compare.
    if (c.processType == kLongintType) {
      EXPECT_EQ(processValue.longint, 42) << c.what;
    }
    EXPECT_EQ(sharedValue.type, kLongintType) << c.what;
    EXPECT_EQ(sharedValue.longint, 7) << c.what;
    DisposeValue(&processValue);
    DisposeValue(&sharedValue);
    DisposeHandleBuffer(&buffer);
  }
}

TEST_F(ProcessRequestsTest, TheRequestersTablesComeBackWhenAVariableRequestFails) {
  // An administrator, who may write any process's variables.
  const SInt32 reader = ConnectUser(kAdministratorUser);
  const SInt32 target = ConnectUser(kOrdinaryUser);
  void* const readerTable = ContextOf(reader)->variables;
  const LangValue value = language::test::MakeLongint(2);
  // A complete variable that goes first in the 148 case, so the failure comes at the second one,
  // when the request is already under way.
  const Bytes one = ProcVariables({{ProcDescriptor("vOther", kProcessScope), &value}});
  struct Case {
    const char* what;
    SInt16 code;
    Bytes body;
    SInt16 error;
  } cases[] = {
      {"148: the second variable cut short", kSetProcessVariablesRequest,
       ProcNumbers(SlotOf(target), 2) + one + Bytes(10, 0), kHandleBufferReadPastEnd},
      {"148: a local variable of no run", kSetProcessVariablesRequest,
       ProcNumbers(SlotOf(target), 1) +
           ProcVariables({{ProcDescriptor("vLocal", kLocalScope), &value}}),
       -1},
      {"149: the second descriptor cut short", kGetProcessVariablesRequest,
       ProcNumbers(SlotOf(target), 2) +
           ProcVariables({{ProcDescriptor("vOther", kProcessScope), nullptr}}) + Bytes(45, 0),
       kHandleBufferReadPastEnd},
  };
  for (const Case& c : cases) {
    const ClientReply reply = Request(reader, c.code, c.body);
    EXPECT_EQ(reply.error, c.error) << c.what;
    EXPECT_EQ(reply.length, 0) << c.what;
    EXPECT_EQ(ContextOf(reader)->variables, readerTable) << c.what;
    // The reader's methods see its own process variables again.
    const ClientReply probe = Request(reader, kProcessTableProbe);
    EXPECT_EQ(probe.data, (Bytes{1})) << c.what;
  }
}

// Without a native code module a name whose first byte marks a compiled
// variable (1, 3 or 7, then an address word) is an ordinary name of the
// interpreter's tables: nothing is read or written at that address.
TEST_F(ProcessRequestsTest, CompiledVariableNamesReachOnlyTheInterpretersTables) {
  // An administrator, who may write any process's variables.
  const SInt32 reader = ConnectUser(kAdministratorUser);
  const SInt32 target = ConnectUser(kOrdinaryUser);
  // The name sent below contains this variable's address. It would change from 1234 to 99 if the
  // name were taken as a place to write.
  SInt32 sentinel = 1234;
  const auto address = reinterpret_cast<std::uintptr_t>(&sentinel);
  const LangValue value = language::test::MakeLongint(99);
  for (const UInt8 marker : {UInt8(1), UInt8(3), UInt8(7)}) {
    std::string name(1, char(marker));
    // Adds the low 32 bits of the address, highest byte first, for a name of five bytes. Marker 1
    // with the address 12345678 in hex gives 01 12 34 56 78.
    for (int shift = 24; shift >= 0; shift -= 8) name.push_back(char(UInt8(address >> shift)));
    const ClientReply set =
        Request(reader, kSetProcessVariablesRequest,
                ProcNumbers(SlotOf(target), 1) +
                    ProcVariables({{ProcDescriptor(name, kProcessScope), &value}}));
    EXPECT_EQ(set.error, 0) << int(marker);
    EXPECT_EQ(sentinel, 1234) << int(marker);
    Str255 key;
    key[0] = UInt8(name.size());
    std::memcpy(key + 1, name.data(), name.size());
    LangValue stored;
    UInt8 locked = 0;
    auto* table = static_cast<VQ7Variables*>(ContextOf(target)->variables);
    ASSERT_NE(table, nullptr);
    // Looks directly in the target's table under the same five raw bytes. Finding 99 there shows
    // that the value was stored under the name as sent, and not merely dropped.
    ASSERT_TRUE(table->GetValue(key, &stored, &locked, nullptr, nullptr)) << int(marker);
    EXPECT_EQ(stored.type, kLongintType) << int(marker);
    EXPECT_EQ(stored.longint, 99) << int(marker);
  }
}

}  // namespace
}  // namespace server
