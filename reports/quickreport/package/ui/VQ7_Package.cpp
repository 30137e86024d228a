/*
 * Turns the host's calls to a plug-in package into work on area frames. Host messages go through
 * DispatchMessage to overridable hooks, while area calls enter at CallRoutine, which unpacks the
 * block and routes it by event code. Run-time events reach the frame found by the area's reference
 * through DispatchAreaEvent, which settles the focus and then lets the frame answer in the host's
 * event. Form editor events get a temporary design frame instead. The focus paths share
 * focusedArea, which does not own its frame and is checked with IsLiveArea around a dispatch.
 */
#include "reports/quickreport/package/ui/VQ7_Package.h"

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VEngine.h"
#include "framework/system/VResourceFile.h"
#include "framework/ui/controls/commands/VPlugIn.h"

namespace quickreport::package {

PackageAreaCall ReadPackageAreaCall(void* block) {
  PackageAreaCall call;
  if (block == nullptr) return call;
  void** slots = static_cast<void**>(block);
  call.event = static_cast<HostAreaEvent*>(slots[0]);
  call.state = static_cast<HostAreaState*>(slots[1]);
  call.mode = static_cast<SInt16*>(slots[2]);
  return call;
}

// ---- VQ7_Package.

VQ7_Package::VQ7_Package() {
  resourceFile = Framework().resFile;
  if (resourceFile == nullptr) return;
  // The package names itself after the first 'QBXX' of the application.
  const SInt16 id = resourceFile->GetIndResourceId('QBXX', 1);
  if (id == 0 || !resourceFile->HasResource('QBXX', id)) return;
  resourceId = id;
  Str255 text = {0};
  resourceFile->GetResourceName('QBXX', id, text);
  resourceName.FromPString(text);
}

VQ7_Package::~VQ7_Package() = default;

void VQ7_Package::DispatchMessage(SInt32 message) {
  switch (message) {
    case kPackageMsgInit:
    case kPackageMsgLoad: Init(); break;
    case kPackageMsgDeinit:
    case kPackageMsgUnload: Deinit(); break;
    case kPackageMsgProcessStarts: OnProcessStarts(); break;
    case kPackageMsgProcessEnds: OnProcessEnds(); break;
    case kPackageMsgClientStarts:
      // The count changes after the hook: OnClientStarts sees the old number, and OnClientEnds one
      // that still includes the leaving client.
      OnClientStarts();
      ++processCount;
      break;
    case kPackageMsgClientEnds:
      OnClientEnds();
      --processCount;
      break;
    default: break;
  }
}

// The factories and the lookup return null here, and CallRoutine then skips the event; a package
// with areas overrides them.
VFrame* VQ7_Package::NewAreaFrame(SInt32, const PackageAreaCall&) { return nullptr; }
VQ7_DesignPlugIn* VQ7_Package::NewDesignPlugIn(SInt32, const PackageAreaCall&) { return nullptr; }
VFrame* VQ7_Package::FrameOfReference(SInt32) { return nullptr; }
// May be asked about a frame already deleted, so an override should compare the pointer and not
// follow it.
bool VQ7_Package::IsLiveArea(VFrame* frame) { return frame != nullptr; }
void VQ7_Package::DeleteAreaFrame(VFrame*) {}

void VQ7_Package::SendAreaEvent(VFrame* frame, UInt16 what, UInt32 message) {
  auto* component = dynamic_cast<VPlugIn*>(frame);
  if (component == nullptr) return;
  // The record is local, so whatever the frame answers is dropped.
  EventRecord event;
  event.what = what;
  event.message = message;
  AreaSetupRecord setup;
  setup.event = &event;
  component->HandleEventRecord(&setup);
}

void VQ7_Package::ForgetVanishedFocus() {
  if (focusedArea != nullptr && !IsLiveArea(focusedArea)) focusedArea = nullptr;
}

void VQ7_Package::CallRoutine(SInt32 routine, void* block, SInt32* result) {
  if (!HandlesRoutine(routine)) return;
  const PackageAreaCall call = ReadPackageAreaCall(block);
  if (call.event == nullptr) return;
  const SInt32 reference = call.state != nullptr ? call.state->areaReference : 0;
  switch (call.event->what) {
    case kAreaKindInit:
    // The creation record of 602 is the host's; the gate passes no pointer
    // in a 32-bit message, so 602 is taken as 16 is.
    case kPackageEventCreate: {
      // Our form areas start with the gate's creation call (mode 0), whose
      // message names the host's area record; an area that has its frame
      // already is not made twice.
      const bool creation = call.mode != nullptr && *call.mode == 0;
      if (VFrame* existing = FrameOfReference(reference)) {
        DispatchAreaEvent(existing, call);
      } else if ((call.event->message == 0 && call.event->modifiers != 0) || creation) {
        if (VFrame* frame = NewAreaFrame(routine, call)) DispatchAreaEvent(frame, call);
      }
      break;
    }
    case kAreaKindClose:
    case kPackageEventClose:
      if (VFrame* frame = FrameOfReference(reference)) {
        // The frame hears its closing event first, as DeleteAreaFrame may destroy it.
        DispatchAreaEvent(frame, call);
        DeleteAreaFrame(frame);
      }
      break;
    case kPackageEventDesignDraw:
    case kPackageEventProperties:
    case kPackageEventRelease:
    case kPackageEventDesignQuery:
      if (VQ7_DesignPlugIn* design = NewDesignPlugIn(routine, call)) {
        design->HandleDesignEvent(call);
        delete design;
      }
      break;
    case kPackageEventLastHook: LastHook(); break;
    case kPackageEventDesignResize: break;
    default:
      if (VFrame* frame = FrameOfReference(reference)) DispatchAreaEvent(frame, call);
      break;
  }
  if (result != nullptr) *result = 0;
}

void VQ7_Package::DispatchAreaEvent(VFrame* frame, const PackageAreaCall& call) {
  if (frame == nullptr || call.event == nullptr) return;
  // Must come first: the switch below may send events to focusedArea, which could name a frame
  // deleted since the last dispatch.
  ForgetVanishedFocus();
  HostAreaEvent& hostEvent = *call.event;
  switch (hostEvent.what) {
    case kAreaKindMouseDown:
      // A click in the area that has the focus already changes no focus.
      if (focusedArea != frame) {
        // The old area loses the focus before the new one gains it, and both come before the click
        // itself. With A focused, a click in B sends 22 to A, 21 to B, then the mouse-down to B.
        if (focusedArea != nullptr) SendAreaEvent(focusedArea, kPackageEventFocusTaken, 0);
        focusedArea = frame;
        SendAreaEvent(frame, kPackageEventFocusGiven, 0);
      }
      break;
    case kPackageEventFocusGiven:
      if (focusedArea != nullptr && focusedArea != frame)
        SendAreaEvent(focusedArea, kPackageEventFocusTaken, 0);
      // A message of 1 leaves focusedArea as it was, though the old area has been told.
      if (hostEvent.message != 1) focusedArea = frame;
      break;
    case kPackageEventFocusTaken:
      if (hostEvent.message != 1) focusedArea = nullptr;
      break;
    case kPackageEventPageShown:
      if (focusedArea == frame) {
        SendAreaEvent(frame, kPackageEventFocusTaken, 0);
        focusedArea = nullptr;
      }
      break;
    default: break;
  }

  // The frame answers in the host's event.
  if (auto* component = dynamic_cast<VPlugIn*>(frame)) {
    EventRecord event;
    event.what = hostEvent.what;
    event.message = hostEvent.message;
    event.when = hostEvent.when;
    event.where.v = hostEvent.whereV;
    event.where.h = hostEvent.whereH;
    event.modifiers = hostEvent.modifiers;
    Rect area = {0, 0, 0, 0};
    if (call.state != nullptr)
      area = {call.state->portTop, call.state->portLeft, call.state->portBottom,
              call.state->portRight};
    AreaSetupRecord setup;
    setup.event = &event;
    setup.areaRect = &area;
    component->HandleEventRecord(&setup);
    // Only message and modifiers travel back; changes to the other copied fields are lost. The
    // records are locals, so the component must not keep their addresses.
    hostEvent.message = event.message;
    hostEvent.modifiers = event.modifiers;
  }
  // Handling the event may itself have removed the focused area.
  ForgetVanishedFocus();
}

}  // namespace quickreport::package
