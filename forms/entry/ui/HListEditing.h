// In-place editing of a hierarchical list's items: a filtered text frame
// laid over the selected row's text, in a framework window made over the
// list's window, that takes the user's keys and clicks until the edit ends.
//
// Editing is idle, pending (a second click on the selected row waits for
// the double-click time, HListIdle) or running (list->editor set). Ending
// stores the frame's text in the item (cut to the list's maxTextLength) and
// sets editedRow and acted, which the list's owner reports as an edit;
// cancelling drops the text.
//
// The list selection (HListSelection.h) and the rows (HListRows.h) reach
// the editor through their hooks; app/ installs this file's functions in
// them. The owner (the list object) reads the running editor from
// list->editor when it needs it.
#pragma once

#include "forms/entry/HListModel.h"
#include "platform/Events.h"
#include "platform/MacTypes.h"

namespace forms {

// ---- The operations of editing.

// Starts editing the selected item (nothing without a valid selected row or
// while an editor exists).
void BeginHListEdit(HListRecord* list);
// Stores the text in the selected item and ends editing.
void EndHListEdit(HListRecord* list);
// Stores the text and keeps editing.
void CommitHListEdit(HListRecord* list);
// Ends editing without storing.
void CancelHListEdit(HListRecord* list);
// Ends editing (storing) on a mouse-down outside the editor inside the
// list's area, or on Return or Enter; true when it did. `event->where` is
// in the list's local coordinates.
bool EndHListEditOnEvent(HListRecord* list, const EventRecord* event);
bool IsHListEditing(const HListRecord* list);
// Starts a pending edit once the double-click time passed since its click
// (true then); otherwise lets a running editor blink its caret.
bool HListIdle(HListRecord* list);

// Where the editor's frame goes for the selected row: the row's text, one
// line of the item's font high, centred in the row. False without a valid
// selected row.
bool GetHListEditRect(HListRecord* list, Rect* rect);

// ---- The hooks' members (HListInteractionHooks, HListViewHooks).

// True when the point lies in the editor's frame grown by 2 pixels.
bool PointInHListEditor(HListRecord* list, Point where);
// True when the point lies in the row's text rectangle.
bool PointInHListRowText(HListRecord* list, SInt32 row, Point where);
// Passes a mouse-down (the point made global) or a key to the editor; for
// a key, true when it changed the text.
bool PassEventToHListEditor(HListRecord* list, const EventRecord* event);
void MoveHListEditor(HListRecord* list, SInt16 dv);
void ActivateHListEditor(HListRecord* list, bool active);
// The beep of a character the list's filter refuses.
void BeepHListFilteredKey();
void SelectAllHListEditorText(HListRecord* list);
// The editor's frame in the list's window; false without an editor.
bool GetHListEditorFrame(HListRecord* list, Rect* frame);
// Draws the editor over its row.
void DrawHListEditor(HListRecord* list);

// Fills (on) or empties (off) the editing members of HListInteraction() and
// HListView(); app/ calls it when the server's forms start and stop. The
// list's drawing and the list object call this file's functions directly.
void InstallHListEditing(bool on);

}  // namespace forms
