#include "forms/layout/LayoutObjectClasses.h"

#include "forms/runtime/FormRecords.h"

namespace forms {

// ---- List boxes.

UInt8 VLayoutGrid::GetRecordKind() const { return kListBoxObject; }
Handle VLayoutGrid::MakeObjectRecord() {
  Handle record = NewListBoxObjectRecord();
  if (record != nullptr) FillRecordHeader(record, false);
  return record;
}
SInt32 VLayoutGrid::ReadFromBlock(const UInt8*, SInt32) { return -1; }
LayoutObject* VLayoutGrid::Clone() const { return nullptr; }

}  // namespace forms
