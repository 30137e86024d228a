// Checks of stored lines and the field references inside tokens.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "language/core/TokenizedCode.h"
#include "language/core/TokensToText.h"
#include "platform/Endian.h"
#include "platform/Resources.h"
#include "shell/ApplicationConstants.h"
#include "shell/ApplicationGlobals.h"
#include "shell/LanguageSymbols.h"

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

namespace {

// The subtable field of `structure` whose loaded subtable is `subtable`; 0
// when none.
SInt16 FieldHoldingSubtable(const TableStructure* structure, const TableStructure* subtable) {
  const SInt16 count = structure->FieldCount();
  for (SInt16 f = 1; f <= count; ++f)
    if (structure->Subtable(f) == subtable) return f;
  return 0;
}

// Depth-first search below `structure` (at nesting `depth`) for the subtable
// field that holds `subtable`. Answers the structure holding that field and
// appends the subtable fields met on the way, that field included, to
// `path`; a dead end takes back what it added. Links read from a structure
// file are not trusted to end: nothing deeper than kMaxSubtableDepth is
// searched.
TableStructure* SearchSubtableParent(TableStructure* structure, const TableStructure* subtable,
                                     SInt32 depth, std::vector<SInt16>* path) {
  if (depth >= kMaxSubtableDepth) return nullptr;
  const SInt16 count = structure->FieldCount();
  for (SInt16 f = 1; f <= count; ++f) {
    TableStructure* child = structure->Subtable(f);
    if (child == nullptr) continue;
    if (path) path->push_back(f);
    if (child == subtable) return structure;
    if (TableStructure* found = SearchSubtableParent(child, subtable, depth + 1, path))
      return found;
    if (path) path->pop_back();
  }
  return nullptr;
}

void AppendFieldRefText(Str255 text, ConstStr255Param more) {
  const size_t room = 255 - text[0];
  const size_t n = more[0] < room ? more[0] : room;
  std::memcpy(text + 1 + text[0], more + 1, n);
  text[0] = UInt8(text[0] + n);
}

void AppendFieldRefText(Str255 text, const std::string& more) {
  Str255 p;
  p[0] = UInt8(more.size() > 255 ? 255 : more.size());
  std::memcpy(p + 1, more.data(), p[0]);
  AppendFieldRefText(text, p);
}

void AppendFieldRefNumber(Str255 text, SInt32 n) { AppendFieldRefText(text, std::to_string(n)); }

}  // namespace

void ResolveFieldPointer(const CodeToken& tok, TableStructure** outStructure, SInt16* outField) {
  *outStructure = nullptr;
  *outField = 0;
  const SInt16 field = TokenWord(tok.bytes, 2);
  const SInt16 table = TokenWord(tok.bytes, 4);
  const SInt16 pathLength = TokenWord(tok.bytes, 6);
  TableStructureList& tables = OpenTableStructures();
  if (table < 1 || table > tables.Count()) return;
  TableStructure* structure = tables.Structure(table);
  if (structure == nullptr || pathLength < 0) return;
  // The field at +2 leads the path; a path deeper than the token record can
  // hold, or than subtables nest, names nothing.
  constexpr SInt16 kMostEntries = SInt16((kCodeTokenSize - 8) / 2);
  if (pathLength > kMostEntries || pathLength > kMaxSubtableDepth) return;
  SInt16 path[kMostEntries + 1];
  path[0] = field;
  for (SInt16 i = 0; i < pathLength; ++i) path[i + 1] = TokenWord(tok.bytes, 8 + 2 * Size(i));
  SInt32 count = pathLength + 1;
  // Field 0 at the end of a path names the structure reached, not a field.
  const bool wholeStructure = path[count - 1] == 0;
  if (wholeStructure && count == 1) {
    *outStructure = structure;
    return;
  }
  if (wholeStructure) --count;
  TableStructure* owner = nullptr;
  SInt16 last = 0;
  if (!FieldAtPath(*structure, path, count, &owner, &last)) return;
  if (wholeStructure) {
    owner = owner->Subtable(last);
    if (owner == nullptr) return;
    last = 0;
  }
  *outStructure = owner;
  *outField = last;
}

void MakeFieldRefArgument(TableStructure* structure, SInt16 field, CodeToken* tok) {
  TableStructureList& tables = OpenTableStructures();
  if (structure != nullptr && structure->TableNumber() != 0) {
    MakeFieldToken(tok, structure->TableNumber(), field, nullptr, 0);
    return;
  }
  std::vector<SInt16> path;
  for (SInt16 t = 1; structure != nullptr && t <= tables.Count(); ++t) {
    TableStructure* top = tables.Structure(t);
    if (top == nullptr) continue;
    path.clear();
    if (SearchSubtableParent(top, structure, 0, &path) == nullptr) continue;
    // The table's subtable field goes at +2, the deeper ones and the field
    // itself into the path.
    path.push_back(field);
    MakeFieldToken(tok, t, path[0], path.data() + 1, SInt16(path.size() - 1));
    return;
  }
  MakeFieldToken(tok, tables.Count(), field, nullptr, 0);
}

TableStructure* FindSubtableParent(TableStructure* structure, TableStructure* subtable) {
  if (structure == nullptr || subtable == nullptr) return nullptr;
  return SearchSubtableParent(structure, subtable, 0, nullptr);
}

TableStructure* FindSubtableParentInAllTables(TableStructure* subtable) {
  TableStructureList& tables = OpenTableStructures();
  for (SInt16 t = 1; t <= tables.Count(); ++t) {
    if (TableStructure* parent = FindSubtableParent(tables.Structure(t), subtable)) return parent;
  }
  return nullptr;
}

void GetFieldPathName(TableStructure* structure, SInt16 field, Str255 outText) {
  outText[0] = 0;
  if (structure == nullptr) return;
  // A subtable: climb to its table through the fields that hold each level.
  // The parent search is capped, and every step up is a step out of it, so
  // the climb ends.
  std::vector<SInt16> chain;
  TableStructure* top = structure;
  while (top->TableNumber() == 0) {
    TableStructure* parent = FindSubtableParentInAllTables(top);
    if (parent == nullptr) break;
    chain.insert(chain.begin(), FieldHoldingSubtable(parent, top));
    top = parent;
  }
  // Field 0 names the structure itself: its path ends with the field that
  // holds it.
  if (field != 0 || chain.empty()) chain.push_back(field);
  std::string text;
  AppendFieldPathText(&text, top, top->TableNumber(), chain[0], chain.data() + 1,
                      SInt16(chain.size() - 1), false);
  AppendFieldRefText(outText, text);
}

void GetConstantName(ConstStr255Param stored, Str255 outName) {
  outName[0] = 0;
  const bool reference = stored[0] == 5 && stored[1] == 2;
  if (!reference) {
    AppendFieldRefText(outName, stored);
    outName[0] = UInt8(std::min<size_t>(outName[0], shell::kConstantNameLimit));
    return;
  }
  const SInt16 id = SInt16(platform::ReadBE16(stored + 2));
  const SInt16 index = SInt16(platform::ReadBE16(stored + 4));
  // The constants were read from the application's file and those below it.
  const SInt16 saved = CurResFile();
  const SInt16 appFile = shell::AppGlobals().applicationResFile;
  if (appFile > 0) UseResFile(appFile);
  Handle list = GetResource(shell::kConstantsResType, id);
  UseResFile(saved);
  if (list != nullptr) {
    Str255 item;
    shell::GetIndPascalString(item, list, index);
    UInt8 n = 0;
    while (n < item[0] && item[n + 1] != ':') ++n;
    outName[0] = UInt8(std::min<size_t>(n, shell::kConstantNameLimit));
    std::memcpy(outName + 1, item + 1, outName[0]);
    return;
  }
  // No such list: a placeholder the tokenizer reads back as the same
  // reference.
  ConstStringPtr quote = shell::LanguageSymbol(shell::kSymbolConstantQuote);
  AppendFieldRefText(outName, quote);
  AppendFieldRefText(outName, std::string("k"));
  AppendFieldRefNumber(outName, id);
  AppendFieldRefText(outName, shell::LanguageSymbol(shell::kSymbolParameterSeparator));
  AppendFieldRefNumber(outName, index);
  AppendFieldRefText(outName, quote);
  outName[0] = UInt8(std::min<size_t>(outName[0], shell::kConstantNameLimit));
}

}  // namespace language
