/*
 * Runs the record layer's steps when a database opens, gains a table or closes. Closing releases
 * the process's current records first, while the lock tables and kept layouts still exist, and
 * only then forgets the rest.
 */
#include "engine/data/records/RecordLayer.h"

#include "engine/data/TableGlobals.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/data/rat/RecordCache.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/DisplayNames.h"
#include "engine/data/records/RecordLayout.h"
#include "engine/data/records/RecordStore.h"

void OpenRecordLayer() {
  ForgetStoredRecordStretch();
  ResetTableDescriptors();
  AllocateRecordLockTables(1);
}

void NoteTableAdded(SInt16 table) {
  GrowTableDescriptors();
  AllocateRecordLockTables(table);
}

void CloseRecordLayer() {
  ReleaseProcessRecords();
  PurgeTableRecordCache(0);
  ForgetStoredRecordStretch();
  ForgetRecordAddressTables(0);
  EmptyRecordLockTables();
  ForgetRecordLayouts();
  ClearDisplayNameRegistrations();
}
