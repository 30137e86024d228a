// Chart areas: making, chaining, titling and unmaking the ChartArea records
// of chart/base/ChartGlobals.h, the hidden default area, and the three
// picture queries of the entry point (selectors -4, -5 and -6).
//
// An area is a handle made cleared and locked; its ChartArea is constructed
// in place and destroyed in place before the block goes (as shut-down's
// ChartCloseAllAreas does). The chain starts at areaList; new areas go at
// its end.
//
// Area references. The host keeps an area in a 32-bit cell (a form's area
// state, a method's longint), and a handle is pointer-wide: what crosses is
// the area's reference, a number the module hands out (never 0, never
// reused while the module runs). A reference from outside is only ever
// turned back into an area by looking it up in the chain, so a stale or
// made-up number names no area and nothing is dereferenced on trust.
#pragma once

#include "chart/base/ChartGlobals.h"
#include "platform/Events.h"
#include "platform/MacTypes.h"
#include "platform/draw/Pictures.h"

// Fields of the area layer, kept at the end of ChartArea
// (chart/base/ChartGlobals.h, the block marked "areaevents"): `reference`
// (the area's 32-bit reference) and ChartGlobals' `nextAreaReference`.

// The reference of an area of the chain; 0 for nil or an area not in it.
SInt32 ChartAreaReference(ChartAreaHandle area);
// The area of the chain with that reference; nil for 0 or any number no
// open area has.
ChartAreaHandle ChartAreaFromReference(SInt32 reference);

// Whether the 'DPRF' flag asks for the button of an area of that rectangle
// (narrower or lower than chart/area/ChartAreaWindow.h's minimum size).
bool ChartAreaWantsButton(const Rect& rect);

// The mode a host area starts in: 3 for modifiers 0 (printed with its
// form), else 0 for an area of its own window, else 1 when ChartAreaWantsButton,
// else 0.
SInt8 ChartInitialAreaMode(bool ownWindow, UInt16 modifiers, const Rect& rect);

// Makes the area of an init event: `name` the host's variable name (nil or
// empty: none), `rect` the area's rectangle in its window, `event` the init
// event (its `when` -1: the area fills a window of its own; else its low 16
// bits are the table), `areaRef` the host's cell. No area is made for an
// empty name outside a window of its own, nor without memory: the cell then
// stays 0 and the answer is nil. Otherwise the new area is chained, current,
// set up (view, palette, first document, menus, cursor) and its reference
// is in the cell.
ChartAreaHandle ChartNewArea(ConstStr255Param name, const Rect& rect, const EventRecord& event,
                             SInt32* areaRef);

// Command 10's constructor: a hidden area (mode 4, commandArea set) with a
// private window for its port, chained and current. noErr and the area in
// *out; a memory error, or 60 when the private window cannot be made (the
// block is disposed then), with *out nil.
[[nodiscard]] OSErr ChartNewHiddenArea(ChartAreaHandle* out);

// Puts an area at the end of the chain, its `next` cleared.
void ChartAppendArea(ChartAreaHandle area);
// Ends the current area's editing, disposes its private window, clears the
// drawing origin and takes it out of the chain; no area is current then.
// The block itself stays (the caller disposes it with ChartDisposeAreaBlock).
void ChartUnlinkCurrentArea();
// What the area layer owns in an area: the document's objects, links and
// defaults (DisposeDocumentData), both scroll bars and a picture handed out
// by event 129. The module's shut-down calls it for each area still open
// (ChartSelectors().releaseAreaDocument, filled by app/ChartServices.cpp).
void ChartReleaseAreaDocument(ChartArea* area);
// ChartReleaseAreaDocument, then the area's own blocks, destroys the
// record and disposes the block; clears *area. Nil is allowed. The area
// must no longer be in the chain.
void ChartDisposeAreaBlock(ChartAreaHandle* area);
// What closing an area does once nobody objects: ChartUnlinkCurrentArea on
// it (made current first) and ChartDisposeAreaBlock. Nothing for an area
// not in the chain.
void ChartCloseArea(ChartAreaHandle area);

// The default area, made hidden through ChartNewHiddenArea on first call;
// nil when it cannot be made. The current area is what it was.
ChartAreaHandle ChartDefaultArea();

// Sets the window and document titles: a command area keeps its own; a
// form's area is titled with its name (the default title when it has none);
// an area of its own window keeps the window's title when `keepTitle` is
// set or the title does not begin with 'STR#' 14512 item 1, else gets the
// default title ('STR#' 14512 item 1 and windowCount), which also goes to
// the host's window with a space and the 'DPRF' suffix.
void ChartUpdateAreaTitle(ChartAreaHandle area, Boolean keepTitle);
// The untitled window's name and the module's messages.
inline constexpr SInt16 kChartAreaMessagesList = 14512;
inline constexpr SInt16 kChartUntitledItem = 1;
inline constexpr SInt16 kChartCloseQuestionItem = 2;

// Switches of the document settings block (chart/editor/ChartAreaSettings.h)
// that the area layer reads: editing allowed (set for every new area), ask
// to save changes on close, a frame around the area.
inline constexpr Size kChartSettingEditing = 85;
inline constexpr Size kChartSettingAskToSave = 88;
inline constexpr Size kChartSettingFrame = 91;

// visibleBounds: the port bounds of the area's own window, else the bounds
// of the form window's clip region.
void ChartAreaUpdateVisibleBounds(ChartAreaHandle area);
// Sets up a new area's view: display switches, viewRect, document defaults,
// scroll bars (modes 0 and 1), the window count and the title.
void ChartAreaSetupView(ChartAreaHandle area);

// ---- The picture queries.

// A linked-data key: a 32-bit number and a length-prefixed name.
struct ChartLinkKey {
  SInt32 number = 0;
  Str255 name = {0};
};

// What the entry point's picture queries pass as their object: the query's
// object (the area reference for -6, the document handle for -4, the file
// reference number in its low 16 bits for -5), the link key, and where the
// picture goes. The result cell says what came of it: 1 a picture is in
// `picture` (the caller owns it), -1 the area was open but no entry or no
// picture resulted, 0 no area (or no document could be read).
struct ChartPictureQueryBlock {
  SInt32 areaReference = 0;   // -6
  Handle document = nullptr;  // -4
  SInt32 fileRef = 0;         // -5
  const ChartLinkKey* key = nullptr;
  PicHandle picture = nullptr;
};

// The linked entry a key names: the link of that name (without case) when
// the key has a name, else the link at place `number` of the chain (from
// 1). Its objects are recorded at 100 % as the picture.
// Selector -6: the entry of an open area's document.
SInt32 ChartPictureFromArea(ChartPictureQueryBlock* query);
// Selector -4: the entry of a chart document held in a handle, read by the
// document reader into a record of its own (the handle stays the caller's).
// 0 when the document cannot be read.
SInt32 ChartPictureFromData(ChartPictureQueryBlock* query);
// Selector -5: the same for the document of an open file, read from its
// start (the file's mark comes back as it was); 0 for a reference no file
// is open under.
SInt32 ChartPictureFromFile(ChartPictureQueryBlock* query);
// The entry table's member for -4, -5 and -6 (`object` a
// ChartPictureQueryBlock; nil answers 0).
void ChartPictureQuery(SInt32 selector, void* object, SInt32* result);

// Resets the reference counter (tests).
void ResetChartAreasForTests();
