#include "forms/layout/DrawingObject.h"

#include "forms/runtime/FormRecords.h"

namespace forms {

Handle DrawingObject::NewShapeRecord(const LayoutObject& object, UInt8 recordKind) {
  Handle record = nullptr;
  switch (recordKind) {
    case kRectObject: record = NewRectObjectRecord(); break;
    case kRoundRectObject: record = NewRoundRectObjectRecord(); break;
    case kOvalObject: record = NewOvalObjectRecord(); break;
    case kLineObject: record = NewLineObjectRecord(); break;
    case kMatrixObject: record = NewMatrixObjectRecord(); break;
    default: return nullptr;
  }
  if (record == nullptr) return nullptr;
  FormObjectRecord::SetRect(record, object.GetRect());
  Str255 name;
  object.GetName(name);
  FormObjectRecord::name::Set(record, name);
  return record;
}

Handle DrawingObject::MakeObjectRecord() { return NewShapeRecord(*this, GetRecordKind()); }

UInt8 RectObject::GetRecordKind() const { return kRectObject; }
UInt8 RoundRectObject::GetRecordKind() const { return kRoundRectObject; }
UInt8 OvalObject::GetRecordKind() const { return kOvalObject; }
UInt8 LineObject::GetRecordKind() const { return kLineObject; }
UInt8 MatrixObject::GetRecordKind() const { return kMatrixObject; }

}  // namespace forms
