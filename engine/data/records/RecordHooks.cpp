/*
 * Forwards the record layer's requests to the functions installed in one shared hook table, and
 * gives the neutral answer itself where a hook is null. Triggers must also pass the running
 * process's suspension counter and the table's own structure. The hooks are common to all engine
 * processes, while the counter belongs to the running one.
 */
#include "engine/data/records/RecordHooks.h"

#include "engine/data/records/ResetForTests.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"

namespace {

RecordHooks gHooks;

}  // namespace

RecordHooks& RecordLayerHooks() { return gHooks; }

bool TableTriggerRuns(SInt16 table, SInt16 event) {
  if (!gHooks.tableTrigger || TableTriggersSuspended()) return false;
  const TableStructure* s = OpenTableStructures().Structure(table);
  // A table without a structure counts as having no trigger, so RunTableTrigger answers noErr for
  // it.
  return s != nullptr && s->TriggerRunsOn(event);
}

OSErr RunTableTrigger(SInt16 table, SInt16 event, SInt32 record) {
  if (!TableTriggerRuns(table, event)) return noErr;
  return gHooks.tableTrigger(table, event, record);
}

void SuppressTableTriggers(bool on) {
  SInt16& suspended = GetEngineProcessGlobals().triggersSuspended;
  // Suspensions nest: after two raises, one lowering leaves 1 and triggers stay off. Lowering at 0
  // does nothing, since a count of -1 would cancel the next raise.
  if (on)
    ++suspended;
  else if (suspended > 0)
    --suspended;
}

bool TableTriggersSuspended() { return GetEngineProcessGlobals().triggersSuspended > 0; }

bool HasIndexUpkeep() { return gHooks.indexUpkeep != nullptr; }
OSErr KeepIndexes(SInt16 table, SInt32 record, const RecordBuffer* oldVersion,
                  const RecordBuffer* buffer) {
  return gHooks.indexUpkeep ? gHooks.indexUpkeep(table, record, oldVersion, buffer) : OSErr(noErr);
}

IndexChangeScope::IndexChangeScope() {
  // Both hooks are required, because a scope begun without an end hook could never be closed.
  if (gHooks.beginIndexChanges && gHooks.endIndexChanges) {
    gHooks.beginIndexChanges();
    end_ = gHooks.endIndexChanges;
  }
}

void IndexChangeScope::End(bool restore) {
  if (end_) end_(restore);
  // Cleared so that the destructor's TakeBack after Keep does nothing, rather than closing and
  // undoing an enclosing scope.
  end_ = nullptr;
}

bool MayAccessRecords(SInt16 table, bool write) {
  return !gHooks.access || gHooks.access(table, write);
}

void LoadRelatedRecords(SInt16 table, SInt32 record, bool manyToOne, bool oneToMany) {
  if (gHooks.relatedRecords) gHooks.relatedRecords(table, record, manyToOne, oneToMany);
}

OSErr RunFormSave(SInt16 table, void* formContext) {
  // Without a form context the save goes ahead as if no hook were installed.
  return gHooks.formSave && formContext ? gHooks.formSave(table, formContext) : OSErr(noErr);
}

OSErr NoteRecordOperation(SInt16 operation, SInt16 table, SInt32 record,
                          const std::vector<UInt8>* image) {
  return gHooks.recordOperation ? gHooks.recordOperation(operation, table, record, image)
                                : OSErr(noErr);
}

namespace engine_records {
void ResetForTests() {
  gHooks = RecordHooks{};
  GetEngineProcessGlobals().triggersSuspended = 0;
  // What the relations hook loaded last.
  GetEngineProcessGlobals().relatedRecords.clear();
}
}  // namespace engine_records
