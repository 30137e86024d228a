// The list form context's entry of rows in place, its clicks, keys and
// type-ahead, and the records it opens, adds and deletes.
#include <algorithm>
#include <cstring>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/TableState.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/btree/FieldIndexes.h"
#include "engine/index/btree/IndexAccess.h"
#include "engine/index/btree/IndexKey.h"
#include "engine/index/btree/IndexSearch.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/selection/Selection.h"
#include "engine/structure/TableStructure.h"
#include "forms/entry/ui/FormFocusAndActions.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/ListRowRecords.h"
#include "forms/entry/ui/SubformListContext.h"
#include "forms/entry/ui/VFormListContext.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/VDBTableContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "forms/runtime/ui/VFormScroller.h"
#include "framework/system/KeyCodes.h"
#include "framework/system/LanguageBridge.h"
#include "framework/system/VPointer.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VKeySwitch.h"
#include "language/commands/FormObjectRefs.h"
#include "language/commands/ListBoxCommands.h"
#include "language/core/DisplayFormats.h"
#include "language/core/MethodFrame.h"
#include "platform/Events.h"
#include "platform/TextUtils.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"
#include "shell/ErrorReporting.h"
#include "shell/ui/Alerts.h"
#include "shell/ui/WindowList.h"

namespace forms {

namespace {

// Form events the list raises.
constexpr SInt32 kEventLoad = 1;
constexpr SInt32 kEventClick = 4;
constexpr SInt32 kEventDoubleClick = 13;
constexpr SInt32 kEventSelectionChanged = 31;
constexpr SInt32 kEventRowMadeCurrent = 40;
// The deletion confirmation: several records, one record.
constexpr SInt16 kDeleteSeveralItem = 10;
// Characters typed within this many ticks of each other make one search.
constexpr UInt32 kTypeAheadTicks = 45;
// TypeAheadRow cuts the typed text to this many bytes before it searches.
constexpr SInt32 kMostTypeAhead = 80;
// An alpha text of 3 to 79 bytes is searched as a beginning. A shorter one, or one cut to 80, must
// match the whole value: "Bot" finds Bottle, "Bo" finds neither Bottle nor Boat.
constexpr SInt32 kPrefixFrom = 3, kPrefixTo = 79;

// The run-time objects of the context's current page, in list order.
template <class F>
void ForEachPageObject(VFormContext* context, F&& f) {
  // The next handle is read from r after f has run, so f must leave r's record in the list and
  // alive.
  for (Handle r = context->pageObjects; r != nullptr; r = FormObjectRecord::next::GetHandle(r))
    if (VFormObject* object = VFormObject::OfRecord(r)) f(object);
}

// The focused object of the input context, when it has one.
VFormObject* FocusedObjectOf(saisierec* input) {
  return input != nullptr && input->focusObject != nullptr
             ? VFormObject::OfRecord(input->focusObject)
             : nullptr;
}

// Only the answer of GetParent counts here; the parent's state and field number are dropped. A
// null context counts as no subtable.
bool IsSubtableContext(VDBTableContext* tableContext) {
  TableState* state = nullptr;
  SInt16 field = 0;
  return tableContext != nullptr && tableContext->GetParent(&state, &field);
}

// Sets the port to the list's window for the length of a scope.
class ListPort {
 public:
  // The old port is saved even when the context has no window, so the destructor has a port to
  // restore in either case.
  explicit ListPort(VFormContext* context) {
    GetPort(&saved_);
    if (VFormWindow* owner = context->GetOwnerFrame())
      SetPort(GrafPtr(GetWindowPort(owner->GetWindowRef())));
  }
  ~ListPort() { SetPort(saved_); }
  ListPort(const ListPort&) = delete;
  ListPort& operator=(const ListPort&) = delete;

 private:
  GrafPtr saved_ = nullptr;
};

// The window's event procedure held off for the length of a scope.
class SuspendedWindowEvents {
 public:
  // Without an input context, or without a window in it, nothing is replaced and the destructor
  // restores nothing.
  explicit SuspendedWindowEvents(saisierec* input)
      : window_(input != nullptr ? input->windowRef : nullptr) {
    if (window_ != nullptr) previous_ = shell::SetWindowEventHandler(window_, nullptr, nullptr);
  }
  ~SuspendedWindowEvents() {
    if (window_ != nullptr)
      (void)shell::SetWindowEventHandler(window_, previous_.proc, previous_.data);
  }
  SuspendedWindowEvents(const SuspendedWindowEvents&) = delete;
  SuspendedWindowEvents& operator=(const SuspendedWindowEvents&) = delete;

 private:
  WindowRef window_;
  shell::WindowEventHandler previous_;
};

// The view points into the Pascal string itself, whose first byte is the length, so it must not
// outlive p.
std::string_view TextOf(ConstStr255Param p) {
  return std::string_view(reinterpret_cast<const char*>(p + 1), p[0]);
}

// The search value for a typed text in a field of that type; false when
// the type does not qualify or the text is not a clean value of it (its
// value turned back into text differs, as "012" does from 12).
bool TypeAheadKey(UInt8 type, ConstStr255Param text, IndexKey* key) {
  if (type == kFieldAlpha) {
    std::string value(TextOf(text));
    if (SInt32(value.size()) >= kPrefixFrom && SInt32(value.size()) <= kPrefixTo)
      value += char(QueryWildcard);
    *key = IndexKey::Alpha(value);
    return true;
  }
  if (type != kFieldReal && type != kFieldInteger && type != kFieldLongint) return false;
  // The result of the conversion is ignored because the comparison at the end decides: a text that
  // is no number does not come back the same.
  double number = 0;
  (void)TextToReal(text, &number, true);
  Str255 back = {0};
  if (type == kFieldReal) {
    RealToText(&number, back, true);
    *key = IndexKey::Real(number);
  } else {
    // The range is tested on the double, before the cast, since casting a value that SInt32 cannot
    // hold is undefined in C++.
    if (number < -2147483648.0 || number > 2147483647.0) return false;
    const SInt32 whole = SInt32(number);
    // A fraction ends the search for whole-number fields: 12.5 becomes 12, which is no longer
    // equal.
    if (double(whole) != number) return false;
    if (type == kFieldInteger && (whole < -32768 || whole > 32767)) return false;
    NumToString(whole, back);
    *key = type == kFieldInteger ? IndexKey::Integer(SInt16(whole)) : IndexKey::Longint(whole);
  }
  // By now the key has been written even when the answer is false, so a caller may use it only
  // after true.
  return TextOf(back) == TextOf(text);
}

// The first row of the selection among the records marked in a bitmap, in
// record-number order (bit k is record base + k); -1 none.
SInt32 FirstRowOfMarked(VDBTableContext_Table* table, const std::vector<UInt8>& bits, SInt32 base) {
  // The answer is the row of the lowest marked record that has one, not the topmost row. If rows 0
  // and 1 show records 2 and 0 and both are marked (byte 0x05), record 0 is tried first and the
  // answer is row 1.
  for (size_t byte = 0; byte < bits.size(); ++byte) {
    if (bits[byte] == 0) continue;
    for (int bit = 0; bit < 8; ++bit) {
      if ((bits[byte] & (1u << bit)) == 0) continue;
      // With base 0, bit 2 of byte 1 is record 10. A marked record outside the selection has no
      // row, and the scan goes on to the next bit.
      const SInt32 row = table->FindRowOfRecord(base + SInt32(byte * 8) + bit);
      if (row >= 0) return row;
    }
  }
  return -1;
}

}  // namespace

// ---- rows entered in place

bool VFormListContext::EndRowEntry(bool validate) {
  // Closing when no row is open counts as success, so callers can ask for it before each operation
  // that changes rows. False means the focused object kept the focus and the row is still open;
  // the caller must then stop.
  if (entryRow == -1) return true;
  saisierec* input = GetEnclosingInputContext();
  if (VFormObject* focused = FocusedObjectOf(input))
    if (!focused->ReleaseFocus(validate, true)) return false;
  // Tested again because the row may have been closed while the object gave up its focus; it must
  // not be saved and released a second time.
  if (entryRow == -1) return true;
  // The save comes before ReleaseRow because it works on the table's loaded current record.
  if (validate) SaveRowRecord();
  if (tableContext != nullptr) (void)tableContext->ReleaseRow(true);
  ForEachPageObject(this, [&](VFormObject* object) {
    if (object->IsInDetailBand(false)) object->DetachInWindow(currentPage);
  });
  // The rectangle is taken while entryRow still names the row; the fields are reset to -1 just
  // below.
  Rect rect;
  GetRowRect(&rect, entryRow);
  InvalidateOwnerRect(rect);
  entryRecord = 0;
  entryRow = -1;
  drawRow = -1;
  return true;
}

// Writes the open row's record. An existing record is saved where it is; a new one is saved and
// its number is then put into the last place of the selection. Subtable rows, windows that do not
// allow entry and tables with no loaded record are left alone.
void VFormListContext::SaveRowRecord() {
  if (tableContext == nullptr || IsSubtableContext(tableContext)) return;
  saisierec* input = GetEnclosingInputContext();
  if (input != nullptr && input->entryAllowed == 0) return;
  const SInt16 table = tableContext->GetTableNumber();
  TableState* state = GetTableState(table);
  if (state == nullptr || !state->loaded || state->record == nullptr) return;
  if (state->currentRecord != kNewCurrentRecord) {
    // Only a modified record is written; the outcome is the caller's to
    // ignore, and the engine keeps the error for whoever reports it.
    IgnoreError(SaveCurrentRecord(table, input), "the row closes whatever the save answers");
    return;
  }
  IgnoreError(SaveCurrentRecord(table, input), "a new record without a number stops below");
  // Still negative means the save gave the record no number, so there is nothing to put into the
  // selection.
  if (state->currentRecord < 0) return;
  SInt32 count = std::max<SInt32>(tableContext->GetRowCount(), 0);
  // A row made by AddRow already ends the selection with the new-record mark, and its place is
  // simply overwritten. Otherwise the selection grows first: with five rows and an existing record
  // last, count becomes 6 and the new record goes to row 5, the earlier rows staying as they were.
  if (count == 0 || GetSelectedRecordNumber(count - 1, table) != kNewCurrentRecord) {
    if (ClearSelection(table, count + 1) != noErr) return;
    ++count;
  }
  // The new row stays the last row.
  IgnoreError(AddRecordToSelection(count - 1, table, state->currentRecord),
              "the selection keeps its -3 entry when it cannot take the number");
}

// Selects the row, loads its record and brings the detail band's objects to life in it. It neither
// checks the row's range nor closes a row that is already open; callers do both first. On false no
// row has been opened, though the selection has changed.
bool VFormListContext::OpenRowForEntry(SInt32 row) {
  openingRow = row;
  SelectRow(row, kSelectPlain, true);
  // The row drawn without its highlight before entry starts.
  UpdateOwnerWindowNow();
  Rect rect;
  GetRowRect(&rect, row);
  InvalidateOwnerRect(rect);
  UpdateOwnerWindowNow();
  RefreshVisibleSelection();
  bool opened = tableContext != nullptr && tableContext->LoadRow(row, true, false);
  if (opened) {
    StartTransactionIfNeeded();
    const TableState* state = GetTableState(tableContext->GetTableNumber());
    entryRecord = state != nullptr ? SInt16(GetContextRecordStamp(*state)) : 0;
    // Both are set before the objects attach and the event runs, because the event's method can
    // ask for the drawn row number and must get this row.
    entryRow = drawRow = row;
    ForEachPageObject(this, [&](VFormObject* object) {
      if (object->IsInDetailBand(false)) object->AttachInWindow(currentPage);
    });
    DispatchFormEvent(kEventRowMadeCurrent, false);
    ForEachPageObject(this, [](VFormObject* object) { object->UpdateIfNeeded(); });
    // Redrawn once more, since the event's method may have changed what the row shows.
    GetRowRect(&rect, row);
    InvalidateOwnerRect(rect);
  }
  // Reached whether or not the record loaded, so openingRow never stays set after the call.
  openingRow = -1;
  return opened;
}

// The range is tested before the open row is closed, so a bad row number leaves the current entry
// untouched. True means that the row is open, even if no object in it took the focus.
bool VFormListContext::EnterRow(SInt32 row) {
  if (row < 0 || row >= GetRowCount() || !EndRowEntry(true)) return false;
  VFormObject* first = nullptr;
  // Looks for the first object in page order that would take the focus in this row. It is needed
  // before the row opens, to choose what to scroll into view.
  ForEachPageObject(this, [&](VFormObject* object) {
    if (first == nullptr && object->IsInDetailBand(false) && object->AcceptsFocusAt(2, row))
      first = object;
  });
  // With no such object, a thin strip of the row stands in. With the header marker at 20 and the
  // detail marker at 40 it runs from 21 to 39 down and from 1 to 2 across.
  const Rect shown = first != nullptr ? first->GetRecordRect()
                                      : Rect{SInt16(markers[kHeaderMarker] + 1), 1,
                                             SInt16(markers[kDetailMarker] - 1), 2};
  ScrollToShow(shown, row);
  if (!OpenRowForEntry(row)) return false;
  if (first != nullptr)
    if (saisierec* input = GetEnclosingInputContext()) (void)input->MoveFocusToObject(first, 2);
  return true;
}

void VFormListContext::GoToRow(SInt32 row) {
  // Counted from 1 and clamped in 64 bits: no row from a method wraps.
  const SInt64 target = std::max<SInt64>(SInt64(row) - 1, 0);
  // Of five rows, 5 enters row 4 and 6 does nothing, while 0 and negative numbers enter the first
  // row. The lowest SInt32 would overflow if 1 were taken from it in 32 bits.
  if (target < GetRowCount()) (void)EnterRow(SInt32(target));
}

// Does nothing without the list's option or when a transaction is already running, so calling it
// before each change never nests transactions. A failed start does not stop the caller.
void VFormListContext::StartTransactionIfNeeded() {
  if (startTransaction == 0 || InTransaction()) return;
  IgnoreError(StartTransaction(), "the engine reports a transaction that cannot start");
}

// Shows a row's record, or a new one, in the input window's record context. The context is reused
// when there is one and opened otherwise. False means that a focus was not released or that the
// record could not be loaded or shown.
bool VFormListContext::OpenRecordWindow(bool add, SInt32 row, bool modify, SInt16 firstPage) {
  saisierec* input = GetEnclosingInputContext();
  if (input == nullptr) return false;
  StartTransactionIfNeeded();
  // A list window's own list shows its records with scroll bars.
  const bool ownList = dynamic_cast<VFormListContext*>(static_cast<VFormContext*>(input)) == this;
  const bool scrollBars = ownList || input->withScrollBars != 0;
  // Kept as a function so that it runs only after the focus has been released; loading replaces
  // the table's current record, which the focused object may still be editing.
  auto load = [&] { return add ? LoadNewRecord() : LoadRowRecord(row, modify); };
  if (saisierec* shown = input->rowContext) {
    // A record already shown is closed in order: its focus is released, it is saved, and only then
    // is the next one loaded over it.
    if (!ReleaseFocusForAction(shown, true)) return false;
    (void)SaveListRowRecord(input);
    return load() && MoveListRowRecord(input, add);
  }
  if (!ReleaseFocusForAction(input, true) || !load()) return false;
  // A subform's list hands on its subform object; a list of another class hands on null.
  auto* subform = dynamic_cast<sousrec*>(this);
  void* rowData = subform != nullptr ? static_cast<void*>(subform->subformObject) : nullptr;
  return OpenListRowRecord(input, tableContext, rowData, add, modify, scrollBars, firstPage);
}

void VFormListContext::ModifyRecord(SInt32 row, bool modify, SInt16 firstPage) {
  (void)OpenRecordWindow(false, row, modify, firstPage);
}

// The row of -1 is a filler: with add set, the row number is not used.
void VFormListContext::AddRecord(SInt16 firstPage) {
  (void)OpenRecordWindow(true, -1, true, firstPage);
}

// These base versions refuse, so OpenRecordWindow opens nothing for a list class that does not
// supply its own loaders.
bool VFormListContext::LoadRowRecord(SInt32, bool) { return false; }
bool VFormListContext::LoadNewRecord() { return false; }

// Appends a record, runs the load event for it and opens the last row in place. If the load event
// leaves an error the row is not opened, but nothing here takes the added row away again.
bool VFormListContext::AddRecordInList() {
  if (!EndRowEntry(true)) return false;
  saisierec* input = GetEnclosingInputContext();
  // Lasts to the end of the method, so the window's handler is also held off while EnterRow opens
  // the new row.
  SuspendedWindowEvents held(input);
  StartTransactionIfNeeded();
  const bool added = tableContext != nullptr && tableContext->AddRow();
  (void)Synchronize();
  if (!added || GetRowCount() == 0) return false;
  SInt16& error = shell::LanguageErrorCode();
  // Cleared first so that only errors raised by the load steps below count. The first step that
  // leaves one stops the later ones.
  error = 0;
  if (input != nullptr) RememberEventStartFocus(input);
  (void)RunTableTrigger(kEventLoad, -1, nullptr);
  if (error == 0) (void)RunFormMethod(kEventLoad, -1, nullptr);
  if (error == 0) DispatchEventToArea(kEventLoad, 2);
  // Kept aside and cleared from the shared code before the position check and EnterRow run.
  const SInt16 left = error;
  error = 0;
  if (input != nullptr) CheckRecordPosition(input, false);
  return left == 0 && EnterRow(GetRowCount() - 1);
}

void VFormListContext::DeleteRecordOfRow(SInt32 row) {
  if (!EndRowEntry(true)) return;
  StartTransactionIfNeeded();
  if (tableContext != nullptr && tableContext->DeleteRow(row, false)) RecordsChanged();
}

// Deletes by the selection mode: the one selected row, the records of the highlight set, or in
// mode 0 the open row. The open row is closed before the question is asked, so it stays closed
// even if the user declines.
void VFormListContext::DeleteSelectedRecords(bool confirm) {
  const SInt32 count = GetSelectedCount();
  if (count == 0) return;
  // Read now because EndRowEntry sets entryRow to -1, and mode 0 needs the row afterwards.
  const SInt32 openRow = entryRow;
  if (!EndRowEntry(true)) return;
  // Deleting destroys data: the daemon's policy declines.
  if (confirm && !shell::ShowConfirmFromResource(
                     nullptr, kDeleteConfirmList,
                     count == 1 ? kDeleteConfirmItem : kDeleteSeveralItem, {count}))
    return;
  StartTransactionIfNeeded();
  if (tableContext == nullptr) return;
  bool done = false;
  if (selectionMode == 1) {
    done = tableContext->DeleteRow(GetFirstSelectedRow(), false);
  } else if (selectionMode == 2) {
    // Deleting by set needs a context over a table's selection; with another kind of context mode
    // 2 deletes nothing.
    auto* own = dynamic_cast<VDBTableContext_Table*>(tableContext);
    done = own != nullptr && own->DeleteRecordsOfSet(GetHighlightSet());
  } else if (selectionMode == 0) {
    done = tableContext->DeleteRow(openRow, false);
  }
  if (done) RecordsChanged();
}

void VFormListContext::RecordsChanged() {
  saisierec* input = GetEnclosingInputContext();
  if (input != nullptr) {
    input->buttonsDirty = 1;
    input->menusDirty = 1;
  }
  // Row numbers have shifted after the change, so the old highlight goes before the event's method
  // can look at it.
  DeselectAll(false);
  if (VFormContext* events = GetInputFormContext())
    (void)events->RunObjectAndFormEvent(kEventSelectionChanged, nullptr,
                                        parent != nullptr ? this : nullptr, false);
  UpdateObjects();
}

// Compares the reference's data source with a pointer to the whole table (field 0), so a reference
// to one of the table's fields, or one by object name alone, does not match.
bool VFormListContext::MatchesTableReference(const language::commands::VFormObjectRef& ref) {
  const PointerRecord* source = ref.GetDataSource();
  if (source == nullptr || table == nullptr) return false;
  const language::commands::VQ7Pointer own(table, 0);
  return EqualPointerRecords(*source, own.GetRecord());
}

// ---- events from the window

void VFormListContext::HandleClick(const VClic& given, bool replay) {
  // The click's place in a run of quick clicks at one place, counted once
  // when it first arrives.
  VClic click = given;
  if (!replay && click.clickCount == 0 && !click.released) (void)click.ComputeClickCount();
  if (Synchronize()) return;
  ListPort port(this);
  const Point where{SInt16(click.clickV), SInt16(click.clickH)};
  VFormObject* object = nullptr;
  SInt32 row = -1;
  // 1 is a row and 2 the area below the last row. Other answers cover the rest of the form, where
  // an object may still have been found.
  const SInt32 hit = HitTestRow(where, true, &object, &row);
  bool keep = false;
  saisierec* input = GetEnclosingInputContext();
  if (hit == 1) {
    // Clicks in the row already open go straight to its object, without closing the row or
    // changing the selection.
    if (row == entryRow && object != nullptr) {
      object->MouseDown(click);
    } else {
      VFormObject* focused = input != nullptr ? GetFocusedNonSubformObject(input) : nullptr;
      if (focused != nullptr && focused->GetContext() == this && !focused->ReleaseFocus(true, true))
        return;
      // A command-click toggles the row, so a quick second one is treated as another toggle and
      // not as a double click.
      if (click.clickCount > 1 && !click.commandKey) {
        if ((form != nullptr && IsFormEventEnabled(form, kEventDoubleClick)) ||
            (input != nullptr && input->form != nullptr &&
             IsFormEventEnabled(input->form, kEventDoubleClick))) {
          // The clicked row's record is made current first, so the event's method works on that
          // row.
          if (tableContext != nullptr) (void)tableContext->LoadRow(row, true, false);
          if (VFormContext* events = GetInputFormContext())
            (void)events->RunObjectAndFormEvent(kEventDoubleClick, nullptr,
                                                parent != nullptr ? this : nullptr, true);
        }
        if (rowDoubleClickAction == kActionEditSubrecord ||
            rowDoubleClickAction == kActionDisplaySubrecord)
          ModifyRecord(row, rowDoubleClickAction == kActionEditSubrecord, 1);
        else if (rowDoubleClickAction == kActionEnterRow)
          (void)EnterRow(row);
      } else {
        keep = ClickOnRow(click, object, row, replay);
      }
    }
  } else if (hit == 2) {
    ClickBelowRows(click);
  } else if (object != nullptr && !object->IsInDetailBand(false)) {
    object->MouseDown(click);
  } else if (object == nullptr) {
    if (VFormObject* other = FindObjectAtPoint(where, false))
      if (!other->IsInDetailBand(false)) other->MouseDown(click);
  }
  // A newly handled click replaces the waiting one. The copy made here belongs to the list until
  // it is replayed, replaced or cancelled.
  delete pendingClick;
  pendingClick = keep ? new VClic(click) : nullptr;
}

// Selects the row or opens it for entry. True asks HandleClick to keep the click, because it may
// turn out to be the first half of a double click.
bool VFormListContext::ClickOnRow(const VClic& click, VFormObject* object, SInt32 row,
                                  bool replay) {
  const bool ended = EndRowEntry(true);
  const Point where{SInt16(click.clickV), SInt16(click.clickH)};
  // The object is looked up again because closing the open row detached its objects; the row stays
  // the one passed in.
  SInt32 again = -1;
  (void)HitTestRow(where, true, &object, &again);
  if (!ended) return false;
  // Shift extends only in mode 2. In the other modes it is ignored, and the command key alone
  // decides between toggling and a plain selection.
  const SInt32 how = click.shiftKey && selectionMode == 2 ? kSelectExtend
                     : click.commandKey                   ? kSelectToggle
                                                          : kSelectPlain;
  if (how == kSelectPlain && enterableInList != 0 && object != nullptr) {
    // Opens the row and gives the object the mouse-down; the row closes
    // again unless this list is the one the window's list actions act on.
    auto openAndPass = [&] {
      if (!OpenRowForEntry(row)) return;
      VFormObject* target = nullptr;
      SInt32 at = -1;
      (void)HitTestRow(where, true, &target, &at);
      if (target != nullptr) target->MouseDown(click);
      saisierec* input = GetEnclosingInputContext();
      if (input == nullptr || GetFocusedSubformListContext(input) != this) (void)EndRowEntry(true);
    };
    // An object that takes no focus from a click gets the mouse-down at once: there is no text
    // entry to wait for.
    if (!object->AcceptsFocusAt(1, row)) {
      SelectRow(row, kSelectPlain, true);
      openAndPass();
    } else if (selectionMode == 0 || (IsRowSelected(row) && GetSelectedCount() == 1)) {
      // The row is already the only one selected, so this click means entry. In modes 1 and 2 it
      // waits for the double-click time and comes back as a replay, which then opens the row; mode
      // 0 opens at once.
      if (!replay && selectionMode != 0) return true;
      openAndPass();
    } else {
      // A first click on an unselected row only selects it; a later one opens it.
      SelectRow(row, kSelectPlain, true);
    }
    return false;
  }
  SelectRow(row, how, true);
  return false;
}

void VFormListContext::ClickBelowRows(const VClic& click) {
  saisierec* input = GetEnclosingInputContext();
  if (VFormObject* focused = FocusedObjectOf(input))
    if (!focused->ReleaseFocus(true, true)) return;
  if (!EndRowEntry(true)) return;
  VFormContext* events = GetInputFormContext();
  VFormContext* subform = parent != nullptr ? this : nullptr;
  // The selection event is raised only if something was selected, so a click below an already
  // empty selection logs event 4 alone.
  if (!IsSelectionEmpty()) {
    DeselectAll(true);
    if (events != nullptr)
      (void)events->RunObjectAndFormEvent(kEventSelectionChanged, nullptr, subform, false);
  }
  // The second click of a double click raises 13 without another 4, the first click having raised
  // its own.
  if (click.clickCount <= 1) {
    if (events != nullptr)
      (void)events->RunObjectAndFormEvent(kEventClick, nullptr, subform, false);
    return;
  }
  if (form != nullptr && IsFormEventEnabled(form, kEventDoubleClick) && events != nullptr)
    (void)events->RunObjectAndFormEvent(kEventDoubleClick, nullptr, subform, false);
  if (emptyDoubleClickAction == kActionAddSubrecord ||
      emptyDoubleClickAction == kActionAddSubrecordInWindow)
    AddRecord(1);
  else if (emptyDoubleClickAction == kActionAddRowInList)
    (void)AddRecordInList();
}

// Called on idle turns. The kept click is replayed once the double-click time has passed, or
// sooner if the mouse has left the place of the click.
void VFormListContext::IdleDeferredClick() {
  if (pendingClick == nullptr) return;
  Point mouse;
  {
    // The inner block puts the old port back before the click is replayed.
    ListPort port(this);
    GetMouse(&mouse);
  }
  const bool moved = mouse.h != pendingClick->clickH || mouse.v != pendingClick->clickV;
  if (TickCount() - pendingClick->when <= GetDblTime() && !moved) return;
  VClic* click = pendingClick;
  // Must be cleared before the replay: HandleClick deletes pendingClick when it ends, and the
  // click would otherwise be deleted twice.
  pendingClick = nullptr;
  HandleClick(*click, true);
  delete click;
}

void VFormListContext::CancelDeferredClick() {
  delete pendingClick;
  pendingClick = nullptr;
}

void VFormListContext::HandleKey(const VKeySwitch& key) {
  // A key means the user has moved on, so a click still waiting must not open its row later.
  CancelDeferredClick();
  if (Synchronize()) return;
  const SInt32 count = GetRowCount();
  switch (key.key) {
    case kKeyCharDownArrow:
    case kKeyCharUpArrow: {
      // Mode 0 has no selection to move, so the arrows scroll the form instead.
      if (selectionMode == 0) {
        (void)KeyScrollBars(key);
        return;
      }
      if (count <= 0 || !EndRowEntry(true)) return;
      const SInt32 how = key.shiftKey ? kSelectExtend : kSelectPlain;
      if (key.key == kKeyCharDownArrow) {
        const SInt32 last = GetLastSelectedRow();
        if (last == -1)
          SelectRow(0, how, true);
        else if (last < count - 1)
          SelectRow(last + 1, how, true);
        // With nothing selected this shows row 0. On the last of ten rows it asks for row 10 and
        // the scroll stops where the rows end: ten rows of 20 in an area of 140 stop at 60.
        ScrollToRow(last + 1);
      } else {
        const SInt32 first = GetFirstSelectedRow();
        if (first == -1) {
          SelectRow(count - 1, how, true);
          ScrollToRow(count - 1);
        } else if (first > 0) {
          SelectRow(first - 1, how, true);
          ScrollToRow(first - 1);
        }
      }
      return;
    }
    case kKeyCharHome:
    case kKeyCharEnd:
    case kKeyCharPageUp:
    case kKeyCharPageDown:
    case kKeyCharLeftArrow:
    case kKeyCharRightArrow: (void)KeyScrollBars(key); return;
    case kKeyCharBackspace:
    case kKeyCharForwardDelete:
      if (deleteWithKey != 0) DeleteSelectedRecords(true);
      return;
    default: break;
  }
  const UInt32 now = TickCount();
  // Taken as a distance in either direction, so a tick count lower than the stored one does not
  // become a huge unsigned gap.
  const UInt32 since = now >= typeAheadTick ? now - typeAheadTick : typeAheadTick - now;
  // Typing x, E, e 46 ticks apart starts afresh each time and searches for "e" alone.
  if (since > kTypeAheadTicks) typeAhead.SetEmpty(false);
  const UInt8 c = key.GetMacChar();
  // Control characters join no search and do not refresh the time of the last character.
  if (c < 32) return;
  typeAhead.AppendChar(char(c), kCharSetMacRoman);
  typeAheadTick = now;
  Str255 text = {0};
  typeAhead.ToPString(text, 255, kCharSetMacRoman);
  TypeAheadSearch(text);
}

void VFormListContext::TypeAheadSearch(ConstStr255Param text) {
  const SInt32 row = TypeAheadRow(text);
  if (row < 0) return;
  ScrollToRow(row);
  SelectRow(row, kSelectPlain, true);
}

// Tries the detail band's field objects in page order and returns the first row found, or -1. A
// field needs an index, the list's own table and a type that can hold the text; one that finds
// nothing lets the next field try.
SInt32 VFormListContext::TypeAheadRow(ConstStr255Param given) {
  auto* own = dynamic_cast<VDBTableContext_Table*>(tableContext);
  if (own == nullptr || given == nullptr || given[0] == 0) return -1;
  Str255 text = {0};
  text[0] = UInt8(std::min<SInt32>(given[0], kMostTypeAhead));
  std::memcpy(text + 1, given + 1, text[0]);
  SInt32 found = -1;
  ForEachPageObject(this, [&](VFormObject* object) {
    if (found >= 0 || !object->IsInDetailBand(false) ||
        dynamic_cast<VFormObject_Control*>(object) == nullptr)
      return;
    TableStructure* fieldTable = nullptr;
    SInt16 field = 0;
    RecordBuffer* record = nullptr;
    if (!object->GetFieldRef(&fieldTable, &field, &record) || fieldTable != table) return;
    const SInt32 index = GetFieldIndexNumber(*fieldTable, field);
    IndexKey key;
    if (index <= 0 || !TypeAheadKey(fieldTable->Field(field).Type(), text, &key)) return;
    if (!BeginIndexAccess(index)) return;
    IndexSearchState& search = ProcessIndexSearch();
    const SInt32 savedLimit = search.queryLimit;
    // The search state is shared by the process, so its limit is changed for this one search and
    // put back even when the search fails.
    search.queryLimit = -1;
    // The same key serves as both ends of the range, so only equal values match, or for a text
    // ending in the wildcard those that begin with it.
    const OSErr err = SearchIndexByValue(index, key, key);
    search.queryLimit = savedLimit;
    EndIndexAccess();
    if (err == noErr) {
      found = FirstRowOfMarked(own, search.foundRecords, 0);
      // Records the running transaction created: bit k is record
      // 18,000,000 + k, whose row is its place in the selection.
      if (found < 0 && InTransaction())
        found = FirstRowOfMarked(own, search.foundTransactionRecords, kFirstTransactionRecord);
    }
    // Cleared after a failure too, so no marks stay behind in the shared state.
    search.foundRecords.clear();
    search.foundTransactionRecords.clear();
  });
  return found;
}

}  // namespace forms

namespace forms {

// Runs a button's action on the list that has the window's attention. With nothing selected first
// is -1, which EnterRow refuses.
void RunListAction(saisierec* context, SInt16 action) {
  VFormListContext* list = GetFocusedSubformListContext(context);
  if (list == nullptr) return;
  const SInt32 first = list->GetFirstSelectedRow();
  switch (action) {
    case kActionEditSubrecord: list->ModifyRecord(first, true, 1); return;
    case kActionDisplaySubrecord: list->ModifyRecord(first, false, 1); return;
    case kActionDeleteSubrecords: list->DeleteSelectedRecords(true); return;
    case kActionAddSubrecord:
      // The plain add action follows the list's setting, in place or in a window; the two actions
      // below fix the choice whatever the setting.
      if (list->enterableInList != 0)
        (void)list->AddRecordInList();
      else
        list->AddRecord(1);
      return;
    case kActionAddSubrecordInWindow: list->AddRecord(1); return;
    case kActionEnterRow: (void)list->EnterRow(first); return;
    case kActionAddRowInList: (void)list->AddRecordInList(); return;
    default: return;
  }
}

}  // namespace forms

namespace forms {

SInt32 DrawnRowOfRunningMethod() {
  const language::MethodFrame* frame = language::CurrentMethodFrame();
  if (frame == nullptr || frame->targetFormContext == nullptr) return 0;
  // The frame holds a void pointer, so it must have been stored from a VObject pointer for this
  // cast to be valid. A form that is not a list gives 0.
  auto* list = dynamic_cast<VFormListContext*>(static_cast<VObject*>(frame->targetFormContext));
  if (list == nullptr) return 0;
  const SInt32 row = list->GetListDrawRow();
  // Rows count from 1 for methods: row 3 answers 4, and -1, no row, answers 0.
  return row >= 0 ? row + 1 : 0;
}

}  // namespace forms

namespace forms {

// Hands the request to the form's own list when the reference names its table, and otherwise to
// the list boxes and objects of the form that match. A context without a form does nothing.
void ScrollListsToRow(void* formContext, const language::commands::VFormObjectRef& reference,
                      SInt32 row, bool always) {
  auto* context = dynamic_cast<VFormContext*>(static_cast<VObject*>(formContext));
  if (context == nullptr) return;
  // The request is carried out by the list's next Synchronize, which
  // clamps the row to the list's rows in 64 bits.
  if (auto* list = dynamic_cast<VFormListContext*>(context);
      list != nullptr && list->MatchesTableReference(reference)) {
    // The request is only noted here, so the scroll position does not change until the list
    // synchronizes.
    list->RequestScroll(row, always);
    return;
  }
  if (context->form == nullptr) return;
  for (VFormObjectIterator it(context->form); it.Current() != nullptr; it.Next()) {
    // A list box tells by the reference itself whether it names the list
    // box, a column or a header, and checks the row against its view.
    if (void* listBox = language::commands::ListBoxOfRecord(it.Current())) {
      language::commands::ScrollListBoxToRow(listBox, &reference, row, always);
      continue;
    }
    if (VFormObject* object = VFormObject::OfRecord(it.Current()))
      if (object->MatchesReference(&reference)) object->RequestScroll(row, always);
  }
}

}  // namespace forms
