/*
 * Drives a modal dialog as a loop over a table of named objects, asking through platform::Ask and
 * handing the chosen button's name to the subclass. Cancel and Accept only set flags, so a handler
 * that calls them runs to its end before the loop stops. The question is rebuilt from the table
 * each time it is asked, so what handlers enable, hide or time takes effect on the next round.
 */
#include "backup/dialogs/BackupDialogModel.h"

#include <utility>

#include "platform/Log.h"
#include "platform/Responder.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"

namespace {

void DelayDialogProcess(SInt32 ticks) {
  shell::DelayProcess(shell::GetCurrentProcessNumber(), ticks);
  shell::YieldProcess();
}

}  // namespace

// One pointer serves every dialog, so code that replaces it for a while must put the old value
// back.
void (*BackupDialogModel::sleep)(SInt32 ticks) = DelayDialogProcess;

BackupDialogModel::BackupDialogModel(std::string formName, std::vector<FormObject> objects,
                                     std::string defaultButton, std::string cancelButton)
    : formName_(std::move(formName)),
      objects_(std::move(objects)),
      defaultButton_(std::move(defaultButton)),
      cancelButton_(std::move(cancelButton)) {}

BackupDialogModel::~BackupDialogModel() = default;

// The first object of that name wins. The setters go through here, so an unknown name is logged
// and otherwise ignored.
BackupDialogModel::FormObject* BackupDialogModel::Find(const std::string& name) {
  for (FormObject& o : objects_)
    if (o.name == name) return &o;
  platform::Logf(platform::LogLevel::kWarning, "dialog %s has no object \"%s\"", formName_.c_str(),
                 name.c_str());
  return nullptr;
}

// Does not log, so a getter given an unknown name quietly answers 0 or empty text.
const BackupDialogModel::FormObject* BackupDialogModel::Object(const std::string& name) const {
  for (const FormObject& o : objects_)
    if (o.name == name) return &o;
  return nullptr;
}

bool BackupDialogModel::Run() {
  // Set before the hooks: a Cancel or Accept made in OnInit or OnLoad then ends the run without a
  // question.
  running_ = true;
  accepted_ = false;
  OnInit();
  OnLoad();
  while (running_) {
    if (timer_ > 0) {
      sleep(timer_);
      // The run may have been ended during the sleep; OnIdle must not follow then.
      if (running_) OnIdle();
      continue;
    }
    platform::Question q;
    q.kind = platform::QuestionKind::kModalDialog;
    q.source = formName_;
    q.defaultItem = q.cancelItem = 0;
    std::vector<std::string> offered;
    for (const FormObject& o : objects_) {
      if (!o.button || !o.enabled || !o.shown) continue;
      offered.push_back(o.name);
      q.texts.push_back(o.name);
      // Items count from 1 among the offered buttons only, so hiding or disabling one renumbers
      // those after it; 0 stands for none.
      const SInt32 item = SInt32(offered.size());
      if (o.name == defaultButton_) {
        q.defaultItem = item;
        q.destroysData = o.destroysData;
      }
      if (o.name == cancelButton_) q.cancelItem = item;
    }
    const platform::Answer answer = platform::Ask(q);
    if (answer.result != noErr || answer.item < 1 || answer.item > SInt32(offered.size())) {
      // Nobody chose a button: the dialog's cancel, when it has one offered.
      if (q.cancelItem > 0) {
        OnObjectEvent(cancelButton_);
        // Forces the end only if the handler left the dialog running; a handler that called Accept
        // keeps that result.
        if (running_) Cancel();
      } else {
        Cancel();
      }
      continue;
    }
    OnObjectEvent(offered[size_t(answer.item - 1)]);
  }
  // accepted_ is read again after this hook, so a Cancel made in OnAccepted turns the answer to
  // false.
  if (accepted_) OnAccepted();
  return accepted_;
}

void BackupDialogModel::Cancel() {
  running_ = false;
  accepted_ = false;
}

void BackupDialogModel::Accept() {
  running_ = false;
  accepted_ = true;
}

void BackupDialogModel::SetTimer(SInt32 ticks) { timer_ = ticks > 0 ? ticks : 0; }
void BackupDialogModel::SetWindowType(SInt16 type) { windowType_ = type; }
void BackupDialogModel::SetTitle(const std::string& title) { title_ = title; }

void BackupDialogModel::SetLong(const std::string& object, SInt32 value) {
  if (FormObject* o = Find(object)) o->value = value;
}
SInt32 BackupDialogModel::GetLong(const std::string& object) const {
  const FormObject* o = Object(object);
  return o ? o->value : 0;
}
void BackupDialogModel::SetText(const std::string& object, const std::string& text) {
  if (FormObject* o = Find(object)) o->text = text;
}
void BackupDialogModel::SetLongText(const std::string& object, const std::string& text) {
  SetText(object, text);
}
std::string BackupDialogModel::GetLongText(const std::string& object) const {
  const FormObject* o = Object(object);
  return o ? o->text : std::string();
}
void BackupDialogModel::EnableButton(const std::string& object, bool enabled) {
  if (FormObject* o = Find(object)) o->enabled = enabled;
}
void BackupDialogModel::ShowObject(const std::string& object, bool shown) {
  if (FormObject* o = Find(object)) o->shown = shown;
}
