/*
 * Reads a run of optional parameters into one request and passes it to an installed hook.
 * Parameters are matched by type in a fixed order, so an omitted one is skipped and whatever
 * matches no step counts as left over. The call then meets its checks one after another, and the
 * first that fails reports its error and returns. Until the last check has passed, no window is
 * touched and the hook is not called.
 */
#include "language/commands/SelectionListCommands.h"

#include "debugger/LineBreaks.h"
#include "framework/system/HandleUtilities.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/core/LangValue.h"
#include "language/core/MethodCalls.h"
#include "language/core/RuntimeErrors.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace language::commands {

namespace {

// The dispatcher's constant for 204.
constexpr SInt32 kModifySelectionMode = 18;

// What the parameters ask for once read.
struct SelectionListRequest {
  SInt16 table = 0;
  // Stays 2 when no number is passed, and also when the number is refused.
  SInt32 mode = 2;
  bool option = false;
  bool firstStar = false;
  bool secondStar = false;
  // 48 or 5, raised before anything else is checked; 0 none.
  SInt16 pendingError = 0;
};

bool ListParamIsNumber(const CommandArgs* args, SInt16 i) {
  const LangValue* value = ArgumentValue(*args, i);
  return value != nullptr && (value->type == kRealType || value->type == kLongintType);
}

bool ListParamIsBoolean(const CommandArgs* args, SInt16 i) {
  const LangValue* value = ArgumentValue(*args, i);
  return value != nullptr && value->type == kBooleanType;
}

bool ListParamIsStar(const CommandArgs* args, SInt16 i) { return OperatorMarker(args, i) == 3; }

// Keeps i on the first parameter not yet taken. With table 2, mode 1, True and two asterisks, i
// goes from 1 to 6 while count is 5, so nothing is left over.
SelectionListRequest ReadSelectionListParams(const CommandArgs* args) {
  SelectionListRequest request;
  SInt16 i = 1;
  const CommandParam* first = ArgumentParam(*args, 1);
  // Only a reference with field number 0 and a nonzero table is taken here. Otherwise i stays at 1
  // and the same parameter is tried as the mode.
  if (first != nullptr && first->kind == kParamField && first->field.field == 0 &&
      first->field.table != 0) {
    request.table = first->field.table;
    ++i;
  }
  if (ListParamIsNumber(args, i)) {
    const SInt32 mode = ParamLong(args, i++);
    if (mode >= 0 && mode <= 2) {
      request.mode = mode;
    } else {
      // The number is consumed although refused, and reading goes on. The error is only recorded
      // here; the caller raises it.
      request.pendingError = kErrListParameters;
    }
  }
  if (ListParamIsBoolean(args, i)) request.option = ArgumentValue(*args, i++)->boolean != 0;
  if (ListParamIsStar(args, i)) {
    request.firstStar = true;
    ++i;
    // Looked for only after a first asterisk, so secondStar implies firstStar.
    if (ListParamIsStar(args, i)) {
      request.secondStar = true;
      ++i;
    }
  }
  if (i <= args->count) request.pendingError = kErrListParameters;
  if (request.table == 0) request.table = DefaultTable();
  if (request.table == 0 && request.firstStar) request.table = 1;
  // A parameter error stays the one reported when the table is missing too.
  if (request.table == 0 && request.pendingError == 0) request.pendingError = kErrNoDefaultTable;
  return request;
}

}  // namespace

void Command59(CommandArgs* args, const CommandConstants& constants) {
  const shell::taskuser* process = shell::CurrentProcessRecord();
  if (process == nullptr || !process->dialogsAllowed) {
    RaiseArgumentError(kErrNoListDialogs);
    return;
  }
  // Comes after the dialogs check, so a call refused there leaves the earlier file error in place.
  LastFileError() = noErr;
  const SelectionListRequest request = ReadSelectionListParams(args);
  if (request.pendingError != 0) {
    RaiseArgumentError(request.pendingError);
    return;
  }
  if (!process->interfaceFlag) {
    RaiseArgumentError(kUnknownCommandError);
    return;
  }
  const auto freeStack =
      MethodCallSeams().freeStack ? MethodCallSeams().freeStack : &CountedFreeStack;
  // Exactly 12000 free bytes pass and 11999 do not. An active code runner skips the limit.
  if (freeStack() < kListWindowStack && !CodeRunnerActive()) {
    shell::ReportCommandError(kItemListStackSpace, kStackOverflowCode);
    return;
  }
  const auto open = GetSelectionListHooks().openSelectionList;
  if (open == nullptr) {
    RaiseArgumentError(kUnknownCommandError);
    return;
  }
  debugger::DismissDebugWindow();
  SelectionListRequestRecord record;
  record.table = request.table;
  record.modify = constants.count > 0 && constants.values[0] == kModifySelectionMode;
  record.firstStar = request.firstStar;
  // No asterisk gives true, one gives false, two give true.
  record.secondFlag = !(request.firstStar && !request.secondStar);
  record.mode = request.mode;
  record.option = request.option;
  (void)open(record);
}

// The one static instance is returned by reference, so a hook assigned through it is what
// Command59 finds.
SelectionListHooks& GetSelectionListHooks() {
  static SelectionListHooks hooks;
  return hooks;
}

void RegisterSelectionListCommands() { RegisterCommandRoutine(59, Command59); }

}  // namespace language::commands
