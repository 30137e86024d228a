// VI_Handler: the base of the look handlers, which draw and track the form
// objects' controls in one look (Mac, Windows, Platinum, the theme ...).
//
// Draw sends a description to the drawing operation of its look category.
// The base draws every category by inverting the element's rectangle, so a
// look that does not draw a kind of element yet still shows where it is;
// the categories whose drawing the base cannot stand in for (tab controls,
// text frames, scroll bars, category 7 and bevel buttons) are left to each
// look. The other operations of the base answer fixed values, in the order
// every look shares.
#pragma once

#include "forms/looks/VIObj.h"
#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

namespace forms {

class VI_Handler : public VObject {
 public:
  VI_Handler() = default;
  ~VI_Handler() override;
  VI_Handler(const VI_Handler&) = delete;
  VI_Handler& operator=(const VI_Handler&) = delete;

  // Draws the description (current port, its coordinates) by its category;
  // a category outside 0..20 draws nothing.
  void Draw(VIObj& object);

  // -- the drawing operations, one per category --
  virtual void DrawBackground(VIObj& object);  // 0
  virtual void DrawCategory1(VIObj& object);
  virtual void DrawCategory2(VIObj& object);
  virtual void DrawCategory3(VIObj& object);
  virtual void DrawPushButton(VIObj& object);     // 4
  virtual void DrawRadioCheckBox(VIObj& object);  // 5 and 6
  virtual void DrawCategory7(VIObj& object) = 0;  // the look's own
  virtual void DrawListBoxFrame(VIObj& object);   // 8
  virtual void DrawCategory9(VIObj& object);
  virtual void DrawCategory10(VIObj& object);
  virtual void DrawTrack(VIObj& object);            // 11, thermometers
  virtual void DrawRuler(VIObj& object);            // 12
  virtual void DrawDial(VIObj& object);             // 13
  virtual void DrawPopupMenu(VIObj& object);        // 14
  virtual void DrawBevelButton(VIObj& object) = 0;  // 15, the look's own
  virtual void DrawButtonGrid(VIObj& object);       // 16
  virtual void DrawSplitter(VIObj& object);         // 17
  virtual void DrawTabControl(VIObj& object) = 0;   // 18, the look's own
  // 19 (combo boxes and text frames), the look's own.
  virtual void DrawEditTextFrame(VIObj& object) = 0;
  virtual void DrawScrollBar(VIObj& object) = 0;  // 20, the look's own
  // The pop-up arrow of a menu or combo box; nothing in the base (the
  // theme draws its own arrow).
  virtual void DrawPopupArrow(VIObj& object);
  virtual void DrawGroupBox(VIObj& object) = 0;  // the look's own

  // -- fixed answers of the base, in slot order --
  // Whether the look draws at all: 1.
  virtual SInt32 IsDrawingLook() const;
  virtual void BeginLook();
  virtual void EndLook();
  virtual void PrepareColors(VIObj& object);
  virtual void RestoreColors(VIObj& object);
  virtual SInt32 GetLookOption1(const VIObj& object) const;
  // The theme handler answers the next two itself.
  virtual SInt32 GetLookOption2(const VIObj& object) const;
  virtual SInt32 GetLookOption3(const VIObj& object) const;
  // The element's rectangle as the description gives it.
  virtual Rect GetElementRect(const VIObj& object) const;
  virtual void InvalidateLook();
  // The element's content insets; 0 and 0 in the base.
  virtual void GetContentInsets(const VIObj& object, SInt16* horizontal, SInt16* vertical) const;
  // The theme handler overrides it.
  virtual SInt32 GetThemeMetric(SInt32 metric) const;
  virtual SInt32 GetLookFlags() const;
  // The element has a distinct look while the mouse is over it: false in
  // the base.
  virtual bool HasHoverLook(const VIObj& object) const;
  virtual SInt32 GetGroupBoxTitleOffset(const VIObj& object) const;

 protected:
  // The base drawing of every category the base stands in for.
  static void InvertElement(const VIObj& object);
};

}  // namespace forms
