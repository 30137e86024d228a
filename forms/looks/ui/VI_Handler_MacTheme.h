// VI_Handler_MacTheme: looks 5 and 6 (the default look), which draw through
// the theme calls of platform/ui/Appearance.h so that forms match the
// current theme. The manager makes two instances; both report look 5. The
// look derives from the Platinum look and keeps its rounded rectangles, look
// colours, grid cells, pressed frames, ovals, button grids, 3D frames and
// dials; the rest is drawn with theme calls.
//
// Theme drawing depends on the system version (Gestalt 'sysv', read at
// every drawing so a changed answer applies at once) at three thresholds:
// 10.0, 10.2 and 10.3. Every call that takes a pixel depth gets the depth of
// the device drawn on, and a colour device is one deeper than 7 bits.
//
// A theme call that fails draws nothing further for its element and leaves
// the port as it was found; nothing is logged (drawing loops call these
// many times a second).
//
// The drawing is spread over files by family: colours, buttons, menus,
// group boxes, best sizes and bevels in VI_Handler_MacTheme.cpp; area
// frames, rectangles, lines, tracks and scroll bars in
// VI_Handler_MacThemeFrames.cpp; the tab control in
// VI_Handler_MacThemeTabs.cpp.
#pragma once

#include "forms/looks/ui/VI_Handler_Platinum.h"
#include "platform/MacTypes.h"
#include "platform/ui/Appearance.h"

namespace forms {

// The system-version thresholds of the theme drawing.
enum : SInt32 {
  kMacThemeSystemX = 0x1000,
  kMacThemeSystem102 = 0x1020,
  kMacThemeSystem103 = 0x1030,
};

// What DrawThemeButton is asked for one element: its kind, draw information
// and which label procedure draws its title.
struct MacThemeButtonRequest {
  enum Label : UInt8 { kNoLabel = 0, kPushLabel = 1, kRadioCheckLabel = 2 };
  bool present = false;
  ThemeButtonKind kind = 0;
  ThemeButtonDrawInfo info = {0, 0, 0};
  Label label = kNoLabel;
};

class VI_Handler_MacTheme : public VI_Handler_Platinum {
 public:
  VI_Handler_MacTheme() : VI_Handler_Platinum(5) {}
  ~VI_Handler_MacTheme() override;

  // -- overrides, in slot order --
  // Makes the label, title and erase procedures; Close disposes them.
  void Open() override;
  void Close() override;
  // (T + 2, L + 2, B, R - 20), R - 17 below 20 pixels high.
  void GetComboTextRect(const VIObj& object, Rect* out) override;
  // Theme text colours and brushes by category and activity.
  void SetDrawingColors(VIObj& object) override;
  // Push buttons from 10.2 on, pop-ups and combo boxes always, radio
  // buttons, check boxes and boolean fields as the base.
  bool AcceptsFocus(const VIObj& object) override;
  // The object's best rectangle (push buttons, radio buttons, check boxes,
  // boolean fields, pop-ups); other categories unchanged.
  void CalcBestSize(VIObj& object) override;
  // The area a theme button covers, outset by 2; a tab control's outset by
  // 5; other elements their rectangle.
  void GetButtonBackgroundRect(const VIObj& object, Rect* out) override;
  // Bevel buttons light up under the mouse.
  bool HasRollover(const VIObj& object) override;
  bool NeedsOffscreenForPrinting(const VIObj& object) override;
  bool NeedsOffscreenForPicture(const VIObj& object) override;
  bool NeedsBackgroundSnapshot(const VIObj& object) override;
  // The window background brush over the rectangle.
  void DrawBackground(VIObj& object) override;
  // One theme button for push buttons, radio buttons, check boxes, boolean
  // fields and pop-ups (their operations forward here); a category without
  // a theme kind, or a button too narrow for its kind on 10.3, draws
  // nothing.
  void DrawPushButton(VIObj& object) override;
  void DrawRadioCheck(VIObj& object) override;
  // Frames by effective border style with theme list box and edit-text
  // frames, and focus rings.
  void DrawAreaFrame(VIObj& object) override;
  // Styles 3 and 4 in the theme's bevel pens (rect inset by 1), 5 the
  // double frame (rect inset by 4); others a frame in the current pen.
  void DrawRectangle(VIObj& object) override;
  // Thermometers as theme progress bars, rulers as theme sliders.
  void DrawTrack(VIObj& object) override;
  void DrawRuler(VIObj& object) override;
  void DrawButtonGrid(VIObj& object) override;
  void DrawComboBox(VIObj& object) override;
  void DrawPopupMenu(VIObj& object) override;
  // A theme primary group with a gap for its title.
  void DrawGroupBox(VIObj& object) override;
  void Draw3DFrame(VIObj& object) override;
  void DrawDial(VIObj& object) override;
  // Styles 1 to 5 in the theme's bevel pens.
  void DrawLine(VIObj& object) override;
  void DrawOval(VIObj& object) override;
  // Nothing for border style 0; else the splitter's line.
  void DrawSplitter(VIObj& object) override;
  // A theme scroll bar: its arrows and track.
  void DrawScrollBar(VIObj& object) override;
  // The theme's tab pane and tabs with their titles, and the scroll
  // buttons when the tabs do not fit.
  void DrawTabControl(VIObj& object) override;
  // True: the theme draws inactive windows differently.
  bool UsesWindowActivity(const VIObj& object) override;
  // Tabs on the side the justification names (0 top, 9 bottom, 11 left,
  // others right), centred from 10.0 on, titles hidden when only pictures
  // fit.
  void LayoutTabs(VIObj& object) override;
  void LayoutBevelButton(Rect* content, const VIObj& object, VI_BevelInfoBlock& bevel) override;
  void DrawBevelFrame(VIObj& object, const Rect& r, SInt16 state, bool available, SInt16 bevelKind,
                      SInt16 arrowKind) override;
  void DrawPopupArrow(VIObj& object, const Rect& r, SInt16 state, bool available,
                      SInt16 bevelKind) override;

  // -- what the drawings share --
  // The 'sysv' answer (0 without one).
  static SInt32 SystemVersion();
  // forceActive, else the drawing context's window activity.
  static bool IsActive(const VIObj& object);
  // The theme draw state of a description: unavailable (7, or 8 in an
  // inactive window) when disabled, inactive (0) when its window is,
  // pressed (2) for state 1, active (1) for states 0, 2 and 3; states above
  // 3 count as inactive.
  static ThemeDrawState DrawState(const VIObj& object);
  // The window background brush of the description's window class, active
  // or inactive.
  static ThemeBrush WindowBrush(const VIObj& object);
  // The depth of the device drawn on (32 without a drawing context).
  static SInt16 Depth(const VIObj& object);
  static bool IsColorDevice(const VIObj& object) { return Depth(object) > 7; }
  // The theme button an element is drawn as; present is false for
  // categories without one.
  static MacThemeButtonRequest ButtonRequest(const VIObj& object);

 private:
  ThemeButtonDrawUPP pushLabelProc_ = nullptr;
  ThemeButtonDrawUPP radioCheckLabelProc_ = nullptr;
  ThemeButtonDrawUPP iconLabelProc_ = nullptr;
  ThemeTabTitleDrawUPP tabTitleProc_ = nullptr;
  ThemeEraseUPP eraseProc_ = nullptr;

  // The tab title procedure: one title (and picture) per tab.
  static void DrawTabTitle(const Rect* bounds, ThemeTabStyle style, ThemeTabDirection direction,
                           SInt16 depth, Boolean isColorDev, URefCon userData);
  // The theme edit-text frame of an area (drawn through the offscreen while
  // a picture records, as a Platinum 3D frame while printing).
  void EditTextFrame(VIObj& object, const Rect& r, ThemeDrawState state);
};

}  // namespace forms
