/*
 * Runs idling, drawing and clicks over the items of a form window's strip. Each routine makes the
 * window's port current, walks the items from 1 in order and puts the port back; a null strip or
 * window ends it at once. Drawing and clicks also change the clip, so they hold a guard object
 * that restores it on every return.
 */
#include "debugger/ui/ItemStrip.h"

#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "shell/DrawingSavers.h"
#include "shell/ui/WindowUpdates.h"

namespace debugger {
namespace {

// The window's port current, its clip saved; everything back when this goes.
class StripDrawingState {
 public:
  explicit StripDrawingState(WindowRef window) {
    shell::SavePortAndSet(&port_, GetWindowPort(window));
    clip_.clip = NewRgn();
    clip_.port = GetWindowPort(window);
    GetClip(clip_.clip);
  }
  ~StripDrawingState() {
    shell::RestoreClipAndDispose(&clip_);
    shell::RestoreSavedPort(&port_);
  }
  void ClipTo(const Rect& r) { shell::ClipToRectWithinSaved(&clip_, &r); }

 private:
  shell::PortSaver port_;
  shell::ClipSaver clip_;
};

}  // namespace

StripItem::~StripItem() = default;
ItemStrip::~ItemStrip() = default;

Rect GetItemStripRect(const ItemStrip& list) {
  // Without a window the port stays empty, so the result has no height but keeps the strip's
  // width.
  Rect port{0, 0, 0, 0};
  if (WindowRef window = list.GetWindow()) GetWindowPortBounds(window, &port);
  return Rect{0, 0, port.bottom, list.GetStripWidth()};
}

void IdleItemStrip(ItemStrip* list, bool invalidate) {
  WindowRef window = list ? list->GetWindow() : nullptr;
  if (!window) return;
  shell::PortSaver port;
  shell::SavePortAndSet(&port, GetWindowPort(window));
  bool changed = false;
  // Every item has its idle pass, whatever the ones before reported.
  for (SInt32 i = 1; i <= list->CountItems(); ++i)
    if (StripItem* item = list->GetItem(i)) changed = item->Idle(window) || changed;
  if (changed && invalidate) {
    const Rect strip = GetItemStripRect(*list);
    shell::AddWindowUpdateRect(window, &strip);
  }
  shell::RestoreSavedPort(&port);
}

void DrawItemStrip(ItemStrip* list) {
  WindowRef window = list ? list->GetWindow() : nullptr;
  if (!window) return;
  StripDrawingState state(window);
  // The guard covers port and clip but not colours, so these are saved here, once the window's
  // port is current.
  RGBColor fore, back;
  GetForeColor(&fore);
  GetBackColor(&back);
  state.ClipTo(GetItemStripRect(*list));
  list->DrawBackground();
  for (SInt32 i = 1; i <= list->CountItems(); ++i)
    if (StripItem* item = list->GetItem(i)) item->Draw();
  // The window's port is still current here; the guard lets go of it only at the closing brace.
  RGBForeColor(&fore);
  RGBBackColor(&back);
}

SInt32 ClickItemStrip(ItemStrip* list, Point point) {
  WindowRef window = list ? list->GetWindow() : nullptr;
  if (!window) return 0;
  StripDrawingState state(window);
  Rect port;
  GetWindowPortBounds(window, &port);
  // This replaces the old clip instead of narrowing it, so a clicked item can draw anywhere in the
  // port.
  ClipRect(&port);
  for (SInt32 i = 1; i <= list->CountItems(); ++i) {
    StripItem* item = list->GetItem(i);
    if (item && item->enabled && item->HitTest(point)) return item->Click(point);
  }
  return 0;
}

}  // namespace debugger
