// The list form context's entry of rows in place, its clicks, keys and
// type-ahead, and the records it opens, adds and deletes.
#include "forms/entry/ui/FormFocusAndActions.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/VFormListContext.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/VDBTableContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/ui/views/VClic.h"

namespace forms {

// ---- rows entered in place

bool VFormListContext::EndRowEntry(bool validate) {
  if (entryRow == -1) return true;
  if (saisierec* input = GetEnclosingInputContext())
    if (!ReleaseFocusForAction(input, validate)) return false;
  if (tableContext != nullptr) (void)tableContext->ReleaseRow(true);
  for (Handle r = pageObjects; r != nullptr; r = FormObjectRecord::next::GetHandle(r)) {
    VFormObject* object = VFormObject::OfRecord(r);
    if (object != nullptr && object->IsInDetailBand(false)) object->DetachInWindow(currentPage);
  }
  Rect rect;
  GetRowRect(&rect, entryRow);
  InvalidateOwnerRect(rect);
  entryRecord = 0;
  entryRow = -1;
  drawRow = -1;
  return true;
}

void VFormListContext::SaveRowRecord() {}
bool VFormListContext::OpenRowForEntry(SInt32) { return false; }
bool VFormListContext::EnterRow(SInt32) { return false; }
void VFormListContext::GoToRow(SInt32) {}
bool VFormListContext::OpenRecordWindow(bool, SInt32, bool, SInt16) { return false; }
void VFormListContext::ModifyRecord(SInt32 row, bool modify, SInt16 firstPage) {
  (void)OpenRecordWindow(false, row, modify, firstPage);
}
void VFormListContext::AddRecord(SInt16 firstPage) {
  (void)OpenRecordWindow(true, -1, true, firstPage);
}
bool VFormListContext::LoadRowRecord(SInt32, bool) { return false; }
bool VFormListContext::LoadNewRecord() { return false; }
bool VFormListContext::AddRecordInList() { return false; }
void VFormListContext::DeleteRecordOfRow(SInt32) {}
void VFormListContext::DeleteSelectedRecords(bool) {}
void VFormListContext::RecordsChanged() {}
void VFormListContext::StartTransactionIfNeeded() {}
bool VFormListContext::MatchesTableReference(const language::commands::VFormObjectRef&) {
  return false;
}

// ---- events from the window

void VFormListContext::HandleClick(const VClic&, bool) {}
bool VFormListContext::ClickOnRow(const VClic&, VFormObject*, SInt32, bool) { return false; }
void VFormListContext::ClickBelowRows(const VClic&) {}
void VFormListContext::IdleDeferredClick() {}

void VFormListContext::CancelDeferredClick() {
  delete pendingClick;
  pendingClick = nullptr;
}

void VFormListContext::HandleKey(const VKeySwitch&) {}
void VFormListContext::TypeAheadSearch(ConstStr255Param) {}
SInt32 VFormListContext::TypeAheadRow(ConstStr255Param) { return -1; }

}  // namespace forms
