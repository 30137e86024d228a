// VIObj: the drawing description of one interface object, what a look
// handler draws and tracks: its element category (which drawing operation),
// its interface type, rectangle in the current port's coordinates, colours,
// font, title, value and state. Callers fill one on the stack, from a
// run-time form object or field by field, and hand it to a handler
// (forms/looks/ui/VI_Handler.h) through Draw or Track.
//
// VIStruct is the element data that every reset zeroes; VIObj_DrawingContext
// is the port state a handler's drawing sequence saves at its start and puts
// back at its end, so a drawing leaves the port as it found it.
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

namespace forms {

class VFormContext;
class VFormObject;
class VI_Handler;
struct IndicatorParamBlock;

// The element categories, one drawing operation of VI_Handler each.
enum VILookCategory : SInt16 {
  kLookBackground = 0,
  kLookLine = 1,
  kLookRectangle = 2,
  kLookGroupBox = 3,
  kLookPushButton = 4,
  kLookRadioButton = 5,
  kLookCheckBox = 6,
  kLookBooleanField = 7,
  kLookArea = 8,
  kLookOval = 9,
  kLookRoundRect = 10,
  kLookThermometer = 11,
  kLookRuler = 12,
  kLookDial = 13,
  kLookPopupMenu = 14,
  kLookBevelButton = 15,
  kLookButtonGrid = 16,
  kLookSplitter = 17,
  kLookTabControl = 18,
  kLookComboBox = 19,
  kLookScrollBar = 20,
  kLookCategoryCount = 21,
};

// Description states.
enum : SInt32 {
  kVIStateNormal = 0,
  kVIStatePressed = 1,
  kVIStateOutside = 2,  // tracked with the mouse outside
  kVIStateSelected = 3,
  kVIStateArrowPressed = 4,
};

// Bits of VIStruct::flags and flags2.
enum : UInt8 {
  kVIThreeState = 0x01,
  kVIDraggable = 0x02,
  kVIDefaultButton = 0x04,
  kVIEnterable = 0x08,  // thermometers, rulers, dials: realValue holds the value
  kVIHasFocus = 0x10,
  kVIAvailable = 0x40,
  kVICallerOption = 0x80,    // flags2: a long click arms at once
  kVIContextClick = 0x40,    // flags2
  kVIClearedByFills = 0x20,  // flags2
};

// What the description's fill needs of the layers above it (the choice
// items of variables), installed by app/AppearanceServices.cpp. An empty
// member leaves a pop-up menu or combo box without its current item text:
// the look then draws its frame with an empty title.
struct VIObjFillHooks {
  // The current item text of a pop-up menu, drop-down list or combo box
  // variable (display kinds 21, 24, 25 and 26) into out, at most 255
  // characters; false when it has none.
  bool (*currentItemText)(VFormObject* object, SInt8 type, Str255 out) = nullptr;
};
VIObjFillHooks& DescriptionFillHooks();

// The element data of a description. ClearElementData zeroes it all but the captured
// background, which only VIObj disposes.
class VIStruct : public VObject {
 public:
  ~VIStruct() override;
  void ClearElementData();

  SInt16 notDrawn = 0;
  SInt16 category = 0;
  SInt16 borderStyle = 0;
  Rect rect = {0, 0, 0, 0};
  UInt8 flags = 0;
  UInt8 flags2 = 0;
  ConstStringPtr title = nullptr;  // not owned
  SInt16 justification = 0;
  SInt32 value = 0;
  SInt8 type = 0;
  UInt8 lineRising = 0;
  SInt32 result = 0;
  SInt32 foreColour = 0;
  SInt32 backColour = 0;
  void* items = nullptr;  // tab description, group box title handle or item list
  GWorldPtr backgroundWorld = nullptr;
  Rect backgroundRect = {0, 0, 0, 0};
  double realValue = 0;
  // Thermometers, rulers and dials drawn from numbers outside their title
  // (forms/looks/ui/VI_ThermoRulerInfo.h); not owned. A pointer of its own
  // rather than one kept in result's 32 bits.
  const IndicatorParamBlock* indicator = nullptr;
};

// The port state a handler saves while it draws a description, and the
// offscreen it may draw through.
class VIObj_DrawingContext : public VObject {
 public:
  ~VIObj_DrawingContext() override;

  // Makes `world` current (or keeps the current port when null), remembers
  // its depth, whether it prints or records a picture, and the window
  // activity (0: the window's own, 1 active, 2 inactive), then saves the
  // port's pen, text mode, colours, font, size, face, clip and origin.
  void Begin(GWorldPtr world, int activity, void* window);
  // Disposes the offscreen, puts the saved state back (the colours only
  // when asked) and the saved port current, then clears the context.
  void End(bool restoreColors);
  // Draws through a new offscreen world of `r` at the saved depth, filled
  // with `background`'s pixels (its whole bounds) or else the target's pixels
  // of r. An error (drawing then goes to the target directly) is answered.
  OSErr BeginOffscreen(const Rect& r, GWorldPtr background);
  // Copies the offscreen back to r in the target and disposes it.
  void EndOffscreen();

  bool IsBegun() const { return begun != 0; }
  bool HasOffscreen() const { return offscreen != nullptr; }

  SInt32 begun = 0;
  UInt8 recordingPicture = 0;
  UInt8 printing = 0;
  CGrafPtr world = nullptr;
  GDHandle device = nullptr;
  SInt32 depth = 0;
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  UInt8 active = 1;
  void* window = nullptr;  // the window drawn in, or null
  Rect offscreenRect = {0, 0, 0, 0};
  GWorldPtr offscreen = nullptr;
  UInt8 intoCurrentPort = 0;

 private:
  void SaveState();
  void RestoreState(bool restoreColors);

  PenState savedPen = {};
  SInt16 savedTextMode = 0;
  RGBColor savedFore = {0, 0, 0};
  RGBColor savedBack = {0xFFFF, 0xFFFF, 0xFFFF};
  SInt16 savedFont = 0;
  SInt16 savedSize = 0;
  Style savedFace = 0;
  RgnHandle savedClip = nullptr;
  Rect savedBounds = {0, 0, 0, 0};
  RGBColor offscreenFore = {0, 0, 0};
  RGBColor offscreenBack = {0xFFFF, 0xFFFF, 0xFFFF};
};

class VIObj : public VIStruct {
 public:
  VIObj();
  // A description of `category` over `bounds`, as callers that fill field by
  // field start one.
  VIObj(SInt16 category, const Rect& bounds);
  // Filled from the run-time object (null: the empty description).
  explicit VIObj(VFormObject* object);
  // Deletes the tab description it owns and disposes the captured
  // background.
  ~VIObj() override;
  VIObj(const VIObj&) = delete;
  VIObj& operator=(const VIObj&) = delete;

  // Clears the element data and the run-time links; type -1, category 0.
  void Reset();
  // Fills the description from a run-time form object (null: Reset).
  void SetFromFormObject(VFormObject* object);
  // Fills from an object record alone, leaving the run-time fields at their
  // defaults when the record has no live run-time object.
  void SetFromRecordRef(Handle record);

  // The category of an interface type: 2 and 28 push buttons, 3 radio, 4
  // check box, 12 thermometer, 13 ruler, 14 dial, 16 tab control, 18 to 20
  // bevels, 22 button grid, 24 and 26 pop-up menus, 25 combo box, 29
  // splitter; an area (8) for every other type (0, 1 and 21 included).
  static SInt16 CategoryOfDisplayKind(SInt16 type);
  // Stores the type and, when asked, its category.
  void SetKind(SInt8 newType, bool setCategory = true);
  // rect and its width and height.
  void SetRect(const Rect& r);

  // ownHandler, else `given`, else the appearance manager's current handler
  // (null only without a manager).
  VI_Handler* GetHandler(VI_Handler* given) const;
  // Draws through the handler's drawing sequence (no background, no forced
  // offscreen); nothing without a handler.
  void Draw(int activity, VI_Handler* handler);
  // Tracks a click from `where` (current port's coordinates); true when it
  // was accepted. False without a handler.
  bool Track(Point where, VI_Handler* handler);
  // Leaves the look's colours of the description set in the port.
  void SetColors(int activity, VI_Handler* handler);
  void GetDrawingColors(RGBColor* fore, RGBColor* back, VI_Handler* handler);
  // Prepares drawingContext (activity resolved from forceActive and the
  // form object's window).
  void BeginDrawing(GWorldPtr world, int activity);

  // Captures what lies behind the object (`r` without a form object,
  // where the handler's background is painted into the current port).
  void CaptureBackground(const Rect& r);
  void DisposeBackground();
  // Makes the captured background the current world; false without one.
  bool UseBackgroundPort();

  // The two labels of a boolean field: the title split at its first ";"
  // (label 1 before, at most 63 characters of the title read), or 'STR#'
  // 145 items 1 and 2 for an empty title. False when the title has no ";":
  // the field shows one check box titled with the whole text (label 1).
  bool SplitBooleanLabels(StringPtr label2, StringPtr label1) const;
  // The columns and rows of a button grid from its title ("3;4"), cut at the
  // language's list separator; a missing number is 0.
  void GetGridSize(double* columns, double* rows) const;

  SInt32 state = 0;
  SInt16 width = 0;
  SInt16 height = 0;
  VIObj_DrawingContext drawingContext;
  UInt8 ownsItems = 0;
  UInt8 forceActive = 0;
  Str255 textBuffer = {0};
  UInt8 altBackground = 0;
  UInt8 useFont = 0;
  SInt16 font = 0;
  SInt16 size = 0;
  SInt16 face = 0;
  SInt16 clickResult = 0;
  SInt16 trackResult = 0;
  UInt8 pictureFlag = 0;
  VFormObject* formObject = nullptr;
  VFormContext* owner = nullptr;
  VI_Handler* ownHandler = nullptr;

 private:
  // The tab description it owns (ownsItems) and the captured background.
  void ReleaseOwned();
};

}  // namespace forms

namespace forms {

class VI_BevelInfoBlock;
// The bevel description of a bevel button for one call: the one embedded in
// its run-time object (not owned), else one made from the description's own
// text (its title, the parameter string) and owned by the holder.
class VI_BevelInfoBlockRef {
 public:
  explicit VI_BevelInfoBlockRef(const VIObj& object);
  ~VI_BevelInfoBlockRef();
  VI_BevelInfoBlockRef(const VI_BevelInfoBlockRef&) = delete;
  VI_BevelInfoBlockRef& operator=(const VI_BevelInfoBlockRef&) = delete;
  // Null for a run-time object that is no bevel button, or when memory is short.
  VI_BevelInfoBlock* get() const { return block_; }

 private:
  VI_BevelInfoBlock* block_ = nullptr;
  bool owned_ = false;
};
// The bevel kinds drawn over a captured background (1966 and 1967).
bool VI_BevelWantsBackground(const VI_BevelInfoBlock& bevel);

}  // namespace forms
