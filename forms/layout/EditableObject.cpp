#include "forms/layout/EditableObject.h"

#include <algorithm>
#include <cstring>

#include "forms/layout/ObjectExtraChunks.h"
#include "forms/runtime/FormRecords.h"
#include "framework/core/VString.h"
#include "framework/system/StyleSheets.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/draw/TextMetrics.h"

namespace forms {

namespace {

constexpr Size kEditableFontEntryBytes = 64;

SInt16 ScrollBarWidth() {
  auto width = GetLayoutObjectHooks().scrollBarWidth;
  return width != nullptr ? width() : SInt16(16);
}

SInt16 PinnedCoordinate(SInt64 v) { return SInt16(std::clamp<SInt64>(v, -32768, 32767)); }

}  // namespace

EditableObject::EditableObject(Layout* layout) : LayoutObject(layout) {}

EditableObject::EditableObject(const EditableObject& other)
    : LayoutObject(other),
      font(other.font),
      face(other.face),
      size(other.size),
      justification(other.justification),
      textStyle(other.textStyle),
      lineHeight(other.lineHeight),
      extraAttributes_(CopyOwnedHandle(other.extraAttributes_)) {
  std::memcpy(format_, other.format_, size_t(other.format_[0]) + 1);
}

EditableObject::~EditableObject() {
  if (extraAttributes_ != nullptr) DisposeHandle(extraAttributes_);
}

void EditableObject::GetRect(Rect* out) const {
  *out = Bounds();
  if (verticalScrollBar != 0) out->right = PinnedCoordinate(SInt32(out->right) + ScrollBarWidth());
  if (horizontalScrollBar != 0) out->bottom = PinnedCoordinate(SInt32(out->bottom) + ScrollBarWidth());
}

void EditableObject::GetEffectiveFont(SInt16* fontOut, SInt16* sizeOut, SInt16* faceOut) const {
  *fontOut = font;
  *sizeOut = size;
  *faceOut = face;
  if (textStyle < 0) return;
  Style styleFace = 0;
  GetStyleSheetFont(textStyle, fontOut, sizeOut, &styleFace);
  *faceOut = SInt16(styleFace | face);
}

void EditableObject::GetTextMetrics(SInt16* lineHeightOut, SInt16* baseline) const {
  SInt16 f = 0, s = 0, st = 0;
  GetEffectiveFont(&f, &s, &st);
  FontInfo info{};
  platform::FontMetricsFor(f, s, Style(st), &info);
  *lineHeightOut = SInt16(info.ascent + info.descent + info.leading);
  *baseline = SInt16(info.ascent + info.leading);
}

SInt16 EditableObject::MeasureLineHeight() const {
  SInt16 height = 0, baseline = 0;
  GetTextMetrics(&height, &baseline);
  return height;
}

void EditableObject::RemapFont(const UInt8* table, Size tableBytes) {
  if (textStyle >= 0 || table == nullptr || tableBytes < 2) return;
  const Size count = platform::ReadBE16(table);
  const Size fit = (tableBytes - 2) / kEditableFontEntryBytes;
  for (Size i = 0; i < std::min(count, fit); ++i) {
    const UInt8* entry = table + 2 + i * kEditableFontEntryBytes;
    if (SInt16(platform::ReadBE16(entry)) == font) {
      font = SInt16(platform::ReadBE16(entry + 62));
      return;
    }
  }
}

SInt32 EditableObject::GetFillPattern(UInt8 pattern[8], UInt8* filled) const {
  std::memset(pattern, 0, 8);  // white
  *filled = backgroundOption != 0 ? 0 : 1;
  return 1;
}

void EditableObject::SetFillPattern(const UInt8[8], UInt8 filled) {
  backgroundOption = filled != 0 ? 0 : 1;
}

void EditableObject::SetTextFace(SInt16 faceIn, SInt16 mask) {
  face = SInt16((face & ~mask) | (faceIn & mask));
}
void EditableObject::SetFont(SInt16 fontIn) {
  font = fontIn;
  textStyle = -1;
}
void EditableObject::SetTextSize(SInt16 sizeIn) {
  size = sizeIn;
  textStyle = -1;
}
void EditableObject::SetJustification(SInt16 value) {
  justification = value;
  textStyle = -1;
}

void EditableObject::SetTextStyle(SInt16 styleId) {
  if (textStyle < 0) lineHeight = MeasureLineHeight();
  textStyle = styleId;
  if (styleId >= 0) {
    GetStyleSheetFont(styleId, &font, &size, nullptr);
    lineHeight = GetStyleSheetLineHeight(styleId);
  }
}

void EditableObject::ScaleRect(SInt16 percent, bool scaleSize) {
  LayoutObject::ScaleRect(percent, scaleSize);
  if (textStyle < 0) size = PinnedCoordinate(SInt64(size) * percent / 100);
}

void EditableObject::SetEntryFilter(const VString&) {}
void EditableObject::SetExtraId(SInt16) {}
void EditableObject::SetExtraValueA(SInt16) {}
void EditableObject::SetExtraValueB(SInt16) {}
bool EditableObject::GetEntryFilter(VString&) const { return false; }
SInt16 EditableObject::GetExtraId() const { return -1; }
SInt16 EditableObject::GetExtraValueA() const { return -1; }
SInt16 EditableObject::GetExtraValueB() const { return -1; }
void EditableObject::GetTextStyle(SInt16* styleId) const { *styleId = textStyle; }
void EditableObject::SetEventMask(UInt32 low, UInt32 high) { eventMask = {low, high}; }
void EditableObject::GetEventMask(UInt32* low, UInt32* high) const {
  *low = eventMask.low;
  *high = eventMask.high;
}
void EditableObject::GetOptionWords(SInt16* a, SInt16* b, SInt16* c) const {
  *a = optionWordA;
  *b = optionWordB;
  *c = optionWordC;
}
void EditableObject::SetOptionWords(SInt16 a, SInt16 b, SInt16 c) {
  optionWordA = a;
  optionWordB = b;
  optionWordC = c;
}
void EditableObject::AdoptExtraRecord(Handle record) { SetExtraRecord(record); }
bool EditableObject::HasEditableData() const { return true; }
void EditableObject::SetExtraRecord(Handle record) {
  if (extraAttributes_ != nullptr && extraAttributes_ != record) DisposeHandle(extraAttributes_);
  extraAttributes_ = record;
}
void EditableObject::GetFormat(Str255 out) const {
  std::memcpy(out, format_, size_t(format_[0]) + 1);
}
void EditableObject::SetFormat(ConstStr255Param format) {
  std::memcpy(format_, format, size_t(format[0]) + 1);
}
void EditableObject::SetFormatItem(SInt16, ConstStr255Param) {}
UInt8 EditableObject::FlagsByte() const { return 0; }
void EditableObject::SetFlagsByte(UInt8) {}
SInt32 EditableObject::ReadEditableHead(ChunkBodyReader&) { return kLayoutChunkDamaged; }
void EditableObject::WriteEditableHead(ChunkBodyWriter&) const {}
void EditableObject::TakeReadState(const LayoutReadState&) {}
LayoutFontState EditableObject::FontAttributes() const { return {}; }
LayoutDrawState EditableObject::DrawAttributes(const LayoutWriteState& state) const {
  return state.lastDraw;
}
SInt32 EditableObject::WriteStateChunks(LayoutWriteState&, LayoutChunkSink&) const {
  return kLayoutChunkOk;
}
void EditableObject::RescaleBottom(SInt16, SInt16) {}
SInt32 EditableObject::ReadBlockTail(const UInt8*, SInt32, SInt32) { return -1; }
SInt32 EditableObject::ReadBlockFormat(const UInt8*, SInt32, SInt32) { return -1; }
Handle EditableObject::CopyExtraForRecord(bool) const { return nullptr; }
void* EditableObject::MakeDragProperties() const { return nullptr; }

// ---- Fields.

UInt8 FieldObject::GetRecordKind() const { return kFieldObject; }
SInt32 FieldObject::ReadFromBlock(const UInt8*, SInt32 size) { return size; }
Handle FieldObject::MakeObjectRecord() {
  Handle record = NewObjectRecordOfKind(GetRecordKind());
  if (record != nullptr) FillRecordHeader(record, false);
  return record;
}
void FieldObject::ApplyVersion(SInt32) {}
LayoutObject* FieldObject::Clone() const { return new FieldObject(*this); }
SInt32 FieldObject::ReadChunk(const LayoutReadState&, ChunkBodyReader&) {
  return kLayoutChunkDamaged;
}
SInt32 FieldObject::WriteChunks(LayoutWriteState&, LayoutChunkSink&) const {
  return kLayoutChunkDamaged;
}
SInt16 FieldObject::GetFieldType() const { return -1; }
SInt16 FieldObject::GetFormatCharA() const { return 0; }
SInt16 FieldObject::GetFormatCharB() const { return -1; }
SInt16 FieldObject::GetFormatCharC() const { return -1; }
bool FieldObject::GetFormatText(VString&) const { return false; }
SInt16 FieldObject::EffectiveTable() const { return tableNumber; }

// ---- Variables.

SInt16 VariableToolCode(SInt32) { return 13; }

VarObject::VarObject(Layout* layout) : EditableObject(layout) {}
VarObject::VarObject(const VarObject& other)
    : EditableObject(other), defaultStrings_(CopyOwnedHandle(other.defaultStrings_)) {}
VarObject::~VarObject() {
  if (defaultStrings_ != nullptr) DisposeHandle(defaultStrings_);
}
SInt16 VarObject::GetObjectKind() const { return VariableToolCode(displayKind); }
UInt8 VarObject::GetRecordKind() const { return kVariableObject; }
SInt32 VarObject::ReadFromBlock(const UInt8*, SInt32 size) { return size; }
Handle VarObject::MakeObjectRecord() {
  Handle record = NewObjectRecordOfKind(GetRecordKind());
  if (record != nullptr) FillRecordHeader(record, false);
  return record;
}
void VarObject::ApplyVersion(SInt32) {}
LayoutObject* VarObject::Clone() const { return new VarObject(*this); }
SInt32 VarObject::ReadChunk(const LayoutReadState&, ChunkBodyReader&) {
  return kLayoutChunkDamaged;
}
SInt32 VarObject::WriteChunks(LayoutWriteState&, LayoutChunkSink&) const {
  return kLayoutChunkDamaged;
}
SInt16 VarObject::GetFormatCharA() const { return 0; }
SInt16 VarObject::GetFormatCharB() const { return -1; }
SInt16 VarObject::GetFormatCharC() const { return -1; }
bool VarObject::GetFormatText(VString&) const { return false; }
void VarObject::GetVariableName(Str255 out) const {
  std::memcpy(out, variableName_, size_t(variableName_[0]) + 1);
}
void VarObject::SetVariableName(ConstStr255Param) {}
void VarObject::SetDefaultStrings(Handle list) {
  if (defaultStrings_ != nullptr && defaultStrings_ != list) DisposeHandle(defaultStrings_);
  defaultStrings_ = list;
}
void VarObject::FixUpAfterRead(const LayoutReadState&, bool, bool, UInt8) {}

SInt32 ReadDefaultStringsChunk(ChunkBodyReader&, Handle* out) {
  *out = nullptr;
  return kLayoutChunkDamaged;
}

}  // namespace forms
