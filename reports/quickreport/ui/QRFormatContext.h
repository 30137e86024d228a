// What every output that writes a cell's values as text formats them in:
// the process's own context. A report computed inside a form dialog (or
// with another structure's context in place) would otherwise format its
// values with the dialog's variables.
#pragma once

#include "platform/MacTypes.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace quickreport {

// The three flags that put a form dialog's variables (and another
// structure's context) in place, cleared while it lives and put back after.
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
