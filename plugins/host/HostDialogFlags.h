// The running process's form-dialog state, cleared while a service runs a
// method or code for a plug-in and put back afterwards, so that the code
// runs on the process's own variables and the process's dialog state is the
// same before and after the call.
#pragma once

#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace plugins {

class DialogFlagsCleared {
 public:
  DialogFlagsCleared() : self_(shell::CurrentProcessRecord()) {
    if (self_ == nullptr) return;
    saved_[0] = self_->inFormDialog;
    saved_[1] = self_->dialogVariablesOn;
    saved_[2] = self_->dialogVariablesSuspended;
    self_->inFormDialog = self_->dialogVariablesOn = self_->dialogVariablesSuspended = 0;
  }
  ~DialogFlagsCleared() {
    if (self_ == nullptr) return;
    self_->inFormDialog = saved_[0];
    self_->dialogVariablesOn = saved_[1];
    self_->dialogVariablesSuspended = saved_[2];
  }
  DialogFlagsCleared(const DialogFlagsCleared&) = delete;
  DialogFlagsCleared& operator=(const DialogFlagsCleared&) = delete;

 private:
  shell::taskuser* self_;
  UInt8 saved_[3] = {};
};

}  // namespace plugins
