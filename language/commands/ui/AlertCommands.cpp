#include "language/commands/ui/AlertCommands.h"

#include <cstring>
#include <string>

#include "framework/system/PStrings.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/ui/UiCommandFamilies.h"
#include "language/commands/ui/WindowCommands.h"
#include "language/core/DisplayTexts.h"
#include "language/core/LangValue.h"
#include "language/core/RuntimeErrors.h"
#include "platform/Responder.h"
#include "platform/draw/QuickDraw.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"
#include "shell/ui/Alerts.h"

namespace language::commands {

namespace {

// The titles the forms' own buttons show.
constexpr const char* kFormAcceptTitle = "OK";
constexpr const char* kFormCancelTitle = "Cancel";

enum class DialogKind { kAlert, kConfirm, kRequest };

// A replacement title for a button: none keeps the form's own.
struct ButtonTitle {
  bool given = false;
  Str255 text = {0};
};

std::string AlertText(ConstStr255Param s) {
  return s != nullptr ? std::string(reinterpret_cast<const char*>(s + 1), s[0]) : std::string();
}

std::string ShownTitle(const ButtonTitle& title, const char* formTitle) {
  return title.given ? AlertText(title.text) : std::string(formTitle);
}

// The dialogs refuse to run while the process draws a list header; the
// error is reported only where a method frame is running.
bool DialogsRefused() {
  const shell::taskuser* process = shell::CurrentProcessRecord();
  if (process == nullptr || process->headerDrawing == 0) return false;
  (void)RaiseArgumentError(kErrNoDialogNow);
  return true;
}

// Hides the debugger window and keeps the current port for the dialog's
// life.
class DialogScope {
 public:
  DialogScope() {
    if (auto dismiss = shell::CurrentAlertDebuggerHooks().dismissDebugWindow) dismiss();
    GetPort(&port_);
  }
  ~DialogScope() { SetPort(port_); }
  DialogScope(const DialogScope&) = delete;
  DialogScope& operator=(const DialogScope&) = delete;

 private:
  GrafPtr port_ = nullptr;
};

// Runs the form as the Responder's question; true when accepted. A request
// takes the text typed from the answer (an answer without one accepts the
// proposed text as shown).
bool RunDialogForm(DialogKind kind, ConstStr255Param message, Str255 entry,
                   const ButtonTitle& accept, const ButtonTitle& cancel) {
  DialogScope scope;
  platform::Question q;
  q.kind = platform::QuestionKind::kAlert;
  q.textsFromStructure = true;
  q.defaultItem = shell::kAlertOKItem;
  q.texts.push_back(AlertText(message));
  if (kind == DialogKind::kRequest) q.texts.push_back(AlertText(entry));
  q.texts.push_back(ShownTitle(accept, kFormAcceptTitle));
  switch (kind) {
    case DialogKind::kAlert:
      q.label = "alert";
      q.source = kAlertForm;
      break;
    case DialogKind::kConfirm:
      q.label = "confirm";
      q.source = kConfirmForm;
      break;
    case DialogKind::kRequest:
      q.label = "request";
      q.source = kRequestForm;
      break;
  }
  if (kind != DialogKind::kAlert) {
    q.texts.push_back(ShownTitle(cancel, kFormCancelTitle));
    q.cancelItem = shell::kAlertCancelItem;
    q.destroysData = true;
  }
  // The form shows the message in "mess0" and the request's line in
  // "Ent0"; its buttons take the replacement titles.
  shell::AlertFormRun run;
  run.formName = kind == DialogKind::kAlert     ? kAlertForm
                 : kind == DialogKind::kConfirm ? kConfirmForm
                                                : kRequestForm;
  run.message = AlertText(message);
  run.hasEntry = kind == DialogKind::kRequest;
  run.entry = AlertText(entry);
  run.acceptTitleGiven = accept.given;
  run.acceptTitle = AlertText(accept.text);
  run.cancelTitleGiven = kind != DialogKind::kAlert && cancel.given;
  run.cancelTitle = AlertText(cancel.text);
  const std::string proposed = run.entry;
  run.question = std::move(q);
  const bool accepted = shell::AskThroughAlertForm(&run);
  if (accepted && run.hasEntry && run.entry != proposed) {
    const size_t length = std::min<size_t>(run.entry.size(), 255);
    entry[0] = UInt8(length);
    std::memcpy(entry + 1, run.entry.data(), length);
    if (entry[0] > kRequestTextLength) TruncatePString(entry, kRequestTextLength);
  }
  return accepted;
}

// Parameter i as a button title: given even when empty for the alert and
// the confirmation.
ButtonTitle TitleParam(const CommandArgs* args, SInt16 i) {
  ButtonTitle title;
  if (i > args->count) return title;
  title.given = true;
  ParamName(args, i, title.text, kRequestTextLength);
  return title;
}

ButtonTitle TitleText(ConstStr255Param text) {
  ButtonTitle title;
  if (text == nullptr || text[0] == 0) return title;
  title.given = true;
  std::memcpy(title.text, text, size_t(text[0]) + 1);
  if (title.text[0] > kRequestTextLength) TruncatePString(title.text, kRequestTextLength);
  return title;
}

// Parameter i as text, whatever its type (a number, a date), at most 255
// characters.
void AnyParamText(const CommandArgs* args, SInt16 i, Str255 text) {
  text[0] = 0;
  const LangValue* value = ArgumentValue(*args, i);
  if (value == nullptr) return;
  if (value->type == kTextType || value->type == kAlphaType || value->type == kFixedStringType) {
    ParamText(args, i, text);
    return;
  }
  FormatValueForDisplay(value, kDisplayWholeArray, text, 256, 0);
}

}  // namespace

void Command41(CommandArgs* args, const CommandConstants& constants) {
  // Mode 0 writes text into the process's window; its routine is the
  // window commands'.
  if (constants.count > 0 && constants.values[0] == 0) {
    Command41TextOutput(args);
    return;
  }
  if (DialogsRefused()) return;
  Str255 message;
  ParamName(args, 1, message, kDialogMessageLength);
  Str255 none = {0};
  (void)RunDialogForm(DialogKind::kAlert, message, none, TitleParam(args, 2), TitleParam(args, 3));
}

void Command162(CommandArgs* args, const CommandConstants&) {
  if (DialogsRefused()) return;
  SetOK(0);
  Str255 message;
  AnyParamText(args, 1, message);
  Str255 none = {0};
  const bool accepted =
      RunDialogForm(DialogKind::kConfirm, message, none, TitleParam(args, 2), TitleParam(args, 3));
  SetCommandOK(accepted);
}

void Command163(CommandArgs* args, const CommandConstants&) {
  if (DialogsRefused()) return;
  Str255 message;
  AnyParamText(args, 1, message);
  Str255 answer = {0};
  ParamName(args, 2, answer, kRequestTextLength);
  Str255 accept = {0};
  Str255 cancel = {0};
  ParamName(args, 3, accept, kRequestTextLength);
  ParamName(args, 4, cancel, kRequestTextLength);
  const bool accepted = RunRequestDialog(message, answer, accept, cancel);
  if (!accepted) answer[0] = 0;
  SetTextResult(args, answer);
  SetCommandOK(accepted);
}

bool RunRequestDialog(ConstStr255Param message, Str255 answer, ConstStr255Param acceptTitle,
                      ConstStr255Param cancelTitle) {
  Str255 shown = {0};
  if (message != nullptr) std::memcpy(shown, message, size_t(message[0]) + 1);
  if (shown[0] > kRequestTextLength) TruncatePString(shown, kRequestTextLength);
  Str255 entry = {0};
  if (answer != nullptr) std::memcpy(entry, answer, size_t(answer[0]) + 1);
  if (entry[0] > kRequestTextLength) TruncatePString(entry, kRequestTextLength);
  // A cancel in the dialog must not read as an interrupted print job.
  UInt8& interrupted = shell::AppGlobals().printInterrupted;
  const UInt8 savedInterrupted = interrupted;
  interrupted = 0;
  const bool accepted = RunDialogForm(DialogKind::kRequest, shown, entry, TitleText(acceptTitle),
                                      TitleText(cancelTitle));
  interrupted = savedInterrupted;
  if (accepted && answer != nullptr) std::memcpy(answer, entry, size_t(entry[0]) + 1);
  return accepted;
}

void RegisterAlertCommands() {
  RegisterCommandRoutine(41, Command41);
  RegisterCommandRoutine(162, Command162);
  RegisterCommandRoutine(163, Command163);
}

}  // namespace language::commands
