#include "importexport/IE_Field.h"

#include <cstring>

#include "importexport/IE.h"

IE_Field::~IE_Field() {
  DisposeValue(&values);
  delete item;
}

SInt16 IE_Field::DefaultWidth() const { return 0; }

void IE_Field::SetItem(const IE_Item* newItem, bool) {
  delete item;
  item = newItem != nullptr ? newItem->Clone() : nullptr;
  if (item != nullptr) kind = item->GetFieldKind();
}

void IE_Field::GetValueText(StringPtr out, SInt32, Handle* outHandle, SInt32* outLength, bool,
                            bool) const {
  out[0] = 0;
  if (outHandle != nullptr) *outHandle = nullptr;
  if (outLength != nullptr) *outLength = 0;
}

bool IE_Field::IsTrueText(ConstStr255Param) const { return false; }

void IE_Field::GetItem(SInt16* outTable, SInt16* outField, StringPtr outName) const {
  if (item != nullptr) {
    item->Get(outTable, outField, outName);
    return;
  }
  if (outTable != nullptr) *outTable = 0;
  if (outField != nullptr) *outField = 0;
  if (outName != nullptr) outName[0] = 0;
}

void IE_Field::GetDisplayName(StringPtr out) const {
  out[0] = 0;
  if (item != nullptr) item->GetDisplayName(out);
}

void IE_Field::SetElementCount(SInt32) {}
void IE_Field::ReadElement(SInt32, LangValue* out) const { DisposeValue(out); }
SInt16 IE_Field::GetDecimalPlaces() const { return 0; }
bool IE_Field::PrepareValues(UInt8) { return false; }

IE_BaseField::IE_BaseField(IE_Item* ownedItem, IE* engine) {
  owner = engine;
  item = ownedItem;
  if (item != nullptr) kind = item->GetFieldKind();
  width = DefaultWidth();
}

void IE_CritField::FetchValue(TableState*, SInt32) {}
void IE_VarField::FetchValue(TableState*, SInt32) {}

IE_StreamField::IE_StreamField(UInt8 valueKind, ConstStr255Param title, IE* engine) {
  owner = engine;
  kind = valueKind;
  std::memcpy(name, title, title[0] + 1u);
}

void IE_StreamField::SetItem(const IE_Item* newItem, bool emptyValues) {
  delete item;
  item = newItem != nullptr ? newItem->Clone() : nullptr;
  if (emptyValues) DisposeValue(&values);
}

void IE_StreamField::ResetValues() { DisposeValue(&values); }
void IE_StreamField::StoreValue(const LangValue*, SInt32) {}
SInt16 IE_StreamField::StoreText(ConstStr255Param, SInt32, bool) { return 0; }
bool IE_StreamField::StoreHandle(Handle, SInt32, SInt32, bool) { return false; }
UInt8 IE_StreamField::ElementKind(bool asAlpha) const { return asAlpha ? 0 : kind; }

void GetListFont(StringPtr outName, SInt16* outSize, SInt16* outStyle) {
  static const unsigned char kCourier[] =
      "\x07"
      "courier";
  std::memcpy(outName, kCourier, sizeof kCourier - 1);
  *outSize = 12;
  *outStyle = 0;
}
