// Field references in text blocks: runs of a block's text that stand for a
// value (a field, a variable, a formula) and behave as one indivisible
// piece of text while the block is edited.
//
// A reference is a byte image in a handle, stored in documents as held
// (big-endian, read through the accessors below):
//   0 textStart (int16, 1-based first character in the block's text)
//   2 textLength (int16)  4 refTable (int16)  6 refField (int16)
//   8 sourceLength (int16)  10 formatLength (int16)  12 two option bytes
//   14 source text, then format text: 14 + sourceLength + formatLength bytes.
// The reference list of a block is nil or a host-order handle {SInt16
// count; count reference handles} ordered by textStart; it holds handles,
// so documents store the references, never the list as it is.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/TextEdit.h"

struct ChartArea;

inline constexpr Size kChartFieldRefHeaderSize = 14;
inline constexpr SInt32 kChartMaxTextLength = 32760;

// Accessors of one reference; a reference shorter than its header reads 0
// and is not written.
SInt16 FieldRefTextStart(Handle ref);
SInt16 FieldRefTextLength(Handle ref);
SInt16 FieldRefTable(Handle ref);
SInt16 FieldRefField(Handle ref);
SInt16 FieldRefSourceLength(Handle ref);
SInt16 FieldRefFormatLength(Handle ref);
void SetFieldRefTextStart(Handle ref, SInt16 value);
void SetFieldRefTextLength(Handle ref, SInt16 value);
void SetFieldRefTable(Handle ref, SInt16 table, SInt16 field);
// Whether the handle is a whole reference: usable, at least the header, and
// exactly 14 + sourceLength + formatLength bytes with both lengths >= 0.
bool IsWholeFieldRef(Handle ref);

// The list: its count as its size allows (a count the handle cannot hold
// reads as what it holds), and entry index (1-based; nil outside).
SInt16 FieldRefCount(Handle list);
Handle FieldRefAt(Handle list, SInt16 index);

// A start or an end that cuts a reference moves to its edge.
void WidenToFieldRefs(ChartArea* area, SInt32 start, SInt32 end, SInt32* outStart, SInt32* outEnd,
                      Handle list);
// 1-based first and last references overlapping [start, end); 0 and 0 when
// none, when start >= end or without a list.
void FieldRefsInRange(ChartArea* area, SInt32 start, SInt32 end, SInt16* first, SInt16* last,
                      Handle list);
// Frees references first..last, keeps the others in order, shrinks the list
// and sets the area's linksToRefresh when anything went.
void DeleteFieldRefs(ChartArea* area, SInt16 first, SInt16 last, Handle list);
// Adds delta to textStart of every reference starting after `after`.
void ShiftFieldRefs(ChartArea* area, SInt32 after, SInt32 delta, Handle list);
// Drops (frees) every reference that is not whole or whose range lies
// outside a text of textLength characters, keeping the text; an emptied
// list is freed and *list nil. Answers how many were dropped. Run on every
// list read from a document, the clipboard or a link before it is used.
SInt16 DropDamagedFieldRefs(ChartArea* area, SInt32 textLength, Handle* list);
// Frees every reference and the list; *list nil.
void DisposeFieldRefList(Handle* list);

// A text block's parts that the edits below keep in step: its styled
// TextEdit record and its reference list (nil or a list).
struct ChartTextParts {
  TEHandle textRecord = nullptr;
  Handle fieldRefs = nullptr;
};

// --- texted: one refusal of over-long text ---
// A text over 32,760 characters refused: the desktop program's beep and,
// since the daemon has no one to hear it, a line in the log.
void RefuseLongText();
// --- end texted ---

// The edits of a text block. Each refuses (RefuseLongText, nothing changed) a
// result longer than 32760 characters, keeps every reference whole (a
// selection edge inside one widens over it; what the edit covers goes) and
// moves the references after the edit.
void PasteIntoText(ChartArea* area, SInt32 pastedLength, ChartTextParts* text);
void CutFromText(ChartArea* area, ChartTextParts* text);
void ClearText(ChartArea* area, ChartTextParts* text);
void TypeCharInText(ChartArea* area, SInt16 ch, ChartTextParts* text);
void BackspaceInText(ChartArea* area, ChartTextParts* text);
// Arrow keys (28 to 31); the selection then widened over references.
void KeyInText(ChartArea* area, SInt16 key, ChartTextParts* text);
// Replaces the selection by reference (which the list then owns) showing
// length bytes of text. Nothing without a reference.
void InsertFieldRef(ChartArea* area, bool redraw, Handle reference, SInt32 length,
                    const void* bytes, ChartTextParts* text);
// Replaces the shown text of reference index (1-based).
void ReplaceFieldRefText(ChartArea* area, SInt16 index, SInt32 length, const void* bytes,
                         ChartTextParts* text);
void ReplaceFieldRefTextIn(ChartArea* area, bool redraw, SInt32 length, const void* bytes,
                           TEHandle textRecord, SInt16 index, Handle list);
// Replaces the target's selection by the source's selected styled text and
// the references inside it.
void CopyStyledRange(ChartArea* area, bool redraw, const ChartTextParts& source,
                     ChartTextParts* target);
// Widens [*start, *end] over references, clamps to the text and selects.
void SetTextSelection(ChartArea* area, bool redraw, SInt32* start, SInt32* end,
                      ChartTextParts* text);
void ClampTextRange(ChartArea* area, SInt32* start, SInt32* end, const ChartTextParts& text);
void ClickInText(ChartArea* area, Point point, bool extend, ChartTextParts* text);

// The two texts of a reference. Setting resizes the record (nothing changes
// when it cannot); getting cuts to 255 bytes.
void SetFieldRefSource(ChartArea* area, SInt32 length, const void* bytes, Handle reference);
void SetFieldRefFormat(ChartArea* area, SInt32 length, const void* bytes, Handle reference);
void GetFieldRefSource(ChartArea* area, Str255 out, Handle reference);
void GetFieldRefFormat(ChartArea* area, Str255 out, Handle reference);
[[nodiscard]] OSErr CopyFieldRefSource(ChartArea* area, Handle reference, Handle* out);
// A new list of the same count with every reference copied; nil gives nil
// and 0; on failure nothing is kept and *copy is nil.
[[nodiscard]] OSErr CopyFieldRefs(ChartArea* area, Handle refs, Handle* copy);
