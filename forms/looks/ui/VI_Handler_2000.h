// VI_Handler_2000: look 3, light grey faces with white, grey and black
// bevelled edges, colour-icon check boxes and radio buttons, dark blue
// thermometer blocks and flat bevel buttons that light up under the mouse.
//
// Everything is plain QuickDraw over the program-wide interface colours
// (framework/system/InterfaceColors.h, which the database colour scheme
// changes while the database look asks for it), the standard colours of the
// drawing utilities and the colour numbers of the framework look handler of
// look 3. What the look does not override is the base's (VI_Handler.h).
//
// The drawings live in four files: VI_Handler_2000.cpp (colours, frames,
// shapes, lines, grids), VI_Handler_2000Buttons.cpp (push buttons, radio
// buttons and check boxes, pop-up menus, group boxes and the titles),
// VI_Handler_2000Bevels.cpp (bevel buttons) and
// VI_Handler_2000Indicators.cpp (thermometers, rulers, dials).
#pragma once

#include "forms/looks/ui/VI_Handler.h"

namespace forms {

class VI_Handler_2000 : public VI_Handler {
 public:
  VI_Handler_2000() : VI_Handler(3) {}

  // The colour icons of the check box and radio glyphs: 9018 + n, n from
  // GlyphIconOffset; 12 by 12.
  enum : SInt16 { kGlyphIconBase = 9018, kGlyphSize = 12 };
  // The slider thumbs.
  enum : SInt16 { kHorizontalThumbIcon = 819, kVerticalThumbIcon = 821 };

  void Open() override;
  void Close() override;
  // rect inset by 2, then left + 1 and right - 16.
  void GetComboTextRect(const VIObj& object, Rect* out) override;
  // Defined values first (black on white), so a colour the framework does
  // not answer never leaves the caller's record as it came.
  void GetDrawingColors(const VIObj& object, RGBColor* fore, RGBColor* back) override;
  void CalcBestSize(VIObj& object) override;
  // Bevel buttons light up under the mouse.
  bool HasRollover(const VIObj& object) override;
  // Scroll bars, and the base's bevel kinds over a background.
  bool NeedsBackgroundSnapshot(const VIObj& object) override;

  void DrawBackground(VIObj& object) override;
  void DrawPushButton(VIObj& object) override;
  void DrawRadioCheck(VIObj& object) override;
  void DrawAreaFrame(VIObj& object) override;
  // Styles 3, 4 and 5; rect is left inside the frame drawn.
  void DrawRectangle(VIObj& object) override;
  void DrawRoundRect(VIObj& object) override;
  void DrawTrack(VIObj& object) override;
  void DrawRuler(VIObj& object) override;
  void DrawButtonGrid(VIObj& object) override;
  void DrawPopupMenu(VIObj& object) override;
  void DrawGroupBox(VIObj& object) override;
  void Draw3DFrame(VIObj& object) override;
  void DrawDial(VIObj& object) override;
  void DrawLine(VIObj& object) override;
  void DrawOval(VIObj& object) override;
  void DrawSplitter(VIObj& object) override;
  void DrawScrollBar(VIObj& object) override;

  // -1 frame, -2 face, -3 shadow, -4 light, -5 mid grey, -6 highlight.
  bool GetLookColor(SInt32 kind, RGBColor* out) override;
  // Style 6 (system): 4 for field-like types, -1 (no frame) for the others.
  SInt16 GetBorderStyle(const VIObj& object) override;
  void LayoutBevelButton(Rect* content, const VIObj& object, VI_BevelInfoBlock& bevel) override;
  void DrawPopupArrow(VIObj& object, const Rect& r, SInt16 state, bool available,
                      SInt16 bevelKind) override;
  void DrawBevelFrame(VIObj& object, const Rect& r, SInt16 state, bool available, SInt16 bevelKind,
                      SInt16 arrowKind) override;
  bool SetBevelTextColor(VIObj& object, const Rect& r, SInt16 state, bool available,
                         SInt16 bevelKind, SInt16 arrowKind) override;

  // The offset n of a check box's or radio button's glyph icon
  // (kGlyphIconBase + n): value, three states, pressed and available.
  static SInt16 GlyphIconOffset(const VIObj& object);

  // The interface colours the look draws with.
  static RGBColor FaceColor();
  static RGBColor LightColor();
  static RGBColor ShadowColor();
  static RGBColor HighlightColor();
  static RGBColor FrameColor();
  static RGBColor MidGrayColor();
  static RGBColor WhiteColor();
  static RGBColor TextColor();

 protected:
  // The black outline look (forms/looks/ui/VI_Handler_311.h) is look 3's
  // 3D frame, button grid, plain lines and half arcs under its own number.
  explicit VI_Handler_2000(SInt16 lookNumber) : VI_Handler(lookNumber) {}

  // The pen calls the drawings share: colours from RGB values and standard
  // colour numbers (an index the drawing utilities do not answer leaves the
  // port's colour), and lines between two points given in 32-bit
  // arithmetic, both end points painted with a 1-pixel pen.
  static void Fore(const RGBColor& color);
  static void Back(const RGBColor& color);
  static void StandardFore(SInt32 index);
  static void StandardBack(SInt32 index);
  static void Stroke(SInt32 h1, SInt32 v1, SInt32 h2, SInt32 v2);
  static void StrokeTo(SInt32 h, SInt32 v);
  // The top and left edges of r in `first`, the bottom and right in `second`.
  static void BevelEdges(const Rect& r, const RGBColor& first, const RGBColor& second);
  // Framework colour n of look 3's framework look handler as the
  // foreground (or background); without that handler the port keeps its
  // colour.
  void UseFrameworkColor(SInt32 index, bool background);
  // A group box's etched frame, shadow then light, from the line at y down
  // to B between L and R; with `gap` the top line leaves x0 - 2 to x1 + 2
  // open for the title.
  void DrawEtchedGroupFrame(SInt32 L, SInt32 y, SInt32 R, SInt32 B, bool gap, SInt32 x0, SInt32 x1);
  // A title laid out as the look's text editor would: lines broken at
  // carriage returns and, when wrapping, at the rectangle's width; its
  // widest line and its height measured; drawn line by line clipped to its
  // rectangle, right-aligned for right-to-left text.
  struct EditorText {
    const UInt8* text = nullptr;
    SInt16 length = 0;
    Rect rect = {0, 0, 0, 0};
    bool wrap = false;
    bool rightToLeft = false;
    RGBColor color = {0, 0, 0};
  };
  static void MeasureEditorText(const EditorText& editor, SInt16* width, SInt16* height);
  static void DrawEditorText(const EditorText& editor);
};

}  // namespace forms
