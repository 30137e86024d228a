// The base of the backup module's dialogs while the dialog class of the
// forms does not exist: a model with that class's operations over a table
// of named objects (value, text, enabled, shown, title), a window type, a
// title and a timer. Run is modal: OnInit and OnLoad, then until Cancel or
// Accept either, while the timer runs, a sleep of the dialog's process for
// the timer's period followed by OnIdle, or a question to the one Responder
// (a modal dialog whose source is the form's name and whose items are its
// enabled buttons, in table order) whose answer is handed to OnObjectEvent.
// Moving the dialogs onto the forms' dialog class changes this base only.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

class BackupDialogModel {
 public:
  // One object of the form.
  struct FormObject {
    std::string name;
    bool button = false;
    SInt32 value = 0;
    std::string text;  // its text, or a button's title
    bool enabled = true;
    bool shown = true;
    bool destroysData = false;  // a button whose choice destroys data
  };

  BackupDialogModel(std::string formName, std::vector<FormObject> objects,
                    std::string defaultButton = {}, std::string cancelButton = {});
  virtual ~BackupDialogModel();
  BackupDialogModel(const BackupDialogModel&) = delete;
  BackupDialogModel& operator=(const BackupDialogModel&) = delete;

  // Answers true when the run ended by Accept.
  bool Run();
  void Cancel();
  void Accept();
  // The idle period in ticks; 0 stops it.
  void SetTimer(SInt32 ticks);
  void SetWindowType(SInt16 type);
  void SetTitle(const std::string& title);
  void SetLong(const std::string& object, SInt32 value);
  SInt32 GetLong(const std::string& object) const;
  void SetText(const std::string& object, const std::string& text);
  void SetLongText(const std::string& object, const std::string& text);
  std::string GetLongText(const std::string& object) const;
  void EnableButton(const std::string& object, bool enabled);
  void ShowObject(const std::string& object, bool shown);

  // What a host or a test reads of the model.
  const std::string& FormName() const { return formName_; }
  const FormObject* Object(const std::string& name) const;
  SInt32 Timer() const { return timer_; }
  const std::string& Title() const { return title_; }
  bool Running() const { return running_; }

  // How the dialog's process sleeps for the timer's period. Default: the
  // running process is delayed (DelayProcess) and yields.
  static void (*sleep)(SInt32 ticks);

 protected:
  virtual void OnInit() {}
  virtual void OnLoad() {}
  virtual void OnIdle() {}
  virtual void OnObjectEvent(const std::string& /*object*/) {}
  virtual void OnAccepted() {}

 private:
  FormObject* Find(const std::string& name);

  std::string formName_;
  std::vector<FormObject> objects_;
  std::string defaultButton_, cancelButton_;
  SInt16 windowType_ = 0;
  std::string title_;
  SInt32 timer_ = 0;
  bool running_ = false;
  bool accepted_ = false;
};
