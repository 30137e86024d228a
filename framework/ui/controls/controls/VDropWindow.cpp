#include "framework/ui/controls/controls/VDropWindow.h"

#include <cmath>

#include "framework/ui/views/VClic.h"
#include "platform/Clock.h"
#include "platform/EventRefs.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"

VDropWindow::VDropWindow(VFrame* ownerFrame)
    : VWindow(ownerFrame, kHelpLayer, false, false, false) {
  // Shown inactive from the start, without telling anybody: the owner keeps
  // the focus while the list is open.
  fActive = false;
  SetCheckFocusOnClick(false);
  if (WindowRef window = GetWindowRef()) {
    const EventTypeSpec wheel{kEventClassMouse, kEventMouseWheelMoved};
    if (InstallEventHandler(GetWindowEventTarget(window), HandleWheelEvent, 1, &wheel, this,
                            &fWheelHandler) != noErr)
      fWheelHandler = nullptr;
  }
}

// ~VWindow runs VWindow::BeginDestroy, no longer this class's: the owner is
// retargeted here, before the base goes.
VDropWindow::~VDropWindow() { VDropWindow::BeginDestroy(); }

void VDropWindow::ResignTarget(VFrame*) { ShowActivationTree(false); }

void VDropWindow::BecomeTarget() { ShowActivationTree(true); }

void VDropWindow::BeginDestroy() {
  VView::BeginDestroy();
  VFrame* owner = GetOwnerFrame();
  if (owner && !owner->IsTarget()) owner->BecomeTarget();
}

OSStatus VDropWindow::HandleWheelEvent(EventHandlerCallRef, EventRef event, void* userData) {
  auto* self = static_cast<VDropWindow*>(userData);
  if (!self || GetEventKind(event) != kEventMouseWheelMoved) return eventNotHandledErr;
  SInt32 delta = 0;
  float where[2] = {0, 0};
  UInt16 axis = 0;
  if (GetEventParameter(event, kEventParamMouseWheelDelta, typeLongInteger, nullptr, sizeof delta,
                        nullptr, &delta) != noErr ||
      GetEventParameter(event, kEventParamMouseLocation, typeHIPoint, nullptr, sizeof where,
                        nullptr, where) != noErr ||
      GetEventParameter(event, kEventParamMouseWheelAxis, typeMouseWheelAxis, nullptr, sizeof axis,
                        nullptr, &axis) != noErr)
    return noErr;
  WindowRef window = self->GetWindowRef();
  GrafPtr saved = nullptr;
  GetPort(&saved);
  if (window) SetPortWindowPort(window);
  EventRecord record;
  record.what = kWheelEventKind;
  record.message = UInt32(delta);
  record.when = TickCount();
  // 'mloc' is global already, the place the framework record keeps.
  record.where.h = SInt16(std::trunc(where[0]));
  record.where.v = SInt16(std::trunc(where[1]));
  record.modifiers = axis == kEventMouseWheelAxisY ? UInt16(0) : UInt16(shiftKey);
  // The click comes in the window's coordinates: the window's own frame
  // origin is (0, 0).
  VClic clic(record, window);
  clic.ComputeClickCount();
  self->DispatchMouseWheel(&clic);
  SetPort(saved);
  return noErr;
}
