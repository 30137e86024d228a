/*
 * Runs one piece of tokenized code. ExecuteCode installs a method frame, builds a cursor over the
 * code and either evaluates it as an expression or hands it to ExecuteStatements. That loop reads
 * tokens left to right, collects a target, and at the assign token evaluates the right side and
 * stores it through the field, variable or parameter routine; calls to commands, methods and
 * plug-ins end the statement instead. Element indexes and scope travel to the array routines
 * through the Pending globals, so they must be set just before use. Values own handles, so every
 * store either moves them or disposes them.
 */
#include "language/core/Statements.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/data/records/RecordBuffer.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "framework/system/HandleUtilities.h"
#include "language/core/CommandStandIns.h"
#include "language/core/Expressions.h"
#include "language/core/FieldOperands.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodFrame.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/TokenizedCode.h"
#include "language/core/VQ7Variables.h"
#include "language/core/VariableAccess.h"
#include "language/core/VariableRef.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"

namespace language {
namespace {

// The string list whose item 2 stands for a value without characters of its
// own when it is assigned to a character.
constexpr SInt16 kStatementValueNames = 24;

// Commands whose result a statement may dereference as its target.
bool StIsDereferenceableCommand(SInt16 command) {
  return command == 252 || command == 253 || command == 278 || command == 304 || command == 308;
}

// Reads the code handle and error position from the cursor, so the cursor must not be null;
// ConvertIntoTypedValue takes another route when it has none.
void StRaise(SInt16 code, LineCursor* cursor) {
  ReportRuntimeError(code, 0, cursor->code, cursor->errorPosition, nullptr, 0);
}

bool StErrorPending() { return shell::LanguageErrorCode() != 0; }

// Puts CurrentMethodFrame back on every way out of a run.
struct StFrameRestorer {
  // The old frame is captured when the object is constructed, so a restorer has to be declared
  // before CurrentMethodFrame is overwritten.
  MethodFrame* saved = CurrentMethodFrame();
  ~StFrameRestorer() { CurrentMethodFrame() = saved; }
};

// The array types run from 13 to 22, except the 8-byte integer array, which lies outside that
// range and needs its own test.
bool StIsArrayValue(UInt8 type) { return (type >= 13 && type <= 22) || type == kInt64ArrayType; }

// The characters a character assignment takes its first one from: the
// characters of texts and strings, item 2 of the names list for values that
// have none. Numbers, dates, booleans and pointers give none, so a character
// assignment of one changes nothing.
void StCharacterSource(const LangValue& value, Str255 out) {
  // An empty result is the signal for "nothing to write": the character setters below test the
  // length byte first and leave their destination alone.
  out[0] = 0;
  switch (value.type) {
    case kTextType:
    case kFixedStringType:
    case kAlphaType: ValueToAlpha(&value, out); break;
    case kRealType:
    case kDateType:
    case kLongintType:
    case kTimeType:
    case kInt64Type:
    case kBooleanType:
    case kPointerType: break;
    default: GetIndString(out, kStatementValueNames, 2); break;
  }
}

// A number (real rounded, longint, 8-byte integer) as a 32-bit index.
bool StIndexOf(const LangValue& value, SInt32* index) { return ValueToIndex(&value, index); }

// Writes the first character of `source` at 1-based `i` of a text handle of
// `size` bytes; false (and nothing written) outside the text.
bool StSetTextCharacter(Handle text, SInt32 size, SInt32 i, ConstStr255Param source) {
  // Positions are 1-based over a 0-based buffer: with size 5, i may be 1 to 5, and i = 1 writes
  // byte 0. The handle's real size is tested as well, so a size that disagrees with the handle
  // cannot lead to a write past its end.
  if (source[0] == 0 || text == nullptr || i < 1 || i > size || i > GetHandleSize(text))
    return false;
  (*text)[i - 1] = char(source[1]);
  return true;
}

// Writes it at `i` of a fixed-length string (0 is the length byte), within
// its declared length.
bool StSetStringCharacter(LangValue* value, SInt32 i, ConstStr255Param source) {
  // The limit is the declared length and the storage, not the string's current length.
  if (source[0] == 0 || i < 0 || i > value->declaredLength || i > kStringMaxLength) return false;
  value->string[i] = source[1];
  return true;
}

// A character assignment into a text or fixed-length string value; 8 for any
// other type.
bool StAssignCharacter(LangValue* value, SInt32 i, ConstStr255Param source, LineCursor* cursor) {
  // A text is changed inside its handle, so whoever shares that handle sees the new character at
  // once. A fixed-length string is changed only in *value, so a caller working on a copy must
  // store it back.
  if (value->type == kTextType) return StSetTextCharacter(value->handle, value->size, i, source);
  if (value->type == kFixedStringType) return StSetStringCharacter(value, i, source);
  StRaise(kErrNotText, cursor);
  return false;
}

// ---- Fields.

// The statement's own table of pairs: which value type goes into which field
// type, and how.
constexpr FieldAssignPair kStatementFieldPairs[] = {
    {kRealType, kFieldReal, FieldConversion::kNumber},
    {kRealType, kFieldInteger, FieldConversion::kNumber},
    {kRealType, kFieldLongint, FieldConversion::kNumber},
    {kRealType, kFieldTime, FieldConversion::kNumber},
    {kRealType, kFieldInteger64, FieldConversion::kNumber},
    {kLongintType, kFieldLongint, FieldConversion::kNumber},
    {kLongintType, kFieldTime, FieldConversion::kNumber},
    {kLongintType, kFieldInteger, FieldConversion::kNumber},
    {kLongintType, kFieldReal, FieldConversion::kNumber},
    {kLongintType, kFieldInteger64, FieldConversion::kNumber},
    {kTimeType, kFieldLongint, FieldConversion::kNumber},
    {kTimeType, kFieldTime, FieldConversion::kNumber},
    {kTimeType, kFieldReal, FieldConversion::kNumber},
    {kTimeType, kFieldInteger64, FieldConversion::kNumber},
    {kInt64Type, kFieldInteger64, FieldConversion::kNumber},
    {kInt64Type, kFieldInteger, FieldConversion::kNumber},
    {kInt64Type, kFieldLongint, FieldConversion::kNumber},
    {kInt64Type, kFieldTime, FieldConversion::kNumber},
    {kInt64Type, kFieldReal, FieldConversion::kNumber},
    {kDateType, kFieldDate, FieldConversion::kNumber},
    {kBooleanType, kFieldBoolean, FieldConversion::kNumber},
    {kBooleanType, kFieldInteger, FieldConversion::kNumber},
    {kTextType, kFieldAlpha, FieldConversion::kAlphaCut},
    {kTextType, kFieldText, FieldConversion::kTextCopy},
    {kFixedStringType, kFieldAlpha, FieldConversion::kAlphaCut},
    {kFixedStringType, kFieldText, FieldConversion::kTextCopy},
    {kBlobType, kFieldBlob, FieldConversion::kDataCopy},
    {kPictureType, kFieldPicture, FieldConversion::kDataCopy},
};

// The value types the table speaks of: any other stores nothing and raises
// nothing.
bool StIsAssignableToField(UInt8 type) {
  switch (type) {
    case kRealType:
    case kLongintType:
    case kTimeType:
    case kInt64Type:
    case kDateType:
    case kBooleanType:
    case kTextType:
    case kFixedStringType:
    case kBlobType:
    case kPictureType: return true;
    default: return false;
  }
}

// A character of an alpha or text field. Outside the field's characters
// nothing is written.
void StAssignFieldCharacter(const TableStructure& structure, RecordBuffer& record, SInt16 field,
                            UInt8 fieldType, SInt32 i, ConstStr255Param source) {
  if (source[0] == 0) return;
  FieldValue fv;
  if (GetRecordFieldValue(structure, record, field, &fv) != noErr) return;
  if (fieldType == kFieldAlpha) {
    if (i < 0 || i > kAlphaMaxLength) return;
    if (i > 0 && i > fv.alpha[0]) return;  // past the characters the field holds
    // Index 0 is the length byte: a length past the storage is never written.
    if (i == 0 && source[1] > kAlphaMaxLength) return;
    // At index 0 the character's code becomes the length: a character with code 5 makes the alpha
    // five characters long. Any other index replaces one existing character.
    fv.alpha[i] = source[1];
    IgnoreError(SetRecordFieldValue(structure, record, field, fv),
                "an alpha value in the field's own form stores without allocating");
    return;
  }
  // Text: the record's own handle is changed in place.
  const SInt32 size = fv.handle == nullptr ? 0 : SInt32(GetHandleSize(fv.handle));
  // No store back is needed, because the bytes changed belong to the record's handle. A null
  // handle counts as size 0, and the setter then refuses every index.
  StSetTextCharacter(fv.handle, size, i, source);
}

// Unlike the variable and parameter routines, this one leaves the value to its caller, and
// StPerformAssignment disposes it afterwards. That is why the early returns here free nothing.
void StAssignField(const TargetReference& target, SInt32 characterIndex, LangValue* value,
                   LineCursor* cursor) {
  CodeToken reference;
  // ResolveFieldArgument works on tokens, so the reference is turned back into one. It yields the
  // structure, the record and the field number together, and if one of them is missing the
  // assignment ends without an error.
  FieldRefToToken(target.field, &reference);
  TableStructure* structure = nullptr;
  RecordBuffer* record = nullptr;
  SInt16 field = 0;
  ResolveFieldArgument(reference, &structure, &record, &field, cursor->defaultTable);
  if (field == 0 || structure == nullptr || record == nullptr) return;
  // Table 0 in the reference means no table was named, and the number then comes from the line's
  // cursor.
  const SInt16 table = target.field.table != 0 ? target.field.table : cursor->tableNumber;
  // The mark is set before the value's type is looked at, so it does not depend on whether the
  // store below succeeds.
  MarkFieldAssigned(table, *record, field);
  const UInt8 fieldType = structure->Field(field).Type();

  // BLOB elements are 0-based, unlike text characters: a BLOB of 4 bytes accepts 0 to 3. A
  // negative element index means that the field as a whole is the target.
  if (fieldType == kFieldBlob && target.elementIndex >= 0) {
    FieldValue fv;
    if (GetRecordFieldValue(*structure, *record, field, &fv) != noErr || fv.handle == nullptr)
      return;
    // A byte outside the BLOB is never written.
    if (target.elementIndex >= GetHandleSize(fv.handle)) return;
    SInt32 number = 0;
    // A value that is no number writes 0, and a number keeps only its low byte: 300 is stored as
    // 44.
    if (!StIndexOf(*value, &number)) number = 0;
    (*fv.handle)[target.elementIndex] = char(UInt8(number));
    IgnoreError(SetRecordFieldValue(*structure, *record, field, fv),
                "the field takes back its own handle");
    return;
  }
  // This test comes before the table lookup to separate two outcomes: a pointer is ignored
  // silently here, while a date for an alpha field passes and then raises kErrValueNotForField as
  // an unlisted pair.
  if (!StIsAssignableToField(value->type)) return;
  // Pairs are exact, with no fallback between similar types: a longint may go into an integer
  // field, but a time may not, since that pair is not in the table.
  const FieldConversion conversion =
      FindFieldConversion(kStatementFieldPairs, value->type, fieldType);
  if (conversion == FieldConversion::kNotListed) {
    StRaise(kErrValueNotForField, cursor);
    return;
  }
  // A character target reuses the pair lookup, so only texts and strings reach this branch; other
  // value types have been refused or carry another conversion.
  if ((conversion == FieldConversion::kAlphaCut || conversion == FieldConversion::kTextCopy) &&
      characterIndex > 0) {
    Str255 source;
    StCharacterSource(*value, source);
    StAssignFieldCharacter(*structure, *record, field, fieldType, characterIndex, source);
    return;
  }
  // Index 0 addresses the length byte, which only an alpha has. Without a character reference the
  // index is -1, and the whole value is stored below.
  if (conversion == FieldConversion::kAlphaCut && characterIndex == 0) {
    Str255 source;
    StCharacterSource(*value, source);
    StAssignFieldCharacter(*structure, *record, field, fieldType, 0, source);
    return;
  }
  // kFieldPairNotStored is not treated as a failure: the field then keeps its contents and nothing
  // is reported.
  const OSErr err = StoreFieldValue(*structure, *record, field, *value, conversion);
  if (err != noErr && err != kFieldPairNotStored) {
    // The copy failed: the field is emptied rather than left half-stored.
    shell::ReportCommandError(kErrTypedConversion, LastFileError() != 0 ? LastFileError() : err);
    FieldValue empty;
    IgnoreError(SetRecordFieldValue(*structure, *record, field, empty),
                "an empty value stores without allocating");
  }
}

// ---- Variables.

// The variable's value, sharing the table's handles, and its typed flag; a
// local of another run through its key (undefined when that run is gone).
void StReadVariable(UInt8 scope, ConstStr255Param name, SInt32 key, LangValue* out,
                    UInt8* typeLocked) {
  *out = LangValue{};
  *typeLocked = 0;
  // A key of 0 stands for no particular run, so such a local goes through the general lookup like
  // the other scopes. The value returned shares the table's handles, so callers must not dispose
  // it while the table still holds them.
  if (scope == kLocalScope && key != 0) {
    VQ7Variables* table = FindLocalTable(key);
    if (table != nullptr) table->GetValue(name, out, typeLocked, nullptr, nullptr);
    return;
  }
  GetTypedVariable(nullptr, scope, name, out, typeLocked, nullptr, nullptr);
}

// Stores the value as the variable's (the table takes its handles); when the
// keyed run is gone the value is disposed instead.
bool StWriteVariable(UInt8 scope, ConstStr255Param name, SInt32 key, LangValue* value) {
  bool stored = false;
  if (scope == kLocalScope && key != 0) {
    VQ7Variables* table = FindLocalTable(key);
    stored = table != nullptr && table->SetValue(name, value, nullptr, nullptr);
  } else {
    stored = SetTypedVariable(nullptr, scope, name, value, nullptr, nullptr);
  }
  // After this call the handles in *value are no longer the caller's, whether they were stored or
  // freed. AssignWholeVariable blanks its copy afterwards so that a later dispose cannot free them
  // a second time.
  if (!stored) DisposeValue(value);
  return stored;
}

// What the tokens before the assign token have named so far. The indexes use -1 for "not given"
// because 0 is a real character index, the length byte of a string.
struct StatementTarget {
  UInt8 kind = kTargetNone;  // kTargetField, kTargetVariable or kTokParameter
  TargetReference ref;
  SInt16 parameter = 0;
  SInt32 characterIndex = -1;
  SInt32 elementIndex2 = -1;
};

// Picks between an array or BLOB element, one character, and the whole variable, in that order.
// The value is consumed on every path, so the caller must not dispose it again.
void StAssignVariable(StatementTarget& target, LangValue* value, LineCursor* cursor) {
  TargetReference& ref = target.ref;
  // While the code runner is active, locals cannot be assigned; the value still has to be freed
  // here.
  if (ref.scope == kLocalScope && CodeRunnerActive()) {
    StRaise(kErrLocalUnderCodeRunner, cursor);
    DisposeValue(value);
    return;
  }
  Str255 source;
  StCharacterSource(*value, source);
  if (ref.elementIndex != -1) {
    LangValue whole;
    UInt8 typed = 0;
    StReadVariable(ref.scope, ref.name, ref.localTableKey, &whole, &typed);
    // Only arrays and BLOBs have elements. For another type the index becomes part of a name, and
    // that variable is assigned as a whole.
    if (!StIsArrayValue(whole.type) && whole.type != kBlobType) {
      if (!LenientLanguageFlag()) StRaise(kErrElementOfNonArray, cursor);
      // The variable whose name carries the index's digits.
      char digits[16];
      const int n = std::snprintf(digits, sizeof digits, "%ld", long(ref.elementIndex));
      Str31 name;
      // Names hold at most 31 characters, and digits that do not fit are dropped. For "v" and
      // index 12, n is 2 and keep is 3, giving "v12"; a 30-character name would gain only the "1".
      const int keep = std::min(31, int(ref.name[0]) + n);
      std::memcpy(name, ref.name, size_t(ref.name[0]) + 1);
      for (int k = 0; name[0] < keep; ++k) name[++name[0]] = UInt8(digits[k]);
      AssignWholeVariable(ref.scope, name, ref.localTableKey, value, cursor);
      return;
    }
    // The element routines take no index arguments and find scope and both indexes in these
    // globals, so nothing that could change them may come between here and the call.
    PendingScope() = ref.scope;
    PendingElementIndex() = ref.elementIndex;
    PendingElementIndex2() = target.elementIndex2;
    if (target.characterIndex != -1) {
      LangValue element;
      // One character of an element is changed by reading the element, altering it and storing it
      // back. The element is freed separately below, whether or not it was stored.
      GetArrayElementCurrentVariable(&whole, &element);
      if (element.type != kTextType && element.type != kFixedStringType) {
        StRaise(kErrNotText, cursor);
      } else if (StAssignCharacter(&element, target.characterIndex, source, cursor)) {
        // The indexes are set again so that the store does not depend on what the read left in
        // them.
        PendingElementIndex() = ref.elementIndex;
        PendingElementIndex2() = target.elementIndex2;
        StoreArrayElementValue(&whole, &element);
      }
      DisposeValue(&element);
    } else {
      StoreArrayElementValue(&whole, value);
    }
    // The element store leaves its argument to the caller, so the value is freed here for both the
    // character and the whole-element case.
    DisposeValue(value);
    // The element storage is shared with the table; process and interprocess
    // variables are stored back so their tables see a changed array head.
    // Stored back in place: the entry keeps its size, and on a refusal the
    // table still holds the shared storage, which must not be freed here.
    if (ref.scope != kLocalScope &&
        !SetTypedVariable(nullptr, ref.scope, ref.name, &whole, nullptr, nullptr))
      return;
    return;
  }
  if (target.characterIndex != -1) {
    LangValue whole;
    UInt8 typed = 0;
    StReadVariable(ref.scope, ref.name, ref.localTableKey, &whole, &typed);
    // A text is finished once the character is written, since its handle is shared with the table.
    // The value itself served only as the source of the character and is freed below.
    if (StAssignCharacter(&whole, target.characterIndex, source, cursor) &&
        whole.type == kFixedStringType) {
      // A string's characters live in the value itself: store it back.
      if (ref.scope == kLocalScope && ref.localTableKey == 0 && LocalVariableTable() != nullptr)
        LocalVariableTable()->SetValue(ref.name, &whole, nullptr, nullptr);
      else
        StWriteVariable(ref.scope, ref.name, ref.localTableKey, &whole);
    }
    DisposeValue(value);
    return;
  }
  AssignWholeVariable(ref.scope, ref.name, ref.localTableKey, value, cursor);
}

// ---- Parameters.

LangValue* StParameterSlot(LineCursor* cursor, SInt16 n) {
  // Slot 0 exists beside the numbered ones, so n may equal parameterCount: with a count of 2,
  // slots 0 to 2 are valid and slot 2 needs room for three values. The second test checks that the
  // handle is really that large.
  if (cursor->parameters == nullptr || n < 0 || n > cursor->parameterCount) return nullptr;
  if (Size(n + 1) * Size(sizeof(LangValue)) > GetHandleSize(cursor->parameters)) return nullptr;
  return reinterpret_cast<LangValue*>(*cursor->parameters) + n;
}

void StAssignParameter(const StatementTarget& target, LangValue* value, LineCursor* cursor) {
  LangValue* p = StParameterSlot(cursor, target.parameter);
  // A slot that does not exist drops the value without raising an error.
  if (p == nullptr) {
    DisposeValue(value);
    return;
  }
  if (target.characterIndex != -1) {
    Str255 source;
    StCharacterSource(*value, source);
    // p points at the slot itself, so a changed string needs no store back, unlike a variable's.
    StAssignCharacter(p, target.characterIndex, source, cursor);
    DisposeValue(value);
    return;
  }
  // A non-zero flag marks a slot whose type is fixed. Without it the slot simply takes on the type
  // of the new value.
  const bool typedMismatch = p->flag != 0 && value->type != p->type;
  // Strings of different declared lengths are converted even in an untyped slot, because a plain
  // move would bring the value's declared length along.
  const bool stringLengths = p->type == kFixedStringType && value->type == kFixedStringType &&
                             p->declaredLength != value->declaredLength;
  if (typedMismatch || stringLengths) {
    // Conversion may move the whole value into the slot, flag included, so the flag is set again
    // here. An untyped string slot becomes typed this way.
    if (ConvertIntoTypedValue(value, p, cursor)) p->flag = 1;
    return;
  }
  // The struct copy below overwrites the flag, so it is saved first. The old contents are disposed
  // before the copy, since their handles would otherwise be lost.
  const UInt8 flag = p->flag;
  DisposeValue(p);
  *p = *value;  // the handles move to the parameter
  *value = LangValue{};
  p->flag = flag;
}

// ---- The statement.

void StPerformAssignment(StatementTarget& target, LineCursor* cursor) {
  LangValue value;
  EvaluateExpression(&value, cursor);
  // The right side is evaluated after the target has been read; if it fails, the target keeps its
  // old value.
  if (StErrorPending()) {
    DisposeValue(&value);
    return;
  }
  // The cases differ in ownership: the variable and parameter routines consume the value and
  // return, while the field case breaks so that it is disposed below.
  switch (target.kind) {
    case kTargetField: StAssignField(target.ref, target.characterIndex, &value, cursor); break;
    case kTargetVariable: StAssignVariable(target, &value, cursor); return;
    case kTokParameter: StAssignParameter(target, &value, cursor); return;
    default: break;
  }
  DisposeValue(&value);
}

// Reads a number in braces or up to the character reference's close.
bool StReadIndexExpression(LineCursor* cursor, SInt32* out) {
  // False means that the expression gave no number. Callers raise their own error for that only if
  // none is pending, so an evaluation error is not reported twice.
  LangValue v;
  EvaluateExpression(&v, cursor);
  const bool number = StIndexOf(v, out);
  DisposeValue(&v);
  return number;
}

}  // namespace

void ExecuteCode(TableStructure* defaultTable, void* context, Handle code, bool asStatements,
                 LangValue* result, SInt16 tableNumber, UInt8 flagByte, void* descriptor,
                 SInt16 parameterCount, Handle parameters, MethodFrame* frame) {
  *result = LangValue{};
  // Declared before the frame is replaced, so that it saves the caller's frame and covers each
  // early return below.
  StFrameRestorer restorer;

  MethodFrame own;
  if (frame == nullptr) {
    const MethodCallHooks& seams = MethodCallSeams();
    own.defaultTable = defaultTable;
    // The frame keeps the table number without its sign, so -5 becomes 5, while the cursor below
    // receives the number as passed.
    own.tableNumber = tableNumber < 0 ? SInt16(-tableNumber) : tableNumber;
    // The hook, when installed, turns the descriptor into the frame's object. The target form
    // context and the cursor get the descriptor itself.
    own.object = seams.objectBase != nullptr && descriptor != nullptr ? seams.objectBase(descriptor)
                                                                      : descriptor;
    own.targetFormContext = descriptor;
    own.formContext = context;
    own.formEvent = flagByte;
    own.parameterCount = parameterCount;
    own.parameters = parameters;
    frame = &own;
  }
  CurrentMethodFrame() = frame;
  // Only the current frame is put back on return; a frame passed in by the caller keeps this line
  // as its currentLine.
  frame->currentLine = code;

  // The cursor is filled from the arguments even when a frame was passed, so a caller has to keep
  // the two in agreement.
  LineCursor cursor;
  cursor.defaultTable = defaultTable;
  cursor.formContext = context;
  cursor.code = code;
  cursor.tableNumber = tableNumber;
  cursor.formEvent = flagByte;
  cursor.object = descriptor;
  cursor.parameterCount = parameterCount;
  cursor.parameters = parameters;
  cursor.frame = frame;

  // A line prepared for a native code module holds no tokens, and no module
  // ever runs here: the line fails instead of calling an absent entry.
  if (code != nullptr && LineLength(code) == kLinePreparedForNative) {
    platform::Log(platform::LogLevel::kWarning,
                  "a line of this method exists only as native code and cannot run");
    ReportRuntimeError(kErrUnresolvedText, 0, code, -1, nullptr, 0);
    return;
  }

  // A stop request is turned into a pending error, which the next test then catches. That test
  // also stops the run for an error left over from earlier code, with *result still undefined.
  shell::taskuser* process = shell::CurrentProcessRecord();
  if (process != nullptr && process->abortRequested)
    shell::LanguageErrorCode() = kErrProcessStopping;
  if (StErrorPending()) return;
  if (code == nullptr) {
    // Mode 1 makes ExecuteStatements return at once, so a null handle runs nothing.
    ExecuteStatements(1, &cursor);
    return;
  }
  cursor.position = 0;
  if (asStatements)
    ExecuteStatements(0, &cursor);
  else
    EvaluateExpression(result, &cursor);
}

// Each pass handles one token or one whole reference, and pending records that a target is waiting
// for its assign token. For x:=5, the first pass parses x and sets pending, and the second reads
// the assign token, evaluates 5, stores it and returns.
void ExecuteStatements(UInt8 mode, LineCursor* cursor) {
  if (mode != 0) return;
  StatementTarget target;
  bool pending = false;
  for (;;) {
    // ParseReference moves the cursor even when it finds no usable target, so the position is kept
    // for going back.
    const SInt16 peekedAt = cursor->position;
    const UInt8* peeked = PeekExprToken(cursor);
    const UInt8 kind = TokenKind(peeked);
    if (kind == kTokEndOfLine || kind == kTokComment) break;
    if (kind == kTokUnresolved) {
      StRaise(kErrUnresolvedText, cursor);
      break;
    }
    // These kinds can begin a target. A parameter is tried as well: if its reference leads to a
    // field or variable, that is the target, otherwise the switch below takes the parameter
    // itself.
    const bool candidate =
        kind == kTokField || kind == kTokProcessVar || kind == kTokLocalVar ||
        kind == kTokInterprocessVar || kind == kTokIndirectVar || kind == kTokParameter ||
        kind == kTokOpenParen ||
        (kind == kTokCommand && StIsDereferenceableCommand(TokenWord(peeked, 2)));
    if (candidate && !pending) {
      // ParseReference hands the second index back through these globals, so values left by an
      // earlier statement must be cleared first.
      PendingElementIndex() = -1;
      PendingElementIndex2() = -1;
      TargetReference ref;
      SInt32 key = 0;
      ParseReference(&ref, &key, cursor);
      if (ref.kind == kTargetField || ref.kind == kTargetVariable) {
        target = StatementTarget{};
        target.kind = ref.kind;
        target.ref = ref;
        target.elementIndex2 = PendingElementIndex2();
        pending = true;
        continue;
      }
      // Back to the token's start, so that the switch reads it again as a parameter, a command or
      // plain punctuation.
      cursor->position = peekedAt;
    }
    const UInt8* token = ReadExprToken(cursor);
    switch (TokenKind(token)) {
      case kTokParameter: {
        if (CodeRunnerActive()) {
          StRaise(kErrLocalUnderCodeRunner, cursor);
          break;
        }
        // A number of -1 means that the real one is computed from an expression in braces: if it
        // gives 2, the target is parameter 2. When it gives no number, n stays -1, which
        // StParameterSlot refuses.
        SInt16 n = TokenWord(token, 2);
        if (n == -1 && TokenKind(PeekExprToken(cursor)) == kTokOpenBrace) {
          ReadExprToken(cursor);
          SInt32 computed = 0;
          if (StReadIndexExpression(cursor, &computed))
            n = SInt16(computed);
          else if (!StErrorPending())
            StRaise(kErrElementIndexNotNumber, cursor);
        }
        target = StatementTarget{};
        target.kind = kTokParameter;
        target.parameter = n;
        pending = true;
        break;
      }
      // The index is added to the target already collected. Setting a new target blanks the
      // structure, so a character reference counts only when it follows its target.
      case kTokCharRefOpen: {
        SInt32 index = 0;
        if (StReadIndexExpression(cursor, &index))
          target.characterIndex = index;
        else if (!StErrorPending())
          StRaise(kErrIndexNotNumber, cursor);
        break;
      }
      case kTokCommand: {
        // A call cannot follow a target directly; the assign token must come first, and then the
        // evaluator runs any call on the right side. The method and plug-in cases keep the same
        // rule.
        if (pending) {
          StRaise(kErrAssignmentIncomplete, cursor);
          return;
        }
        CurrentCommandNumber() = TokenWord(token, 2);
        LangValue result;
        result.type = kIntegerType;
        CallBuiltinCommand(&result, cursor->frame, cursor);
        // Used as a statement, a command's result has no receiver, but it may own handles and is
        // freed.
        DisposeValue(&result);
        return;
      }
      case kTokMethodName: {
        if (pending) {
          StRaise(kErrAssignmentIncomplete, cursor);
          return;
        }
        Str31 name;
        // The name is a length byte followed by characters, and at most 32 bytes are copied. A
        // length of 40 copies 31 characters, and the next line cuts the length to match.
        std::memcpy(name, token + 2, std::min<size_t>(size_t(token[2]) + 1, sizeof name));
        name[0] = std::min<UInt8>(name[0], 31);
        LangValue result;
        CallMethodByName(name, &result, cursor);
        // A method that returns a pointer can stand left of the assign token when a dereference
        // follows. Otherwise the call was the whole statement and its result is dropped.
        if (result.type == kPointerType && TokenKind(PeekExprToken(cursor)) == kTokDereference) {
          ReadExprToken(cursor);
          // The pointer record is copied out before the result that holds it is disposed.
          const PointerTarget p = ReadPointerRecord(PointerValueRecord(&result));
          DisposeValue(&result);
          target = StatementTarget{};
          if (p.kind == kFieldPointerKind) {
            target.kind = kTargetField;
            target.ref.kind = kTargetField;
            target.ref.field = p.field;
          } else {
            target.kind = kTargetVariable;
            target.ref.kind = kTargetVariable;
            std::memcpy(target.ref.name, p.name, sizeof target.ref.name);
            target.ref.scope = p.scope;
            target.ref.elementIndex = p.elementIndex;
            // The key names the run whose local the pointer refers to, so the assignment reaches
            // that run's table rather than the current one.
            target.ref.localTableKey = p.localTableKey;
          }
          pending = true;
          break;
        }
        DisposeValue(&result);
        return;
      }
      case kTokPluginRoutine:
        if (pending) {
          StRaise(kErrAssignmentIncomplete, cursor);
          return;
        }
        CallPluginCommandAsStatement(token, cursor);
        return;
      case kTokAssign:
        // An assign token with no target before it is skipped, and reading goes on.
        if (!pending) break;
        StPerformAssignment(target, cursor);
        return;
      default: break;
    }
  }
  // Reached only by leaving the loop at the end of the line, a comment or unresolved text;
  // completed statements have returned above.
  if (pending) StRaise(kErrAssignmentIncomplete, cursor);
}

void AssignWholeVariable(UInt8 scope, ConstStr255Param name, SInt32 localTableKey, LangValue* value,
                         LineCursor* cursor) {
  LangValue whole;
  UInt8 typed = 0;
  StReadVariable(scope, name, localTableKey, &whole, &typed);
  // With no old contents to free or type to keep, the value goes straight to the table, and the
  // caller's copy is blanked.
  if (whole.type == kUndefinedType) {
    StWriteVariable(scope, name, localTableKey, value);
    *value = LangValue{};
    return;
  }
  if (StIsArrayValue(whole.type)) {
    SInt16 selected = 0;
    bool number = true;
    switch (value->type) {
      // Reals round to the nearest whole number, halves away from zero, so 2.5 selects element 3.
      case kRealType: selected = SInt16(std::lround(value->real)); break;
      case kLongintType:
      case kTimeType: selected = SInt16(value->longint); break;
      case kInt64Type: selected = SInt16(Int64Value(value->int64)); break;
      default: number = false; break;
    }
    DisposeValue(value);
    // A value that is no number leaves the array unchanged and raises no error.
    if (!number) return;
    // Only the array's head changes; the elements stay in the storage shared with the table.
    whole.array.current = selected;
    StWriteVariable(scope, name, localTableKey, &whole);
    return;
  }
  if (typed != 0) {
    // The conversion consumes the value and writes its result into whole, which is stored only on
    // success.
    if (ConvertIntoTypedValue(value, &whole, cursor))
      StWriteVariable(scope, name, localTableKey, &whole);
    return;
  }
  // The table takes the new value over; the old contents are then no one's.
  if (StWriteVariable(scope, name, localTableKey, value)) DisposeValue(&whole);
  *value = LangValue{};
}

// Numbers and times convert among each other, and so do texts and strings; any other type accepts
// only its own. A date for a longint therefore fails with kErrTypedConversion.
bool ConvertIntoTypedValue(LangValue* value, LangValue* typed, LineCursor* cursor) {
  bool converted = false;
  switch (typed->type) {
    case kRealType:
    case kLongintType:
    case kTimeType:
    case kInt64Type:
      if (value->type == kRealType || value->type == kLongintType || value->type == kTimeType ||
          value->type == kInt64Type)
        converted = ConvertValueToType(value, typed, false);
      break;
    case kTextType:
      if (value->type == kTextType) {
        // Text to text is a move: the old handle is freed, the new one changes owner, and the
        // source is blanked so that the dispose at the end cannot free it.
        DisposeValue(typed);
        *typed = *value;
        *value = LangValue{};
        converted = true;
      } else if (value->type == kFixedStringType) {
        converted = ConvertValueToType(value, typed, false);
      }
      break;
    case kFixedStringType:
      if (value->type == kTextType || value->type == kFixedStringType)
        converted = ConvertValueToType(value, typed, false);
      break;
    default:
      if (value->type == typed->type) {
        // The flag belongs to the destination, not to the value, and has to survive the struct
        // copy.
        const UInt8 flag = typed->flag;
        DisposeValue(typed);
        *typed = *value;
        typed->flag = flag;
        *value = LangValue{};
        converted = true;
      }
      break;
  }
  // One dispose serves all outcomes: it frees the source after a conversion or a failure, and
  // after a move it finds an already blank value.
  DisposeValue(value);
  if (!converted) {
    if (cursor != nullptr)
      StRaise(kErrTypedConversion, cursor);
    else
      RaiseArgumentError(kErrTypedConversion);
  }
  return converted;
}

}  // namespace language
