// Services the method editor, the formula editors and the debugger share with
// the language core: whether an expression may be evaluated for a tip, code
// to text and back, finding a command in a line, evaluating code on the
// debugger's behalf, and the form object a piece of code belongs to.
//
// Every service answers headless: none of them shows or asks anything. Code
// is one tokenized line (TokenizedCode.h) owned by the caller unless said
// otherwise.
#pragma once

#include <cstddef>

#include "language/core/LangValue.h"
#include "language/core/TokenizedCode.h"
#include "platform/MacTypes.h"

class TableStructure;

namespace debugger {
struct AStackEntry;
}

namespace language {

// True when evaluating the line for a tip can change nothing and ask
// nothing: every command it calls is one of the safe tip commands, and it
// holds no assignment, method or plug-in call, control keyword or kind this
// check does not know. A line without code is safe (it evaluates nothing).
bool IsSafeToEvaluate(Handle code);

// Always false, so that its callers never go on to their follow-up: there is
// no check tokenized code could pass. *code is left as it is.
bool CheckTokenizedCode(SInt32 reserved, Handle* code, SInt16 count, bool flag);

// The text of tokenized code through the token texts (TokensToText.h), in
// a new handle owned by the caller: the system encoding for CodeToText,
// UTF-16 host-order units with the style marks before each token for
// CodeToUnicodeText (the marks the formula tokenizer reads back). Without
// code: a new empty handle and length 0. *outLength is in bytes for
// CodeToText and in units for CodeToUnicodeText. -108 (no handle) when
// memory runs out.
[[nodiscard]] OSErr CodeToText(TableStructure* table, Handle code, Handle* outText,
                               SInt32* outLength);
[[nodiscard]] OSErr CodeToUnicodeText(TableStructure* table, Handle code, Handle* outText,
                                      SInt32* outLength);

// True when a command token with that number occurs in the line. Whatever
// the answer, *onlyNonCommands (when given) tells whether the line holds no
// command token at all.
bool CodeContainsCommand(Handle code, SInt16 command, bool* onlyNonCommands);

// Program-wide: how many debugger evaluations are running now (nested
// evaluations count each).
SInt32& DebuggerEvaluationNesting();

// Evaluates the line as an expression into *result for the debugger, in
// the running process, on behalf of a level of its call chain (`level`, nil
// for none: an expression level of its own is pushed for the run). With a
// level whose frame is attached, the line runs with that frame and sees the
// level's local variables. The caller's state is left as it was: the current
// frame and the level frame's current line, the local variable table, the
// process's method error word, its trace, interaction and error-dialog
// flags and the language error (the current port is
// the caller's to keep: it belongs to the screen models). Answers the language error the
// run left (0 none), which is cleared.
SInt16 RunCodeForDebugger(const debugger::AStackEntry* level, Handle code, LangValue* result);

// The data source of a form object: its kind, table and field.
struct FormDataSource {
  SInt16 kind = 0;
  SInt16 table = 0;
  SInt16 field = 0;
};

// The data source of the form object the context holds (a form object as
// the forms pass it, its VObject pointer): kind as GetPointerKind answers (0
// none, 1 variable, 3 field) with the table and field of a field. All zero
// without a context or for what is no form object. The forms answer through
// MethodCallSeams().formObjectIdentity.
void GetContextDataSource(const void* context, FormDataSource* out);

// The name of the form object a code location (the object, as above)
// belongs to, or for an object without a name the name of the field of
// `table` it shows; cut to size - 1 characters (size counts the length
// byte). Empty for what is no form object.
void CodeObjectName(TableStructure* table, const void* codeLocation, StringPtr buffer, SInt16 size);

}  // namespace language
