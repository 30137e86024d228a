#include "language/core/FieldOperands.h"

#include "engine/data/records/RecordBuffer.h"
#include "engine/structure/TableStructure.h"
#include "language/core/MethodFrame.h"

namespace language {

FieldOperandGlobals& FieldOperands() {
  static FieldOperandGlobals globals;
  return globals;
}

void ResetFieldOperandsForTests() { FieldOperands() = FieldOperandGlobals{}; }

SInt16 ResolveFieldArgument(const CodeToken& /*reference*/, TableStructure** descriptor,
                            RecordBuffer** record, SInt16* field, TableStructure* /*context*/) {
  *descriptor = nullptr;
  *record = nullptr;
  *field = 0;
  LastFieldNumber() = 0;
  return 0;
}

void GetFieldArgumentStructure(const CodeToken& /*reference*/, TableStructure** descriptor,
                               SInt16* field, TableStructure* /*context*/) {
  *descriptor = nullptr;
  *field = 0;
}

TableStructure* CurrentSubtableContext() {
  MethodFrame* frame = CurrentMethodFrame();
  return frame ? frame->defaultTable : nullptr;
}

OSErr ReadFieldOperand(const TableStructure* /*descriptor*/, const RecordBuffer* /*record*/,
                       SInt16 /*field*/, LangValue* value, bool /*keepTypes*/) {
  value->type = kUndefinedType;
  return noErr;
}

OSErr EvalFieldOperand(const CodeToken& /*reference*/, LangValue* value) {
  value->type = kUndefinedType;
  return noErr;
}

FieldConversion FindFieldConversion(std::span<const FieldAssignPair> table, UInt8 valueType,
                                    UInt8 fieldType) {
  for (const FieldAssignPair& pair : table)
    if (pair.valueType == valueType && pair.fieldType == fieldType) return pair.conversion;
  return FieldConversion::kNotListed;
}

std::span<const FieldAssignPair> FieldArgumentAssignPairs() { return {}; }

OSErr StoreFieldValue(const TableStructure& /*descriptor*/, RecordBuffer& /*record*/,
                      SInt16 /*field*/, const LangValue& /*value*/,
                      FieldConversion /*conversion*/) {
  return kFieldPairNotStored;
}

void MarkFieldAssigned(SInt16 /*table*/, RecordBuffer& /*record*/, SInt16 /*field*/) {}

void AssignFieldArgument(const CodeToken& /*reference*/, const LangValue* /*value*/) {}

OSErr SetFieldValueExactType(const TableStructure* /*descriptor*/, RecordBuffer* /*record*/,
                             SInt16 /*field*/, const LangValue& /*value*/) {
  return kFieldPairNotStored;
}

}  // namespace language
