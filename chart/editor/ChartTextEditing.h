// Editing inside an open text block, with undo.
//
// An area has at most one open text block (ChartArea::textEdit): it takes
// the keys, and Cut, Copy, Paste and Clear of the Edit menu work on its
// selected characters instead of on objects. Every edit goes through the
// block edits of chart/editor/ChartFieldRefs.h, which keep its field
// references whole and in step with the text and refuse a result longer
// than 32,760 characters (the block then stays exactly as it was).
//
// Undo kind 10 (typing, deleting, Cut, Copy, Paste) keeps its parameters in
// a ChartTypingUndo block in undoData[0]. Its saved text is an offscreen
// styled record holding the text the change removed (typing, paste) or the
// clipboard text as it was before a Cut or a Copy, with that text's
// references. A typing record stays open while keys are typed and is fixed
// by the first click or arrow key; the next key then begins a new record.
// Opening or closing a block discards the record.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/TextEdit.h"

struct ChartArea;

// The sub-kinds of a kind-10 record.
enum : UInt8 {
  kChartTypingEdit = 1,  // typing or deleting
  kChartTypingCut = 2,
  kChartTypingCopy = 3,
  kChartTypingPaste = 4,  // also the insertion of a reference
};

// Undo kind 10, in undoData[0] (host order, never stored). The record
// finds its block by id, so an undo after the block went does nothing.
struct ChartTypingUndo {
  SInt32 objectId = 0;
  UInt8 subKind = kChartTypingEdit;
  UInt8 endFixed = 0;   // 1 once typedEnd is known
  SInt16 selStart = 0;  // the selection when the record began
  SInt16 selEnd = 0;
  SInt16 typedStart = 0;         // where the new text starts
  SInt16 typedEnd = 0;           // and, once fixed, ends
  TEHandle savedText = nullptr;  // owned
  Handle savedRuns = nullptr;    // the saved text's references (owned; nil: none)
};

// ---- Opening and closing

// Makes object (a text block of the area) the open block: the undo record
// is discarded, the block redrawn and its record activated. A block open
// already is closed first.
void BeginTextEditing(ChartArea* area, Handle object);
// Closes object, the open block: the undo record is discarded, the record
// deactivated and its selection set to 0..0, the block invalidated and
// marked changed, 0x7C0000 OR-ed into the area's change mask. A block left
// with no text and no reference is deleted (taken from the publications
// and the area's list, disposed) and the area's eventCode becomes 6.
// Nothing when object is not the open block.
void EndTextEditing(ChartArea* area, Handle object);

// ---- Keys and clicks of the open block (nothing without one)

// One typed character replacing the selection; a return grows a block
// without fixed height by a line.
void TypeKey(ChartArea* area, SInt16 key);
// Clear (key 0: the selection only) or the delete key (any other key: the
// selection, or the character before the caret), widened to whole
// references.
void DeleteInText(ChartArea* area, SInt16 key);
// Before a click or an arrow key moves the selection: an open typing or
// paste record is fixed at the selection's end; then the click or the key
// goes to the block.
void NoteTextClick(ChartArea* area, Point where, bool extend);
void NoteTextArrow(ChartArea* area, SInt16 key);

// ---- The Edit menu while a block is open

// Cut and Copy do nothing on an empty selection. The selected characters
// with their styles and references become the private clipboard's text,
// the scrap gets 'TEXT' and 'styl'; the scrap's former text is kept for
// undo.
void CutText(ChartArea* area);
void CopyText(ChartArea* area);
// The private clipboard's text (its references refreshed) or the scrap's
// 'TEXT' over the selection; nothing when neither exists.
void PasteText(ChartArea* area);
// The Cut again for Redo: the recorded range cut, without the empty check
// and without marking the document changed.
void RedoCutText(ChartArea* area);

// ---- The kind-10 record (undoData[0]); each is a no-op without it

// Before every typed character and every deletion: a kind-10 typing record
// that is still open continues; otherwise a fresh one begins with the
// selection and the characters typing will replace.
void BeginTypingUndo(ChartArea* area);
// The block's selection into selStart/selEnd and typedStart/typedEnd.
void RecordTextSelection(ChartArea* area);
// The saved text and its references emptied.
void EmptySavedText(ChartArea* area);
// Characters start..end of the open block (with styles and references)
// inserted into the saved text at position at (clamped to its length).
void SaveTextRange(ChartArea* area, SInt32 start, SInt32 end, SInt32 at);
// The first length characters of the saved text (with styles and
// references) inserted over the block's selection. Refused (nothing
// changed, false) when the block would exceed 32,760 characters.
bool InsertSavedText(ChartArea* area, SInt32 length);
// The scrap's 'TEXT' (and 'styl') becomes the saved text (nothing when
// the scrap holds no text). False when it cannot be kept: a text longer
// than a record holds, or no memory.
bool ScrapIntoSavedText(ChartArea* area);
// The scrap is cleared, the private clipboard discarded, the saved text
// put on the scrap.
void SavedTextToScrap(ChartArea* area);
// A new empty saved text and no references for the record; memFullErr when
// none can be made.
[[nodiscard]] OSErr NewSavedText(ChartArea* area);
// The paste record of a reference about to be inserted over the selection
// (chart/editor's links): kind 10, sub-kind 4, the selection's characters
// saved.
void BeginInsertUndo(ChartArea* area);

// ---- Undo and Redo of kind 10 (called by UndoLastEdit)

// Sub-kinds 1 and 4: the typed range and the saved text change places.
void SwapTypedText(ChartArea* area, ChartTypingUndo* params);
// The whole kind-10 undo or redo, by sub-kind, on the block the record
// names; the state is toggled by the caller.
void UndoTypingEdit(ChartArea* area);
// Frees a kind-10 record with its saved text and references; *record nil.
void DisposeTypingUndo(Handle* record);
