// The running q7server serves the structure's resources to two test clients
// over 127.0.0.1: a resource added, locked for editing, changed and removed
// by one designer reaches the other machine as change notices with its next
// reply; the other sees the editing lock and cannot take or release it; the
// users never leave the server; users without design access change nothing
// unless the user-mode setting lets them save the harmless types (on the
// sample, only its Designers have design access; a database with passwords
// that gives it to everybody is warned of); a table is added, and bodies no
// client should send are answered in step.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ServerHarnessForTests.h"
#include "app/ServerRequestsForTests.h"
#include "client/ClientSession.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/UsersAndGroups.h"
#include "language/core/LineBuilderForTests.h"
#include "platform/Endian.h"

namespace {

using apptest::ServerHarness;
using q7client::Bytes;
using q7client::ClientSession;
using q7client::Reply;

constexpr SInt16 kStructGetResource = 24;
constexpr SInt16 kStructAddResource = 25;
constexpr SInt16 kStructChangeResource = 26;
constexpr SInt16 kStructRemoveResource = 29;
constexpr SInt16 kStructIndexedResource = 30;
constexpr SInt16 kStructResourceMap = 32;
constexpr SInt16 kStructFreeId = 33;
constexpr SInt16 kStructForEditing = 42;
constexpr SInt16 kStructReleaseLock = 43;
constexpr SInt16 kStructLockOwner = 45;
constexpr SInt16 kStructAppResource = 56;
constexpr SInt16 kStructAddTable = 66;
constexpr SInt16 kStructAddTableWithFields = 67;
constexpr SInt16 kStructReplaceFields = 68;
constexpr SInt16 kStructCompiledState = 192;
constexpr SInt16 kStructOpenFiles = 194;
constexpr SInt16 kStructBatch = 201;
constexpr SInt16 kStructTableCount = 51;
constexpr SInt16 kStructFindProcess = 147;
constexpr ResType kStructTestType = 'XQ7T';
constexpr const char* kOpenDesignWarning = "every user may change the structure";

Bytes StructBody(UInt32 file, ResType type, SInt16 id, const Bytes& data = {}) {
  Bytes body(10);
  platform::WriteBE32(body.data(), file);
  platform::WriteBE32(body.data() + 4, type);
  platform::WriteBE16(body.data() + 8, UInt16(id));
  body.insert(body.end(), data.begin(), data.end());
  return body;
}
Bytes StructBatchBody(UInt32 file, ResType type, SInt16 count, bool ids, bool names) {
  Bytes body(12);
  platform::WriteBE32(body.data(), file);
  platform::WriteBE32(body.data() + 4, type);
  platform::WriteBE16(body.data() + 8, UInt16(count));
  body[10] = ids ? 1 : 0;
  body[11] = names ? 1 : 0;
  return body;
}

// The reference of the structure file ('BAS5') from 194's list.
UInt32 StructBaseReference(ClientSession* session) {
  const Reply reply = apptest::Ask(session, kStructOpenFiles);
  const Bytes& d = reply.data;
  if (d.size() < 2) return 0;
  size_t at = 2;
  for (UInt16 n = platform::ReadBE16(d.data()); n > 0 && at + 11 <= d.size(); --n) {
    const UInt32 reference = platform::ReadBE32(&d[at]);
    const UInt32 kind = platform::ReadBE32(&d[at + 4]);
    if (kind == 'BAS5') return reference;
    at += 10 + 1 + d[at + 10];
  }
  return 0;
}

// The change notices a reply carried.
std::vector<q7client::NoticeEntry> StructNotices(const Reply& reply) {
  std::vector<q7client::NoticeEntry> all;
  for (const q7client::Notice& notice : reply.notices)
    if (const auto* changes = std::get_if<q7client::ChangeNotices>(&notice))
      all.insert(all.end(), changes->entries.begin(), changes->entries.end());
  return all;
}
bool StructHeard(const Reply& reply, UInt32 type, SInt16 id, UInt8 kind, UInt32 file) {
  for (const q7client::NoticeEntry& e : StructNotices(reply))
    if (e.objectId == type && e.secondId == id && e.kind == kind && e.fileStamp == file)
      return true;
  return false;
}

SInt16 StructProcessNumber(ClientSession* session, const std::string& name) {
  Bytes body(name.size() + 1);
  body[0] = UInt8(name.size());
  std::copy(name.begin(), name.end(), body.begin() + 1);
  const Reply reply = apptest::Ask(session, kStructFindProcess, body);
  return reply.data.size() == 2 ? SInt16(platform::ReadBE16(reply.data.data())) : SInt16(-1);
}

// A Designer of the fixture (no passwords) whose process carries that name.
std::unique_ptr<ClientSession> StructClient(ServerHarness* harness,
                                            const std::string& processName) {
  q7client::SessionOptions options;
  options.processName = processName;
  return harness->ConnectAs("Designer", options);
}

Bytes StructStamped(const Reply& reply) {
  // The reply is the data, then its int32 stamp.
  if (reply.data.size() < 4) return {};
  return Bytes(reply.data.begin(), reply.data.end() - 4);
}

TEST(StructureRequestsServerTest, AResourceAddedLockedChangedAndRemovedReachesTheOtherMachine) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  auto editor = StructClient(&harness, "Editor");
  auto other = StructClient(&harness, "Other");
  Reply reply;
  ASSERT_TRUE(other->EnableNotices(&reply));
  const UInt32 file = StructBaseReference(editor.get());
  ASSERT_NE(file, 0u);

  // A free id of a type the file does not hold; 1 for no file.
  reply = apptest::Ask(editor.get(), kStructFreeId, StructBody(file, kStructTestType, 0));
  ASSERT_EQ(reply.data.size(), 2u);
  const SInt16 id = SInt16(platform::ReadBE16(reply.data.data()));
  EXPECT_GE(id, 1);
  reply = apptest::Ask(editor.get(), kStructFreeId, StructBody(file ^ 0x5A5A, kStructTestType, 0));
  EXPECT_EQ(reply.data, (Bytes{0, 1}));

  const Bytes first{'o', 'n', 'e'};
  reply =
      apptest::Ask(editor.get(), kStructAddResource, StructBody(file, kStructTestType, id, first));
  EXPECT_EQ(reply.code(), 0);
  EXPECT_FALSE(StructHeard(reply, kStructTestType, id, 2, file)) << "the requester's own machine";
  reply = apptest::Ask(other.get(), kStructGetResource, StructBody(file, kStructTestType, id));
  EXPECT_TRUE(StructHeard(reply, kStructTestType, id, 2, file)) << "added, with the next reply";
  EXPECT_EQ(reply.code(), 0);
  EXPECT_EQ(StructStamped(reply), first);
  reply = apptest::Ask(other.get(), kStructIndexedResource, StructBody(file, kStructTestType, 1));
  EXPECT_EQ(reply.data, first) << "30 answers the bytes without the stamp";

  // The editor takes the lock; the other sees it and can neither take nor
  // release it, nor change the resource.
  reply = apptest::Ask(editor.get(), kStructForEditing, StructBody(file, kStructTestType, id));
  EXPECT_EQ(reply.code(), 0);
  EXPECT_EQ(StructStamped(reply), first);
  const SInt16 editorNumber = StructProcessNumber(other.get(), "Editor");
  ASSERT_GT(editorNumber, 0);
  reply = apptest::Ask(other.get(), kStructForEditing, StructBody(file, kStructTestType, id));
  EXPECT_EQ(reply.code(), -4444);
  EXPECT_EQ(StructStamped(reply), first) << "the data comes with the warning";
  reply = apptest::Ask(other.get(), kStructReleaseLock, StructBody(file, kStructTestType, id));
  EXPECT_EQ(reply.code(), 0);
  reply = apptest::Ask(other.get(), kStructLockOwner, StructBody(file, kStructTestType, id));
  EXPECT_EQ(reply.data, (Bytes{UInt8(editorNumber >> 8), UInt8(editorNumber)}))
      << "only the holder releases its lock";
  const Bytes second{'t', 'w', 'o', '!'};
  reply = apptest::Ask(other.get(), kStructChangeResource,
                       StructBody(file, kStructTestType, id, second));
  EXPECT_EQ(reply.code(), -9980);
  reply = apptest::Ask(other.get(), kStructGetResource, StructBody(file, kStructTestType, id));
  EXPECT_EQ(StructStamped(reply), first) << "a refused change changes nothing";

  reply = apptest::Ask(editor.get(), kStructChangeResource,
                       StructBody(file, kStructTestType, id, second));
  EXPECT_EQ(reply.code(), 0);
  reply = apptest::Ask(other.get(), kStructGetResource, StructBody(file, kStructTestType, id));
  EXPECT_TRUE(StructHeard(reply, kStructTestType, id, 1, file)) << "changed";
  EXPECT_EQ(StructStamped(reply), second);
  reply = apptest::Ask(editor.get(), kStructReleaseLock, StructBody(file, kStructTestType, id));
  EXPECT_EQ(reply.code(), 0);
  reply = apptest::Ask(other.get(), kStructLockOwner, StructBody(file, kStructTestType, id));
  EXPECT_EQ(reply.data, (Bytes{0, 0}));

  // The batch: length, data, id, and an empty name.
  reply = apptest::Ask(other.get(), kStructBatch,
                       StructBatchBody(file, kStructTestType, 2, true, true));
  const Bytes batch{0, 0, 0, 4, 't', 'w', 'o', '!', UInt8(id >> 8), UInt8(id), 0, 0,
                    0, 0, 0, 0, 0,   0,   0,   0};
  EXPECT_EQ(reply.data, batch) << "a missing second resource is an empty entry";

  reply = apptest::Ask(editor.get(), kStructRemoveResource, StructBody(file, kStructTestType, id));
  EXPECT_EQ(reply.code(), 0);
  reply = apptest::Ask(other.get(), kStructGetResource, StructBody(file, kStructTestType, id));
  EXPECT_TRUE(StructHeard(reply, kStructTestType, id, 3, file)) << "removed";
  EXPECT_EQ(reply.code(), -5);
  EXPECT_TRUE(reply.data.empty());
  reply = apptest::Ask(editor.get(), kStructRemoveResource, StructBody(file, kStructTestType, id));
  EXPECT_EQ(reply.code(), -5) << "a second removal finds nothing";

  // A lock dies with its process.
  reply = apptest::Ask(editor.get(), kStructForEditing, StructBody(file, 'PRQ7', 0));
  EXPECT_EQ(reply.code(), 0);
  EXPECT_TRUE(editor->Close());
  for (int tries = 0; tries < 1000; ++tries) {
    reply = apptest::Ask(other.get(), kStructLockOwner, StructBody(file, 'PRQ7', 0));
    if (reply.data == Bytes{0, 0}) break;
  }
  EXPECT_EQ(reply.data, (Bytes{0, 0})) << "the ended process's lock went with it";
  EXPECT_TRUE(other->Close());
  EXPECT_TRUE(harness.StopWithInterrupt());
}

TEST(StructureRequestsServerTest, ReadsWithoutAFileTheUsersAndTheSmallAnswers) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  auto session = harness.ConnectAsDesigner();
  const UInt32 file = StructBaseReference(session.get());
  ASSERT_NE(file, 0u);
  const UInt32 none = file + 1;
  const std::vector<apptest::RequestCase> cases = {
      {"24 without a file", kStructGetResource, StructBody(none, 'PRQ7', 0), -4, {}},
      {"24 for the users", kStructGetResource, StructBody(file, 'PAQ7', 0), 0, {0}},
      {"30 for the users", kStructIndexedResource, StructBody(file, 'PAQ7', 1), 0, {0}},
      {"201 without a file", kStructBatch, StructBatchBody(none, 'PRQ7', 3, true, true), 0, {}},
      {"24 a missing resource", kStructGetResource, StructBody(file, kStructTestType, 77), -5, {}},
      {"32 without a file", kStructResourceMap, StructBody(none, 0, 0), -1, {}},
      {"45 without a file", kStructLockOwner, StructBody(none, 'PRQ7', 0), -5, {0, 0}},
      {"45 a missing resource", kStructLockOwner, StructBody(file, kStructTestType, 9), -5, {0, 0}},
      {"192 no compiled code", kStructCompiledState, {}, 0, {0, 0, 0, 1}},
      {"56 a missing application resource",
       kStructAppResource,
       Bytes{'X', 'Q', '7', 'T', 0, 1},
       -192,
       {}},
  };
  Reply reply;
  apptest::ExpectAnswers(session.get(), cases);

  // The map of a small file is one reply whose first int32 is 0: the type
  // count, then per type its count, the type, ids and stamps.
  reply = apptest::Ask(session.get(), kStructResourceMap, StructBody(file, 0, 0));
  ASSERT_GE(reply.data.size(), 6u);
  EXPECT_EQ(platform::ReadBE32(reply.data.data()), 0u);
  const UInt16 types = platform::ReadBE16(&reply.data[4]);
  size_t at = 6;
  bool sawTables = false;
  for (UInt16 t = 0; t < types && at + 6 <= reply.data.size(); ++t) {
    const UInt16 n = platform::ReadBE16(&reply.data[at]);
    sawTables = sawTables || platform::ReadBE32(&reply.data[at + 2]) == 'PRQ7';
    at += 6 + 6 * size_t(n);
  }
  EXPECT_EQ(at, reply.data.size()) << "the counts account for every byte";
  EXPECT_TRUE(sawTables);
  EXPECT_TRUE(session->Close());
  EXPECT_TRUE(harness.StopWithInterrupt());
}

UInt16 StructTableCount(ClientSession* session) {
  const Reply reply = apptest::Ask(session, kStructTableCount);
  return reply.data.size() == 2 ? platform::ReadBE16(reply.data.data()) : 0;
}

// The first table's definitions and 'FIQ7' id, through the batch.
bool StructFirstTable(ClientSession* session, UInt32 file, Bytes* definitions, SInt16* id) {
  const Reply reply =
      apptest::Ask(session, kStructBatch, StructBatchBody(file, 'FIQ7', 1, true, false));
  if (reply.data.size() < 4) return false;
  const UInt32 length = platform::ReadBE32(reply.data.data());
  if (reply.data.size() != 4u + length + 2u) return false;
  definitions->assign(reply.data.begin() + 4, reply.data.begin() + 4 + length);
  *id = SInt16(platform::ReadBE16(&reply.data[4 + length]));
  return true;
}

// Each user in turn asks for a table's editing lock (42), a new table (66)
// and a table from definitions (67): the Designers get them, Clerk and
// Guest get -9991 and change nothing.
TEST(StructureRequestsServerTest, OnTheSampleOnlyTheDesignersChangeTheStructure) {
  ServerHarness harness("", apptest::HarnessDatabase::kSample);
  ASSERT_TRUE(harness.Start());
  auto designer = harness.ConnectAs("Designer");
  const UInt32 file = StructBaseReference(designer.get());
  ASSERT_NE(file, 0u);
  Bytes definitions;
  SInt16 tableId = 0;
  ASSERT_TRUE(StructFirstTable(designer.get(), file, &definitions, &tableId));
  const UInt16 tablesBefore = StructTableCount(designer.get());
  ASSERT_EQ(tablesBefore, 3);
  const Bytes table = StructBody(file, 'FIQ7', tableId);

  struct {
    const char* user;
    bool designs;
  } const kUsers[] = {
      {"Designer", true}, {"Administrator", true}, {"Clerk", false}, {"Guest", false}};
  UInt16 added = 0;
  for (const auto& u : kUsers) {
    SCOPED_TRACE(u.user);
    auto session = harness.ConnectAs(u.user);
    const SInt16 expected = u.designs ? 0 : -9991;
    const Reply lock = apptest::Ask(session.get(), kStructForEditing, table);
    EXPECT_EQ(lock.code(), expected);
    if (u.designs) {
      EXPECT_EQ(lock.data.size(), definitions.size() + 4) << "the table's definitions, stamped";
      EXPECT_EQ(apptest::Ask(session.get(), kStructReleaseLock, table).code(), 0);
    } else {
      EXPECT_EQ(apptest::Ask(designer.get(), kStructLockOwner, table).data, (Bytes{0, 0}))
          << "a refused lock is not taken";
    }
    EXPECT_EQ(
        apptest::Ask(session.get(), kStructAddTable, Bytes{0, 40, 0, 30, 0, 100, 0, 200}).code(),
        expected);
    EXPECT_EQ(apptest::Ask(session.get(), kStructAddTableWithFields, definitions).code(), expected);
    if (u.designs) added = UInt16(added + 2);
    EXPECT_EQ(StructTableCount(designer.get()), tablesBefore + added);
    EXPECT_TRUE(session->Close());
  }
  EXPECT_TRUE(designer->Close());
  EXPECT_TRUE(harness.StopWithInterrupt());
  EXPECT_EQ(harness.server().output().find(kOpenDesignWarning), std::string::npos)
      << "the sample names its design access group";
}

// The Designer opens design to everybody (access group 0): the next
// opening warns of it, and Clerk may then take an editing lock, as the
// database says. A database without passwords, where every log-in is the
// Designer's, is not warned of.
TEST(StructureRequestsServerTest, PasswordsWithDesignOpenToEverybodyAreWarnedOfAtTheOpening) {
  ServerHarness first("", apptest::HarnessDatabase::kSample);
  ASSERT_TRUE(first.Start());
  {
    auto designer = first.ConnectAs("Designer");
    const UInt32 file = StructBaseReference(designer.get());
    ASSERT_NE(file, 0u);
    const Bytes prefsBody = StructBody(file, 'PRQ7', 0);
    Reply reply = apptest::Ask(designer.get(), kStructGetResource, prefsBody);
    Bytes prefs = StructStamped(reply);
    ASSERT_GE(prefs.size(), size_t(kDesignAccessGroupOffset + 4));
    ASSERT_EQ(platform::ReadBE32(prefs.data() + kDesignAccessGroupOffset), 3u)
        << "the sample's Designers";
    platform::WriteBE32(prefs.data() + kDesignAccessGroupOffset, 0);
    ASSERT_EQ(apptest::Ask(designer.get(), kStructForEditing, prefsBody).code(), 0);
    ASSERT_EQ(
        apptest::Ask(designer.get(), kStructChangeResource, StructBody(file, 'PRQ7', 0, prefs))
            .code(),
        0);
    ASSERT_EQ(apptest::Ask(designer.get(), kStructReleaseLock, prefsBody).code(), 0);
    EXPECT_TRUE(designer->Close());
  }
  ASSERT_TRUE(first.StopWithInterrupt());

  ServerHarness reopened("", apptest::HarnessDatabase::kSample);
  reopened.ServeFixtureFolder(first.folder());
  ASSERT_TRUE(reopened.Start());
  EXPECT_NE(reopened.server().output().find(kOpenDesignWarning), std::string::npos)
      << reopened.server().output();
  {
    auto clerk = reopened.ConnectAs("Clerk");
    const UInt32 file = StructBaseReference(clerk.get());
    EXPECT_EQ(apptest::Ask(clerk.get(), kStructForEditing, StructBody(file, 'PRQ7', 0)).code(), 0);
    EXPECT_TRUE(clerk->Close());
  }
  EXPECT_TRUE(reopened.StopWithInterrupt());

  ServerHarness noPasswords;
  ASSERT_TRUE(noPasswords.Start());
  EXPECT_TRUE(noPasswords.StopWithInterrupt());
  EXPECT_EQ(noPasswords.server().output().find(kOpenDesignWarning), std::string::npos);
}

// Who may change the structure: a user without design access changes
// nothing; with the user-mode setting the harmless types open to the lock,
// the change and the release, and the listed ones stay closed.
TEST(StructureRequestsServerTest, ChangesNeedDesignAccessOrTheUserModeSettingForHarmlessTypes) {
  for (const bool userMode : {false, true}) {
    SCOPED_TRACE(userMode ? "user mode on" : "user mode off");
    ServerHarness harness(userMode ? "user-mode-resource-saving = yes\n" : "",
                          apptest::HarnessDatabase::kSample);
    ASSERT_TRUE(harness.Start());
    auto clerk = harness.ConnectAs("Clerk");
    auto designer = harness.ConnectAs("Designer");
    const UInt32 file = StructBaseReference(designer.get());
    ASSERT_NE(file, 0u);
    // The sample's design access group holds the Designer and the
    // Administrator, not Clerk.
    Reply reply = apptest::Ask(designer.get(), kStructAddResource,
                               StructBody(file, kStructTestType, 5, {'a'}));
    ASSERT_EQ(reply.code(), 0);
    // The users never leave the server, not even to a designer.
    reply = apptest::Ask(designer.get(), kStructForEditing, StructBody(file, 'PAQ7', 0));
    EXPECT_EQ(reply.data, Bytes{0});
    reply = apptest::Ask(designer.get(), kStructReleaseLock, StructBody(file, 'PAQ7', 0));
    reply =
        apptest::Ask(designer.get(), kStructBatch, StructBatchBody(file, 'PAQ7', 1, false, false));
    EXPECT_EQ(reply.data, (Bytes{0, 0, 0, 1, 0}));
    struct Case {
      SInt16 code;
      ResType type;
      SInt16 id;
      Bytes data;
      bool opensInUserMode;
    };
    const std::vector<Case> cases = {
        {kStructForEditing, kStructTestType, 5, {}, true},
        {kStructChangeResource, kStructTestType, 5, {'b'}, true},
        {kStructReleaseLock, kStructTestType, 5, {}, true},
        {kStructAddResource, kStructTestType, 6, {'c'}, true},
        {kStructRemoveResource, kStructTestType, 6, {}, true},
        {kStructForEditing, 'WNQ7', 0, {}, false},
        {kStructChangeResource, 'WNQ7', 0, {'x'}, false},
        {kStructAddResource, 'CCQ7', 900, {'x'}, false},
        {kStructRemoveResource, 'TPQ7', 0, {}, false},
        {kStructReleaseLock, 'PAQ7', 0, {}, false},
        {kStructAddTable, 0, 0, {}, false},
        {kStructAddTableWithFields, 0, 0, {}, false},
        {kStructReplaceFields, 0, 0, {}, false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << c.code << " " << std::string(reinterpret_cast<const char*>(&c.type), 4));
      const Bytes body = c.type == 0 ? Bytes(30, 0) : StructBody(file, c.type, c.id, c.data);
      reply = apptest::Ask(clerk.get(), c.code, body);
      if (userMode && c.opensInUserMode)
        EXPECT_EQ(reply.code(), 0);
      else
        EXPECT_EQ(reply.code(), -9991);
    }
    reply = apptest::Ask(designer.get(), kStructGetResource, StructBody(file, kStructTestType, 5));
    EXPECT_EQ(StructStamped(reply), userMode ? Bytes{'b'} : Bytes{'a'});
    reply = apptest::Ask(designer.get(), kStructTableCount);
    EXPECT_EQ(reply.code(), 0);
    for (auto* session : {clerk.get(), designer.get()}) EXPECT_TRUE(session->Close());
    EXPECT_TRUE(harness.StopWithInterrupt());
  }
}

TEST(StructureRequestsServerTest, ANewTableIsCountedAndAnnouncedToTheOtherMachine) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  auto designer = StructClient(&harness, "Designer");
  auto other = StructClient(&harness, "Other");
  Reply reply;
  ASSERT_TRUE(other->EnableNotices(&reply));
  const UInt32 file = StructBaseReference(designer.get());
  reply = apptest::Ask(designer.get(), kStructTableCount);
  ASSERT_EQ(reply.data.size(), 2u);
  const UInt16 before = platform::ReadBE16(reply.data.data());
  reply = apptest::Ask(designer.get(), kStructAddTable, Bytes{0, 40, 0, 30, 0, 100, 0, 200});
  EXPECT_EQ(reply.code(), 0);
  reply = apptest::Ask(other.get(), kStructTableCount);
  ASSERT_EQ(reply.data.size(), 2u);
  EXPECT_EQ(platform::ReadBE16(reply.data.data()), before + 1);
  EXPECT_TRUE(StructHeard(reply, 'PRQ7', 0, 1, file));
  EXPECT_TRUE(StructHeard(reply, 'WNQ7', 0, 1, file));
  bool definitions = false;
  for (const q7client::NoticeEntry& e : StructNotices(reply))
    definitions = definitions || (e.objectId == 'FIQ7' && e.kind == 2);
  EXPECT_TRUE(definitions);
  for (auto* session : {designer.get(), other.get()}) EXPECT_TRUE(session->Close());
  EXPECT_TRUE(harness.StopWithInterrupt());
}

// People's definitions (the fixture's one table) come back changed through
// 68, reach the other machine as a kind-2 notice and stay in the structure;
// 67 makes a second table of them.
TEST(StructureRequestsServerTest, FieldDefinitionsReplacedAndATableAddedWithThem) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  auto designer = StructClient(&harness, "Designer");
  auto other = StructClient(&harness, "Other");
  Reply reply;
  ASSERT_TRUE(other->EnableNotices(&reply));
  const UInt32 file = StructBaseReference(designer.get());
  Bytes definitions;
  SInt16 id = 0;
  ASSERT_TRUE(StructFirstTable(designer.get(), file, &definitions, &id));
  ASSERT_GE(definitions.size(), 30u);
  ASSERT_EQ(platform::ReadBE16(definitions.data()), 2) << "Id and Name";
  platform::WriteBE16(definitions.data() + 6, 1);
  // Name becomes indexed: the field's first flag byte at 30 + 66 + 48.
  definitions[30 + 66 + 48] |= 0x80;
  reply = apptest::Ask(designer.get(), kStructReplaceFields, definitions);
  EXPECT_EQ(reply.code(), 0);
  reply = apptest::Ask(other.get(), kStructGetResource, StructBody(file, 'FIQ7', id));
  EXPECT_TRUE(StructHeard(reply, 'FIQ7', id, 2, file));
  const Bytes stored = StructStamped(reply);
  ASSERT_EQ(stored.size(), definitions.size());
  EXPECT_EQ(stored[30 + 66 + 48] & 0x80, 0x80) << "the new definitions are stored";

  reply = apptest::Ask(designer.get(), kStructAddTableWithFields, definitions);
  EXPECT_EQ(reply.code(), 0);
  reply = apptest::Ask(other.get(), kStructTableCount);
  EXPECT_EQ(reply.data, (Bytes{0, 2}));

  // The new table keeps the form list made for it: the definitions name
  // People's, which two tables must never share.
  reply = apptest::Ask(other.get(), kStructGetResource, StructBody(file, 'PRQ7', 0));
  const Bytes directory = StructStamped(reply);
  ASSERT_GE(directory.size(), size_t(TableListEntryOffset(2) + 2));
  const SInt16 addedId = SInt16(platform::ReadBE16(&directory[TableListEntryOffset(2)]));
  reply = apptest::Ask(other.get(), kStructGetResource, StructBody(file, 'FIQ7', addedId));
  const Bytes added = StructStamped(reply);
  ASSERT_GE(added.size(), 30u);
  const SInt16 formList = SInt16(platform::ReadBE16(&added[kTsFormListId]));
  EXPECT_NE(formList, SInt16(platform::ReadBE16(&definitions[kTsFormListId])));
  reply = apptest::Ask(other.get(), kStructGetResource, StructBody(file, 'TFQ7', formList));
  EXPECT_EQ(reply.code(), 0) << "the form list " << formList << " is in the structure";
  for (auto* session : {designer.get(), other.get()}) EXPECT_TRUE(session->Close());
  EXPECT_TRUE(harness.StopWithInterrupt());
}

// A peer that has not logged in gets a table's definitions once, then loses
// its connection; what it may read before, it reads and stays.
TEST(StructureRequestsServerTest, DefinitionsBeforeALogInEndTheConnection) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  auto designer = harness.ConnectAsDesigner();
  const UInt32 file = StructBaseReference(designer.get());
  Reply reply =
      apptest::Ask(designer.get(), kStructBatch, StructBatchBody(file, 'FIQ7', 1, true, false));
  ASSERT_GE(reply.data.size(), 6u);
  const SInt16 id = SInt16(platform::ReadBE16(&reply.data[reply.data.size() - 2]));
  auto stranger = harness.Connect();
  ASSERT_TRUE(harness.lastConnectSucceeded());
  reply = apptest::Ask(stranger.get(), kStructGetResource, StructBody(file, 'PRQ7', 0));
  EXPECT_EQ(reply.code(), 0) << "the table directory is open before a log-in";
  reply = apptest::Ask(stranger.get(), kStructGetResource, StructBody(file, 'FIQ7', id));
  EXPECT_EQ(reply.code(), 0);
  EXPECT_GT(reply.data.size(), 30u + 4u) << "the data is still sent";
  EXPECT_FALSE(stranger->Request(kStructTableCount, {}, &reply)) << "then the connection ends";
  EXPECT_TRUE(designer->Close());
  EXPECT_TRUE(harness.StopWithInterrupt());
}

// Bodies no client should send: each is answered in step with -1 (a table
// definition 67 refuses, with 4003) and the connection stays usable;
// malformed field definitions change nothing.
TEST(StructureRequestsServerTest, ShortBodiesAndMalformedDefinitionsAreRefusedInStep) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  auto session = harness.ConnectAsDesigner();
  const UInt32 file = StructBaseReference(session.get());
  ASSERT_NE(file, 0u);
  Bytes tooFew(30, 0);
  platform::WriteBE16(tooFew.data(), 3);  // three fields claimed, none there
  Bytes unknownType(30 + 66, 0);
  platform::WriteBE16(unknownType.data(), 1);
  unknownType[30] = 1;  // the name "A"
  unknownType[31] = 'A';
  unknownType[30 + 32] = 99;  // no such field type
  struct Case {
    const char* what;
    SInt16 code;
    Bytes body;
    SInt16 answer = -1;  // 67 answers 4003 for a definition it refuses
  };
  const std::vector<Case> cases = {
      {"24 short", kStructGetResource, Bytes(9, 0)},
      {"25 short", kStructAddResource, Bytes(9, 0)},
      {"26 short", kStructChangeResource, Bytes(3, 0)},
      {"29 short", kStructRemoveResource, Bytes(8, 0)},
      {"30 short", kStructIndexedResource, {}},
      {"32 short", kStructResourceMap, Bytes(3, 0)},
      {"33 short", kStructFreeId, Bytes(7, 0)},
      {"42 short", kStructForEditing, Bytes(9, 0)},
      {"43 short", kStructReleaseLock, Bytes(2, 0)},
      {"45 short", kStructLockOwner, Bytes(1, 0)},
      {"56 short", kStructAppResource, Bytes(5, 0)},
      {"68 short", kStructReplaceFields, Bytes(29, 0)},
      {"132 short", 132, Bytes(1, 0)},
      {"201 short", kStructBatch, Bytes(11, 0)},
      {"25 'FIQ7' claiming more fields", kStructAddResource, StructBody(file, 'FIQ7', 900, tooFew)},
      {"26 'FIQ7' of an unknown type", kStructChangeResource,
       StructBody(file, 'FIQ7', 1, unknownType)},
      {"67 claiming more fields", kStructAddTableWithFields, tooFew, 4003},
      {"67 of an unknown type", kStructAddTableWithFields, unknownType, 4003},
  };
  Reply reply;
  reply = apptest::Ask(session.get(), kStructTableCount);
  const Bytes tables = reply.data;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reply = apptest::Ask(session.get(), c.code, c.body);
    EXPECT_EQ(reply.code(), c.answer);
    EXPECT_TRUE(reply.data.empty());
  }
  // 68 names its table at +6: a table that does not exist.
  Bytes noTable(30, 0);
  platform::WriteBE16(noTable.data() + 6, 99);
  reply = apptest::Ask(session.get(), kStructReplaceFields, noTable);
  EXPECT_EQ(reply.code(), -9972);
  Bytes malformed = unknownType;
  platform::WriteBE16(malformed.data() + 6, 1);
  reply = apptest::Ask(session.get(), kStructReplaceFields, malformed);
  EXPECT_EQ(reply.code(), -1);
  reply = apptest::Ask(session.get(), kStructTableCount);
  EXPECT_EQ(reply.data, tables) << "no table was added";
  reply = apptest::Ask(session.get(), kStructGetResource, StructBody(file, 'FIQ7', 900));
  EXPECT_EQ(reply.code(), -5) << "nothing was stored";
  EXPECT_TRUE(session->Close());
  EXPECT_TRUE(harness.StopWithInterrupt());
}

// A new method list through 26 ('TPQ7' 0) is what method names are looked
// up in from then on: the count and both name indexes follow it, so a
// method added is found, and one renamed in a list of the same length only
// under its new name (the indexes, not a scan, answer then). 146
// answers 0 for a name it cannot find.
TEST(StructureRequestsServerTest, AChangedMethodListIsLookedUpAfresh) {
  // The sample's methods: their indexes exist before the change.
  ServerHarness harness("", apptest::HarnessDatabase::kSample);
  ASSERT_TRUE(harness.Start());
  auto designer = harness.ConnectAs("Designer");
  const UInt32 file = StructBaseReference(designer.get());
  Reply reply = apptest::Ask(designer.get(), kStructGetResource, StructBody(file, 'TPQ7', 0));
  auto entry = [](const std::string& name, SInt16 codeId) {
    Bytes e(44, 0);
    e[0] = UInt8(name.size());
    std::copy(name.begin(), name.end(), e.begin() + 1);
    platform::WriteBE16(e.data() + 32, UInt16(codeId));
    return e;
  };
  Bytes list;
  if (reply.code() == 0) {
    list = StructStamped(reply);
  } else {
    // A structure without methods gets a list of one through 25 first.
    list = entry("FirstMethod", 32000);
    ASSERT_EQ(
        apptest::Ask(designer.get(), kStructAddResource, StructBody(file, 'TPQ7', 0, list)).code(),
        0);
  }
  ASSERT_EQ(list.size() % 44, 0u);
  // 146 answers the number of the process it started for a method it found,
  // else 0; the method has no code, so that process ends at once.
  auto found = [&](const std::string& name) {
    Bytes body(76, 0);
    body[0] = UInt8(name.size());
    std::copy(name.begin(), name.end(), body.begin() + 1);
    const std::string process = "Designer";
    body[32] = UInt8(process.size());
    std::copy(process.begin(), process.end(), body.begin() + 33);
    platform::WriteBE32(body.data() + 64, UInt32(-1));
    const Reply r = apptest::Ask(designer.get(), 146, body);
    return r.data.size() == 4 && platform::ReadBE32(r.data.data()) != 0;
  };
  EXPECT_FALSE(found("FreshMethod"));
  Bytes changed = list;
  const Bytes fresh = entry("FreshMethod", 32001);
  changed.insert(changed.end(), fresh.begin(), fresh.end());
  reply = apptest::Ask(designer.get(), kStructChangeResource, StructBody(file, 'TPQ7', 0, changed));
  ASSERT_EQ(reply.code(), 0);
  EXPECT_TRUE(found("FreshMethod")) << "the count and the indexes follow";
  // Renamed in place: the old name is gone from the indexes.
  Bytes renamed = list;
  const Bytes other = entry("OtherMethod", 32001);
  renamed.insert(renamed.end(), other.begin(), other.end());
  reply = apptest::Ask(designer.get(), kStructChangeResource, StructBody(file, 'TPQ7', 0, renamed));
  ASSERT_EQ(reply.code(), 0);
  EXPECT_FALSE(found("FreshMethod"));
  EXPECT_TRUE(found("OtherMethod"));
  EXPECT_TRUE(designer->Close());
  EXPECT_TRUE(harness.StopWithInterrupt());
}

// The 'CCQ7' bytes of a one-line method "$0:=answer".
Bytes StructAnsweringMethod(SInt32 answer) {
  language::test::LineBuilder line;
  line.Param(0).Assign().Long(answer);
  language::test::MethodBuilder method;
  method.Add(line);
  Handle data = method.ResourceData();
  if (data == nullptr) return {};
  Bytes bytes(*data, *data + GetHandleSize(data));
  DisposeHandle(data);
  return bytes;
}

// A trigger given to a table through 26 ('FIQ7') runs from then on, and its
// code changed through 26 ('CCQ7') is the code that runs next: the table's
// loaded definitions and the kept trigger code follow the structure.
TEST(StructureRequestsServerTest, ATriggerAndItsCodeChangedThroughTheStructureRunAtOnce) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  auto designer = harness.ConnectAsDesigner();
  const UInt32 file = StructBaseReference(designer.get());
  ASSERT_NE(file, 0u);
  constexpr SInt16 kTrigger = 30000;
  constexpr SInt16 kSaveNew = 55, kDelete = 8, kLoad = 2;
  ASSERT_EQ(apptest::Ask(designer.get(), kStructAddResource,
                         StructBody(file, 'CCQ7', kTrigger, StructAnsweringMethod(4)))
                .code(),
            0);
  Reply reply =
      apptest::Ask(designer.get(), kStructBatch, StructBatchBody(file, 'FIQ7', 1, true, false));
  ASSERT_GE(reply.data.size(), 4u + 30u + 2u);
  const UInt32 length = platform::ReadBE32(reply.data.data());
  ASSERT_EQ(reply.data.size(), 4u + length + 2u);
  Bytes definitions(reply.data.begin() + 4, reply.data.begin() + 4 + length);
  const SInt16 id = SInt16(platform::ReadBE16(&reply.data[4 + length]));

  // A new record of table 1 (its number comes back), then an attempt to
  // delete it; 2 tells whether it is still there.
  auto newRecord = [&] {
    const Reply r = apptest::Ask(designer.get(), kSaveNew, Bytes{0xFF, 0xFF});
    EXPECT_EQ(r.code(), 0);
    return r.data.size() == 4 ? SInt32(platform::ReadBE32(r.data.data())) : -1;
  };
  auto survivesDeletion = [&](SInt32 record) {
    Bytes body(6);
    platform::WriteBE32(body.data(), UInt32(record));
    platform::WriteBE16(body.data() + 4, 1);
    apptest::Ask(designer.get(), kDelete, body);
    return apptest::Ask(designer.get(), kLoad, body).code() == 0;
  };
  const SInt32 first = newRecord();
  ASSERT_GE(first, 0);
  ASSERT_TRUE(survivesDeletion(first) == false) << "no trigger yet";

  // The deletion trigger: the method id at 2, event 3's byte at 26.
  platform::WriteBE16(definitions.data() + 2, UInt16(kTrigger));
  definitions[26] = 1;
  ASSERT_EQ(
      apptest::Ask(designer.get(), kStructChangeResource, StructBody(file, 'FIQ7', id, definitions))
          .code(),
      0);
  const SInt32 second = newRecord();
  EXPECT_TRUE(survivesDeletion(second)) << "the trigger refuses (answers 4)";
  EXPECT_TRUE(survivesDeletion(second)) << "its code is kept and refuses again";

  ASSERT_EQ(apptest::Ask(designer.get(), kStructChangeResource,
                         StructBody(file, 'CCQ7', kTrigger, StructAnsweringMethod(0)))
                .code(),
            0);
  EXPECT_FALSE(survivesDeletion(second)) << "the new code runs and lets it go";
  EXPECT_TRUE(designer->Close());
  EXPECT_TRUE(harness.StopWithInterrupt());
}

// 67 holds the table directory's editing lock while it adds its table: it
// waits for no one (-9980 while another machine edits the directory, and
// nothing is added), releases the lock it took, and leaves alone a lock its
// own process held before.
TEST(StructureRequestsServerTest, ATableFromDefinitionsTakesAndReleasesTheDirectoryLock) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  auto editor = StructClient(&harness, "Editor");
  auto adder = StructClient(&harness, "Adder");
  const UInt32 file = StructBaseReference(adder.get());
  Reply reply =
      apptest::Ask(adder.get(), kStructBatch, StructBatchBody(file, 'FIQ7', 1, false, false));
  ASSERT_GE(reply.data.size(), 4u + 30u);
  const Bytes definitions(reply.data.begin() + 4,
                          reply.data.begin() + 4 + platform::ReadBE32(reply.data.data()));
  const Bytes directory = StructBody(file, 'PRQ7', 0);
  auto tables = [&] { return apptest::Ask(adder.get(), kStructTableCount).data; };

  ASSERT_EQ(apptest::Ask(editor.get(), kStructForEditing, directory).code(), 0);
  EXPECT_EQ(apptest::Ask(adder.get(), kStructAddTableWithFields, definitions).code(), -9980);
  EXPECT_EQ(tables(), (Bytes{0, 1})) << "nothing was added";
  ASSERT_EQ(apptest::Ask(editor.get(), kStructReleaseLock, directory).code(), 0);

  EXPECT_EQ(apptest::Ask(adder.get(), kStructAddTableWithFields, definitions).code(), 0);
  EXPECT_EQ(tables(), (Bytes{0, 2}));
  EXPECT_EQ(apptest::Ask(editor.get(), kStructLockOwner, directory).data, (Bytes{0, 0}))
      << "the lock 67 took is released";

  // The editor's own lock stays with it after its own 67.
  ASSERT_EQ(apptest::Ask(editor.get(), kStructForEditing, directory).code(), 0);
  const Bytes owner = apptest::Ask(adder.get(), kStructLockOwner, directory).data;
  ASSERT_NE(owner, (Bytes{0, 0}));
  EXPECT_EQ(apptest::Ask(editor.get(), kStructAddTableWithFields, definitions).code(), 0);
  EXPECT_EQ(tables(), (Bytes{0, 3}));
  EXPECT_EQ(apptest::Ask(adder.get(), kStructLockOwner, directory).data, owner);
  for (auto* session : {editor.get(), adder.get()}) EXPECT_TRUE(session->Close());
  EXPECT_TRUE(harness.StopWithInterrupt());
}

}  // namespace
