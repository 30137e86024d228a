// Area events: the handling of one event of a chart area (entry selector 1)
// — making and closing areas, moves and resizes, printing with the form,
// activation, keys, updates, idle time and the cursor, the answers written
// back into the event, and the area event method.
//
// The host's event reaches ChartAreaEvent with the area's rectangle, name
// and reference cell. The module writes its answers into the event's
// `message` (and for some codes its other fields): 101 keys wanted, 102
// drawn in design mode, 112 key not used, 122 closing refused, 301 the
// event's code is one the area's eventMask selects, 0 acknowledged.
#pragma once

#include "chart/base/ChartGlobals.h"
#include "platform/Events.h"
#include "platform/MacTypes.h"

// What the host gives for one event: the event (answers come back in it),
// the area's rectangle in its window, the area's name (length-prefixed; nil
// reads as empty) and the host's 32-bit cell holding the area's reference
// (chart/area/ChartAreas.h), 0 before the init event.
struct ChartAreaEventParams {
  EventRecord* event = nullptr;
  Rect* rect = nullptr;
  ConstStringPtr nameRef = nullptr;
  SInt32* areaRef = nullptr;
};

// The event codes (the `what` field).
enum : UInt16 {
  kChartAreaIdle = 0,
  kChartAreaMouseDown = 1,
  kChartAreaKeyDown = 3,
  kChartAreaAutoKey = 5,
  kChartAreaUpdate = 6,
  kChartAreaInit = 16,
  kChartAreaClose = 17,
  kChartAreaSetCursor = 18,
  kChartAreaWantsKeys = 20,
  kChartAreaSelect = 21,
  kChartAreaDeselect = 22,
  kChartAreaDesignDraw = 26,
  kChartAreaPrintBegin = 27,
  kChartAreaPrintHeight = 28,
  kChartAreaPrintBand = 29,
  kChartAreaEditUndo = 30,
  kChartAreaEditSelectAll = 35,
  kChartAreaHostEditMenu = 43,
  kChartAreaMinimumSize = 50,
  kChartAreaDataChanged = 70,
  kChartAreaProcessSwitch = 71,
  kChartAreaPendingInval = 72,
  kChartAreaPictureSupport = 128,
  kChartAreaPicture = 129,
  kChartAreaPictureDone = 130,
  kChartAreaHelpTag = 131,
};

// The answers.
enum : UInt32 {
  kChartAnswerTakesKeys = 101,
  kChartAnswerDesignDrawn = 102,
  kChartAnswerKeyNotUsed = 112,
  kChartAnswerCloseRefused = 122,
  kChartAnswerEventMethod = 301,
};

// The event method codes kept in eventCode (bit n-1 of eventMask selects n).
enum : SInt16 {
  kChartEventInit = 1,
  kChartEventClose = 2,
  kChartEventActivate = 3,
  kChartEventDeactivate = 4,
};

// Codes 129 and 130 name, in their message, a host record (an id of
// framework/system/ExternalAreaEvents.h's registry: a message cannot hold
// an address) laid out as below, the web server's record of an area's
// picture. At 129 the area records a picture of all its objects at 100 %
// and leaves its bytes (locked, the area's until 130 or its next 129),
// their length and reply kind 3 (the drawing layer's own picture) there,
// the frame moved to (0, 0); 130 disposes that picture when the record
// still names it. A message naming no such record does nothing.
struct ChartAreaPictureAnswer {
  SInt16 code;
  SInt16 replyKind;
  const void* bytes;
  SInt32 length;
  SInt16 value1;
  SInt16 value2;
};
inline constexpr SInt16 kChartAreaPictureKind = 3;

// The whole handling of one event. Nil parameters, or nil members, do
// nothing. An event for a reference that no open area has does nothing
// (the clip region is what it was).
void ChartAreaEvent(ChartAreaEventParams* params);

// The entry table's member for selector 1: `object` is what the forms' area
// gate and the external windows pass to a plug-in area routine, an array of
// {HostAreaEvent*, HostAreaState*, SInt16* call mode, name or nil}; the
// rectangle is the state's port rectangle and the reference cell the
// state's areaReference. Nil does nothing.
void ChartAreaEventEntry(void* object);

// Common steps around the mode-dependent handling: first-event title, keys
// wanted, update preparation, the scrap check, window mode, link refresh,
// menus.
void ChartAreaDispatchEvent(ChartAreaHandle area, EventRecord* event);
// Mode 0.
void ChartAreaEditEvent(ChartAreaHandle area, EventRecord* event);
// Modes 1 and 2: the area drawn as a round button.
void ChartAreaButtonEvent(ChartAreaHandle area, EventRecord* event);

// Whether the area may be edited: the settings' editing switch is on and it
// has no private window.
bool ChartAreaIsEditable(ChartAreaHandle area);

// A key of an editing area: `message` the character in its low byte and
// the key code in the next; `modifiers` the Toolbox bits. True when the key
// was used.
bool ChartAreaKeyDown(ChartAreaHandle area, UInt32 message, UInt16 modifiers);

// Activation on or off: the selection shown or hidden, the scroll bars
// hilited, the grow box of an area of its own window.
void ChartAreaSetActive(ChartAreaHandle area, Boolean on);
// Idle work of an active area: help tags, the caret, ruler marks, hover.
void ChartAreaIdle(ChartAreaHandle area);
// The cursor for the mouse: the arrow outside the content, else the
// current tool's.
void ChartAdjustCursor(ChartAreaHandle area);
// A change of the screen's depth or colours: the offscreen port and the
// pictures rebuilt, the colour menus.
void ChartCheckDisplayChange(ChartAreaHandle area);
// The update of an editing area: palette strip, document, scroll bars,
// grow box, zoom boxes, frame.
void ChartDrawArea(ChartAreaHandle area);

// When eventCode is n (1 to 32), bit n-1 of eventMask is set and the
// module's eventMethod names a method: the method is called with the
// area's reference, 2^(n-1), the table and the field. True when the bit was
// set, whether or not a method ran.
bool ChartRunAreaCallback(ChartAreaHandle area);
