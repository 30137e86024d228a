// The undo record of an area and the attribute snapshots.
//
// Every area keeps one record of its last change (ChartArea::undo: kind,
// state and holder; undoParams; a kind-8 snapshot in undoData[0]). The
// change can be undone and the undone change redone as often as the user
// likes: Undo and Redo alternate on the one record, and a new change first
// discards it. The object flags undo uses are the object record's
// selected, changed, deleted and wasSelected; snapshots find their objects
// by objectId.
//
// An attribute snapshot is one handle: an int32 count, an int16 record
// size, an int16 snapshot kind, then count records, each the object's
// int32 id followed by the saved value (host order; never stored).
#pragma once

#include "chart/base/ChartGeometryTypes.h"
#include "chart/editor/ChartObject.h"
#include "platform/MacTypes.h"

struct ChartArea;

// Kinds of change.
enum : UInt8 {
  kChartUndoNone = 0,
  kChartUndoAdd = 1,  // objects added: holder the added objects
  kChartUndoClear = 2,
  kChartUndoCut = 3,         // undoParams.flag: the with-data flag
  kChartUndoMove = 4,        // undoParams.dh, dv
  kChartUndoResize = 6,      // undoParams.bounds: the bounds before
  kChartUndoReshape = 7,     // undoParams.center*, pointIndex, point
  kChartUndoAttributes = 8,  // undoData[0]: the snapshot
  kChartUndoTextStyle = 9,
  kChartUndoTyping = 10,
  kChartUndoFrontBack = 11,  // undoParams.flag: 1 front, 0 back
  kChartUndoForwardBackward = 12,
  kChartUndoGroup = 13,
  kChartUndoUngroup = 14,
  kChartUndoChart = 15,  // inside a chart object: the engine's own saved state
};

// Snapshot kinds and the change bits a restore sets.
enum : SInt16 {
  kChartSnapFill = 1,
  kChartSnapFillColor = 2,
  kChartSnapPen = 3,
  kChartSnapPenColor = 4,
  kChartSnapLineWidth = 5,
  kChartSnapTextStyle = 6,
  kChartSnapCornerRadius = 7,
  kChartSnapArrows = 8,
  kChartSnapPosition = 9,
};
inline constexpr Size kChartSnapshotHeaderSize = 8;

// The saved value of a snapshot record, by kind: the record after the id.
struct ChartSnapshotValue {
  UInt8 bytes[14] = {};
};

// ---- The record
// Discards the current record, starts one of the kind in state 1 and
// remembers the selection; the caller then stores the holder and the
// parameters.
void BeginUndo(ChartArea* area, UInt8 kind);
// Discards the record (what it owns freed by kind); nil area or kind 0: a
// no-op.
void ForgetUndo(ChartArea* area);
// The Edit menu's Undo / Redo.
void UndoLastEdit(ChartArea* area);
// Both dirty flags: modified and needs saving.
void MarkAreaDirty(ChartArea* area);
// selected copied into wasSelected for every object of the area's list.
void RememberSelection(ChartArea* area);
// Whether the Edit menu offers Undo (1), Redo (0) or nothing (-1).
SInt16 UndoMenuState(const ChartArea* area);

// ---- Attribute snapshots
// Writes the saved value of the object into record + 4 (after the id).
using ChartSnapshotCapture = void (*)(ChartArea* area, Ptr record, Handle object);
// A kind-8 record of the list's objects whose kind k has bit k - 1 of
// kindMask (groups' members at every depth with recurse). No matching
// object, or no memory: no undo record at all.
void TakeAttributeSnapshot(ChartArea* area, SInt16 snapshotKind, bool recurse, UInt32 kindMask,
                           ChartSnapshotCapture capture, Handle list);
// Swaps the saved values with the objects' current ones (from the last
// record to the first; a record whose object is gone is skipped).
void RestoreSnapshot(ChartArea* area, bool invalidate, Handle snapshot, Handle list);
// Frees a snapshot; *holder nil.
void DisposeSnapshot(Handle* holder);
SInt16 SnapshotRecordSize(SInt16 snapshotKind);
SInt32 SnapshotCount(Handle snapshot);
// Record n (1-based) in or out; false outside the snapshot.
bool PutSnapshotRecord(SInt32 n, const void* value, Handle snapshot);
bool GetSnapshotRecord(SInt32 n, void* value, Handle snapshot);
// The capture routine of a snapshot kind (nil for 6: the text layer's).
ChartSnapshotCapture SnapshotCaptureFor(SInt16 snapshotKind);

// ---- Exchanges
// The offset of the pen record of a text block (its frame) or of an object
// of kinds 5 to 8; 0 for any other object.
Size PenRecordOf(Handle object);
void SwapFillColor(SInt32 value, SInt32* oldValue, Handle object);
void SwapFillRecord(const ChartPaint& value, ChartPaint* oldValue, Handle object);
// Kind 7: the point at undoParams.pointIndex exchanged with the recorded
// one, then the object moved so that its centre is the recorded one (the
// centre it had recorded in its place). The point recorded in its place is
// the one it had moved by that same offset, so that a turned object, whose
// change moved every point, comes back exactly by Undo and again by Redo
// (the change records its old point moved as the change moved the object).
void SwapReshapePoint(ChartArea* area, Handle object);
// Kind 6: the list's bounds set to `bounds` (one object directly, several
// through a temporary group); *current receives the bounds they had.
void RestoreBounds(ChartArea* area, const ChartDocRect& bounds, ChartDocRect* current, Handle list);
// A resize of several objects: each object's own bounds kept beside the
// record ({int32 count; count document rectangles} in undoData[1]), so Undo
// and Redo give every object its very bounds back instead of scaling them
// through a temporary group, which rounds. Called by the resize before it
// changes anything, after BeginUndo.
[[nodiscard]] OSErr RememberObjectBounds(ChartArea* area, Handle list);
// Clears deleted (deep) on the list's objects that carry it and disposes
// their group shells.
void ReleaseDeletedShells(ChartArea* area, Handle list);
// Removes the objects marked deleted from the list, keeping the order of
// the others; disposes them when asked.
void RemoveDeletedObjects(ChartArea* area, bool dispose, Handle list);
