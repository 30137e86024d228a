// The module's variable tables ('VART' 0 and 'VART' 1) and the values they
// place in the module's memory.
//
// The tables are arrays of 40-byte records sorted by CompareCompiledNames;
// lookups by name are binary searches. Values live in the model's blocks at
// base + record offset (the module base for 'VART' 0, a process area base
// for 'VART' 1).
#pragma once

#include "language/module/CompiledAddressMap.h"
#include "language/module/CompiledHandleRegistry.h"
#include "platform/MacTypes.h"

namespace language::module {

// Compares a length-prefixed name with a record's name byte by byte as
// unsigned bytes: 1 when the name sorts before the record's, -1 after, 0
// equal. Of two names where one is a prefix of the other the shorter sorts
// first.
int CompareCompiledNames(ConstStr255Param name, const UInt8* record);

// Binary search of count sorted records for name: the index, or the one's
// complement of the insertion point when absent.
SInt32 FindCompiledVariableIndex(ConstStr255Param name, UInt32 count, const UInt8* records);

// Gives each of count records' values (at base + offset in the model) its
// starting type, flag byte and, for tracked ones, one more change. Answers
// false, writing nothing, when a value (with its prefix) does not lie inside
// the model's block at base: the table does not belong to that block.
[[nodiscard]] bool InitCompiledVariables(const UInt8* records, UInt32 base, UInt32 count,
                                         bool interprocess, const CompiledAddressMap& map);

// Disposes of what count records' values own: the handle of a text (+4), of
// a pointer or a picture field (+2), of a picture or BLOB (+6), an array's
// element data (+6) unless the array is undefined. A value outside the model
// is passed over.
void ReleaseCompiledVariables(const UInt8* records, UInt32 base, UInt32 count,
                              const CompiledAddressMap& map, CompiledHandleRegistry& handles);

// The record's fields.
SInt32 RecordOffset(const UInt8* record);
UInt8 RecordTypeCode(const UInt8* record);
UInt16 RecordExtra(const UInt8* record);

}  // namespace language::module
