// The kit's views over Control Manager controls: push buttons, check boxes,
// radio buttons (here) and scrollers (AScrollerView.h).
//
// A control view owns its control, made in the owner's window when the view
// is placed, and reports a click to its owner as DoMessage(command, value,
// the view). Controls never take the keyboard focus.
//
// Controls draw in the kit's own drawing state (SaveDrawingState): the
// look's background colour behind them, font 3 at the interface size, plain
// face, srcOr. The theme erases a control's rectangle before drawing it;
// the kit's shared colour bottleneck procedures turn an erase in white into
// an erase in the look's background, so controls do not show white boxes on
// a coloured window.
#pragma once

#include "debugger/ui/AView.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Theme.h"
#include "platform/ui/Controls.h"

namespace debugger {

// Control procIDs of the kit's controls (the window font variants).
inline constexpr SInt16 kPushButtonProcId = 8;
inline constexpr SInt16 kCheckBoxProcId = 9;
inline constexpr SInt16 kRadioButtonProcId = 10;
inline constexpr SInt16 kLiveScrollBarProcId = 386;
// The font controls are drawn in.
inline constexpr SInt16 kControlFont = 3;

// What AControlView::SaveDrawingState keeps of the current port.
struct AControlDrawingState {
  CGrafPtr port = nullptr;
  SInt16 font = 0;
  SInt16 size = 0;
  Style face = 0;
  SInt16 mode = 0;
  RGBColor fore = {0, 0, 0};
  RGBColor back = {0xFFFF, 0xFFFF, 0xFFFF};
  CQDProcs* procs = nullptr;
  ThemeDrawingState theme = nullptr;
};

// The shared colour bottleneck procedures: the standard ones, except that
// the rectangle, rounded-rectangle and region procedures erase in `colour`
// while the port's background is white. Made once; each call stores the
// colour they erase in and answers the one record every control shares.
CQDProcs* ControlColourProcs(const RGBColor& colour);

class AControlView : public AView {
 public:
  AControlView();
  ~AControlView() override;

  // Only into the control's window port or the offscreen buffer standing in
  // for it: within the drawing state, erases bounds and draws the control.
  void DrawContent() override;
  // Press only: tracks the control (the owner's capturedView cleared, so the
  // owner does not answer the click again); a hit part runs Clicked.
  void Click(Point point, UInt16 modifiers, bool mouseUp) override;
  // Stores enabled and highlights the control 0 (active) or 255.
  void SetEnabled(bool value, bool redraw) override;
  // Moves and sizes the control without drawing it, then the base change.
  void SetBounds(const Rect& rect, bool redraw) override;
  // A control has no region of its own: false.
  bool GetRegion(RgnHandle region) override;
  void SetValue(SInt32 value) override;
  SInt32 GetValue() override;
  void SetCommand(SInt32 number) override;
  SInt32 GetCommand() override;
  ControlHandle GetControl() override;
  // Reports DoMessage(command, GetValue(), this) to the owner; true.
  bool Clicked(Point point, UInt16 modifiers) override;
  void FocusChanged(bool hasFocus) override;
  // NewControl in the owner's window: bounds, the title (empty when none),
  // visible, value 0, range 0 to 1, GetProcId; false when none comes back.
  bool Create(ConstStr255Param title, const AItemStyle* style) override;

  virtual SInt32 GetMinimum();
  virtual SInt32 GetMaximum();
  // Saves the port's text state, colours, bottleneck procedures and theme
  // drawing state, then sets the controls' drawing state.
  virtual void SaveDrawingState(AControlDrawingState* state);
  virtual void RestoreDrawingState(const AControlDrawingState& state);
  virtual SInt16 GetProcId() = 0;

  ControlHandle control = nullptr;  // owned
  SInt32 command = 0;
  SInt16 lastPart = 0;
};

class APushButtonView : public AControlView {
 public:
  APushButtonView();
  SInt16 GetProcId() override;
};

class ACheckBoxView : public AControlView {
 public:
  ACheckBoxView();
  // 1 becomes 0, anything else (0, the mixed value 2) becomes 1; reports.
  bool Clicked(Point point, UInt16 modifiers) override;
  SInt16 GetProcId() override;
};

class ARadioButtonView : public AControlView {
 public:
  ARadioButtonView();
  // Always 1; reports.
  bool Clicked(Point point, UInt16 modifiers) override;
  SInt16 GetProcId() override;
};

// The port a view of the window draws in: the window's, or the current port
// for a view whose owner has no window yet.
CGrafPtr KitPortOf(WindowRef window);

}  // namespace debugger
