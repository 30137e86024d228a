// VIObj: the drawing description a look handler draws and tracks: the look
// category of the element (what kind of control it is), its rectangle in the
// current port's coordinates and its state. The run-time objects make one
// from what they are; the look categories of the variables' display kinds
// are fixed (CategoryOfDisplayKind).
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

namespace forms {

// The look categories, one drawing operation of VI_Handler each.
enum VILookCategory : SInt16 {
  kLookBackground = 0,
  kLookPushButton = 4,
  kLookRadioButton = 5,
  kLookCheckBox = 6,
  kLookListBoxFrame = 8,
  kLookThermometer = 11,
  kLookRuler = 12,
  kLookDial = 13,
  kLookPopupMenu = 14,
  kLookBevelButton = 15,
  kLookButtonGrid = 16,
  kLookSplitter = 17,
  kLookTabControl = 18,
  kLookEditTextFrame = 19,
  kLookScrollBar = 20,
  kLookCategoryCount = 21,
};

// The element states of a description.
enum : SInt16 {
  kLookStateActive = 1,
  kLookStateInactive = 2,
};

class VIObj : public VObject {
 public:
  VIObj() = default;
  VIObj(SInt16 category, const Rect& bounds) : fCategory(category), fBounds(bounds) {}

  // The look category of a variable's display kind: push buttons 2 and 28,
  // radio 3, check box 4, thermometer 12, ruler 13, dial 14, tab control 16,
  // bevels 18 to 20, button grid 22, pop-up menus 24 and 26, combo box 25,
  // splitter 29; a text frame (8) for every other kind.
  static SInt16 CategoryOfDisplayKind(SInt16 displayKind);
  // Makes the description one of the display kind's category.
  void SetKind(SInt16 displayKind) { fCategory = CategoryOfDisplayKind(displayKind); }

  SInt16 GetCategory() const { return fCategory; }
  void SetCategory(SInt16 category) { fCategory = category; }
  const Rect& GetBounds() const { return fBounds; }
  void SetBounds(const Rect& bounds) { fBounds = bounds; }
  SInt16 GetState() const { return fState; }
  void SetState(SInt16 state) { fState = state; }

 private:
  SInt16 fCategory = kLookListBoxFrame;
  Rect fBounds = {0, 0, 0, 0};
  SInt16 fState = kLookStateActive;
};

}  // namespace forms
