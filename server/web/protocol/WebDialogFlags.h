// Web processes show their forms as pages: while one serves requests (a
// connection's process, a contextual session's process) its process record
// allows dialogs and counts as having an interface, so that the commands
// that open forms (40, 59, 204) run them through the form loops in web mode
// instead of refusing. The filter calls clear both around a filter
// (WebFilters.cpp) and a SOAP call is served with both clear: neither has a
// browser to show a form to.
#pragma once

#include "platform/MacTypes.h"

namespace shell {
class taskuser;
}

namespace server {

// Sets (`on`) or clears both flags of the running process for the scope and
// puts back what they were; nothing outside a process.
class WebDialogFlags {
 public:
  explicit WebDialogFlags(bool on);
  ~WebDialogFlags();
  WebDialogFlags(const WebDialogFlags&) = delete;
  WebDialogFlags& operator=(const WebDialogFlags&) = delete;

 private:
  shell::taskuser* self_;
  UInt8 savedDialogs_ = 0;
  UInt8 savedInterface_ = 0;
};

// Sets or clears both flags of one process record.
void SetWebDialogFlags(shell::taskuser* process, bool on);

}  // namespace server
