#include "language/core/RuntimeLookups.h"

namespace language {

RuntimeLookupHooks& GetRuntimeLookupHooks() {
  static RuntimeLookupHooks hooks;
  return hooks;
}

RecordBuffer* GetCurrentRecordBufferOf(const TableStructure* /*structure*/) { return nullptr; }

TableStructure* FindSubtableOwner(const TableStructure* /*sub*/, SInt16* field,
                                  const TableStructure* /*start*/) {
  *field = 0;
  return nullptr;
}

bool IsFrontProcessWindow(OpaqueWindowPtr* /*window*/) { return false; }

bool IsCurrentFormWindowBehind() { return true; }

}  // namespace language
