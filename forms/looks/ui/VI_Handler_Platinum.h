// VI_Handler_Platinum: look 4, which draws every interface object itself
// with plain QuickDraw in a grey, bevelled style: a fixed ramp of sixteen
// greys for faces and edges, and a blue accent palette (which follows the
// theme's accent colours, read once) for bars, thumbs and focus rings. It
// makes no theme drawing call.
//
// The drawing is spread over files by family: colours, frames, shapes,
// lines, splitters and button grids in VI_Handler_Platinum.cpp; buttons and
// menus in VI_Handler_PlatinumButtons.cpp; the tab control in
// VI_Handler_PlatinumTabs.cpp; thermometers, rulers and dials in
// VI_Handler_PlatinumIndicators.cpp.
//
// The theme look derives from this class and keeps its rounded rectangles,
// look colours, grid cells and pressed frames, and falls back on its ovals,
// button grids, 3D frames, dials and PlatinumFrameRect: those stay virtual
// (or protected helpers) so it can.
#pragma once

#include "forms/looks/ui/VI_Handler.h"
#include "platform/MacTypes.h"

namespace forms {

// Look colour kinds of a description that mean the look's own colours
// (grey ramp or accent palette) rather than an RGB value.
constexpr bool PlatinumIsOwnColourKind(SInt32 kind) { return kind >= -4 && kind <= -1; }

// The radio button and check box glyphs ('cicn' of the application's
// resources, drawn 12 x 12). Rows: radio enabled, disabled, enabled and
// pressed; check box enabled, disabled, enabled and pressed. Columns: off,
// on, mixed (value 2).
enum : int {
  kPlatinumGlyphRadio = 0,
  kPlatinumGlyphCheckBox = 3,
  kPlatinumGlyphEnabled = 0,
  kPlatinumGlyphDisabled = 1,
  kPlatinumGlyphPressed = 2,
};
inline constexpr SInt16 PlatinumRadioCheckIcons[6][3] = {
    {880, 881, 892}, {882, 883, 893}, {884, 885, 894},
    {886, 887, 895}, {888, 889, 896}, {890, 891, 897},
};

class VI_Handler_Platinum : public VI_Handler {
 public:
  VI_Handler_Platinum() : VI_Handler(4) {}
  ~VI_Handler_Platinum() override = default;

  // -- overrides, in slot order --
  // Nothing to prepare or release.
  void Open() override;
  void Close() override;
  // rect inset by 2, its right edge 27 further in.
  void GetComboTextRect(const VIObj& object, Rect* out) override;
  // True for radio buttons, check boxes and boolean fields, whose glyphs
  // are drawn over the background; otherwise the base answer.
  bool NeedsBackgroundSnapshot(const VIObj& object) override;
  // The object rectangle erased in grey 3.
  void DrawBackground(VIObj& object) override;
  void DrawPushButton(VIObj& object) override;
  void DrawRadioCheck(VIObj& object) override;
  void DrawAreaFrame(VIObj& object) override;
  // Styles 3 and 4 shrink the description's rect by 1 and style 5 by 4
  // (what the sequence fills afterwards); other styles keep it.
  void DrawRectangle(VIObj& object) override;
  // Only style 5; any other sets notDrawn for the caller.
  void DrawRoundRect(VIObj& object) override;
  void DrawTrack(VIObj& object) override;
  void DrawRuler(VIObj& object) override;
  void DrawTabControl(VIObj& object) override;
  // Leaves a normal pen, black on white.
  void DrawButtonGrid(VIObj& object) override;
  void DrawComboBox(VIObj& object) override;
  void DrawPopupMenu(VIObj& object) override;
  void DrawGroupBox(VIObj& object) override;
  // Leaves a normal pen and its last colour.
  void Draw3DFrame(VIObj& object) override;
  void DrawDial(VIObj& object) override;
  // Leaves a normal pen and its last colour.
  void DrawLine(VIObj& object) override;
  // Styles 0 and 6 and above set notDrawn for the caller.
  void DrawOval(VIObj& object) override;
  void DrawSplitter(VIObj& object) override;
  // Nothing.
  void DrawScrollBar(VIObj& object) override;
  // Tabs always on the top edge; the description's justification set to 0.
  void LayoutTabs(VIObj& object) override;
  // Kinds -1 to -6 (black, grey 3, grey 8, white, grey 3, grey 2); false,
  // *out untouched, for any other.
  bool GetLookColor(SInt32 kind, RGBColor* out) override;
  bool GetGridCellRect(const Rect& grid, SInt16 cell, SInt16 columns, SInt16 rows,
                       Rect* out) override;
  SInt16 FindGridCell(const Rect& grid, SInt16 columns, SInt16 rows, SInt16 none,
                      Point where) override;
  // Ends in the normalised theme drawing state.
  void DrawGridCell(const Rect& grid, SInt16 cell, SInt16 columns, SInt16 rows,
                    bool pressed) override;
  void DrawFramePressed(VIObj& object) override;
  // Style 6 becomes 4 (sunken) for types -1, 0, 1, 6, 18, 22 and 23 and -1
  // (no border) for the others; other styles unchanged.
  SInt16 GetBorderStyle(const VIObj& object) override;

  // -- the colour scheme, shared by every drawing of the look --
  // Entry `index` (0 to 15) of the grey ramp: 0 black, 1 white, k = 2..15
  // 0x1111 x (16 - k). An index outside answers black.
  static void PlatinumGrey(SInt16 index, RGBColor* out);
  // `base` at the lightness of grey `index` (its hue and saturation kept);
  // 0 black and 1 white whatever the base.
  static void PlatinumShade(SInt16 index, const RGBColor& base, RGBColor* out);
  // An accent shade (0 to 13 from black through the palette's blues); on
  // the first call the palette is replaced from the theme once. An index
  // outside 0..13 answers palette entry 0 (never read beyond the palette).
  static void PlatinumAccent(SInt16 index, RGBColor* out);
  // The RGB value of a colour kind (its low 24 bits, each byte widened).
  static RGBColor PlatinumKindColor(SInt32 kind);

  // The program-wide accent palette (lightest to darkest) and whether it
  // was loaded from the theme (true once tried, also when nothing came).
  static RGBColor PlatinumAccentPalette[8];
  static bool PlatinumAccentPaletteLoaded;
  // Back to the default palette with the flag cleared, so the next accent
  // request reads the theme again (tests).
  static void ResetPlatinumAccentPalette();

 protected:
  // The theme look passes its own number.
  explicit VI_Handler_Platinum(SInt16 lookNumber) : VI_Handler(lookNumber) {}

  // A border of `style` on or around r: 1 and 7 plain, 2 dotted, 3 raised,
  // 4 sunken, 5 the three grey rings; others nothing. Pen and colours
  // restored.
  virtual void PlatinumFrameRect(const Rect& r, SInt16 style);
  // The four-ring border of rectangles of style 5 in the shades of a colour
  // kind (the greys for kinds -4 to -1).
  virtual void PlatinumTintedFrameRect(const Rect& r, SInt32 colourKind);
  // The rounded body of a pop-up menu or a combo box's button, and the arrow
  // part at its right end.
  void PlatinumPopupBody(const Rect& r, bool enabled, SInt16 state);
  void PlatinumPopupArrowPart(const Rect& r, bool enabled, SInt16 state);
};

}  // namespace forms
