// The crash matrix of indexed records: a child process saves, rewrites and
// deletes records of a table with a unique index (Id) and one that is not
// (Name), validates transactions that rewrite keys, builds an index of a
// third field (Price) and switches the log with its rename, acknowledging
// every few steps and checkpointing now and then; it is ended at its n-th
// file write, for every n. The parent then opens the file as the opening
// does (journal recovery first) and checks that it holds exactly the records
// after some step L at or after the last acknowledged one, that no two
// records share space, that every index equals the index rebuilt from the
// records, and that the logs, replayed into the file as it was before the
// first step, bring back at least step L.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/cache/CrashChildSupport.h"
#include "engine/data/cache/JournalRecovery.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileSelection.h"
#include "engine/data/txn/LogReplay.h"
#include "engine/data/txn/TransactionTestSupport.h"
#include "engine/index/btree/BTree.h"
#include "engine/index/btree/FieldIndexes.h"
#include "engine/index/btree/IndexAccess.h"
#include "engine/index/btree/IndexKey.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/btree/IndexUpkeep.h"
#include "engine/index/btree/ResetForTests.h"
#include "engine/index/jobs/IndexJobs.h"
#include "engine/structure/DataFileTables.h"
#include "engine/structure/Reindexing.h"
#include "platform/TestTempFolder.h"

using namespace txntest;

namespace {

constexpr int kSteps = 18;
constexpr int kAckEvery = 3;
constexpr int kFlushEvery = 8;
constexpr int kBuildStep = 11;      // the Price index is built here
constexpr int kLogSwitchStep = 17;  // a new log takes over, the old one kept
constexpr SInt16 kName = 1, kId = 2, kPrice = 3;
const char kNextLog[] = "Base 1.Q7L";

enum Op : SInt32 { kSaveNew = 1, kRewrite = 2, kDelete = 3, kOther = 4 };
enum Kind : SInt32 { kDone = 1, kAcked = 2, kTotalWrites = 3, kPlanned = 4 };
struct Message {
  SInt32 kind;
  SInt32 step;
  SInt32 op;
  SInt32 record;  // -1: a new record whose number is not known yet
  SInt32 id;
};

// The other fields follow from the Id, so a record is whole when they agree.
std::string NameOf(SInt32 id) {
  static const char* const names[] = {"ann", "bob", "cy", "dee"};
  return names[id % 4];
}
double PriceOf(SInt32 id) { return (id % 7) * 1.5; }
bool IsTransactionStep(int s) { return s % 6 == 0; }

std::vector<TransactionRenumbering> gFinal;
void KeepFinal(const std::vector<TransactionRenumbering>& map) { gFinal = map; }

// What the parent reads of the table: record number to Id.
using Records = std::map<SInt32, SInt32>;

class IndexCrashMatrixTest : public TransactionTest,
                             public ::testing::WithParamInterface<CrashMode> {
 protected:
  void SetUp() override {
    TransactionTest::SetUp();
    ForgetIndexes();
    ClearIndexJobs();
    ASSERT_EQ(AddIndexHeader(people_, {kName}, kFieldAlpha, false, &names_), noErr);
    ASSERT_EQ(AddIndexHeader(people_, {kId}, kFieldLongint, true, &ids_), noErr);
    InstallIndexUpkeep();
    IndexTransactionHooks().transactionActive = TransactionRecordsArePrivate;
    TransactionLayerHooks().applyIndexes = ApplyTransactionIndexOverlaysOfMap;
    TransactionLayerHooks().discarded = [](SInt16 process) {
      DropTransactionIndexOverlays(process);
    };
    TransactionLayerHooks().validated = KeepFinal;
    ASSERT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
    ASSERT_EQ(ShutLogFile(), noErr);
    CloseAll();
    base_ = FileBytes("Base.Q7D");
    baseLog_ = FileBytes("Base.Q7L");
    // A killed process is modelled, or a power cut the platform simulates:
    // memory-backed files keep the many syncs quick either way.
    char shm[] = "/dev/shm/q7index.XXXXXX";
    if (mkdtemp(shm)) {
      platform::test::RemoveTempFolder(dir_);
      dir_ = shm;
    }
  }
  void TearDown() override {
    CommitEngineStep();  // no step may outlive the pool its blocks live in
    ClearIndexJobs();
    IndexJobHooks() = IndexJobServices{};
    StructureIndexServices() = IndexServices{};
    ForgetIndexes();
    engine_btree::ResetForTests();
    TransactionLayerHooks() = TransactionHooks{};
    TransactionTest::TearDown();
  }

  TableStructure& Fields() { return *OpenTableStructures().Structure(people_); }

  // The table's fields as the structure describes them before the first
  // step: Name and Id indexed, Price not.
  void ResetFieldIndexes() {
    for (auto [field, index] :
         {std::pair<SInt16, SInt32>{kName, names_}, {kId, ids_}, {kPrice, -1}}) {
      FieldDescriptor d = Fields().Field(field);
      d.SetFlags(UInt8(index > 0 ? kFieldIndexed : 0));
      d.SetIndexNumber(SInt16(index));
    }
  }
  void CloseAll() {
    CommitEngineStep();
    ClearIndexJobs();
    ForgetIndexes();
    CloseTables();
    EXPECT_EQ(CloseDataSegments(), noErr);
  }

  void SetPerson(SInt32 id) {
    TableState* s = State();
    FieldValue v;
    v.longValue = id;
    EXPECT_EQ(SetRecordFieldValue(S(), *s->record, kId, v), noErr);
    const std::string name = NameOf(id);
    v.alpha[0] = UInt8(name.size());
    std::memcpy(v.alpha + 1, name.data(), name.size());
    EXPECT_EQ(SetRecordFieldValue(S(), *s->record, kName, v), noErr);
    v.real = PriceOf(id);
    EXPECT_EQ(SetRecordFieldValue(S(), *s->record, kPrice, v), noErr);
    s->modified = 1;
  }
  [[nodiscard]] OSErr SaveNewPerson(SInt32 id, SInt32* record) {
    if (OSErr err = GotoRecord(kNewCurrentRecord, people_)) return err;
    SetPerson(id);
    OSErr err = SaveNewRecord(people_);
    *record = State()->currentRecord;
    UnloadCurrentRecord(people_);
    return err;
  }
  [[nodiscard]] OSErr RewritePerson(SInt32 record, SInt32 id) {
    if (OSErr err = GotoRecord(record, people_)) return err;
    SetPerson(id);
    OSErr err = SaveExistingRecord(people_);
    UnloadCurrentRecord(people_);
    return err;
  }
  // A deletion takes the record's keys out in the step that deletes it
  // (inside a transaction its overlay does).
  [[nodiscard]] OSErr DeletePerson(SInt32 record) {
    if (InTransaction()) return DeleteStoredRecord(people_, record);
    EngineStep step;
    if (OSErr err = GotoRecord(record, people_)) return err;
    if (OSErr err = RemoveRecordFromIndexes(S(), *State()->record, ~record)) return err;
    UnloadCurrentRecord(people_);
    return DeleteStoredRecord(people_, record);
  }

  static SInt32 VictimOf(int s, const Records& live, SInt32 skip = -1) {
    std::vector<SInt32> numbers;
    for (const auto& [n, id] : live)
      if (n != skip) numbers.push_back(n);
    return numbers[std::size_t((s * 7) % int(numbers.size()))];
  }

  static void Send(int fd, const Message& m) { SendToParent(fd, m); }

  // One step of the workload; answers false when the engine refused it.
  bool RunStep(int fd, int s, Records& live) {
    const SInt32 id = 1000 + s * 10;
    std::vector<Message> planned, done;
    if (s == kBuildStep) {
      FieldDescriptor d = Fields().Field(kPrice);
      d.SetFlags(UInt8(d.Flags() | kFieldIndexed | kFieldIndexMissing));
      QueueIndexBuild(people_, {kPrice}, 0, 50, false);
      return RunIndexJobs() == noErr;
    }
    if (s == kLogSwitchStep) return StartNewLogFile(kNextLog) == noErr;
    if (IsTransactionStep(s) && live.size() > 2) {
      if (StartTransaction() != noErr) return false;
      // Keys rewritten in both indexes, two new records, one deletion.
      const SInt32 changed = VictimOf(s, live);
      const SInt32 deleted = VictimOf(s + 1, live, changed);
      planned = {{kPlanned, s, kRewrite, changed, id},
                 {kPlanned, s, kDelete, deleted, 0},
                 {kPlanned, s, kSaveNew, -1, id + 1},
                 {kPlanned, s, kSaveNew, -1, id + 2}};
      for (const Message& m : planned) Send(fd, m);
      std::map<SInt32, SInt32> made;  // transaction number to Id
      if (RewritePerson(changed, id) != noErr) return false;
      for (SInt32 k : {id + 1, id + 2}) {
        SInt32 number = -1;
        if (SaveNewPerson(k, &number) != noErr) return false;
        made[number] = k;
      }
      if (DeletePerson(deleted) != noErr) return false;
      gFinal.clear();
      if (ValidateTransaction() != noErr) return false;
      done = {{kDone, s, kRewrite, changed, id}, {kDone, s, kDelete, deleted, 0}};
      for (const TransactionRenumbering& m : gFinal)
        done.push_back({kDone, s, kSaveNew, m.finalNumber, made[m.transactionNumber]});
    } else if (live.size() > 1 && s % 6 == 3) {
      const SInt32 record = VictimOf(s, live);
      Send(fd, {kPlanned, s, kRewrite, record, id});
      if (RewritePerson(record, id) != noErr) return false;
      done = {{kDone, s, kRewrite, record, id}};
    } else if (live.size() > 1 && s % 6 == 5) {
      const SInt32 record = VictimOf(s, live);
      Send(fd, {kPlanned, s, kDelete, record, 0});
      if (DeletePerson(record) != noErr) return false;
      done = {{kDone, s, kDelete, record, 0}};
    } else {
      Send(fd, {kPlanned, s, kSaveNew, -1, id});
      SInt32 record = -1;
      if (SaveNewPerson(id, &record) != noErr) return false;
      done = {{kDone, s, kSaveNew, record, id}};
    }
    for (const Message& m : done) {
      if (m.op == kDelete)
        live.erase(m.record);
      else
        live[m.record] = m.id;
      Send(fd, m);
    }
    return true;
  }

  // The crash points start with the opening: the journal it creates must
  // survive a power loss as much as what is written into it.
  [[noreturn]] void RunChild(int fd, SInt32 crashAfterWrites) {
    platform::sim::ResetFileHooks();
    EndChildAfterWrites(crashAfterWrites, mode_);
    if (AttachDataFile(Ref("Base.Q7D"), false) != noErr) _exit(4);
    OpenRecordLayer();
    if (OpenCacheJournal(Ref("Base.Q7D")) != noErr) _exit(5);
    if (OpenNamedLogFile(Ref("Base.Q7L")) != noErr) _exit(6);
    Records live;
    for (int s = 1; s <= kSteps; ++s) {
      if (!RunStep(fd, s, live)) _exit(10 + s);
      if (s % kAckEvery == 0) {
        if (WaitForDurableCommit(RunningProcessLastCommit()) != noErr) _exit(7);
        Send(fd, {kAcked, s, 0, 0, 0});
      }
      if (s % kFlushEvery == 0 && FlushCache() != noErr) _exit(8);
    }
    if (ShutLogFile() != noErr) _exit(9);
    if (CheckpointAndCloseDataFile() != noErr) _exit(10);
    Send(fd, {kTotalWrites, 0, 0, 0, SInt32(platform::sim::FileWriteCalls())});
    _exit(0);
  }

  struct Outcome {
    std::vector<Message> done, planned;
    int lastAck = 0;
    SInt32 totalWrites = -1;
    bool exitedNormally = false;
  };

  void PutFile(const std::string& name, const std::vector<UInt8>& bytes) {
    IgnoreError(FSDeleteObject(Ref(name)), "the file may well not be there");
    EXPECT_EQ(FSCreateFile(Ref(name), 'Q706', 'dat5'), noErr);
    PutFileBytes(name, bytes);
  }
  // The files as they were before the first step, with no journal beside.
  void PutBaseFiles() {
    for (const char* name : {"Base.Q7W", kNextLog})
      IgnoreError(FSDeleteObject(Ref(name)), "the file may well not be there");
    PutFile("Base.Q7D", base_);
    PutFile("Base.Q7L", baseLog_);
  }

  Outcome RunCase(SInt32 crashAfterWrites) {
    PutBaseFiles();
    ResetFieldIndexes();
    const ChildRun<Message> run =
        RunCrashChild<Message>([&](int fd) { RunChild(fd, crashAfterWrites); });
    Outcome out;
    for (const Message& m : run.messages) {
      if (m.kind == kDone) out.done.push_back(m);
      if (m.kind == kPlanned) out.planned.push_back(m);
      if (m.kind == kAcked) out.lastAck = m.step;
      if (m.kind == kTotalWrites) out.totalWrites = m.id;
    }
    out.exitedNormally = run.exitedNormally;
    return out;
  }

  static Records Expected(const Outcome& out, int last) {
    Records live;
    for (const Message& m : out.done) {
      if (m.step > last) break;
      if (m.op == kDelete)
        live.erase(m.record);
      else
        live[m.record] = m.id;
    }
    return live;
  }

  // The step whose records `found` holds, from `from` on: a reported step,
  // or the one after the last reported, whole, its new records (known by
  // their Ids) at numbers the child never got to tell. -1 for none.
  static int Match(const Outcome& out, const Records& found, int from) {
    int reported = 0;
    for (const Message& m : out.done) reported = std::max<int>(reported, m.step);
    for (const Message& m : out.planned) reported = std::max<int>(reported, m.step - 1);
    for (int last = reported; last >= from; --last)
      if (Expected(out, last) == found) return last;
    Records known = Expected(out, reported);
    std::multiset<SInt32> newIds;
    for (const Message& m : out.planned) {
      if (m.step != reported + 1) continue;
      if (m.op == kDelete)
        known.erase(m.record);
      else if (m.op == kRewrite)
        known[m.record] = m.id;
      else
        newIds.insert(m.id);
    }
    for (const auto& [n, id] : found) {
      auto k = known.find(n);
      if (k != known.end() && k->second == id) {
        known.erase(k);
      } else if (auto it = newIds.find(id); it != newIds.end()) {
        newIds.erase(it);
      } else {
        return -1;
      }
    }
    return known.empty() && newIds.empty() && reported + 1 >= from ? reported + 1 : -1;
  }

  static std::string Describe(const Records& found) {
    std::string seen;
    for (const auto& [n, id] : found) seen += " " + std::to_string(n) + ":" + std::to_string(id);
    return seen;
  }

  // Every stored record: Id by number, each whole (its Name and Price follow
  // its Id); the space of each in *used.
  Records ReadRecords(std::vector<std::pair<SInt64, SInt64>>* used) {
    Records found;
    for (SInt32 n = 0; n < RecordSlotCount(people_); ++n) {
      RecordSlot slot;
      EXPECT_EQ(GetRecordSlot(people_, n, &slot), noErr);
      if (slot.address <= 0) continue;
      if (used)
        used->emplace_back(OffsetOfAddress(slot.address),
                           OffsetOfAddress(slot.address) + slot.size);
      std::vector<UInt8> image;
      if (ReadStoredRecordImage(people_, n, image) != noErr) {
        ADD_FAILURE() << "record " << n << " cannot be read";
        continue;
      }
      RecordBuffer* b = nullptr;
      if (OSErr err = DecodeRecordImage(S(), image.data(), SInt32(image.size()), &b)) {
        ADD_FAILURE() << "record " << n << " cannot be decoded: " << err << ", " << image.size()
                      << " bytes";
        continue;
      }
      FieldValue v;
      EXPECT_EQ(GetRecordFieldValue(S(), *b, kId, &v), noErr);
      const SInt32 id = v.longValue;
      found[n] = id;
      EXPECT_EQ(GetRecordFieldValue(S(), *b, kName, &v), noErr);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.alpha + 1), v.alpha[0]), NameOf(id))
          << "record " << n << " is half written";
      EXPECT_EQ(GetRecordFieldValue(S(), *b, kPrice, &v), noErr);
      EXPECT_EQ(v.real, PriceOf(id)) << "record " << n << " is half written";
      DisposeRecordBuffer(b);
    }
    return found;
  }

  // The space of every index in the file: its directory, its page-address
  // blocks and its pages (free ones too: they stay the index's).
  static void AddIndexSpace(std::vector<std::pair<SInt64, SInt64>>* used) {
    constexpr SInt32 kBlock = 4096;
    auto add = [&](SInt32 address, SInt32 size) {
      used->emplace_back(OffsetOfAddress(address), OffsetOfAddress(address) + size);
    };
    for (SInt32 i = 1; i <= IndexCount(); ++i) {
      const IndexDescriptor d(i);
      if (d.IsFree() || d.Directory() <= 0) continue;
      std::vector<UInt8> directory(kBlock), pairs(kBlock);
      ASSERT_EQ(ReadDataAt(d.Directory(), directory.data(), kBlock), noErr);
      add(d.Directory(), kBlock);
      const SInt32 handedOut = SInt32(platform::ReadBE32(directory.data() + 2052));
      for (SInt32 b = 0; b < 512 && b * 512 < handedOut; ++b) {
        const SInt32 block = SInt32(platform::ReadBE32(directory.data() + 4 * b));
        if (block <= 0) continue;
        add(block, kBlock);
        ASSERT_EQ(ReadDataAt(block, pairs.data(), kBlock), noErr);
        for (SInt32 k = 0; k < 512 && b * 512 + k < handedOut; ++k) {
          const SInt32 address = SInt32(platform::ReadBE32(pairs.data() + 8 * k));
          const SInt32 size = SInt32(platform::ReadBE32(pairs.data() + 8 * k + 4));
          if (address > 0 && size > 0) add(address, size);
        }
      }
    }
  }

  // The (key, record) pairs of an index, sorted, and those the records give.
  static std::vector<std::pair<std::string, SInt32>> TreeEntries(SInt32 index) {
    std::vector<std::pair<std::string, SInt32>> out;
    BTree* tree = IndexTree(index);
    if (!tree) {
      ADD_FAILURE() << "index " << index << " has no tree";
      return out;
    }
    EXPECT_EQ(tree->Check(), noErr) << "index " << index;
    const SInt16 width = tree->KeyWidth();
    EXPECT_EQ(tree->WalkAscending(nullptr, 0,
                                  [&](const UInt8* k, SInt32 r) {
                                    out.emplace_back(std::string(k, k + width), r);
                                    return true;
                                  }),
              noErr);
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::vector<std::pair<std::string, SInt32>> RecordEntries(const Records& found,
                                                                   SInt16 field) {
    std::vector<std::pair<std::string, SInt32>> out;
    for (const auto& [n, id] : found) {
      const IndexKey key = field == kName ? IndexKey::Alpha(NameOf(id))
                           : field == kId ? IndexKey::Longint(id)
                                          : IndexKey::Real(PriceOf(id));
      out.emplace_back(std::string(key.bytes, key.bytes + key.Width()), n);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // The opening's matching of index headers to fields, then the jobs it
  // queued (an interrupted build is deleted and built again): every index
  // then holds exactly the keys of the records.
  void ExpectIndexesMatchRecords(const Records& found) {
    FieldDescriptor price = Fields().Field(kPrice);
    price.SetFlags(UInt8(kFieldIndexed | kFieldIndexMissing));
    price.SetIndexNumber(-1);
    InstallIndexJobServices();
    RematchIndexes(true, false);
    EXPECT_EQ(RunIndexJobs(), noErr);
    for (SInt16 field : {kName, kId, kPrice}) {
      SCOPED_TRACE("index of field " + std::to_string(field));
      const SInt32 index = GetFieldIndexNumber(S(), field);
      ASSERT_GT(index, 0);
      EXPECT_EQ(IndexDescriptor(index).IsUnique(), field == kId);
      EXPECT_EQ(TreeEntries(index), RecordEntries(found, field));
    }
    IndexJobHooks() = IndexJobServices{};
  }

  // Opens the file as the opening does and checks it; answers the step
  // whose records it holds (-1 when it holds none from lastAck on).
  int Verify(const Outcome& out) {
    EXPECT_EQ(RecoverDataFileJournal(Ref("Base.Q7D")), noErr);
    EXPECT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
    if (!DataFile().open) return -1;
    // A build the crash interrupted leaves its state (3) for the opening,
    // which deletes its header and queues it again.
    if (DataFile().header[kHdrState] == 3) {
      EXPECT_TRUE(IndexUnderConstruction(platform::ReadBE16(DataFile().header + kHdrStateValue)));
    } else {
      EXPECT_EQ(DataFile().header[kHdrState], 0) << "state word left set";
    }
    OpenRecordLayer();
    std::vector<std::pair<SInt64, SInt64>> used;
    const Records found = ReadRecords(&used);
    const int held = Match(out, found, out.lastAck);
    EXPECT_GE(held, out.lastAck) << "the file holds" << Describe(found) << " after " << out.lastAck
                                 << " acknowledged steps";
    EXPECT_EQ(CountTableRecords(people_), SInt32(found.size()));
    // Live records and index pages never share space, and new space never
    // overlaps them.
    AddIndexSpace(&used);
    std::sort(used.begin(), used.end());
    for (std::size_t i = 1; i < used.size(); ++i)
      EXPECT_LE(used[i - 1].second, used[i].first) << "two records or pages share space";
    for (int i = 0; i < 16; ++i) {
      const SInt64 at = OffsetOfAddress(AllocateDataFileSpace(200));
      for (const auto& [from, to] : used)
        EXPECT_TRUE(at + 200 <= from || at >= to) << "space handed out twice";
    }
    CommitEngineStep();
    ExpectIndexesMatchRecords(found);
    EXPECT_EQ(DataFile().header[kHdrState], 0) << "the rebuild clears the state word";
    CloseAll();
    ResetFieldIndexes();
    ExpectLogsHoldEveryStep(out, held);
    return held;
  }

  // The logs replayed in order into the file as it was before the first
  // step bring back every step the data file held, and nothing half done.
  void ExpectLogsHoldEveryStep(const Outcome& out, int held) {
    const std::vector<UInt8> oldLog =
        FSRefExists(Ref("Base.Q7L")) == noErr ? FileBytes("Base.Q7L") : std::vector<UInt8>{};
    const std::vector<UInt8> log =
        FSRefExists(Ref(kNextLog)) == noErr ? FileBytes(kNextLog) : std::vector<UInt8>{};
    IgnoreError(FSDeleteObject(Ref("Base.Q7W")), "the journal was replayed already");
    PutFile("Base.Q7D", base_);
    ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
    OpenRecordLayer();
    // Copies: integration appends the cancellations of transactions a log
    // leaves open.
    for (const auto* bytes : {&oldLog, &log}) {
      if (bytes->empty()) continue;
      PutFile("Replay.Q7L", *bytes);
      EXPECT_EQ(IntegrateLogFile(Ref("Replay.Q7L")), noErr);
    }
    SCOPED_TRACE("the logs replayed");
    const Records replayed = ReadRecords(nullptr);
    EXPECT_GE(Match(out, replayed, std::max(held, 0)), held)
        << "the logs bring back" << Describe(replayed) << ", the data file held step " << held;
    CloseAll();
    IgnoreError(FSDeleteObject(Ref("Replay.Q7L")), "a copy");
  }

  SInt32 names_ = 0, ids_ = 0;
  std::vector<UInt8> base_, baseLog_;
  CrashMode mode_ = CrashMode::kProcessDeath;
};

TEST_P(IndexCrashMatrixTest, EveryCrashPointKeepsRecordsIndexesAndLogInStep) {
  mode_ = GetParam();
  const Outcome full = RunCase(0);
  ASSERT_TRUE(full.exitedNormally);
  ASSERT_GT(full.totalWrites, 10);
  EXPECT_EQ(Verify(full), kSteps);
  if (HasFailure()) return;
  const int distinct = CrashAtEveryWrite("of indexed records", mode_, full.totalWrites,
                                         [&](SInt32 n) { return Verify(RunCase(n)); });
  if (HasFailure()) return;
  // Every point run: the crashes fell between many different steps.
  if (CrashMatrixRunsEveryPoint()) {
    EXPECT_GT(distinct, 5);
  }
}

INSTANTIATE_TEST_SUITE_P(BothModes, IndexCrashMatrixTest, ::testing::ValuesIn(kCrashModes),
                         [](const auto& info) { return CrashModeName(info.param); });

}  // namespace
