// VI_Handler_311: look 2, white backgrounds and black outlines: push
// buttons with rounded corners and a two-pixel white and grey bevel, check
// boxes marked with a cross, radio buttons with a round dot, black double
// lines and dark blue thermometer blocks. Titles are QuickDraw text.
//
// The look is look 3's (forms/looks/ui/VI_Handler_2000.h) where it draws
// alike: the 3D frame, the button grid, the plain and dotted lines, the
// raised and sunken ovals' half arcs, the colours of a description and the
// border style of style 6. What look 3 draws of its own beyond that (bevel
// buttons that light up, their frames and arrows, combo box text, the
// splitter's line) is put back to the base's, so in this look only bevel
// kind 7 is framed and a splitter is inverted.
//
// The drawings live in three files: VI_Handler_311.cpp (colours, the
// background, frames, shapes and lines), VI_Handler_311Buttons.cpp (push
// buttons, radio buttons and check boxes, pop-up menus, group boxes) and
// VI_Handler_311Indicators.cpp (thermometers, rulers, dials).
#pragma once

#include "forms/looks/ui/VI_Handler_2000.h"

namespace forms {

class VI_Handler_311 : public VI_Handler_2000 {
 public:
  VI_Handler_311() : VI_Handler_2000(2) {}

  // The slider thumbs; the thumb's size is the icon's.
  enum : SInt16 { kOutlineHorizontalThumbIcon = 818, kOutlineVerticalThumbIcon = 820 };
  // The blue of thermometer blocks and dials drawn in the look's default
  // foreground.
  static constexpr RGBColor kValueFillColor = kVIValueFillColor;

  void Open() override;
  void Close() override;
  // Categories 4 to 7, as the base.
  bool AcceptsFocus(const VIObj& object) override;
  void CalcBestSize(VIObj& object) override;

  // White.
  void DrawBackground(VIObj& object) override;
  // Rounded, with a white and grey bevel; pressed, a square frame inside.
  void DrawPushButton(VIObj& object) override;
  // A 12 by 12 box (cross) or circle (dot) beside the title, mirrored in a
  // right-to-left system; unavailable, the whole object greyed by patBic.
  void DrawRadioCheck(VIObj& object) override;
  // Frames 1 outside rect, with a shade outside for styles 3 and 4.
  void DrawAreaFrame(VIObj& object) override;
  // Styles 3, 4 and 5; rect is left inside the frames drawn (3 smaller for
  // a double rectangle object).
  void DrawRectangle(VIObj& object) override;
  void DrawRoundRect(VIObj& object) override;
  void DrawTrack(VIObj& object) override;
  void DrawRuler(VIObj& object) override;
  void DrawPopupMenu(VIObj& object) override;
  void DrawGroupBox(VIObj& object) override;
  // Look 3's, then the foreground TextColor.
  void Draw3DFrame(VIObj& object) override;
  void DrawDial(VIObj& object) override;
  void DrawLine(VIObj& object) override;
  void DrawOval(VIObj& object) override;

  // -1 frame, -2 white, -3 shadow, -4 and -6 light, -5 mid grey.
  bool GetLookColor(SInt32 kind, RGBColor* out) override;

  // What look 3 draws its own way and this look leaves to the base.
  void GetComboTextRect(const VIObj& object, Rect* out) override;
  bool HasRollover(const VIObj& object) override;
  bool NeedsBackgroundSnapshot(const VIObj& object) override;
  void DrawSplitter(VIObj& object) override;
  void DrawScrollBar(VIObj& object) override;
  void LayoutBevelButton(Rect* content, const VIObj& object, VI_BevelInfoBlock& bevel) override;
  void DrawPopupArrow(VIObj& object, const Rect& r, SInt16 state, bool available,
                      SInt16 bevelKind) override;
  void DrawBevelFrame(VIObj& object, const Rect& r, SInt16 state, bool available, SInt16 bevelKind,
                      SInt16 arrowKind) override;
  bool SetBevelTextColor(VIObj& object, const Rect& r, SInt16 state, bool available,
                         SInt16 bevelKind, SInt16 arrowKind) override;

  // The pop-up menu's arrow: a downward triangle 8 wide and 4 high placed
  // in `r`, in FrameColor; unavailable, over a highlight copy one row down,
  // in ShadowColor.
  static void DrawOutlineMenuArrow(const Rect& r, bool available);
  // True when titles and glyphs are laid out from the right.
  static bool RightToLeftLayout();
};

}  // namespace forms
