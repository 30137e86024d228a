/*
 * Turns what happens to a plug-in area into events written to the global ExternalAreaEvent, sends
 * them, and reads the answer from that same record when the call returns. Each send overwrites the
 * record, so an answer has to be read or copied before anything else is sent. InitArea sets the
 * initialised mark that many handlers test, and DeinitArea clears it. The stamp of the last record
 * the area knows is kept in the object record; a change the area does not take waits in
 * recordChangePending for a later update.
 */
#include "forms/entry/ui/VFormObject_Plugin.h"

#include <algorithm>

#include "engine/data/records/RecordBuffer.h"
#include "forms/entry/ui/CallExternalArea.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/VDBTableContext.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/system/ExternalAreaEvents.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VKeySwitch.h"
#include "language/commands/FormObjectRefs.h"
#include "language/core/VariableAccess.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"

namespace forms {
namespace {

// The application's Edit menu, whose items the area enables itself on
// event 43.
constexpr MenuID kAreaEditMenuId = 262;
// Its items, in the order of the edit commands.
enum : MenuItemIndex {
  kEditUndo = 1,
  kEditRedo = 2,
  kEditCut = 3,
  kEditCopy = 4,
  kEditPaste = 5,
  kEditClear = 6,
  kEditSelectAll = 7,
};

// The form event of a click.
constexpr SInt32 kPluginAreaClickEvent = 4;

saisierec* AreaInputContextOf(VFormContext* context) {
  return context != nullptr ? context->GetEnclosingInputContext() : nullptr;
}

// Saves the whole area event record around an event sent in the middle of
// another.
class SavedAreaEventRecord {
 public:
  SavedAreaEventRecord() : saved_(ExternalAreaEvent) {}
  // Restoring in the destructor covers each return path of the method that holds the copy.
  ~SavedAreaEventRecord() { ExternalAreaEvent = saved_; }
  SavedAreaEventRecord(const SavedAreaEventRecord&) = delete;
  SavedAreaEventRecord& operator=(const SavedAreaEventRecord&) = delete;

 private:
  EventRecord saved_;
};

}  // namespace

// Returned by reference so that the printing command can set and clear it; while it is true, Draw
// prints instead of updating.
bool& PrintingOneForm() {
  static bool printing = false;
  return printing;
}

VFormObject_Plugin::VFormObject_Plugin(VFormContext* context, Handle objectRecord, SInt32 page)
    : VFormObject(context, objectRecord, page) {
  // The reference is kept in the object record, which this object does not create, so a value
  // already there must not pass for this area's own.
  VariableObjectRecord::areaReference::Set(objectRecord, 0);
}

VFormObject_Plugin::~VFormObject_Plugin() = default;

// Having no record counts as a state of its own: going from stamp 7 to no record gives 0, which
// compares as a change.
UInt16 VFormObject_Plugin::CurrentRecordStamp() const {
  if (context == nullptr || context->tableContext == nullptr) return 0;
  const RecordBuffer* record = context->tableContext->GetCurrentRecord();
  return record != nullptr ? record->stamp : UInt16(0);
}

void VFormObject_Plugin::Send(UInt16 what) {
  ExternalAreaEvent.what = what;
  CallExternalArea(context, this, kAreaSendAsIs);
}

void VFormObject_Plugin::SendEvent(UInt16 what, UInt32 message, UInt32 when, Point where,
                                   UInt16 modifiers) {
  // Rebuilds the whole record, so no field of an earlier event or answer reaches the area with
  // this one.
  ExternalAreaEvent = EventRecord{what, message, when, where, modifiers};
  CallExternalArea(context, this, kAreaSendAsIs);
}

// An object on page 0 belongs to every page, and without a context the object counts as shown.
bool VFormObject_Plugin::OnCurrentPage() const {
  return pageNumber == 0 || context == nullptr || pageNumber == context->currentPage;
}

// ---- Edit commands.

void VFormObject_Plugin::GetEditMenuState(FormEditMenuState& out) {
  MenuRef menu = GetMenuHandle(kAreaEditMenuId);
  SendEvent(kAreaEditMenu, UInt32(reinterpret_cast<uintptr_t>(menu) & 0xFFFFFFFFu), 0, Point{}, 0);
  // Without a menu the event has still been sent, but out keeps what the caller put in it.
  // Otherwise the items are read only now, after the area has set them.
  if (menu == nullptr) return;
  out.canUndo = IsMenuItemEnabled(menu, kEditUndo);
  out.canRedo = IsMenuItemEnabled(menu, kEditRedo);
  out.canCut = IsMenuItemEnabled(menu, kEditCut);
  out.canCopy = IsMenuItemEnabled(menu, kEditCopy);
  out.canPaste = IsMenuItemEnabled(menu, kEditPaste);
  out.canClear = IsMenuItemEnabled(menu, kEditClear);
  out.canSelectAll = IsMenuItemEnabled(menu, kEditSelectAll);
}

void VFormObject_Plugin::GetDataSource(PointerRecord& out) {
  language::PointerTarget target;
  target.kind = language::kVariablePointerKind;
  target.scope = VariableObjectScope(objectRecord);
  Str255 name;
  VariableObjectRecord::variableName::Get(objectRecord, name);
  // Cuts the Pascal string through its length byte: a name of 40 characters is resolved by its
  // first 31. The scope must be set before this point, as it decides how the name is resolved.
  name[0] = std::min<UInt8>(name[0], 31);
  ResolveObjectVariableName(name, target.name, target.scope == kInterprocessScope);
  target.elementIndex = -1;
  out = language::MakePointerRecord(target);
}

void VFormObject_Plugin::Undo() { SendEvent(kAreaUndo, 0, 0, Point{}, 0); }
void VFormObject_Plugin::Redo() { SendEvent(kAreaRedo, 0, 0, Point{}, 0); }
void VFormObject_Plugin::Cut() { SendEvent(kAreaCut, 0, 0, Point{}, 0); }
void VFormObject_Plugin::Copy() { SendEvent(kAreaCopy, 0, 0, Point{}, 0); }
void VFormObject_Plugin::Paste() { SendEvent(kAreaPaste, 0, 0, Point{}, 0); }
void VFormObject_Plugin::Clear() { SendEvent(kAreaClear, 0, 0, Point{}, 0); }
void VFormObject_Plugin::SelectAll() { SendEvent(kAreaSelectAll, 0, 0, Point{}, 0); }

// ---- Drawing.

void VFormObject_Plugin::SendUpdate() {
  GrafPtr port = nullptr;
  GetPort(&port);
  const UInt32 portWord = UInt32(reinterpret_cast<uintptr_t>(port) & 0xFFFFFFFFu);
  // Inside an area call the update is plain; the record change waits.
  const UInt32 when = callDepth > 0 ? 0 : recordChangePending != 0 ? 2 : 0;
  ExternalAreaEvent = EventRecord{kAreaUpdate, portWord, when, Point{}, 0};
  SendExternalAreaEvent(objectRecord, kAreaSendAsIs);
  if (when == 2) {
    // The mark is cleared before the answer is looked at, so a change is told by `when` 2 once; an
    // area answering 112 then gets a second, plain update.
    recordChangePending = 0;
    if (ExternalAreaEvent.message == kAreaAnswerUpdateAgain) {
      ExternalAreaEvent = EventRecord{kAreaUpdate, portWord, 0, Point{}, 0};
      SendExternalAreaEvent(objectRecord, kAreaSendAsIs);
    }
  }
}

void VFormObject_Plugin::Draw(VPainter*, bool) {
  ApplyColors(false);
  PenNormal();
  // Colours and pen are set even for an area not yet initialised, which then gets no event.
  if (initialised == 0) return;
  if (PrintingOneForm()) {
    SendEvent(kAreaPrintHeight, 0, 0, Point{}, 0);
    const Rect r = GetRectInWindow(-1);
    const SInt32 height = SInt32(r.bottom) - r.top;
    const SInt32 asked = SInt32(ExternalAreaEvent.message);
    // The answer is read as signed and held within the object: for one 50 high, 20 stays 20, 500
    // becomes 50 and 0xFFFFFFFF, read as -1, becomes 0. The inner max keeps the upper bound from
    // falling below 0, which std::clamp does not allow.
    const SInt32 taken = std::clamp<SInt32>(asked, 0, std::max<SInt32>(height, 0));
    // Must be set before event 29, since the area prints into this rectangle.
    ExternalAreaRect = Rect{r.top, r.left, SInt16(r.top + taken), r.right};
    SendEvent(kAreaPrint, 0, 0, Point{}, 0);
    return;
  }
  if (VariableObjectRecord::noUpdateEvent::Get(objectRecord) == 0) SendUpdate();
  // The look's frame (subsystem 19) draws nothing yet.
}

// ---- Focus.

void VFormObject_Plugin::SetFocusActive(bool active, bool force) {
  if (!IsFocusedObject()) return;
  const SInt16 state = active ? 1 : 0;
  // The state in the object record stops repeats; force sends the event anyway and marks it with
  // `when` 1.
  if (VariableObjectRecord::activation::Get(objectRecord) == state && !force) return;
  SendEvent(active ? kAreaActivate : kAreaDeactivate, 0, force ? 1 : 0, Point{}, 0);
  VariableObjectRecord::activation::Set(objectRecord, state);
}

bool VFormObject_Plugin::ValidateEntry(bool leaving) {
  // An inactive area has nothing to give up, so it agrees without being asked.
  if (VariableObjectRecord::activation::Get(objectRecord) == 0) return true;
  SendEvent(kAreaDeactivate, leaving ? 0 : 1, 0, Point{}, 0);
  VariableObjectRecord::activation::Set(objectRecord, 0);
  if (ExternalAreaEvent.message == kAreaAnswerRefuseFocus) return false;
  if (leaving) {
    SendEvent(kAreaLostFocus, 0, 0, Point{}, 0);
  } else {
    // When the focus is not leaving, the area was deactivated only to ask it; it is activated
    // again at once, with message 1, and its state ends at 1.
    SendEvent(kAreaActivate, 1, 0, Point{}, 0);
    VariableObjectRecord::activation::Set(objectRecord, 1);
  }
  return true;
}

void VFormObject_Plugin::GotFocus(SInt32 how) {
  VFormObject::GotFocus(how);
  if (VariableObjectRecord::activation::Get(objectRecord) == 0) {
    // Set before the events go out, so an unforced SetFocusActive(true) arriving while the area
    // handles them finds it active and sends nothing.
    VariableObjectRecord::activation::Set(objectRecord, 1);
    SendEvent(kAreaActivate, 0, 0, Point{}, 0);
    SendEvent(kAreaGotFocus, 0, 0, Point{}, 0);
  }
  if (saisierec* input = AreaInputContextOf(context)) ClearUndoText(input);
}

bool VFormObject_Plugin::CanHaveFocus() { return initialised != 0; }

bool VFormObject_Plugin::AcceptsFocus(SInt32 how) {
  // Before initialisation takesFocus does not yet hold this area's answer to event 20, so it is
  // not consulted.
  if (initialised == 0) return false;
  const bool takes = VariableObjectRecord::takesFocus::Get(objectRecord) != 0;
  // Tab navigation (reason 2) asks the area's Tab flag as well.
  if (how == 2) return takes && VariableObjectRecord::takesTabFocus::Get(objectRecord) != 0;
  return takes;
}

void VFormObject_Plugin::AdjustCursor(Point) {}

// ---- Mouse and keys.

SInt32 VFormObject_Plugin::RaisePendingEvent(bool key) {
  if (ExternalAreaEvent.message != kAreaAnswerRaise) return 0;
  const UInt8 event = PendingAreaObjectEvent();
  // Reset before the event is raised, so that code run by the event cannot raise the same one
  // again. With 7 pending and answer 301, the byte is emptied first and 7 is raised after.
  PendingAreaObjectEvent() = kNoPendingAreaEvent;
  if (event == kNoPendingAreaEvent) return 0;
  if (key) {
    if (VFormContext* input = AreaInputContextOf(context))
      return input->RunObjectAndFormEvent(event, this, nullptr, false);
    return 0;
  }
  return RunObjectEvent(event, 0);
}

void VFormObject_Plugin::SendTracked(const EventRecord& event) {
  ExternalAreaEvent = event;
  const UInt16 stamp = CurrentRecordStamp();
  // SendUpdate reads this depth: a draw caused by the click or key being delivered sends `when` 0
  // and leaves the pending mark alone. It is a counter because such calls can nest.
  ++callDepth;
  CallExternalArea(context, this, kAreaSendAsIs);
  --callDepth;
  const UInt16 after = CurrentRecordStamp();
  // A record change made during the call, say stamp 5 to 6, is stored as known, so the next
  // refresh does not report it. With no change the stored stamp stays as it was, and an earlier
  // change not yet reported is still found.
  if (after != stamp) VariableObjectRecord::lastRecordStamp::Set(objectRecord, after);
}

void VFormObject_Plugin::Idle() {
  if (initialised == 0) return;
  ClipSaver saver;
  SaveClip(saver, true);
  SendEvent(kAreaIdle, 0, 0, Point{}, 0);
  (void)RaisePendingEvent(false);
  // Comes after the raised event, so clip changes made by the area or by that event are both
  // undone.
  RestoreClip(saver);
}

void VFormObject_Plugin::Click(const VClic& click) {
  EventRecord event = click.event;
  event.what = mouseDown;
  // The click's point in the window's local coordinates.
  event.where = Point{SInt16(click.clickV), SInt16(click.clickH)};
  if (!click.hasEvent) event.when = click.when;
  SendTracked(event);
  // An area that takes the focus decides through its answer whether an event is raised. Any other
  // gets event 4 whatever it answers: with answer 301 and 7 pending, 4 is raised and 7 stays
  // pending.
  if (AcceptsFocus(1))
    (void)RaisePendingEvent(false);
  else
    (void)RunObjectEvent(kPluginAreaClickEvent, 0);
}

void VFormObject_Plugin::MouseWheel(const EventRecord& wheel) {
  ExternalAreaEvent = wheel;
  CallExternalArea(context, this, kAreaSendAsIs);
}

void VFormObject_Plugin::MouseMoved(Point point) {
  if (initialised != 0) {
    SendEvent(kAreaMouseMoved, 0, 0, point, 0);
    (void)RaisePendingEvent(false);
  }
  VFormObject::MouseMoved(point);
}

bool VFormObject_Plugin::HandleKey(const VKeySwitch& key) {
  EventRecord event = key.hasEvent ? key.event : key.pendingEvent;
  // A plain character reaches the area with bit 31 set.
  if (event.message < 256) event.message |= 0x80000000u;
  SendTracked(event);
  // Copied now because the event raised next may send other area events, which overwrite the
  // record. Any answer but 0 is returned as true.
  const UInt32 message = ExternalAreaEvent.message;
  (void)RaisePendingEvent(true);
  return message != 0;
}

// ---- Pages, moves, refresh.

void VFormObject_Plugin::Attach(SInt32 page) {
  if (page < 1 || IsInDetailBand(false)) return;
  const SInt32 current = context != nullptr ? context->currentPage : 0;
  // `when` holds the context's current page and h the page given: Attach(2) on page 1 sends 1 and
  // 2. Detach fills the two fields the other way round.
  SendEvent(kAreaPage, 0, UInt32(current), Point{0, SInt16(page)}, 0);
}

void VFormObject_Plugin::Detach(SInt32 page) {
  if (page < 1 || IsInDetailBand(false)) return;
  const SInt32 current = context != nullptr ? context->currentPage : 0;
  SendEvent(kAreaPage, 0, UInt32(page), Point{0, SInt16(current)}, 0);
}

void VFormObject_Plugin::HiddenChanged(bool, const language::commands::VFormObjectRef*) {}

void VFormObject_Plugin::MoveResize(const Rect&, const Rect&) {
  if (initialised != 0 && OnCurrentPage()) SendEvent(kAreaMoveResize, 0, 0, Point{}, 0);
}

bool VFormObject_Plugin::CheckRecordAndRedraw() {
  if (initialised == 0) return false;
  const UInt16 stamp = CurrentRecordStamp();
  const SInt32 page = context != nullptr ? context->currentPage : 0;
  bool changed = false;
  if (stamp != VariableObjectRecord::lastRecordStamp::Get(objectRecord)) {
    changed = true;
    // With 5 stored and 6 current, the area hears of the change here. Answering with modifiers 1
    // stores 6 and clears the pending mark.
    SendEvent(kAreaRecordChanged, UInt32(page), UInt32(pageNumber), Point{}, 0);
    if (ExternalAreaEvent.modifiers == 1) {
      VariableObjectRecord::lastRecordStamp::Set(objectRecord, stamp);
      recordChangePending = 0;
    }
  }
  if (stamp != VariableObjectRecord::lastRecordStamp::Get(objectRecord)) {
    // The area did not take the change: its next update tells it.
    VariableObjectRecord::lastRecordStamp::Set(objectRecord, stamp);
    recordChangePending = 1;
  }
  SendEvent(kAreaRedrawQuery, UInt32(page), UInt32(pageNumber), Point{}, 0);
  return changed || ExternalAreaEvent.modifiers == 1;
}

bool VFormObject_Plugin::RefreshContent(bool redraw) {
  const SavedAreaEventRecord saved;
  const bool valueChanged = HasSourceChanged(true);
  // Run even when the value has changed, because it also tells the area of a new record; joining
  // the two calls with || would skip that.
  const bool asked = CheckRecordAndRedraw();
  if (!valueChanged && !asked) return false;
  Invalidate(redraw);
  return true;
}

void VFormObject_Plugin::UpdateOffPage() {
  const SavedAreaEventRecord saved;
  (void)CheckRecordAndRedraw();
}

// ---- Life.

void VFormObject_Plugin::InitArea(SInt32 how) {
  recordChangePending = 0;
  // The table number sent is at least 1, also when there is no table context.
  const SInt16 table = context != nullptr && context->tableContext != nullptr
                           ? SInt16(std::max<SInt32>(context->tableContext->GetTableNumber(), 1))
                           : SInt16(1);
  if (how == 1) {
    // Value 1 starts only areas in the detail band, and the other values only those outside it;
    // DeinitArea sorts them the same way.
    if (!IsInDetailBand(false)) return;
    initialised = 1;
    AreaEventRecord block = {};
    FillAreaEventRecord(objectRecord, block);
    // The event carries this record's id, so the name has to stay in scope until the call has
    // returned.
    const ScopedAreaHostRecord named(block, sizeof block);
    ExternalAreaEvent = EventRecord{kAreaInit, named.id(), UInt32(table), Point{0, 1}, 0};
    CallExternalArea(context, this, kAreaSendInit);
    if (Handle data = CurrentExternalAreaHooks().dataBlock
                          ? CurrentExternalAreaHooks().dataBlock(objectRecord)
                          : nullptr)
      HUnlock(data);
  } else {
    if (IsInDetailBand(true)) return;
    initialised = 1;
    // Both marks live in the object record and may hold answers of an earlier start, so they are
    // cleared before the area is asked again.
    VariableObjectRecord::takesFocus::Set(objectRecord, 0);
    VariableObjectRecord::areaInitialised::Set(objectRecord, 0);
    saisierec* input = AreaInputContextOf(context);
    // For `how` 0 the mode is 2 when the input context does not allow entry, else 1, also without
    // an input context; any other value here gives 0.
    const UInt16 mode = how != 0 ? 0 : input != nullptr && input->entryAllowed == 0 ? 2 : 1;
    // Events 602 and 607 to a plug-in that asked for them, then 16 with
    // the mode, the table and the page (framework/system/ExternalAreaEvents.h).
    NotifyExternalArea(objectRecord, 0, UInt8(mode), table, SInt16(pageNumber));
    // Takes the record the area opens on as known, so the first refresh does not report it as a
    // change.
    if (context != nullptr && context->tableContext != nullptr)
      VariableObjectRecord::lastRecordStamp::Set(objectRecord, CurrentRecordStamp());
    SendEvent(kAreaInitQuery, 0, 0, Point{}, 0);
    const UInt32 answer = ExternalAreaEvent.message;
    // The answer packs two replies: the low byte 101 asks for the focus and a second byte of 1
    // sets areaInitialised. An answer of 0x165 gives both.
    if ((answer & 0xFF) == kAreaAnswerTakesFocus)
      VariableObjectRecord::takesFocus::Set(objectRecord, 1);
    if (((answer >> 8) & 0xFF) == 1) VariableObjectRecord::areaInitialised::Set(objectRecord, 1);
  }
  wantsIdle = true;
}

void VFormObject_Plugin::DeinitArea(SInt32 how) {
  if (how == 1 ? !IsInDetailBand(false) : IsInDetailBand(true)) return;
  if (initialised == 0) return;
  // Cleared before the event, so a draw or a second DeinitArea arriving during the call sends
  // nothing.
  initialised = 0;
  wantsIdle = false;
  ExternalAreaEvent = EventRecord{kAreaDeinit, kAreaDeinitMessage, 0, Point{}, 0};
  CallExternalArea(context, this, kAreaSendDeinit);
  VariableObjectRecord::pendingNotifications::Set(objectRecord, nullptr);
}

void VFormObject_Plugin::NotifyClosing(bool cancelled) {
  if (initialised == 0 || recordChangePending != 0) return;
  // An area that has not caught up with the current record is not told of the closing, whether the
  // change is pending or not yet noticed.
  if (CurrentRecordStamp() != VariableObjectRecord::lastRecordStamp::Get(objectRecord)) return;
  SendEvent(kAreaClosing, 0, cancelled ? 1 : 0, Point{}, 0);
}

VFormObject* MakePluginAreaObject(VFormContext* context, Handle record, SInt32 page) {
  return new VFormObject_Plugin(context, record, page);
}

}  // namespace forms
