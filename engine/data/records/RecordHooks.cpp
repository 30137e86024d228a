#include "engine/data/records/RecordHooks.h"

#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"

namespace {

TableTriggerHook gTrigger = nullptr;
SInt32 gTriggerSuppression = 0;
IndexUpkeepHook gIndexes = nullptr;
RecordAccessHook gAccess = nullptr;
RelatedRecordsHook gRelated = nullptr;
FormSaveHook gFormSave = nullptr;
TransactionRecordHooks gTransaction;
RecordOperationHook gOperation = nullptr;

}  // namespace

void SetTableTriggerHook(TableTriggerHook hook) { gTrigger = hook; }

OSErr RunTableTrigger(SInt16 table, SInt16 event, SInt32 record) {
  if (!gTrigger || gTriggerSuppression > 0) return noErr;
  const TableStructure* s = OpenTableStructures().Structure(table);
  if (!s || !s->TriggerRunsOn(event)) return noErr;
  return gTrigger(table, event, record);
}

void SuppressTableTriggers(bool on) { gTriggerSuppression += on ? 1 : -1; }

void SetIndexUpkeepHook(IndexUpkeepHook hook) { gIndexes = hook; }
bool HasIndexUpkeep() { return gIndexes != nullptr; }
OSErr KeepIndexes(SInt16 table, SInt32 record, const RecordBuffer* oldVersion,
                  const RecordBuffer* buffer) {
  return gIndexes ? gIndexes(table, record, oldVersion, buffer) : OSErr(noErr);
}

void SetRecordAccessHook(RecordAccessHook hook) { gAccess = hook; }
bool MayAccessRecords(SInt16 table, bool write) { return !gAccess || gAccess(table, write); }

void SetRelatedRecordsHook(RelatedRecordsHook hook) { gRelated = hook; }
void LoadRelatedRecords(SInt16 table, SInt32 record, bool manyToOne, bool oneToMany) {
  if (gRelated) gRelated(table, record, manyToOne, oneToMany);
}

void SetFormSaveHook(FormSaveHook hook) { gFormSave = hook; }
OSErr RunFormSave(SInt16 table, void* formContext) {
  return gFormSave && formContext ? gFormSave(table, formContext) : OSErr(noErr);
}

void SetTransactionRecordHooks(const TransactionRecordHooks& hooks) { gTransaction = hooks; }
const TransactionRecordHooks& CurrentTransactionRecordHooks() { return gTransaction; }

void SetRecordOperationHook(RecordOperationHook hook) { gOperation = hook; }
OSErr NoteRecordOperation(SInt16 operation, SInt16 table, SInt32 record,
                          const std::vector<UInt8>* image) {
  return gOperation ? gOperation(operation, table, record, image) : OSErr(noErr);
}
