/*
 * Runs a numbered built-in command met in a tokenized line: its arguments are parsed along the
 * entries of a syntax table, gathered as slots and handed to the execute hook. WalkSyntax chooses
 * the next entry and ParseCommandArguments tests the cursor against one entry's kind, both working
 * on one ArgumentParseState. A value that does not fit is held there, so the next entries can test
 * it without evaluating the expression again. The state owns the slots until the hook has
 * returned. The same table, followed without a cursor, gives the largest number of arguments a
 * command can take.
 */
#include "language/core/CommandCalls.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/structure/PseudoResources.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/Int64Words.h"
#include "language/core/CommandStandIns.h"
#include "language/core/Expressions.h"
#include "language/core/MethodFrame.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/TokenizedCode.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/Resources.h"
#include "shell/ErrorReporting.h"

namespace language {

namespace {

constexpr ResType kSyntaxResType = 'SYNT';
// The error a command number without a routine raises; also refuses a number
// the syntax has no description for.
constexpr SInt16 kErrNoSuchCommand = 67;
// The command whose reference arguments may call a project method that then
// marks the call.
constexpr SInt16 kCommandMarkingMethodCall = 70;

// Three words of a code position: the code, the position, then a null word
// that tells the triple apart when the slots are released.
enum SlotOwnership : UInt8 {
  // A CommandParam made with new, deleted by ReleaseCommandSlots.
  kSlotReference = 0,
  // A LangValue made with new; its contents are disposed of before it is deleted.
  kSlotValue = 1,
  // A borrowed word, such as a position cast to a pointer; it must not be freed.
  kSlotCodeWord = 2,
};

SInt16 SyntaxWord(const UInt8* bytes) { return SInt16(platform::ReadBE16(bytes)); }

// Entries count from 1, so entry 1 lies right behind the description's head. Nothing is checked
// here: the caller keeps the entry between 1 and the description's count.
SyntaxEntry ReadEntry(Handle syntax, SInt32 description, SInt16 entry) {
  return ReadSyntaxEntry(reinterpret_cast<const UInt8*>(*syntax) + description +
                         kSyntaxDescriptionHead + (entry - 1) * kSyntaxEntrySize);
}

// The table opens with one big-endian 4-byte offset for each command, so that of command 3 is at
// byte 12. The offset counts from the start of the table, and the command must already be checked
// against commandCount.
SInt32 DescriptionOffset(Handle syntax, SInt16 command) {
  return SInt32(platform::ReadBE32(reinterpret_cast<const UInt8*>(*syntax) + 4 * command));
}

// Without a cursor the error is still reported, with no code and position -1.
void RaiseAtCursor(SInt16 code, LineCursor* cursor) {
  ReportRuntimeError(code, 0, cursor != nullptr ? cursor->code : nullptr,
                     cursor != nullptr ? cursor->errorPosition : SInt16(-1), nullptr, 0);
}

// The two vectors grow together: ReleaseCommandSlots looks up a slot's ownership under the slot's
// own index.
void AddSlot(ArgumentParseState* state, CommandSlot slot, UInt8 ownership) {
  state->slots.push_back(slot);
  state->ownsValue.push_back(ownership);
}

// The caller's param is a local, so the slot gets a copy on the heap that lives until the slots
// are released.
void AddReferenceSlot(ArgumentParseState* state, const CommandParam& param) {
  auto* copy = new CommandParam(param);
  copy->marker = 1;
  AddSlot(state, copy, kSlotReference);
}

// The flag guards the disposal, so a second call frees nothing twice. The held position is left as
// it was.
void DropHeldValue(ArgumentParseState* state) {
  if (state->valueHeld) DisposeValue(&state->heldValue);
  state->heldValue = LangValue{};
  state->valueHeld = 0;
}

// A reference argument may be followed by ';' or ')', which belong to it.
void ReadReferenceEnd(ArgumentParseState* state) {
  const UInt8 kind = PeekExprToken(state->cursor)[0];
  // Any other token stays on the cursor with both flags at 0, which WalkSyntax reports if the
  // entry demands a separator.
  if (kind == kTokSeparator) {
    ReadExprToken(state->cursor);
    state->moreFollow = 1;
  } else if (kind == kTokCloseParen) {
    ReadExprToken(state->cursor);
    state->listClosed = 1;
  }
}

// The operator code each of the kinds 20 to 29 asks for; 30 takes 5 or 4.
bool OperatorFitsKind(UInt8 kind, UInt8 code) {
  // Indexed by kind - 20: kind 23 takes index 3 and so asks for operator code 12. The caller must
  // pass a kind from 20 to 30, or the index leaves the table.
  static constexpr UInt8 kOperatorOfKind[10] = {3, 5, 4, 12, 11, 7, 8, 9, 6, 13};
  if (kind == 30) return code == 5 || code == 4;
  return code == kOperatorOfKind[kind - 20];
}

// $n, or ${expression}: true and a slot when a parameter token came.
bool ParseParameterArgument(ArgumentParseState* state) {
  LineCursor* cursor = state->cursor;
  if (PeekExprToken(cursor)[0] != kTokParameter) return false;
  const UInt8* token = ReadExprToken(cursor);
  SInt32 number = SInt16(platform::ReadBE16(token + 2));
  // A number of -1 with an open brace behind it marks the computed form; the expression inside the
  // braces is then evaluated now.
  if (number == -1 && PeekExprToken(cursor)[0] == kTokOpenBrace) {
    ReadExprToken(cursor);
    LangValue value;
    EvaluateExpression(&value, cursor);
    if (value.type == kRealType && std::isfinite(value.real)) {
      // Rounds to the nearest whole number, halves away from zero, so 2.5 gives 3. Infinities and
      // NaN were turned away above, as they have no whole number.
      number = SInt32(std::lround(value.real));
    } else if (value.type == kLongintType) {
      number = value.longint;
    } else if (value.type == kInt64Type) {
      number = SInt32(Int64Value(value.int64));
    } else {
      DisposeValue(&value);
      // An error left by the evaluation itself is kept; this one is raised where the value merely
      // has the wrong type.
      if (shell::LanguageErrorCode() == 0) RaiseAtCursor(kErrComputedParamNotNumber, cursor);
      return false;
    }
    DisposeValue(&value);
    if (shell::LanguageErrorCode() != 0) return false;
    // A computed number travels negated, which tells it from a plain $n.
    if (number > 0) number = -number;
  }
  CommandParam param;
  param.kind = kParamMethodParameter;
  // The number must fit 16 bits: a computed 40000 was negated to -40000 above and ends as -32768.
  param.parameterNumber = SInt16(std::clamp<SInt32>(number, -32768, 32767));
  DropHeldValue(state);
  ReadReferenceEnd(state);
  AddReferenceSlot(state, param);
  return true;
}

// Kind 15 wants a table without a field, while 12 wants a field and 14 is content with a table
// either way. Kind 17 takes a field reference even if it names nothing. Kind 16 falls to the
// default, since ParseCommandArguments handles it before coming here.
bool ReferenceFitsKind(const TargetReference& target, UInt8 kind) {
  const bool variable = target.kind == kTargetVariable;
  const bool field = target.kind == kTargetField;
  switch (kind) {
    case 11:
    case 19: return variable;
    case 12: return field && target.field.field != 0;
    case 13:
    case 18: return variable || (field && target.field.field != 0);
    case 14: return field && target.field.table != 0;
    case 15: return field && target.field.table != 0 && target.field.field == 0;
    case 17: return field;
    default: return false;
  }
}

CommandParam ParamOfReference(const TargetReference& target, SInt32 localTableKey) {
  CommandParam param;
  if (target.kind == kTargetField) {
    param.kind = kParamField;
    param.field = target.field;
    param.elementIndex = target.elementIndex;
    return param;
  }
  param.kind = kParamVariable;
  std::memcpy(param.name, target.name, sizeof(param.name));
  param.elementIndex = target.elementIndex;
  param.scope = target.scope;
  // The key stored in the reference goes first; the one returned beside it by ParseReference fills
  // in when that is 0.
  param.localTableKey = target.localTableKey != 0 ? target.localTableKey : localTableKey;
  return param;
}

// Tests the held value against a value kind, converting it in place where
// the kind says so.
bool HeldValueFitsKind(LangValue* value, UInt8 kind) {
  // This is the type before any conversion. Kind 2 tests value->type again at its end, because by
  // then a time or an integer has become a real.
  const UInt8 type = value->type;
  switch (kind) {
    case 1:
      // A time becomes a real of the same count, 3600 turning into 3600.0; the integer types pass
      // as they are.
      if (type == kTimeType) {
        value->real = value->longint;
        value->type = kRealType;
        return true;
      }
      return type == kRealType || type == kLongintType || type == kInt64Type;
    case 2:
      if (type == kTimeType || type == kLongintType) {
        value->real = value->longint;
        value->type = kRealType;
      } else if (type == kInt64Type) {
        value->real = double(Int64Value(value->int64));
        value->type = kRealType;
      }
      return value->type == kRealType;
    case 3: return type == kTextType || type == kFixedStringType;
    case 4:
      if (type == kFixedStringType) {
        Str255 chars;
        // The characters are saved first, because clearing the value below wipes its string. The
        // leading length byte is copied with them: three characters take 4 bytes.
        std::memcpy(chars, value->string, size_t(value->string[0]) + 1);
        *value = LangValue{};
        // When no text can be made the value is left in its default state and still counts as a
        // match.
        if (!MakeTextValue(value, chars + 1, chars[0])) *value = LangValue{};
        return true;
      }
      return type == kTextType;
    case 5: return type == kDateType;
    case 6: return type == kBooleanType;
    case 7: return type == kTimeType;
    case 8: return type == kPointerType;
    // Takes even an undefined value, which kind 10 turns away.
    case 9: return true;
    case 10: return type != kUndefinedType;
    default: return false;
  }
}

// The handle is borrowed from the installed syntax, so that syntax must stay installed for as long
// as the walk runs.
struct SyntaxWalk {
  Handle syntax;
  SInt32 description;
  SInt16 count;
};

// Walks the entries from entry 1; false when the walk failed (an error is
// then pending).
bool WalkSyntax(const SyntaxWalk& walk, ArgumentParseState* state) {
  // Both -1 and a number outside the description end the walk normally.
  while (state->entry != -1 && state->entry >= 1 && state->entry <= walk.count) {
    const SInt16 current = state->entry;
    const SyntaxEntry entry = ReadEntry(walk.syntax, walk.description, current);
    // Collects the kinds tried for one argument. The list goes into the mismatch error and starts
    // afresh after a match.
    state->triedKinds.push_back(entry.kind);
    const bool matched = ParseCommandArguments(entry.kind, 0, state);
    // Comes before any transition, because false with an error pending is a failure and not a
    // plain mismatch.
    if (shell::LanguageErrorCode() != 0) return false;
    SInt16 next;
    if (matched) {
      // The entry repeats until the list closes. Then closedLatch makes the next try fail, and
      // without a mismatch or alternative rule mode 1 moves on to nextB.
      if (entry.mode == 1 && entry.nextA == -1)
        next = current;  // a repeated parameter
      else if (entry.mode == 2 || entry.mode == 3)
        next = entry.nextB;
      else
        next = entry.nextA;
      state->triedKinds.clear();
    } else if (entry.mismatch != -1) {
      next = entry.mismatch;
    } else if (entry.alternative) {
      next = entry.mode == 3 ? SInt16(current + 1) : entry.mode == 2 ? entry.nextB : entry.nextA;
      // With the list still open, an argument is there that fits none of the kinds tried. With the
      // list closed the argument is simply absent, and the walk ends.
      if (next == -1 && !state->listClosed) {
        ReportRuntimeError(kErrArgumentMismatch, 0, state->cursor->code,
                           state->cursor->errorPosition, state->triedKinds.data(),
                           SInt16(state->triedKinds.size()));
        return false;
      }
    } else if (entry.mode == 3) {
      // An unmatched mode 3 entry is skipped for the one after it. Modes 1 and 2 below take the
      // opposite branch to the one a match takes.
      next = SInt16(current + 1);
    } else if (entry.mode == 1) {
      next = entry.nextB;
    } else if (entry.mode == 2) {
      next = entry.nextA;
    } else {
      // No rule allows this argument to be left out, so a list that closed too early ends here as
      // well.
      ReportRuntimeError(kErrArgumentMismatch, 0, state->cursor->code, state->cursor->errorPosition,
                         state->triedKinds.data(), SInt16(state->triedKinds.size()));
      state->triedKinds.clear();
      return false;
    }
    // The latch is needed because ParseCommandArguments clears listClosed at the start of each
    // try.
    if (state->listClosed) state->closedLatch = 1;
    // A matched argument must be followed by something that was read with it. If no entry comes
    // next, the closing parenthesis is what is missing.
    if (entry.separator && matched && !state->moreFollow && !state->listClosed) {
      RaiseAtCursor(next == -1 ? kErrClosingParenExpected : kErrSeparatorExpected, state->cursor);
      return false;
    }
    state->entry = next;
  }
  return true;
}

}  // namespace

// --- How many arguments a syntax can take.

SInt16 MostSyntaxArguments(const std::vector<SyntaxEntry>& entries) {
  // The longest path from entry 1 through the walk's transitions, a matched
  // entry counting one argument (the end-of-list kind none). A cycle through
  // a matched argument, or the rest of the code, has no bound. Relaxed as
  // Bellman-Ford does: a bound still growing after count + 1 rounds comes
  // from such a cycle.
  const SInt32 count = SInt32(entries.size());
  if (count == 0) return 0;
  constexpr SInt32 kUnreached = -1;
  // Slot 0 is unused, so entries keep their numbers from 1 as indexes.
  std::vector<SInt32> most(size_t(count) + 1, kUnreached);
  most[1] = 0;
  SInt32 bound = 0;
  const auto inside = [count](SInt32 entry) { return entry >= 1 && entry <= count; };
  for (SInt32 round = 0; round <= count + 1; ++round) {
    bool grew = false;
    // Leaving the entries ends a walk, so its argument count goes into the bound; inside them a
    // higher count for an entry asks for another round.
    const auto reach = [&](SInt32 to, SInt32 arguments) {
      if (!inside(to)) {
        bound = std::max(bound, arguments);
      } else if (arguments > most[size_t(to)]) {
        most[size_t(to)] = arguments;
        grew = true;
      }
    };
    for (SInt32 at = 1; at <= count; ++at) {
      if (most[size_t(at)] == kUnreached) continue;
      const SyntaxEntry& e = entries[size_t(at - 1)];
      // This kind takes the rest of the code, so no number limits it.
      if (e.kind == 31) return kNoArgumentBound;
      // Matched (the end-of-list kind never matches at entry 1).
      if (e.kind != 0 || at > 1) {
        // Three required entries in a row, each leading to the next and the last to -1, get the
        // counts 0, 1 and 2; leaving the last gives a bound of 3.
        const SInt32 taken = most[size_t(at)] + (e.kind == 0 ? 0 : 1);
        // A repeated parameter leads back to itself with one more argument, so its count grows in
        // each round and the loop runs out without settling.
        if (e.mode == 1 && e.nextA == -1)
          reach(at, taken);
        else
          reach(e.mode == 2 || e.mode == 3 ? e.nextB : e.nextA, taken);
      }
      // Not matched: the same argument tried further on.
      const SInt32 here = most[size_t(at)];
      // The order of these tests copies the unmatched branches of WalkSyntax; a change to one must
      // be made in the other. An entry with no rule leads nowhere, as the walk raises an error
      // there.
      if (e.mismatch != -1)
        reach(e.mismatch, here);
      else if (e.alternative)
        reach(e.mode == 3 ? at + 1 : e.mode == 2 ? e.nextB : e.nextA, here);
      else if (e.mode == 3)
        reach(at + 1, here);
      else if (e.mode == 1)
        reach(e.nextB, here);
      else if (e.mode == 2)
        reach(e.nextA, here);
    }
    if (!grew) return SInt16(std::min<SInt32>(bound, 32767));
  }
  return kNoArgumentBound;
}

// kNoArgumentBound also answers for a syntax that cannot be loaded and for a number outside the
// table, so it does not prove that the command takes endless arguments.
SInt16 MostCommandArguments(SInt16 command) {
  if (!LoadCommandSyntax()) return kNoArgumentBound;
  const CommandSyntaxState& syntax = CommandSyntax();
  if (command < 0 || command >= syntax.commandCount) return kNoArgumentBound;
  const SInt32 description = DescriptionOffset(syntax.syntax, command);
  const SInt16 count = SyntaxWord(reinterpret_cast<const UInt8*>(*syntax.syntax) + description);
  std::vector<SyntaxEntry> entries;
  for (SInt16 entry = 1; entry <= count; ++entry)
    entries.push_back(ReadEntry(syntax.syntax, description, entry));
  return MostSyntaxArguments(entries);
}

// Gives the global's own storage under another pointer type, so an assignment to the result of
// this call changes the global.
LangValue*& CurrentCommandResult() {
  return reinterpret_cast<LangValue*&>(platform::gProcessGlobals.commandParseState.result);
}
UInt8& CommandExtraFlag() { return platform::gProcessGlobals.commandParseState.extraFlag; }
SInt16& CurrentCommandCompanion() { return platform::gProcessGlobals.commandParseState.companion; }

// --- The syntax.

Handle BuildCommandSyntax(
    const std::vector<std::pair<SInt16, std::vector<SyntaxEntry>>>& commands) {
  // The highest number sets the size of the table: commands 2 and 5 alone give six places, 0 to 5.
  SInt16 highest = 0;
  for (const auto& command : commands) highest = std::max(highest, command.first);
  const std::string bytes = EncodeCommandSyntax(size_t(highest + 1), commands);
  Handle h = AllocHandleQuiet(Size(bytes.size()));
  // Without memory the null handle is returned as it is. Otherwise the caller owns the new handle.
  if (h != nullptr) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

namespace {
// The number of commands of a sound syntax; -1 when damaged.
SInt32 CountSyntaxCommands(Handle syntax) {
  if (syntax == nullptr || *syntax == nullptr) return -1;
  return language::CountSyntaxCommands(reinterpret_cast<const UInt8*>(*syntax),
                                       size_t(GetHandleSize(syntax)));
}
}  // namespace

// A syntax with no commands at all is refused along with a damaged one.
bool CommandSyntaxIsSound(Handle syntax) { return CountSyntaxCommands(syntax) > 0; }

CommandSyntaxState& CommandSyntax() {
  static CommandSyntaxState state;
  return state;
}

// Takes over the handle in either case: a refused one is freed here, so the caller must not use it
// after false.
bool InstallCommandSyntax(Handle syntax) {
  CommandSyntaxState& state = CommandSyntax();
  const SInt32 count = CountSyntaxCommands(syntax);
  if (count <= 0) {
    FreeHandle(syntax);
    return false;
  }
  // The old syntax goes once the new one has been counted, so a refused handle leaves the old one
  // working.
  FreeHandle(state.syntax);
  state.syntax = syntax;
  state.loadTried = true;
  state.commandCount = count;
  state.busy.assign(size_t(count), 0);
  return true;
}

bool LoadCommandSyntax() {
  CommandSyntaxState& state = CommandSyntax();
  if (state.syntax != nullptr) return true;
  if (state.loadTried) return false;
  // Set before the attempt, so a failed load is not repeated for each command that follows.
  state.loadTried = true;
  Handle found = GetResource(kSyntaxResType, 0);
  if (found == nullptr) found = GetPseudoResource(kSyntaxResType, 0, true);
  Handle copy = nullptr;
  // Installing takes ownership, and the found handle belongs to the resource side, so a copy is
  // installed.
  if (found != nullptr) DuplicateHandleQuiet(found, &copy);
  if (copy != nullptr && InstallCommandSyntax(copy)) return true;
  if (!state.missingLogged) {
    state.missingLogged = true;
    platform::Log(platform::LogLevel::kError,
                  found == nullptr ? "the command syntax resource is missing: no command can run"
                                   : "the command syntax resource is damaged: no command can run");
  }
  return false;
}

BuiltinCommandHooks& BuiltinCommandSteps() {
  static BuiltinCommandHooks hooks;
  return hooks;
}

// --- The call.

void CallBuiltinCommandBySyntax(LangValue* result, MethodFrame* frame, LineCursor* cursor) {
  const SInt16 command = CurrentCommandNumber();
  if (!LoadCommandSyntax()) {
    CurrentMethodFrame() = frame;
    return;
  }
  CommandSyntaxState& syntax = CommandSyntax();
  if (command < 0 || command >= syntax.commandCount) {
    RaiseAtCursor(kErrNoSuchCommand, cursor);
    CurrentMethodFrame() = frame;
    return;
  }
  const SyntaxWalk walk{syntax.syntax, DescriptionOffset(syntax.syntax, command),
                        SyntaxWord(reinterpret_cast<const UInt8*>(*syntax.syntax) +
                                   DescriptionOffset(syntax.syntax, command))};
  // A count and not a flag, since an argument may call the same command again. It covers the
  // parsing alone and is taken back before the command runs.
  ++syntax.busy[size_t(command)];

  ArgumentParseState state;
  state.command = command;
  state.cursor = cursor;
  state.frame = frame;
  bool failed = false;
  bool opened = false;
  if (walk.count > 0) {
    if (PeekExprToken(cursor)[0] == kTokOpenParen) {
      ReadExprToken(cursor);
      // Without this the arguments are not walked: a command whose first entry has kind 0 may
      // stand without parentheses.
      opened = true;
    } else if (ReadEntry(walk.syntax, walk.description, 1).kind != 0) {
      RaiseAtCursor(kErrOpeningParenExpected, cursor);
      failed = true;
    }
  } else if (PeekExprToken(cursor)[0] == kTokOpenParen) {
    // Arguments given to a command that takes none would otherwise be read
    // as a parenthesised operand of the line. ("()" is left as it was.)
    const SInt16 at = cursor->position;
    const SInt16 errorAt = cursor->errorPosition;
    ReadExprToken(cursor);
    const bool empty = PeekExprToken(cursor)[0] == kTokCloseParen;
    // Both positions go back, so the line is read on as if the parenthesis had not been looked
    // past.
    cursor->position = at;
    cursor->errorPosition = errorAt;
    if (!empty) {
      RaiseAtCursor(kErrArgumentMismatch, cursor);
      failed = true;
    }
  }
  if (opened && shell::LanguageErrorCode() == 0) {
    // Handled before the walk because kind 0 does not match at entry 1.
    if (PeekExprToken(cursor)[0] == kTokCloseParen &&
        ReadEntry(walk.syntax, walk.description, 1).kind == 0) {
      ReadExprToken(cursor);  // an empty list where none is needed
    } else {
      failed = !WalkSyntax(walk, &state);
      // The walk ended at the syntax's last parameter with a separator read
      // after it: the arguments that follow would be read as operands of the
      // line, silently changing its value. They are refused as a missing
      // argument is.
      if (!failed && state.moreFollow && !state.listClosed && !state.closedLatch) {
        RaiseAtCursor(kErrArgumentMismatch, cursor);
        failed = true;
      }
    }
  }
  // Frees a value that was evaluated but fitted no entry.
  DropHeldValue(&state);
  --syntax.busy[size_t(command)];

  if (shell::LanguageErrorCode() == 0 && !failed) {
    // These globals are set after the parsing, because a command nested in the arguments sets them
    // for itself.
    CurrentCommandResult() = result;
    CommandExtraFlag() = state.extraFlag;
    CurrentMethodFrame() = frame;
    // Evaluating the arguments may have called other commands.
    CurrentCommandNumber() = command;
    CurrentCommandCompanion() = 0;
    // The hook borrows the slots and must not keep them, as they are released right after it. With
    // no hook installed the arguments are still parsed, and nothing runs.
    if (BuiltinCommandSteps().execute != nullptr)
      BuiltinCommandSteps().execute(state.slots.data(), SInt16(state.slots.size()));
  }
  ReleaseCommandSlots(&state);
  // The ways out of this method all leave the caller's frame as the current one, whatever the
  // arguments or the command put there.
  CurrentMethodFrame() = frame;
}

// True means that the argument matched and its slot, if the kind has one, was added. False without
// a pending error is a plain mismatch, after which WalkSyntax may try another entry.
bool ParseCommandArguments(UInt8 kind, UInt8 ignored, ArgumentParseState* state) {
  (void)ignored;
  LineCursor* cursor = state->cursor;
  state->moreFollow = 0;
  state->listClosed = 0;
  if (kind == 0) {
    state->moreFollow = 1;
    if (state->entry <= 1) return false;
    state->listClosed = 1;
    return true;
  }
  // After the closing parenthesis no argument can match. The flag was cleared above and is set
  // again, so the walk knows that the list is over.
  if (state->closedLatch) {
    state->listClosed = 1;
    return false;
  }
  if (kind == 31) {
    // An earlier entry may have evaluated the expression and moved the cursor. Going back makes
    // the stored position the start of this argument.
    if (state->valueHeld) cursor->position = state->heldPosition;
    DropHeldValue(state);
    AddSlot(state, reinterpret_cast<CommandSlot>(cursor->code), kSlotCodeWord);
    AddSlot(state, reinterpret_cast<CommandSlot>(std::intptr_t(cursor->position)), kSlotCodeWord);
    AddSlot(state, nullptr, kSlotCodeWord);
    state->moreFollow = 1;
    state->listClosed = 1;
    return true;
  }
  if (kind >= 20 && kind <= 30) {
    if (state->valueHeld) cursor->position = state->heldPosition;
    const UInt8* token = PeekExprToken(cursor);
    if (token[0] != kTokOperator || !OperatorFitsKind(kind, token[2])) return false;
    CommandParam param;
    param.kind = kParamOperator;
    param.operatorCode = token[2];
    ReadExprToken(cursor);
    DropHeldValue(state);
    ReadReferenceEnd(state);
    AddReferenceSlot(state, param);
    return true;
  }
  if (kind >= 11 && kind <= 19) {
    if (kind == 16) {
      // A $n parameter is refused while the code runner is active; kinds 18 and 19 make the same
      // check below.
      if (CodeRunnerActive()) {
        RaiseAtCursor(kErrParameterUnderCodeRunner, cursor);
        return false;
      }
      return ParseParameterArgument(state);
    }
    if (state->valueHeld) cursor->position = state->heldPosition;
    // Cleared first, so that the test further down sees just the calls made while this reference
    // was parsed.
    Expressions().methodCalled = 0;
    const SInt16 start = cursor->position;
    TargetReference target;
    SInt32 localTableKey = 0;
    ParseReference(&target, &localTableKey, cursor);
    if (shell::LanguageErrorCode() != 0) return false;
    if (ReferenceFitsKind(target, kind)) {
      DropHeldValue(state);
      ReadReferenceEnd(state);
      AddReferenceSlot(state, ParamOfReference(target, localTableKey));
      return true;
    }
    cursor->position = start;
    // Kinds 18 and 19 take what 13 and 11 take, and in addition a parameter. It is tried from the
    // start of the argument once the reference has failed.
    if (kind == 18 || kind == 19) {
      if (CodeRunnerActive() && PeekExprToken(cursor)[0] == kTokParameter) {
        RaiseAtCursor(kErrParameterUnderCodeRunner, cursor);
        return false;
      }
      if (ParseParameterArgument(state)) return true;
      if (shell::LanguageErrorCode() != 0) return false;
    }
    if (state->command == kCommandMarkingMethodCall && Expressions().methodCalled)
      state->extraFlag = 1;
    return false;
  }
  if (kind >= 1 && kind <= 10) {
    // The expression is evaluated once for each argument. If it calls a method and is tried as
    // kind 1 and then as kind 3, the method runs a single time.
    if (!state->valueHeld) {
      state->heldPosition = cursor->position;
      state->heldValue = LangValue{};
      EvaluateExpression(&state->heldValue, cursor);
      // Set before the error check, so that DropHeldValue also frees a value whose evaluation
      // failed.
      state->valueHeld = 1;
      state->heldSeparator = cursor->endedWithSeparator;
      state->heldParenthesis = cursor->endedWithParenthesis;
      if (shell::LanguageErrorCode() != 0) return false;
    }
    if (!HeldValueFitsKind(&state->heldValue, kind)) return false;
    auto* value = new LangValue(state->heldValue);
    // Cleared without being disposed of: the contents now belong to the copy in the slot, and
    // freeing them here would free them twice.
    state->heldValue = LangValue{};
    state->valueHeld = 0;
    // How the expression ended was noted when it was evaluated. It is restored here because the
    // flags were cleared at the start of this try.
    state->moreFollow = state->heldSeparator;
    state->listClosed = state->heldParenthesis;
    AddSlot(state, value, kSlotValue);
    return true;
  }
  return false;
}

void ReleaseCommandSlots(ArgumentParseState* state) {
  const size_t count = state->slots.size();
  for (size_t i = 0; i < count; ++i) {
    // A code position's three words: the third is null.
    if (i + 2 < count && state->slots[i + 2] == nullptr && state->ownsValue[i] == kSlotCodeWord) {
      // Together with the loop's own step this passes all three words. For the slots value, code,
      // position, null it goes from index 1 to 4 and ends.
      i += 2;
      continue;
    }
    CommandSlot slot = state->slots[i];
    if (slot == nullptr) continue;
    if (state->ownsValue[i] == kSlotValue) {
      auto* value = static_cast<LangValue*>(slot);
      DisposeValue(value);
      delete value;
    } else if (state->ownsValue[i] == kSlotReference) {
      delete static_cast<CommandParam*>(slot);
    }
  }
  // Emptied so that a second call finds nothing to release.
  state->slots.clear();
  state->ownsValue.clear();
}

void ResetCommandCallsForTests() {
  CommandSyntaxState& state = CommandSyntax();
  // The handle is freed before the state is overwritten, which would lose it. loadTried is reset
  // as well, so the next command tries to load the syntax again.
  FreeHandle(state.syntax);
  state = CommandSyntaxState{};
  BuiltinCommandSteps() = BuiltinCommandHooks{};
}

}  // namespace language
