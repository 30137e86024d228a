// The expression evaluator, and the token reading and reference parsing that
// the whole interpreter shares.
//
// Evaluation is strictly left to right with no precedence: each operand, once
// complete (indexes, dereferences and character references applied), is
// combined with the value accumulated so far by the operator written before
// it (ApplyBinaryOperator). The accumulator starts undefined under operator 3,
// which makes the first operand the value; two operands with no operator
// between them are therefore combined with 3 too. Parentheses are the only
// grouping.
//
// Ownership: every operand an evaluation makes is its own and is disposed
// after it has been applied. Values read from variable tables share the
// tables' handles, so texts, pictures, BLOBs and pointers read from a variable
// get their handles duplicated first (FetchVariableOperand); a constant
// name's value is made afresh at each read. The result belongs to the caller.
//
// Errors go through ReportRuntimeError at the cursor's error position; an
// evaluation ends after the token during which LanguageErrorCode became
// non-zero, the result holding what was accumulated until then.
#pragma once

#include "language/core/LangValue.h"
#include "language/core/TokenizedCode.h"
#include "platform/MacTypes.h"

class TableStructure;
class VQ7Variables;

namespace language {

struct MethodFrame;

// Error codes the evaluator raises, beside the operators' own and the
// element checks' 52 and 53 (VariableRef.h).
enum : SInt16 {
  kErrIndexNotNumber = 7,          // a character, byte or second element index
  kErrNotText = 8,                 // a character reference on a non-text; a § name
  kErrMethodNotFound = 44,         // no project method of that name, or no code for it
  kErrElementIndexNotNumber = 46,  // an element index or a computed $ number
  kErrUnresolvedText = 48,         // source text the tokenizer left as text
  kErrAssignInExpression = 49,     // := inside an expression
  kErrOperandExpected = 50,        // an operator other than - where an operand belongs
  kErrBadPointerTarget = 56,       // -> followed by neither a variable nor a field
  kErrLocalUnderCodeRunner = 60,   // a local or a parameter while native code runs
  kErrMethodAccessDenied = 63,     // reported with -9991 to a user outside the group
  // An operator met an operand read from a variable (or a parameter) that
  // holds no value; the same pair with a value that merely does not combine
  // stays the operators' 15.
  kErrUndefinedVariable = 75,
};

// Free stack an evaluation needs at entry, lowered by StackReserve(); a
// process serving a client connection needs less.
inline constexpr SInt32 kExpressionStackNeed = 8000;
inline constexpr SInt32 kExpressionStackNeedClient = 4000;

// The state shared by every reader of one piece of code while it runs; the
// statement interpreter builds it on its stack for each run and every reader
// advances it. Its copies of the frame's words are handed to called methods.
struct LineCursor {
  LineCursor() = default;
  LineCursor(const LineCursor&) = delete;
  LineCursor& operator=(const LineCursor&) = delete;
  // Frees the text left in the scratch value, if any.
  ~LineCursor();

  SInt16 position = 0;  // byte offset of the next token (0 = the first)
  // Set by EvaluateExpression on return: the expression ended at ';' (kind 6)
  // or at ')' (kind 5).
  UInt8 endedWithSeparator = 0;
  UInt8 endedWithParenthesis = 0;
  // Position after the last token read or peeked: where an error points.
  SInt16 errorPosition = 0;
  // A token-sized work area: a field token built from a field pointer, a
  // text constant's marker (see ReadExprToken), or an end-of-line token.
  CodeToken scratchToken;
  // The text made from an alpha constant by the last ReadExprToken, owned
  // here until an evaluation takes it as its operand.
  LangValue scratchText;

  // The frame's words as the run began, handed on to called methods.
  TableStructure* defaultTable = nullptr;
  void* formContext = nullptr;
  Handle code = nullptr;  // the line or formula being run
  SInt16 tableNumber = 0;
  UInt8 formEvent = 0;
  void* object = nullptr;  // as the caller gave it, not adjusted
  // The running method's parameters: $1..$n; entry 0 of the handle is $0.
  SInt16 parameterCount = 0;
  Handle parameters = nullptr;  // LangValues back to back, or nil
  MethodFrame* frame = nullptr;
};

// Sub-kind of a kind-2 scratch token whose value is the cursor's
// scratchText (a text made from an alpha constant by ReadExprToken).
inline constexpr UInt8 kConstScratchText = kTextType;

// The field reference of a field token or pointer in its eight words: field,
// table (0: the default table), path count and up to five path entries.
struct FieldRefWords {
  SInt16 field = 0;
  SInt16 table = 0;
  SInt16 pathCount = 0;
  SInt16 path[5] = {0, 0, 0, 0, 0};
};
FieldRefWords FieldRefFromToken(const UInt8* token);
void FieldRefToToken(const FieldRefWords& ref, CodeToken* token);

// The 42-byte pointer record (framework/system/VPointer.h), host order:
// 0 kind (0 field, 1 variable); 1 scope; variable: 2 name (32 bytes);
// field: 2 field, 4 table, 6 path count, 8 path; 34 element index (-1 the
// whole variable); 38 local table key (the call-chain key of the frame that
// owns a local variable; 0 none). A field pointer with field 0 and a
// variable pointer with an empty name point to nothing.
enum : UInt8 {
  kFieldPointerKind = 0,
  kVariablePointerKind = 1,
};
struct PointerTarget {
  UInt8 kind = kVariablePointerKind;
  UInt8 scope = 1;
  Str31 name = {0};
  FieldRefWords field;
  SInt32 elementIndex = -1;
  SInt32 localTableKey = 0;
};
PointerRecord MakePointerRecord(const PointerTarget& target);
PointerTarget ReadPointerRecord(const PointerRecord& record);

// What ParseReference makes of an assignment target or a reference argument.
enum : UInt8 {
  kTargetField = 3,
  kTargetVariable = 9,
  kTargetNone = 22,
};
struct TargetReference {
  UInt8 kind = kTargetNone;
  // As a value's flag byte; set to 1 when the reference becomes a command
  // argument.
  UInt8 flag = 0;
  Str31 name = {0};     // a variable's name, at most 31 characters
  FieldRefWords field;  // a field's reference
  // Element index 1 of a variable (-1 none); for a field, the element or byte
  // index given in braces.
  SInt32 elementIndex = -1;
  UInt8 scope = 1;
  SInt32 localTableKey = 0;  // a local reached through a pointer; else 0
};

// Program-wide state of the evaluator, living only between two adjacent
// steps of one evaluation.
struct ExpressionState {
  // Set by EvaluateTerm; the evaluation it starts copies and clears it, so
  // only the outermost one stops at an assignment.
  UInt8 stopAtAssign = 0;
  // Set after every project method called from an expression.
  UInt8 methodCalled = 0;
  // The field pointer that ended the last reference parse; its table is -1
  // when the parse followed none.
  FieldRefWords fieldRefBuffer;
  UInt8 fieldRefBufferKind = 0;
  UInt8 fieldRefBufferScope = 0;
};
ExpressionState& Expressions();
void ResetExpressionsForTests();

// Evaluates from the cursor's position to the end of the expression (')',
// ';', end of line, '}' or the character reference's close, which is
// consumed). The result (owning nothing on entry) holds the value, type 5
// when nothing was evaluated; endedWithSeparator and endedWithParenthesis
// say which token ended it. Below the free-stack need, -9996 is raised
// before any token is read.
void EvaluateExpression(LangValue* result, LineCursor* cursor);
// The same, stopping before an assignment (kind 7) or a dereference (kind
// 28) token, which the caller then reads; a pointer operand followed by the
// dereference is left undereferenced.
void EvaluateTerm(LangValue* result, LineCursor* cursor);

// Reads the token at the cursor and advances past it, skipping control
// keywords (kinds 14 to 21 and 29 to 32). An alpha constant comes back as
// the scratch token with sub-kind kConstScratchText, its text (a new handle)
// in the cursor's scratchText. The pointer is valid until the next read.
const UInt8* ReadExprToken(LineCursor* cursor);
// The same without the alpha conversion and without moving; the error
// position is set after the peeked token.
const UInt8* PeekExprToken(LineCursor* cursor);

// A value of a constant token (kind 2) in its own type; the scratch text is
// moved out of the cursor.
void ConstantTokenValue(const UInt8* token, LangValue* out, LineCursor* cursor);

// A real rounded to the nearest, a longint or an 8-byte integer (its low 32
// bits) as an index; false for any other type.
bool ValueToIndex(const LangValue* value, SInt32* index);

// The local table of the frame whose call-chain key this is: the running
// method's for key 0; nil when that frame has returned.
VQ7Variables* FindLocalTable(SInt32 key);
// The call-chain key of the running frame; 0 when the process has no chain.
SInt32 RunningCallChainKey();

// Reads a variable into the operand (owning nothing on entry): the whole
// variable when the pending element index 1 is -1, else the pending element
// (with a second '{' index read from the cursor for a two-dimensional
// array's row). A local variable comes from localTable when given. Texts,
// pictures, BLOBs and pointers get handles of their own; an array without
// index reads as a real, its selected element number; a type-3 variable as
// an empty picture.
void FetchVariableOperand(LangValue* operand, UInt8 scope, ConstStr255Param name,
                          VQ7Variables* localTable, LineCursor* cursor);
// Follows a pointer operand through the dereference token that follows it
// (unless stopAtAssign): the operand becomes the variable, element or field
// it points to. A pointer to nothing is left as it is, the token unread.
void DereferenceOperand(LangValue* operand, LineCursor* cursor, bool stopAtAssign);
// Applies a character reference to a text or fixed-length string operand, or
// a '{' byte index to a BLOB operand. Indexes outside the value give an
// empty text (a character) or 53 and the longint 0 (a BLOB byte).
void ApplyIndexSuffix(LangValue* operand, LineCursor* cursor);
// The pointer prefix: the dereference token has been read and a variable
// or field follows; the accumulator (disposed first) becomes a pointer to it.
// Anything else raises 56.
void MakePointerValue(LangValue* accumulator, LineCursor* cursor);

// Parses the reference at the cursor (variable, element, field, or a pointer
// chain ending at one of them). localTableKey (may be nil) receives the key
// of a local variable reached through a pointer.
void ParseReference(TargetReference* target, SInt32* localTableKey, LineCursor* cursor);

// Calls the project method named by a method token with the parameters that
// follow in parentheses; the result (owning nothing on entry) receives $0.
// A name with no method, or with no loadable code, raises 44; a user outside
// the method's access group gets the command error 63 (-9991).
void CallMethodByName(ConstStr255Param name, LangValue* result, LineCursor* cursor);

}  // namespace language
