/*
 * Carries out the language's numbered ODBC commands on the running process's ODBCCommands object.
 * A routine typically passes EnterCommand, converts its arguments, which count from 1, and calls
 * one method of that object. The method's result is dropped, because a failure is kept in the
 * object's error record, where Command825 reads it without resetting it. RegisterOdbcCommands
 * connects the routines to their command numbers.
 */
#include "server/services/odbc/OdbcCommandRoutines.h"

#include <string>
#include <vector>

#include "engine/structure/TableStructure.h"
#include "language/core/CommandParams.h"
#include "platform/Memory.h"
#include "server/services/odbc/ODBCCommands.h"
#include "server/services/odbc/OdbcApi.h"
#include "server/services/odbc/OdbcText.h"

namespace server::odbc {

using language::CommandArgs;
using language::CommandConstants;
using language::CommandParam;

namespace {

// The process's ODBC state for a command. Nil when the command must stop:
// no driver manager (9914), or, for a command that needs an earlier log-in
// (`needsSession`), a process that had none (9902).
ODBCCommands* EnterCommand(bool needsSession) {
  // Set when this very call makes the object, which means that the process had used no ODBC
  // command before.
  bool created = false;
  ODBCCommands* commands = ProcessOdbcCommands(true, &created);
  if (commands == nullptr) return nullptr;
  // Tested after the object exists, since the error needs an object to be recorded in.
  if (!OdbcDriverManagerPresent()) {
    // The first error of a command is the one kept, so the previous command's error has to go
    // before a new one is set.
    commands->ResetError();
    commands->SetError(kOdbcNoDriverManager);
    return nullptr;
  }
  // The new object stays, so this test catches only the first command of a process. Later ones get
  // through without a log-in and must find the missing connection themselves, as Command821 does.
  if (created && needsSession) {
    commands->ResetError();
    commands->SetError(kOdbcNotConnected);
    return nullptr;
  }
  return commands;
}

// A text argument's characters (Mac Roman), empty when absent.
std::string ArgumentText(CommandArgs& args, SInt16 i) {
  // The handle is this function's to dispose of once its characters are copied. The length comes
  // from the handle's size, so a zero byte does not end the text.
  if (Handle h = language::GetArgumentTextHandle(args, i)) {
    std::string text(*h, size_t(GetHandleSize(h)));
    DisposeHandle(h);
    return text;
  }
  // A Str255 holds its length in byte 0 and the characters from byte 1, so this path gives at most
  // 255 characters.
  Str255 text;
  language::ParamText(&args, i, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// A numeric argument as the options read it: longints and times as they
// are, other values rounded to the nearest.
SInt32 ArgumentNumber(CommandArgs& args, SInt16 i) {
  SInt32 n = 0;
  (void)language::GetOptionalLongArgument(args, i, &n);
  return n;
}

// A field or variable argument as an object to bind; kNone for anything
// else (an expression, a parameter of the method).
OdbcBindTarget BindTargetOf(CommandArgs& args, SInt16 i) {
  OdbcBindTarget target;
  CommandParam* param = language::ArgumentParam(args, i);
  if (param == nullptr || param->kind == language::kParamOperator ||
      param->kind == language::kParamMethodParameter)
    return target;
  // The table and field can be read only after GetArgumentType has resolved them into args. As
  // args has room for one pair, they are copied into the target before another argument is looked
  // at.
  if (param->kind == language::kParamField) {
    (void)language::GetArgumentType(args, i);  // resolves the field into args
    // A field that could not be resolved is returned as kNone, like an expression.
    if (args.table == nullptr || args.field < 1) return target;
    target.kind = OdbcBindTarget::kField;
    target.table = args.table->TableNumber();
    target.field = args.field;
    return target;
  }
  target.kind = OdbcBindTarget::kVariable;
  target.variable = language::MakeVariableRef(*param);
  return target;
}

}  // namespace

// Needs no earlier log-in, as it is the one that makes it. The three texts are converted to UTF-8
// here, and an absent one arrives empty; without a data source the user is asked in a dialog.
void Command817(CommandArgs* args, const CommandConstants&) {
  ODBCCommands* commands = EnterCommand(false);
  if (commands == nullptr) return;
  (void)commands->Login(OdbcMacRomanToUtf8(ArgumentText(*args, 1)),
                        OdbcMacRomanToUtf8(ArgumentText(*args, 2)),
                        OdbcMacRomanToUtf8(ArgumentText(*args, 3)));
}

void Command872(CommandArgs*, const CommandConstants&) {
  if (ODBCCommands* commands = EnterCommand(true)) (void)commands->Logout();
}

// Allowed before the log-in: options set early wait for the statement or go to the connection
// object.
void Command818(CommandArgs* args, const CommandConstants&) {
  if (ODBCCommands* commands = EnterCommand(false))
    (void)commands->SetOption(ArgumentNumber(*args, 1), ArgumentNumber(*args, 2));
}

void Command819(CommandArgs* args, const CommandConstants&) {
  ODBCCommands* commands = EnterCommand(false);
  if (commands == nullptr) return;
  // Argument 2 is written whether or not GetOption succeeds, so the value needs a start.
  SInt32 value = 0;
  (void)commands->GetOption(ArgumentNumber(*args, 1), &value);
  language::SetArgumentLong(*args, 2, value);
}

void Command825(CommandArgs* args, const CommandConstants&) {
  // EnterCommand is called here only to record the missing driver manager. Otherwise it is
  // avoided, because it would create the object for a process that has none.
  if (!OdbcDriverManagerPresent()) {
    (void)EnterCommand(false);
    return;
  }
  // A process that never used ODBC has no error to give.
  const ODBCCommands* commands = ProcessOdbcCommands(false);
  if (commands == nullptr) return;
  const OdbcErrorRecord record = commands->GetErrorRecord();
  // Each value is written only if the caller gave an argument for it: two arguments receive the
  // code and the message.
  if (args->count >= 1) language::SetArgumentLong(*args, 1, record.code);
  if (args->count >= 2)
    language::SetArgumentTextFromBuffer(*args, 2, record.message.data(),
                                        SInt32(record.message.size()));
  if (args->count >= 3)
    language::SetArgumentTextFromBuffer(*args, 3, record.sqlState.data(),
                                        SInt32(record.sqlState.size()));
  if (args->count >= 4) language::SetArgumentLong(*args, 4, record.nativeError);
}

void Command820(CommandArgs* args, const CommandConstants&) {
  ODBCCommands* commands = EnterCommand(true);
  if (commands == nullptr) return;
  // Unlike the log-in texts, the statement is handed on in Mac Roman.
  const std::string text = ArgumentText(*args, 1);
  std::vector<OdbcBindTarget> objects;
  // Argument 2 belongs to the first column, argument 3 to the second. One that cannot be bound
  // still takes its place as kNone, so those after it keep their columns. With no objects the list
  // is empty and earlier bindings stay in use.
  for (SInt16 i = 2; i <= args->count; ++i) objects.push_back(BindTargetOf(*args, i));
  (void)commands->ExecuteStatement(text, objects);
}

void Command821(CommandArgs* args, const CommandConstants&) {
  ODBCCommands* commands = EnterCommand(true);
  if (commands == nullptr) {
    // Answers true when the command cannot run, so that a method looping until the end of the
    // selection stops.
    language::SetBoolean(args, true);
    return;
  }
  commands->ResetError();
  if (commands->GetDatabase() == nullptr || commands->GetStatement() == nullptr)
    commands->SetError(kOdbcNotConnected);
  else if (!commands->IsConnected())
    commands->SetError(kOdbcNoResultPending);
  // The answer is given even after an error was set above, so the method always receives a
  // Boolean.
  language::SetBoolean(args, commands->IsEndOfResults());
}

void Command822(CommandArgs* args, const CommandConstants&) {
  ODBCCommands* commands = EnterCommand(true);
  if (commands == nullptr) return;
  // An omitted count means one row, but ArgumentNumber starts from 0, which would load none; hence
  // the separate default. A count of -1 loads all remaining rows.
  SInt32 count = 1;
  if (args->count >= 1) count = ArgumentNumber(*args, 1);
  (void)commands->LoadRows(count);
}

void Command823(CommandArgs* args, const CommandConstants&) {
  ODBCCommands* commands = EnterCommand(true);
  if (commands == nullptr) return;
  (void)commands->AddParameter(BindTargetOf(*args, 1), SInt16(ArgumentNumber(*args, 2)));
}

void Command824(CommandArgs*, const CommandConstants&) {
  if (ODBCCommands* commands = EnterCommand(true)) (void)commands->CancelStatement();
}

// The number given here, not the routine's name, decides which command runs it.
void RegisterOdbcCommands() {
  language::RegisterCommandRoutine(817, Command817);
  language::RegisterCommandRoutine(818, Command818);
  language::RegisterCommandRoutine(819, Command819);
  language::RegisterCommandRoutine(820, Command820);
  language::RegisterCommandRoutine(821, Command821);
  language::RegisterCommandRoutine(822, Command822);
  language::RegisterCommandRoutine(823, Command823);
  language::RegisterCommandRoutine(824, Command824);
  language::RegisterCommandRoutine(825, Command825);
  language::RegisterCommandRoutine(872, Command872);
}

}  // namespace server::odbc
