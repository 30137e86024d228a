#include "reports/quickreport/QRDataRefs.h"

#include <cstdio>
#include <string>

#include "engine/index/sort/SortCriteria.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/ResourceByteOrder.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "forms/layout/CIFF_File.h"
#include "forms/layout/IFFChunkFormat.h"
#include "forms/layout/IFFFile.h"
#include "framework/core/VValue.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostVariable.h"
#include "framework/system/VEngine.h"
#include "language/core/LangValue.h"
#include "language/core/Statements.h"
#include "language/core/TokenizedCode.h"
#include "language/core/TokensToText.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "plugins/host/ValueImage.h"
#include "reports/quickreport/QRChunkWords.h"
#include "shell/ErrorReporting.h"

namespace quickreport {

namespace {

using forms::kIFFOk;

constexpr SInt32 kFieldChunk = SInt32(MakeOSType("Fild"));
constexpr SInt32 kFormulaChunk = SInt32(MakeOSType("Frml"));
constexpr SInt32 kVariableChunk = SInt32(MakeOSType("Var "));

// The table's structure, or null when the number is outside the structure.
TableStructure* TableOf(SInt16 table) {
  TableStructureList& tables = OpenTableStructures();
  if (table < 1 || table > tables.Count()) return nullptr;
  return tables.Structure(table);
}

VEngine* Engine() { return Framework().engine; }

void SetText(VString& out, const std::string& text) {
  out.FromCString(text.c_str(), kCharSetMacRoman);
}

// The subfield's structure entry, or false when any number is out of range.
bool SubfieldType(SInt16 table, SInt16 field, SInt16 subfield, UInt8* type, std::string* name) {
  TableStructure* structure = TableOf(table);
  if (structure == nullptr || field < 1 || field > structure->FieldCount()) return false;
  if (structure->Field(field).Type() != kQRValueSubtable) return false;
  TableStructure* subtable = structure->Subtable(field);
  if (subtable == nullptr || subfield < 1 || subfield > subtable->FieldCount()) return false;
  if (type != nullptr) *type = subtable->Field(subfield).Type();
  if (name != nullptr) *name = subtable->Field(subfield).Name();
  return true;
}

// Runs the formula as an expression in the calling process, through the
// language's own runner and so with its own access checks; false after a
// language error, which stays the process's.
bool RunFormula(Handle code, LangValue* result) {
  SInt16& pending = shell::LanguageErrorCode();
  if (pending != 0) return false;
  language::ExecuteCode(nullptr, nullptr, code, false, result, 0, 0, nullptr, 0, nullptr, nullptr);
  return pending == 0;
}

// The value goes, as a copy, into the process variable of the formula's
// name, so that later formulas read "C1", "C2"... as the current values of
// earlier formula columns.
void KeepInFormulaVariable(const VString& name, const LangValue& value) {
  if (name.GetLength() == 0) return;
  Str255 pascal = {0};
  name.ToPString(pascal, 255, kCharSetMacRoman);
  LangValue copy;
  CopyValue(&value, &copy);
  if (!SetTypedVariable(nullptr, kProcessScope, pascal, &copy, nullptr, nullptr))
    DisposeValue(&copy);
}

// A framework value of the language's value; the language value keeps its
// handles (the framework value copies what it needs).
VValue* FrameworkValueOf(const LangValue& value) {
  HostVariable variable;
  plugins::ValueToHostVariable(value, &variable);
  return VEngine::ValueFromHostVariable(&variable, true);
}

}  // namespace

CQR_Data_Ref::~CQR_Data_Ref() = default;

void CQR_Data_Ref::GetDefaultTitle(VString& out) { out.Clear(); }

bool IsTextOrNumberType(UInt8 type) {
  switch (type) {
    case 0:
    case 1:
    case 2:
    case 8:
    case 9:
    case 14:
    case 15:
    case 16:
    case 18:
    case 21:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29: return true;
    default: return false;
  }
}

bool IsSortableType(UInt8 type) {
  switch (type) {
    case 0:
    case 1:
    case 4:
    case 6:
    case 8:
    case 9:
    case 11:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 21:
    case 22:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
    case 32: return true;
    default: return false;
  }
}

bool CQR_Data_Ref::IsTextOrNumber() { return IsTextOrNumberType(GetValueType()); }

bool CQR_Data_Ref::IsSortable() { return IsSortableType(GetValueType()); }

// ---- Field references.

void CQR_Data_Field_Ref::GetDefaultTitle(VString& out) {
  GetText(out, 0, true);
  // The name alone: everything up to the table's "]" (a subfield's "'")
  // goes, when that character stands after the first position.
  const UniChar mark = IsSubfield() ? UniChar('\'') : UniChar(']');
  const SInt32 at = out.FindUniChar(mark, 1, false);  // from 1; 0 when absent
  if (at > 1) out.Remove(1, at);
}

void CQR_Data_Field_Ref::GetText(VString& out, SInt16 /*table*/, bool alternate) {
  out.Clear();
  TableStructure* structure = TableOf(tableNumber);
  if (structure == nullptr || fieldNumber < 1 || fieldNumber > structure->FieldCount()) return;
  std::string text;
  VEngine* engine = Engine();
  if (alternate && engine != nullptr) {
    // The structure's alternative names, as the host gives them; a host
    // without names for it answers "[?]?", and the structure's own stand.
    Str255 reference = {0};
    engine->GetFieldReferenceText(reference, tableNumber, fieldNumber, true);
    text.assign(reinterpret_cast<const char*>(reference + 1), reference[0]);
  }
  if (text.empty() || text == "[?]?") {
    // Appended piece by piece: gcc 12 takes a literal joined to a temporary
    // string for an overlapping copy (-Wrestrict).
    text.assign(1, '[');
    text += OpenTableStructures().Name(tableNumber);
    text += ']';
    text += structure->Field(fieldNumber).Name();
  }
  if (IsSubfield()) {
    std::string name;
    if (!SubfieldType(tableNumber, fieldNumber, subfieldNumber, nullptr, &name)) return;
    text += "'" + name;
  }
  SetText(out, text);
}

VValue* CQR_Data_Field_Ref::Evaluate() {
  if (IsSubfield() || TableOf(tableNumber) == nullptr) return nullptr;
  VEngine* engine = Engine();
  return engine != nullptr ? engine->GetFieldValue(tableNumber, fieldNumber, 0) : nullptr;
}

bool CQR_Data_Field_Ref::AppendSortCriterion(SInt16 sortTable, bool ascending) {
  if (IsSubfield() || !IsSortable()) return false;
  // A field of another table is a related level; the sorted table's own
  // is named 0 by the list.
  return ::AddSortCriterion(sortTable, true, ascending, fieldNumber, tableNumber, nullptr);
}

UInt8 CQR_Data_Field_Ref::GetValueType() {
  TableStructure* structure = TableOf(tableNumber);
  if (structure == nullptr || fieldNumber < 1 || fieldNumber > structure->FieldCount())
    return kQRValueUndefined;
  if (!IsSubfield()) return structure->Field(fieldNumber).Type();
  UInt8 type = kQRValueUndefined;
  if (!SubfieldType(tableNumber, fieldNumber, subfieldNumber, &type, nullptr))
    return kQRValueUndefined;
  return type;
}

SInt32 CQR_Data_Field_Ref::WriteToIFF(forms::CIFF_File& file) const {
  SInt32 result = file.PushChunk(kFieldChunk, forms::kIFFPendingSize);
  if (result == kIFFOk) result = file.WriteLong(tableNumber);
  if (result == kIFFOk) result = file.WriteLong(fieldNumber);
  if (result == kIFFOk) result = file.WriteLong(subfieldNumber);
  if (result == kIFFOk) result = file.PopChunk();
  return result;
}

SInt32 CQR_Data_Field_Ref::ReadFromIFF(forms::CIFF_File& file) {
  SInt32 table = 0;
  SInt32 field = 0;
  SInt32 subfield = 0;
  SInt32 result = ReadChunkLong(file, &table);
  if (result == kIFFOk) result = ReadChunkLong(file, &field);
  if (result == kIFFOk) result = ReadChunkLong(file, &subfield);
  if (result != kIFFOk) return result;
  // Stored numbers are 16-bit values widened; anything else is damage.
  if (table != SInt16(table) || field != SInt16(field) || subfield != SInt16(subfield))
    return kQRBadReference;
  TableStructure* structure = TableOf(SInt16(table));
  if (structure == nullptr || field < 0 || field > structure->FieldCount()) return kQRBadReference;
  tableNumber = SInt16(table);
  fieldNumber = SInt16(field);
  subfieldNumber = SInt16(subfield);
  return kIFFOk;
}

SInt32 CQR_Data_Field_Ref::GetSubRecordCount() {
  if (!IsSubfield()) return 1;
  VEngine* engine = Engine();
  if (engine == nullptr ||
      !SubfieldType(tableNumber, fieldNumber, subfieldNumber, nullptr, nullptr))
    return 0;
  return engine->CountSubrecords(tableNumber, fieldNumber);
}

VValue* CQR_Data_Field_Ref::EvaluateSubRecord(SInt32 index) {
  if (!IsSubfield()) return nullptr;
  VEngine* engine = Engine();
  if (engine == nullptr ||
      !SubfieldType(tableNumber, fieldNumber, subfieldNumber, nullptr, nullptr))
    return nullptr;
  return engine->GetSubrecordFieldValue(tableNumber, fieldNumber, subfieldNumber, index, false);
}

// ---- Formula references.

CQR_Data_Formula_Ref::CQR_Data_Formula_Ref(Handle formula, void* area)
    : code(formula), ownerArea(area) {}

CQR_Data_Formula_Ref::~CQR_Data_Formula_Ref() { DisposeHandle(code); }

void CQR_Data_Formula_Ref::GetText(VString& out, SInt16 table, bool alternate) {
  out.Clear();
  if (alternate) {
    out.AssignString(formulaName);
    return;
  }
  TableStructure* structure = TableOf(table);
  if (structure == nullptr || code == nullptr) return;
  language::CTokens2Text converter(code, structure);
  const std::u16string text = language::StripEmbeddedMarks(language::GetTokensText(&converter));
  out.FromUniCString(reinterpret_cast<const UniChar*>(text.c_str()));
}

VValue* CQR_Data_Formula_Ref::Evaluate() {
  if (code == nullptr) return nullptr;
  LangValue result;
  VValue* value = nullptr;
  if (RunFormula(code, &result)) {
    value = FrameworkValueOf(result);
    KeepInFormulaVariable(formulaName, result);
  }
  DisposeValue(&result);
  return value;
}

bool CQR_Data_Formula_Ref::AppendSortCriterion(SInt16 sortTable, bool ascending) {
  if (code == nullptr) return false;
  // A text formula sorts, though a text field cannot.
  if (!IsSortable() && GetValueType() != 2) return false;
  Handle copy = code;
  if (HandToHand(&copy) != noErr) return false;
  // The list owns the copy, and releases it when it refuses the level.
  return ::AddSortCriterion(sortTable, false, ascending, 0, 0, copy);
}

UInt8 CQR_Data_Formula_Ref::GetValueType() {
  // Run once for its type, which is kept; a formula that fails keeps the
  // type its run left (undefined).
  if (valueType != QRValueTypeUnknown) return valueType;
  if (code == nullptr) return kQRValueUndefined;
  LangValue result;
  const bool ran = RunFormula(code, &result);
  // The host's type byte of the result (a picture is the host picture, 10).
  HostVariable variable;
  plugins::ValueToHostVariable(result, &variable);
  valueType = UInt8(variable.type);
  if (ran) KeepInFormulaVariable(formulaName, result);
  DisposeValue(&result);
  return valueType;
}

SInt32 CQR_Data_Formula_Ref::WriteToIFF(forms::CIFF_File& file) const {
  const SInt32 size = code != nullptr ? SInt32(GetHandleSize(code)) : 0;
  SInt32 result = file.PushChunk(kFormulaChunk, forms::kIFFPendingSize);
  if (result == kIFFOk) result = file.WriteLong(size);
  if (result == kIFFOk && size > 0) {
    HLock(code);
    result = file.WriteBytes(*code, size);
    HUnlock(code);
  }
  if (result == kIFFOk) result = file.WriteShort(formulaNumber);
  if (result == kIFFOk) result = file.PopChunk();
  return result;
}

SInt32 CQR_Data_Formula_Ref::ReadFromIFF(forms::CIFF_File& file) {
  DisposeHandle(code);
  code = nullptr;
  formulaName.Clear();
  formulaNumber = -1;
  valueType = QRValueTypeUnknown;
  SInt32 size = 0;
  SInt32 result = ReadChunkLong(file, &size);
  if (result != kIFFOk) return result;
  // The count is stored data: checked against the chunk before anything
  // is allocated for it.
  if (size <= 0 || size > forms::IFFChunkBytesLeft(file.GetCurrent())) return forms::kIFFDamaged;
  Handle h = NewHandle(size);
  if (h == nullptr) return memFullErr;
  HLock(h);
  result = file.ReadBytes(*h, size);
  HUnlock(h);
  if (result != kIFFOk) {
    DisposeHandle(h);
    return result;
  }
  // Tokens of the other byte order are turned round by the walk stored
  // method code takes; a line that does not walk, or that does not validate
  // once turned, is refused and never run.
  bool turned = true;
  if (file.GetCurrent()->swap) {
    HLock(h);
    turned = ConvertTokenizedLineFromFile(size, *h);
    HUnlock(h);
  }
  if (!turned || language::ValidateTokenizedCode(TableOf(1), h) != 0) {
    DisposeHandle(h);
    return kQRBadReference;
  }
  code = h;
  if (forms::IFFChunkBytesLeft(file.GetCurrent()) >= 2) {
    SInt16 number = 0;
    result = ReadChunkShort(file, &number);
    if (result != kIFFOk) return result;
    SetFormulaNumber(number);
  }
  return kIFFOk;
}

void CQR_Data_Formula_Ref::SetFormulaNumber(SInt16 number) {
  formulaNumber = number;
  char digits[8];
  std::snprintf(digits, sizeof digits, "C%d", int(number));
  formulaName.FromCString(digits, kCharSetMacRoman);
}

// ---- Variable references.

void CQR_Data_Var_Ref::GetText(VString& out, SInt16 /*table*/, bool /*alternate*/) {
  out.AssignString(variableName);
}

VValue* CQR_Data_Var_Ref::Evaluate() {
  VEngine* engine = Engine();
  if (engine == nullptr || variableName.GetLength() == 0) return nullptr;
  Str255 name = {0};
  variableName.ToPString(name, 255, kCharSetMacRoman);
  return engine->GetVariableValue(name, 10);
}

SInt32 CQR_Data_Var_Ref::WriteToIFF(forms::CIFF_File& file) const {
  SInt32 result = file.PushChunk(kVariableChunk, forms::kIFFPendingSize);
  if (result == kIFFOk) result = file.WriteString(variableName);
  if (result == kIFFOk) result = file.PopChunk();
  return result;
}

SInt32 CQR_Data_Var_Ref::ReadFromIFF(forms::CIFF_File& file) {
  return file.ReadString(variableName);
}

}  // namespace quickreport
