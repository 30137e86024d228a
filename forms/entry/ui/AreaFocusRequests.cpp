/*
 * Turns a variable name into a form object reference, stores it as the context's pending focus
 * object, then calls the window's handler directly with an outside-call event, so the request is
 * handled before the function returns.
 */
#include "forms/entry/ui/AreaFocusRequests.h"

#include <cstring>

#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/ui/FormFocusAndActions.h"
#include "forms/entry/ui/FormWindowEventHandler.h"
#include "forms/entry/ui/InputFormContext.h"
#include "language/commands/FormObjectRefs.h"
#include "platform/Clock.h"
#include "platform/Events.h"

namespace forms {

bool MoveFocusToAreaObject(ConstStr255Param variableName, bool interprocess) {
  saisierec* context = CurrentInputFormContext();
  if (context == nullptr || variableName == nullptr || variableName[0] == 0) return false;
  Str255 name;
  // Works on a copy, since removing the prefix edits the name in place.
  std::memcpy(name, variableName, size_t(variableName[0]) + 1);
  if (name[0] >= 2 && name[1] == '<' && name[2] == '>') {
    interprocess = true;
    // The ranges overlap, hence memmove: "<>ab" with length 4 becomes "ab" with length 2.
    std::memmove(name + 1, name + 3, size_t(name[0] - 2));
    name[0] = UInt8(name[0] - 2);
  }
  language::commands::VFormObjectRef* reference =
      language::commands::VFormObjectRef::FromVariableName(name, interprocess);
  if (reference == nullptr) return false;
  SetPendingFocusObject(context, reference);
  reference->Release();
  EventRecord event{};
  event.what = kFormEventOutsideCall;
  event.when = TickCount();
  FormWindowEventHandler(context, &event);
  return true;
}

}  // namespace forms
