// The click trackers: VI_Handler::TrackObject drives one through a press
// (Begin; Enter when the press is inside; Enter, Move and Leave as the mouse
// crosses the object; End with the last point), and the tracker decides how
// the object looks meanwhile, what its value becomes and whether the click
// counts. The outcome is left in the description: value, clickResult,
// trackResult, result and state (0 idle, 1 pressed inside, 2 pressed
// outside, 3 released inside, 4 a bevel's menu arrow).
//
// Long clicks (form event 39) and arrow clicks (38) apply only when the
// description's form object takes those events.
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

namespace forms {

class VIObj;
class VI_Handler;

class VI_Tracker : public VObject {
 public:
  // Reads the long and arrow click options from the form object's events.
  VI_Tracker(VI_Handler* handler, VIObj* object);
  ~VI_Tracker() override;
  VI_Tracker(const VI_Tracker&) = delete;
  VI_Tracker& operator=(const VI_Tracker&) = delete;

  virtual void Begin(Point where);
  virtual void Enter(Point where);
  virtual void Move(Point where);
  virtual void Leave(Point where);
  virtual void End(Point where);

  // A long click: the mouse held within 2 pixels of the start for longer
  // than the double-click time, when long clicks are enabled (a wider move
  // disables them for the rest of the click). Answers whether one happened.
  bool CheckLongClick(Point where);

  VI_Handler* handler = nullptr;
  VIObj* object = nullptr;
  UInt8 done = 0;
  Point start = {0, 0};
  UInt32 startTicks = 0;
  UInt8 longClickEnabled = 0;
  UInt8 arrowClickEnabled = 0;
  UInt8 longClickHappened = 0;

 protected:
  // DrawObject with activity 0, the background painted unless told not to.
  void Redraw(bool paintBackground = true);
};

class VI_Tracker_PushButton : public VI_Tracker {
 public:
  using VI_Tracker::VI_Tracker;
  void Enter(Point where) override;
  void Leave(Point where) override;
  void End(Point where) override;
};

class VI_Tracker_Bevel : public VI_Tracker_PushButton {
 public:
  using VI_Tracker_PushButton::VI_Tracker_PushButton;
  void Begin(Point where) override;
};

class VI_Tracker_RadioCheck : public VI_Tracker {
 public:
  using VI_Tracker::VI_Tracker;
  void Begin(Point where) override;
  void Enter(Point where) override;
  void Leave(Point where) override;
  void End(Point where) override;

  SInt16 savedValue = 0;
};

class VI_Tracker_StickyBevel : public VI_Tracker_RadioCheck {
 public:
  using VI_Tracker_RadioCheck::VI_Tracker_RadioCheck;
  void Begin(Point where) override;
};

class VI_Tracker_BoolObj : public VI_Tracker_RadioCheck {
 public:
  using VI_Tracker_RadioCheck::VI_Tracker_RadioCheck;
  void Begin(Point where) override;
  void End(Point where) override;

  SInt32 startValue = 0;
  Rect startRect = {0, 0, 0, 0};
  ConstStringPtr startTitle = nullptr;
  UInt8 twoLabels = 0;
  Str63 label1 = {0};
  Str63 label2 = {0};
};

class VI_Tracker_3DFrame : public VI_Tracker {
 public:
  using VI_Tracker::VI_Tracker;
  void Begin(Point where) override;
  void Enter(Point where) override;
  void Move(Point where) override;
  void Leave(Point where) override;
  void End(Point where) override;

  SInt16 savedValue = 0;
  UInt8 longPressArmed = 0;
};

class VI_Tracker_ButtonGrid : public VI_Tracker {
 public:
  using VI_Tracker::VI_Tracker;
  void Begin(Point where) override;
  void Enter(Point where) override;
  void Move(Point where) override;
  void Leave(Point where) override;
  void End(Point where) override;

  SInt16 columns = 0;
  SInt16 rows = 0;
  SInt16 currentCell = 0;
  SInt16 initialCell = 0;
};

class VI_Tracker_TabControl : public VI_Tracker {
 public:
  using VI_Tracker::VI_Tracker;
  void Begin(Point where) override;
};

}  // namespace forms
