/*
 * Shows a hierarchical list inside a form object and turns what the user does in it into form
 * events. The object does not own a fixed list: its value is a number looked up in the list
 * registry at each use, so the shown list can change or vanish between calls. Attach and
 * RefreshContent bind the list to the object's record, then InstallList gives it area, fonts,
 * colors and typing filter. Drawing and MoveResize act only while this object is the list's owner.
 * Clicks, keys and focus changes go to the list first, and the flags it leaves behind decide which
 * events run.
 */
#include "forms/entry/ui/VFormObject_List.h"

#include <algorithm>
#include <cstring>

#include "debugger/TipsManager.h"
#include "debugger/ui/TipWindow.h"
#include "forms/entry/ChoiceLists.h"
#include "forms/entry/EntryFilters.h"
#include "forms/entry/HListRows.h"
#include "forms/entry/HListSelection.h"
#include "forms/entry/ui/FormControlTracking.h"
#include "forms/entry/ui/HListDrawing.h"
#include "forms/entry/ui/HListEditing.h"
#include "forms/entry/ui/HListLayout.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VKeySwitch.h"
#include "language/core/LangValue.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Windows.h"
#include "shell/ApplicationGlobals.h"

namespace forms {

namespace {

// The form events the list's reports become.
enum : SInt32 {
  kListClickEvent = 4,
  kListDoubleClickEvent = 13,
  kListLosingFocusEvent = 14,
  kListGettingFocusEvent = 15,
  kListDataChangeEvent = 20,
  kListSelectionChangeEvent = 31,
  kListExpandEvent = 43,
  kListCollapseEvent = 44,
};
// With this standard action the selected row follows the context's current page instead of keeping
// its own value.
constexpr SInt32 kListPageAction = 15;
// The record's runtime word keeps the reference of the list made from the
// choice list (a number the list registry checks, never an address).
using ChoiceListReference = RecordNumber<SInt32, VariableObjectRecord::runtimeWord::offset>;
constexpr UInt8 kListDisplayKind = 23;

// May return null, so code that writes to the result tests it first.
saisierec* InputContextOf(VFormContext* context) {
  return context != nullptr ? context->GetEnclosingInputContext() : nullptr;
}

}  // namespace

// The result is null for an object without a record, for one that is not a variable, and for a
// value that names no registered list. Callers need to fetch it anew rather than keep it, since
// the value can change.
HListRecord* GetFormObjectHList(VFormObject* object) {
  if (object == nullptr) return nullptr;
  Handle record = object->GetObjectRecord();
  if (record == nullptr || FormObjectRecord::kind::Get(record) != kVariableObject) return nullptr;
  return HListForReference(object->GetLongValue());
}

VFormObject* MakeListObject(VFormContext* context, Handle record, SInt32 page) {
  return new VFormObject_List(context, record, page);
}

VFormObject_List::VFormObject_List(VFormContext* context, Handle objectRecord, SInt32 page)
    : VFormObject_Control(context, objectRecord, page) {
  // Idle does the list's periodic work, so the object has to ask for idle time.
  wantsIdle = true;
}

VFormObject_List::~VFormObject_List() {
  // The list shown now and the one made from a choice list can differ, because the variable may
  // have been given another reference. Hence two lookups: one through the value, one through the
  // record's runtime word.
  if (HListRecord* list = GetList()) DetachHListFromObject(list, objectRecord);
  // The list made from a choice list is the object's; a variable still
  // naming it is refused from now on.
  if (HListRecord* made = HListForReference(ChoiceListReference::Get(objectRecord))) {
    // Any owner is accepted here, since another object may be showing the made list when it is
    // about to be freed.
    DetachHListFromObject(made, kHListAnyOwner);
    FreeHList(made);
  }
}

HListRecord* VFormObject_List::GetList() { return GetFormObjectHList(this); }

WindowRef VFormObject_List::OwnerWindow() const {
  VFormWindow* owner = context != nullptr ? context->GetOwnerFrame() : nullptr;
  return owner != nullptr ? owner->GetWindowRef() : nullptr;
}

bool VFormObject_List::OwnerActive() const {
  WindowRef window = OwnerWindow();
  return window != nullptr && IsWindowHilited(window);
}

// Copies the record's current appearance and entry options into the list before laying it out.
// Installing may change list->scrollBar, so callers that store the bar's reference read it from
// the list afterwards.
void VFormObject_List::InstallList(HListRecord* list, ControlRef bar, bool withFilter) {
  list->areaRect = GetRectInWindow(-1);
  list->listFont = VariableObjectRecord::fontNumber::Get(objectRecord);
  list->listSize = VariableObjectRecord::fontSize::Get(objectRecord);
  list->foreColor = VariableObjectRecord::foreColor::Get(objectRecord);
  list->backColor = VariableObjectRecord::backColor::Get(objectRecord);
  list->dialogMode = 0;
  Handle extra = VariableObjectRecord::extraRecord::GetHandle(objectRecord);
  list->editable = extra != nullptr ? ObjectExtraRecord::enterable::Get(extra) : 0;
  list->multiSelectAllowed = extra != nullptr ? ObjectExtraRecord::option69::Get(extra) : 0;
  // A style chosen by program wins over the one derived from the form's look.
  if (!list->styleSetByProgram) {
    // The Mac looks draw triangles, the Windows looks tree lines.
    const SInt32 look = GetLookNumber();
    list->triangleStyle = (look == 2 || look == 3) ? 0 : 1;
  }
  // Without withFilter the list keeps the typing filter it has, which suits a mere change of
  // geometry. With it, the filter is either rebuilt from the entry's text or turned off.
  SInt16 filterMode = kHListFilterKeep;
  const UInt8* filter = nullptr;
  // One bit per character code, 32 bytes for 256 codes. Code 65 goes to byte 65 >> 3 = 8, bit 65 &
  // 7 = 1, so allowed[8] gets 0x02. The array is local, so the pointer passed on is good only
  // until this method returns.
  UInt8 allowed[32] = {0};
  if (withFilter) {
    filterMode = kHListFilterOff;
    Str255 filterText = {0};
    if (extra != nullptr) ObjectExtraRecord::filterText::Get(extra, filterText);
    if (filterText[0] != 0) {
      Str255 mask = {0};
      Handle compiled = CompileEntryFilter(extra, mask);
      // Only a filter in the form of a character set can be expressed as the bit table; any other
      // form leaves the list's filter off.
      if (compiled != nullptr && GetEntryFilterForm(compiled) == EntryFilterForm::kCharacters) {
        const EntryFilterSegment segment = GetEntryFilterSegment(compiled, 0);
        for (SInt32 c = 0; c < 256; ++c)
          if (segment.Allows(UInt8(c))) allowed[c >> 3] |= UInt8(1u << (c & 7));
        filterMode = kHListFilterSet;
        filter = allowed;
      }
      if (compiled != nullptr) DisposeHandle(compiled);
    }
  }
  InstallHListInArea(list, objectRecord, bar, OwnerWindow(), filterMode, filter, false);
}

void VFormObject_List::Attach(SInt32) {
  NormalizeControlValue(false);
  HListRecord* list = GetList();
  if (list == nullptr) return;
  // In the detail band, row -1 marks the template rather than a real row, so no list is bound to
  // it. Detach makes the same test to stay symmetrical.
  if (IsInDetailBand(false) && context != nullptr && context->GetListEntryRow() == -1) return;
  if (GetStandardAction() == kListPageAction && context != nullptr)
    list->selectedRow = context->currentPage;
  wantsIdle = true;
  // If the list cannot be attached, it is neither laid out nor given a bar for this object.
  if (!AttachHListToObject(list, objectRecord)) return;
  InstallList(list, static_cast<ControlRef>(list->scrollBar), true);
  // The record and the list must name the same bar, because Detach compares the two to decide
  // whether the list has to forget it.
  VariableObjectRecord::nativeReference::Set(objectRecord, list->scrollBar);
}

void VFormObject_List::Detach(SInt32 nextPage) {
  const bool rowTemplate =
      IsInDetailBand(false) && context != nullptr && context->GetListEntryRow() == -1;
  if (rowTemplate) return;
  if (HListRecord* list = GetList()) {
    DetachHListFromObject(list, objectRecord);
    // The bar goes with the record's native control below.
    if (VariableObjectRecord::nativeReference::Get(objectRecord) == list->scrollBar)
      list->scrollBar = nullptr;
  }
  // Runs last: the comparison above needs the record's native reference as it was before the base
  // class releases it.
  VFormObject_Control::Detach(nextPage);
}

void VFormObject_List::Draw(VPainter*, bool) {
  HListRecord* list = GetList();
  // Several objects can name the same list, but only its owner draws the rows. The others draw
  // just their frame.
  if (list != nullptr && list->owner == this) {
    list->focusRing = OwnerActive() ? 1 : 0;
    // A pending layout has to be done before the rows are drawn. The filter is kept, since nothing
    // about typing has changed.
    if (list->relayoutNeeded)
      InstallHListInArea(list, objectRecord, static_cast<ControlRef>(list->scrollBar),
                         OwnerWindow(), kHListFilterKeep, nullptr, false);
    DrawHList(list);
    if (list->scrollBar != nullptr) Draw1Control(static_cast<ControlRef>(list->scrollBar));
  }
  DrawFrame();
}

void VFormObject_List::DrawFrame() {
  const SInt32 border = VariableObjectRecord::lookNumber::Get(objectRecord);
  if (border == 0 && !IsFocusedObject()) return;
  if (border == 0) return;
  // The border as the look would frame it: one pixel outside the list's
  // rows and bar.
  Rect r = GetRectInWindow(-1);
  // The pen belongs to the shared port, so its state is saved and put back around the normal pen
  // used for the frame.
  PenState pen;
  GetPenState(&pen);
  PenNormal();
  FrameRect(&r);
  SetPenState(&pen);
}

void VFormObject_List::GoToRow(SInt32 row) {
  HListRecord* list = GetList();
  if (list == nullptr) return;
  // Row numbers are meaningful only once the rows are up to date, so this precedes the lookups.
  UpdateHListIfDirty(list);
  HListItemHandle item = nullptr;
  // Zero or a negative row means the selected item, or row 1 when nothing is selected. An empty
  // list yields no item and the method stops.
  if (row <= 0) {
    item = GetHListSelectedItem(list);
    if (item == nullptr) item = GetHListRowItem(list, 1);
  } else {
    item = GetHListRowItem(list, row);
  }
  if (item == nullptr) return;
  // Selecting and redrawing are skipped when the item is already selected; editing still begins.
  if (item != GetHListSelectedItem(list)) {
    (void)SelectHListItem(list, item, false, -1);
    DrawHList(list);
  }
  // The hook can be unset, in which case the row is selected without opening an editor.
  if (HListInteraction().beginEdit) HListInteraction().beginEdit(list);
}

// Replaces whatever the set held. While a row is being edited, 3 and 13 are left out so that only
// 9 stays a form key.
void VFormObject_List::GetFormKeys(std::set<SInt16>& out) {
  out = {3, 9, 13};
  HListRecord* list = GetList();
  if (list != nullptr && IsHListEditing(list)) {
    out.erase(3);
    out.erase(13);
  }
}

void VFormObject_List::ShowHelpTip(Point point, SInt32 objectRow) {
  // The object's own tip first, then the text of a row it cuts.
  const SInt16 tipKey = VariableObjectRecord::varWord134::Get(objectRecord);
  const SInt16 tipList = VariableObjectRecord::varWord136::Get(objectRecord);
  const SInt16 tipItem = VariableObjectRecord::varWord138::Get(objectRecord);
  char tip[256] = {0};
  if ((tipKey != 0 || tipList != 0) &&
      debugger::GetTipText(tipKey, tipList, tipItem, nullptr, 0, tip, SInt32(sizeof tip))) {
    Str255 text;
    // Builds a Pascal string: the length byte comes first, and the 256-byte source leaves at most
    // 255 characters after its terminating zero.
    text[0] = UInt8(std::min<size_t>(std::strlen(tip), 255));
    std::memcpy(text + 1, tip, text[0]);
    debugger::ShowTipWindow(text, GetRectInWindow(objectRow), 0, 0);
    return;
  }
  // A tip key that produced no text still rules out the row's tip; a tip list alone does not.
  if (tipKey != 0) return;
  HListRecord* list = GetList();
  if (list == nullptr || IsHListEditing(list) || !PtInRect(point, &list->frameRect)) return;
  const SInt16 rowHeight = HListEffectiveRowHeight(list);
  if (rowHeight <= 0) return;
  // Rows count from 1 and firstVisible is the number scrolled off above. With firstVisible 4, top
  // 100, height 16 and point.v 140, 40 / 16 gives 2, so the row is 4 + 2 + 1 = 7.
  const SInt32 row = list->firstVisible + (point.v - list->listRect.top) / rowHeight + 1;
  HListItemHandle item = GetHListRowItem(list, row);
  // A row drawn by its own procedure is skipped, since the width measured below assumes plain item
  // text.
  if (item == nullptr || (**item).drawProc != nullptr) return;
  Str255 text;
  GetHListItemText(item, text);
  if (text[0] == 0) return;
  // The inverse of the row calculation: row 7 with firstVisible 4 starts at 100 + 16 * 2 = 132.
  const SInt32 top =
      SInt32(list->listRect.top) + SInt32(rowHeight) * (row - list->firstVisible - 1);
  const Rect rowRect{SInt16(top), list->listRect.left, SInt16(top + rowHeight),
                     list->listRect.right};
  // Space lost on the left of the text. Depth 2 gives 20, an indentWidth of 16 makes it 36, and an
  // icon 16 wide adds 19 for a total of 55.
  SInt32 indent = SInt32((**item).depth) * 10;
  if (list->hasParentRows) indent += list->indentWidth;
  if ((**item).iconRef != 0) {
    SInt16 height = 0;
    SInt16 width = 0;
    (void)GetPictureByRef((**item).iconRef, &height, &width);
    // A picture that could not be measured has height 0 and takes no space.
    if (height > 0) indent += width + 3;
  }
  const SInt32 room = SInt32(rowRect.right) - rowRect.left - indent;
  const SInt32 width = platform::TextWidthFor(
      list->listFont, list->listSize, static_cast<Style>((**item).style), text + 1, text[0]);
  // Text with five pixels to spare counts as fully visible. With room 100, a width of 95 shows no
  // tip and 96 does.
  if (width + 5 <= room) return;
  debugger::ShowTipWindow(text, rowRect, SInt16(rowRect.left + indent), rowRect.top);
}

// During an edit the command applies to the editor's text; otherwise to the rows, and only where
// multiple selection is allowed. The mode is switched on before the rows are selected.
void VFormObject_List::SelectAll() {
  HListRecord* list = GetList();
  if (list == nullptr) return;
  if (IsHListEditing(list)) {
    SelectAllHListEditorText(list);
    return;
  }
  if (list->multiSelectAllowed) {
    SetHListMultiSelectMode(list, true);
    SelectAllHListRows(list);
  }
}

void VFormObject_List::SetFocusActive(bool active, bool) {
  HListRecord* list = GetList();
  if (list == nullptr) return;
  if (list->editor != nullptr) ActivateHListEditor(list, active);
  // The focus ring is worked out in Draw from the window's state, so a change of activity needs a
  // redraw.
  Invalidate(true);
}

void VFormObject_List::Idle() {
  HListRecord* list = GetList();
  // Only when the idle work reports something are the form's buttons and menus marked for
  // updating.
  if (list == nullptr || !HListIdle(list)) return;
  if (saisierec* input = InputContextOf(context)) {
    input->buttonsDirty = 1;
    input->menusDirty = 1;
  }
}

void VFormObject_List::RaiseListReports(HListRecord* list) {
  // Read before raising: an object method may change the list.
  const bool collapsed = list->collapsedEvent != 0;
  const bool expanded = list->expandedEvent != 0;
  const bool selection = list->selectionEvent != 0;
  if (collapsed) RunObjectEvent(kListCollapseEvent, 0);
  if (expanded) RunObjectEvent(kListExpandEvent, 0);
  if (selection) RunObjectEvent(kListSelectionChangeEvent, 0);
}

void VFormObject_List::Click(const VClic& click) {
  HListRecord* list = GetList();
  if (list == nullptr) return;
  if (WindowRef window = OwnerWindow()) SetPortWindowPort(window);
  bool doubleClick = click.IsDoubleClick();
  // The list needs a full event, so one is built when the click carries none. Its point is in
  // window coordinates, and the click's modifier keys are added to those already present.
  EventRecord event = click.hasEvent ? click.event : EventRecord{};
  event.what = mouseDown;
  event.where = Point{SInt16(click.clickV), SInt16(click.clickH)};
  if (!click.hasEvent) event.when = click.when;
  if (click.shiftKey) event.modifiers |= shiftKey;
  if (click.commandKey) event.modifiers |= cmdKey;
  if (click.optionKey) event.modifiers |= optionKey;
  // A click in the bar is the bar's (tracked with the event's global
  // point); nothing else happens.
  if (HListHasScrollBar(list) && click.hasEvent) {
    ControlRef bar = static_cast<ControlRef>(list->scrollBar);
    Rect bounds;
    GetControlBounds(bar, &bounds);
    if (IsControlVisible(bar) && PtInRect(event.where, &bounds)) {
      TrackHListScrollBar(list, &click.event, bar);
      return;
    }
  }
  // Both flags are cleared so that their values after the next call describe that call alone.
  list->acted = 0;
  list->editedRow = 0;
  saisierec* input = InputContextOf(context);
  // An edit in progress is closed first, so its data change event runs before the click alters the
  // selection.
  if (IsHListEditing(list) && EndHListEditOnEvent(list, &event))
    RunButtonClick(input, objectRecord, kListDataChangeEvent);
  // Cleared again, or the edit just stored would be counted as a result of the click itself.
  list->acted = 0;
  list->editedRow = 0;
  SInt16 itemHit = 0;
  doubleClick = HListClick(list, &event, &itemHit);
  if (itemHit >= kHListScrollBarHit) return;
  if (input != nullptr) input->doubleClick = doubleClick ? 1 : 0;
  // Read before the reports run, since an object method started by them may change the list.
  const bool stored = list->editedRow != 0;
  const bool acted = list->acted != 0;
  RaiseListReports(list);
  // A stored edit outranks the click: it raises a data change instead of a click or double click.
  // Without acted, neither is raised.
  if (stored && acted)
    RunButtonClick(input, objectRecord, kListDataChangeEvent);
  else if (acted)
    RunButtonClick(input, objectRecord, doubleClick ? kListDoubleClickEvent : kListClickEvent);
}

void VFormObject_List::MouseWheel(const EventRecord& wheel) {
  HListRecord* list = GetList();
  if (list == nullptr) return;
  // The scroll amount is the low 16 bits of the message taken as signed, so 0xFFFF means -1.
  ScrollHListRows(list, static_cast<SInt16>(wheel.message));
}

// Follows the same order as Click: close the edit, clear the flags, let the list act, then report.
// The result is true whenever the list acted, otherwise what the list said about the key.
bool VFormObject_List::HandleKey(const VKeySwitch& key) {
  HListRecord* list = GetList();
  if (list == nullptr) return false;
  list->acted = 0;
  list->editedRow = 0;
  if (IsHListEditing(list) && EndHListEditOnEvent(list, &key.event))
    RunObjectEvent(kListDataChangeEvent, 0);
  list->acted = 0;
  list->editedRow = 0;
  bool textChanged = false;
  const bool handled = HListKey(list, &key.event, &textChanged);
  // Typing marks the object as modified at once; the data change event waits until the edit ends.
  if (textChanged) SetModified(true);
  if (list->acted == 0) return handled;
  RaiseListReports(list);
  RunObjectEvent(kListClickEvent, 0);
  list->editedRow = 0;
  return true;
}

void VFormObject_List::GotFocus(SInt32) {
  HListRecord* list = GetList();
  if (list == nullptr) return;
  RunObjectEvent(kListGettingFocusEvent, 0);
  Invalidate(true);
  // Undo text is dropped on gaining and on losing focus, so it does not carry over between
  // objects.
  if (saisierec* input = InputContextOf(context)) ClearUndoText(input);
}

// Focus is never refused. With raise the edit is stored and reported, after the losing focus event
// has run with the editor still open; without it the edit is abandoned.
bool VFormObject_List::LostFocus(bool raise) {
  HListRecord* list = GetList();
  if (list == nullptr) return true;
  if (raise) {
    RunObjectEvent(kListLosingFocusEvent, 0);
    if (IsHListEditing(list)) {
      EndHListEdit(list);
      RunObjectEvent(kListDataChangeEvent, 0);
    }
  }
  // Also closes an editor that is still open after the events above.
  if (IsHListEditing(list)) CancelHListEdit(list);
  Invalidate(true);
  if (saisierec* input = InputContextOf(context)) ClearUndoText(input);
  return true;
}

void VFormObject_List::ResetForRecord(bool loadDefaults) {
  if (loadDefaults) ApplyDefaultValue();
  if (!shell::AppGlobals().quitRequested)
    NormalizeControlValue(context != nullptr && !ContextRunsAsDialog(context));
  // An object whose entry names a choice list shows a list made from it:
  // unless a dialog's caller put a value there, the variable takes the
  // list, made once and kept (by its reference) while it lives.
  Handle extra = VariableObjectRecord::extraRecord::GetHandle(objectRecord);
  const SInt16 choiceList = extra != nullptr ? ObjectExtraRecord::reference1::Get(extra) : 0;
  // Both 0 and -1 stand for no choice list, and the value is then left as it is.
  if (choiceList == 0 || choiceList == -1) return;
  const bool inDialog = context != nullptr && context->GetFormDialog() != nullptr;
  if (inDialog && GetValueType() != kUndefinedType) return;
  HListRecord* list = HListForReference(ChoiceListReference::Get(objectRecord));
  if (list == nullptr) {
    list = NewHList(255);
    if (list == nullptr) return;
    // A load that failed after adding some items keeps the partial list; only a failure that left
    // it empty discards it.
    if (LoadChoiceList(choiceList, list, true) != noErr && list->firstItem == nullptr) {
      FreeHList(list);
      return;
    }
    // This reference lets later records reuse the list and lets the destructor free it, even if
    // the variable is given another value.
    ChoiceListReference::Set(objectRecord, HListReference(list));
  }
  SetLongValue(HListReference(list));
}

void VFormObject_List::MoveResize(const Rect& oldRect, const Rect& newRect) {
  // Comes first, because the rectangles read below must already reflect the new position.
  VFormObject::MoveResize(oldRect, newRect);
  HListRecord* list = GetList();
  if (list == nullptr || list->owner != this || !IsOnShownPage()) return;
  ControlRef bar = static_cast<ControlRef>(list->scrollBar);
  if (bar != nullptr) {
    // The bar is hidden while it moves and the list is laid out around it, then shown again only
    // if it was visible before.
    const bool visible = IsControlVisible(bar);
    HideControl(bar);
    MoveBarAlongRightEdge(bar, GetRectInWindow(-1));
    InstallList(list, bar, false);
    if (visible) ShowControl(bar);
  } else {
    // Laying out without a bar may give the list one, so the record takes over whatever the list
    // holds afterwards.
    InstallList(list, nullptr, false);
    VariableObjectRecord::nativeReference::Set(objectRecord, list->scrollBar);
  }
  FillHListViewAfterLayout(list, objectRecord);
}

bool VFormObject_List::RefreshContent(bool redraw) {
  if (!HasSourceChanged(true)) return false;
  HListRecord* list = GetList();
  if (list != nullptr) {
    if (GetStandardAction() == kListPageAction && context != nullptr)
      list->selectedRow = context->currentPage;
    // If the list is already installed here, refreshing its rows is enough. Otherwise the variable
    // now names a list not yet bound to this object, which needs attaching and a full installation
    // with the record's existing bar.
    if (list->owner == this && list->installed) {
      (void)UpdateHListRows(list);
    } else if (AttachHListToObject(list, objectRecord)) {
      InstallList(list,
                  static_cast<ControlRef>(VariableObjectRecord::nativeReference::Get(objectRecord)),
                  true);
      VariableObjectRecord::nativeReference::Set(objectRecord, list->scrollBar);
    }
  }
  if (redraw || !IsHidden()) Invalidate(true);
  return true;
}

}  // namespace forms
