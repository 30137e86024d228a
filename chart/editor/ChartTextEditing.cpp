// The kind-10 record works by exchange: whatever a change takes out of the
// block goes into the saved text, and Undo puts it back while taking out
// what the change put in, so the same record serves Undo and Redo as often
// as they alternate. Every text move between the block, the saved text and
// the private clipboard goes through CopyStyledRange, which carries the
// styles and the references wholly inside the range, and every removal
// through the block edits, which delete the references they cover.
//
// The clipboard's side is an exchange too. Cut and Copy keep the scrap's
// text as it was in the saved text; Undo puts that back on the scrap, and
// Redo keeps the scrap's text again before copying the range, so the
// clipboard's former text survives any number of Undo and Redo. (Saving the
// copied range after the Undo instead would lose the former text at the
// first Redo.) A scrap text longer than a record holds cannot be kept: the
// Cut or Copy then happens without an undo record rather than with one that
// would empty the clipboard.
//
// A change that would leave the block over 32,760 characters is refused
// before anything, record included, is touched: the beep of the desktop
// program, and a line in the log, which is what the daemon has of it.
#include "chart/editor/ChartTextEditing.h"

#include <algorithm>
#include <cstring>

#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartTextEdit.h"
#include "chart/editor/ChartApplyAttributes.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartClipboard.h"
#include "chart/editor/ChartFieldRefs.h"
#include "chart/editor/ChartLinks.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartTextObjects.h"
#include "chart/editor/ChartUndoEdits.h"
#include "chart/editor/ChartView.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Scrap.h"

namespace chart_text_editing {

// The change bits a closed block reports: text, font, size, face and
// alignment.
constexpr SInt32 kClosedBlockChanges = 0x7C0000;
constexpr SInt16 kEventCodeDeleted = 6;
constexpr SInt16 kDeleteKey = 8;
// The saved text and the private clipboard's text draw nowhere.
constexpr Rect kOffscreenRect = {-32000, -32000, -30000, -30000};

TEHandle OpenRecord(ChartArea* area) {
  if (area == nullptr || area->textEdit == nullptr || !ChartIsUsableHandle(area->textEdit))
    return nullptr;
  TEHandle te = TextObjectParts(area->textEdit).textRecord;
  return te != nullptr && *te != nullptr ? te : nullptr;
}

SInt32 TextLength(TEHandle te) { return te != nullptr && *te != nullptr ? (**te).teLength : 0; }

// Whether replacing the selection of te by `inserted` characters keeps
// within the limit; a refusal beeps and is logged.
bool FitsAfterReplacing(TEHandle te, SInt64 inserted) {
  const SInt64 selection = SInt64((**te).selEnd) - (**te).selStart;
  if (SInt64(TextLength(te)) - selection + inserted <= kChartMaxTextLength) return true;
  RefuseLongText();
  return false;
}

// The record's block (copied in and out: it holds handles but no pointers
// into itself).
bool GetRecord(ChartArea* area, ChartTypingUndo* record) {
  if (area == nullptr || area->undo.kind != kChartUndoTyping) return false;
  Handle block = area->undoData[0];
  if (block == nullptr || *block == nullptr || GetHandleSize(block) < Size(sizeof *record))
    return false;
  std::memcpy(record, *block, sizeof *record);
  return true;
}
void PutRecord(ChartArea* area, const ChartTypingUndo& record) {
  Handle block = area->undoData[0];
  if (block != nullptr && *block != nullptr && GetHandleSize(block) >= Size(sizeof record))
    std::memcpy(*block, &record, sizeof record);
}

ChartTextParts SavedParts(const ChartTypingUndo& record) {
  return ChartTextParts{record.savedText, record.savedRuns};
}

// Runs edit on the open block inside ApplyToOpenText (layout, growth by a
// typed return, invalidation), its parts stored back afterwards.
void EditOpenBlock(ChartArea* area, UInt8 key, ChartOpenTextHandler edit) {
  ChartTextAttribute params;
  params.target = area->textEdit;
  params.key = key;
  ApplyToOpenText(area, params, edit);
}

// Selects [start, end) of te without drawing.
void Select(ChartArea* area, SInt32 start, SInt32 end, TEHandle te) {
  ChartTESetSelect(area, false, start, end, te);
}

// A new offscreen styled record, nil without memory.
TEHandle NewOffscreenText(ChartArea* area) {
  return ChartTEStyleNew(area, &kOffscreenRect, &kOffscreenRect);
}

// The steps Cut, Copy and their Redo share once the record (when there is
// one) names the range: the scrap's text kept in the saved text, the
// private clipboard made of the range, and the range cut or copied onto the
// scrap.
void CutOrCopySteps(ChartArea* area, bool cut) {
  TEHandle te = OpenRecord(area);
  if (te == nullptr) return;
  if (area->undo.kind == kChartUndoTyping && !ScrapIntoSavedText(area)) {
    platform::Log(platform::LogLevel::kWarning,
                  "Chart: the clipboard's text cannot be kept for undo; the change has none");
    ForgetUndo(area);
  }
  ChartTextParts block = TextObjectParts(area->textEdit);
  SInt32 start = (**te).selStart, end = (**te).selEnd;
  SetTextSelection(area, false, &start, &end, &block);
  (void)ClearCurrentScrap();
  DiscardPrivateClipboard();
  RememberCurrentScrap();
  if (TEHandle clip = NewOffscreenText(area)) {
    ChartTextParts copy{clip, nullptr};
    CopyStyledRange(area, false, block, &copy);
    gChartGlobals->clip[kChartClipText] = reinterpret_cast<Handle>(clip);
    gChartGlobals->clip[kChartClipTextRuns] = copy.fieldRefs;
  }
  if (cut) {
    EditOpenBlock(area, 0, [](ChartArea* a, const ChartTextAttribute& p) {
      ChartTextParts parts = TextObjectParts(p.target);
      CutFromText(a, &parts);
      StoreTextObjectParts(parts, p.target);
    });
  } else {
    ChartTECopy(area, false, te);
  }
  (void)TEToScrap();
  RememberCurrentScrap();
}

// The private clipboard's text as parts with its whole text selected; nil
// parts without one.
ChartTextParts ClipboardText() {
  ChartTextParts parts;
  if (gChartGlobals == nullptr) return parts;
  auto te = reinterpret_cast<TEHandle>(gChartGlobals->clip[kChartClipText]);
  if (te == nullptr || *te == nullptr) return parts;
  TESetSelect(0, (**te).teLength, te);
  parts.textRecord = te;
  parts.fieldRefs = gChartGlobals->clip[kChartClipTextRuns];
  return parts;
}

// The scrap's text length (0 without 'TEXT').
Size ScrapTextSize() {
  ScrapRef scrap = nullptr;
  Size size = 0;
  if (GetCurrentScrap(&scrap) != noErr || GetScrapFlavorSize(scrap, 'TEXT', &size) != noErr)
    return 0;
  return size;
}

// Pastes the private clipboard's text, else the scrap's, over the open
// block's selection; false (nothing changed) when refused or absent.
bool PasteClipboardOrScrap(ChartArea* area) {
  TEHandle te = OpenRecord(area);
  ChartTextParts clip = ClipboardText();
  if (clip.textRecord != nullptr) {
    if (!FitsAfterReplacing(te, TextLength(clip.textRecord))) return false;
    EditOpenBlock(area, 0, [](ChartArea* a, const ChartTextAttribute& p) {
      ChartTextParts from = ClipboardText();
      ChartTextParts into = TextObjectParts(p.target);
      CopyStyledRange(a, false, from, &into);
      StoreTextObjectParts(into, p.target);
    });
    return true;
  }
  const Size size = ScrapTextSize();
  if (size <= 0 || !FitsAfterReplacing(te, size) || TEFromScrap() != noErr) return false;
  EditOpenBlock(area, 0, [](ChartArea* a, const ChartTextAttribute& p) {
    ChartTextParts parts = TextObjectParts(p.target);
    PasteIntoText(a, TEGetScrapLength(), &parts);
    StoreTextObjectParts(parts, p.target);
  });
  return true;
}

// Begins a paste record (sub-kind 4) over the selection, its characters
// saved; no record without memory.
void BeginPasteRecord(ChartArea* area) {
  TEHandle te = OpenRecord(area);
  if (te == nullptr) return;
  BeginUndo(area, kChartUndoTyping);
  if (NewSavedText(area) != noErr) {
    ForgetUndo(area);
    return;
  }
  ChartTypingUndo record;
  if (!GetRecord(area, &record)) return;
  record.subKind = kChartTypingPaste;
  PutRecord(area, record);
  RecordTextSelection(area);
  SaveTextRange(area, (**te).selStart, (**te).selEnd, 0);
}

// Fixes an open typing or paste record at the selection's end.
void FixTypedEnd(ChartArea* area) {
  ChartTypingUndo record;
  TEHandle te = OpenRecord(area);
  if (te == nullptr || !GetRecord(area, &record)) return;
  if ((record.subKind == kChartTypingEdit || record.subKind == kChartTypingPaste) &&
      !record.endFixed) {
    record.typedEnd = (**te).selEnd;
    record.endFixed = 1;
    PutRecord(area, record);
  }
}

// Whether a block is left with nothing to show: no text, no reference.
bool IsEmptyBlock(Handle object) {
  if (ObjectKind(object) != kChartTextObject) return false;
  const ChartTextParts parts = TextObjectParts(object);
  return TextLength(parts.textRecord) == 0 && FieldRefCount(parts.fieldRefs) == 0;
}

// Takes a top-level object out of the area's list and disposes it; false
// (the object kept) when it is not in the list.
bool DeleteTopLevelObject(ChartArea* area, Handle object) {
  const SInt16 n = ObjectArrayCount(area->objects);
  for (SInt16 i = 0; i < n; ++i) {
    if (ObjectArrayAt(area->objects, i) != object) continue;
    const bool selected = (ObjectFlags(object) & kChartObjSelected) != 0;
    SetObjectSelected(area, false, object);
    // The publications let go of it first: they only refer to the area's
    // objects. (The undo record was discarded, so no copy is kept.)
    SetObjectDeleted(area, true, object);
    RemoveDeletedFromLinks(area, false);
    SetObjectArrayAt(area->objects, i, nullptr);
    CompactObjectArray(area, area->objects);
    // The selection group only refers to the document's objects: it is
    // made again without the block before the block is freed.
    if (selected || area->selection != nullptr) RebuildSelection(area);
    DisposeChartObject(area, &object);
    return true;
  }
  return false;
}

}  // namespace chart_text_editing

using namespace chart_text_editing;

// ---------------------------------------------------------------------------
// Opening and closing

void BeginTextEditing(ChartArea* area, Handle object) {
  if (area == nullptr || !IsEditableText(object)) return;
  if (area->textEdit == object) return;
  if (area->textEdit != nullptr) EndTextEditing(area, area->textEdit);
  ForgetUndo(area);
  TEHandle te = TextObjectParts(object).textRecord;
  if (te == nullptr || *te == nullptr) return;
  area->textEdit = object;
  (void)SetTextBeingEdited(area, true, object);
  ChartTEActivate(area, true, te);
  // The next update draws it as an open block.
  InvalidateObject(area, object);
}

void EndTextEditing(ChartArea* area, Handle object) {
  if (area == nullptr || object == nullptr || area->textEdit != object) return;
  ForgetUndo(area);
  if (TEHandle te = TextObjectParts(object).textRecord; te != nullptr && *te != nullptr) {
    ChartTEActivate(area, false, te);
    Select(area, 0, 0, te);
  }
  InvalidateObject(area, object);
  MarkObjectChanged(area, object);
  area->linkFlags |= kClosedBlockChanges;
  (void)SetTextBeingEdited(area, false, object);
  area->textEdit = nullptr;
  // A block left empty is no object any more; one that only shows a
  // reference still shows something.
  if (IsEmptyBlock(object) && DeleteTopLevelObject(area, object))
    area->eventCode = kEventCodeDeleted;
}

// ---------------------------------------------------------------------------
// Keys and clicks

void TypeKey(ChartArea* area, SInt16 key) {
  TEHandle te = OpenRecord(area);
  if (te == nullptr || !FitsAfterReplacing(te, 1)) return;
  EditOpenBlock(area, UInt8(key), [](ChartArea* a, const ChartTextAttribute& p) {
    ChartTextParts parts = TextObjectParts(p.target);
    // Whole references before the record saves what typing replaces.
    SInt32 start = (**parts.textRecord).selStart, end = (**parts.textRecord).selEnd;
    SetTextSelection(a, false, &start, &end, &parts);
    BeginTypingUndo(a);
    parts = TextObjectParts(p.target);
    TypeCharInText(a, p.key, &parts);
    StoreTextObjectParts(parts, p.target);
  });
}

void DeleteInText(ChartArea* area, SInt16 key) {
  TEHandle te = OpenRecord(area);
  if (te == nullptr) return;
  if ((**te).selStart == (**te).selEnd && (key == 0 || (**te).selStart == 0)) return;
  EditOpenBlock(area, key == 0 ? 0 : kDeleteKey, [](ChartArea* a, const ChartTextAttribute& p) {
    ChartTextParts parts = TextObjectParts(p.target);
    TEHandle record = parts.textRecord;
    SInt32 start = (**record).selStart, end = (**record).selEnd;
    SetTextSelection(a, false, &start, &end, &parts);
    BeginTypingUndo(a);
    if (start == end) {
      --start;  // the character before the caret, or the reference it ends
      SetTextSelection(a, false, &start, &end, &parts);
    }
    ChartTypingUndo undo;
    if (GetRecord(a, &undo) && end <= undo.typedStart) {
      // Old text in front of what was typed: it comes back in front.
      SaveTextRange(a, start, end, 0);
      if (GetRecord(a, &undo)) {
        undo.typedStart = SInt16(undo.typedStart - (end - start));
        PutRecord(a, undo);
      }
    }
    parts = TextObjectParts(p.target);
    ClearText(a, &parts);
    StoreTextObjectParts(parts, p.target);
  });
}

void NoteTextClick(ChartArea* area, Point where, bool extend) {
  if (OpenRecord(area) == nullptr) return;
  FixTypedEnd(area);
  ChartTextParts parts = TextObjectParts(area->textEdit);
  ClickInText(area, where, extend, &parts);
  StoreTextObjectParts(parts, area->textEdit);
}

void NoteTextArrow(ChartArea* area, SInt16 key) {
  if (OpenRecord(area) == nullptr) return;
  FixTypedEnd(area);
  ChartTextParts parts = TextObjectParts(area->textEdit);
  KeyInText(area, key, &parts);
  StoreTextObjectParts(parts, area->textEdit);
}

// ---------------------------------------------------------------------------
// The Edit menu

namespace {
void BeginClipboardRecord(ChartArea* area, UInt8 subKind) {
  BeginUndo(area, kChartUndoTyping);
  if (NewSavedText(area) != noErr) {
    ForgetUndo(area);
    return;
  }
  ChartTypingUndo record;
  if (!GetRecord(area, &record)) return;
  record.subKind = subKind;
  PutRecord(area, record);
  RecordTextSelection(area);
}
}  // namespace

void CutText(ChartArea* area) {
  ForgetUndo(area);
  TEHandle te = OpenRecord(area);
  if (te == nullptr || (**te).selStart == (**te).selEnd) return;
  MarkAreaDirty(area);
  BeginClipboardRecord(area, kChartTypingCut);
  CutOrCopySteps(area, true);
}

void CopyText(ChartArea* area) {
  ForgetUndo(area);
  TEHandle te = OpenRecord(area);
  if (te == nullptr || (**te).selStart == (**te).selEnd) return;
  BeginClipboardRecord(area, kChartTypingCopy);
  CutOrCopySteps(area, false);
}

void PasteText(ChartArea* area) {
  ForgetUndo(area);
  TEHandle te = OpenRecord(area);
  if (te == nullptr) return;
  FollowScrapChanges();
  const ChartTextParts clip = ClipboardText();
  const Size incoming = clip.textRecord != nullptr ? TextLength(clip.textRecord) : ScrapTextSize();
  if (clip.textRecord == nullptr && incoming <= 0) return;
  if (!FitsAfterReplacing(te, incoming)) return;
  MarkAreaDirty(area);
  BeginPasteRecord(area);
  if (!PasteClipboardOrScrap(area)) ForgetUndo(area);
}

void RedoCutText(ChartArea* area) {
  ChartTypingUndo record;
  TEHandle te = OpenRecord(area);
  if (te == nullptr || !GetRecord(area, &record)) return;
  Select(area, record.selStart, record.selEnd, te);
  CutOrCopySteps(area, true);
}

// ---------------------------------------------------------------------------
// The record

void BeginTypingUndo(ChartArea* area) {
  TEHandle te = OpenRecord(area);
  if (te == nullptr) return;
  ChartTypingUndo record;
  if (GetRecord(area, &record) && record.subKind == kChartTypingEdit && !record.endFixed &&
      record.objectId == ObjectId(area->textEdit) && area->undo.flag != 0)
    return;  // the typing goes on
  BeginUndo(area, kChartUndoTyping);
  if (NewSavedText(area) != noErr) {
    ForgetUndo(area);
    return;
  }
  RecordTextSelection(area);
  SaveTextRange(area, (**te).selStart, (**te).selEnd, 0);
}

void RecordTextSelection(ChartArea* area) {
  TEHandle te = OpenRecord(area);
  ChartTypingUndo record;
  if (te == nullptr || !GetRecord(area, &record)) return;
  record.objectId = ObjectId(area->textEdit);
  record.selStart = (**te).selStart;
  record.selEnd = (**te).selEnd;
  record.typedStart = record.selStart;
  record.typedEnd = record.selEnd;
  PutRecord(area, record);
}

void EmptySavedText(ChartArea* area) {
  ChartTypingUndo record;
  if (!GetRecord(area, &record) || record.savedText == nullptr) return;
  Select(area, 0, TextLength(record.savedText), record.savedText);
  ChartTEDelete(area, false, false, record.savedText);
  DisposeFieldRefList(&record.savedRuns);
  PutRecord(area, record);
}

void SaveTextRange(ChartArea* area, SInt32 start, SInt32 end, SInt32 at) {
  TEHandle te = OpenRecord(area);
  ChartTypingUndo record;
  if (te == nullptr || !GetRecord(area, &record) || record.savedText == nullptr) return;
  start = std::clamp<SInt32>(start, 0, TextLength(te));
  end = std::clamp<SInt32>(end, start, TextLength(te));
  if (start == end) return;
  at = std::clamp<SInt32>(at, 0, TextLength(record.savedText));
  const SInt16 selStart = (**te).selStart, selEnd = (**te).selEnd;
  Select(area, start, end, te);
  Select(area, at, at, record.savedText);
  ChartTextParts saved = SavedParts(record);
  CopyStyledRange(area, false, TextObjectParts(area->textEdit), &saved);
  record.savedRuns = saved.fieldRefs;
  PutRecord(area, record);
  Select(area, selStart, selEnd, te);
}

bool InsertSavedText(ChartArea* area, SInt32 length) {
  TEHandle te = OpenRecord(area);
  ChartTypingUndo record;
  if (te == nullptr || !GetRecord(area, &record) || record.savedText == nullptr) return false;
  length = std::clamp<SInt32>(length, 0, TextLength(record.savedText));
  if (!FitsAfterReplacing(te, length)) return false;
  ChartTextParts block = TextObjectParts(area->textEdit);
  if (length == 0) {
    ClearText(area, &block);
  } else {
    Select(area, 0, length, record.savedText);
    CopyStyledRange(area, false, SavedParts(record), &block);
  }
  StoreTextObjectParts(block, area->textEdit);
  return true;
}

bool ScrapIntoSavedText(ChartArea* area) {
  EmptySavedText(area);
  ChartTypingUndo record;
  if (!GetRecord(area, &record) || record.savedText == nullptr) return false;
  const Size size = ScrapTextSize();
  if (size <= 0) return true;  // the clipboard holds no text
  if (size > kChartMaxTextLength || TEFromScrap() != noErr) return false;
  ChartTextParts saved = SavedParts(record);
  PasteIntoText(area, TEGetScrapLength(), &saved);
  record.savedRuns = saved.fieldRefs;
  PutRecord(area, record);
  return TextLength(record.savedText) == TEGetScrapLength();
}

void SavedTextToScrap(ChartArea* area) {
  ChartTypingUndo record;
  if (!GetRecord(area, &record) || record.savedText == nullptr) return;
  (void)ClearCurrentScrap();
  DiscardPrivateClipboard();
  if (TextLength(record.savedText) > 0) {
    Select(area, 0, TextLength(record.savedText), record.savedText);
    ChartTextParts saved = SavedParts(record);
    CutFromText(area, &saved);
    record.savedRuns = saved.fieldRefs;
    PutRecord(area, record);
    (void)TEToScrap();
  }
  RememberCurrentScrap();
}

OSErr NewSavedText(ChartArea* area) {
  if (area == nullptr || area->undo.kind != kChartUndoTyping) return paramErr;
  DisposeTypingUndo(&area->undoData[0]);
  ChartTypingUndo record;
  record.savedText = NewOffscreenText(area);
  if (record.savedText == nullptr) return memFullErr;
  Handle block = NewHandleClear(sizeof record);
  if (block == nullptr) {
    ChartTEDispose(area, &record.savedText);
    return memFullErr;
  }
  if (area->textEdit != nullptr) record.objectId = ObjectId(area->textEdit);
  std::memcpy(*block, &record, sizeof record);
  area->undoData[0] = block;
  return noErr;
}

void BeginInsertUndo(ChartArea* area) {
  if (OpenRecord(area) == nullptr) return;
  MarkAreaDirty(area);
  BeginPasteRecord(area);
}

// ---------------------------------------------------------------------------
// Undo and Redo

void SwapTypedText(ChartArea* area, ChartTypingUndo* params) {
  TEHandle te = OpenRecord(area);
  if (te == nullptr || params == nullptr || params->savedText == nullptr) return;
  const SInt32 n = TextLength(params->savedText);
  const SInt32 start = std::clamp<SInt32>(params->typedStart, 0, TextLength(te));
  const SInt32 end = std::clamp<SInt32>(params->endFixed ? params->typedEnd : (**te).selEnd, start,
                                        TextLength(te));
  // The text comes back whole or not at all.
  if (SInt64(TextLength(te)) - (end - start) + n > kChartMaxTextLength) {
    (void)FitsAfterReplacing(te, SInt64(kChartMaxTextLength) + 1);
    return;
  }
  PutRecord(area, *params);
  if (start < end) SaveTextRange(area, start, end, n);
  Select(area, start, end, te);
  ChartTextParts block = TextObjectParts(area->textEdit);
  ClearText(area, &block);
  StoreTextObjectParts(block, area->textEdit);
  (void)InsertSavedText(area, n);
  ChartTypingUndo record;
  if (!GetRecord(area, &record)) return;
  // The first n characters were the old text; what follows is the text just
  // taken out, which the next swap puts back.
  Select(area, 0, n, record.savedText);
  ChartTextParts saved = SavedParts(record);
  ClearText(area, &saved);
  record.savedRuns = saved.fieldRefs;
  record.typedStart = SInt16(start);
  record.typedEnd = SInt16(start + n);
  record.endFixed = 1;
  Select(area, record.typedStart, record.typedEnd, te);
  *params = record;
  PutRecord(area, record);
}

void UndoTypingEdit(ChartArea* area) {
  ChartTypingUndo record;
  TEHandle te = OpenRecord(area);
  if (te == nullptr || !GetRecord(area, &record) || record.objectId != ObjectId(area->textEdit))
    return;
  const bool undoing = area->undo.flag != 0;
  switch (record.subKind) {
    case kChartTypingEdit:
    case kChartTypingPaste:
      EditOpenBlock(area, 0, [](ChartArea* a, const ChartTextAttribute&) {
        ChartTypingUndo r;
        if (GetRecord(a, &r)) SwapTypedText(a, &r);
      });
      break;
    case kChartTypingCut:
      if (undoing) {
        Select(area, record.selStart, record.selStart, te);
        if (!PasteClipboardOrScrap(area)) return;
        Select(area, record.selStart, record.selEnd, te);
        SavedTextToScrap(area);
      } else {
        RedoCutText(area);
      }
      break;
    case kChartTypingCopy:
      if (undoing) {
        SavedTextToScrap(area);
      } else {
        Select(area, record.selStart, record.selEnd, te);
        CutOrCopySteps(area, false);
      }
      break;
    default: break;
  }
}

void DisposeTypingUndo(Handle* record) {
  if (record == nullptr || *record == nullptr) return;
  if (**record != nullptr && GetHandleSize(*record) >= Size(sizeof(ChartTypingUndo))) {
    ChartTypingUndo saved;
    std::memcpy(&saved, **record, sizeof saved);
    ChartTEDispose(nullptr, &saved.savedText);
    DisposeFieldRefList(&saved.savedRuns);
  }
  ChartDisposeHandle(record);
}
