// Checks of stored lines and the field references inside tokens.
#include <cstring>

#include "engine/structure/TableStructure.h"
#include "language/core/TokenizedCode.h"
#include "platform/Endian.h"

namespace language {

SInt16 ValidateTokenizedCode(TableStructure* /*defaultTable*/, Handle /*line*/) { return 0; }

void ResolveFieldPointer(const CodeToken& /*tok*/, TableStructure** outStructure,
                         SInt16* outField) {
  *outStructure = nullptr;
  *outField = 0;
}

void MakeFieldRefArgument(TableStructure* /*structure*/, SInt16 field, CodeToken* tok) {
  MakeFieldToken(tok, 0, field, nullptr, 0);
}

TableStructure* FindSubtableParent(TableStructure* /*structure*/, TableStructure* /*subtable*/) {
  return nullptr;
}

TableStructure* FindSubtableParentInAllTables(TableStructure* /*subtable*/) { return nullptr; }

void GetFieldPathName(TableStructure* /*structure*/, SInt16 /*field*/, Str255 outText) {
  outText[0] = 0;
}

void GetConstantName(ConstStr255Param stored, Str255 outName) {
  const UInt8 n = stored[0] > 31 ? 31 : stored[0];
  outName[0] = n;
  std::memcpy(outName + 1, stored + 1, n);
}

}  // namespace language
