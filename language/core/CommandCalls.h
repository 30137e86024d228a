// Built-in command calls: a command token's arguments matched against the
// command's syntax description and evaluated or parsed into slots, then the
// command's routine run by number.
//
// The syntax ('SYNT' 0) is laid out as language/core/SyntaxLayout.h says;
// its busy words are never written: the busy counts live in memory here.
//
// The syntax is loaded once, from the application's resources or else the
// structure's, checked (every offset and description inside the resource)
// and kept. Without a usable syntax no command runs; that is logged once.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "language/core/CommandParams.h"
#include "language/core/LangValue.h"
#include "language/core/SyntaxLayout.h"
#include "platform/MacTypes.h"

namespace language {

struct LineCursor;
struct MethodFrame;

// Errors raised while matching arguments, beside the evaluator's.
enum : SInt16 {
  kErrOpeningParenExpected = 1,    // arguments required and no '(' follows
  kErrComputedParamNotNumber = 7,  // ${...} is not a number
  kErrSeparatorExpected = 24,      // an argument needing ';' or ')' and the syntax goes on
  kErrClosingParenExpected = 58,   // the same where the syntax ends
  kErrArgumentMismatch = 59,       // no entry takes the argument (with the kinds tried)
  kErrParameterUnderCodeRunner = 60,
};

// --- The running command's words, per process.

// The result value the running command writes.
LangValue*& CurrentCommandResult();
// Set for command 70 when no reference matched and a project method was
// called while one was parsed.
UInt8& CommandExtraFlag();
// The 16-bit word beside CurrentCommandNumber, set to 0 before each run.
SInt16& CurrentCommandCompanion();

// --- The syntax.

// Builds a syntax resource in the binary layout from descriptions by command
// number; a number without a description gets an empty one (N = 0).
Handle BuildCommandSyntax(const std::vector<std::pair<SInt16, std::vector<SyntaxEntry>>>& commands);

// Checks a syntax resource: every offset of the table and every description
// (with its entries) lies inside it. The table's length is taken as the
// first description's offset.
bool CommandSyntaxIsSound(Handle syntax);

struct CommandSyntaxState {
  Handle syntax = nullptr;  // the loaded resource, or nil
  bool loadTried = false;
  bool missingLogged = false;
  SInt32 commandCount = 0;  // entries of the offset table
  // The busy count of each command's description (calls parsing its
  // arguments now), by command number.
  std::vector<SInt16> busy;
};
CommandSyntaxState& CommandSyntax();
// Installs a syntax (the state takes it, after CommandSyntaxIsSound; false
// and released when damaged). Tests use it in place of the resources.
bool InstallCommandSyntax(Handle syntax);
// Loads the syntax on first use; true when one is there.
bool LoadCommandSyntax();

// --- The call.

// The seam through which a call runs its routine: the dispatcher's ExecuteCommandByNumber, which
// app/DispatcherServices.cpp installs at start-up. Empty: nothing runs.
struct BuiltinCommandHooks {
  void (*execute)(CommandSlot* slots, SInt16 count) = nullptr;
};
BuiltinCommandHooks& BuiltinCommandSteps();

// The working block of one call.
struct ArgumentParseState {
  SInt16 entry = 1;
  SInt16 command = 0;
  SInt16 heldPosition = 0;
  UInt8 valueHeld = 0;
  UInt8 extraFlag = 0;
  UInt8 moreFollow = 0;
  UInt8 listClosed = 0;
  UInt8 closedLatch = 0;
  LangValue heldValue;
  // How the held value's evaluation ended: at ';' or at ')'.
  UInt8 heldSeparator = 0;
  UInt8 heldParenthesis = 0;
  std::vector<CommandSlot> slots;
  std::vector<UInt8> ownsValue;  // per slot: a value slot to dispose
  std::vector<UInt8> triedKinds;
  LineCursor* cursor = nullptr;
  MethodFrame* frame = nullptr;
};

// Runs command CurrentCommandNumber() with the arguments after the cursor,
// through its syntax. CallBuiltinCommand reaches it through
// CommandCallHooks().builtin, which start-up installs.
void CallBuiltinCommandBySyntax(LangValue* result, MethodFrame* frame, LineCursor* cursor);
// One step of the walk: tries the next argument against the kind; true when
// it matched (a slot was added, except for kind 0).
bool ParseCommandArguments(UInt8 kind, UInt8 ignored, ArgumentParseState* state);
// Releases the slots from slot 1 upwards (a code position's three words
// together, recognised by the null third), disposing the value slots.
void ReleaseCommandSlots(ArgumentParseState* state);

// The most arguments a call through `entries` (a description's entries,
// numbered from 1) can take: the longest walk the transitions allow, -1 when
// there is no bound (a repeated parameter, a loop, the rest of the code).
// A command without entries takes none.
inline constexpr SInt16 kNoArgumentBound = -1;
SInt16 MostSyntaxArguments(const std::vector<SyntaxEntry>& entries);
// The same for command `command` of the loaded syntax (loaded on first
// use); kNoArgumentBound too when there is no syntax or no such command,
// since nothing can then be said.
SInt16 MostCommandArguments(SInt16 command);

// Puts the syntax state and the steps back as at start-up.
void ResetCommandCallsForTests();

}  // namespace language
