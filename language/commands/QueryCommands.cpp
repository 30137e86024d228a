/*
 * Turns the arguments of the query and sorting commands into criteria lines, sort levels or copied
 * formulas, and hands them to the engine's query and sort routines. Criteria lines gather over
 * several calls in TableState; the call that runs them negates their count to mark them used, and
 * the next call that appends or runs lines frees them first. Where a result goes is shared state
 * in EngineProcessGlobals, set by Command396 and read by QueryRecordKeeper, which either restores
 * the loaded record or shows the first one found. Failures of the engine's queries and sorts land
 * in LastFileError, except a stopped operation.
 */
#include "language/commands/QueryCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>

#include "debugger/LineBreaks.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/TableState.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/query/CriterionLine.h"
#include "engine/index/query/QueryByCriteria.h"
#include "engine/index/query/QueryByFormula.h"
#include "engine/index/selection/RecordBitmap.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sort/SortCriteria.h"
#include "engine/index/sort/SortSelection.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/NumberText.h"
#include "framework/system/PStrings.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/core/CriterionKeys.h"
#include "language/core/DisplayFormats.h"
#include "language/core/Expressions.h"
#include "language/core/LangValue.h"
#include "language/core/MethodFrame.h"
#include "language/core/RecordDeletion.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/TokenizedCode.h"
#include "language/core/VariableRef.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

namespace language::commands {

namespace {

// Operator codes as the parser gives them.
enum : UInt8 {
  kQueryOpStar = 3,
  kQueryOpLess = 4,
  kQueryOpGreater = 5,
  kQueryOpEqual = 6,
  // This code has two meanings: between a field and its value it is "not equal", in front of the
  // field it joins the line with "except" (see Command277).
  kQueryOpHash = 7,
  kQueryOpAnd = 8,
  kQueryOpOr = 9,
  kQueryOpLessOrEqual = 11,
  kQueryOpGreaterOrEqual = 12,
};

// The table a field reference with table 0 means: the running method's.
SInt16 QueryFieldTable(const CommandArgs* args, const CommandParam& param) {
  // Gives 0 when the reference names no table and no method frame is there, so a caller has to be
  // ready for 0.
  if (param.field.table != 0) return param.field.table;
  return args->frame != nullptr ? args->frame->tableNumber : 0;
}

bool QueryIsFieldParam(const CommandParam* param) {
  return param != nullptr && param->kind == kParamField && param->field.field > 0;
}

// Tables and fields arrive with the same kind, kParamField; a field number of 0 together with a
// table number is what marks a table.
bool QueryIsTableParam(const CommandParam* param) {
  return param != nullptr && param->kind == kParamField && param->field.field == 0 &&
         param->field.table != 0;
}

// Keeps the table's loaded current record (and the state's modified flag and
// work word) across a query whose result does not replace the selection;
// otherwise makes the first found record current afterwards.
class QueryRecordKeeper {
 public:
  // Must be built before the query runs: it reads the destination and copies the modified flag and
  // work word while they still describe the loaded record. A failed push leaves pushed_ false, so
  // the destructor then pops nothing.
  explicit QueryRecordKeeper(SInt16 table) : table_(table) {
    TableState* state = GetTableState(table);
    if (state == nullptr) return;
    if (GetEngineProcessGlobals().queryDestination != kQueryIntoSelection && state->loaded) {
      modified_ = state->modified;
      workWord_ = state->workWord;
      pushed_ = PushRecord(table) == noErr;
    }
  }
  // Runs on any way out of the scope, failed queries included. With a destination other than the
  // selection and no record pushed it does nothing, since there is neither a record to restore nor
  // a new selection to show.
  ~QueryRecordKeeper() {
    TableState* state = GetTableState(table_);
    if (state == nullptr) return;
    if (pushed_) {
      IgnoreError(PopRecord(table_), "the pushed record was loaded a moment ago");
      // Written after the pop, so these values win over whatever loading the record back left in
      // the state.
      state->modified = modified_;
      state->workWord = workWord_;
    } else if (GetEngineProcessGlobals().queryDestination == kQueryIntoSelection) {
      ShowFirstSelectedRecord(table_);
    }
  }
  // A copy would pop the same pushed record a second time.
  QueryRecordKeeper(const QueryRecordKeeper&) = delete;
  QueryRecordKeeper& operator=(const QueryRecordKeeper&) = delete;

 private:
  SInt16 table_;
  bool pushed_ = false;
  UInt8 modified_ = 0;
  SInt32 workWord_ = 0;
};

void QuerySetWithinSelection(bool within) {
  // The flag stays in the process globals between commands, so a run over the whole table has to
  // clear it; otherwise a 277 after a 341 would still search the selection. The other bits are
  // kept.
  UInt8& flags = GetEngineProcessGlobals().queryFlags;
  flags = within ? UInt8(flags | kQueryInSelection) : UInt8(flags & ~kQueryInSelection);
}

// Lines already used by a query are released before anything else.
void QueryReleaseUsedCriteria(TableState* state) {
  // A negative count marks used lines. Zero or a positive count means lines still waiting to run,
  // and those must survive.
  if (state->criteriaCount >= 0) return;
  if (state->criteriaLines != nullptr) DisposeHandle(state->criteriaLines);
  if (state->criteriaExtras != nullptr) DisposeHandle(state->criteriaExtras);
  state->criteriaLines = nullptr;
  state->criteriaExtras = nullptr;
  state->criteriaCount = 0;
}

// Appends a line and its extra; nothing changes when either cannot grow.
bool QueryAppendCriteria(TableState* state, const UInt8* line, const UInt8* extra) {
  // The count must not be negative here, as it gives both the new sizes and the offsets;
  // Command277 calls QueryReleaseUsedCriteria just before for that reason.
  const SInt32 count = state->criteriaCount;
  if (state->criteriaLines == nullptr) state->criteriaLines = NewHandle(0);
  if (state->criteriaExtras == nullptr) state->criteriaExtras = NewHandle(0);
  if (state->criteriaLines == nullptr || state->criteriaExtras == nullptr) return false;
  SetHandleSize(state->criteriaLines, (count + 1) * kCriterionLineSize);
  if (MemError() != noErr) return false;
  SetHandleSize(state->criteriaExtras, (count + 1) * kCriterionExtraSize);
  if (MemError() != noErr) {
    // The lines had already grown, so they go back to the old size. Both lists then still hold
    // count entries and a later append starts from matching sizes.
    SetHandleSize(state->criteriaLines, count * kCriterionLineSize);
    return false;
  }
  // The handles are dereferenced after both resizes, because growing a handle can move its block.
  std::memcpy(*state->criteriaLines + count * kCriterionLineSize, line, kCriterionLineSize);
  std::memcpy(*state->criteriaExtras + count * kCriterionExtraSize, extra, kCriterionExtraSize);
  state->criteriaCount = SInt16(count + 1);
  return true;
}

// The type of a field reached by the reference's subtable path; false when
// the path or field does not exist.
bool QueryReferencedFieldType(SInt16 table, const FieldRefWords& ref, UInt8* type) {
  TableStructure* structure = OpenTableStructures().Structure(table);
  if (structure == nullptr) return false;
  // The reference names the table's field first, then one field per
  // subtable level down.
  SInt16 path[6] = {};
  // path has six places, the first taken by the table's own field, which leaves room for five
  // levels. Field 12 with the path {1} becomes 12, 1 and a length of 2.
  const SInt32 depth = std::clamp<SInt32>(ref.pathCount, 0, 5);
  path[0] = ref.field;
  for (SInt32 i = 0; i < depth; ++i) path[i + 1] = ref.path[i];
  TableStructure* owner = nullptr;
  SInt16 field = 0;
  if (!FieldAtPath(*structure, path, depth + 1, &owner, &field) || owner == nullptr) return false;
  *type = owner->Field(field).Type();
  return true;
}

bool QueryIsTextValueType(UInt8 type) { return type == kTextType || type == kAlphaType; }

// The criterion's value in the field's type; false when it does not fit.
bool QueryCriterionValue(const LangValue& value, UInt8 fieldType, FieldKey* key) {
  *key = FieldKey{};
  key->type = fieldType;
  // A text value is parsed in the type of the field, so "12" works on a longint field and "True"
  // on a boolean one. Types without a text form here, such as pictures, end in the default and
  // return false.
  if (QueryIsTextValueType(value.type) || value.type == kFixedStringType) {
    Str255 text;
    ValueToAlpha(&value, text);
    switch (fieldType) {
      case kFieldAlpha:
      case kFieldText:
        // Longer texts are cut to kKeyTextLength; the first byte holds the length, so the copy
        // below takes exactly that many characters.
        key->text[0] = std::min<UInt8>(text[0], kKeyTextLength);
        std::memcpy(key->text + 1, text + 1, key->text[0]);
        return true;
      case kFieldReal: TextToReal(text, &key->real, false); return true;
      case kFieldDate: {
        DateRecord date{};
        TextToDate(text, &date);
        // Year, month and day are packed from the high bits down: 17 December 2026 is 2026 << 32 |
        // 12 << 16 | 17. The UInt16 casts keep a negative month or day from spreading its sign
        // into the year.
        key->number = SInt64(date.year) << 32 | SInt64(UInt16(date.month)) << 16 | UInt16(date.day);
        return true;
      }
      case kFieldBoolean: {
        SInt16 flag = 0;
        TextToBoolean(text, &flag);
        key->number = flag != 0;
        return true;
      }
      case kFieldInteger: key->number = SInt16(PStringToLong(text)); return true;
      case kFieldLongint: key->number = PStringToLong(text); return true;
      case kFieldTime: {
        SInt32 seconds = 0;
        TextToTime(text, &seconds);
        key->number = seconds;
        return true;
      }
      default: return false;
    }
  }
  // Values that are not text must belong to the field's own family. Reals and longints may stand
  // for each other, but a date on a longint field or a boolean on a date field is refused.
  switch (fieldType) {
    case kFieldReal:
    case kFieldInteger:
    case kFieldLongint: {
      if (value.type != kRealType && value.type != kLongintType) return false;
      const double n = value.type == kRealType ? value.real : double(value.longint);
      if (fieldType == kFieldReal) {
        key->real = n;
      } else {
        // NaN and the infinities have no rounded integer, so they are refused before the
        // conversion.
        if (!std::isfinite(n)) return false;
        // Clamping first keeps the rounded number within 32 bits: 3e9 becomes 2147483647. Halves
        // round away from zero, so 2.5 becomes 3.
        const SInt64 rounded = std::llround(std::clamp(n, -2147483648.0, 2147483647.0));
        key->number = fieldType == kFieldInteger ? SInt64(SInt16(rounded)) : rounded;
      }
      return true;
    }
    case kFieldDate:
      return value.type == kDateType && CriterionFromValue(value, fieldType, key) == noErr;
    case kFieldBoolean:
      if (value.type != kBooleanType) return false;
      key->number = value.boolean != 0;
      return true;
    case kFieldTime:
      if (value.type != kTimeType) return false;
      key->number = value.longint;
      return true;
    default: return false;
  }
}

UInt8 QueryComparisonFromOperator(UInt8 code) {
  switch (code) {
    case kQueryOpEqual: return kCompareIsEqual;
    case kQueryOpHash: return kCompareIsNotEqual;
    case kQueryOpGreater: return kCompareIsGreater;
    case kQueryOpGreaterOrEqual: return kCompareIsGreaterOrEqual;
    case kQueryOpLess: return kCompareIsLess;
    case kQueryOpLessOrEqual: return kCompareIsLessOrEqual;
    // Any other code counts as equal, just as an unknown text does in ComparisonFromText.
    default: return kCompareIsEqual;
  }
}

// Runs the table's criteria lines (none when they were used already) and
// marks them used.
void QueryRunCriteria(SInt16 table, bool withinSelection) {
  TableState* state = GetTableState(table);
  if (state == nullptr) return;
  // Has to come before the count is read: afterwards it is zero or positive, and lines that ran
  // before cannot run again.
  QueryReleaseUsedCriteria(state);
  // Lives until the function returns, so the record is restored or the first found one shown after
  // the query has finished and the lines are marked.
  QueryRecordKeeper keeper(table);
  QuerySetWithinSelection(withinSelection);
  const SInt32 count = state->criteriaCount;
  const OSErr err =
      QueryByCriteria(table, false, count > 0 ? state->criteriaLines : nullptr,
                      count > 0 ? state->criteriaExtras : nullptr, count, true, false);
  // Three lines that ran leave -3, and a count of 0 stays 0. The handles remain allocated until
  // QueryReleaseUsedCriteria sees the negative count. This happens after a failed query too.
  state->criteriaCount = SInt16(-count);
  if (err != noErr && err != kErrOperationStopped) LastFileError() = err;
}

UInt8 QueryTokenKindAt(Handle code, SInt16 position) {
  // Reads through a copy of the position, so looking at a token does not move the caller along.
  SInt16 pos = position;
  return TokenKind(ReadToken(code, &pos));
}

bool QueryIsOpening(UInt8 kind) {
  return kind == kTokOpenParen || kind == kTokOpenBrace || kind == kTokCharRefOpen;
}
bool QueryIsClosing(UInt8 kind) {
  return kind == kTokCloseParen || kind == kTokCloseBrace || kind == kTokCharRefClose;
}

// The tokens of one criterion from *position up to a separator or closing
// parenthesis at depth 0 or the end of the line; *position is left on the
// token that ended it. Nil when none or memory runs out.
Handle QueryCopyCriterionTokens(Handle code, SInt16* position, bool* failed) {
  *failed = false;
  Handle part = nullptr;
  SInt16 depth = 0;
  for (;;) {
    const SInt16 at = *position;
    const UInt8 kind = QueryTokenKindAt(code, at);
    if (kind == kTokEndOfLine) break;
    // Tested before depth changes, so a closing parenthesis ends the criterion if it was opened
    // outside it. In "(a;b)+c;d" the first separator is at depth 1 and is copied, while the second
    // ends the part.
    if ((kind == kTokSeparator || QueryIsClosing(kind)) && depth == 0) break;
    if (QueryIsOpening(kind)) ++depth;
    if (QueryIsClosing(kind)) --depth;
    CodeToken token;
    NextToken(code, &token, position);
    // A token that does not advance the position would repeat forever, so it ends the copy.
    if (*position <= at) break;
    // The line is made with the first token copied, which is why an empty criterion gives nil
    // without *failed being set.
    if (part == nullptr) part = NewTokenizedLine();
    if (part == nullptr || AppendToken(part, token) != noErr) {
      if (part != nullptr) DisposeHandle(part);
      LastFileError() = memFullErr;
      *failed = true;
      return nullptr;
    }
  }
  return part;
}

// The single token of a one-token line, read into *token.
bool QuerySingleToken(Handle part, CodeToken* token) {
  SInt16 pos = 0;
  // Reads the first token and then looks at what follows it. A longer line returns false but still
  // leaves its first token in *token.
  NextToken(part, token, &pos);
  return QueryTokenKindAt(part, pos) == kTokEndOfLine;
}

// Adds a field level as 49 and 300 do; false when the sort refused it.
bool QueryAddFieldLevel(SInt16 table, SInt16 fieldTable, SInt16 field, bool ascending) {
  // A field of the sorted table itself is passed with table 0, and a field of another table keeps
  // its number.
  return AddSortCriterion(table, true, ascending, field, fieldTable == table ? 0 : fieldTable,
                          nullptr);
}

void QuerySetLastLevelDirection(SInt16 table, bool descending) {
  TableState* state = GetTableState(table);
  // A direction that comes before any level has nothing to act on and is ignored.
  if (state != nullptr && !state->sortLevels.empty())
    state->sortLevels.back().descending = descending ? 1 : 0;
}

void QuerySortAndShowFirst(SInt16 table, bool interactive) {
  const OSErr err = SortSelection(table, 0, interactive, 0);
  if (err != noErr && err != kErrOperationStopped) LastFileError() = err;
  ShowFirstSelectedRecord(table);
}

}  // namespace

UInt8 ComparisonFromText(ConstStr255Param text) {
  // Compares the whole Pascal string, length byte included, so ">" does not match ">=" and the
  // order of the tests below is free. "=<" matches none of them and gives equal.
  auto is = [&](const char* s) {
    const size_t n = std::strlen(s);
    return text[0] == n && std::memcmp(text + 1, s, n) == 0;
  };
  if (is("#")) return kCompareIsNotEqual;
  if (is(">=")) return kCompareIsGreaterOrEqual;
  if (is("<=")) return kCompareIsLessOrEqual;
  if (is(">")) return kCompareIsGreater;
  if (is("<")) return kCompareIsLess;
  return kCompareIsEqual;
}

Handle CopyFormulaTokens(Handle code, SInt16 position, bool* failed) {
  SInt16 pos = position;
  return QueryCopyCriterionTokens(code, &pos, failed);
}

// Reads an optional table, an optional conjunction, then field, comparison and value; i moves past
// the optional ones so that the rest is found relative to it. One call adds at most one line. The
// lines run when nothing follows the value, or when no field was given at all.
void Command277(CommandArgs* args, const CommandConstants&) {
  CommandFrameGuard guard(args);
  SInt16 i = 1;
  SInt16 table = 0;
  UInt8 conjunction = kConjunctionAnd;
  if (QueryIsTableParam(ArgumentParam(*args, 1))) {
    table = ArgumentParam(*args, 1)->field.table;
    i = 2;
  }
  switch (OperatorMarker(args, i)) {
    case kQueryOpAnd:
      conjunction = kConjunctionAnd;
      ++i;
      break;
    case kQueryOpOr:
      conjunction = kConjunctionOr;
      ++i;
      break;
    case kQueryOpHash:
      conjunction = kConjunctionExcept;
      ++i;
      break;
    default: break;
  }
  // The table is the one named, else the default one, else (further down) the table of the field.
  if (table == 0) table = DefaultTable();
  const bool hasField = i <= args->count;
  bool run = true;
  if (hasField) {
    const CommandParam* field = ArgumentParam(*args, i);
    if (!QueryIsFieldParam(field)) {
      RaiseArgumentError(kErrCriterionNotAField);
      return;
    }
    const SInt16 fieldTable = QueryFieldTable(args, *field);
    if (table == 0) table = fieldTable;
    UInt8 comparison = kCompareIsEqual;
    // The comparison comes either as an operator parameter or as a text such as ">=".
    if (const UInt8 op = OperatorMarker(args, SInt16(i + 1)); op != 0) {
      comparison = QueryComparisonFromOperator(op);
    } else {
      Str255 text;
      ParamText(args, SInt16(i + 1), text);
      comparison = ComparisonFromText(text);
    }
    UInt8 type = 0;
    const LangValue* value = ArgumentValue(*args, SInt16(i + 2));
    CriterionLine line;
    // The value is checked before the state is touched, so a refused value leaves the gathered
    // lines, used or not, as they were.
    if (!QueryReferencedFieldType(fieldTable, field->field, &type) || value == nullptr ||
        !QueryCriterionValue(*value, type, &line.value)) {
      RaiseArgumentError(kErrValueNotForCriterion);
      return;
    }
    if (table == 0) {
      RaiseArgumentError(kErrNoDefaultTable);
      return;
    }
    TableState* state = GetTableState(table);
    if (state == nullptr) {
      RaiseArgumentError(kErrNoDefaultTable);
      return;
    }
    // Used lines have a negative count and pass this test; they are released next, so the limit
    // applies to waiting lines.
    if (state->criteriaCount > kMaxCriterionLines - 1) {
      RaiseArgumentError(kErrTooManyCriteria);
      return;
    }
    QueryReleaseUsedCriteria(state);
    // A subfield: the line holds the subfield negated and the extra the
    // subtable fields leading to it, from the table down.
    const FieldRefWords& ref = field->field;
    const SInt16 depth = std::clamp<SInt16>(ref.pathCount, 0, kMaxCriterionPathDepth);
    // With field 12 and path {1} the line holds field -1, depth 1 and path[0] = 12. With path {3,
    // 1} it holds -1, depth 2 and the path 12, 3.
    line.field = depth > 0 ? SInt16(-ref.path[depth - 1]) : ref.field;
    line.depth = depth;
    for (SInt16 k = 0; k < depth; ++k) line.path[k] = k == 0 ? ref.field : ref.path[k - 1];
    line.table = fieldTable;
    line.comparison = comparison;
    line.conjunction = conjunction;
    UInt8 bytes[kCriterionLineSize];
    UInt8 extra[kCriterionExtraSize];
    WriteCriterionLine(line, bytes, extra);
    if (!QueryAppendCriteria(state, bytes, extra)) {
      ReportMemoryFailure(kQueryMemoryItem);
      return;
    }
    // With table, field, operator and value, i is 2 and count is 4: 5 > 4, so the lines run. A
    // fifth parameter makes it 5 > 5, and the line waits for a later call.
    run = i + 3 > args->count;
  }
  if (!run) return;
  if (table == 0) {
    RaiseArgumentError(kErrNoDefaultTable);
    return;
  }
  QueryRunCriteria(table, args->command == 341);
}

// Serves 48, 207 and 70. A formula takes three slots, so four or more arguments mean a table and a
// formula, two or three a formula for the default table, and one a table alone.
void Command48(CommandArgs* args, const CommandConstants& constants) {
  CommandFrameGuard guard(args);
  SInt16 table = 0;
  Handle code = nullptr;
  SInt16 position = 0;
  bool hasFormula = false;
  if (args->count >= 4) {
    table = ParamTable(args, 1);
    hasFormula = CodePositionParam(args, 2, &code, &position);
  } else if (args->count >= 2) {
    hasFormula = CodePositionParam(args, 1, &code, &position);
  } else if (args->count == 1) {
    table = ParamTable(args, 1);
  }
  if (table == 0) table = DefaultTable();
  if (table == 0 || GetTableState(table) == nullptr) {
    RaiseArgumentError(kErrNoDefaultTable);
    return;
  }
  Handle formula = nullptr;
  if (hasFormula) {
    bool failed = false;
    // The copy belongs to this function and is disposed on each path below; the tokens in the
    // running line are left untouched.
    formula = CopyFormulaTokens(code, position < 0 ? 0 : position, &failed);
    if (failed) {
      ReportMemoryFailure(kQueryMemoryItem);
      return;
    }
  }
  // 70 leaves before the keeper is built: it changes the selected records instead of selecting
  // others, and then shows the first one again. Without a formula it does only the latter.
  if (args->command == 70) {
    if (formula != nullptr) {
      const bool flag = constants.count > 0 && constants.values[0] != 0;
      const OSErr err = ApplyFormulaToSelection(formula, table, flag);
      if (err != noErr && err != kErrOperationStopped) LastFileError() = err;
      DisposeHandle(formula);
    }
    ShowFirstSelectedRecord(table);
    return;
  }
  const bool within = args->command == 207;
  QueryRecordKeeper keeper(table);
  // Without a formula the call goes to QueryByCriteria with no lines, and lines still waiting in
  // the state are not used up.
  if (formula == nullptr) {
    QuerySetWithinSelection(within);
    debugger::DismissDebugWindow();
    const OSErr err = QueryByCriteria(table, false, nullptr, nullptr, 0, true, false);
    if (err != noErr && err != kErrOperationStopped) LastFileError() = err;
    return;
  }
  Handle selection = nullptr;
  Handle created = nullptr;
  OSErr err = noErr;
  // With a formula the search is limited by bitmaps of the selected records, not by the flag in
  // the globals. For 48 both bitmaps stay nil.
  if (within) {
    selection = NewHandle(0);
    err = selection == nullptr ? OSErr(memFullErr) : SizeBitmapForTable(selection, table);
    if (err == noErr) {
      ClearAllBitmapBits(selection, table);
      const SInt32 count = SelectionCount(table);
      for (SInt32 k = 0; k < count; ++k) {
        const SInt32 record = GetSelectedRecordNumber(k, table);
        // Records created in the transaction have numbers from kFirstTransactionRecord on. They
        // would lie far outside the table's bitmap, so they are left for the second one.
        if (record >= 0 && record < kFirstTransactionRecord) SetBitmapBit(selection, record);
      }
      if (InTransaction()) {
        created = NewHandle(0);
        // The negated table number stands for the records the transaction created, and the bitmap
        // is sized for those.
        err = created == nullptr ? OSErr(memFullErr) : SizeBitmapForTable(created, SInt16(-table));
        if (err == noErr) {
          ClearAllBitmapBits(created, SInt16(-table));
          for (SInt32 k = 0; k < count; ++k) {
            const SInt32 record = GetSelectedRecordNumber(k, table);
            // Bits count from the first created record: number kFirstTransactionRecord sets bit 0,
            // the next one bit 1.
            if (record >= kFirstTransactionRecord)
              SetBitmapBit(created, record - kFirstTransactionRecord);
          }
        }
      }
    }
  }
  // Skipped when a bitmap could not be made, since a partial one would narrow the search wrongly;
  // the error then goes through the same reporting and disposal.
  if (err == noErr) err = QueryByFormula(formula, selection, created, table);
  if (err != noErr && err != kErrOperationStopped) LastFileError() = err;
  if (err == memFullErr) ReportMemoryFailure(kQueryMemoryItem);
  if (selection != nullptr) DisposeHandle(selection);
  if (created != nullptr) DisposeHandle(created);
  DisposeHandle(formula);
}

void Command292(CommandArgs*, const CommandConstants&) {
  // The query editor is a window: no process of this server has one.
  RaiseArgumentError(kErrNoQueryEditor);
}

void Command396(CommandArgs* args, const CommandConstants&) {
  EngineProcessGlobals& globals = GetEngineProcessGlobals();
  SInt32 mode = args->count >= 2 ? ParamLong(args, 1) : 0;
  if (mode != kQueryIntoSelection) {
    const CommandParam* variable = ArgumentParam(*args, 2);
    // A variable is kept by reference and, for modes other than the count, read for its name. A
    // field or an operator is not kept as a variable and goes through ParamName below.
    if (variable != nullptr && variable->kind != kParamOperator && variable->kind != kParamField) {
      // The reference outlives the command (the engine hands it the count
      // of later queries): one per process block, replaced by the next.
      static std::map<const EngineProcessGlobals*, std::unique_ptr<VariableRef>> kept;
      auto& slot = kept[&globals];
      // Assigning the slot destroys the previous reference, so the pointer in the globals has to
      // be renewed right after it.
      slot = std::make_unique<VariableRef>(MakeVariableRef(*variable));
      globals.queryDestinationVariable = slot.get();
      if (mode != kQueryIntoCount) {
        // Evaluating the argument leaves its value in PreviousValue, from which the name is taken;
        // it is cut to kSetNameLength before the copy into the globals.
        GetArgumentVariable(*args, 2);
        Str255 name;
        ValueToAlpha(&PreviousValue(), name);
        TruncatePString(name, kSetNameLength);
        std::memcpy(globals.queryDestinationName, name, size_t(name[0]) + 1);
        if (name[0] == 0) mode = kQueryIntoSelection;
      }
    } else {
      Str255 name;
      ParamName(args, 2, name, kSetNameLength);
      std::memcpy(globals.queryDestinationName, name, size_t(name[0]) + 1);
      // A count needs a variable to receive it and the other modes need a name. Lacking that, the
      // destination falls back to the selection, although the name has already been stored.
      if (mode == kQueryIntoCount || name[0] == 0) mode = kQueryIntoSelection;
    }
  }
  globals.queryDestination = mode;
}

void Command661(CommandArgs* args, const CommandConstants&) {
  EngineProcessGlobals& globals = GetEngineProcessGlobals();
  globals.queryLockAware = 1;
  globals.queryLockWait = args->count >= 1 ? ParamLong(args, 1) : 0;
}

// Builds sort levels from fields, each optionally followed by a direction, and then sorts or keeps
// the levels for the next call. The first field decides the sorted table; later ones may belong to
// other tables.
void Command49(CommandArgs* args, const CommandConstants&) {
  CommandFrameGuard guard(args);
  SInt16 table = 0;
  bool keep = false;
  for (SInt16 i = 1; i <= args->count && shell::LanguageErrorCode() == 0; ++i) {
    const CommandParam* param = ArgumentParam(*args, i);
    if (param == nullptr || param->kind != kParamField) {
      // Directions are consumed together with their field below, so what arrives here is something
      // else. With Price, > and * the loop takes > along with Price and meets * at i = 3.
      keep = true;
      continue;
    }
    const SInt16 fieldTable = QueryFieldTable(args, *param);
    if (table == 0) {
      table = fieldTable;
      TableState* state = GetTableState(table);
      if (state == nullptr) {
        RaiseArgumentError(kErrNoDefaultTable);
        return;
      }
      // Levels kept by the previous call are extended, and clearing the flag makes them last for
      // one more call. Without the flag the old levels go.
      if (state->sortLevelsKept)
        state->sortLevelsKept = 0;
      else
        ClearSortCriteria(table);
    }
    TableState* state = GetTableState(table);
    // Checked before the level is added, and kept levels count too: with kMaxSortLevels levels
    // present the next field is refused.
    if (state->sortLevels.size() >= size_t(kMaxSortLevels)) {
      RaiseArgumentError(kErrTooManySortLevels);
      return;
    }
    bool added = false;
    // A table alone (field 0) sets the sorted table but adds no level; added stays false, so an
    // operator after it changes no direction.
    if (param->field.field > 0) {
      added = QueryAddFieldLevel(table, fieldTable, param->field.field, true);
      if (!added) {
        RaiseArgumentError(kErrUnsortableField);
        return;
      }
    }
    if (const UInt8 op = OperatorMarker(args, SInt16(i + 1)); op != 0) {
      ++i;
      if (op == kQueryOpLess && added) QuerySetLastLevelDirection(table, true);
    }
  }
  if (shell::LanguageErrorCode() != 0) return;
  if (table == 0) table = DefaultTable();
  TableState* state = table != 0 ? GetTableState(table) : nullptr;
  if (state == nullptr) {
    RaiseArgumentError(kErrNoDefaultTable);
    return;
  }
  if (keep) {
    state->sortLevelsKept = 1;
    return;
  }
  QuerySortAndShowFirst(table, false);
}

void Command296(CommandArgs* args, const CommandConstants&) {
  CommandFrameGuard guard(args);
  // 300 names its table first; 296's list starts with its first field.
  const CommandParam* first = ArgumentParam(*args, 1);
  // For 296 the first parameter is both the first level and the source of the table number; for
  // 300 the levels start at the second.
  const SInt16 firstCriterion = QueryIsFieldParam(first) ? 1 : 2;
  const SInt16 table =
      QueryIsFieldParam(first) ? QueryFieldTable(args, *first) : ParamTable(args, 1);
  if (table == 0 || GetTableState(table) == nullptr) {
    RaiseArgumentError(kErrNoDefaultTable);
    return;
  }
  ClearSortCriteria(table);
  const SInt16 frameTable = args->frame != nullptr ? args->frame->tableNumber : 0;
  Handle code = nullptr;
  SInt16 position = 0;
  // The parameter's form decides the branch: tokenized code is split here, while already evaluated
  // parameters are walked one by one in the else branch.
  if (CodePositionParam(args, 2, &code, &position) && position >= 0) {
    // Criteria as tokenized code: one criterion per separator.
    for (;;) {
      bool failed = false;
      Handle part = QueryCopyCriterionTokens(code, &position, &failed);
      if (failed) {
        ReportMemoryFailure(kQueryMemoryItem);
        return;
      }
      // Nil without failure means an empty criterion, as between two separators; it is passed over
      // and adds no level.
      if (part != nullptr) {
        CodeToken token;
        // A lone field becomes a field level and a lone < or > sets the direction of the level
        // before it. Anything else is a formula. In "Price+Id;<" the first part is a formula level
        // and the second turns it descending.
        if (QuerySingleToken(part, &token) && TokenKind(token.bytes) == kTokField) {
          const FieldRefWords ref = FieldRefFromToken(token.bytes);
          const SInt16 fieldTable = ref.table != 0 ? ref.table : frameTable;
          QueryAddFieldLevel(table, fieldTable, ref.field, true);
          DisposeHandle(part);
        } else if (QuerySingleToken(part, &token) && TokenKind(token.bytes) == kTokOperator &&
                   (token.bytes[2] == kQueryOpLess || token.bytes[2] == kQueryOpGreater)) {
          QuerySetLastLevelDirection(table, token.bytes[2] == kQueryOpLess);
          DisposeHandle(part);
        } else {
          // The formula goes to AddSortCriterion and is not disposed here, unlike the parts of the
          // two branches above.
          AddSortCriterion(table, false, true, 0, 0, part);
        }
      }
      const UInt8 kind = QueryTokenKindAt(code, position);
      // The copy stops on the token that ended the criterion. A separator is stepped over and the
      // loop goes on; a closing parenthesis or the end of the line finishes the list.
      if (kind != kTokSeparator) break;
      CodeToken separator;
      NextToken(code, &separator, &position);
    }
  } else {
    // Evaluated criteria: a field, or a formula's code and position, each
    // followed by its direction.
    for (SInt16 i = firstCriterion; i <= args->count; ++i) {
      if (Handle formulaCode = nullptr; CodePositionParam(args, i, &formulaCode, &position)) {
        bool failed = false;
        Handle formula = CopyFormulaTokens(formulaCode, position < 0 ? 0 : position, &failed);
        if (failed) {
          ReportMemoryFailure(kQueryMemoryItem);
          return;
        }
        if (formula != nullptr) AddSortCriterion(table, false, true, 0, 0, formula);
        // Together with the loop's ++i this skips the three slots of a formula: one found at i = 2
        // is followed by the parameter at 5.
        i = SInt16(i + 2);
        continue;
      }
      const CommandParam* param = ArgumentParam(*args, i);
      if (QueryIsFieldParam(param)) {
        QueryAddFieldLevel(table, QueryFieldTable(args, *param), param->field.field, true);
      } else if (param != nullptr && param->kind == kParamOperator) {
        if (param->operatorCode == kQueryOpLess) QuerySetLastLevelDirection(table, true);
      }
    }
  }
  // The sort is interactive for 296 and not for 300.
  QuerySortAndShowFirst(table, args->command == 296);
}

void Command170(CommandArgs* args, const CommandConstants&) {
  CommandFrameGuard guard(args);
  // Set first, so that any early return below leaves OK at 0 without raising an error.
  SetCommandOK(false);
  const CommandParam* param = ArgumentParam(*args, 1);
  if (!QueryIsFieldParam(param) || param->field.pathCount > 0) return;
  const SInt16 table = QueryFieldTable(args, *param);
  const TableStructure* structure = OpenTableStructures().Structure(table);
  if (structure == nullptr || param->field.field > structure->FieldCount()) return;
  const FieldDescriptor field = structure->Field(param->field.field);
  const UInt8 type = field.Type();
  // Text and picture fields are left out. The type alone is not enough: the field must also be
  // flagged as indexed, with its index present.
  const bool indexable = type == kFieldAlpha || type == kFieldReal || type == kFieldDate ||
                         type == kFieldBoolean || type == kFieldInteger || type == kFieldLongint ||
                         type == kFieldTime;
  // An index still to be built cannot be walked yet.
  if (!indexable || (field.Flags() & kFieldIndexed) == 0 || (field.Flags() & kFieldIndexMissing))
    return;
  const bool ascending = OperatorMarker(args, 2) != kQueryOpLess;
  SetCommandOK(true);
  // With no record or a single one there is no order to change, but OK is still 1 and the first
  // record is still shown.
  if (SelectionCount(table) > 1) {
    const OSErr err = SortSelectionByIndex(table, param->field.field, ascending);
    if (err != noErr && err != kErrOperationStopped) LastFileError() = err;
  }
  ShowFirstSelectedRecord(table);
}

// Several numbers share a routine, which tells them apart by args->command: 341 and 207 work
// within the selection, 70 applies its formula, and 296 sorts interactively.
void RegisterQueryCommands() {
  RegisterCommandRoutine(277, Command277);
  RegisterCommandRoutine(341, Command277);
  RegisterCommandRoutine(48, Command48);
  RegisterCommandRoutine(207, Command48);
  RegisterCommandRoutine(70, Command48);
  RegisterCommandRoutine(292, Command292);
  RegisterCommandRoutine(396, Command396);
  RegisterCommandRoutine(661, Command661);
  RegisterCommandRoutine(49, Command49);
  RegisterCommandRoutine(300, Command296);
  RegisterCommandRoutine(296, Command296);
  RegisterCommandRoutine(170, Command170);
}

}  // namespace language::commands
