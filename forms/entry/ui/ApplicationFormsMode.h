// The process runs the application's own forms (found among the program's
// resources, not the structure's) for the life of the scope, and what it ran
// before afterwards: the program's own dialogs, alerts and the spell
// checker's, load their forms so.
#pragma once

#include "platform/MacTypes.h"
#include "shell/TaskUser.h"

namespace forms {

class ApplicationFormsMode {
 public:
  explicit ApplicationFormsMode(shell::taskuser* process)
      : process_(process), saved_(process != nullptr ? process->useApplicationForms : 0) {
    if (process_ != nullptr) process_->useApplicationForms = 1;
  }
  ~ApplicationFormsMode() {
    if (process_ != nullptr) process_->useApplicationForms = saved_;
  }
  ApplicationFormsMode(const ApplicationFormsMode&) = delete;
  ApplicationFormsMode& operator=(const ApplicationFormsMode&) = delete;

 private:
  shell::taskuser* process_;
  UInt8 saved_;
};

}  // namespace forms
