// One job runs at a time, program-wide. A running build polls its stop flag
// between records (a deletion of its index or a cancellation of its path
// raises it) and, when stopped, takes back everything it made.
#include "engine/index/jobs/IndexJobs.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <set>
#include <string>

#include "engine/data/DataFile.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/jobs/IndexEntrySorter.h"
#include "engine/structure/DataFileTables.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/Reindexing.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "shell/ProcessControl.h"

namespace {

// A build that stopped as a crash would stop it (tests only).
constexpr OSErr kBuildInterrupted = 1;

std::deque<IndexJob> gQueue;
IndexJob gRunning;
bool gHasRunning = false;
bool gStopRunning = false;
SInt32 gInterruptAfter = 0;
SInt16 gBackgroundNumber = 0;
UInt8 gBackgroundWait = 0;

// The structure holding the last field of a path, and that field's number.
bool ResolvePath(SInt16 table, const std::vector<SInt16>& path, TableStructure** owner,
                 SInt16* field) {
  if (path.empty() || SInt32(path.size()) > kMaxIndexJobPathFields) return false;
  TableStructure* s = OpenTableStructures().Structure(table);
  for (size_t i = 0; s && i + 1 < path.size(); ++i) {
    if (path[i] < 1 || path[i] > s->FieldCount() || !s->Field(path[i]).IsSubtable()) return false;
    s = s->Subtable(path[i]);
  }
  if (!s || path.back() < 1 || path.back() > s->FieldCount()) return false;
  *owner = s;
  *field = path.back();
  return true;
}

// Adds the keys a record holds along the path (one per subrecord below a
// subtable field) to the sorter.
[[nodiscard]] OSErr CollectKeys(const RecordBuffer& b, const std::vector<SInt16>& path, size_t step,
                                SInt32 record, IndexEntrySorter& sorter) {
  if (!b.layout || step >= path.size()) return noErr;
  const SInt16 f = path[step];
  if (f < 1 || size_t(f) > b.layout->fields.size()) return noErr;
  if (step + 1 < path.size()) {
    if (size_t(f) > b.subrecords.size()) return noErr;
    for (const RecordBuffer* s = b.subrecords[size_t(f - 1)].first; s; s = s->NextSubrecord())
      if (OSErr err = CollectKeys(*s, path, step + 1, record, sorter)) return err;
    return noErr;
  }
  const FieldSlot& slot = b.layout->fields[size_t(f - 1)];
  if (slot.inTail || size_t(slot.offset) + size_t(slot.size) > b.fixed.size()) return noErr;
  const IndexKey key = IndexKey::FromFieldBytes(slot.type, b.fixed.data() + slot.offset, slot.size);
  return sorter.Add(key.bytes, record);
}

SInt32 TableSlots(SInt16 table) {
  if (table < 1 || DataFile().tableHeaders.size() <
                       size_t(kTableHeaderHeadSize) + size_t(table) * kTableHeaderEntrySize)
    return 0;
  return SInt32(platform::ReadBE32(DataFile().tableHeaders.data() + kTableHeaderHeadSize +
                                   (table - 1) * kTableHeaderEntrySize + kTblRecordSlots));
}

FSRef DataFileFolder() {
  FSRef folder{};
  if (!OpenDataFileFolder(&folder)) folder = FSRef{};
  return folder;
}

// The sorted pairs of a unique build, refusing the first key equal to the
// one before it (equal in the database's collation, as the tree compares).
class UniqueKeySource : public IndexEntrySource {
 public:
  UniqueKeySource(IndexEntrySource& inner, UInt8 type)
      : inner_(inner), type_(type), width_(IndexKeyWidth(type)) {}
  OSErr Next(UInt8* key, SInt32* record, bool* more) override {
    if (OSErr err = inner_.Next(key, record, more)) return err;
    if (!*more) return noErr;
    if (!previous_.empty() && CompareIndexKeys(type_, previous_.data(), key) == 0) {
      duplicate_ = true;
      return kErrDuplicateKey;
    }
    previous_.assign(key, key + width_);
    return noErr;
  }
  bool FoundDuplicate() const { return duplicate_; }

 private:
  IndexEntrySource& inner_;
  UInt8 type_;
  SInt16 width_;
  std::vector<UInt8> previous_;
  bool duplicate_ = false;
};

// A unique build met equal keys: the index stays attached to its field but
// empty and refused, so nothing uses it and the opening does not queue it
// again; the caller gets -9998.
[[nodiscard]] OSErr RefuseBuild(const IndexJob& job, SInt32 index, FieldDescriptor* field) {
  OSErr err = RefuseIndex(index);
  field->SetIndexNumber(SInt16(index));
  field->SetFlags(UInt8((field->Flags() | kFieldIndexed) & ~kFieldIndexMissing));
  CommitEngineStep();
  if (OSErr e = SetDataFileState(0, -1); !err) err = e;
  std::string path;
  for (SInt16 f : job.path) {
    if (!path.empty()) path.push_back('.');
    path.append(std::to_string(f));
  }
  platform::Log(platform::LogLevel::kWarning, "the unique index of table " +
                                                  std::to_string(job.table) + " field " + path +
                                                  " was not built: its records hold equal keys");
  return err ? err : OSErr(kErrDuplicateKey);
}

// Takes back a build that stopped: its pages, its header, the field's link.
void UndoBuild(SInt32 index, FieldDescriptor* field) {
  if (field && field->IndexNumber() == index) field->SetIndexNumber(-1);
  IgnoreError(DeleteIndexStorage(index),
              "undoing a build that failed: its failure is what the caller hears");
  IgnoreError(SetDataFileState(0, -1),
              "undoing a build that failed: its failure is what the caller hears");
}

[[nodiscard]] OSErr RunBuild(IndexJob& job) {
  const TableTriggerSuspension noTriggers;
  TableStructure* owner = nullptr;
  SInt16 fieldNumber = 0;
  if (!ResolvePath(job.table, job.path, &owner, &fieldNumber)) return kErrFieldWithoutIndex;
  FieldDescriptor field = owner->Field(fieldNumber);
  if (field.IsSubtable() || !IsIndexKeyType(field.Type())) return kErrFieldWithoutIndex;
  if (field.IndexNumber() > 0 && !field.IsIndexMissing() &&
      IndexDescriptor(field.IndexNumber()).Exists() &&
      !IndexDescriptor(field.IndexNumber()).IsFree()) {
    if (!IndexDescriptor(field.IndexNumber()).IsRefused()) return noErr;  // built meanwhile
    // A refused index is built again from scratch (its keys may differ now).
    const SInt32 refused = field.IndexNumber();
    TakeIndexMark(refused);
    field.SetIndexNumber(-1);
    field.SetFlags(UInt8(field.Flags() | kFieldIndexMissing));
    const OSErr err = DeleteIndexStorage(refused);
    ReleaseIndexMark(refused);
    if (err) return err;
  }
  const TableStructure* tableStructure = OpenTableStructures().Structure(job.table);
  if (!tableStructure) return kErrTableOutOfRange;

  SInt32 index = 0;
  // The header goes out under construction: a growing header table is
  // written before the step that marks the build commits.
  if (OSErr err = AddIndexHeader(job.table, job.path, field.Type(), job.unique, &index, true))
    return err;
  job.index = index;
  gRunning.index = index;
  TakeIndexMark(index);
  SetIndexUnderConstruction(index, true);
  // Saves from now on wait for this build and then add their change.
  field.SetFlags(UInt8(field.Flags() | kFieldIndexed | kFieldIndexMissing));
  field.SetIndexNumber(SInt16(index));
  CommitEngineStep();
  // The state word goes straight to the file: the header it names must be
  // durable first, or a crash leaves the word naming an index that is not
  // there.
  OSErr durable = WaitForDurableCommit(LastCommittedSequence());
  if (durable != noErr || (durable = SetDataFileState(3, SInt16(index))) != noErr) {
    const OSErr err = durable;
    UndoBuild(index, &field);
    ReleaseIndexMark(index);
    return err;
  }

  const SInt32 slots = TableSlots(job.table);
  IndexEntrySorter sorter(field.Type(), IndexJobHooks().sortBudget, DataFileFolder(),
                          ".IndexBuild." + std::to_string(index));
  RecordBuffer* buffer = nullptr;
  OSErr err = noErr;
  SInt32 read = 0;
  for (SInt32 r = 0; r < slots && !err; ++r) {
    RecordSlot slot;
    if (GetRecordSlot(job.table, r, &slot) != noErr || slot.address <= 0) continue;
    if ((err = ReadRecordIntoBuffer(*tableStructure, &buffer, r, job.table, false, false))) break;
    err = CollectKeys(*buffer, job.path, 0, r, sorter);
    ++read;
    if (gInterruptAfter > 0 && read >= gInterruptAfter) {
      gInterruptAfter = 0;
      DisposeRecordBuffer(buffer);
      ReleaseIndexMark(index);
      return kBuildInterrupted;
    }
    if ((r & 255) == 255) {
      if (IndexJobHooks().progress) IndexJobHooks().progress(r + 1, slots);
      EngineYield();
      if (auto asked = IndexJobHooks().endRequested; asked && asked()) gStopRunning = true;
      if (gStopRunning) break;
    }
  }
  DisposeRecordBuffer(buffer);
  ClearEngineError();
  BTree* tree = nullptr;
  if (!err && !gStopRunning) err = sorter.Finish();
  if (!err && !gStopRunning && !(tree = IndexTree(index, &err)))
    err = err ? err : OSErr(kErrNoUsableIndex);
  std::optional<UniqueKeySource> unique;
  if (job.unique) unique.emplace(sorter.Source(), field.Type());
  if (!err && !gStopRunning)
    err = tree->Build(sorter.Count(), unique ? *unique : sorter.Source(), job.fill);
  if (unique && unique->FoundDuplicate() && !gStopRunning) {
    err = RefuseBuild(job, index, &field);
    ReleaseIndexMark(index);
    if (IndexJobHooks().structureChanged) IndexJobHooks().structureChanged(job.table);
    return err;
  }
  if (err || gStopRunning) {
    UndoBuild(index, &field);
    ReleaseIndexMark(index);
    return gStopRunning ? OSErr(noErr) : err;
  }
  SyncIndexHeader(index);
  SetIndexUnderConstruction(index, false);
  field.SetFlags(UInt8((field.Flags() | kFieldIndexed) & ~kFieldIndexMissing));
  CommitEngineStep();
  err = SetDataFileState(0, -1);
  ReleaseIndexMark(index);
  // An operator sees the indexes an opening queued come back.
  if (!err)
    platform::Logf(platform::LogLevel::kInfo, "the index of %s was built (%d record(s))",
                   platform::LogTextFromStructure('[' + OpenTableStructures().Name(job.table) +
                                                  "]" + field.Name())
                       .c_str(),
                   int(read));
  if (IndexJobHooks().progress) IndexJobHooks().progress(slots, slots);
  if (IndexJobHooks().structureChanged) IndexJobHooks().structureChanged(job.table);
  return err;
}

[[nodiscard]] OSErr RunDeletion(const IndexJob& job) {
  IndexDescriptor d(job.index);
  if (!d.Exists() || d.IsFree() || d.Kind() == kIndexKindWithoutField) return noErr;
  TakeIndexMark(job.index);
  // A field still linked to it is detached and marked missing.
  TableStructure* owner = nullptr;
  SInt16 field = 0;
  const SInt16 table = SInt16(std::abs(d.Table()));
  if (ResolvePath(table, d.Path(), &owner, &field)) {
    FieldDescriptor f = owner->Field(field);
    if (f.IndexNumber() == job.index) {
      f.SetIndexNumber(-1);
      if (f.IsIndexed()) f.SetFlags(UInt8(f.Flags() | kFieldIndexMissing));
    }
  }
  OSErr err = SetDataFileState(3, SInt16(job.index));
  if (!err) err = DeleteIndexStorage(job.index);
  if (!err) err = SetDataFileState(0, -1);
  ReleaseIndexMark(job.index);
  if (IndexJobHooks().structureChanged) IndexJobHooks().structureChanged(table);
  return err;
}

void Queue(const IndexJob& job) {
  if (gHasRunning && gRunning.SameWork(job)) return;
  for (const IndexJob& q : gQueue)
    if (q.SameWork(job)) return;
  gQueue.push_back(job);
  if (IndexJobHooks().startBackgroundProcess && gBackgroundNumber == 0)
    IndexJobHooks().startBackgroundProcess();
}

}  // namespace

std::array<UInt8, kIndexJobPathSize> IndexJob::PathBytes() const {
  std::array<UInt8, kIndexJobPathSize> b{};
  b[0] = kind;
  b[1] = option;
  platform::WriteBE16(&b[2], UInt16(table));
  for (size_t i = 0; i < path.size() && SInt32(i) < kMaxIndexJobPathFields; ++i)
    platform::WriteBE16(&b[4 + 2 * i], UInt16(path[i]));
  return b;
}

IndexJob IndexJob::FromPathBytes(const UInt8* b) {
  IndexJob job;
  job.kind = b[0];
  job.option = b[1];
  job.table = SInt16(platform::ReadBE16(b + 2));
  for (SInt32 i = 0; i < kMaxIndexJobPathFields; ++i) {
    const SInt16 f = SInt16(platform::ReadBE16(b + 4 + 2 * i));
    if (f == 0) break;
    job.path.push_back(f);
  }
  return job;
}

bool IndexJob::SameWork(const IndexJob& o) const {
  if (kind != o.kind) return false;
  if (kind == kIndexJobDelete) return index == o.index;
  return table == o.table && path == o.path;
}

IndexJobServices& IndexJobHooks() {
  static IndexJobServices services;
  return services;
}

void QueueIndexBuild(SInt16 table, const std::vector<SInt16>& path, UInt8 option, SInt16 fill,
                     bool unique) {
  IndexJob job;
  job.kind = kIndexJobBuild;
  job.option = option;
  job.table = table;
  job.path = path;
  job.fill = fill;
  job.unique = unique;
  Queue(job);
}

void QueueFieldIndexBuild(const TableStructure& structure, SInt16 field, SInt16 fill, bool unique) {
  QueueIndexBuild(structure.TableNumber(), {field}, 0, fill, unique);
}

void QueueIndexDeletion(SInt32 index) {
  if (index == -1 || index == 0) return;
  if (gHasRunning && gRunning.kind == kIndexJobBuild && gRunning.index == index)
    gStopRunning = true;
  IndexJob job;
  job.kind = kIndexJobDelete;
  job.index = index;
  Queue(job);
}

void CancelIndexBuild(const UInt8 path[kIndexJobPathSize]) {
  IndexJob target = IndexJob::FromPathBytes(path);
  target.kind = kIndexJobBuild;
  if (gHasRunning && gRunning.SameWork(target)) gStopRunning = true;
  gQueue.erase(std::remove_if(gQueue.begin(), gQueue.end(),
                              [&](const IndexJob& j) { return j.SameWork(target); }),
               gQueue.end());
}

void CancelFieldIndexBuild(const TableStructure& structure, SInt16 field) {
  IndexJob job;
  job.table = structure.TableNumber();
  job.path = {field};
  CancelIndexBuild(job.PathBytes().data());
}

SInt32 QueuedIndexJobCount() { return SInt32(gQueue.size()); }
std::vector<IndexJob> QueuedIndexJobs() { return {gQueue.begin(), gQueue.end()}; }
const IndexJob* RunningIndexJob() { return gHasRunning ? &gRunning : nullptr; }
SInt16& BackgroundIndexProcessNumber() { return gBackgroundNumber; }
UInt8& BackgroundIndexWaitFlag() { return gBackgroundWait; }

OSErr RunIndexJobs() {
  OSErr first = noErr;
  const auto asked = IndexJobHooks().endRequested;
  while (!gQueue.empty() && !gHasRunning && !(asked && asked())) {
    // While a backup holds the database (or the quit holds the flushes)
    // no build starts: the copy of the data file stays as the checkpoint
    // left it until the hold ends.
    if (FlushState().held) {
      EngineDelayTicks(1);
      continue;
    }
    gRunning = gQueue.front();
    gQueue.pop_front();
    gHasRunning = true;
    gStopRunning = false;
    const OSErr err = gRunning.kind == kIndexJobBuild ? RunBuild(gRunning) : RunDeletion(gRunning);
    gHasRunning = false;
    gStopRunning = false;
    if (err == kBuildInterrupted) return err;
    if (err && !first) first = err;
    EngineYield();
  }
  return first;
}

void WaitForIndexQueue() {
  const IndexJobServices& hooks = IndexJobHooks();
  if (hooks.startBackgroundProcess == nullptr) return;
  while (!gQueue.empty() || gHasRunning) {
    if (hooks.endRequested != nullptr && hooks.endRequested()) return;
    if (gBackgroundNumber != 0)
      shell::ResumeProcess(gBackgroundNumber);
    else
      hooks.startBackgroundProcess();
    shell::YieldProcess();
  }
}

void BackgroundIndexProcess() {
  // The indexer says its own number before its first job, and takes it back
  // as it returns (or is unwound), so the number is never that of a process
  // that has ended: a starter storing what its start call returned would
  // store it after an indexer that ran its jobs to the end without yielding
  // had already gone, and no later job would start another one.
  const SInt16 self = EngineProcessNumber();
  if (gBackgroundNumber != 0 && gBackgroundNumber != self) return;  // another one runs them
  gBackgroundNumber = self;
  struct Registration {
    SInt16 self;
    ~Registration() {
      if (gBackgroundNumber != self) return;
      gBackgroundNumber = 0;
      gBackgroundWait = 0;
    }
  } registration{self};
  IgnoreError(RunIndexJobs(), "the background process has no caller to tell");
}

void InstallIndexJobServices() {
  IndexServices& s = StructureIndexServices();
  s.queueIndexDeletion = [](SInt32 index) { QueueIndexDeletion(index); };
  // A build interrupted earlier keeps its header until the deletion queued
  // beside it runs: a unique index is built unique again.
  s.queueIndexBuild = [](SInt16 table, const std::vector<SInt16>& path) {
    const SInt32 earlier = FindIndexHeader(table, path);
    QueueIndexBuild(table, path, 0, 50, earlier > 0 && IndexDescriptor(earlier).IsUnique());
  };
}

void ClearIndexJobs() {
  gQueue.clear();
  if (gHasRunning) gStopRunning = true;
}

OSErr BuildFieldIndex(SInt16 table, const std::vector<SInt16>& path, SInt16 fill, bool unique,
                      SInt32* index) {
  *index = 0;
  if (gHasRunning) return kErrNoUsableIndex;
  IndexJob job;
  job.table = table;
  job.path = path;
  job.fill = fill;
  job.unique = unique;
  gRunning = job;
  gHasRunning = true;
  gStopRunning = false;
  OSErr err = RunBuild(gRunning);
  *index = gRunning.index;
  gHasRunning = false;
  return err;
}

namespace {

// The damage check of an index: true when sound (a damaged one is marked).
bool IndexIsSound(SInt32 index) {
  const IndexDescriptor d(index);
  if (!d.Exists() || d.IsRefused()) return false;
  return CheckIndex(index) == noErr;
}

}  // namespace

UInt8 CheckFieldIndex(SInt16 table, SInt16 field) {
  TableStructure* s = OpenTableStructures().Structure(table);
  if (!s || field < 1 || field > s->FieldCount()) return 0;
  const FieldDescriptor d = s->Field(field);
  if (!d.IsIndexed() || d.IsIndexMissing() || d.IndexNumber() <= 0) return 0;
  return IndexIsSound(SInt32(d.IndexNumber())) ? 1 : 0;
}

OSErr RebuildFieldIndex(SInt16 table, SInt16 field) {
  TableStructure* s = OpenTableStructures().Structure(table);
  if (!s) return kErrTableOutOfRange;
  if (field < 1 || field > s->FieldCount()) return kErrFieldOutOfRange;
  FieldDescriptor d = s->Field(field);
  if (!d.IsIndexed() || !IsIndexKeyType(d.Type())) return kErrFieldWithoutIndex;
  bool unique = false;
  if (d.IndexNumber() > 0) {
    const SInt32 old = d.IndexNumber();
    unique = IndexDescriptor(old).IsUnique();
    IndexJob del;
    del.kind = kIndexJobDelete;
    del.index = old;
    if (OSErr err = RunDeletion(del)) return err;
  }
  SInt32 index = 0;
  return BuildFieldIndex(table, {field}, 50, unique, &index);
}

void InterruptIndexBuildsAfter(SInt32 records) { gInterruptAfter = records; }
