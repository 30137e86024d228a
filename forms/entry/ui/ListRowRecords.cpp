// The records of list rows shown in the list's own window.
#include "forms/entry/ui/ListRowRecords.h"

namespace forms {

saisierec_list::saisierec_list(TableStructure* table)
    : VFormContext(table, true), saisierec(table), VFormListContext(table) {}

saisierec_list::~saisierec_list() = default;

bool saisierec_list::AskParent() {
  return saisierec::AskParent() || VFormListContext::AskParent();
}

void saisierec_list::Scrolled(SInt32 dx, SInt32 dy, bool redrawNow) {
  VFormListContext::Scrolled(dx, dy, redrawNow);
}

bool saisierec_list::LoadRowRecord(SInt32, bool) { return false; }
bool saisierec_list::LoadNewRecord() { return false; }

bool OpenListRowRecord(saisierec*, VDBTableContext*, void*, bool, bool, bool, SInt16) {
  return false;
}
bool MoveListRowRecord(saisierec*, bool) { return false; }
bool SaveListRowRecord(saisierec*) { return true; }
UInt8 CloseListRowRecord(saisierec*) { return 0; }
void ForwardEventToRowWindow(saisierec*, EventRecord*) {}
bool RecordNeedsSave(saisierec*) { return false; }

}  // namespace forms
