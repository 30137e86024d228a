/*
 * Reads and writes a form dialog's variables, and queries or changes the objects on its form, by
 * C-string name. A null record or name is turned away first; the name then becomes a Pascal string
 * and goes one of three ways: a language call made while the dialog's variables are current,
 * direct access to the dialog's own table, or a walk over the form's object records. Rectangle
 * lookups stop at the first match from page 0 upward, while the walks that change objects reach
 * every match from the last page down. The record's form context supplies the form, the focus and
 * the last drop.
 */
#include "forms/entry/ui/FormDialogVariables.h"

#include <cstring>

#include "forms/entry/FormDialogValues.h"
#include "forms/entry/HListModel.h"
#include "forms/entry/HListRows.h"
#include "forms/entry/ui/FormDialogToolkit.h"
#include "forms/entry/ui/HListEditing.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/VFilteredTextEdit.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/FormSizing.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/SortOrder.h"
#include "framework/system/StructureHelpers.h"
#include "language/commands/FormObjectRefs.h"
#include "language/core/VQ7Variables.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextEdit.h"

namespace forms {

namespace {

// A variable's format starts at this offset; the record holds it and its
// length byte plus three bytes of slack.
constexpr Size kDialogFormatRecordBytes = 219;
// The extra record's filter text starts here.
constexpr Size kDialogFilterRecordBytes = 71;

// Runs `body` with the dialog's variables current.
template <typename Body>
auto InContext(FormDialogRecord* record, Body body) {
  // Push and pop must receive the same frame, so it has to outlive body. As a local it also gives
  // nested calls a frame each.
  FormDialogContextFrame frame;
  PushFormDialogContext(record, &frame);
  // Popping in a destructor means it happens after the return expression is evaluated: body's
  // result is computed while the dialog's variables are still current, and an early return inside
  // body cannot skip the pop. The same form serves bodies that return nothing.
  struct Pop {
    FormDialogRecord* record;
    FormDialogContextFrame* frame;
    ~Pop() { PopFormDialogContext(record, frame); }
  } pop{record, &frame};
  return body();
}

bool Usable(FormDialogRecord* record, const char* name) {
  return record != nullptr && name != nullptr;
}

void Name(const char* name, Str255 out) { (void)CToPStringCopy(name, kDialogNameLimit + 1, out); }

// Object names go through this comparison as well, so both kinds of lookup follow one matching
// rule.
bool SameName(ConstStr255Param a, ConstStr255Param b) {
  return CompareVariableNames(a, b) == kCompareEqual;
}

// The kind is tested before the name is read, because variableName belongs to the layout of
// variable objects and means nothing in a record of another kind.
bool MatchesVariable(Handle r, ConstStr255Param name) {
  if (FormObjectRecord::kind::Get(r) != kVariableObject) return false;
  Str255 own;
  VariableObjectRecord::variableName::Get(r, own);
  return SameName(own, name);
}

bool MatchesObject(Handle r, ConstStr255Param name) {
  Str255 own;
  FormObjectRecord::name::Get(r, own);
  return SameName(own, name);
}

// Answers null unless the dialog has a context whose form record really is of the form kind. The
// walks below rely on this, so a dialog without a form simply yields no records.
Handle DialogForm(FormDialogRecord* record) {
  if (record == nullptr || record->formContext == nullptr) return nullptr;
  Handle form = record->formContext->form;
  if (form == nullptr || FormObjectRecord::kind::Get(form) != kFormObject) return nullptr;
  return form;
}

// Every record of every page, from the last page down to page 0.
template <typename Fn>
void WalkDown(FormDialogRecord* record, Fn fn) {
  Handle form = DialogForm(record);
  if (form == nullptr) return;
  // pageCount itself is a valid page number: with a count of 3 the pages visited are 3, 2, 1 and
  // 0. The next link is read only after fn returns, so fn may resize a record but must not free it
  // or unlink it.
  for (SInt32 page = FormRecord::pageCount::Get(form); page >= 0; --page)
    for (Handle r = FormRecord::PageFirst(form, page); r != nullptr;
         r = FormObjectRecord::next::GetHandle(r))
      fn(r);
}

// The first record `match` accepts, from page 0 upward in list order.
template <typename Match>
Handle FirstUp(FormDialogRecord* record, Match match) {
  Handle form = DialogForm(record);
  if (form == nullptr) return nullptr;
  const SInt32 pages = FormRecord::pageCount::Get(form);
  // The upper bound is inclusive as in WalkDown, but the direction is opposite: for a name present
  // on pages 0 and 2, this finds the one on page 0 and WalkDown meets the one on page 2 first.
  for (SInt32 page = 0; page <= pages; ++page)
    for (Handle r = FormRecord::PageFirst(form, page); r != nullptr;
         r = FormObjectRecord::next::GetHandle(r))
      if (match(r)) return r;
  return nullptr;
}

void Redraw(Handle r) {
  if (VFormObject* object = VFormObject::OfRecord(r)) object->Invalidate(true);
}

// The argument says whether to show while SetHidden takes the reverse, hence the test against 0. A
// record with no VFormObject behind it is skipped.
void Show(Handle r, UInt8 show) {
  if (VFormObject* object = VFormObject::OfRecord(r)) object->SetHidden(show == 0, false, nullptr);
}

// Resizes the record so that its string at `offset` holds `text`, then
// copies it; a failed resize keeps the old text (the error stays in
// LastFileError).
template <typename Field>
void ReplaceRecordString(Handle r, Size bytes, ConstStr255Param text) {
  // The resize has to come first so that a longer text has room when Field::Set writes it. For a
  // format of 10 characters the record becomes 219 + 10 = 229 bytes. Resizing may move the block,
  // so text must not point into the record itself.
  LastFileError() = ResizeHandleQuiet(r, bytes + text[0]);
  if (LastFileError() == noErr) Field::Set(r, text);
}

// The extra record of a variable of display kind 0, made when missing.
Handle EntryExtraRecord(Handle r) {
  // Other display kinds get null even if they hold an extra record, and callers take null as a
  // reason to pass over the object.
  if (VariableObjectRecord::displayKind::Get(r) != 0) return nullptr;
  Handle extra = VariableObjectRecord::extraRecord::GetHandle(r);
  if (extra == nullptr) {
    extra = NewObjectExtraRecord();
    if (extra == nullptr) return nullptr;
    // Attaching the new record to the variable lets later calls find it instead of making another.
    VariableObjectRecord::extraRecord::Set(r, extra);
  }
  return extra;
}

}  // namespace

// ---- values through the language

SInt32 GetFormDialogLong(FormDialogRecord* record, const char* name) {
  if (!Usable(record, name)) return 0;
  Str255 p;
  Name(name, p);
  return InContext(record, [&] { return GetDialogVariableLong(p); });
}

void SetFormDialogLong(FormDialogRecord* record, const char* name, SInt32 value) {
  if (!Usable(record, name)) return;
  Str255 p;
  Name(name, p);
  InContext(record, [&] { SetDialogVariableLong(p, value); });
}

// The result tells only that the record and name were usable, not that a variable of that name
// exists. The output is zeroed up front, so a refused call still leaves a defined number; a null
// value pointer is accepted.
bool GetFormDialogReal(FormDialogRecord* record, const char* name, double* value) {
  if (value != nullptr) *value = 0.0;
  if (!Usable(record, name)) return false;
  Str255 p;
  Name(name, p);
  const double number = InContext(record, [&] { return GetDialogVariableReal(p); });
  if (value != nullptr) *value = number;
  return true;
}

void SetFormDialogReal(FormDialogRecord* record, const char* name, double value) {
  if (!Usable(record, name)) return;
  Str255 p;
  Name(name, p);
  InContext(record, [&] { SetDialogVariableReal(p, value); });
}

void GetFormDialogDate(FormDialogRecord* record, const char* name, SInt16* day, SInt16* month,
                       SInt16* year) {
  // The refused call clears the three parts itself, since the language call that would otherwise
  // fill them is not reached.
  if (!Usable(record, name)) {
    if (day != nullptr) *day = 0;
    if (month != nullptr) *month = 0;
    if (year != nullptr) *year = 0;
    return;
  }
  Str255 p;
  Name(name, p);
  InContext(record, [&] { GetDialogVariableDate(p, day, month, year); });
}

void SetFormDialogDate(FormDialogRecord* record, const char* name, SInt16 day, SInt16 month,
                       SInt16 year) {
  if (!Usable(record, name)) return;
  Str255 p;
  Name(name, p);
  InContext(record, [&] { SetDialogVariableDate(p, day, month, year); });
}

SInt32 GetFormDialogTime(FormDialogRecord* record, const char* name) {
  if (!Usable(record, name)) return 0;
  Str255 p;
  Name(name, p);
  return InContext(record, [&] { return GetDialogVariableTime(p); });
}

void SetFormDialogTime(FormDialogRecord* record, const char* name, SInt32 seconds) {
  if (!Usable(record, name)) return;
  Str255 p;
  Name(name, p);
  InContext(record, [&] { SetDialogVariableTime(p, seconds); });
}

void GetFormDialogText(FormDialogRecord* record, const char* name, Str255 out) {
  // Cleared before the check so that a refused call answers an empty string; out itself must not
  // be null.
  out[0] = 0;
  if (!Usable(record, name)) return;
  Str255 p;
  Name(name, p);
  InContext(record, [&] { GetDialogVariableText(p, out); });
}

void SetFormDialogText(FormDialogRecord* record, const char* name, ConstStr255Param text) {
  if (!Usable(record, name) || text == nullptr) return;
  Str255 p;
  Name(name, p);
  InContext(record, [&] { SetDialogVariableText(p, text); });
}

Handle GetFormDialogTextHandle(FormDialogRecord* record, const char* name) {
  if (!Usable(record, name)) return nullptr;
  Str255 p;
  Name(name, p);
  return InContext(record, [&] { return GetDialogVariableTextHandle(p); });
}

void SetFormDialogTextHandle(FormDialogRecord* record, const char* name, Handle text) {
  if (!Usable(record, name)) return;
  Str255 p;
  Name(name, p);
  InContext(record, [&] { SetDialogVariableTextHandle(p, text); });
}

void SetFormDialogPicture(FormDialogRecord* record, const char* name, Handle picture) {
  if (!Usable(record, name)) return;
  Str255 p;
  Name(name, p);
  InContext(record, [&] { SetDialogVariablePicture(p, picture); });
}

// ---- values in the dialog's table

void GetFormDialogValue(FormDialogRecord* record, const char* name, LangValue* value) {
  *value = LangValue{};
  if (!Usable(record, name)) return;
  Str255 p;
  Name(name, p);
  // Table operations use the record's variables directly, so no context is pushed around them.
  GetDialogTableValue(record->variables, p, value);
}

bool SetFormDialogValue(FormDialogRecord* record, const char* name, LangValue* value,
                        UInt8 disposeOld) {
  if (!Usable(record, name)) return false;
  Str255 p;
  Name(name, p);
  return SetDialogTableValue(record->variables, p, value, disposeOld != 0);
}

bool SetFormDialogVariableFlag(FormDialogRecord* record, const char* name, UInt8 on) {
  if (!Usable(record, name)) return false;
  Str255 p;
  Name(name, p);
  return SetDialogTableVariableFlag(record->variables, p, on != 0);
}

bool GetFormDialogVariableFlag(FormDialogRecord* record, const char* name) {
  if (!Usable(record, name)) return false;
  Str255 p;
  Name(name, p);
  return GetDialogTableVariableFlag(record->variables, p);
}

bool GetFormDialogListSelection(FormDialogRecord* record, const char* name, SInt32* data,
                                SInt16* key, Str255 text) {
  // The variable holds the list's reference; only a live list is read.
  HListRecord* list = HListForReference(GetFormDialogLong(record, name));
  // This return comes before the outputs are touched. A null record or name also passes through
  // here, because GetFormDialogLong then answers 0 as the reference.
  if (list == nullptr) return false;
  (void)UpdateHListIfDirty(list);
  // Rows count from 1: with a rowCount of 5, selections 1 to 5 give an item, while 0 or 6 counts
  // as no selection. The list was brought up to date just before, so selectedRow and rowCount
  // describe its present rows.
  HListItemHandle item = list->selectedRow >= 1 && list->selectedRow <= list->rowCount
                             ? GetHListRowItem(list, list->selectedRow)
                             : nullptr;
  if (data != nullptr) *data = item != nullptr ? (**item).data : 0;
  if (key != nullptr) *key = item != nullptr ? (**item).key : 0;
  if (text != nullptr) {
    text[0] = 0;
    if (item != nullptr) {
      GetHListItemText(item, text);
      // Only the length byte is cut, so a text of 120 characters reads as its first 80. The full
      // text is written before the cut, which is why the buffer must be a whole Str255 and not
      // just 81 bytes.
      if (text[0] > kFormDialogListTextLength) text[0] = kFormDialogListTextLength;
    }
  }
  return item != nullptr;
}

// ---- objects

void ShowFormDialogVariable(FormDialogRecord* record, const char* name, UInt8 show) {
  if (!Usable(record, name)) return;
  Str255 p;
  Name(name, p);
  WalkDown(record, [&](Handle r) {
    if (MatchesVariable(r, p)) Show(r, show);
  });
}

void ShowFormDialogObject(FormDialogRecord* record, const char* name, UInt8 show) {
  if (!Usable(record, name)) return;
  Str255 p;
  Name(name, p);
  WalkDown(record, [&](Handle r) {
    if (MatchesObject(r, p)) Show(r, show);
  });
}

void EnableFormDialogVariable(FormDialogRecord* record, const char* name, UInt8 enable) {
  if (!Usable(record, name)) return;
  Str255 p;
  Name(name, p);
  WalkDown(record, [&](Handle r) {
    if (!MatchesVariable(r, p)) return;
    // The change goes through the live object, so a matching record without one is passed over.
    if (VFormObject* object = VFormObject::OfRecord(r)) object->SetEnterable(enable != 0);
  });
}

void IgnoreFormDialogRequest(FormDialogRecord*, const char*) {}

void GetFormDialogObjectRect(FormDialogRecord* record, const char* name, Rect* rect) {
  *rect = ZeroRect;
  if (!Usable(record, name)) return;
  Str255 p;
  Name(name, p);
  // With several objects of this name, the rectangle is that of the first one in page and list
  // order; without a match the zeroed rectangle stands.
  if (Handle r = FirstUp(record, [&](Handle h) { return MatchesObject(h, p); }))
    *rect = FormObjectRecord::GetRect(r);
}

Handle GetFormDialogVariableRect(FormDialogRecord* record, const char* name, Rect* rect) {
  *rect = ZeroRect;
  if (!Usable(record, name)) return nullptr;
  Str255 p;
  Name(name, p);
  Handle r = FirstUp(record, [&](Handle h) { return MatchesVariable(h, p); });
  if (r != nullptr) *rect = FormObjectRecord::GetRect(r);
  return r;
}

void GetFormDialogVariableStyle(FormDialogRecord* record, const char* name, UInt8* style,
                                SInt16* font, SInt16* size, UInt8* justification) {
  if (!Usable(record, name)) return;
  Str255 p;
  Name(name, p);
  Handle last = nullptr;
  // The walk runs from the last page down: the last match in page order is
  // the first one met.
  WalkDown(record, [&](Handle r) {
    // WalkDown cannot stop early, so the null test keeps the first hit and ignores the rest. With
    // matches on pages 1 and 3 the style comes from page 3, and from the earliest match in that
    // page's list if it has several.
    if (last == nullptr && MatchesVariable(r, p)) last = r;
  });
  if (last == nullptr) return;
  if (style != nullptr) *style = VariableObjectRecord::fontStyle::Get(last);
  if (font != nullptr) *font = VariableObjectRecord::fontNumber::Get(last);
  if (size != nullptr) *size = VariableObjectRecord::fontSize::Get(last);
  if (justification != nullptr) *justification = VariableObjectRecord::justification::Get(last);
}

void SetFormDialogObjectTitle(FormDialogRecord* record, const char* name, UInt8 byVariable,
                              ConstStr255Param title) {
  if (!Usable(record, name) || title == nullptr || record->closed != 0) return;
  Str255 p;
  Name(name, p);
  InContext(record, [&] {
    WalkDown(record, [&](Handle r) {
      // One flag picks which name is compared. By object name, objects of every kind can match, so
      // the kind is examined again below.
      if (byVariable != 0 ? !MatchesVariable(r, p) : !MatchesObject(r, p)) return;
      const UInt8 kind = FormObjectRecord::kind::Get(r);
      if (kind == kTextObject || kind == kGroupBoxObject) {
        Handle text = TextObjectRecord::text::GetHandle(r);
        if (text == nullptr) return;
        // The text block holds bare characters without a length byte, so its size is exactly the
        // title's length and the copy starts at title + 1. An empty title shrinks the block to
        // nothing and skips the copy.
        LastFileError() = ResizeHandleQuiet(text, title[0]);
        if (LastFileError() == noErr && title[0] > 0) std::memcpy(*text, title + 1, title[0]);
        Redraw(r);
      } else if (kind == kVariableObject) {
        // A variable object keeps its title in its format field, the same one SetFormDialogFormat
        // writes, so each of the two calls replaces what the other stored.
        ReplaceRecordString<VariableObjectRecord::format>(r, kDialogFormatRecordBytes, title);
        Redraw(r);
      }
    });
  });
}

void SetFormDialogFormat(FormDialogRecord* record, const char* name, ConstStr255Param format) {
  if (!Usable(record, name) || format == nullptr) return;
  Str255 p;
  Name(name, p);
  WalkDown(record, [&](Handle r) {
    if (MatchesVariable(r, p))
      ReplaceRecordString<VariableObjectRecord::format>(r, kDialogFormatRecordBytes, format);
  });
}

void SetFormDialogEntryFilter(FormDialogRecord* record, const char* name, ConstStr255Param filter) {
  if (!Usable(record, name) || filter == nullptr) return;
  Str255 p;
  Name(name, p);
  WalkDown(record, [&](Handle r) {
    if (!MatchesVariable(r, p)) return;
    // The filter lives in the extra record, so that is the handle resized here, not the variable's
    // own. A filter of 5 characters makes it 71 + 5 = 76 bytes. LastFileError is overwritten at
    // each match and ends up with the last one's result.
    if (Handle extra = EntryExtraRecord(r))
      ReplaceRecordString<ObjectExtraRecord::filterText>(extra, kDialogFilterRecordBytes, filter);
  });
}

void SetFormDialogVariableLimit(FormDialogRecord* record, const char* name, const UInt8* value,
                                UInt8 maximum) {
  if (!Usable(record, name) || value == nullptr) return;
  Str255 p;
  Name(name, p);
  WalkDown(record, [&](Handle r) {
    if (!MatchesVariable(r, p)) return;
    Handle extra = EntryExtraRecord(r);
    if (extra == nullptr) return;
    // The stored limit is read, patched and written back whole, so that its byte 1 survives. Byte
    // 0 and bytes 2 to 11 come from the caller, who must therefore supply all 12 bytes.
    UInt8 limit[12];
    if (maximum != 0)
      ObjectExtraRecord::value1::Get(extra, limit);
    else
      ObjectExtraRecord::value2::Get(extra, limit);
    // Byte 1 of the stored limit is not the caller's.
    limit[0] = value[0];
    std::memcpy(limit + 2, value + 2, 10);
    if (maximum != 0)
      ObjectExtraRecord::value1::Set(extra, limit);
    else
      ObjectExtraRecord::value2::Set(extra, limit);
  });
}

void SetFormDialogCheckBoxOption(FormDialogRecord* record, const char* name, UInt8 option) {
  if (!Usable(record, name)) return;
  Str255 p;
  Name(name, p);
  WalkDown(record, [&](Handle r) {
    if (!MatchesVariable(r, p)) return;
    // The display kind is not tested, so every variable object of this name takes the option,
    // check box or not.
    VariableObjectRecord::varOption123::Set(r, option);
    Redraw(r);
  });
}

void GetFormDialogFocusObjectName(FormDialogRecord* record, Str31 out) {
  out[0] = 0;
  if (record == nullptr || record->formContext == nullptr) return;
  Handle focus = record->formContext->focusAtEventStart;
  if (focus == nullptr) return;
  Str255 name;
  FormObjectRecord::name::Get(focus, name);
  // Cutting the length to 31 keeps the copy within the 32 bytes of a Str31, length byte included:
  // a 40-character name is copied as 32 bytes.
  if (name[0] > 31) name[0] = 31;
  std::memcpy(out, name, size_t(name[0]) + 1);
}

// ---- moving objects, the focus's selection, the last drop, list editing

namespace {

// The variable name of a variable object record; empty for any other.
void VariableNameOf(Handle r, Str31 out) {
  // Set first, so that a null handle or a record of another kind leaves an empty name.
  out[0] = 0;
  if (r == nullptr || FormObjectRecord::kind::Get(r) != kVariableObject) return;
  Str255 name;
  VariableObjectRecord::variableName::Get(r, name);
  if (name[0] > 31) name[0] = 31;
  std::memcpy(out, name, size_t(name[0]) + 1);
}

}  // namespace

void SetFormDialogObjectRect(FormDialogRecord* record, const char* name, const Rect& rect) {
  if (!Usable(record, name) || DialogForm(record) == nullptr) return;
  Str255 p;
  Name(name, p);
  // p starts as the caller's name and is replaced when a variable object matches it. If none does,
  // it stays and is tried as an object name, so callers may pass either.
  InContext(record, [&] {
    // A variable's objects are moved by their object name, which is what
    // the reference matches.
    if (Handle variable = FirstUp(record, [&](Handle h) { return MatchesVariable(h, p); }))
      FormObjectRecord::name::Get(variable, p);
    // A variable object without an object name leaves p empty, and nothing is moved then.
    if (p[0] == 0) return;
    auto* reference = language::commands::VFormObjectRef::FromObjectName(p);
    if (reference == nullptr) return;
    MoveObjectsByReference(record->formContext, reference, rect, true);
    // The reference obtained above is given back once the move is done; the null case has already
    // returned.
    reference->Release();
  });
}

void SetFormDialogTextSelection(FormDialogRecord* record, SInt32 start, SInt32 end) {
  if (record == nullptr || record->formContext == nullptr) return;
  saisierec* context = record->formContext;
  if (context->focusObject == nullptr) return;
  // The cast gives null when the focus record has no object or its object is not a control, so one
  // test covers both.
  auto* focused = dynamic_cast<VFormObject_Control*>(VFormObject::OfRecord(context->focusObject));
  if (focused == nullptr || !focused->IsEnterable()) return;
  if (Handle te = focused->GetTextEditRecord()) {
    // TextEdit draws the selection in the current port, so the dialog window's port is made
    // current for the call and the caller's port is put back afterwards.
    GrafPtr saved = nullptr;
    GetPort(&saved);
    if (context->windowRef != nullptr) SetPortWindowPort(context->windowRef);
    TESetSelect(start, end, reinterpret_cast<TEHandle>(te));
    SetPort(saved);
    return;
  }
  // Reached only when the control has no TextEdit record; the text frame takes the same start and
  // end without a port switch here.
  if (VFilteredTextEdit* frame = focused->GetTextFrame()) frame->SetSelection(start, end);
}

void GetFormDialogDragInfo(FormDialogRecord* record, FormDialogDragInfo* info) {
  if (info == nullptr) return;
  *info = FormDialogDragInfo{};
  if (record == nullptr || record->formContext == nullptr) return;
  // The drop is recorded in the context's pendingKeystroke: object is the source and subform the
  // destination. An end that is not a variable object gets an empty name.
  const PendingKeystroke& report = record->formContext->pendingKeystroke;
  VariableNameOf(report.object, info->sourceName);
  VariableNameOf(report.subform, info->destinationName);
  info->where = report.dropPoint;
  info->sourceElement = report.firstElement;
  info->destinationElement = report.secondElement;
  info->reference = report.dropReference;
}

void EndFormDialogListEdit(FormDialogRecord* record, HListRecord* list) {
  // The address is looked up among the live lists before it is read.
  if (record == nullptr || !IsHListValid(list)) return;
  FormDialogContextFrame frame;
  PushFormDialogContext(record, &frame);
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  saisierec* context = record->formContext;
  // Without a context or window the current port stays as it is, and the edit is still ended.
  if (context != nullptr && context->windowRef != nullptr) SetPortWindowPort(context->windowRef);
  EndHListEdit(list);
  // Undone in reverse order of setup: the port first, then the dialog's variables.
  SetPort(savedPort);
  PopFormDialogContext(record, &frame);
}

}  // namespace forms
