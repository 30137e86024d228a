// The context a report's cell is formatted in: the process's own, never a
// form dialog's. The outputs that format values (the file, HTML and graph
// outputs) hold one around each formatting call.
#pragma once

#include "platform/MacTypes.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace quickreport {

// The three flags that put a form dialog's variables (and another
// structure's context) in place are cleared for the object's life and put
// back after it.
class OwnContextForFormatting {
 public:
  OwnContextForFormatting() : process_(shell::CurrentProcessRecord()) {
    if (process_ == nullptr) return;
    saved_[0] = process_->inFormDialog;
    saved_[1] = process_->dialogVariablesOn;
    saved_[2] = process_->dialogVariablesSuspended;
    process_->inFormDialog = process_->dialogVariablesOn = process_->dialogVariablesSuspended = 0;
  }
  ~OwnContextForFormatting() {
    if (process_ == nullptr) return;
    process_->inFormDialog = saved_[0];
    process_->dialogVariablesOn = saved_[1];
    process_->dialogVariablesSuspended = saved_[2];
  }
  OwnContextForFormatting(const OwnContextForFormatting&) = delete;
  OwnContextForFormatting& operator=(const OwnContextForFormatting&) = delete;

 private:
  shell::taskuser* process_;
  UInt8 saved_[3] = {0, 0, 0};
};

}  // namespace quickreport
