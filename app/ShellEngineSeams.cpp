#include "app/ShellEngineSeams.h"

#include <vector>

#include "engine/data/base/CachePool.h"
#include "engine/data/base/FileRetry.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordRegistrations.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/TableStructure.h"
#include "framework/system/LowMemoryHandler.h"
#include "framework/system/StructureHelpers.h"
#include "shell/ApplicationSteps.h"
#include "shell/RecordMarking.h"
#include "shell/ShellServices.h"
#include "shell/TaskUser.h"

namespace app {
namespace {

// Read from the ending context's own block: while no database is open a
// process has none, and the program's block is not the process's to empty.
std::vector<shell::DrawnSequenceNumber> UnusedSequenceNumbers(shell::taskuser* context) {
  std::vector<shell::DrawnSequenceNumber> unused;
  const auto* block =
      context ? static_cast<const TableContextBlock*>(context->tableContexts) : nullptr;
  if (!block) return unused;
  for (const TableState* state : block->tables) {
    SInt32 number = 0;
    if (state && UnusedSequenceNumber(*state, &number)) unused.push_back({state->table, number});
  }
  return unused;
}

// Marking a whole record modified walks the engine's record buffers: the
// chains of current subrecords and the two field-change sets.
void* FirstSubrecordOf(void* record, SInt16 field) {
  RecordBuffer* first = nullptr;
  if (GetSubrecordList(*static_cast<RecordBuffer*>(record), field, &first) != noErr) return nullptr;
  return first;
}
void* NextSubrecordOf(void* subrecord) {
  return static_cast<RecordBuffer*>(subrecord)->NextSubrecord();
}
void ChangeSetsOf(void* record, UInt8** first, UInt8** second) {
  auto* buffer = static_cast<RecordBuffer*>(record);
  *first = buffer->changes;
  *second = buffer->changes2;
}

// The field array the utility layer names by a handle is, in this server,
// the table (or subtable) structure itself: callers pass the structure.
const TableStructure* StructureOfFields(Handle fields) {
  return reinterpret_cast<const TableStructure*>(fields);
}
SInt16 FieldCountOf(Handle fields) { return StructureOfFields(fields)->FieldCount(); }
SInt16 FieldTypeOf(Handle fields, SInt16 field) {
  return SInt16(StructureOfFields(fields)->Field(field).Type());
}
Handle SubtableFieldsOf(Handle fields, SInt16 field) {
  return reinterpret_cast<Handle>(StructureOfFields(fields)->Subtable(field));
}

}  // namespace

void ConnectShellToEngine() {
  shell::CurrentShellServices().dataFileInUse = [] { return DataFileIORecord.file; };
  shell::CurrentApplicationQueries().unusedSequenceNumbers = UnusedSequenceNumbers;
  shell::SetProcessEndStep(shell::ProcessEndStep::kRemoveTableRegistrations,
                           [](shell::taskuser*, SInt16 slot) { DropRecordRegistrations(0, slot); });
  CurrentLowMemoryStages().purgeSecondIconCache = PurgeSecondIconCache;
  shell::CurrentRecordMarkingServices() = {FirstSubrecordOf, NextSubrecordOf, ChangeSetsOf};
  CurrentFieldArrayAccess() = {FieldCountOf, FieldTypeOf, SubtableFieldsOf};
}

void DisconnectShellFromEngine() {
  shell::CurrentShellServices().dataFileInUse = nullptr;
  shell::CurrentApplicationQueries().unusedSequenceNumbers = nullptr;
  shell::SetProcessEndStep(shell::ProcessEndStep::kRemoveTableRegistrations, nullptr);
  CurrentLowMemoryStages().purgeSecondIconCache = nullptr;
  shell::CurrentRecordMarkingServices() = {};
  CurrentFieldArrayAccess() = {};
}

}  // namespace app
