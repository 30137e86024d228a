/*
 * Switches a process record's two flags as a pair, directly or for a scope whose constructor saves
 * the old values.
 */
#include "server/web/protocol/WebDialogFlags.h"

#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace server {

void SetWebDialogFlags(shell::taskuser* process, bool on) {
  if (process == nullptr) return;
  process->dialogsAllowed = on ? 1 : 0;
  process->interfaceFlag = on ? 1 : 0;
}

WebDialogFlags::WebDialogFlags(bool on) : self_(shell::CurrentProcessRecord()) {
  if (self_ == nullptr) return;
  // Saved before the overwrite below, so nested scopes unwind to the outer one's values.
  savedDialogs_ = self_->dialogsAllowed;
  savedInterface_ = self_->interfaceFlag;
  SetWebDialogFlags(self_, on);
}

WebDialogFlags::~WebDialogFlags() {
  // The constructor saved nothing in this case.
  if (self_ == nullptr) return;
  self_->dialogsAllowed = savedDialogs_;
  self_->interfaceFlag = savedInterface_;
}

}  // namespace server
