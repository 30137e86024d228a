/*
 * Keeps a text block's reference list in step with its TextEdit record while the text changes. An
 * edit first measures the result, then widens the selection over the references it cuts, frees the
 * ones it covers and shifts the later ones; only after that does a TextEdit call change the text,
 * acting on the selection left behind. The list and the text therefore disagree between those two
 * steps, and both must run. Selection offsets count from 0 but a stored textStart counts from 1,
 * so many comparisons here differ by one from what the plain offsets would suggest.
 */
#include "chart/editor/ChartFieldRefs.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartTextEdit.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
// --- texted ---
#include "platform/Log.h"
// --- end texted ---
#include "platform/ui/Windows.h"

namespace {

constexpr Size kListHeader = 2;  // SInt16 count, then the handles unaligned
// The size of a list follows the pointer width: with 8-byte handles, three entries take 2 + 24 =
// 26 bytes.
constexpr Size kEntry = Size(sizeof(Handle));

enum : Size {
  kTextStart = 0,
  kTextLength = 2,
  kRefTable = 4,
  kRefField = 6,
  kSourceLength = 8,
  kFormatLength = 10,
};

// The guard behind every field read and write. It covers the 14 header bytes only, so code that
// touches the source or format text must ask IsWholeFieldRef instead.
bool HasHeader(Handle ref) {
  return ChartIsUsableHandle(ref) && *ref && GetHandleSize(ref) >= kChartFieldRefHeaderSize;
}

SInt16 Read16(Handle ref, Size at) {
  if (!HasHeader(ref)) return 0;
  return SInt16(platform::ReadBE16(reinterpret_cast<const UInt8*>(*ref) + at));
}

void Write16(Handle ref, Size at, SInt16 value) {
  if (!HasHeader(ref)) return;
  platform::WriteBE16(reinterpret_cast<UInt8*>(*ref) + at, UInt16(value));
}

// Positions are computed in 32 or 64 bits but stored in 16. Saturating keeps a large value large:
// 40000 is stored as 32767, where a plain cast would turn it negative.
SInt16 Clamp16(SInt64 v) { return SInt16(std::clamp<SInt64>(v, -32768, 32767)); }

void SetCount(Handle list, SInt16 count) { std::memcpy(*list, &count, sizeof count); }

// No bounds check: the handle must already have room for the entry. The copy goes through memcpy
// because entries start at byte 2 and so are not aligned for a pointer.
void SetAt(Handle list, SInt16 index, Handle ref) {
  std::memcpy(*list + kListHeader + (index - 1) * kEntry, &ref, kEntry);
}

// Removes entries first..last from the list (the references are the
// caller's to free or keep).
void RemoveEntries(Handle list, SInt16 first, SInt16 last) {
  const SInt16 count = FieldRefCount(list);
  const Size at = kListHeader + (first - 1) * kEntry;
  const Size gone = (last - first + 1) * kEntry;
  const Size tail = (count - last) * kEntry;
  std::memmove(*list + at, *list + at + gone, size_t(tail));
  SetCount(list, SInt16(count - (last - first + 1)));
  SetHandleSize(list, kListHeader + (count - (last - first + 1)) * kEntry);
}

// Inserts ref as entry index (1-based); false when the list cannot grow.
bool InsertEntry(Handle list, SInt16 index, Handle ref) {
  const SInt16 count = FieldRefCount(list);
  if (count >= 32767) return false;
  const Size at = kListHeader + (index - 1) * kEntry;
  // The handle grows before the count does, so a failure returns with the old count still
  // describing the list. FieldRefCount also caps the count by the size, so a count raised first
  // would not be believed.
  if (ChartHandleInsert(at, kEntry, list) != noErr) return false;
  SetCount(list, SInt16(count + 1));
  SetAt(list, index, ref);
  return true;
}

Handle NewList() {
  Handle list = NewHandleClear(kListHeader);
  return list;
}

// The index before which a reference starting after `start` goes.
SInt16 InsertionIndex(Handle list, SInt32 start) {
  const SInt16 count = FieldRefCount(list);
  for (SInt16 i = 1; i <= count; ++i)
    if (FieldRefTextStart(FieldRefAt(list, i)) > start) return i;
  return SInt16(count + 1);
}

SInt32 TextLength(TEHandle te) { return te && *te ? (**te).teLength : 0; }

// Step 3 of every edit: the selection widened over references (and set
// when that changed), the references it covers deleted, those after it
// moved by the inserted length less the widened selection, an emptied list
// freed.
void KeepReferencesWhole(ChartArea* area, SInt32 inserted, ChartTextParts* text) {
  // The caller must have checked textRecord, and must change the text right afterwards, because
  // the references are already moved to where they will be after the edit.
  TEHandle te = text->textRecord;
  if (FieldRefCount(text->fieldRefs) == 0) return;
  const SInt32 start = (**te).selStart, end = (**te).selEnd;
  SInt32 wideStart = start, wideEnd = end;
  WidenToFieldRefs(area, start, end, &wideStart, &wideEnd, text->fieldRefs);
  // The TextEdit call that follows deletes whatever is selected, so the wider range has to be set
  // in the record too, or half of a reference's text would stay behind without its reference.
  if (wideStart != start || wideEnd != end) ChartTESetSelect(area, false, wideStart, wideEnd, te);
  SInt16 first = 0, last = 0;
  FieldRefsInRange(area, wideStart, wideEnd, &first, &last, text->fieldRefs);
  if (first > 0) DeleteFieldRefs(area, first, last, text->fieldRefs);
  // For one typed character over a reference at offsets 5 to 10, the shift is 1 - 5 = -4, and a
  // later reference with textStart 12 moves to 8.
  ShiftFieldRefs(area, wideStart, inserted - (wideEnd - wideStart), text->fieldRefs);
  if (FieldRefCount(text->fieldRefs) == 0) DisposeFieldRefList(&text->fieldRefs);
}

// The frame of the five edits; false when the edit is refused.
bool BeginEdit(ChartArea* area, SInt32 inserted, bool backspace, ChartTextParts* text) {
  TEHandle te = text ? text->textRecord : nullptr;
  if (!te || !*te) return false;
  // The selected characters are subtracted since the edit replaces them. A text of 32760
  // characters refuses one more at a bare caret, but accepts it over one selected character
  // because the length stays 32760.
  const SInt32 selection = (**te).selEnd - (**te).selStart;
  if (TextLength(te) - selection + inserted > kChartMaxTextLength) {
    RefuseLongText();
    return false;
  }
  if (FieldRefCount(text->fieldRefs) == 0) return true;
  // A bare caret covers no reference, so the character before it is selected first. With the caret
  // at 10, right after a reference at offsets 5 to 10, the selection 9..10 then widens to 5..10
  // and the whole reference goes.
  if (backspace && selection == 0 && (**te).selStart > 0)
    ChartTESetSelect(area, false, (**te).selStart - 1, (**te).selEnd, te);
  KeepReferencesWhole(area, inserted, text);
  return true;
}

// For actions that move only the selection: no reference is freed or shifted here, unlike in
// KeepReferencesWhole.
void WidenSelection(ChartArea* area, ChartTextParts* text) {
  TEHandle te = text->textRecord;
  const SInt32 start = (**te).selStart, end = (**te).selEnd;
  SInt32 wideStart = start, wideEnd = end;
  WidenToFieldRefs(area, start, end, &wideStart, &wideEnd, text->fieldRefs);
  if (wideStart != start || wideEnd != end) ChartTESetSelect(area, false, wideStart, wideEnd, te);
}

}  // namespace

// --- texted ---
void RefuseLongText() {
  SysBeep(2);
  platform::Logf(platform::LogLevel::kWarning,
                 "Chart: a text block holds at most %d characters; the change was refused",
                 int(kChartMaxTextLength));
}
// --- end texted ---

// ---- One reference ----

SInt16 FieldRefTextStart(Handle ref) { return Read16(ref, kTextStart); }
SInt16 FieldRefTextLength(Handle ref) { return Read16(ref, kTextLength); }
SInt16 FieldRefTable(Handle ref) { return Read16(ref, kRefTable); }
SInt16 FieldRefField(Handle ref) { return Read16(ref, kRefField); }
SInt16 FieldRefSourceLength(Handle ref) { return Read16(ref, kSourceLength); }
SInt16 FieldRefFormatLength(Handle ref) { return Read16(ref, kFormatLength); }
void SetFieldRefTextStart(Handle ref, SInt16 value) { Write16(ref, kTextStart, value); }
void SetFieldRefTextLength(Handle ref, SInt16 value) { Write16(ref, kTextLength, value); }
void SetFieldRefTable(Handle ref, SInt16 table, SInt16 field) {
  Write16(ref, kRefTable, table);
  Write16(ref, kRefField, field);
}

bool IsWholeFieldRef(Handle ref) {
  if (!HasHeader(ref)) return false;
  const SInt16 source = FieldRefSourceLength(ref), format = FieldRefFormatLength(ref);
  // Both lengths are tested for sign before the sum, since a source of 20 and a format of -20
  // would otherwise add up to a plausible 14-byte record.
  return source >= 0 && format >= 0 &&
         GetHandleSize(ref) == kChartFieldRefHeaderSize + Size(source) + Size(format);
}

// ---- The list ----

SInt16 FieldRefCount(Handle list) {
  if (!ChartIsUsableHandle(list) || !*list) return 0;
  const Size size = GetHandleSize(list);
  if (size < kListHeader) return 0;
  SInt16 count = 0;
  std::memcpy(&count, *list, sizeof count);
  // The number of entries that fit is what keeps later reads inside the handle: a stored count of
  // 50 in a handle with room for two answers 2, and a negative count answers 0.
  const Size held = (size - kListHeader) / kEntry;
  return count < 0 ? 0 : SInt16(std::min<Size>(count, held));
}

Handle FieldRefAt(Handle list, SInt16 index) {
  if (index < 1 || index > FieldRefCount(list)) return nullptr;
  Handle ref = nullptr;
  std::memcpy(&ref, *list + kListHeader + (index - 1) * kEntry, kEntry);
  return ref;
}

void WidenToFieldRefs(ChartArea*, SInt32 start, SInt32 end, SInt32* outStart, SInt32* outEnd,
                      Handle list) {
  const SInt16 count = FieldRefCount(list);
  for (SInt16 i = 1; i <= count; ++i) {
    Handle ref = FieldRefAt(list, i);
    const SInt32 first = FieldRefTextStart(ref), length = FieldRefTextLength(ref);
    // True only strictly inside a reference. For textStart 6 and length 5 the text lies between
    // offsets 5 and 10, and the offsets 6 to 9 cut it; a cut start moves to 5 and a cut end to 10.
    // A reference of one character has no inner offset and is not cut.
    const auto cuts = [&](SInt32 x) { return first <= x && x < first + length - 1; };
    if (cuts(start)) start = first - 1;
    if (cuts(end)) end = first + length - 1;
  }
  if (outStart) *outStart = start;
  if (outEnd) *outEnd = end;
}

void FieldRefsInRange(ChartArea*, SInt32 start, SInt32 end, SInt16* first, SInt16* last,
                      Handle list) {
  SInt16 a = 0, b = 0;
  // An empty or reversed range gets a count of 0, so the loop is skipped and both answers stay 0.
  const SInt16 count = start < end ? FieldRefCount(list) : 0;
  for (SInt16 i = 1; i <= count; ++i) {
    Handle ref = FieldRefAt(list, i);
    const SInt32 s = FieldRefTextStart(ref), length = FieldRefTextLength(ref);
    // s + length - 1 is the offset where the reference ends, and end >= s means the range passes
    // its first character. For textStart 3 and length 2, the range 0..2 only touches it and is no
    // overlap, while 0..3 is.
    if (start < s + length - 1 && end >= s) {
      if (a == 0) a = i;
      b = i;
    }
  }
  if (first) *first = a;
  if (last) *last = b;
}

void DeleteFieldRefs(ChartArea* area, SInt16 first, SInt16 last, Handle list) {
  const SInt16 count = FieldRefCount(list);
  // Clamping also handles the 0 and 0 that FieldRefsInRange gives for no overlap: first becomes 1,
  // last stays 0, and the next test returns.
  first = std::max<SInt16>(first, 1);
  last = std::min(last, count);
  if (first > last) return;
  // The records are freed while the list can still name them. The entries hold stale handles until
  // RemoveEntries closes the gap, so nothing may read them in between.
  for (SInt16 i = first; i <= last; ++i) {
    Handle ref = FieldRefAt(list, i);
    ChartDisposeHandle(&ref);
  }
  RemoveEntries(list, first, last);
  if (area) area->linksToRefresh = 1;
}

void ShiftFieldRefs(ChartArea*, SInt32 after, SInt32 delta, Handle list) {
  if (delta == 0) return;
  const SInt16 count = FieldRefCount(list);
  for (SInt16 i = 1; i <= count; ++i) {
    Handle ref = FieldRefAt(list, i);
    const SInt32 start = FieldRefTextStart(ref);
    // All later references move by the same delta, which keeps the list in order. Callers pass a
    // 0-based offset to include a reference starting right there, or a reference's own 1-based
    // start to leave that one where it is.
    if (start > after) SetFieldRefTextStart(ref, Clamp16(SInt64(start) + delta));
  }
}

SInt16 DropDamagedFieldRefs(ChartArea*, SInt32 textLength, Handle* list) {
  if (!list || !*list) return 0;
  if (!ChartIsUsableHandle(*list) || GetHandleSize(*list) < kListHeader) {
    // Not a list at all: nothing in it can be trusted.
    ChartDisposeHandle(list);
    *list = nullptr;
    // The answer counts single references, so 0 can also mean that the whole list was thrown away;
    // a caller has to look at *list to know.
    return 0;
  }
  SInt16 dropped = 0;
  // A count the handle cannot hold is cut to what it holds.
  SetCount(*list, FieldRefCount(*list));
  SetHandleSize(*list, kListHeader + FieldRefCount(*list) * kEntry);
  SInt32 previousEnd = 0;
  // The count is read again on every pass because RemoveEntries shrinks the list. The index
  // advances only past a kept reference, since after a removal the next one sits at the same
  // index.
  for (SInt16 i = 1; i <= FieldRefCount(*list);) {
    Handle ref = FieldRefAt(*list, i);
    const SInt32 start = FieldRefTextStart(ref), length = FieldRefTextLength(ref);
    const bool whole = IsWholeFieldRef(ref);
    // Inside the text, in order and not overlapping the one before.
    const bool fits = whole && start >= 1 && length >= 0 && start - 1 + length <= textLength &&
                      start - 1 >= previousEnd;
    if (fits) {
      // Only kept references move this end. After one at 1 with length 2 it is 2, so a reference
      // at textStart 2 (offset 1) overlaps and is dropped, without getting in the way of those
      // after it.
      previousEnd = start - 1 + length;
      ++i;
      continue;
    }
    ChartDisposeHandle(&ref);
    RemoveEntries(*list, i, i);
    ++dropped;
  }
  if (FieldRefCount(*list) == 0) ChartDisposeHandle(list);
  return dropped;
}

void DisposeFieldRefList(Handle* list) {
  if (!list || !*list) return;
  // The records go before the list, whose entries are the way to reach them here.
  const SInt16 count = FieldRefCount(*list);
  for (SInt16 i = 1; i <= count; ++i) {
    Handle ref = FieldRefAt(*list, i);
    ChartDisposeHandle(&ref);
  }
  ChartDisposeHandle(list);
  *list = nullptr;
}

// ---- Edits ----

void PasteIntoText(ChartArea* area, SInt32 pastedLength, ChartTextParts* text) {
  // pastedLength must equal what the paste really puts in: the later references are shifted by it
  // before the paste happens.
  if (!BeginEdit(area, pastedLength, false, text)) return;
  ChartTEStylePaste(area, true, text->textRecord);
}

void CutFromText(ChartArea* area, ChartTextParts* text) {
  if (!BeginEdit(area, 0, false, text)) return;
  ChartTECut(area, true, text->textRecord);
}

void ClearText(ChartArea* area, ChartTextParts* text) {
  if (!BeginEdit(area, 0, false, text)) return;
  ChartTEDelete(area, false, true, text->textRecord);
}

void TypeCharInText(ChartArea* area, SInt16 ch, ChartTextParts* text) {
  if (!BeginEdit(area, 1, false, text)) return;
  ChartTEKey(area, ch, text->textRecord);
}

void BackspaceInText(ChartArea* area, ChartTextParts* text) {
  if (!BeginEdit(area, 0, true, text)) return;
  // Character 8 is backspace. If BeginEdit selected a range, the key removes that; in a block
  // without references the caret is left alone and TextEdit deletes the character before it.
  ChartTEKey(area, 8, text->textRecord);
}

void KeyInText(ChartArea* area, SInt16 key, ChartTextParts* text) {
  if (!text || !text->textRecord || !*text->textRecord) return;
  // This skips BeginEdit, so key must be one that moves only the selection; a key that changed the
  // text would leave the references unshifted.
  ChartTEKey(area, key, text->textRecord);
  WidenSelection(area, text);
}

void InsertFieldRef(ChartArea* area, bool redraw, Handle reference, SInt32 length,
                    const void* bytes, ChartTextParts* text) {
  // Until the length check has passed, the reference still belongs to the caller. After that it is
  // either in the list or freed, and the caller must not use it again.
  if (!reference || !text || !text->textRecord || !*text->textRecord) return;
  TEHandle te = text->textRecord;
  length = std::max<SInt32>(length, 0);
  const SInt32 selection = (**te).selEnd - (**te).selStart;
  if (TextLength(te) - selection + length > kChartMaxTextLength) {
    RefuseLongText();
    return;
  }
  KeepReferencesWhole(area, length, text);
  // Read after KeepReferencesWhole, which may have moved the start to the left edge of a
  // reference. The same call may have freed an emptied list, which is why one is created below.
  const SInt32 start = (**te).selStart;
  if (!text->fieldRefs) text->fieldRefs = NewList();
  SetFieldRefTextStart(reference, Clamp16(start + 1));
  SetFieldRefTextLength(reference, Clamp16(length));
  if (!text->fieldRefs ||
      !InsertEntry(text->fieldRefs, InsertionIndex(text->fieldRefs, start), reference)) {
    // The list could not take it: the text is still replaced, and the
    // reference, which nothing holds, is freed.
    ChartDisposeHandle(&reference);
    if (FieldRefCount(text->fieldRefs) == 0) DisposeFieldRefList(&text->fieldRefs);
  }
  ChartTEDelete(area, false, redraw, te);
  if (length > 0) ChartTEInsert(area, redraw, bytes, length, te);
}

void ReplaceFieldRefTextIn(ChartArea* area, bool redraw, SInt32 length, const void* bytes,
                           TEHandle textRecord, SInt16 index, Handle list) {
  Handle ref = FieldRefAt(list, index);
  if (!ref || !textRecord || !*textRecord) return;
  length = std::max<SInt32>(length, 0);
  // The old length is kept in a local because the record is overwritten before the text is
  // changed, and the old range must still be selected afterwards. The block's earlier selection is
  // not put back.
  const SInt32 old = FieldRefTextLength(ref), start = FieldRefTextStart(ref);
  if (start < 1 || start - 1 + old > TextLength(textRecord)) return;  // damaged: left alone
  if (TextLength(textRecord) - old + length > kChartMaxTextLength) {
    RefuseLongText();
    return;
  }
  SetFieldRefTextLength(ref, Clamp16(length));
  // Passing the reference's own start leaves it in place and moves the ones behind it. If a
  // reference at 2 grows from 3 to 5 characters, one at 6 moves to 8.
  if (length != old) ShiftFieldRefs(area, start, length - old, list);
  ChartTESetSelect(area, false, start - 1, start - 1 + old, textRecord);
  ChartTEDelete(area, false, redraw, textRecord);
  if (length > 0) ChartTEInsert(area, redraw, bytes, length, textRecord);
}

void ReplaceFieldRefText(ChartArea* area, SInt16 index, SInt32 length, const void* bytes,
                         ChartTextParts* text) {
  if (!text) return;
  ReplaceFieldRefTextIn(area, true, length, bytes, text->textRecord, index, text->fieldRefs);
}

void CopyStyledRange(ChartArea* area, bool redraw, const ChartTextParts& source,
                     ChartTextParts* target) {
  TEHandle from = source.textRecord;
  TEHandle to = target ? target->textRecord : nullptr;
  if (!from || !*from || !to || !*to) return;
  const SInt32 b = (**from).selStart, c = (**from).selEnd;
  const SInt32 selection = (**to).selEnd - (**to).selStart;
  if (TextLength(to) - selection + (c - b) > kChartMaxTextLength) return;
  if (FieldRefCount(target->fieldRefs) > 0) KeepReferencesWhole(area, c - b, target);
  // The insertion point is read only now, because widening over the target's references may have
  // moved it to the left.
  const SInt32 t = (**to).selStart;

  // The source's references wholly inside [b, c), moved to the target's
  // selection start; one cut by the source's selection stays behind.
  std::vector<Handle> copies;
  const SInt16 count = FieldRefCount(source.fieldRefs);
  for (SInt16 i = 1; i <= count; ++i) {
    Handle ref = FieldRefAt(source.fieldRefs, i);
    const SInt32 s = FieldRefTextStart(ref) - 1, length = FieldRefTextLength(ref);
    if (s < b || s + length > c || !IsWholeFieldRef(ref)) continue;
    // HandToHand overwrites its argument with the new handle, so it is given a local variable and
    // the source list keeps its own record.
    Handle copy = ref;
    if (HandToHand(&copy) != noErr) continue;
    // s and b are offsets in the source and t is one in the target; the 1 makes the result 1-based
    // again. With s = 2, b = 1 and t = 1 the copy starts at 3.
    SetFieldRefTextStart(copy, Clamp16(SInt64(s) - b + 1 + t));
    copies.push_back(copy);
  }
  if (!copies.empty()) {
    if (!target->fieldRefs) target->fieldRefs = NewList();
    // The copies come in source order and are placed one after another, so a single index stepped
    // forward keeps the list sorted. An index of 0 stands for a list that could not be made, and
    // then every copy is freed.
    SInt16 at = target->fieldRefs ? InsertionIndex(target->fieldRefs, t) : 0;
    for (Handle copy : copies) {
      if (at > 0 && InsertEntry(target->fieldRefs, at, copy)) {
        ++at;
      } else {
        ChartDisposeHandle(&copy);
      }
    }
    if (FieldRefCount(target->fieldRefs) == 0) DisposeFieldRefList(&target->fieldRefs);
  }
  if (b < c) {
    StScrpHandle styles = ChartTEGetStyleScrap(area, false, from);
    ChartTEDelete(area, false, redraw, to);
    // The call gets a raw pointer into the source text and may allocate memory, which can move an
    // unlocked block.
    HLock((**from).hText);
    ChartTEStyleInsert(area, redraw, *(**from).hText + b, c - b, styles, to);
    HUnlock((**from).hText);
    if (styles) DisposeHandle(styles);
  }
}

void ClampTextRange(ChartArea* area, SInt32* start, SInt32* end, const ChartTextParts& text) {
  if (!start || !end) return;
  // Widening runs before the clamp. With a text of 16 characters and no reference cut, 3..99
  // becomes 3..16, and 20..18 becomes 16..16 since the start is pulled back to the clamped end.
  WidenToFieldRefs(area, *start, *end, start, end, text.fieldRefs);
  const SInt32 length = TextLength(text.textRecord);
  if (*end > length) *end = length;
  if (*start > *end) *start = *end;
}

void SetTextSelection(ChartArea* area, bool redraw, SInt32* start, SInt32* end,
                      ChartTextParts* text) {
  if (!text || !start || !end) return;
  ClampTextRange(area, start, end, *text);
  ChartTESetSelect(area, redraw, *start, *end, text->textRecord);
}

void ClickInText(ChartArea* area, Point point, bool extend, ChartTextParts* text) {
  if (!text || !text->textRecord || !*text->textRecord) return;
  ChartTEClick(area, point, extend, text->textRecord);
  WidenSelection(area, text);
}

// ---- The texts of a reference ----

void SetFieldRefFormat(ChartArea*, SInt32 length, const void* bytes, Handle reference) {
  if (!IsWholeFieldRef(reference)) return;
  length = std::clamp<SInt32>(length, 0, 32767);
  const Size source = FieldRefSourceLength(reference);
  const Size size = kChartFieldRefHeaderSize + source + length;
  if (size != GetHandleSize(reference)) {
    SetHandleSize(reference, size);
    // Leaving before the length is written keeps the old length matched to the old size, so the
    // record is still whole after a failed resize.
    if (MemError() != noErr) return;
  }
  Write16(reference, kFormatLength, SInt16(length));
  if (length > 0 && bytes)
    std::memcpy(*reference + kChartFieldRefHeaderSize + source, bytes, size_t(length));
}

void SetFieldRefSource(ChartArea*, SInt32 length, const void* bytes, Handle reference) {
  if (!IsWholeFieldRef(reference)) return;
  length = std::clamp<SInt32>(length, 0, 32767);
  const Size oldSource = FieldRefSourceLength(reference);
  const Size format = FieldRefFormatLength(reference);
  // The format text lies behind the source, so it is saved before the resize and written back at
  // its new place. Going from 15 to 3 source bytes with a 10-byte format, it moves from byte 29 to
  // 17; shrinking first would cut it off.
  std::vector<UInt8> formatText(static_cast<size_t>(format));
  if (format > 0)
    std::memcpy(formatText.data(), *reference + kChartFieldRefHeaderSize + oldSource,
                size_t(format));
  const Size size = kChartFieldRefHeaderSize + length + format;
  if (size != GetHandleSize(reference)) {
    SetHandleSize(reference, size);
    if (MemError() != noErr) return;
  }
  Write16(reference, kSourceLength, SInt16(length));
  if (length > 0 && bytes)
    std::memcpy(*reference + kChartFieldRefHeaderSize, bytes, size_t(length));
  if (format > 0)
    std::memcpy(*reference + kChartFieldRefHeaderSize + length, formatText.data(), size_t(format));
}

namespace {

void GetText(Handle reference, Size offset, SInt32 length, Str255 out) {
  // Set first so that a damaged record or an empty text gives an empty string. The length byte of
  // a Pascal string is also why at most 255 bytes are copied.
  out[0] = 0;
  if (!IsWholeFieldRef(reference) || length <= 0) return;
  const SInt32 n = std::min<SInt32>(length, 255);
  std::memcpy(out + 1, *reference + offset, size_t(n));
  out[0] = UInt8(n);
}

}  // namespace

void GetFieldRefSource(ChartArea*, Str255 out, Handle reference) {
  if (!out) return;
  GetText(reference, kChartFieldRefHeaderSize, FieldRefSourceLength(reference), out);
}

void GetFieldRefFormat(ChartArea*, Str255 out, Handle reference) {
  if (!out) return;
  // The offset is computed from a length that may be wrong, but GetText checks the whole record
  // before it uses it.
  GetText(reference, kChartFieldRefHeaderSize + Size(FieldRefSourceLength(reference)),
          FieldRefFormatLength(reference), out);
}

OSErr CopyFieldRefSource(ChartArea*, Handle reference, Handle* out) {
  if (!out) return paramErr;
  *out = nullptr;
  if (!IsWholeFieldRef(reference)) return nilHandleErr;
  // PtrToHand allocates, and an unlocked record could move under the raw pointer passed to it. The
  // result is a bare handle without a length byte, so nothing is cut to 255.
  HLock(reference);
  const OSErr err =
      PtrToHand(*reference + kChartFieldRefHeaderSize, out, Size(FieldRefSourceLength(reference)));
  HUnlock(reference);
  return err;
}

OSErr CopyFieldRefs(ChartArea*, Handle refs, Handle* copy) {
  if (!copy) return paramErr;
  *copy = nullptr;
  if (!refs) return noErr;
  const SInt16 count = FieldRefCount(refs);
  Handle list = NewHandleClear(kListHeader + count * kEntry);
  // The fallback code makes sure that a missing list is not reported as success when MemError
  // holds no error.
  if (!list) return MemError() != noErr ? MemError() : OSErr(memFullErr);
  for (SInt16 i = 1; i <= count; ++i) {
    Handle ref = FieldRefAt(refs, i);
    const OSErr err = HandToHand(&ref);
    if (err != noErr) {
      // The count covers just the copies made so far, so the disposal frees those and no original.
      // If the third copy fails, two are freed.
      SetCount(list, SInt16(i - 1));
      DisposeFieldRefList(&list);
      return err;
    }
    SetAt(list, i, ref);
    SetCount(list, i);
  }
  *copy = list;
  return noErr;
}
