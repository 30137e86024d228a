// The chart module's global record and the record of one chart area.
//
// ChartGlobals is the one record of the module's global state: one block,
// allocated cleared at start-up, locked for the module's life, whose handle
// the host keeps in the cell it passes to every entry call (the plug-in
// entry's data slot). gChartGlobals is the dereferenced block, refreshed
// from that cell at the start of every entry call; between start-up and
// shut-down nothing else owns it.
//
// ChartArea is one chart document shown in an area of a form, in a chart
// window of its own, or hidden for a language command. The open areas form
// a chain from areaList; every handle in the chain is a live area, new ones
// go at its end, and currentArea is 0 or a member. An area handle that comes
// from outside is used only after ChartSelectArea found it in the chain.
//
// Neither record is ever stored or sent: both hold host-order values and
// pointer-wide handles. The blocks inside them that are stored as they are
// (the document settings, the 'DPRF' and 'MSTL' images) keep their stored
// big-endian bytes and are read through the platform's accessors.
#pragma once

#include "chart/base/ChartGeometryTypes.h"
#include "platform/MacTypes.h"
#include "platform/draw/Palettes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextServices.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"

struct ChartArea;
using ChartAreaPtr = ChartArea*;
using ChartAreaHandle = ChartArea**;

inline constexpr int kChartToolCount = 7;
inline constexpr int kChartMenuCount = 25;

// Tools: 0 selection, 1 text, 2 line, 3 rectangle, 4 rounded rectangle,
// 5 oval, 6 polygon. Kinds: 0 selecting or typing, 1 a shape drawn from a
// prototype object, 2 a line or polygon (subtype 0 / 1).
struct ChartTool {
  UInt8 kind = 0;
  UInt8 flag = 0;
  SInt16 cursorId = 0;  // 'CURS' 14500 + tool
  UInt8 option = 0;     // 1 for the text tool
  UInt8 subtype = 0;
  Handle prototype = nullptr;  // the object a kind-1 tool copies (owned)
};

// What 'DPRF' 14500 holds, 20 bytes as stored: a flag word (its high byte's
// 0x10: the large placeholder only in a large enough area; 0x80: the
// alternative selection key), the window-title suffix as a length-prefixed
// string, further words.
inline constexpr Size kChartDrawPrefsSize = 20;
inline constexpr UInt16 kChartPrefLargePlaceholder = 0x1000;
inline constexpr UInt16 kChartPrefAlternateSelectKey = 0x8000;
// 'MSTL' 14500, 14 bytes as stored: the area menu bar height, the menu font
// and size, title spacing, baseline offset, a word, a face byte and a byte.
inline constexpr Size kChartMenuStyleSize = 14;

struct ChartGlobals {
  UInt8 eventSeen = 0;  // 1 at start-up and after every dispatched area event
  UInt8 colorQD = 0;
  UInt8 usePalette = 0;
  UInt8 useTempMemory = 0;
  UInt8 waitWithMouseRegion = 0;
  UInt8 reserved1 = 0;  // 1 at start-up
  Rect screenRect = {0, 0, 0, 0};
  SInt16 hostVersion = 0;         // host selector 56
  UInt8 hostStoresDocuments = 0;  // bit 26 of selector 56's flags
  UInt8 reserved2 = 0;            // cleared by the settings' load
  UInt8 commandsEnabled = 0;      // 1 once start-up finished
  UInt8 hostToolBarShown = 0;
  SInt16 dateOrder = 0;                       // 'itl0' byte 7; 0 without it
  SInt16 decimalPoint = 0;                    // 'itl0' byte 0; '.' without it
  SInt16 listChars[4] = {0, 0, 0, 0};         // 'CHR#' 14510 characters 4 to 7
  SInt16 char3 = 0;                           // character 3
  SInt16 markChar = 0;                        // character 1: the menus' check mark
  PaletteHandle palette = nullptr;            // owned; disposed at shut-down
  UInt8 drawPrefs[kChartDrawPrefsSize] = {};  // 'DPRF' 14500 as stored
  UInt8 menuStyle[kChartMenuStyleSize] = {};  // 'MSTL' 14500 as stored
  UInt8 defaultSaveThroughHost = 0;           // 'Tmpl' 14500 byte 0 (1 without it)
  UInt8 defaultOpenThroughHost = 0;           // byte 1
  ChartTool tools[kChartToolCount];
  MenuRef menus[kChartMenuCount] = {};  // 'MENU' 14501 to 14525
  UInt32 menuMasks[kChartMenuCount] = {};
  UInt8 menuFlags[kChartMenuCount] = {};  // menus 6, 10 and 18 start at 1
  SInt16 appFont = 0;
  Handle colorMenuDef = nullptr;  // owned
  SInt32 classicColors[7] = {};   // black, red, green, blue, cyan, magenta, yellow packed
  OSType pictureFileTypes[2] = {0, 0};
  ChartAreaHandle defaultArea = nullptr;  // the hidden default area, made on first use
  WindowRef callerWindow = nullptr;       // the window of the port current at entry
  SInt16 enabledScripts = 0;
  SInt16 displayDepth = 0;
  SInt16 displayColors = 0;
  GWorldPtr offscreenPort = nullptr;  // owned
  void* offscreenData = nullptr;
  SInt16 depth = 0;  // nesting depth of entry calls; 0 between calls
  ChartAreaHandle currentArea = nullptr;
  ChartAreaHandle lastDeactivatedArea = nullptr;
  ChartAreaHandle areaList = nullptr;  // the first open area
  // Per-process last errors (host 1104 on): an int32 count, then entries of
  // an int32 process and an int16 code. Owned.
  Handle lastErrors = nullptr;
  SInt16 lastError = 0;
  SInt32 scrapCount = 0;
  Handle clip[3] = {nullptr, nullptr, nullptr};  // the private clipboard (owned)
  Str31 errorMethod = {0};
  Str31 eventMethod = {0};
  SInt16 windowCount = 0;
  SInt16 cursorId = 0;
  // 0 none, 1 keyboard, 2 language command, 3 menu or popup with the mouse,
  // 4 double click on an object.
  SInt16 commandSource = 0;
  UInt8 doubleClick = 0;
  UInt8 tripleClick = 0;
  UInt32 lastClickTime = 0;
  SInt16 lastClickV = 0;
  SInt16 lastClickH = 0;
  SInt16 menuFont = 0;
  SInt16 menuSize = 0;
  SInt16 lineMenuRowHeight = 0;
  SInt16 colorMenuColors = 0;
  SInt16 pageValues[8] = {};
  TSMDocumentID tsmDocument = nullptr;
  // --- areaevents: the area layer (chart/area/ChartAreas.h) ---
  SInt32 nextAreaReference = 0;  // the last area reference handed out
  // --- end of areaevents ---
  // ---- areaview: the busy cursor (chart/editor/ChartPalette.h).
  SInt16 busyCount = 0;  // nesting of busy periods; the watch shows above 0
  // ---- end areaview
  // --- arrange: the store of published items (chart/base/ChartPublishedItems.h) ---
  Handle publishedItems = nullptr;  // owned; freed at shut-down
  SInt32 publishStamp = 0;          // the last stamp given
  // --- end arrange ---
};
using ChartGlobalsPtr = ChartGlobals*;
using ChartGlobalsHandle = ChartGlobals**;

// The globals of the running module, nil before start-up, after shut-down
// and between a start-up's failed allocation and the next.
extern ChartGlobals* gChartGlobals;

// Set by the chart document reader while it reads a document of the other
// byte order; the engine's type handlers swap their saved options then.
extern Boolean ChartDocumentSwapped;

// The area modes.
enum : SInt8 {
  kChartAreaEditing = 0,
  kChartAreaButton = 1,      // too small: drawn as a labelled button
  kChartAreaWindowMode = 2,  // edited in a window of its own
  kChartAreaPrinted = 3,     // printed with its form
  kChartAreaHidden = 4,      // made by a language command
};

struct ChartMenuState {
  SInt32 enabled = 0;  // the enabled mask as loaded
  SInt32 allowed = 0;  // the mask language commands allow (-1: all)
  SInt32 spare = 0;
};

struct ChartArea {
  ChartAreaHandle next = nullptr;
  UInt8 opened = 0;
  UInt8 ownWindow = 0;
  UInt8 active = 0;
  UInt8 wasActive = 0;
  UInt8 commandArea = 0;
  UInt8 enterWindowMode = 0;
  SInt8 mode = kChartAreaEditing;
  SInt8 savedMode = 0;
  UInt16 ownerProcess = 0;
  SInt16 table = 0;
  SInt16 field = -1;  // -1 before the search, 0 none
  WindowRef formWindow = nullptr;
  WindowRef editWindow = nullptr;
  SInt16 scrollBarWidth = 0;  // 16 for own windows and window mode, 13 otherwise
  ControlRef vScrollBar = nullptr;
  ControlRef hScrollBar = nullptr;
  Rect viewRect = {0, 0, 0, 0};
  WindowRef privateWindow = nullptr;  // gives a hidden area a port
  SInt32 printRemaining = -1;
  SInt32 printDone = 0;
  Str255 name = {0};
  Rect visibleBounds = {0, 0, 0, 0};
  Rect areaRect = {0, 0, 0, 0};
  Rect contentRect = {0, 0, 0, 0};
  UInt8 viewFlags[8] = {};  // [1]: the view is at 100%
  Rect toolRects[kChartToolCount] = {};
  Rect chartTypeButtonRect = {0, 0, 0, 0};
  struct {
    UInt8 kind = 0;
    UInt8 flag = 0;
    Handle record = nullptr;
    UInt8 rest[14] = {};
  } undo;
  Handle undoData[2] = {nullptr, nullptr};
  UInt8 hasZoomBox = 0;
  UInt8 commandMenuLimits = 0;
  UInt8 refreshPending = 0;
  UInt8 menusChanged = 0;
  SInt32 linkFlags = 0;
  ChartMenuState menuStates[kChartMenuCount + 1];
  UInt8 linksNeedRedraw = 0;
  struct {
    UInt8 active = 0;
    SInt32 h = 0;
    SInt32 v = 0;
  } pasteOffset;
  UInt8 privateWindowReleased = 0;
  // The document settings block as documents store it (big-endian).
  UInt8 settings[762] = {};
  SInt16 keyScript = 0;
  SInt16 eventCode = 0;
  SInt32 eventMask = 0;  // bit n-1: event code n calls the area event method
  Str31 menuMethod = {0};
  Handle textEdit = nullptr;   // the text block being edited
  Handle selection = nullptr;  // the selection group
  Handle links = nullptr;      // the linked-data chain
  Handle objects = nullptr;    // {int16 count; object handles}
  Handle zoomHistory = nullptr;
  SInt16 fileRef = 0;
  SInt16 volume = 0;
  Str255 docName = {0};
  UInt8 dirty = 0;
  UInt8 replaced = 0;
  UInt8 linksToRefresh = 0;
  UInt8 liveData = 0;  // 1: bound pictures show their picture, not a label (chart/editor)
  UInt8 drawingState[20] = {};
  UInt8 documentIOState[32] = {};
  UInt8 currentAttributes[22] = {};
  struct {
    SInt16 left = 0;
    SInt16 right = 0;
  } menuTitleRects[6];
  Handle savedMenuBar = nullptr;
  Handle hiddenWindows = nullptr;  // {int16 count; windows}
  SInt16 frontKind = 0;
  UInt8 editMenusOn = 0;
  UInt8 noCaret = 0;
  GrafPtr savedPort = nullptr;
  SInt16 menuTracking[kChartMenuCount + 1] = {};
  UInt8 helpTag[535] = {};
  UInt8 saveThroughHost = 0;
  UInt8 openThroughHost = 0;
  UInt8 hover[8] = {};
  UInt8 closeWindowOnUpdate = 0;
  UInt8 inCommand = 0;
  RgnHandle pendingInval = nullptr;
  // What the chart engine reads and writes of the area.
  UInt8 probeMode = 0;        // draw everything solid black while probing a point
  UInt8 probeThickLines = 0;  // widths below 3072 raised to 3072 while probing
  UInt8 recordingPicture = 0;
  SInt16 penOffsetH = 0;
  SInt16 penOffsetV = 0;
  UInt8 outputKind = 0;  // 3 while printing
  SInt16 saveFileRef = 0;
  Handle defaultSeriesFills = nullptr;
  // The mapping to pixels, the transform and the pen width
  // (chart/base/ChartCoordinates.h, ChartDrawingState.h).
  ChartAreaCoordinates coords;
  // What the drawing objects read and write of the area (chart/editor).
  SInt32 defaultUserValue = 0;  // a new object's userValue
  UInt32 redrawFlags = 0;       // bit 0: changed objects wait for a redraw; change bits
  SInt8 outlineDepth = 0;       // below 0 while feedback is drawn: black outlines only
  UInt8 handleStyle = 0;        // 3: arcs show their angle handles
  // --- areaevents: the area layer (chart/area/ChartAreas.h) ---
  SInt32 reference = 0;            // the 32-bit number the host and methods keep for the area
  Handle handedPicture = nullptr;  // the picture event 129 handed out, until 130 (owned)
  // --- end of areaevents ---
  // areastate: the editing state of chart/editor's ChartAreaState.h and
  // ChartAreaPreparation.h, and chart/area's picture-field save.
  SInt32 nextObjectId = 0;                 // the last id given; ids are never reused
  SInt32 lastClickX = SInt32(0x80000000);  // both 0x80000000: no click yet
  SInt32 lastClickY = SInt32(0x80000000);
  UInt8 penPatterns[33][8] = {};     // 'PAT#' 14501, index i at [i - 1] (fill patterns: settings)
  UInt8 drawingSuppressed = 0;       // 1: objects are not drawn while set
  SInt16 chartPart = 0;              // the selected part of chartPartObject
  Handle chartPartObject = nullptr;  // the chart object whose part is selected
  Handle printRecord = nullptr;      // classic 120-byte print record (owned)
  // end areastate
  // ---- areaview: the view, the undo record's parameters, the palette and
  // its tips (chart/editor/ChartView.h, ChartUndoEdits.h, ChartPalette.h).
  // The undo record is `undo`: kind, flag (the state: 1 done, 0 undone) and
  // record (the holder); a kind-8 snapshot is undoData[0].
  // The view origin and zoom are coords' docOrigin and zoom; the ruler
  // origin is coords' rulerOffsetX/Y (from the document's top-left corner);
  // the collected invalidations gather in pendingInval.
  ChartDocRect docBounds;  // the document's extent; top is the larger y
  SInt32 pageWidth = 0;    // the printable page, document units
  SInt32 pageHeight = 0;
  SInt16 pageMargins[4] = {};  // top, left, bottom, right in points
  UInt16 showFlags = 0;        // kChartShow... (chart/editor/ChartView.h)
  SInt32 rulerStep = 51200;    // document units between labelled ticks
  SInt32 rulerLabelStep = 50;  // added to the label at each step
  SInt16 rulerDivisions = 10;
  SInt16 mouseMarkH = -32768;     // pixel positions of the rulers' mouse marks;
  SInt16 mouseMarkV = -32768;     // -32768 when none is drawn
  Rect stripRect = {0, 0, 0, 0};  // the top strip of chart button and palette
  Rect cornerRect = {0, 0, 0, 0};
  Rect hRulerRect = {0, 0, 0, 0};
  Rect vRulerRect = {0, 0, 0, 0};
  UInt8 collectInvals = 0;  // 1: invalidations gather in pendingInval
  UInt8 modified = 0;       // the document changed since it was saved (dirty: needs saving)
  struct {
    SInt32 dh = 0;  // kind 4: the move, Fixed document units
    SInt32 dv = 0;
    ChartDocRect bounds;    // kind 6: the bounds before the resize
    SInt32 centerV = 0;     // kind 7: the object's centre,
    SInt32 centerH = 0;     // the point's index and the point before
    SInt16 pointIndex = 0;  // the change
    ChartDocPoint point;
    UInt8 flag = 0;  // kinds 3, 11, 12: the command's byte
  } undoParams;
  UInt8 toolEnabled[kChartToolCount] = {1, 1, 1, 1, 1, 1, 1};
  UInt8 buttonStates[kChartToolCount + 1] = {};  // 0 up, 2 pressed; [7] the chart button
  SInt16 currentTool = 0;
  Str255 tipText = {0};  // waiting to be shown; empty once shown
  Str255 tipText2 = {0};
  Rect tipRect = {0, 0, 0, 0};
  UInt32 tipTime = 0;  // ticks when the tip was set
  UInt8 cursorOverride = 0;
  // ---- end areaview
  // chartdoc: what the chart document reader and writer keep in the area
  // (chart/area/ChartDocument.h); the print record is areastate's
  // printRecord above.
  void* documentStream = nullptr;  // the stream of the read or write under way
  SInt32 documentVersion = 0;      // the version of the document last read
};

// Makes the area current when its handle is in the chain (its drawing
// origin and keyboard script set up) and answers true; otherwise no area is
// current and the answer is false.
bool ChartSelectArea(ChartAreaHandle area);
// Whether the handle is one of the chain's.
bool ChartAreaIsOpen(ChartAreaHandle area);
