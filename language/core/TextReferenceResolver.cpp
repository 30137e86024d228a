/*
 * Turns a short piece of method text into the text of its value. The source is tokenized into a
 * line, the tokens are scanned for anything that must not run, and the line is then evaluated with
 * the process's error state set aside. The result is copied out before the value is disposed of.
 */
#include "language/core/TextReferenceResolver.h"

#include <cstring>

#include "engine/structure/TableStructureList.h"
#include "language/core/DisplayTexts.h"
#include "language/core/LangValue.h"
#include "language/core/MethodTokenizer.h"
#include "language/core/Statements.h"
#include "language/core/TokenizedCode.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace language {
namespace {

// Whether every token of the line can be evaluated without changing
// anything: no unresolved name, no assignment.
bool ReadableReference(Handle code) {
  SInt16 pos = 0;
  for (;;) {
    CodeToken token;
    const SInt16 before = pos;
    NextToken(code, &token, &pos);
    const UInt8 kind = token.bytes[0];
    // An end of line at position 0 that moves nothing means the line holds no tokens, so an empty
    // line is not readable.
    if (kind == kTokEndOfLine) return before > 0 || pos > 0;
    if (kind == kTokUnresolved || kind == kTokAssign || kind == kTokComment) return false;
  }
}

// Runs the reference's code as an expression with no dialog and the
// process's pending error kept. False when the evaluation raised an error.
bool EvaluateReference(Handle code, SInt16 table, LangValue* value) {
  shell::taskuser* process = shell::CurrentProcessRecord();
  SInt16& pending = shell::LanguageErrorCode();
  const SInt16 saved = pending;
  // Cleared first, so a nonzero code afterwards can only come from this evaluation and not from an
  // error already pending.
  pending = 0;
  // A count and not a flag, so a nested evaluation does not switch the dialog back on for the
  // outer one.
  if (process != nullptr) ++process->errorDialogSuppression;
  TableStructure* structure = table > 0 ? OpenTableStructures().Structure(table) : nullptr;
  ExecuteCode(structure, nullptr, code, false, value, table, 0, nullptr, 0, nullptr, nullptr);
  if (process != nullptr) --process->errorDialogSuppression;
  const bool ok = pending == 0;
  pending = saved;
  return ok;
}

}  // namespace

bool ResolveTextReference(const std::string& reference, SInt16 table,
                          const RecordBuffer* /*record*/, void* /*context*/, std::string* text) {
  if (reference.empty() || reference.size() > 255) return false;
  Handle source = NewHandle(Size(reference.size()));
  Handle code = NewTokenizedLine();
  if (source == nullptr || code == nullptr) {
    if (source != nullptr) DisposeHandle(source);
    if (code != nullptr) DisposeHandle(code);
    return false;
  }
  std::memcpy(*source, reference.data(), reference.size());
  TableStructure* structure = table > 0 ? OpenTableStructures().Structure(table) : nullptr;
  TokenizeMethodText(structure, code, source, SInt16(reference.size()), false);
  DisposeHandle(source);
  LangValue value;
  // The scan comes first and short-circuits: a refused line is never executed, and value stays as
  // constructed.
  bool resolved = ReadableReference(code) && EvaluateReference(code, table, &value);
  DisposeHandle(code);
  if (resolved && value.type == kTextType) {
    text->assign(value.handle != nullptr ? *value.handle : "", size_t(value.size));
  } else if (resolved) {
    // Values other than text pass through a Pascal string, so at most 255 characters of them come
    // back.
    Str255 shown = {0};
    FormatValueForDisplay(&value, kDisplayWholeArray, shown, 256, 0);
    text->assign(reinterpret_cast<const char*>(shown) + 1, shown[0]);
  }
  DisposeValue(&value);
  return resolved;
}

}  // namespace language
