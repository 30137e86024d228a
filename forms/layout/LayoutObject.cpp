#include "forms/layout/LayoutObject.h"

#include <algorithm>
#include <cstring>

#include "forms/runtime/FormRecords.h"
#include "platform/Memory.h"

namespace forms {

namespace {

constexpr UInt8 kNameLimit = 31;
constexpr SInt32 kDefaultTextLimit = 32000;

SInt16 Scaled(SInt16 coordinate, SInt32 percent) {
  const SInt64 value = SInt64(coordinate) * percent / 100;
  return SInt16(std::clamp<SInt64>(value, -32768, 32767));
}

}  // namespace

LayoutObject::~LayoutObject() {
  if (attributes_ != nullptr) DisposeHandle(attributes_);
}

Handle LayoutObject::MakeObjectRecord() {
  Handle record = NewObjectRecordOfKind(GetRecordKind());
  if (record != nullptr) FillRecordHeader(record);
  return record;
}

void LayoutObject::FillRecordHeader(Handle record) const {
  FormObjectRecord::SetRect(record, rect_);
  FormObjectRecord::name::Set(record, name_);
}

void LayoutObject::GetAttributeWords(UInt32* first, UInt32* second) const {
  *first = firstWord_;
  *second = secondWord_;
}
void LayoutObject::GetAttributeWords(UInt32* first, UInt32* second, SInt32* third) const {
  GetAttributeWords(first, second);
  *third = 0;
}
UInt32 LayoutObject::GetFirstAttributeWord() const { return firstWord_; }
UInt32 LayoutObject::GetSecondAttributeWord() const { return secondWord_; }
SInt32 LayoutObject::GetTextLimit() const { return kDefaultTextLimit; }

void LayoutObject::SetName(ConstStr255Param name) {
  const UInt8 n = std::min(name[0], kNameLimit);
  name_[0] = n;
  std::memcpy(name_ + 1, name + 1, n);
}
void LayoutObject::NameChanged() {}

void LayoutObject::GetName(Str255 out) const { std::memcpy(out, name_, size_t(name_[0]) + 1); }

bool LayoutObject::IsGroupObject() const { return false; }
bool LayoutObject::IsMatrixObject() const { return false; }
bool LayoutObject::IsEditableObject() const { return false; }
bool LayoutObject::IsFieldObject() const { return false; }
bool LayoutObject::IsVariableObject() const { return false; }
bool LayoutObject::IsSubformObject() const { return false; }
bool LayoutObject::IsSpareKind() const { return false; }
bool LayoutObject::IsLayoutFrame() const { return false; }

void LayoutObject::GetLineMetrics(SInt16* lineHeight, SInt16* ascentAndLeading) const {
  *lineHeight = -1;
  *ascentAndLeading = -1;
}
void LayoutObject::UpdateMetrics() {}
void LayoutObject::SetFirstAttributeWord(UInt32 word) { firstWord_ = word; }
void LayoutObject::SetSecondAttributeWord(UInt32 word) { secondWord_ = word; }

SInt32 LayoutObject::GetColorFlags() const { return 0; }
void LayoutObject::SetForeColor(SInt32) {}
void LayoutObject::SetBackColor(SInt32) {}
void LayoutObject::SetColorFlags(SInt32) {}
void LayoutObject::SetSubformWord(SInt16) {}
void LayoutObject::SetFontStyle(UInt8) {}
void LayoutObject::SetFontNumber(SInt16) {}
void LayoutObject::SetFontSize(SInt16) {}
void LayoutObject::SetJustification(SInt16) {}
void LayoutObject::SetTextAttribute(SInt32) {}

void LayoutObject::ScaleRect(SInt32 horizontalPercent, SInt32 verticalPercent) {
  rect_ = Rect{Scaled(rect_.top, verticalPercent), Scaled(rect_.left, horizontalPercent),
               Scaled(rect_.bottom, verticalPercent), Scaled(rect_.right, horizontalPercent)};
}

bool LayoutObject::IsListBoxLayout() const { return false; }
SInt32 LayoutObject::GetColumnCount() const { return 0; }
SInt32 LayoutObject::GetSelectedColumn() const { return -1; }
void LayoutObject::SelectColumn(SInt32) {}
void LayoutObject::ClearColumnSelection() {}
void LayoutObject::GetHeaderHeight(SInt16* out) const { *out = 0; }

void LayoutObject::SetAttributeHandle(Handle attributes) {
  if (attributes_ != nullptr && attributes_ != attributes) DisposeHandle(attributes_);
  attributes_ = attributes;
}

}  // namespace forms
