// The command dispatcher: the one entry through which every built-in command
// runs, whoever calls it (the interpreter's command call, the plug-in host's
// entry point, a code runner's callbacks).
//
// Commands are known by number. Numbers 0 to 971 index a dense table whose
// entries the command subsystems fill by registering their routines; the
// constants that tell apart the numbers sharing one routine are the
// dispatcher's own, not the registrant's. About sixty small commands run in
// place (InlineCommands.h). Numbers 2049 to 2065 are the evaluator's
// operators: the core serves some of them, the language commands register
// the others. A number without a routine, registered or not yet, raises 67.
//
// Each command call (not an operator) is framed by the debug log's begin and
// end lines and, unless the caller asked for none with a negative number,
// ends with YieldIfSliceExpired: the dispatcher's only switch point.
#pragma once

#include "language/core/CommandCalls.h"
#include "language/core/CommandStandIns.h"
#include "language/core/LangValue.h"
#include "language/core/MethodFrame.h"
#include "platform/MacTypes.h"

namespace language {

struct CommandArgs;

// The highest number of the command table, and the operator range.
inline constexpr SInt16 kLastCommandNumber = 971;
inline constexpr SInt16 kFirstOperatorNumber = 2048;  // 2048 itself does nothing
inline constexpr SInt16 kLastOperatorNumber = 2065;
// Raised for a number without a routine.
inline constexpr SInt16 kUnknownCommandError = 67;

// Where a command used as a function leaves its result (set by the caller
// before the call; null for a statement) is CurrentCommandResult of
// CommandCalls.h. The flag the argument parser sets for the current call
// (only command 70's parsing sets it) is handed to command 70's routine as
// its third constant.
inline UInt8& CommandOptionFlag() { return CommandExtraFlag(); }

// The constants a number passes to a routine it shares with other numbers:
// up to three small integers (count says how many the number has).
struct CommandConstants {
  SInt32 values[3] = {0, 0, 0};
  UInt8 count = 0;
};
// A command routine. It reads its parameters and writes its result only
// through the parameter access of CommandParams.h.
using CommandRoutine = void (*)(CommandArgs* args, const CommandConstants& constants);

// The routine families, by subsystem, as the command subsystems register
// them.
enum class CommandFamily : UInt8 {
  kNone = 0,            // no routine: raises 67
  kInline,              // carried out by the dispatcher
  kStringsNumbers,      // language commands I
  kMathDatesPrint,      // language commands I
  kTextEncodings,       // language commands I
  kDialogs,             // language commands I
  kWindowsMenus,        // language commands I
  kSetsSelections,      // language commands I: sets, arrays, selections, record display
  kUserInterface,       // language commands I
  kDocumentsProcesses,  // language commands II: documents, packets, processes, users
  kWebServing,          // language commands II
  kResources,           // language commands II
  kSystemFiles,         // language commands II: system, folders, volumes, files
  kPicturesBlobs,       // language commands II
  kQuickReports,        // language commands II and the quick report area commands
  kXmlSoapOdbc,         // XML, XSLT, SOAP client, ODBC
  kLogAndBackup,        // the log file and backup
  kOperator,            // 2052, 2054 to 2057, 2061, 2064, 2065
};
CommandFamily CommandFamilyOf(SInt16 number);
// The constants the dispatcher passes for a number (count 0 for most).
CommandConstants CommandConstantsOf(SInt16 number);

// Registers the routine of a number of the command table (0 to 971, not an
// inline one) or of a language command operator. False, and nothing
// registered, for any other number.
bool RegisterCommandRoutine(SInt16 number, CommandRoutine routine);
// The registered routine of a number; null when none.
CommandRoutine RegisteredCommandRoutine(SInt16 number);

// Runs CurrentCommandNumber() with `count` parameters (an array of pointers
// to the parameters; null with count 0 for none). A count of -1 runs
// nothing. A negative command number runs its magnitude without the final
// yield. Effects are the command's, OK and LanguageErrorCode.
void ExecuteCommandByNumber(void** parameters, SInt16 count);

// Runs the registered routine of args->number with its constants; 67 when
// none is registered. The inline commands that guard a routine call it.
void RunRegisteredRoutine(CommandArgs* args);

// The program's empty frame, current while the error-handling method runs
// for a command that failed under a code runner.
MethodFrame* EmptyStaticFrame();

// The dispatcher's final yield. Tests only: the dispatcher tests count the final yields. Empty:
// shell::YieldIfSliceExpired. The debug log's command lines go through DebugLog() (MethodCalls.h).
struct CommandDispatchHooks {
  void (*yieldIfSliceExpired)() = nullptr;  // null: shell::YieldIfSliceExpired
};
CommandDispatchHooks& CommandDispatchSeams();

// Clears the registered routines, the seams and the dispatcher's words.
void ResetCommandDispatcherForTests();

}  // namespace language
