// The Arrange menu's commands: the stacking order, grouping and alignment
// of the selected objects.
//
// An area draws its object list from first to last, so the first object
// lies at the back. Published objects also stand in the object lists of the
// area's publications (chart/editor/ChartLinks.h), which keep the area's
// relative order: every command here moves them there too and flags the
// publications it changed for the link service.
//
// Each command keeps what Undo needs (kinds 11 to 14 and 8 of
// chart/editor/ChartUndoEdits.h): the former list handle as the record's
// holder, the selection in wasSelected; Redo runs the command again. When
// that copy cannot be made the command still runs, without undo. No
// command loses an object: the lists are reordered in place (no list has
// to grow), and what Group and Ungroup must allocate is allocated before
// anything changes, so a memory failure leaves the area as it was and
// answers the Memory Manager's error.
#pragma once

#include "chart/base/ChartGeometryTypes.h"
#include "platform/MacTypes.h"

struct ChartArea;

// Horizontal alignment modes (0 none), then vertical ones.
enum : SInt16 {
  kChartAlignNone = 0,
  kChartAlignLeft = 1,
  kChartAlignHCenter = 2,
  kChartAlignRight = 3,
  kChartAlignTop = 1,
  kChartAlignVCenter = 2,
  kChartAlignBottom = 3,
};

// Bring to Front (toFront) or Send to Back: the selected objects, in their
// drawing order, to the end or the start of the list. Nothing happens, and
// no undo record is made, when they already are there. Reordered in place,
// so it cannot fail part-way; answers noErr.
[[nodiscard]] OSErr ArrangeToEnd(ChartArea* area, bool toFront);
// Bring Forward (forward) or Send Backward: every selected object passes
// one unselected neighbour in the direction of travel; a run of selected
// objects moves as a block. Nothing (no undo record) when nothing can move.
void ArrangeOneStep(ChartArea* area, bool forward);
// One step of the selected objects of `list` towards its end (Forward) or
// its start (Backward); with testOnly the list is left alone. Both answer
// whether something moved (or would).
bool StepSelectedForward(ChartArea* area, bool testOnly, Handle list);
bool StepSelectedBackward(ChartArea* area, bool testOnly, Handle list);

// Group: two or more selected objects become one group at the place of the
// backmost of them, selected alone. Fewer than two: nothing.
[[nodiscard]] OSErr GroupSelection(ChartArea* area);
// Ungroup: every selected group (groups inside them at every depth are
// left whole) gives way to its members, selected. Nothing when no group is
// selected or the result would pass 32,700 objects.
[[nodiscard]] OSErr UngroupSelection(ChartArea* area);
// Over the area's list: *found whether a group carrying the ungroup mark
// exists, *none whether nothing is marked at all, *total the count of
// objects once the marked groups are dissolved.
void CountUngroupedObjects(ChartArea* area, bool* found, bool* none, SInt32* total);
// *newList: the area's list with every marked group replaced by its
// members. selectMembers selects the members of selected groups (and
// deselects the others'); keepForUndo marks the groups deleted (the undo
// record owns them) rather than disposing their shells. Publications
// holding a group get its members in its place.
[[nodiscard]] OSErr SpliceGroups(ChartArea* area, bool selectMembers, bool keepForUndo,
                                 Handle* newList);

// Align: every selected object is moved so that the point its modes name
// (left, centre or right; top, centre or bottom) falls on (h, v), document
// units. A snapshot of kind 9 makes it undoable. kChartOutsideDocument (23)
// and nothing moved when an object would leave the document
// (AlignmentFits).
[[nodiscard]] OSErr AlignSelection(ChartArea* area, SInt16 hMode, SInt16 vMode, SInt32 h, SInt32 v);
// Whether every object of `list` (a group's members too) stays inside
// `bounds` once aligned so.
bool AlignmentFits(ChartArea* area, SInt16 hMode, SInt16 vMode, SInt32 h, SInt32 v, Handle list,
                   const ChartDocRect& bounds);
// The reference point of the modes in the selection's bounds.
void AlignmentPoint(ChartArea* area, SInt16 hMode, SInt16 vMode, SInt32* h, SInt32* v);

// The Arrange menu (menu 25), nothing without a selection: 1 Bring to
// Front, 2 Send to Back, 3 Bring Forward, 4 Send Backward, 6 Align Objects,
// 8 Group, 9 Ungroup (UngroupAll with the option key down); other items
// nothing. The alignment form ("ct_AlignObjects") does not exist yet: item
// 6 answers as its cancelled dialog does (20). Answers the command's error.
[[nodiscard]] OSErr ArrangeMenuCommand(ChartArea* area, SInt16 item);
// Dissolves the selected groups and every group inside them, one level a
// pass, without undo.
void UngroupAll(ChartArea* area);
inline constexpr OSErr kChartDialogCancelled = 20;
