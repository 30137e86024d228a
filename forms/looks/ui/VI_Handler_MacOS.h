// VI_Handler_MacOS: look 1, the classic black-and-white look. Every element
// is drawn with plain QuickDraw (pens, patterns, rectangles, arcs, text) in a
// few fixed colours, never through the theme: the program-wide interface
// colours (framework/system/InterfaceColors.h), the standard colours of the
// drawing utilities, the framework look colours 20 and 21, and the
// thermometer's own blue pair. What the look does not list (bevel buttons,
// combo boxes, boolean fields, tab controls, the drawing sequence, trackers,
// colour kinds) is the base's.
//
// The printer look (VI_Handler_Printer.h) derives from it and keeps most of
// its drawings; the protected steps below are what it shares.
#pragma once

#include "forms/looks/ui/VI_Handler.h"

namespace forms {

class VI_ThermoRulerInfo;

class VI_Handler_MacOS : public VI_Handler {
 public:
  VI_Handler_MacOS() : VI_Handler(1) {}
  // The printer look passes 1 as well: it reports look 1 although the
  // manager files it under 7.
  explicit VI_Handler_MacOS(SInt16 lookNumber) : VI_Handler(lookNumber) {}

  void Open() override;
  void Close() override;
  bool AcceptsFocus(const VIObj& object) override;
  // Nothing: the callers apply their own margins.
  void CalcBestSize(VIObj& object) override;
  // A white fill.
  void DrawBackground(VIObj& object) override;
  // A rounded button; the default button's 3-pixel ring 4 pixels outside;
  // pressed: filled black with a white title.
  void DrawPushButton(VIObj& object) override;
  // A 12 x 12 box (check box) or circle (radio button) with the title 20
  // pixels in, mirrored in a right-to-left script.
  void DrawRadioCheck(VIObj& object) override;
  // Frames by effective border style, 1 pixel outside the area; a focused
  // subform gets a frame 3 pixels outside.
  void DrawAreaFrame(VIObj& object) override;
  // Styles 3, 4 (3D) and 5 (double); the rectangle left for the contents
  // becomes the description's. Other styles: not drawn.
  void DrawRectangle(VIObj& object) override;
  // Style 5 only (two rounded frames); others: not drawn.
  void DrawRoundRect(VIObj& object) override;
  void DrawTrack(VIObj& object) override;
  void DrawRuler(VIObj& object) override;
  void DrawButtonGrid(VIObj& object) override;
  // A framed box with a separator and a down arrow; a type-26 pop-up titled
  // "!" is not drawn.
  void DrawPopupMenu(VIObj& object) override;
  // A two-tone etched frame with a gap for its title.
  void DrawGroupBox(VIObj& object) override;
  // A bevelled frame, its inside shifted by (1, 1) when pressed (value not 0).
  void Draw3DFrame(VIObj& object) override;
  // A half disc filled from the left over the value's angle.
  void DrawDial(VIObj& object) override;
  // Line styles 1 and 2 (plain, grey), 3 and 4 (etched), 5 (double).
  void DrawLine(VIObj& object) override;
  // Styles 3, 4 (two half arcs) and 5 (double); others: not drawn.
  void DrawOval(VIObj& object) override;
  // -1 text, -2, -4 and -6 white, -3 between text and white, -5 mid grey;
  // false for any other kind.
  bool GetLookColor(SInt32 kind, RGBColor* out) override;
  // Style 6 (the system's) becomes 1 for field-like types (-1, 0, 1, 6, 18,
  // 22, 23) and -1 (no frame) for the others.
  SInt16 GetBorderStyle(const VIObj& object) override;

  // The thermometer's bar pair: dark blue behind, light blue in front.
  static constexpr RGBColor kBarBackColor = {0x0000, 0x1B1B, 0xB0B0};
  static constexpr RGBColor kBarForeColor = {0xC0C0, 0xCACA, 0xFFFF};
  // The dial's fill with the default foreground.
  static constexpr RGBColor kValueFillColor = kVIValueFillColor;

 protected:
  // The radio button or check box, with or without erasing the rectangle
  // first (paper keeps what lies under it).
  void DrawRadioCheckBox(VIObj& object, bool erase);
  // Where a group box's frame leaves room for its title.
  struct GroupBoxGap {
    SInt16 lineV = 0;   // the top line
    bool open = false;  // false: the top line runs unbroken
    SInt16 left = 0;    // the top line stops here, left of the title
    SInt16 right = 0;   // and starts again here
  };
  // Draws the title (clipped to the inner width when it is wider) and
  // answers the gap it leaves in the top line.
  GroupBoxGap DrawGroupBoxTitle(VIObj& object);
  // The dark outline of a group box: from the gap's left end round the box
  // to its right end, 2 pixels in from the right and bottom.
  static void FrameGroupBox(const Rect& r, const GroupBoxGap& gap);
  // The scale information of a thermometer, ruler or dial with a 1 x 1
  // thumb, so the position is the value's exact point.
  static void BuildScale(const VIObj& object, VI_ThermoRulerInfo* info);
  // Framework look colour `index` (of GetFrameworkLookHandler) made the
  // foreground; without that handler, the values framework look 3 gives (10
  // and 26 black, 20 0xE0E0E0, 21 and 22 0x7F7F7F).
  void FrameworkForeColor(SInt32 index);
};

}  // namespace forms
