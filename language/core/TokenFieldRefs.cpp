// Checks of stored lines and the field references inside tokens.
#include <cstring>

#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "language/core/TokenizedCode.h"
#include "platform/Endian.h"
#include "shell/ApplicationGlobals.h"

namespace language {

namespace {

enum class FieldCheck { kPass, kFault, kStopAll };

FieldCheck CheckFieldToken(const UInt8* tok, TableStructure* defaultTable) {
  const SInt16 field = TokenWord(tok, 2);
  const SInt16 table = TokenWord(tok, 4);
  const SInt16 pathLength = TokenWord(tok, 6);
  TableStructureList& tables = OpenTableStructures();
  if (table < 0 || table > tables.Count()) return FieldCheck::kFault;
  if (field == 0) return FieldCheck::kPass;
  TableStructure* structure = table == 0 ? defaultTable : tables.Structure(table);
  if (structure == nullptr) return FieldCheck::kPass;  // table 0 with no default table
  if (field < 0 || field > structure->FieldCount() || pathLength < 0) return FieldCheck::kFault;
  if (pathLength == 0) return FieldCheck::kPass;
  if (!structure->Field(field).IsSubtable()) return FieldCheck::kFault;
  // Deeper paths than the token record holds are left to the caller.
  if (pathLength > 5) return FieldCheck::kStopAll;
  TableStructure* level = structure->Subtable(field);
  for (SInt16 i = 0; i < pathLength && level != nullptr; ++i) {
    const SInt16 entry = TokenWord(tok, 8 + 2 * Size(i));
    if (entry < 0 || entry > level->FieldCount()) return FieldCheck::kFault;
    if (i + 1 < pathLength) {
      if (entry == 0 || !level->Field(entry).IsSubtable()) return FieldCheck::kFault;
      level = level->Subtable(entry);
    }
  }
  return FieldCheck::kPass;
}

}  // namespace

SInt16 ValidateTokenizedCode(TableStructure* defaultTable, Handle line) {
  SInt16 pos = 0;
  for (;;) {
    if (pos < 0) return kTokenPositionLost;
    CodeToken tok;
    NextToken(line, &tok, &pos);
    const UInt8* t = tok.bytes;
    switch (t[0]) {
      case kTokEndOfLine: return pos < 0 ? kTokenPositionLost : 0;
      case kTokOperator:
        if (t[2] > kLastOperatorCode) return kTokenBadOperator;
        break;
      case kTokCommand:
        if (TokenWord(t, 2) > shell::AppGlobals().mainStringCount) return kTokenBadCommand;
        break;
      case kTokConstant:
        switch (t[2]) {
          case kConstString:
          case kConstReal:
          case kConstDate:
          case kConstLong:
          case kConstTime:
          case kConstInt64: break;
          default: return kTokenBadConstantKind;
        }
        break;
      case kTokField:
        switch (CheckFieldToken(t, defaultTable)) {
          case FieldCheck::kPass: break;
          case FieldCheck::kFault: return kTokenBadFieldRef;
          case FieldCheck::kStopAll: return 0;
        }
        break;
      case kTokParameter:
        if (TokenWord(t, 2) < -1) return kTokenBadParameter;
        break;
      default:
        if (t[0] > kTokLastKind) return kTokenBadKind;
        break;
    }
  }
}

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
