// The running process's form-dialog state, cleared while a service runs a
// method or code for a plug-in and put back afterwards, so that the code
// runs on the process's own variables and the process's dialog state is the
// same before and after the call.
#pragma once

#include <cstring>

#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace plugins {

class DialogFlagsCleared {
 public:
  DialogFlagsCleared() : self_(shell::CurrentProcessRecord()) {
    if (self_ == nullptr) return;
    std::memcpy(saved_, self_->dialogContextFlags, sizeof saved_);
    std::memset(self_->dialogContextFlags, 0, sizeof saved_);
  }
  ~DialogFlagsCleared() {
    if (self_ != nullptr) std::memcpy(self_->dialogContextFlags, saved_, sizeof saved_);
  }
  DialogFlagsCleared(const DialogFlagsCleared&) = delete;
  DialogFlagsCleared& operator=(const DialogFlagsCleared&) = delete;

 private:
  shell::taskuser* self_;
  UInt8 saved_[sizeof(shell::taskuser::dialogContextFlags)] = {};
};

}  // namespace plugins
