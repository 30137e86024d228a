// VFormObject_BevelButton: variable objects of display kinds 18 (push), 19
// (toggle) and 20 (radio), whose whole face is the look's bevel built from
// the object's parameter string (forms/looks/VI_BevelInfoBlock.h). A click
// on the body sets, toggles or selects the value and raises 4; a click on
// the pop-up arrow raises 39 and a long press 38, the button drawn in the
// matching state (forcedDrawState) while that event's method runs.
//
// A new parameter string is merged into the stored one field by field
// (ParamStringMerger), so a format command may name only what it changes.
#pragma once

#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/looks/VI_BevelInfoBlock.h"

namespace forms {

// What a bevel button's tracking answers: the part (0 none, 1 the body, 2
// the pop-up arrow) and the press (1 a click, 2 a long press).
struct BevelTrackResult {
  SInt16 part = 0;
  SInt16 press = 1;
};

class VFormObject_BevelButton : public VFormObject_Control, public VI_BevelOwner {
 public:
  // The forced states the look draws the button in.
  enum : SInt32 { kNotForced = -1, kArrowPressed = 1, kLongPressed = 4 };

  VFormObject_BevelButton(VFormContext* context, Handle objectRecord, SInt32 page);
  ~VFormObject_BevelButton() override;

  // Merges `format` into the stored parameter string, stores the result when
  // the record can grow to hold it and builds the bevel again.
  void SetFormat(ConstStr255Param format) override;
  // The title alone: the text before the first separator becomes `format`,
  // the parameters after it are kept (a string without a separator is
  // replaced whole, through SetFormat).
  void SetFormatForCommand(ConstStr255Param format) override;
  void SetFontSize(SInt16 fontSize) override;
  void SetFontStyle(UInt8 fontStyle) override;
  // Only marks the bevel for a new layout.
  void MoveResize(const Rect& oldRect, const Rect& newRect) override;
  void Click(const VClic& click) override;
  // Drawn pressed, then 18 and 20 set 1 (20 clears its group), 19 negates;
  // the rule with event 4.
  void PressByKeyboard(const VKeySwitch& key) override;

  // VI_BevelOwner.
  Rect GetBevelBounds() override;
  void GetBevelParameters(Str255 params) override;
  VI_BevelInfoBlock& BevelInfo() override { return bevelInfo; }

  SInt32 GetForcedDrawState() const { return forcedDrawState; }

 private:
  // The value the body's click or press gives: 18 and 20 set 1 (20 clears
  // the rest of its group), 19 toggles.
  void ApplyBodyValue();
  bool AllowsLongPress();

  VI_BevelInfoBlock bevelInfo;
  SInt32 forcedDrawState = kNotForced;
};

// Tracks a press on the bevel from `click` (window coordinates) until the
// release, or until a press held still (within 2 pixels) for longer than
// the double-click time when long presses are allowed. A press on the
// pop-up arrow answers part 2; a release inside the button part 1.
BevelTrackResult TrackBevelButton(VFormObject_BevelButton* object, bool longPressAllowed,
                                  const VClic& click);

// The factory's maker (installed from app/).
VFormObject* MakeBevelButtonObject(VFormContext* context, Handle record, SInt32 page);

}  // namespace forms
