// The information requests served by a logged-in client process over the
// loopback component: a structure of two tables in a memory volume, an
// application and a structure resource file of the test's own, and the
// client process's own table-context block, so that what a request sets is
// seen in that process's state and nowhere else.
#include "server/clients/InfoRequests.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/DataFile.h"
#include "engine/data/DataResources.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/ResetForTests.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/TableState.h"
#include "engine/index/jobs/IndexJobs.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/ByteOperations.h"
#include "language/core/PluginRoutines.h"
#include "platform/Clock.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "server/clients/ClientProcessTestSupport.h"
#include "server/clients/ClientServerState.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ShellServices.h"

namespace server {
namespace {

using test::ClientReply;
using test::PutWireInt16;
using test::PutWireInt32;
using test::WireInt16;
using test::WireInt32;
using Bytes = std::vector<UInt8>;

// Both bytes differ from zero and from each other, so a trigger byte left in a reply would show.
constexpr SInt16 kInfoTriggerOfTableOne = 0x1234;

Bytes InfoInt16Body(SInt16 value) {
  Bytes body;
  PutWireInt16(&body, value);
  return body;
}
Bytes InfoInt32Body(SInt32 value) {
  Bytes body;
  PutWireInt32(&body, value);
  return body;
}
// Builds a length byte, the text and zeros up to the field's size. The field must be at least one
// byte longer than the text, as the copy is not checked: "People" in 32 bytes gives 6, six letters
// and 25 zeros.
Bytes InfoPascalField(const std::string& text, size_t field) {
  Bytes bytes(field, 0);
  bytes[0] = UInt8(text.size());
  std::memcpy(bytes.data() + 1, text.data(), text.size());
  return bytes;
}
// The 38-byte record of 168 and 169.
Bytes InfoResourceRecord(ResType type, SInt16 id, const std::string& name) {
  Bytes body;
  PutWireInt32(&body, SInt32(type));
  PutWireInt16(&body, id);
  const Bytes field = InfoPascalField(name, 32);
  body.insert(body.end(), field.begin(), field.end());
  return body;
}
// Copies the bytes into a new handle. The fixture passes it straight to a resource file, which
// owns it from then on, so the tests don't release it.
Handle InfoHandleWith(const Bytes& bytes) {
  Handle h = NewHandle(Size(bytes.size()));
  if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

// Builds a small database around one logged-in client. The structure and its pseudo resources live
// in memory, while the two resource files are real files in a temporary folder. Much of this is
// global state that server and test share, so TearDown has to undo each piece for the next test.
class InfoRequestsTest : public test::ClientProcessFixture {
 protected:
  void SetUp() override {
    ClientProcessFixture::SetUp();
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    // The pseudo-resource file must exist before MakeStructure, which adds its resources to it.
    ASSERT_GT(CreatePseudoResFile(":Base.Q7B", 'Q706', 'Q7BS'), 0);
    MakeStructure();
    MakeResourceFiles();
    // Every process gets a table-context block of its own.
    shell::ShellServices& services = shell::CurrentShellServices();
    // The hooks are set before the client connects, so that the process made for it can get its
    // own block. Without one, the requests that set values would have no state of their own to
    // write to.
    services.makeTableContexts = [](shell::taskuser*, SInt16 first) {
      return MakeTableContexts(nullptr, first);
    };
    services.freeTableContexts = [](void* block) { FreeTableContexts(block); };
    services.isDatabaseOpen = [] { return true; };
    InstallInfoRequests();
    // Connecting comes last: by then the structure, the files and the handlers are in place. The
    // channel must exist before it can be marked as logged in.
    channel_ = ConnectAccepted();
    MarkLoggedIn(channel_);
  }
  void TearDown() override {
    // A data file test that stopped half-way.
    if (DataFile().open) {
      // The log is shut before the data segments are closed. Errors are ignored because the test
      // has already stopped and only the clean-up matters.
      IgnoreError(ShutLogFile(), "closed for the next test");
      IgnoreError(CloseDataSegments(), "closed for the next test");
      IgnoreError(SetCachePoolLimits(0), "the pool is only released");
      engine_log::ResetForTests();
    }
    // Process contexts go first, while the freeing hook is still set and the structure still
    // exists; both are taken away further down.
    shell::ResetProcessContextTable();
    ClientProcessFixture::TearDown();
    // Zero means that no indexer is running. Left as it is, the number could match a live process
    // of the next test and lower its count.
    BackgroundIndexProcessNumber() = 0;
    language::ResetPluginRoutinesForTests();
    OpenTableStructures().Clear();
    SetStructureResFile(-1);
    // SetUp may have stopped before the files were opened; a number of 0 then says there is
    // nothing to close.
    if (applicationFile_ > 0) CloseResFile(applicationFile_);
    if (structureFile_ > 0) CloseResFile(structureFile_);
    shell::AppGlobals().applicationResFile = 0;
    shell::CurrentShellServices().makeTableContexts = nullptr;
    shell::CurrentShellServices().freeTableContexts = nullptr;
    shell::CurrentShellServices().isDatabaseOpen = nullptr;
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    InitPseudoResources();
    // The volume is a member and dies with the fixture, so the global pointer to it is cleared,
    // and only after the files made on it have been deleted.
    SetPseudoResVolume(nullptr);
    platform::test::RemoveTempFolder(folder_);
  }

  // Table 1 "People" (listed), table 2 "Hidden" (its list entry's flag set).
  void MakeStructure() {
    auto people = std::make_unique<TableStructure>();
    people->SetTriggerMethodId(kInfoTriggerOfTableOne);
    people->SetBox(Rect{10, 20, 110, 220});
    OpenTableStructures().Append(std::move(people), "People");
    OpenTableStructures().Append(std::make_unique<TableStructure>(), "Hidden");
    // The offset of a third entry is also the size of a list with a head and two entries.
    Bytes prefs(size_t(TableListEntryOffset(3)), 0);
    // Bytes 0 and 1 together read 2 in big-endian order, matching the two entries that follow.
    prefs[1] = 2;
    // Despite the field's name a 1 here marks the table as hidden: request 50 answers 1 for table
    // 2 and 0 for table 1.
    prefs[size_t(TableListEntryOffset(2) + kTleListed)] = 1;
    AddPseudoResource(InfoHandleWith(prefs), 'PRQ7', 0);
    // The names lie one after another in fields of 32 bytes, in table order, just as request 99
    // sends them.
    Bytes names = InfoPascalField("People", 32);
    const Bytes hidden = InfoPascalField("Hidden", 32);
    names.insert(names.end(), hidden.begin(), hidden.end());
    AddPseudoResource(InfoHandleWith(names), 'WNQ7', 0);
    // Request 168 finds this resource by its name and request 169 by its id 7; the three data
    // bytes play no part.
    AddPseudoResource(InfoHandleWith({1, 2, 3}), 'FORM', 7);
    SetPseudoResourceName('FORM', 7, reinterpret_cast<ConstStringPtr>("\005Entry"));
    ASSERT_EQ(PseudoResError(), noErr);
  }

  // The application's resources (start-up values and text, a named
  // resource) and the structure's resource file (117's counter).
  void MakeResourceFiles() {
    folder_ = platform::test::MakeTempFolder("q7info.");
    ASSERT_FALSE(folder_.empty());
    for (auto [file, name] : {std::pair{&structureFile_, "/Base.RSR"},
                              std::pair{&applicationFile_, "/Application.rsrc"}}) {
      const std::string path = folder_ + name;
      // Each file is created and then opened for writing, and its number goes through the pointer
      // into the fixture member that TearDown closes.
      ASSERT_EQ(platform::CreateResFileAtPath(path), noErr);
      *file = platform::OpenResFileAtPath(path, fsRdWrPerm);
      ASSERT_GT(*file, 0);
    }
    SetStructureResFile(structureFile_);
    shell::AppGlobals().applicationResFile = applicationFile_;
    // AddResource writes to the current file, so the application's file is chosen before its
    // resources are added. The structure's file stays empty, as the counter test needs it.
    UseResFile(applicationFile_);
    for (SInt16 i = 0; i < 3; ++i)
      AddResource(InfoHandleWith(InfoInt32Body(1000 * (i + 1) + i)), 'Q7Q7', SInt16(10 + i),
                  reinterpret_cast<ConstStr255Param>(""));
    // Eight bytes hold the length 7 and the seven letters exactly, without padding.
    AddResource(InfoHandleWith(InfoPascalField("Welcome", 8)), 'STR ', 100,
                reinterpret_cast<ConstStr255Param>(""));
    // The length prefix is octal: \010 is 8, the number of letters in the name. The id 300 needs
    // both bytes of an int16, so a reply with swapped bytes would be noticed.
    AddResource(InfoHandleWith({9}), 'TEXT', 300,
                reinterpret_cast<ConstStr255Param>("\010Greeting"));
    ASSERT_EQ(ResError(), noErr);
  }

  // Sends one request on the fixture's channel and hands back its reply; without a second argument
  // the body is empty.
  ClientReply Ask(SInt16 code, Bytes body = {}) { return Request(channel_, code, std::move(body)); }

  // The client process's own engine state.
  TableContextBlock& ClientBlock() {
    shell::taskuser* ctx = ContextOf(channel_);
    EXPECT_NE(ctx, nullptr);
    EXPECT_NE(ctx->tableContexts, nullptr);
    // The context keeps the block as an untyped pointer; the cast holds because the hook set in
    // SetUp makes it with MakeTableContexts.
    return *static_cast<TableContextBlock*>(ctx->tableContexts);
  }
  TableState& ClientTable(SInt16 table) {
    // GetTableState takes only a table number and looks in the block the process globals point to.
    // The client's block is put there for this one call, and the old pointer is restored at once
    // so that the test goes on with its own state.
    void* saved = platform::gProcessGlobals.tableContexts;
    platform::gProcessGlobals.tableContexts = &ClientBlock();
    TableState* state = GetTableState(table);
    platform::gProcessGlobals.tableContexts = saved;
    return *state;
  }

  MemoryPseudoResVolume volume_;
  std::string folder_;
  // Zero stands for a file not opened yet; TearDown relies on it.
  SInt16 structureFile_ = 0;
  SInt16 applicationFile_ = 0;
  SInt32 channel_ = 0;
};

// The structure's tables, by table number: a number outside the structure
// answers -9972 with no data and touches no state.
TEST_F(InfoRequestsTest, TableRequestsAnswerKnownTablesAndRefuseOthers) {
  // Different counts for the two tables show that request 142 reads the table it was asked for.
  ClientTable(1).transactionNewRecords = 7;
  ClientTable(2).transactionNewRecords = 0;
  struct Case {
    SInt16 code;
    SInt16 table;
    SInt16 error;
  };
  // The numbers lie just outside a structure of two tables: 0 and -1 below, 3 above. For request
  // 134 the sign selects the action, so -3 also means table 3 and must be refused.
  const Case refused[] = {{50, 0, kErrTableOutOfRange},  {50, 3, kErrTableOutOfRange},
                          {50, -1, kErrTableOutOfRange}, {142, 0, kErrTableOutOfRange},
                          {142, 3, kErrTableOutOfRange}, {134, 0, kErrTableOutOfRange},
                          {134, 3, kErrTableOutOfRange}, {134, -3, kErrTableOutOfRange}};
  for (const Case& c : refused) {
    SCOPED_TRACE(testing::Message() << c.code << " table " << c.table);
    const ClientReply reply = Ask(c.code, InfoInt16Body(c.table));
    EXPECT_EQ(reply.error, c.error);
    EXPECT_TRUE(reply.data.empty());
  }

  // 50: the run-time definition with the list flag where the trigger was.
  for (SInt16 table : {1, 2}) {
    SCOPED_TRACE(table);
    const ClientReply reply = Ask(50, InfoInt16Body(table));
    ASSERT_EQ(reply.error, 0);
    // The expected answer is the stored definition with only bytes 2 and 3 replaced, which proves
    // that the rest goes out unchanged.
    Bytes expected = OpenTableStructures().Structure(table)->Bytes();
    expected[2] = 0;
    expected[3] = table == 2 ? 1 : 0;
    EXPECT_EQ(reply.data, expected);
  }
  // The handler wrote the flag into its copy; the structure in memory must still hold its trigger
  // method.
  EXPECT_EQ(OpenTableStructures().Structure(1)->TriggerMethodId(), kInfoTriggerOfTableOne);
  // Without the table list in memory, the flag the table took at loading.
  Handle list = GetLoadedPseudoResource('PRQ7', 0);
  ASSERT_NE(list, nullptr);
  // Removing the resource only takes the handle out of the file, so the test releases it itself.
  RemovePseudoResource(list);
  DisposeHandle(list);
  // Table 1 answered 0 while the list was loaded. Setting the flag only in the table's record
  // means that a 1 in the reply can come from nowhere else.
  OpenTableStructures().Record(1)->invisible = 1;
  const ClientReply flagged = Ask(50, InfoInt16Body(1));
  // Makes sure that bytes 2 and 3 exist before they are read.
  ASSERT_GE(flagged.data.size(), 4u);
  EXPECT_EQ(WireInt16(flagged.data.data() + 2), 1);

  EXPECT_EQ(Ask(51).data, (Bytes{0, 2}));
  Bytes names = InfoPascalField("People", 32);
  const Bytes hidden = InfoPascalField("Hidden", 32);
  names.insert(names.end(), hidden.begin(), hidden.end());
  EXPECT_EQ(Ask(99).data, names);
  EXPECT_EQ(Ask(142, InfoInt16Body(1)).data, (Bytes{0, 0, 0, 7}));
  EXPECT_EQ(Ask(142, InfoInt16Body(2)).data, (Bytes{0, 0, 0, 0}));
}

TEST_F(InfoRequestsTest, SequenceFlagsOfATable) {
  // Both tables start with a reserved number, so the test sees it cleared for table 1 and kept for
  // table 2.
  ClientTable(1).sequenceReserved = 1;
  ClientTable(2).sequenceReserved = 1;
  EXPECT_EQ(Ask(134, InfoInt16Body(1)).error, 0);
  EXPECT_EQ(ClientTable(1).sequenceReserved, 0);
  EXPECT_EQ(ClientTable(1).sequenceReset, 0);
  // The negative number selects table 2 and the other flag: the reset is requested, while the
  // reserved number stays.
  EXPECT_EQ(Ask(134, InfoInt16Body(-2)).error, 0);
  EXPECT_EQ(ClientTable(2).sequenceReset, 1);
  EXPECT_EQ(ClientTable(2).sequenceReserved, 1);
  // The main program's own state is not the client's.
  EXPECT_EQ(GetTableState(2)->sequenceReset, 0);
}

// 130's body counts its bits from the last byte: table n is bit n mod 8 of
// byte 31 - n / 8.
TEST_F(InfoRequestsTest, TableBitSetAndQueryLimitGoToTheClientProcess) {
  Bytes body(kTableBitSetBytes, 0);
  // The four tables cover both ends and the middle. Table 200 falls on bit 0 of byte 31 - 25 = 6,
  // and table 255 on bit 7 of byte 0.
  for (SInt32 table : {0, 9, 200, 255}) SetBitFromEnd(body.data(), table, kTableBitSetBytes);
  // Checks two bytes by hand, so that the test does not rest on the helper alone: table 0 sets the
  // value 1 in the last byte, table 9 sets 2 in the one before it.
  ASSERT_EQ(body[31], 0x01);
  ASSERT_EQ(body[30], 0x02);
  EXPECT_EQ(Ask(130, body).error, 0);
  // A reference and not a copy, so the checks after the refused request see the set as it is then.
  const TableSet& set = ClientBlock().engine.automaticRelationsOff;
  for (SInt16 table = 0; table < 256; ++table)
    EXPECT_EQ(set.Has(table), table == 0 || table == 9 || table == 200 || table == 255) << table;

  EXPECT_EQ(Ask(150, InfoInt32Body(500)).error, 0);
  EXPECT_EQ(ClientBlock().engine.queryLimit, 500);
  // The test's own process keeps its limit of 0, which shows that the request changed only the
  // client's.
  EXPECT_EQ(GetEngineProcessGlobals().queryLimit, 0);

  // Too short: refused, nothing changes.
  EXPECT_EQ(Ask(130, Bytes(31, 0xFF)).error, kShortBodyError);
  EXPECT_TRUE(set.Has(9));
  EXPECT_FALSE(set.Has(1));
  EXPECT_EQ(Ask(150, Bytes{0, 0, 1}).error, kShortBodyError);
  EXPECT_EQ(ClientBlock().engine.queryLimit, 500);
}

TEST_F(InfoRequestsTest, ResourceLookups) {
  struct Case {
    const char* name;
    SInt16 code;
    Bytes body;
    SInt16 error;
    Bytes data;
  };
  Bytes greeting;
  PutWireInt32(&greeting, SInt32('TEXT'));
  // The field is exactly as long as the length byte and the name, since request 63 takes a name
  // without padding.
  const Bytes greetingName = InfoPascalField("Greeting", 9);
  greeting.insert(greeting.end(), greetingName.begin(), greetingName.end());
  Bytes absent;
  PutWireInt32(&absent, SInt32('TEXT'));
  absent.push_back(4);
  absent.insert(absent.end(), {'N', 'o', 'n', 'e'});
  // Id 300 is 0x012C and the absent answer -1 is 0xFFFF. Request 168 gets a wrong id and a name in
  // capitals: the id is corrected to 7, the name is found regardless of case and comes back in
  // capitals. Request 169 must replace "junk" with the stored name.
  const Case cases[] = {
      {"63 found", 63, greeting, 0, {0x01, 0x2C}},
      {"63 absent", 63, absent, resNotFound, {0xFF, 0xFF}},
      {"168 found", 168, InfoResourceRecord('FORM', 99, "ENTRY"), 0,
       InfoResourceRecord('FORM', 7, "ENTRY")},
      {"169 found", 169, InfoResourceRecord('FORM', 7, "junk"), 0,
       InfoResourceRecord('FORM', 7, "Entry")},
      {"168 absent", 168, InfoResourceRecord('FORM', 0, "Other"), kPseudoResNotFoundErr, {}},
      {"169 absent", 169, InfoResourceRecord('FORM', 8, ""), kPseudoResNotFoundErr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ClientReply reply = Ask(c.code, c.body);
    EXPECT_EQ(reply.error, c.error);
    EXPECT_EQ(reply.data, c.data);
  }
}

TEST_F(InfoRequestsTest, StartupValuesAndTheResourceCounter) {
  ClientReply reply = Ask(195);
  ASSERT_EQ(reply.error, 0);
  Bytes expected;
  // The three values differ in every place that matters, so a swapped order or a wrong id would
  // show. They take 12 bytes, and the text field behind them brings the answer to 268.
  for (SInt32 value : {1000, 2001, 3002}) PutWireInt32(&expected, value);
  const Bytes text = InfoPascalField("Welcome", 256);
  expected.insert(expected.end(), text.begin(), text.end());
  EXPECT_EQ(reply.data, expected);
  // An empty text: no data.
  UseResFile(applicationFile_);
  // This is the handle the resource file holds in memory, so a change made in place is what the
  // server's next lookup finds, without writing the file.
  Handle stored = Get1Resource('STR ', 100);
  ASSERT_NE(stored, nullptr);
  (*stored)[0] = 0;
  reply = Ask(195);
  EXPECT_EQ(reply.error, 0);
  // With the text empty, the three values are withheld too, although they are still stored.
  EXPECT_EQ(reply.length, 0);

  // 117: made with 0 at the first request (the file is written later by
  // the server window process), read as stored afterwards.
  UseResFile(structureFile_);
  // The counter must be absent at the start, or the request would not take the path that creates
  // it.
  ASSERT_EQ(Get1Resource('Q7Q7', 0), nullptr);
  reply = Ask(117);
  EXPECT_EQ(reply.error, 0);
  EXPECT_EQ(reply.data, (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(DatabaseResFileChanged, 1);
  // The file is chosen again because Get1Resource looks only in the current one.
  UseResFile(structureFile_);
  Handle counter = Get1Resource('Q7Q7', 0);
  ASSERT_NE(counter, nullptr);
  (*counter)[3] = 5;
  // Cleared so that the next check can tell reading from creating: an existing counter must not
  // mark the file as changed.
  DatabaseResFileChanged = 0;
  EXPECT_EQ(Ask(117).data, (Bytes{0, 0, 0, 5}));
  EXPECT_EQ(DatabaseResFileChanged, 0);
  // Without a structure resource file there is nothing to count.
  SetStructureResFile(-1);
  reply = Ask(117);
  EXPECT_EQ(reply.error, resFNotFound);
  EXPECT_TRUE(reply.data.empty());
}

TEST_F(InfoRequestsTest, MachineAndProcessCounts) {
  // The server's own group and this client's machine; the three core
  // processes and this client process.
  EXPECT_EQ(Ask(101).data, (Bytes{0, 1}));
  EXPECT_EQ(Ask(102).data, (Bytes{0, 1}));
  // A second connection from the same machine adds a process but no machine; the next one adds
  // both. That makes three groups less the server's own, and six processes less the three core
  // ones.
  const SInt32 sameMachine = ConnectAccepted(MachineOf(channel_));
  const SInt32 otherMachine = ConnectAccepted();
  EXPECT_EQ(Ask(101).data, (Bytes{0, 2}));
  EXPECT_EQ(Ask(102).data, (Bytes{0, 3}));
  // The background indexer is not a user process.
  BackgroundIndexProcessNumber() = ProcessOf(otherMachine);
  // One of the six processes now counts as the indexer: 6 - 3 - 1 = 2.
  EXPECT_EQ(Ask(102).data, (Bytes{0, 2}));
  // A number left behind by an indexer that has ended counts for nothing.
  CloseLoopbackChannel(sameMachine);
  CloseLoopbackChannel(otherMachine);
  // A closed channel does not end its process at once, so the test keeps stepping until both are
  // gone.
  ASSERT_TRUE(StepUntil([&] { return ProcessEnded(sameMachine) && ProcessEnded(otherMachine); }));
  EXPECT_EQ(Ask(101).data, (Bytes{0, 1}));
  // The indexer's number still names an ended process. If it were taken off without the check that
  // it lives, the answer would be 0 here.
  EXPECT_EQ(Ask(102).data, (Bytes{0, 1}));
}

TEST_F(InfoRequestsTest, ServerDateAndTime) {
  // Saturday 14 March 2026, 13:45:30 local time.
  clock_.SetLocalOffsetSeconds(3600);
  // This second is 12:45:30 UTC; the offset of 3600 set above makes it 13:45:30 local time.
  clock_.SetUnixSeconds(1773492330);
  // Day 14, month 3 and year 2026, which is 0x07EA, in two bytes each.
  EXPECT_EQ(Ask(126).data, (Bytes{0, 14, 0, 3, 0x07, 0xEA}));
  // The clock moves while the request is served: the answer lies between
  // the readings before and after.
  UInt32 start = 0;
  GetDateTime(&start);
  // The count of seconds starts at a midnight, so the remainder by 86400 is the time of day. It is
  // at least 49530, as the clock only moves forward.
  ASSERT_GE(start % 86400, 13u * 3600 + 45 * 60 + 30);
  // Takes a reading on either side of the request and expects the answer between them; answerOf
  // turns a reading into the form the request should use.
  const auto between = [&](bool withBody, auto answerOf) {
    UInt32 before = 0, after = 0;
    GetDateTime(&before);
    // The single byte is 0 on purpose: its presence selects the full clock reading, whatever its
    // value.
    const ClientReply reply = Ask(127, withBody ? Bytes{0} : Bytes{});
    GetDateTime(&after);
    EXPECT_EQ(reply.data.size(), 4u);
    if (reply.data.size() != 4) return;
    // Seconds counted from 1904 no longer fit a signed 32-bit integer in 2026. Going through
    // UInt32 keeps the value from turning negative before it is widened.
    const SInt64 answer = UInt32(WireInt32(reply.data.data()));
    EXPECT_GE(answer, answerOf(before));
    EXPECT_LE(answer, answerOf(after));
  };
  between(true, [](UInt32 seconds) { return SInt64(seconds); });
  between(false, [](UInt32 seconds) { return SInt64(seconds % 86400); });
}

TEST_F(InfoRequestsTest, PluginRoutinesCompiledCodeAndFiles) {
  // Asked before any routine is registered, the table is empty and this is no error.
  ClientReply reply = Ask(61);
  EXPECT_EQ(reply.error, 0);
  EXPECT_EQ(reply.length, 0);
  // Server and test run in one program, so routines placed in this table are the ones the handler
  // reads.
  language::PluginRoutineState& routines = language::PluginRoutineTables();
  language::PluginRoutine first;
  std::memcpy(first.name, "\006Q7_Sum", 7);
  first.key = 3;
  first.plugin = 1;
  // The kind -1 checks that a negative value goes out as the single byte 0xFF.
  first.parameterKinds = {1, 2, -1};
  first.resultKind = 9;
  language::PluginRoutine second;
  // Forty characters are three more than the 37 an entry can hold.
  second.name[0] = 40;  // longer than an entry holds
  std::memset(second.name + 1, 'n', 40);
  second.plugin = 2;
  second.key = -7;
  routines.routines = {first, second};
  reply = Ask(61);
  ASSERT_EQ(reply.data.size(), size_t(2 * kPluginRoutineEntryBytes));
  const UInt8* a = reply.data.data();
  const UInt8* b = a + kPluginRoutineEntryBytes;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a + 1), a[0]), "Q7_Sum");
  EXPECT_EQ(WireInt16(a + kPluginEntryPlugin), 1);
  EXPECT_EQ(WireInt16(a + kPluginEntryKey), 3);
  EXPECT_EQ(WireInt16(a + kPluginEntryParameterCount), 3);
  EXPECT_EQ(a[kPluginEntryResultKind], 9);
  // Four bytes are compared for three kinds: the last must be 0, as unused places are sent
  // cleared.
  EXPECT_EQ(Bytes(a + kPluginEntryParameterKinds, a + kPluginEntryParameterKinds + 4),
            (Bytes{1, 2, 0xFF, 0}));
  // The length byte is cut along with the name, and the fields behind it are still in their
  // places.
  EXPECT_EQ(b[0], 37);
  EXPECT_EQ(WireInt16(b + kPluginEntryPlugin), 2);
  EXPECT_EQ(WireInt16(b + kPluginEntryKey), -7);

  EXPECT_EQ(Ask(193).data, (Bytes{0, 0, 0, 1}));
  // No data file and no log file here.
  for (SInt16 code : {185, 199}) {
    reply = Ask(code);
    EXPECT_EQ(reply.error, 0) << code;
    EXPECT_EQ(reply.length, 0) << code;
  }
  EXPECT_EQ(Ask(190).data, (Bytes{0}));
}

// The open data file's name, its segments' error marks and the log file.
TEST_F(InfoRequestsTest, DataAndLogFiles) {
  // The byte-swap templates are read from the source tree, so the test needs this environment
  // variable and stops without it.
  const char* source = std::getenv("Q7_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  ASSERT_EQ(LoadByteSwapTemplates(FSRef{std::string(source) + "/resources/ByteSwap.txt"}), noErr);
  // The limit of 1 << 20 is 1048576 bytes; it is set before the data file is made and goes back to
  // 0 at the end.
  ASSERT_EQ(SetCachePoolLimits(1 << 20), noErr);
  ASSERT_EQ(FormatNewDataFile({{FSRef{folder_ + "/Base.Q7D"}, 0}}, 2, 1), noErr);
  const std::string dataName = "Base.Q7D";
  // The bare file name is expected, with no folder before it and no length byte.
  EXPECT_EQ(Ask(185).data, Bytes(dataName.begin(), dataName.end()));
  EXPECT_EQ(Ask(190).data, Bytes{0});
  EXPECT_EQ(Ask(199).length, 0);
  // Checks that segment 1 exists before the lines below write through the pointer.
  ASSERT_NE(DataSegmentForUpdate(1), nullptr);
  DataSegmentForUpdate(1)->errorMark = true;
  EXPECT_EQ(Ask(190).data, Bytes{1});
  // The mark is taken back before the file is closed, so it was there only for the one request.
  DataSegmentForUpdate(1)->errorMark = false;
  ASSERT_EQ(CreateLogFile(FSRef{folder_ + "/Journal.Q7L"}), noErr);
  const std::string logName = "Journal.Q7L";
  EXPECT_EQ(Ask(199).data, Bytes(logName.begin(), logName.end()));
  // The log is shut before the segments are closed, in the same order as in TearDown. Here the
  // results are checked, since closing is part of what the test expects to work.
  EXPECT_EQ(ShutLogFile(), noErr);
  EXPECT_EQ(CloseDataSegments(), noErr);
  IgnoreError(SetCachePoolLimits(0), "the pool is only released");
  engine_log::ResetForTests();
  // The same request that gave the name before is empty again once the segments are closed.
  EXPECT_EQ(Ask(185).length, 0);
}

// Bodies shorter than their layout answer -1 with no data, and the
// connection answers its next request.
TEST_F(InfoRequestsTest, ShortBodiesAreRefusedInStep) {
  // The bodies end at different points: before the first field, inside a number, and inside a name
  // whose length byte promises 3 characters but brings 1. The 37 bytes for request 168 are one
  // short of its record.
  const std::pair<SInt16, Bytes> cases[] = {
      {50, {}},
      {50, {1}},
      {63, {'T', 'E', 'X', 'T'}},
      {63, {'T', 'E', 'X', 'T', 3, 'a'}},
      {130, {}},
      {134, {0}},
      {142, {}},
      {150, {0, 0}},
      {168, Bytes(37, 0)},
      {169, Bytes(6, 0)},
  };
  for (const auto& [code, body] : cases) {
    SCOPED_TRACE(testing::Message() << code << " with " << body.size() << " bytes");
    const ClientReply reply = Ask(code, body);
    EXPECT_EQ(reply.error, kShortBodyError);
    EXPECT_TRUE(reply.data.empty());
    // Request 51 needs no body and has a known answer. Getting it right after a refusal shows that
    // exactly one reply was sent and that no bytes of the short body were left over.
    EXPECT_EQ(Ask(51).data, (Bytes{0, 2}));
  }
}

}  // namespace
}  // namespace server
