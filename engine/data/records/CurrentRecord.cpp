#include "engine/data/records/CurrentRecord.h"

#include "engine/data/records/RecordBuffer.h"

void ReleaseTableStateRecords(TableState& state) {
  DisposeRecordBuffer(state.record);
  DisposeRecordBuffer(state.storedVersion);
  DisposeRecordBuffer(state.storedCopy);
  state.record = state.storedVersion = state.storedCopy = nullptr;
  for (RecordStackEntry& e : state.recordStack) DisposeRecordBuffer(e.buffer);
  state.recordStack.clear();
  state.currentRecord = kNoCurrentRecord;
  state.loaded = state.lockedElsewhere = state.locked = state.modified = 0;
}
