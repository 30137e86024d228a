// The evaluator keeps its working values on the stack of the running
// process: the operand being read, and the accumulator (the caller's
// result). An operand is complete once its suffixes are applied: a
// dereference, a character reference on a text, a byte index on a BLOB.
// Then the apply step combines it with the accumulator and disposes it, so
// every operand must own its handles by then: values read from a variable
// table are duplicated first, a constant's text is made afresh at each read.
//
// Indexes are read the same way everywhere: a '{' (or the character
// reference's opening) followed by an expression that the closing token
// ends. A braced -1 would read as "no index" in the pending element words,
// so it is kept as -2, which every element access refuses as out of range.
#include "language/core/Expressions.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "debugger/ProcessDebugger.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/system/HandleUtilities.h"
#include "language/core/CommandStandIns.h"
#include "language/core/FieldOperands.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodFrame.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/ValueNumbers.h"
#include "language/core/ValueOperators.h"
#include "language/core/VariableAccess.h"
#include "language/core/VariableRef.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/ApplicationConstants.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/TaskUser.h"

namespace language {

namespace {

// One state shared by all evaluations. stopAtAssign carries a request from EvaluateTerm into the
// next ExEvaluate, fieldRefBuffer carries a field from ExFollowPointer back to ParseReference, and
// methodCalled is set once a method has been run.
ExpressionState gExpressions;

// Offsets of the pointer record (host order).
enum : SInt32 {
  kExPtrKind = 0,
  kExPtrScope = 1,
  // The name and the field words begin at the same offset, so the kind byte must be looked at
  // before either is read.
  kExPtrName = 2,
  kExPtrField = 2,
  kExPtrTable = 4,
  kExPtrPathCount = 6,
  kExPtrPath = 8,
  // A name takes up to 32 bytes with its length byte, from 2 to 33, so the index follows directly
  // at 34.
  kExPtrElementIndex = 34,
  kExPtrLocalKey = 38,
};
// Five entries of two bytes from offset 8 end at 17, well before the element index.
constexpr SInt16 kExMaxPathEntries = 5;

// The bytes are copied rather than read through a cast pointer because the 32-bit values at 34 and
// 38 are not aligned.
template <typename T>
T ExprRecordGet(const PointerRecord& record, SInt32 offset) {
  T value;
  std::memcpy(&value, record.bytes + offset, sizeof(T));
  return value;
}
template <typename T>
void ExprRecordSet(PointerRecord* record, SInt32 offset, T value) {
  std::memcpy(record->bytes + offset, &value, sizeof(T));
}

// Copies a Pascal string and cuts it at 31 characters, so a Str31 is large enough for whatever
// name comes in: of 40 characters the first 31 stay.
void ExCopyName(StringPtr out, const UInt8* name) {
  const UInt8 n = std::min<UInt8>(name[0], kMaxVariableNameLength);
  out[0] = n;
  std::memcpy(out + 1, name + 1, n);
}

// Appends characters to a name, which stays within 31 characters.
void ExAppendToName(StringPtr name, const UInt8* chars, SInt32 count) {
  // With 29 characters in the name there is room for 2, so of 4 new ones the first 2 are added. A
  // full name or a negative count adds nothing.
  const SInt32 room = kMaxVariableNameLength - name[0];
  const SInt32 n = std::clamp<SInt32>(count, 0, std::max<SInt32>(room, 0));
  std::memcpy(name + 1 + name[0], chars, size_t(n));
  name[0] = UInt8(name[0] + n);
}

// Builds the name of a numbered variable: 5 added to `a` gives `a5`. A minus sign goes into the
// name as well.
void ExAppendDigits(StringPtr name, SInt32 number) {
  const std::string digits = std::to_string(number);
  ExAppendToName(name, reinterpret_cast<const UInt8*>(digits.data()), SInt32(digits.size()));
}

// The position reported is the cursor's errorPosition, which reads and peeks both move, so an
// error should be raised before looking further ahead.
void ExRaise(SInt16 code, LineCursor* cursor) {
  ReportRuntimeError(code, 0, cursor->code, cursor->errorPosition, nullptr, 0);
}

bool ExErrorPending() { return shell::LanguageErrorCode() != 0; }

// Whatever is neither a local nor an interprocess variable counts as process scope.
UInt8 ExScopeOfKind(UInt8 kind) {
  if (kind == kTokLocalVar) return kLocalScope;
  if (kind == kTokInterprocessVar) return kInterprocessScope;
  return kProcessScope;
}

bool ExIsVariableKind(UInt8 kind) {
  return kind == kTokProcessVar || kind == kTokLocalVar || kind == kTokInterprocessVar;
}

bool ExIsTextLike(UInt8 type) {
  return type == kTextType || type == kAlphaType || type == kFixedStringType;
}

// The token stays unread, but the peek moves the cursor's errorPosition behind it.
UInt8 ExPeekKind(LineCursor* cursor) { return PeekExprToken(cursor)[0]; }

// A braced index: the '{' has been read; the expression up to '}' gives
// *index (a braced -1 kept as -2). False, with *index -1, for a value that
// is no number; the value is disposed either way.
bool ExReadBracedIndex(LineCursor* cursor, SInt32* index, LangValue* keep = nullptr) {
  LangValue value;
  EvaluateExpression(&value, cursor);
  // Reals, longints and 64-bit integers count as numbers here; a text such as "3" does not.
  const bool number = ValueToIndex(&value, index);
  if (!number) *index = -1;
  if (number && *index == -1) *index = -2;
  // With keep the value passes to the caller, who then has to dispose it.
  if (keep != nullptr)
    *keep = value;
  else
    DisposeValue(&value);
  return number;
}

// The variable read by its name, sharing the table's handles (never to be
// disposed). A local variable comes from localTable when given.
void ExReadSharedVariable(UInt8 scope, ConstStr255Param name, VQ7Variables* localTable,
                          LangValue* out) {
  *out = LangValue{};
  if (scope == kLocalScope && localTable != nullptr) {
    // This path serves pointers to locals of another running method. Without a table a local is
    // looked up by GetVariableByName, like the other scopes.
    localTable->GetValue(name, out, nullptr, nullptr, nullptr);
    return;
  }
  GetVariableByName(scope, name, out, 0);
}

// Byte `index` of a BLOB as a longint operand; outside the BLOB, 53 and 0.
void ExBlobByteOperand(const LangValue* blob, SInt32 index, LangValue* operand,
                       LineCursor* cursor) {
  SInt32 byte = 0;
  // Bytes count from 0, so a BLOB of 4 bytes takes 0 to 3. The handle's real size is checked
  // beside the recorded one, because a larger recorded size must not lead past the handle.
  if (index >= 0 && index < blob->size && blob->handle != nullptr &&
      index < SInt32(GetHandleSize(blob->handle))) {
    byte = UInt8((*blob->handle)[index]);
  } else {
    ExRaise(kErrElementOutOfRange, cursor);
  }
  *operand = LangValue{};
  operand->type = kLongintType;
  operand->longint = byte;
}

// The value becomes its character `index` alone: byte index-1 of a text,
// character index of a fixed-length string (0 the length byte). An index
// outside the characters gives an empty text, and nothing outside the value
// is read.
void ExTakeCharacter(LangValue* value, SInt32 index) {
  if (value->type == kFixedStringType) {
    // For the string "abc", index 1 gives "a", index 0 gives the character with code 3, and index
    // 4 gives an empty string.
    const bool inside = index >= 0 && index <= value->string[0];
    const UInt8 c = inside ? value->string[index] : 0;
    value->string[0] = inside ? 1 : 0;
    value->string[1] = c;
    return;
  }
  // The smaller of the recorded and the real size limits the index, and a text without a handle
  // has no characters.
  const SInt32 stored =
      value->handle == nullptr ? 0 : std::min<SInt32>(value->size, GetHandleSize(value->handle));
  if (index < 1 || index > stored) {
    DisposeValue(value);
    MakeTextValue(value, "", 0);
    return;
  }
  // The character moves to the front and the handle shrinks to one byte, with no new allocation:
  // index 2 of "abc" reads offset 1 and leaves "b".
  const UInt8 c = UInt8((*value->handle)[index - 1]);
  (*value->handle)[0] = char(c);
  IgnoreError(ResizeHandleQuiet(value->handle, 1), "shrinking never fails");
  value->size = 1;
}

// Evaluates a character index up to the character reference's close.
// False (after 7) for a value that is no number.
bool ExReadCharacterIndex(LineCursor* cursor, SInt32* index) {
  LangValue value;
  // The closing token ends this evaluation and is consumed by it, so the cursor already stands
  // behind the reference.
  EvaluateExpression(&value, cursor);
  const bool number = ValueToIndex(&value, index);
  DisposeValue(&value);
  if (!number) ExRaise(kErrIndexNotNumber, cursor);
  return number;
}

// Gives the value read from a table (sharing its handles) handles of its
// own, as an operand must have.
void ExOwnVariableOperand(const LangValue* shared, LangValue* operand) {
  *operand = LangValue{};
  // An array read without an index counts as the number of its current element, as a real.
  if (IsArrayType(shared->type)) {
    operand->type = kRealType;
    operand->real = shared->array.current;
    return;
  }
  switch (shared->type) {
    case kPictureFieldType: operand->type = kPictureType; return;
    case kTextType:
      CopyValue(shared, operand);
      // A text without a handle gets one of 0 bytes, so that later steps meet an empty text.
      if (operand->type == kTextType && operand->handle == nullptr)
        operand->handle = AllocHandleQuiet(0);
      return;
    case kPictureType:
    case kBlobType:
    case kPointerType: CopyValue(shared, operand); return;
    default: CopyValueShallow(shared, operand); return;
  }
}

// The stack the evaluation needs: 8,000 bytes, 4,000 in a process serving a
// client connection (less the reserve, as for method calls). Below it the
// stack-overflow alert runs and -9996 is pending.
bool ExpressionStackSuffices() {
  const shell::taskuser* process = shell::CurrentProcessRecord();
  return CheckStackForMethodCall(process != nullptr && process->clientNumber > 0
                                     ? kExpressionStackNeedClient
                                     : kExpressionStackNeed);
}

// ---- The seams to the other parts of the interpreter.

// Fields are read as the expression wants them: with KeepFieldTypes clear,
// alpha fields come as texts and numbers as reals.
void ExprEvalFieldOperand(const UInt8* token, LangValue* operand) {
  *operand = LangValue{};
  CodeToken reference;
  // Takes just the bytes the token has, and no more than a CodeToken holds, so a short token near
  // the end of a line is not read beyond its end.
  std::memcpy(reference.bytes, token,
              std::min<size_t>(TokenStoredSize(token, kCodeTokenSize), kCodeTokenSize));
  IgnoreError(EvalFieldOperand(reference, operand), "a failed copy is left in LanguageErrorCode");
}
void ExprCallCommand(SInt16 command, LangValue* operand, LineCursor* cursor);
void ExprCallPlugin(const UInt8* token, LangValue* operand, LineCursor* cursor);
void ExprRunMethod(Handle code, SInt16 lineCount, SInt16 codeId, SInt16 parameterCount,
                   Handle parameters, LineCursor* cursor);

// ---- One evaluation.

struct ExEvaluation {
  // The caller's result, undefined at the start. Operands are combined into it as soon as they are
  // read, strictly from left to right: 2+3*4 goes 2, 5, 20.
  LangValue* accumulator;
  LineCursor* cursor;
  // The first operand is applied as a multiplication to the still undefined accumulator, which
  // gives the operand itself: with $x = 5, $x*10 goes undefined, 5, 50.
  UInt8 pendingOperator = kOpMultiply;
  bool negate = false;
  // Tells a sign from a subtraction: a minus met while this is true belongs to the operand that
  // follows.
  bool expectingOperand = true;
  bool stopAtAssign = false;
  // Set by the readers of variables and parameters for the operand they
  // hand to Apply (and for a parenthesised operand left undefined by such
  // a read); kept by Apply for an accumulator that is undefined because
  // such an operand was: a person who wrote `$total+1` or `($total)+1`
  // with $total never set learns that the variable is empty, not that a
  // number and nothing do not combine.
  bool operandIsVariable = false;
  bool accumulatorIsUndefinedVariable = false;

  // Combines the operand with the accumulator, and disposes it.
  void Apply(LangValue* operand) {
    // Taken and cleared in one step, so the mark counts for this operand and not for the next.
    const bool fromVariable = std::exchange(operandIsVariable, false);
    LangValue combined;
    SInt16 err = ApplyBinaryOperator(accumulator, operand, pendingOperator, &combined, negate);
    // In `$total+1` with $total unset, the accumulator is undefined and marked when 1 arrives, so
    // the mismatch is reported as an undefined variable.
    if (err == kOpErrMismatch &&
        ((accumulator->type == kUndefinedType && accumulatorIsUndefinedVariable) ||
         (operand->type == kUndefinedType && fromVariable)))
      err = kErrUndefinedVariable;
    if (err != 0) ExRaise(err, cursor);
    accumulatorIsUndefinedVariable = combined.type == kUndefinedType && fromVariable;
    negate = false;
    expectingOperand = false;
    // Both inputs are disposed once the combined value exists, after an error too, so no handle is
    // left behind. The accumulator then takes over the combined value's handles.
    DisposeValue(accumulator);
    DisposeValue(operand);
    pendingOperator = kOpMultiply;
    *accumulator = combined;
  }

  // Dereference, index suffix, apply: what every read operand goes through.
  void Complete(LangValue* operand, bool dereference) {
    // The dereference comes first because a suffix belongs to what the pointer leads to: the
    // character is picked from the text pointed at, not from the pointer.
    if (dereference) DereferenceOperand(operand, cursor, stopAtAssign);
    ApplyIndexSuffix(operand, cursor);
    Apply(operand);
  }

  void Operator(const UInt8* token) {
    const UInt8 code = token[2];
    if (!expectingOperand) {
      pendingOperator = code;
      expectingOperand = true;
    } else if (code == kOpSubtract) {
      // A minus where an operand is expected is a sign, and a second one cancels it. In 3 - -2 the
      // first minus becomes the pending operator and the second sets negate for the 2.
      negate = !negate;
    } else if (code != kOpMultiply) {
      // Other operators are an error in this place, except a multiplication, which is passed over
      // without effect.
      ExRaise(kErrOperandExpected, cursor);
    }
  }

  void Variable(const UInt8* token);
  void Parameter(const UInt8* token);
  void VariableByName();
  void ConstantName(const UInt8* token);
  void CharacterReference();
};

// A brace after the name has two readings. For an array or a BLOB, a{5} is element 5; for another
// variable it names the variable a5. The longer name is prepared first and replaced by the base
// name once the base proves to have elements.
void ExEvaluation::Variable(const UInt8* token) {
  const UInt8 scope = ExScopeOfKind(token[0]);
  if (scope == kLocalScope && CodeRunnerActive()) {
    ExRaise(kErrLocalUnderCodeRunner, cursor);
    return;
  }
  Str31 base, name;
  ExCopyName(base, token + 2);
  ExCopyName(name, base);
  SInt32 index = -1;
  if (ExPeekKind(cursor) == kTokOpenBrace) {
    ReadExprToken(cursor);
    LangValue value;
    EvaluateExpression(&value, cursor);
    if (ExIsTextLike(value.type)) {
      Str255 chars;
      ValueToAlpha(&value, chars);
      // A text in the braces only extends the name: a{"b"} reads the variable ab. The index stays
      // -1, so the base is not examined.
      ExAppendToName(name, chars + 1, chars[0]);
    } else if (ValueToIndex(&value, &index)) {
      // The digits are added before -1 is turned into -2, so a{-1} still gives the name a-1.
      ExAppendDigits(name, index);
      if (index == -1) index = -2;
    } else {
      ExRaise(kErrElementIndexNotNumber, cursor);
    }
    DisposeValue(&value);
  }
  // The pending words are set after the index has been evaluated, because an index expression with
  // variables of its own sets them too.
  PendingElementIndex() = index;
  PendingScope() = scope;
  if (index != -1) {
    LangValue shared;
    // The value shares the table's handles and serves only to learn the type, so it must not be
    // disposed.
    ExReadSharedVariable(scope, base, nullptr, &shared);
    if (IsArrayType(shared.type) || shared.type == kBlobType) {
      ExCopyName(name, base);
    } else {
      // The index is dropped and the extended name is read instead. The error is raised only where
      // the lenient flag is off.
      PendingElementIndex() = -1;
      if (!LenientLanguageFlag()) ExRaise(kErrElementOfNonArray, cursor);
    }
  }
  LangValue operand;
  FetchVariableOperand(&operand, scope, name, nullptr, cursor);
  operandIsVariable = true;
  Complete(&operand, true);
}

void ExEvaluation::Parameter(const UInt8* token) {
  if (CodeRunnerActive()) {
    ExRaise(kErrLocalUnderCodeRunner, cursor);
    return;
  }
  SInt32 n = TokenWord(token, 2);
  // A parameter number of -1 followed by a brace means that the number is computed by the
  // expression in the braces.
  if (n == -1 && ExPeekKind(cursor) == kTokOpenBrace) {
    ReadExprToken(cursor);
    if (!ExReadBracedIndex(cursor, &n)) {
      ExRaise(kErrElementIndexNotNumber, cursor);
      return;
    }
  }
  LangValue operand;
  Handle parameters = cursor->parameters;
  // Entry 0 is the method's result and entries 1 to parameterCount are its parameters. The handle
  // must also be long enough: entry 2 needs three values. A number outside leaves the operand
  // undefined, and no error is raised here.
  if (parameters != nullptr && n >= 0 && n <= cursor->parameterCount &&
      size_t(n + 1) * sizeof(LangValue) <= size_t(GetHandleSize(parameters))) {
    // Copied because Apply disposes the operand, while the parameter may be read again later in
    // the method.
    CopyValue(reinterpret_cast<const LangValue*>(*parameters) + n, &operand);
  }
  operandIsVariable = true;
  Complete(&operand, true);
}

void ExEvaluation::VariableByName() {
  // Without an opening parenthesis nothing is read and no operand is applied.
  if (ExPeekKind(cursor) != kTokOpenParen) return;
  ReadExprToken(cursor);
  LangValue nameValue;
  EvaluateExpression(&nameValue, cursor);
  if (!ExIsTextLike(nameValue.type)) {
    DisposeValue(&nameValue);
    ExRaise(kErrNotText, cursor);
    return;
  }
  Str255 name;
  ValueToAlpha(&nameValue, name);
  DisposeValue(&nameValue);
  // Whatever the variable holds is copied whole: the apply step disposes the
  // operand, and it must not take the variable's handles with it.
  LangValue shared, operand;
  GetVariableByName(kProcessScope, name, &shared, 0);
  CopyValue(&shared, &operand);
  if (operand.type == kTextType && operand.handle == nullptr) operand.handle = AllocHandleQuiet(0);
  // A dereference may follow, but no index suffix is looked for: the operand goes straight to
  // Apply and not through Complete.
  DereferenceOperand(&operand, cursor, stopAtAssign);
  operandIsVariable = true;
  Apply(&operand);
}

void ExEvaluation::ConstantName(const UInt8* token) {
  Str255 name;
  GetConstantName(token + 2, name);
  // Stays undefined when no constant has this name, and is applied in that state.
  LangValue operand;
  const shell::ApplicationConstant* constant =
      shell::FindConstant(std::string(reinterpret_cast<const char*>(name + 1), name[0]));
  if (constant != nullptr) {
    switch (constant->kind) {
      case shell::ConstantKind::kLongint:
        operand.type = kLongintType;
        operand.longint = constant->longint;
        break;
      case shell::ConstantKind::kReal:
        operand.type = kRealType;
        operand.real = constant->real;
        break;
      case shell::ConstantKind::kFixedString: {
        operand.type = kFixedStringType;
        // The declared length is one less than stringSize, kept within 1 to 255: 32 gives 31, and
        // 0 gives 1. A longer text is cut to it.
        operand.declaredLength = SInt16(std::clamp<SInt32>(constant->stringSize - 1, 1, 255));
        const size_t n = std::min<size_t>(constant->text.size(), size_t(operand.declaredLength));
        operand.string[0] = UInt8(n);
        std::memcpy(operand.string + 1, constant->text.data(), n);
        break;
      }
      case shell::ConstantKind::kText:
        MakeTextValue(&operand, constant->text.data(), SInt32(constant->text.size()));
        break;
    }
  }
  ApplyIndexSuffix(&operand, cursor);
  Apply(&operand);
}

// Serves a reference met in the main loop, where ApplyIndexSuffix has not already taken it as a
// suffix. It picks from the accumulated value, not from a single operand, and changes that value
// in place.
void ExEvaluation::CharacterReference() {
  if (accumulator->type != kTextType && accumulator->type != kFixedStringType) {
    ExRaise(kErrNotText, cursor);
    return;
  }
  SInt32 index = 0;
  if (ExReadCharacterIndex(cursor, &index)) ExTakeCharacter(accumulator, index);
}

// An expression ends at whichever of these comes first, whatever opened it. Nested reads depend on
// this: the inner evaluation consumes its own closing token, and the outer one goes on behind it.
bool ExEndsExpression(UInt8 kind) {
  return kind == kTokCloseParen || kind == kTokSeparator || kind == kTokEndOfLine ||
         kind == kTokCloseBrace || kind == kTokCharRefClose;
}

}  // namespace

ExpressionState& Expressions() { return gExpressions; }
void ResetExpressionsForTests() { gExpressions = ExpressionState{}; }

// A string constant that was read but not taken as an operand is still held here.
LineCursor::~LineCursor() { DisposeValue(&scratchText); }

// ---- Field references and pointer records.

FieldRefWords FieldRefFromToken(const UInt8* token) {
  FieldRefWords ref;
  ref.field = TokenWord(token, 2);
  ref.table = TokenWord(token, 4);
  // Limited to 0 to 5, so that a larger count in the token cannot make the loop write past the
  // path.
  ref.pathCount = std::clamp<SInt16>(TokenWord(token, 6), 0, kExMaxPathEntries);
  for (SInt16 i = 0; i < ref.pathCount; ++i) ref.path[i] = TokenWord(token, 8 + 2 * i);
  return ref;
}

void FieldRefToToken(const FieldRefWords& ref, CodeToken* token) {
  MakeFieldToken(token, ref.table, ref.field, ref.path,
                 std::clamp<SInt16>(ref.pathCount, 0, kExMaxPathEntries));
}

PointerRecord MakePointerRecord(const PointerTarget& target) {
  // Starts zeroed, so bytes behind a short name or path are 0 and equal targets give identical
  // records.
  PointerRecord record{};
  record.bytes[kExPtrKind] = target.kind;
  record.bytes[kExPtrScope] = target.scope;
  if (target.kind == kFieldPointerKind) {
    ExprRecordSet<SInt16>(&record, kExPtrField, target.field.field);
    ExprRecordSet<SInt16>(&record, kExPtrTable, target.field.table);
    const SInt16 count = std::clamp<SInt16>(target.field.pathCount, 0, kExMaxPathEntries);
    ExprRecordSet<SInt16>(&record, kExPtrPathCount, count);
    for (SInt16 i = 0; i < count; ++i)
      ExprRecordSet<SInt16>(&record, kExPtrPath + 2 * i, target.field.path[i]);
  } else {
    ExCopyName(record.bytes + kExPtrName, target.name);
  }
  ExprRecordSet<SInt32>(&record, kExPtrElementIndex, target.elementIndex);
  ExprRecordSet<SInt32>(&record, kExPtrLocalKey, target.localTableKey);
  return record;
}

PointerTarget ReadPointerRecord(const PointerRecord& record) {
  PointerTarget target;
  // A kind byte other than the field kind is taken as a variable, so callers have two cases to
  // handle and no third.
  target.kind =
      record.bytes[kExPtrKind] == kFieldPointerKind ? kFieldPointerKind : kVariablePointerKind;
  target.scope = record.bytes[kExPtrScope];
  if (target.kind == kFieldPointerKind) {
    target.field.field = ExprRecordGet<SInt16>(record, kExPtrField);
    target.field.table = ExprRecordGet<SInt16>(record, kExPtrTable);
    target.field.pathCount =
        std::clamp<SInt16>(ExprRecordGet<SInt16>(record, kExPtrPathCount), 0, kExMaxPathEntries);
    for (SInt16 i = 0; i < target.field.pathCount; ++i)
      target.field.path[i] = ExprRecordGet<SInt16>(record, kExPtrPath + 2 * i);
  } else {
    ExCopyName(target.name, record.bytes + kExPtrName);
  }
  target.elementIndex = ExprRecordGet<SInt32>(record, kExPtrElementIndex);
  target.localTableKey = ExprRecordGet<SInt32>(record, kExPtrLocalKey);
  return target;
}

// ---- Tokens.

const UInt8* ReadExprToken(LineCursor* cursor) {
  const UInt8* token;
  do {
    token = ReadToken(cursor->code, &cursor->position);
  } while ((token[0] >= kTokWhile && token[0] <= kTokEndCase) ||
           (token[0] >= kTokFor && token[0] <= kTokUntil));
  cursor->errorPosition = cursor->position;
  // A string constant is turned into a text value at once and kept in scratchText; the token
  // returned merely says that it is there. ConstantTokenValue then takes it.
  if (token[0] == kTokConstant && token[2] == kConstString) {
    // The text is new at each read: the operand that takes it is disposed.
    DisposeValue(&cursor->scratchText);
    Str255 text;
    const UInt8 n = std::min<UInt8>(token[4], kAlphaMaxLength);
    text[0] = n;
    std::memcpy(text + 1, token + 5, n);
    StringToValue(text, &cursor->scratchText);
    MakeMarkToken(&cursor->scratchToken, kTokConstant);
    cursor->scratchToken.bytes[2] = kConstScratchText;
    return cursor->scratchToken.bytes;
  }
  return token;
}

const UInt8* PeekExprToken(LineCursor* cursor) {
  // A local position is moved, so the cursor stays where it is. String constants come back as they
  // stand in the line, without filling scratchText.
  SInt16 position = cursor->position;
  const UInt8* token;
  do {
    token = ReadToken(cursor->code, &position);
  } while ((token[0] >= kTokWhile && token[0] <= kTokEndCase) ||
           (token[0] >= kTokFor && token[0] <= kTokUntil));
  cursor->errorPosition = position;
  return token;
}

void ConstantTokenValue(const UInt8* token, LangValue* out, LineCursor* cursor) {
  *out = LangValue{};
  switch (token[2]) {
    case kConstScratchText:
      *out = cursor->scratchText;
      // The handle now belongs to the operand. The scratch value is emptied so that neither the
      // next read nor the cursor's destructor disposes it a second time.
      cursor->scratchText = LangValue{};
      break;
    // For a token that did not come through ReadExprToken and so still carries its characters.
    case kConstString: {
      Str255 text;
      const UInt8 n = std::min<UInt8>(token[4], kAlphaMaxLength);
      text[0] = n;
      std::memcpy(text + 1, token + 5, n);
      StringToValue(text, out);
      break;
    }
    case kConstReal:
      out->type = kRealType;
      out->real = TokenReal(token);
      break;
    case kConstDate:
      out->type = kDateType;
      out->date = DateRecord{TokenWord(token, 4), TokenWord(token, 6), TokenWord(token, 8)};
      break;
    case kConstLong:
    case kConstTime:
      // For these two kinds the constant's kind byte serves directly as the value type.
      out->type = token[2];
      out->longint = SInt32(platform::ReadBE32(token + 4));
      break;
    case kConstInt64:
      out->type = kInt64Type;
      out->int64 = Int64FromValue(SInt64(platform::ReadBE64(token + 4)));
      break;
    default: break;
  }
}

// Leaves the index untouched when it returns false, so callers have to give it a starting value.
bool ValueToIndex(const LangValue* value, SInt32* index) {
  switch (value->type) {
    case kRealType:
    case kLongintType:
    case kInt64Type: *index = ValueToLongint(value); return true;
    default: return false;
  }
}

// ---- Local tables through the call chain.

VQ7Variables* FindLocalTable(SInt32 key) {
  // Key 0 and the stamp of the running method both mean the running locals. Another key is looked
  // up in the call chain, and null means that its method is no longer there.
  if (key == 0 || UInt32(key) == debugger::GetTopStamp()) return LocalVariableTable();
  return static_cast<VQ7Variables*>(debugger::FindLocalsByStamp(UInt32(key)));
}

// A pointer to a local stores this stamp, so that FindLocalTable can reach the same table again
// from a method called later.
SInt32 RunningCallChainKey() { return SInt32(debugger::GetTopStamp()); }

// ---- Operands.

void FetchVariableOperand(LangValue* operand, UInt8 scope, ConstStr255Param name,
                          VQ7Variables* localTable, LineCursor* cursor) {
  *operand = LangValue{};
  LangValue shared;
  ExReadSharedVariable(scope, name, localTable, &shared);
  // The caller must have set the pending index before the call: -1 asks for the whole variable,
  // another value for an element or a byte.
  if (PendingElementIndex() == -1) {
    ExOwnVariableOperand(&shared, operand);
    return;
  }
  if (shared.type == kBlobType) {
    ExBlobByteOperand(&shared, PendingElementIndex(), operand, cursor);
    return;
  }
  // A second index is read here, after the first: whatever an index
  // expression did to the pending words, the row is read whole first.
  GetArrayElementValue(&shared, PendingElementIndex(), -1, true, operand);
  // A plain element is finished here. If the element is itself an array, the variable has two
  // dimensions and a second index may follow.
  if (!IsArrayType(operand->type)) return;
  // A row of a two-dimensional array, sharing the array's storage.
  const LangValue row = *operand;
  *operand = LangValue{};
  if (ExPeekKind(cursor) == kTokOpenBrace) {
    ReadExprToken(cursor);
    SInt32 second = -1;
    if (!ExReadBracedIndex(cursor, &second)) {
      ExRaise(kErrIndexNotNumber, cursor);
      // After the error the operand is the real 0, a value that holds no handle.
      operand->type = kRealType;
      return;
    }
    PendingElementIndex() = second;
    GetArrayElementValue(&row, second, -1, true, operand);
    if (!IsArrayType(operand->type)) return;
    // Read before the value is disposed, since it is part of that value.
    const SInt16 current = operand->array.current;
    DisposeValue(operand);
    operand->type = kRealType;
    operand->real = current;
    return;
  }
  // A row without a second index counts as the number of its current element, like a whole array.
  operand->type = kRealType;
  operand->real = row.array.current;
}

void DereferenceOperand(LangValue* operand, LineCursor* cursor, bool stopAtAssign) {
  // With stopAtAssign the dereference is left unread, because the caller wants the pointer itself
  // as the target of an assignment.
  if (operand->type != kPointerType || stopAtAssign) return;
  if (ExPeekKind(cursor) != kTokDereference) return;
  // The target is copied out now because the pointer value is disposed before the target is read.
  const PointerTarget target = ReadPointerRecord(PointerValueRecord(operand));
  if (target.kind == kFieldPointerKind) {
    if (target.field.field == 0) return;
    DisposeValue(operand);
    ReadExprToken(cursor);
    // The field reader takes a token, so the reference is packed into the cursor's scratch token
    // first.
    FieldRefToToken(target.field, &cursor->scratchToken);
    ExprEvalFieldOperand(cursor->scratchToken.bytes, operand);
    return;
  }
  DisposeValue(operand);
  ReadExprToken(cursor);
  VQ7Variables* local =
      target.scope == kLocalScope ? FindLocalTable(target.localTableKey) : nullptr;
  // A local of a method that has returned reads as undefined.
  const bool gone = target.scope == kLocalScope && local == nullptr;
  SInt32 index = target.elementIndex;
  // Braces are read here only if the pointer does not already name an element; otherwise they are
  // left for FetchVariableOperand as a second index.
  if (index == -1 && ExPeekKind(cursor) == kTokOpenBrace) {
    ReadExprToken(cursor);
    if (!ExReadBracedIndex(cursor, &index)) {
      ExRaise(kErrIndexNotNumber, cursor);
      return;
    }
  }
  // Tested after the braces, so that an index behind a pointer to a vanished local is still
  // consumed and the cursor stays in step.
  if (gone) return;
  // Set after the index expression has run, since that expression may have changed the pending
  // words.
  PendingElementIndex() = index;
  PendingElementIndex2() = -1;
  PendingScope() = target.scope;
  FetchVariableOperand(operand, target.scope, target.name, local, cursor);
}

void ApplyIndexSuffix(LangValue* operand, LineCursor* cursor) {
  // One suffix at most is applied in a call, and the operand stays as it is when the next token
  // does not suit its type.
  const UInt8 next = ExPeekKind(cursor);
  if (next == kTokCharRefOpen &&
      (operand->type == kTextType || operand->type == kFixedStringType)) {
    ReadExprToken(cursor);
    SInt32 index = 0;
    if (ExReadCharacterIndex(cursor, &index)) ExTakeCharacter(operand, index);
    return;
  }
  if (next == kTokOpenBrace && operand->type == kBlobType) {
    ReadExprToken(cursor);
    // The BLOB is moved aside so that the operand can become its byte; it is disposed once that
    // byte has been taken.
    LangValue blob = *operand;
    *operand = LangValue{};
    SInt32 index = -1;
    if (ExReadBracedIndex(cursor, &index)) {
      ExBlobByteOperand(&blob, index, operand, cursor);
    } else {
      ExRaise(kErrIndexNotNumber, cursor);
      // With a bad index the operand becomes the longint 0, so the BLOB does not reach the apply
      // step.
      operand->type = kLongintType;
    }
    DisposeValue(&blob);
  }
}

// Builds a pointer to the field or variable that follows, without reading its value. The pointer
// replaces the accumulator directly and does not pass through Apply.
void MakePointerValue(LangValue* accumulator, LineCursor* cursor) {
  const UInt8 next = ExPeekKind(cursor);
  PointerTarget target;
  if (next == kTokField) {
    FieldRefWords ref = FieldRefFromToken(ReadExprToken(cursor));
    target.kind = kFieldPointerKind;
    target.scope = 0;
    // Table 0 in the token means a field of the default table, whose number must be fixed now
    // because the pointer may be followed where another default holds.
    if (ref.table == 0) {
      TableStructure* table = cursor->defaultTable;
      if (cursor->tableNumber == 0) {
        // No default table: a pointer to nothing.
        target = PointerTarget{};
      } else if (table != nullptr && table->TableNumber() == 0) {
        // A subtable: the path from its table down to it, then the field.
        CodeToken owner;
        MakeFieldRefArgument(table, 0, &owner);
        const FieldRefWords base = FieldRefFromToken(owner.bytes);
        FieldRefWords full;
        full.table = base.table;
        full.field = base.field;
        SInt16 n = 0;
        // The last entry of the base path is left out and the field's number takes its place. With
        // table 2, field 5 and a path of one entry, field 3 gives table 2, field 5, path {3}.
        for (SInt16 i = 0; i + 1 < base.pathCount && n < kExMaxPathEntries; ++i)
          full.path[n++] = base.path[i];
        if (n < kExMaxPathEntries) full.path[n++] = ref.field;
        for (SInt16 i = 0; i < ref.pathCount && n < kExMaxPathEntries; ++i)
          full.path[n++] = ref.path[i];
        full.pathCount = n;
        target.field = full;
      } else {
        ref.table = cursor->tableNumber;
        target.field = ref;
      }
    } else {
      target.field = ref;
    }
  } else if (ExIsVariableKind(next)) {
    const UInt8* token = ReadExprToken(cursor);
    target.kind = kVariablePointerKind;
    target.scope = ExScopeOfKind(token[0]);
    ExCopyName(target.name, token + 2);
    if (ExPeekKind(cursor) == kTokOpenBrace) {
      ReadExprToken(cursor);
      SInt32 index = -1;
      if (!ExReadBracedIndex(cursor, &index)) {
        ExRaise(kErrElementIndexNotNumber, cursor);
      } else {
        // The same rule as for reading a variable: arrays and BLOBs keep the index, while other
        // variables take the digits into their name.
        LangValue shared;
        ExReadSharedVariable(target.scope, target.name, nullptr, &shared);
        if (IsArrayType(shared.type) || shared.type == kBlobType) {
          target.elementIndex = index;
        } else {
          if (!LenientLanguageFlag()) ExRaise(kErrElementOfNonArray, cursor);
          // A braced -1 arrives here as -2, so it is turned back before it becomes part of the
          // name.
          ExAppendDigits(target.name, index == -2 ? -1 : index);
        }
      }
    }
    // On an error the accumulator keeps its old value; it is disposed only once the target is
    // complete.
    if (ExErrorPending()) return;
    if (target.scope == kLocalScope) target.localTableKey = RunningCallChainKey();
  } else {
    ExRaise(kErrBadPointerTarget, cursor);
    return;
  }
  DisposeValue(accumulator);
  SetPointerValueRecord(accumulator, MakePointerRecord(target));
}

// ---- ExEvaluation.

namespace {

// The evaluation of one expression; `undefinedVariable` (when given) learns
// whether the result is undefined because a variable or parameter holding
// no value was read into it, so that `($never)+1` is reported as `$never+1`
// is.
void ExEvaluate(LangValue* result, LineCursor* cursor, bool* undefinedVariable) {
  if (undefinedVariable != nullptr) *undefinedVariable = false;
  *result = LangValue{};
  // Without enough stack the result is undefined and the cursor reports a closing parenthesis, so
  // a loop reading parameters sees no separator and stops.
  if (!ExpressionStackSuffices()) {
    cursor->endedWithSeparator = 0;
    cursor->endedWithParenthesis = 1;
    return;
  }
  ExEvaluation e{result, cursor};
  // The request is taken over and cleared at once, so it holds for this expression alone: those
  // nested in its braces or parentheses still follow pointers as usual.
  e.stopAtAssign = gExpressions.stopAtAssign != 0;
  gExpressions.stopAtAssign = 0;
  PendingElementIndex2() = -1;
  bool first = true;
  UInt8 endKind = kTokEndOfLine;
  for (;;) {
    // Kept so that a token which belongs to the caller can be put back by resetting the position.
    const SInt16 before = cursor->position;
    const UInt8* token = ReadExprToken(cursor);
    const UInt8 kind = token[0];
    bool ended = ExEndsExpression(kind);
    switch (kind) {
      case kTokAssign:
        if (e.stopAtAssign) {
          ended = true;
          cursor->position = before;
        } else if (!first) {
          ExRaise(kErrAssignInExpression, cursor);
        }
        break;
      case kTokDereference:
        if (e.stopAtAssign) {
          ended = true;
          cursor->position = before;
        } else {
          // A dereference behind a pointer operand is consumed by DereferenceOperand, so one that
          // arrives here stands before its target and asks for a pointer to it.
          MakePointerValue(result, cursor);
          // Has to be set here because the pointer did not go through Apply, which does it for
          // other operands.
          e.expectingOperand = false;
        }
        break;
      case kTokOperator: e.Operator(token); break;
      case kTokConstant: {
        LangValue operand;
        ConstantTokenValue(token, &operand, cursor);
        e.Complete(&operand, false);
        break;
      }
      case kTokField: {
        LangValue operand;
        ExprEvalFieldOperand(token, &operand);
        e.Complete(&operand, false);
        break;
      }
      case kTokOpenParen: {
        LangValue operand;
        bool undefinedVariable = false;
        // The nested call reads up to and including the closing parenthesis, and its value then
        // counts as a single operand. This is how a formula departs from plain left-to-right
        // order: 2+(3*4) gives 14.
        ExEvaluate(&operand, cursor, &undefinedVariable);
        e.operandIsVariable = undefinedVariable;
        e.Complete(&operand, true);
        break;
      }
      case kTokProcessVar:
      case kTokLocalVar:
      case kTokInterprocessVar: e.Variable(token); break;
      case kTokParameter: e.Parameter(token); break;
      case kTokIndirectVar: e.VariableByName(); break;
      case kTokConstantName: e.ConstantName(token); break;
      case kTokCommand: {
        LangValue operand;
        ExprCallCommand(TokenWord(token, 2), &operand, cursor);
        e.Complete(&operand, true);
        break;
      }
      case kTokMethodName: {
        Str31 name;
        // The name is copied before the call, which goes on reading parameters from the same
        // cursor.
        ExCopyName(name, token + 2);
        LangValue operand;
        CallMethodByName(name, &operand, cursor);
        e.Complete(&operand, true);
        break;
      }
      case kTokPluginRoutine: {
        CodeToken routine;
        std::memcpy(routine.bytes, token,
                    std::min<size_t>(TokenStoredSize(token, kCodeTokenSize), kCodeTokenSize));
        LangValue operand;
        ExprCallPlugin(routine.bytes, &operand, cursor);
        e.Complete(&operand, false);
        break;
      }
      case kTokCharRefOpen: e.CharacterReference(); break;
      case kTokUnresolved:
        ExRaise(kErrUnresolvedText, cursor);
        MakeMarkToken(&cursor->scratchToken, kTokEndOfLine);
        ended = true;
        break;
      default: break;
    }
    first = false;
    endKind = kind;
    // A pending error ends the loop at once, wherever the cursor stands, so callers must test for
    // an error before trusting the position.
    if (ended || ExErrorPending()) break;
  }
  // ExEvaluateParameters uses the separator mark to learn whether another parameter follows.
  cursor->endedWithSeparator = endKind == kTokSeparator ? 1 : 0;
  cursor->endedWithParenthesis = endKind == kTokCloseParen ? 1 : 0;
  if (undefinedVariable != nullptr) *undefinedVariable = e.accumulatorIsUndefinedVariable;
}

}  // namespace

void EvaluateExpression(LangValue* result, LineCursor* cursor) {
  ExEvaluate(result, cursor, nullptr);
}

// Reads a value up to an assignment or a dereference and leaves that token unread, so that
// ParseReference can decide what it means.
void EvaluateTerm(LangValue* result, LineCursor* cursor) {
  gExpressions.stopAtAssign = 1;
  EvaluateExpression(result, cursor);
  // ExEvaluate clears the flag itself, except when it gives up for lack of stack. Clearing it
  // again keeps the request from reaching a later expression.
  gExpressions.stopAtAssign = 0;
}

// ---- References.

namespace {

// Reads the variable (or the pending element) the parse has reached, as a
// value the caller owns.
void ExReadReferencedValue(UInt8 scope, ConstStr255Param name, SInt32 key, LangValue* out) {
  *out = LangValue{};
  VQ7Variables* local = nullptr;
  if (scope == kLocalScope && key != 0) {
    local = FindLocalTable(key);
    // The method that owned the local has returned. The undefined value is not a pointer, so the
    // parse stops there.
    if (local == nullptr) return;
  }
  LangValue shared;
  ExReadSharedVariable(scope, name, local, &shared);
  if (PendingElementIndex() == -1)
    CopyValue(&shared, out);
  else
    GetArrayElementValue(&shared, PendingElementIndex(), PendingElementIndex2(), true, out);
}

// Follows the pointer the parse has met (its dereference token read).
void ExFollowPointer(const LangValue* pointer, StringPtr name, UInt8* scope, SInt32* key,
                     LineCursor* cursor) {
  const PointerTarget target = ReadPointerRecord(PointerValueRecord(pointer));
  if (target.kind == kFieldPointerKind) {
    // A field goes back through the shared buffer, and the empty name ends the loop in
    // ExParseVariableReference.
    gExpressions.fieldRefBuffer = target.field;
    gExpressions.fieldRefBufferKind = target.kind;
    gExpressions.fieldRefBufferScope = target.scope;
    name[0] = 0;
    return;
  }
  ExCopyName(name, target.name);
  *scope = target.scope;
  *key = target.localTableKey;
  PendingScope() = target.scope;
  // The pointer's own element replaces the one that led to it, so an index read for the pointer is
  // not applied to its target.
  PendingElementIndex() = target.elementIndex;
  PendingElementIndex2() = -1;
  if (target.elementIndex == -1 && ExPeekKind(cursor) == kTokOpenBrace) {
    ReadExprToken(cursor);
    SInt32 index = -1;
    if (ExReadBracedIndex(cursor, &index))
      PendingElementIndex() = index;
    else
      ExRaise(kErrElementIndexNotNumber, cursor);
  }
}

void ExParseVariableReference(StringPtr name, UInt8* scope, SInt32* key, LineCursor* cursor) {
  gExpressions.fieldRefBuffer = FieldRefWords{};
  // A table of -1 stands for no field met. ParseReference tests for it, so it has to be set before
  // a pointer is followed.
  gExpressions.fieldRefBuffer.table = -1;
  PendingElementIndex() = -1;
  PendingElementIndex2() = -1;
  PendingScope() = kProcessScope;
  name[0] = 0;
  *scope = kProcessScope;
  *key = 0;
  const UInt8 kind = ExPeekKind(cursor);
  if (kind == kTokParameter) {
    LangValue term;
    // A parameter is read as a value, and only a pointer followed by a dereference makes it a
    // target. Otherwise the name stays empty and the target is none.
    EvaluateTerm(&term, cursor);
    if (term.type == kPointerType && ExPeekKind(cursor) == kTokDereference) {
      ReadExprToken(cursor);
      ExFollowPointer(&term, name, scope, key, cursor);
    }
    DisposeValue(&term);
  } else if (kind == kTokIndirectVar) {
    ReadExprToken(cursor);
    if (ExPeekKind(cursor) == kTokOpenParen) {
      ReadExprToken(cursor);
      LangValue value;
      EvaluateExpression(&value, cursor);
      if (ExIsTextLike(value.type)) {
        Str255 text;
        ValueToAlpha(&value, text);
        ExCopyName(name, text);
      } else {
        ExRaise(kErrNotText, cursor);
      }
      DisposeValue(&value);
    }
  } else {
    const UInt8* token = ReadExprToken(cursor);
    *scope = ExScopeOfKind(token[0]);
    PendingScope() = *scope;
    ExCopyName(name, token + 2);
    if (ExPeekKind(cursor) == kTokOpenBrace) {
      ReadExprToken(cursor);
      SInt32 index = -1;
      if (ExReadBracedIndex(cursor, &index))
        PendingElementIndex() = index;
      else
        ExRaise(kErrElementIndexNotNumber, cursor);
    }
  }
  // Each turn reads a second index or follows one pointer, so a chain of pointers is walked to its
  // last target. An empty name, an error or a token that is neither ends it.
  while (name[0] != 0 && !ExErrorPending()) {
    if (PendingElementIndex() != -1 && PendingElementIndex2() == -1 &&
        ExPeekKind(cursor) == kTokOpenBrace) {
      ReadExprToken(cursor);
      SInt32 second = -1;
      if (ExReadBracedIndex(cursor, &second))
        PendingElementIndex2() = second;
      else
        ExRaise(kErrIndexNotNumber, cursor);
      continue;
    }
    if (ExPeekKind(cursor) != kTokDereference) break;
    LangValue value;
    ExReadReferencedValue(*scope, name, *key, &value);
    // A dereference of something that is no pointer is left unread, and the reference stays at the
    // variable reached so far.
    if (value.type != kPointerType) {
      DisposeValue(&value);
      break;
    }
    ReadExprToken(cursor);
    ExFollowPointer(&value, name, scope, key, cursor);
    // Disposed after the pointer was followed, because its record is read from this value.
    DisposeValue(&value);
  }
}

void ExParseFieldReference(TargetReference* target, LineCursor* cursor) {
  target->kind = kTargetField;
  target->field = FieldRefFromToken(ReadExprToken(cursor));
  if (ExPeekKind(cursor) == kTokOpenBrace) {
    ReadExprToken(cursor);
    SInt32 index = -1;
    // After the error the index is -1, which stands for no element.
    if (!ExReadBracedIndex(cursor, &index)) ExRaise(kErrElementIndexNotNumber, cursor);
    PendingElementIndex() = index;
  }
  target->elementIndex = PendingElementIndex();
}

}  // namespace

// Turns the tokens at the cursor into an assignable target. A call or a parenthesis must yield a
// pointer that is then dereferenced, a field is taken as it stands, and variables are followed
// through their pointers. For other tokens the cleared target is returned and nothing is read.
void ParseReference(TargetReference* target, SInt32* localTableKey, LineCursor* cursor) {
  PendingElementIndex() = -1;
  *target = TargetReference{};
  if (localTableKey != nullptr) *localTableKey = 0;
  switch (ExPeekKind(cursor)) {
    case kTokCommand:
    case kTokOpenParen:
    case kTokMethodName:
    case kTokPluginRoutine: {
      LangValue term;
      EvaluateTerm(&term, cursor);
      if (term.type == kPointerType && ExPeekKind(cursor) == kTokDereference) {
        ReadExprToken(cursor);
        const PointerTarget p = ReadPointerRecord(PointerValueRecord(&term));
        if (p.kind == kFieldPointerKind) {
          target->kind = kTargetField;
          target->field = p.field;
        } else if (p.name[0] != 0) {
          target->kind = kTargetVariable;
          ExCopyName(target->name, p.name);
          target->scope = p.scope;
          target->elementIndex = p.elementIndex;
          target->localTableKey = p.localTableKey;
          if (localTableKey != nullptr) *localTableKey = p.localTableKey;
          // An index in braces counts only if the pointer does not name an element itself.
          if (p.elementIndex == -1 && ExPeekKind(cursor) == kTokOpenBrace) {
            ReadExprToken(cursor);
            SInt32 index = -1;
            if (ExReadBracedIndex(cursor, &index))
              target->elementIndex = index;
            else
              ExRaise(kErrIndexNotNumber, cursor);
          }
        }
      }
      DisposeValue(&term);
      break;
    }
    case kTokField: ExParseFieldReference(target, cursor); break;
    case kTokProcessVar:
    case kTokLocalVar:
    case kTokInterprocessVar:
    case kTokIndirectVar:
    case kTokParameter: {
      Str31 name;
      UInt8 scope = kProcessScope;
      SInt32 key = 0;
      ExParseVariableReference(name, &scope, &key, cursor);
      // Still -1, so the chain ended at a variable or at nothing; otherwise the last pointer led
      // to a field.
      if (gExpressions.fieldRefBuffer.table == -1) {
        target->kind = name[0] == 0 ? kTargetNone : kTargetVariable;
        ExCopyName(target->name, name);
        target->elementIndex = PendingElementIndex();
        target->scope = scope;
        target->localTableKey = key;
        if (localTableKey != nullptr) *localTableKey = key;
      } else {
        target->kind = kTargetField;
        target->field = gExpressions.fieldRefBuffer;
        if (ExPeekKind(cursor) == kTokOpenBrace) {
          ReadExprToken(cursor);
          SInt32 index = -1;
          if (!ExReadBracedIndex(cursor, &index)) ExRaise(kErrElementIndexNotNumber, cursor);
          PendingElementIndex() = index;
        }
        target->elementIndex = PendingElementIndex();
      }
      break;
    }
    default: break;
  }
}

// ---- Project methods called by name.

namespace {

// Finds the method and its code. False (after the error) when it is not to
// run; *kept tells whether the code belongs to the application's table.
bool ExFindCalledMethod(ConstStr255Param name, LineCursor* cursor, Handle* code, SInt16* lineCount,
                        SInt16* codeId, bool* kept) {
  *code = nullptr;
  *lineCount = 0;
  *codeId = 0;
  *kept = false;
  // The code comes from one of two places with different owners: the application's table keeps its
  // code, while a project method is loaded for this call and the caller must dispose it.
  if (shell::ProcessUsesApplicationForms()) {
    *code = FindApplicationMethod(ApplicationMethods().table, name, lineCount, codeId);
    *kept = true;
  } else {
    ProjectMethodListState& list = ProjectMethodList();
    const SInt16 position = FindMethodByName(list.table, list.count, name, false);
    // Positions count from 1, so position 3 is the entry at offset 2 * kMethodEntrySize. 0 means
    // that the name was not found.
    if (position > 0) {
      const UInt8* entry =
          reinterpret_cast<const UInt8*>(*list.table) + (position - 1) * kMethodEntrySize;
      *codeId = SInt16(platform::ReadBE16(entry + kMethodEntryCodeId));
      const SInt16 group = ProjectMethodAccessGroup(position);
      // Group 0 stands for no restriction. The check comes before loading, so a refusal leaves no
      // code to dispose.
      if (group != 0 && !CurrentUserBelongsToGroup(group)) {
        shell::ReportCommandError(kErrMethodAccessDenied, kErrAccessRefused);
        return false;
      }
      MethodHeader header;
      *code = LoadMethodResource(*codeId, lineCount, &header);
    }
  }
  // A method whose code cannot be loaded is reported as missing rather
  // than run as nothing; native code runs methods by their id alone.
  if (*code == nullptr && !(CodeRunnerActive() && *codeId != 0)) {
    ExRaise(kErrMethodNotFound, cursor);
    return false;
  }
  return true;
}

LangValue* ExParameterEntries(Handle parameters) {
  // The address holds only until the handle is resized or moves, so it is fetched again after such
  // a step instead of being kept.
  return reinterpret_cast<LangValue*>(*parameters);
}

// Evaluates the parenthesised parameters into entries 1..n.
SInt16 ExEvaluateParameters(Handle parameters, LineCursor* cursor) {
  SInt16 count = 0;
  if (ExPeekKind(cursor) != kTokOpenParen) return 0;
  ReadExprToken(cursor);
  // Empty parentheses are recognised here, because evaluating them would count one undefined
  // parameter.
  if (ExPeekKind(cursor) == kTokCloseParen) {
    ReadExprToken(cursor);
    return 0;
  }
  do {
    LangValue value;
    EvaluateExpression(&value, cursor);
    // Room for entry 0, the count entries already there and the new one: the first parameter makes
    // it two values.
    if (ResizeHandleQuiet(parameters, Size(count + 2) * sizeof(LangValue)) != noErr) {
      DisposeValue(&value);
      ExRaise(DisplayedErrorCode(memFullErr), cursor);
      break;
    }
    value.flag = 0;
    // The value moves into the handle without a copy, so it is disposed with the other entries and
    // not here.
    ExParameterEntries(parameters)[++count] = value;
  } while (cursor->endedWithSeparator && !ExErrorPending());
  return count;
}

}  // namespace

// Finds the method, gathers its parameters behind an empty result entry, runs it between a push
// and a pop on the call chain, and moves entry 0 out as the result. The cleanup is the same
// whether or not the method ran.
void CallMethodByName(ConstStr255Param name, LangValue* result, LineCursor* cursor) {
  *result = LangValue{};
  Handle code = nullptr;
  SInt16 lineCount = 0, codeId = 0;
  bool kept = false;
  if (!ExFindCalledMethod(name, cursor, &code, &lineCount, &codeId, &kept)) return;
  // Starts with entry 0 alone, where the method leaves its result.
  Handle parameters = AllocHandleQuiet(sizeof(LangValue));
  if (parameters == nullptr) {
    if (!kept) DisposeMethodLines(code);
    ExRaise(DisplayedErrorCode(memFullErr), cursor);
    return;
  }
  ExParameterEntries(parameters)[0] = LangValue{};
  const SInt16 count = ExEvaluateParameters(parameters, cursor);
  // An error in a parameter keeps the method from running, but the parameters gathered so far are
  // still disposed below.
  if (!ExErrorPending()) {
    if (kept)
      debugger::PushProcDescByName(name);
    else
      debugger::PushProcDesc(codeId, true);
    ExprRunMethod(code, lineCount, codeId, count, parameters, cursor);
    // Must match the push above, since the top of the chain decides which locals count as running.
    debugger::PopCodeDesc();
    gExpressions.methodCalled = 1;
    // The method ran in a frame of its own, so the caller's frame is made current again before its
    // line goes on.
    CurrentMethodFrame() = cursor->frame;
  }
  // Fetched after the run, because the handle may have moved meanwhile.
  LangValue* entries = ExParameterEntries(parameters);
  for (SInt16 i = 1; i <= count; ++i) DisposeValue(&entries[i]);
  *result = entries[0];
  result->flag = 0;
  DisposeHandle(parameters);
  if (!kept && code != nullptr) DisposeMethodLines(code);
}

// ---- The seams, until the other parts land.

namespace {

// A command used as a function starts from an undefined result, where a
// statement's starts as an integer.
void ExprCallCommand(SInt16 command, LangValue* operand, LineCursor* cursor) {
  *operand = LangValue{};
  // Set directly before the call, after earlier operands have been read, since a command among
  // them sets the same number.
  CurrentCommandNumber() = command;
  CallBuiltinCommand(operand, cursor->frame, cursor);
}
void ExprCallPlugin(const UInt8* token, LangValue* operand, LineCursor* cursor) {
  *operand = LangValue{};
  CallPluginCommandAsFunction(token, operand, cursor);
}
// A method called from the method of an object runs for that object;
// otherwise in the context of the code that calls it.
void ExprRunMethod(Handle code, SInt16 lineCount, SInt16 codeId, SInt16 parameterCount,
                   Handle parameters, LineCursor* cursor) {
  MethodFrame* running = CurrentMethodFrame();
  if (running != nullptr && running->object != nullptr) {
    CallObjectMethod(code, lineCount, running->object, cursor->formEvent, parameterCount,
                     parameters, codeId);
    return;
  }
  CallMethodWithParams(code, lineCount, cursor->defaultTable, cursor->formContext,
                       cursor->tableNumber, cursor->formEvent, cursor->object, parameterCount,
                       parameters, codeId);
}

}  // namespace

}  // namespace language
