// The list box form object's side of its view's input: the event of a row
// moved for every column, the data-entry context's key character that the
// keystroke events carry, the row drag, and the posted events run at once.
#include "forms/entry/ui/FrameScriptRefs.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/listbox/form/ui/VFormGrid.h"
#include "forms/listbox/form/ui/VFormGridView.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/ui/views/VClic.h"
#include "platform/Events.h"

namespace forms {

namespace {

saisierec* EntryContextOf(VFormContext* context) {
  return context != nullptr ? context->GetEnclosingInputContext() : nullptr;
}

}  // namespace

SInt32 VFormGrid::RaiseGridEventToEveryColumn(SInt32 event) {
  if (event < 0 || event > 255) return 0;
  // A posted event still waiting goes first, as for the column events.
  if (scriptContext != nullptr && !scriptContext->claimed) FlushFrameEvents();
  SetScriptContext(new VFrameScriptContext(UInt8(event), kScriptEverySubObject, 0, nullptr));
  return RunFrameEvent(event);
}

UInt8 VFormGrid::GetGridKey() const {
  saisierec* input = EntryContextOf(context);
  return input != nullptr ? UInt8(input->pendingKeystroke.event.message & charCodeMask) : 0;
}

void VFormGrid::SetGridKey(UInt8 key) {
  saisierec* input = EntryContextOf(context);
  if (input == nullptr) return;
  EventRecord& event = input->pendingKeystroke.event;
  event.message = (event.message & ~UInt32(charCodeMask)) | key;
}

UInt8 VFormGrid::TrackGridRowDrag(VClic* click, SInt32* dropRow, bool* droppedOnSelf) {
  if (click == nullptr) {
    *dropRow = -1;
    *droppedOnSelf = false;
    return 0;
  }
  return StartRowDrag(*click, dropRow, droppedOnSelf);
}

void VFormGrid::RunGridPendingEvents() { FlushFrameEvents(); }

SInt32 VFormGrid::RunObjectMethod(SInt32 event) {
  const SInt32 own = VFormFrame::RunObjectMethod(event);
  if (own != 0 || event != VFormGridView::kGridHeaderClickEvent || scriptContext == nullptr ||
      scriptContext->kind != kScriptOneSubObject || scriptContext->stamp != GetEventStamp())
    return own;
  // The column's result is kept until the frame event ends.
  SInt32 column = 0;
  return GetSubObjectResult(scriptContext->id, &column) ? column : own;
}

}  // namespace forms
