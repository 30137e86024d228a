// VFormScroller: the two scroll bars of a scrolling form (a form window's,
// a subform's list, a pane layout's) as Control Manager scroll bars with
// live tracking, turning their clicks, the mouse wheel and the navigation
// keys into the form context's scroll offsets.
//
// The bars lie just outside the context's form bounds: the vertical one to
// their right, the horizontal one below them, each as wide as the theme's
// scroll bar. Their values are the context's offsets, their maximums the
// context's maximum offsets and their view sizes its visible sizes. Every
// change goes through the context's SetScrollH/SetScrollV with the bars not
// updated again and the window redrawn at once.
//
// The scroller is reference counted: the context holds one reference
// (VFormContext::SetScroller), pane layouts may hold another while they
// swap it out. A bar that could not be made is none, and everything skips
// it.
#pragma once

#include "framework/core/IRefCountable.h"
#include "framework/core/VObject.h"
#include "platform/MacTypes.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Windows.h"

class VClic;
class VKeySwitch;
struct EventRecord;

namespace forms {

class VFormContext;

class VFormScroller : public VObject, public IRefCountable {
 public:
  // Makes the bars asked for in the window of the context's owner frame;
  // visible bars are left to the window's next update, others hidden.
  VFormScroller(VFormContext* context, bool vertical, bool horizontal, bool visible);
  // Disposes both bars, their places left to the window's next update.
  ~VFormScroller() override;
  VFormScroller(const VFormScroller&) = delete;
  VFormScroller& operator=(const VFormScroller&) = delete;

  // The offset clamped to the context's new maximum first, then the bar's
  // value, maximum and view size from the context.
  void UpdateHorizontal();
  void UpdateVertical();
  // Both bars to the current form bounds, then both updated.
  void Relayout();
  void SetVisible(bool visible, bool draw);
  // Draws the visible bars, in their window or the current port.
  void Draw();
  // The window point lies in one of the bars.
  bool HitTest(Point point);
  // Tracks a click in a bar: true when it was in one.
  bool Click(const VClic& click);
  // A navigation key (Home, End, Page Up, Page Down, the arrows); other
  // keys do nothing.
  void Scroll(const VKeySwitch& key);
  // The wheel: vertical, or horizontal with Shift.
  void Wheel(const EventRecord& wheel);

  // The context goes before the scroller it held (a layout kept a
  // reference): nothing scrolls from then on.
  void ForgetContext() { context = nullptr; }

  // -- fields, in order --
  VFormContext* context = nullptr;
  WindowRef window = nullptr;
  ControlRef horizontalBar = nullptr;
  ControlRef verticalBar = nullptr;

 private:
  // The bar's place by the form bounds.
  Rect BarRect(bool horizontal);
  void MakeBar(ControlRef* bar, bool horizontal, bool visible);
  void UpdateBar(ControlRef bar, bool horizontal);
  void SetBarValues(ControlRef bar, SInt32 value, SInt32 maximum, SInt32 viewSize);
  // Sets the bar's value (clamped to its range) and the context's offset.
  void MoveBarTo(ControlRef bar, bool horizontal, SInt32 value);
  static void TrackAction(ControlRef bar, ControlPartCode part);
};

}  // namespace forms
