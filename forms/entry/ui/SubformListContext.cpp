#include "forms/entry/ui/SubformListContext.h"

#include "forms/entry/ui/VFormObject_Subform.h"
#include "forms/runtime/FormRecords.h"

namespace forms {

sousrec::sousrec(VFormContext* parent, Handle givenRecord, TableStructure* givenTable)
    : VFormContext(givenTable, parent),
      VFormListContext(givenTable, parent),
      subformRecord(givenRecord) {}

sousrec::~sousrec() = default;

VDrawListFormIterator* sousrec::NewDrawIterator(SInt32 firstRow, SInt32 rowCount,
                                                bool raiseRowEvents) {
  return new VDrawListFormIterator_Subform(this, firstRow, rowCount, raiseRowEvents);
}

void sousrec::ClampBounds(SInt16 givenMarkers[kFormMarkerCount]) {
  VFormListContext::ClampBounds(givenMarkers);
}

bool sousrec::LoadRowRecord(SInt32, bool) { return false; }
bool sousrec::LoadNewRecord() { return true; }
VFormObject* sousrec::GetParentSubformObject() { return subformObject; }
void sousrec::DiscardSubrecordCopy() {}
void sousrec::RestoreSubrecordCopy(saisierec*) {}
SInt16 sousrec::Source() const { return SubformObjectRecord::source::Get(subformRecord); }
void sousrec::UseSecondFormForEntry() {}

sousrec* NewSubformListContext(VFormContext*, Handle) { return nullptr; }

VDrawListFormIterator_Subform::VDrawListFormIterator_Subform(sousrec* givenList, SInt32 givenFirst,
                                                             SInt32 givenCount, bool raise)
    : VDrawListFormIterator(givenList, givenFirst, givenCount, raise), list(givenList) {}

void VDrawListFormIterator_Subform::RaiseRowEvent() {}
void VDrawListFormIterator_Subform::LoadRow(SInt32) {}
void VDrawListFormIterator_Subform::UnloadRow(SInt32) {}

}  // namespace forms
