// The private clipboard of drawing objects and the placing of new objects
// in an area: what Paste, the picture commands, new fields, charts and
// subscriptions share.
//
// The private clipboard (ChartGlobals::clip: [0] deep copies of the copied
// objects, [1] the copied styled text, [2] that text's field references)
// is good only while the program's one scrap is the generation the module
// last wrote or looked at (ChartGlobals::scrapCount). Anyone else clearing
// the scrap (a method's clipboard command, another process) makes the scrap
// the newer content: the next area event drops the private clipboard.
//
// The routines that read or write chart documents on the scrap (Copy, Cut,
// Paste, a picture carrying objects) are chart/area's ChartAreaClipboard.h,
// since the document reader lives there; Clear and the deletion they share
// are ChartDeleteObjects.h.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/TextEdit.h"

struct ChartArea;

// PlaceObjects' h and v both this: centre the objects on the paste
// position.
inline constexpr SInt32 kChartPastePosition = SInt32(0x83000000);
// The private clipboard's slots in ChartGlobals::clip.
enum : int {
  kChartClipObjects = 0,
  kChartClipText = 1,
  kChartClipTextRuns = 2,
};

// ---- The private clipboard

// Start-up: an empty clipboard, the scrap remembered, the busy count 0.
void InitPrivateClipboard();
// Frees the objects, the text record and its references (also at shut-down).
void DiscardPrivateClipboard();
// The scrap's current generation into scrapCount.
void RememberCurrentScrap();
// Whether the scrap is still the generation the module last saw.
bool ScrapIsRemembered();
// Each area event: when the scrap changed since it was remembered, the
// private clipboard is dropped and the new scrap remembered.
void FollowScrapChanges();

// ---- Placing

// Puts the objects of list (new ones, which the area then owns; the list
// block becomes the undo holder with makeUndo, else it is freed) into the
// area: new ids, references refreshed, moved to the paste position (h and
// v kChartPastePosition) or with its top-left corner h right of the
// document's left edge and v below its top edge, everything deselected
// and the arrow tool chosen; with selectNew the new objects are the
// selection. Errors: 26 (more than 32,700 objects) or the Memory Manager's;
// the list and its objects are then freed and the area is as it was.
[[nodiscard]] OSErr PlaceObjects(ChartArea* area, bool makeUndo, bool drawNow, bool selectNew,
                                 SInt32 h, SInt32 v, Handle list);
// One object the same way; the object is disposed when it cannot be placed.
[[nodiscard]] OSErr PlaceObject(ChartArea* area, bool makeUndo, bool drawNow, bool selectNew,
                                SInt32 h, SInt32 v, Handle object);
// A text block of `text` styled by `styles` ('styl'; nil: the area's
// default text attributes); both handles are consumed. Its box is the
// selection's, or 216 points square at the paste position. text nil: an
// empty block.
[[nodiscard]] OSErr NewStyledTextObject(ChartArea* area, Handle text, Handle styles,
                                        Handle* object);
// A copy of a picture value the host hands out, without the 6 bytes the
// host appends: 8 (no picture) for a value under 17 bytes.
[[nodiscard]] OSErr PictureFromHostValue(Handle value, PicHandle* copy);

// ---- References

// Whether a text block of the list holds references or a picture shows a
// field, groups at every depth.
bool HasLinkedContent(ChartArea* area, Handle list);
// The references' shown texts and the field pictures of the list
// recomputed (only when HasLinkedContent); with invalidate their boxes are
// invalidated. Answers whether anything changed.
bool RefreshReferencesIfAny(ChartArea* area, bool invalidate, Handle list);
