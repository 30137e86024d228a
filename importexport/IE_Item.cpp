/*
 * Describes what a column is bound to, by table and field numbers or by a variable's name. The
 * numbers are looked up in the open structure at each question, so a field that is gone gives kind
 * 0 and an empty name.
 */
#include "importexport/IE_Item.h"

#include <cstring>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"

namespace {

// The field's descriptor bytes, or null when table or field is out of range.
bool ItemFieldDescriptor(SInt16 table, SInt16 field, FieldDescriptor* out) {
  // Fields count from 1 to FieldCount; on false the descriptor is left as it was.
  TableStructure* structure = OpenTableStructures().Structure(table);
  if (structure == nullptr || field < 1 || field > structure->FieldCount()) return false;
  *out = structure->Field(field);
  return true;
}

// Copies the length byte and the characters, at most 256 bytes.
void CopyPascal(ConstStr255Param from, StringPtr to) { std::memcpy(to, from, from[0] + 1u); }

}  // namespace

IE_Item::IE_Item(SInt16 itemTable, SInt16 itemField) : table(itemTable), field(itemField) {}

IE_Item::IE_Item(ConstStr255Param variableName) { CopyPascal(variableName, name); }

void IE_Item::Get(SInt16* outTable, SInt16* outField, StringPtr outName) const {
  if (outTable != nullptr) *outTable = table;
  if (outField != nullptr) *outField = field;
  if (outName != nullptr) CopyPascal(name, outName);
}

IE_Item* IE_Item::Clone() const {
  // The name is copied separately, because this constructor sets the numbers alone.
  auto* copy = new IE_Item(table, field);
  CopyPascal(name, copy->name);
  return copy;
}

UInt8 IE_Item::GetFieldKind() const {
  if (!NamesField()) return 0;
  FieldDescriptor descriptor(nullptr);
  if (!ItemFieldDescriptor(table, field, &descriptor)) return 0;
  return descriptor.Type();
}

void IE_Item::GetDisplayName(StringPtr out) const {
  if (!NamesField()) {
    CopyPascal(name, out);
    return;
  }
  out[0] = 0;
  FieldDescriptor descriptor(nullptr);
  if (!ItemFieldDescriptor(table, field, &descriptor)) return;
  std::string fieldName = descriptor.Name();
  // A Pascal string's length byte cannot count beyond 255.
  if (fieldName.size() > 255) fieldName.resize(255);
  out[0] = UInt8(fieldName.size());
  std::memcpy(out + 1, fieldName.data(), fieldName.size());
}
