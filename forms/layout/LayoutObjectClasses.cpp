#include "forms/layout/LayoutObjectClasses.h"

#include "forms/runtime/FormRecords.h"
#include "platform/draw/TextMetrics.h"

namespace forms {

// ---- Fields and variables.

Handle EditableObject::MakeObjectRecord() {
  Handle record = NewObjectRecordOfKind(GetRecordKind());
  if (record != nullptr) FillRecordHeader(record, false);
  return record;
}

SInt32 EditableObject::ReadFromBlock(const UInt8*, SInt32) { return -1; }
LayoutObject* EditableObject::Clone() const { return nullptr; }

void EditableObject::GetTextMetrics(SInt16* lineHeight, SInt16* baseline) const {
  FontInfo info{};
  platform::FontMetricsFor(style_.font, style_.size, Style(style_.face), &info);
  *lineHeight = SInt16(info.ascent + info.descent + info.leading);
  *baseline = SInt16(info.ascent + info.leading);
}

void EditableObject::SetTextFace(SInt16 face, SInt16 mask) {
  style_.face = SInt16((style_.face & ~mask) | (face & mask));
}
void EditableObject::SetFont(SInt16 font) {
  style_.font = font;
  style_.textStyle = -1;
}
void EditableObject::SetTextSize(SInt16 size) {
  style_.size = size;
  style_.textStyle = -1;
}
void EditableObject::SetJustification(SInt16 justification) {
  style_.justification = justification;
}
void EditableObject::SetTextStyle(SInt16 styleId) { style_.textStyle = styleId; }

UInt8 FieldObject::GetRecordKind() const { return kFieldObject; }
UInt8 VarObject::GetRecordKind() const { return kVariableObject; }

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
