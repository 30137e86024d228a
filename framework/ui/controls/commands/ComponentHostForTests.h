// A host of a component view as tests drive it: what a dialog area or the
// form object of a plug-in area does with a component, in small. It keeps
// the setup record (the event, the area rectangle, the area name, the area
// slot) and the event record, sends one event kind at a time with the
// window's port current, and reads back the reply code (the message) and
// the answer word (the modifiers). As the form object of a plug-in area
// does, it counts a form event on the area for every reply 301.
//
// Host records that an event's message names (a host area record, a drag
// record) are registered for the one call, so the message carries their id.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "framework/system/ExternalAreaEvents.h"
#include "framework/ui/controls/commands/VPlugIn.h"
#include "platform/Events.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/ui/Windows.h"

namespace controls::test {

class ComponentHost {
 public:
  // What came back from one event.
  struct Answer {
    UInt32 reply = 0;  // the event's message after the call
    UInt16 word = 0;   // its modifiers word after the call
  };

  // The area is window-local in `window` (null: no window, the current port
  // stays as it is); the name a C string.
  ComponentHost(WindowRef window, const Rect& area, const char* areaName)
      : window_(window), area_(area) {
    const size_t length = std::min<size_t>(std::strlen(areaName), 255);
    name_[0] = UInt8(length);
    std::memcpy(name_ + 1, areaName, length);
    setup_.event = &event_;
    setup_.areaRect = &area_;
    setup_.areaName = name_;
    setup_.areaSlot = &slot_;
  }
  ComponentHost(const ComponentHost&) = delete;
  ComponentHost& operator=(const ComponentHost&) = delete;

  // The setup record as it stands; its event is the host's own event
  // record, filled as `event` says (the host's init event by default).
  AreaSetupRecord* Setup(const EventRecord& event) {
    event_ = event;
    return &setup_;
  }
  // The init event of a numbered area (kind 16: the number in the time
  // field, the page in where.h, the focus flag in where.v's low byte).
  static EventRecord InitEvent(SInt16 areaNumber, SInt16 page, UInt8 flag) {
    EventRecord e;
    e.what = kAreaKindInit;
    e.when = UInt32(UInt16(areaNumber));
    e.where.h = page;
    e.where.v = flag;
    return e;
  }

  // Makes the component the way a host does (the window's port current, the
  // setup record carrying `setupEvent`), then sends it the init event.
  template <class Component, class... Args>
  std::unique_ptr<Component> Make(const EventRecord& setupEvent, Args&&... args) {
    const PortScope port(window_);
    auto component = std::make_unique<Component>(std::forward<Args>(args)..., Setup(setupEvent));
    if (setupEvent.what == kAreaKindInit) Deliver(component.get(), setupEvent);
    return component;
  }

  // Sends one event; the message starts as `message` (the host's value).
  Answer Send(VPlugIn* component, UInt16 kind, UInt32 message = 0, UInt32 when = 0,
              Point where = {0, 0}, UInt16 modifiers = 0) {
    EventRecord e;
    e.what = kind;
    e.message = message;
    e.when = when;
    e.where = where;
    e.modifiers = modifiers;
    return Deliver(component, e);
  }
  Answer Deliver(VPlugIn* component, const EventRecord& event) {
    const PortScope port(window_);
    event_ = event;
    component->HandleEventRecord(&setup_);
    if (event_.message == kAreaReplyHandled) ++formEvents_;
    return Answer{event_.message, event_.modifiers};
  }

  // Sends an event whose message names a host record of `size` bytes at
  // `record`, registered for the call only.
  Answer SendWithRecord(VPlugIn* component, UInt16 kind, void* record, size_t size,
                        Point where = {0, 0}) {
    const ScopedAreaHostRecord registered(record, size);
    return Send(component, kind, registered.id(), 0, where);
  }

  // The form events raised on the area (one per reply 301).
  int FormEvents() const { return formEvents_; }
  // What the component stored in the host's area slot.
  void* Slot() const { return slot_; }
  const EventRecord& LastEvent() const { return event_; }
  Rect& Area() { return area_; }

 private:
  // The window's port current while the component runs, as a host calls
  // it, clipped to the whole port (as a host that draws its window is); the
  // port's own clip comes back afterwards.
  class PortScope {
   public:
    explicit PortScope(WindowRef window) {
      GetGWorld(&port_, &device_);
      if (!window) return;
      SetPortWindowPort(window);
      savedClip_ = NewRgn();
      GetClip(savedClip_);
      Rect bounds;
      GetPortBounds(GetWindowPort(window), &bounds);
      ClipRect(&bounds);
    }
    ~PortScope() {
      if (savedClip_) {
        SetClip(savedClip_);
        DisposeRgn(savedClip_);
      }
      SetGWorld(port_, device_);
    }
    PortScope(const PortScope&) = delete;
    PortScope& operator=(const PortScope&) = delete;

   private:
    CGrafPtr port_ = nullptr;
    GDHandle device_ = nullptr;
    RgnHandle savedClip_ = nullptr;
  };

  WindowRef window_;
  Rect area_;
  UInt8 name_[256] = {};
  void* slot_ = nullptr;
  EventRecord event_{};
  AreaSetupRecord setup_{};
  int formEvents_ = 0;
};

}  // namespace controls::test
