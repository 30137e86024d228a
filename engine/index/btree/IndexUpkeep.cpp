// A save's keys are gathered as sets of (index, key) for the old and the new
// version of the record, subrecords included (a subtable field's index holds
// the parent record's number); only the difference reaches the trees, so an
// unchanged key costs no page change, and a key that changed only in case
// is stored again as typed.
#include "engine/index/btree/IndexUpkeep.h"

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/index/btree/IndexAccess.h"
#include "engine/index/btree/IndexChangeUndo.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"

namespace {

using KeyEntry = std::pair<SInt32, std::vector<UInt8>>;  // (index, key bytes)

void Collect(const TableStructure& structure, const RecordBuffer& buffer, std::set<KeyEntry>* out,
             SInt32 depth = 0) {
  if (depth > kMaxSubtableDepth || !buffer.layout) return;
  const SInt16 n = std::min<SInt16>(structure.FieldCount(), SInt16(buffer.layout->fields.size()));
  for (SInt16 f = 1; f <= n; ++f) {
    FieldDescriptor d = structure.Field(f);
    if (d.IsSubtable()) {
      const TableStructure* sub = structure.Subtable(f);
      if (!sub || size_t(f) > buffer.subrecords.size()) continue;
      for (const RecordBuffer* s = buffer.subrecords[size_t(f - 1)].first; s;
           s = s->NextSubrecord())
        Collect(*sub, *s, out, depth + 1);
      continue;
    }
    if (!d.IsIndexed() || d.IndexNumber() <= 0) continue;
    const SInt32 index = d.IndexNumber();
    // A missing index takes no keys, unless it is being built: the save
    // then waits for the build's mark and adds its change to the result.
    if (d.IsIndexMissing() && !IndexUnderConstruction(index)) continue;
    IndexDescriptor id(index);
    if (!id.Exists() || id.IsRefused() || id.Kind() != d.Type() || !IsIndexKeyType(d.Type()))
      continue;
    const FieldSlot& slot = buffer.layout->fields[size_t(f - 1)];
    if (slot.inTail || size_t(slot.offset) + size_t(slot.size) > buffer.fixed.size()) continue;
    const IndexKey key =
        IndexKey::FromFieldBytes(d.Type(), buffer.fixed.data() + slot.offset, slot.size);
    out->insert({index, std::vector<UInt8>(key.bytes, key.bytes + key.Width())});
  }
}

// The record holding key in the index through the running transaction, -1 none.
[[nodiscard]] OSErr HolderOf(SInt32 index, const UInt8* key, SInt32* record) {
  OSErr err = noErr;
  BTree* tree = IndexTree(index, &err);
  if (!tree) return err;
  const IndexOverlay* overlay =
      InIndexTransaction() ? TransactionIndexOverlay(index, false) : nullptr;
  return overlay ? overlay->FindFirst(*tree, key, record) : tree->FindFirst(key, record);
}

[[nodiscard]] OSErr ApplyDifference(SInt32 record, const std::set<KeyEntry>& before,
                                    const std::set<KeyEntry>& after) {
  std::vector<const KeyEntry*> removed, added;
  for (const KeyEntry& e : before)
    if (!after.count(e)) removed.push_back(&e);
  for (const KeyEntry& e : after)
    if (!before.count(e)) added.push_back(&e);
  if (removed.empty() && added.empty()) return noErr;
  // A build holding the mark of an index decides what that index becomes
  // (built, refused or stopped), so the save waits for it before it checks
  // unique keys or changes anything; no mark is held across that wait.
  // Once no other process holds one of them, nothing below yields, so the
  // check and the changes see one state.
  const SInt16 me = EngineProcessNumber();
  for (bool waited = true; waited;) {
    waited = false;
    for (const auto* list : {&removed, &added})
      for (const KeyEntry* e : *list)
        if (const SInt16 holder = IndexMarkHolder(e->first); holder != 0 && holder != me) {
          TakeIndexMark(e->first);
          ReleaseIndexMark(e->first);
          waited = true;
        }
  }
  // An index that is no longer there or usable after the wait takes no keys.
  auto gone = [](const KeyEntry* e) {
    const IndexDescriptor d(e->first);
    return !d.Exists() || d.IsFree() || d.IsRefused();
  };
  std::erase_if(removed, gone);
  std::erase_if(added, gone);
  // Unique keys first, so a refusal changes nothing.
  for (const KeyEntry* e : added) {
    if (!IndexDescriptor(e->first).IsUnique() || IndexUnderConstruction(e->first)) continue;
    SInt32 holder = -1;
    if (OSErr err = HolderOf(e->first, e->second.data(), &holder)) return err;
    if (holder >= 0 && holder != record) return kErrDuplicateKey;
  }
  const bool inTransaction = InIndexTransaction();
  // The trees change together or not at all: a failure part way (a page the
  // disk or the cache cannot give) takes back the changes made before it.
  IndexChangeUndo undo;
  OSErr result = noErr;
  SInt32 failed = 0;
  auto change = [&](const KeyEntry* e, bool add) {
    if (inTransaction) {
      if (IndexOverlay* o = TransactionIndexOverlay(e->first, true)) {
        if (add)
          o->Add(e->second.data(), record);
        else
          o->Remove(e->second.data(), record);
      }
      return;
    }
    OSErr err = noErr;
    BTree* tree = IndexTree(e->first, &err);
    if (tree) {
      TakeIndexMark(e->first);
      err = add ? tree->Insert(e->second.data(), record) : tree->Remove(e->second.data(), record);
      SyncIndexHeader(e->first);
      ReleaseIndexMark(e->first);
    }
    if (err && !result) {
      result = err;
      failed = e->first;
    }
  };
  for (const KeyEntry* e : removed)
    if (!result) change(e, false);
  for (const KeyEntry* e : added)
    if (!result) change(e, true);
  if (result) {
    undo.Restore();
    // A page found damaged marks its index (after the undo, which puts the
    // header back); any other failure leaves nothing behind.
    if (result == kErrDamagedIndex || result == kErrDamagedIndexPage ||
        result == kErrIndexPageOutOfRange)
      SetIndexDamaged(failed, true);
  }
  return result;
}

const TableStructure* StructureFor(SInt16 table, const RecordBuffer* a, const RecordBuffer* b) {
  if (a && a->structure) return a->structure;
  if (b && b->structure) return b->structure;
  return OpenTableStructures().Structure(table);
}

}  // namespace

OSErr UpdateRecordIndexes(SInt16 table, SInt32 record, const RecordBuffer* oldVersion,
                          const RecordBuffer* buffer) {
  const TableStructure* structure = StructureFor(table, oldVersion, buffer);
  if (!structure) return kErrTableOutOfRange;
  std::set<KeyEntry> before, after;
  if (oldVersion) Collect(*structure, *oldVersion, &before);
  if (buffer) Collect(*structure, *buffer, &after);
  return ApplyDifference(record, before, after);
}

OSErr RemoveRecordFromIndexes(const TableStructure& structure, const RecordBuffer& buffer,
                              SInt32 record) {
  if (record < 0) record = ~record;
  std::set<KeyEntry> before;
  Collect(structure, buffer, &before);
  return ApplyDifference(record, before, {});
}

void InstallIndexUpkeep() {
  RecordLayerHooks().indexUpkeep = &UpdateRecordIndexes;
  RecordLayerHooks().beginIndexChanges = BeginKeepingIndexChanges;
  RecordLayerHooks().endIndexChanges = EndKeepingIndexChanges;
}
