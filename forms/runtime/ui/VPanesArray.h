// Page panes and splitters. A splitter is a form object the user drags to
// move an internal edge of a page; the objects on either side move or grow
// by their resizing options. The page is cut into panes by its splitters
// (VPanesArray), which bound how far a splitter may go; the same rules treat
// the form's right and bottom edges as splitters, which is how a resized
// form window moves its objects and how the smallest window of a form is
// found (FormSizing.h).
//
// Resizing options (the record's resizeOptions byte): 1 move horizontally,
// 2 grow horizontally, 4 move vertically, 8 grow vertically. An object that
// moves keeps its distance to the far (right or bottom) edge of its pane,
// one that grows keeps both distances, one with neither keeps its distance
// to the near edge. A splitter is moved by another splitter of its own
// orientation only when pushed.
//
// Pane arrays live for one query or one drag step; the only lasting effects
// of a move are the objects' rectangles, the splitter's value and the
// form's scroll limits.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

namespace forms {

class VFormContext;
class VFormObject;

// Edge ids of the form's own edges; splitters get 1, 2, 3 … in page-list
// order, counting only those that cut a pane. In a pane an id is positive
// where the splitter runs along that side and negative where the pane was
// cut off beyond the splitter's tip.
enum : SInt16 {
  kFormLeftEdgeId = 1000,
  kFormTopEdgeId = 1001,
  kFormRightEdgeId = 1002,
  kFormBottomEdgeId = 1003,
};

// The resizing option bits.
enum : UInt8 {
  kMovesHorizontally = 1,
  kGrowsHorizontally = 2,
  kMovesVertically = 4,
  kGrowsVertically = 8,
};

struct PaneEntry {
  Rect rect;  // form coordinates
  SInt16 topEdge;
  SInt16 leftEdge;
  SInt16 bottomEdge;
  SInt16 rightEdge;
};

class VPanesArray {
 public:
  std::vector<PaneEntry> entries;
};

// Whether the record is a splitter: a variable of display kind 29, or of a
// button kind (2, 7, 8, 18, 27, 28) with standard action 16; never when
// hidden. *movesHorizontally: taller than wide (a vertical bar); a square
// one is horizontal.
bool IsPaneSplitter(Handle record, bool* movesHorizontally);

// Cuts the page into panes by its splitters of one orientation (the given
// splitter's, else `vertical`); answers the id the given splitter got, 0
// when it cut nothing. Bounded panes start from the form's scrollable area.
SInt16 BuildPanes(VFormContext* context, SInt32 page, VPanesArray& panes, Handle splitter,
                  bool vertical, bool unbounded);
// Replaces every pane the splitter rectangle meets by its parts beside it.
bool SplitPanes(VPanesArray& panes, SInt16 id, const Rect& splitter, bool vertical);
// Where edge `id` may go without crossing the panes it borders.
void GetPaneLimits(const VPanesArray& panes, SInt16 id, SInt16* low, SInt16* high);
// The range of the splitter rectangle's near edge (low) and far edge
// (high): its panes, the splitters a push would meet, then the objects.
void GetSplitterRange(VFormContext* context, SInt32 page, const Rect& splitter,
                      const VPanesArray& panes, SInt16 id, bool push, bool vertical, SInt16* low,
                      SInt16* high);
// Narrows the range by the objects on either side of the splitter.
void LimitByObjects(VFormContext* context, SInt32 page, bool vertical, const Rect& splitter,
                    bool push, SInt16* low, SInt16* high);
// Whether a line (no width or no height) or a rectangle lies in the zone.
bool IsRectInZone(const Rect& zone, const Rect& r);
// Whether a splitter of the orientation other than `skip` crosses the zone
// along the direction of movement without lying inside it along its length.
bool IsZoneCutBySplitter(VFormContext* context, SInt32 page, const Rect& zone, bool vertical,
                         bool strict, Handle skip);
// Moves or grows one object for a splitter (or an edge: no splitter record)
// at `splitter` moving by delta.
void AdjustObjectForSplitter(VFormContext* context, Handle splitterRecord, const Rect& splitter,
                             Handle object, SInt32 page, SInt16 delta, bool push, bool adjustNear,
                             bool adjustFar, bool vertical);
// Every object of the current page, and of every page for a splitter of
// page 0.
void AdjustObjectsForSplitter(VFormObject* splitter, bool vertical, bool push, SInt16 delta,
                              bool adjustNear, bool adjustFar);
// The objects ahead of the splitter, the splitter and what lies on it, then
// the objects behind; the scroll limits follow.
void MoveSplitter(VFormObject* splitter, bool vertical, bool push, SInt16 delta);
// A form edge moved by delta: a vertical (horizontal) line at x (y) pushes
// every object of the page (passing the band filter; -1 passes all).
void MoveVerticalEdge(VFormContext* context, SInt16 x, SInt32 page, SInt16 delta, SInt32 filter);
void MoveHorizontalEdge(VFormContext* context, SInt16 y, SInt32 page, SInt16 delta);
// Drags the splitter while the mouse button stays down, yielding between
// steps; each step that moves runs the splitter's click.
void TrackSplitter(VFormObject* splitter, bool push);
// A method changed the splitter's value: moves it by delta within its range
// and the form's bounds.
void MoveSplitterBy(VFormObject* splitter, bool push, SInt16 delta);

}  // namespace forms
