// The input context of a list form's own window.
#include "forms/entry/ui/InputListFormContext.h"

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/index/selection/Selection.h"
#include "forms/runtime/VDBTableContext.h"

namespace forms {

namespace {

// Form event 25: a row's record was made current for its window.
constexpr SInt32 kEventRowRecordLoaded = 25;

}  // namespace

saisierec_list::saisierec_list(TableStructure* table)
    : VFormContext(table, true), saisierec(table), VFormListContext(table) {}

saisierec_list::~saisierec_list() = default;

bool saisierec_list::AskParent() { return saisierec::AskParent() || VFormListContext::AskParent(); }

void saisierec_list::Scrolled(SInt32 dx, SInt32 dy, bool redrawNow) {
  VFormListContext::Scrolled(dx, dy, redrawNow);
}

bool saisierec_list::LoadRecordForRow(SInt32 record) {
  if (tableContext == nullptr) return false;
  const SInt16 table = tableContext->GetTableNumber();
  TableState* state = GetTableState(table);
  if (state == nullptr) return false;
  // A window that does not allow entry shows its records without locking
  // them.
  auto load = [&] {
    TableState* now = GetTableState(table);
    const UInt8 savedReadOnly = now->readOnlyTable;
    if (entryAllowed == 0) now->readOnlyTable = 1;
    const OSErr err = GotoRecord(record, table);
    if (TableState* after = GetTableState(table)) after->readOnlyTable = savedReadOnly;
    if (err != noErr) return false;
    TableState* after = GetTableState(table);
    if (after == nullptr || after->record == nullptr) return false;
    if (record == kNewCurrentRecord) after->record->flags |= kRecordBufferNew;
    return true;
  };
  if (!load()) return false;
  (void)RunObjectAndFormEvent(kEventRowRecordLoaded, nullptr, nullptr, false);
  // The event's method may have made another record current: the row's
  // own comes back.
  TableState* after = GetTableState(table);
  if (after == nullptr || after->record == nullptr) return load();
  const bool same = record == kNewCurrentRecord ? after->currentRecord == kNewCurrentRecord
                                                : after->currentRecord == record;
  return same || load();
}

bool saisierec_list::LoadRowRecord(SInt32 row, bool) {
  if (tableContext == nullptr || row < 0 || row >= tableContext->GetRowCount()) return false;
  const SInt32 record = GetSelectedRecordNumber(row, tableContext->GetTableNumber());
  if (record < 0) return false;
  if (!LoadRecordForRow(record)) return false;
  // The row becomes the table's current position with its record loaded.
  if (TableState* state = GetTableState(tableContext->GetTableNumber())) state->position = row;
  return true;
}

bool saisierec_list::LoadNewRecord() { return LoadRecordForRow(kNewCurrentRecord); }

}  // namespace forms
