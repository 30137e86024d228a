/*
 * Runs a named form as a modal alert and writes the outcome back into the caller's request. A
 * dialog record carries the texts in, is loaded and run to its end, and is disposed on each path
 * that follows its creation. A shared pointer names the innermost running alert; each run saves
 * the outer one and restores it, so an alert may open another.
 */
#include "forms/entry/ui/AlertForms.h"

#include <algorithm>
#include <cstring>

#include "forms/entry/ui/FormDialogLoop.h"
#include "forms/entry/ui/FormDialogToolkit.h"
#include "forms/entry/ui/FormDialogVariables.h"
#include "platform/Log.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace forms {

namespace {

// Longer text is cut to 255 bytes, the most a length byte can count: 300 bytes are stored as 255.
void ToPString(const std::string& text, Str255 out) {
  const size_t n = std::min<size_t>(text.size(), 255);
  out[0] = UInt8(n);
  std::memcpy(out + 1, text.data(), n);
}

// The process runs the application's forms while the alert loads and runs,
// and its own again afterwards.
class ApplicationFormsMode {
 public:
  explicit ApplicationFormsMode(shell::taskuser* process)
      : process_(process), saved_(process->useApplicationForms) {
    process_->useApplicationForms = 1;
  }
  // Restores the earlier value, not 0, so a scope inside another leaves the outer one's mode on.
  ~ApplicationFormsMode() { process_->useApplicationForms = saved_; }
  ApplicationFormsMode(const ApplicationFormsMode&) = delete;
  ApplicationFormsMode& operator=(const ApplicationFormsMode&) = delete;

 private:
  shell::taskuser* process_;
  UInt8 saved_;
};

FormDialogRecord* gRunningAlertForm = nullptr;

}  // namespace

FormDialogRecord* RunningAlertForm() { return gRunningAlertForm; }

bool RunAlertForm(shell::AlertFormRun* run) {
  shell::taskuser* process = shell::CurrentProcessRecord();
  if (run == nullptr || run->formName == nullptr || process == nullptr ||
      process->dialogsAllowed == 0)
    return false;
  // Declared before the record, so the mode outlasts DisposeFormDialog on both ways out.
  const ApplicationFormsMode mode(process);
  FormDialogRecord* record = NewFormDialog(true);
  // The variables are there before the form loads, so its first drawing
  // shows them.
  Str255 text;
  ToPString(run->message, text);
  SetFormDialogText(record, kAlertMessageVariable, text);
  if (run->hasEntry) {
    ToPString(run->entry, text);
    SetFormDialogText(record, kAlertEntryVariable, text);
  }
  // A form that closed while loading counts as not run, just like one that failed to load.
  if (LoadFormDialog(run->formName, &ZeroRect, kFormDialogModal, 0, 0, record, 0) == nullptr ||
      record->closed) {
    DisposeFormDialog(record, false);
    return false;
  }
  if (run->acceptTitleGiven) {
    ToPString(run->acceptTitle, text);
    SetFormDialogObjectTitle(record, kAlertAcceptButton, 1, text);
  }
  if (run->cancelTitleGiven) {
    ToPString(run->cancelTitle, text);
    SetFormDialogObjectTitle(record, kAlertCancelButton, 1, text);
  }
  record->destroysData = run->question.destroysData ? 1 : 0;
  // Points into the caller's request, so it is valid only for the run and is cleared right after
  // it.
  record->askedQuestion = &run->question;
  FormDialogRecord* const outer = gRunningAlertForm;
  gRunningAlertForm = record;
  run->accepted = RunFormDialogToItsEnd(record);
  gRunningAlertForm = outer;
  record->askedQuestion = nullptr;
  // The question's log line reads the same with or without the form: this
  // one tells that the form ran.
  platform::Logf(platform::LogLevel::kInfo, "form \"%s\" ran as the alert's dialog: %s",
                 run->formName, run->accepted ? "accepted" : "cancelled");
  // A cancelled alert leaves the caller's entry as it was. The text is read here because the
  // record is disposed next.
  if (run->accepted && run->hasEntry) {
    GetFormDialogText(record, kAlertEntryVariable, text);
    run->entry.assign(reinterpret_cast<const char*>(text + 1), text[0]);
  }
  DisposeFormDialog(record, false);
  // True means that the form ran; whether the user accepted is in run->accepted.
  return true;
}

}  // namespace forms
