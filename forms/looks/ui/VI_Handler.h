// VI_Handler: the base of the look handlers, one per interface look, which
// draw and track drawing descriptions (forms/looks/ui/VIObj.h).
//
// The base fixes the shared sequences every look goes through: DrawObject
// (port state saved, font, colours, the element by its category, state put
// back; through an offscreen when the look or the caller asks) and
// TrackObject (the click loop over a tracker, forms/looks/ui/VI_Tracker.h),
// the resolution of colour kinds into colours, and a default for every
// operation: the elements the base cannot stand in for are shown by
// inverting their rectangle, so a look that does not draw a kind yet still
// shows where it is. The looks override what they draw differently.
//
// Colour kinds (the descriptions' foreColour and backColour): 0 and above
// 0x00RRGGBB; -1 and -2 the look's default foreground and background; -7 to
// -15 the framework theme colours; -50 to -52 the highlight blended with the
// dialog background; any other negative value its low 24 bits.
#pragma once

#include "forms/looks/ui/VIObj.h"
#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

class VLookHandler;

namespace forms {

class VI_BevelInfoBlock;
class VI_ThermoRulerInfo;
class VI_Tracker;

class VI_Handler : public VObject {
 public:
  // Stores the look number, then OpenLook.
  explicit VI_Handler(SInt16 lookNumber);
  // CloseLook.
  ~VI_Handler() override;
  VI_Handler(const VI_Handler&) = delete;
  VI_Handler& operator=(const VI_Handler&) = delete;

  // The handler's own look number (1 to 5 or 7).
  SInt16 GetLookNumber() const { return lookNumber; }

  // -- virtual operations, in slot order --
  // The look prepares and releases its resources; nothing in the base.
  virtual void Open();
  virtual void Close();
  // notDrawn := 0 and items := one of the shared sample item lists.
  virtual void SetDefaultItems(VIObj& object);
  // The drawing operation of the description's category; a category
  // outside 0..20 draws nothing.
  virtual void DrawElement(VIObj& object);
  virtual SInt16 GetHalfHeight(const VIObj& object);
  // A combo box's text area: rect inset by 2, the right edge 16 further left.
  virtual void GetComboTextRect(const VIObj& object, Rect* out);
  // GetDrawingColors, then the port's foreground and background.
  virtual void SetDrawingColors(VIObj& object);
  virtual void GetDrawingColors(const VIObj& object, RGBColor* fore, RGBColor* back);
  // True for categories 4 to 7.
  virtual bool AcceptsFocus(const VIObj& object);
  virtual void CalcBestSize(VIObj& object);
  virtual void GetButtonBackgroundRect(const VIObj& object, Rect* out);
  virtual bool HasRollover(const VIObj& object);
  virtual bool NeedsOffscreenForPrinting(const VIObj& object);
  virtual bool NeedsOffscreenForPicture(const VIObj& object);
  // Bevel buttons (types 18 to 20) whose bevel kind draws over a background
  // picture; false otherwise.
  virtual bool NeedsBackgroundSnapshot(const VIObj& object);
  virtual void GetObjectRect(const VIObj& object, Rect* out);

  virtual void DrawBackground(VIObj& object);
  virtual void DrawPushButton(VIObj& object);
  virtual void DrawRadioCheck(VIObj& object);
  virtual void DrawAreaFrame(VIObj& object);
  virtual void DrawRectangle(VIObj& object);
  virtual void DrawRoundRect(VIObj& object);
  virtual void DrawTrack(VIObj& object);
  virtual void DrawRuler(VIObj& object);
  virtual void DrawTabControl(VIObj& object);
  virtual void DrawButtonGrid(VIObj& object);
  virtual void DrawComboBox(VIObj& object);
  virtual void DrawPopupMenu(VIObj& object);
  virtual void DrawGroupBox(VIObj& object);
  virtual void Draw3DFrame(VIObj& object);
  virtual void DrawDial(VIObj& object);
  virtual void DrawLine(VIObj& object);
  virtual void DrawBooleanField(VIObj& object);
  virtual void DrawOval(VIObj& object);
  virtual void DrawSplitter(VIObj& object);
  virtual void DrawScrollBar(VIObj& object);
  virtual void DrawBevelButton(VIObj& object);
  virtual bool UsesWindowActivity(const VIObj& object);
  // The tab hit by a press, selected: result := its number (from 0), -1
  // for none (an arrow, a disabled or the selected tab, or beside them).
  virtual void TrackTabClick(VIObj& object, Point where);
  // Where the tab description's tabs, band, pane and arrows go.
  virtual void LayoutTabs(VIObj& object);

  // The look's own colour of a kind; false in the base (every look answers
  // its own).
  virtual bool GetLookColor(SInt32 kind, RGBColor* out);
  // The framework look handler of look 3.
  virtual VLookHandler* GetFrameworkLookHandler();
  // Cell `cell` (from 1, row by row) of a columns x rows grid over `grid`,
  // the spare pixels going to the later cells; false, *out untouched, for a
  // cell outside the grid.
  virtual bool GetGridCellRect(const Rect& grid, SInt16 cell, SInt16 columns, SInt16 rows,
                               Rect* out);
  // The cell under a point (one on a boundary counts for the cell before
  // it); `none` outside the grid.
  virtual SInt16 FindGridCell(const Rect& grid, SInt16 columns, SInt16 rows, SInt16 none,
                              Point where);
  // The pressed or released edge of one cell over the grid's picture.
  virtual void DrawGridCell(const Rect& grid, SInt16 cell, SInt16 columns, SInt16 rows,
                            bool pressed);
  // The tick marks and value labels of a thermometer, ruler or dial scale
  // along info's bar: one graduation per step from the minimum end, marks 4
  // pixels long on the leading or trailing side, each starting at
  // markOffset from the bar's top or left edge unless it is -1; labels only
  // without noLabels; centreOnThumb shifts every graduation by half the
  // thumb. Leaves the port's pen, text mode and colours as it set them (the
  // calling look restores them).
  void DrawScaleMarks(VIObj& object, const VI_ThermoRulerInfo& info, SInt16 markOffset,
                      bool noLabels, bool centreOnThumb);
  // Shifts the pixels inside rect inset by 1 one up and one left.
  virtual void DrawFramePressed(VIObj& object);
  // The click tracker of the description's category; null when the object
  // does not react to clicks through its handler. The caller deletes it.
  virtual VI_Tracker* NewTracker(VIObj& object);
  virtual SInt16 GetBorderStyle(const VIObj& object);
  // The title text in r, clipped to it: justification 9 right, 11 centred,
  // anything else left. Nothing for an empty text.
  void DrawObjectText(VIObj& object, const UInt8* text, SInt16 length, const Rect& r,
                      SInt16 justification, SInt16 style, bool flag);
  // Bevel layout: the arrow part (bevel kinds 7 and 1969 with a menu), the
  // bounds and the content rectangle answered.
  virtual void LayoutBevelButton(Rect* content, const VIObj& object, VI_BevelInfoBlock& bevel);
  // The bevel's frame: only kind 7 in the base.
  virtual void DrawBevelFrame(VIObj& object, const Rect& r, SInt16 state, bool available,
                              SInt16 bevelKind, SInt16 arrowKind);
  // The pop-up arrow of a menu or bevel; nothing in the base.
  virtual void DrawPopupArrow(VIObj& object, const Rect& r, SInt16 state, bool available,
                              SInt16 bevelKind);
  // False: the caller then uses colour kind -15.
  virtual bool SetBevelTextColor(VIObj& object, const Rect& r, SInt16 state, bool available,
                                 SInt16 bevelKind, SInt16 arrowKind);

  // -- shared sequences --
  // Clears the text editor and calls Open. CloseLook calls Close.
  void OpenLook();
  void CloseLook();
  // The drawing sequence: the port state saved, the description's font,
  // background, colours and element, the state put back. Through an
  // offscreen of the background rectangle when forced, when the port records
  // a picture and the look asks for it, or when printing and the look asks;
  // an offscreen that cannot be made draws into the port.
  void DrawObject(VIObj& object, int activity, bool paintBackground, bool forceOffscreen);
  // The look's colours of the description left set in the port.
  void SetObjectColors(VIObj& object, int activity);
  // The click loop from a press at `start`: the tracker follows the mouse
  // while the button stays down (no wait when it is already up, as in the
  // daemon, where the click ends at once at the start point). True when the
  // click was accepted (trackResult and clickResult both set).
  bool TrackObject(VIObj& object, Point start);
  // A colour kind resolved: -2 is white while printing; the look's own
  // colour; the highlight blends; the framework theme colours; -6..-1 that
  // the look does not answer leave *out untouched; otherwise the low 24 bits.
  void GetSystemColor(SInt32 kind, RGBColor* out);
  // The captured background copied into the target rectangle.
  void PaintBackgroundCapture(VIObj& object);

 protected:
  // The base drawing of every category the base stands in for.
  static void InvertElement(const VIObj& object);

 private:
  SInt16 lookNumber = 0;
};

// out := a blended with b at weight w of 255, channel by channel over the
// low bytes; with keepOnWhite and b white, a unchanged.
void VI_BlendColors(RGBColor* out, const RGBColor& a, const RGBColor& b, int weight,
                    bool keepOnWhite);
// The foreground becomes the mean of the current foreground and background.
void VI_ForeColorBetween();
// The look colours of two colour kinds applied to the current port (the
// handler's, or the current one's when null).
void VI_ApplyColors(SInt32 foreKind, SInt32 backKind, VI_Handler* handler, bool forceActive);
// The same for an object of interface type `type` drawn by `handler`.
void VI_ApplyKindColors(SInt32 foreKind, SInt32 backKind, SInt8 type, VI_Handler* handler,
                        bool forceActive);
class VI_TabInfoBlock;
// The tab description of a tab control (its items); null for another element.
VI_TabInfoBlock* VI_TabsOf(const VIObj& object);
// Where a laid-out tab control's tabs may draw, within the current clip:
// the band (and the selected tab when shown), cut short before the scroll
// arrows by a zigzag edge. The caller disposes it; null without tabs or
// memory.
RgnHandle VI_TabsClipRegion(const VIObj& object);
// Directions of the small arrows.
enum : SInt16 { kVIArrowUp = 0, kVIArrowDown = 1, kVIArrowRight = 2, kVIArrowLeft = 3 };
// A downward triangle of rows width, width - 2, ... centred in r (or, with
// corner, the lower right half of r filled).
void VI_DrawTriangle(const Rect& r, SInt16 width, bool corner);
// A 7-pixel arrow centred in r, in the current colour.
void VI_DrawSmallArrow(const Rect& r, SInt16 direction);
// A small button with an arrow (engraved when not available).
void VI_DrawArrowButton(const Rect& r, SInt16 direction, bool available);
// A type-26 pop-up titled exactly "!" shows nothing (painted light grey
// when forced active).
bool VI_IsHiddenPopup(const VIObj& object);
// A handle of an int16 count and the 'STR#' 803 items of a zero-ended list
// of item numbers, as length-prefixed strings; null when it cannot be made.
Handle VI_BuildItemList(const SInt16* itemNumbers);
// The shared sample list of a category (built once; null for categories
// that keep their items).
Handle VI_SampleItemList(SInt16 category);
// A colour of a framework look handler: false (out untouched) without the
// handler or when it does not answer the index.
bool VI_FrameworkColor(VLookHandler* look, SInt32 index, RGBColor* out);
// The same made the port's background or foreground; one not answered
// leaves the port's.
void VI_UseFrameworkColor(VLookHandler* look, SInt32 index, bool background);
// The border a description shows: its own style, or for style 6 (the
// system's) `fieldStyle` on the field-like interface types (-1, 0, 1, 6,
// 18, 22, 23) and -1 (no frame) on the others.
SInt16 VI_SystemBorderStyle(const VIObj& object, SInt16 fieldStyle);
// The blue the classic and black outline looks fill a value with (a
// thermometer's blocks, a dial) in their default foreground.
inline constexpr RGBColor kVIValueFillColor = {0x0000, 0x0000, 0x8080};
// A pressed 3D frame (its value not 0) moves what it holds one pixel right
// and down, where the port drawn into (the offscreen when there is one)
// shows its rectangle; the frame's own edges are the look's.
void VI_ShiftPressedFrameInside(const VIObj& object);
// rect becomes the line a splitter draws across its longer side: 1 pixel
// thick for border styles 0 and 1, 0 for the others.
void VI_SplitterLineRect(VIObj& object);

}  // namespace forms
