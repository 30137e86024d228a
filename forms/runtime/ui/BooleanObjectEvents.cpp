/*
 * Sorts an event by kind: keys go to the keyboard answer, a press goes to the look's tracker, and
 * the rest fall through with value and flag untouched.
 */
#include "forms/runtime/ui/BooleanObjectEvents.h"

#include "forms/runtime/FormLookServices.h"
#include "forms/runtime/ui/BooleanObjectKeys.h"

namespace forms {

namespace {

// The look's value of the undetermined state.
constexpr SInt32 kTrackedThirdState = 2;

}  // namespace

SInt16 HandleBooleanObjectEvent(const EventRecord& event, const Rect& rect, SInt16 value,
                                ConstStr255Param title, Handle record, bool threeStates,
                                bool* handled) {
  if (event.what == keyDown || event.what == autoKey)
    return HandleBooleanObjectKey(event, rect, value, title, handled);
  if (event.what != mouseDown) return value;
  *handled = false;
  auto track = FormLookServices().trackBooleanObject;
  if (track == nullptr) return value;
  // With two states -1 reaches the look unchanged; should the look then leave -1, the nonzero test
  // below turns it into 1.
  SInt32 tracked = value == -1 && threeStates ? kTrackedThirdState : value;
  if (!track(record, rect, title, threeStates, event.where, &tracked)) return value;
  *handled = true;
  if (tracked == kTrackedThirdState && threeStates) return -1;
  return tracked != 0 ? 1 : 0;
}

}  // namespace forms
