// The window side of ports: each window's port is a port of platform/draw
// owned by the window, which answers its rectangle and its place on the
// screens from the window's content.
#include <unordered_map>

#include "platform/ui/Windows.h"

namespace {

std::unordered_map<WindowRef, GrafPtr> gWindowPorts;

void WindowPortBounds(void* owner, Rect* local) {
  GetWindowPortBounds(static_cast<WindowRef>(owner), local);
}

Point WindowPortOrigin(void* owner) {
  Rect content{0, 0, 0, 0};
  if (GetWindowBounds(static_cast<WindowRef>(owner), kWindowContentRgn, &content) != noErr)
    return Point{0, 0};
  return Point{content.top, content.left};
}

void WindowPortDisposed(void* owner, CGrafPtr) {
  gWindowPorts.erase(static_cast<WindowRef>(owner));
}

const platform::PortOwnerHooks kWindowPortHooks = {WindowPortBounds, WindowPortOrigin,
                                                   WindowPortDisposed};

}  // namespace

CGrafPtr GetWindowPort(WindowRef window) {
  if (!IsValidWindowPtr(window)) return nullptr;
  auto it = gWindowPorts.find(window);
  if (it != gWindowPorts.end()) return it->second;
  GrafPtr port = CreateNewPort();
  if (!port) return nullptr;
  platform::SetPortOwner(port, window, &kWindowPortHooks);
  gWindowPorts[window] = port;
  InstallWindowClosedHandler(window, [](WindowRef w) {
    auto found = gWindowPorts.find(w);
    if (found != gWindowPorts.end()) DisposePort(found->second);
  });
  return port;
}

WindowRef GetWindowFromPort(CGrafPtr port) {
  return static_cast<WindowRef>(platform::GetPortOwner(port, &kWindowPortHooks));
}

void SetPortWindowPort(WindowRef window) { SetPort(GetWindowPort(window)); }
