// The choice list offered on entry (PickChoiceListItem) and the control
// object's side of it (VFormObject_Control::OpenChoiceListOnEntry).
#include "forms/entry/ui/ChoiceListOnEntry.h"

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "forms/entry/EntryFilters.h"
#include "forms/entry/ui/ChoiceListDialogs.h"
#include "forms/entry/ui/FormFocusAndActions.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/FormRecords.h"
#include "framework/core/VUniString.h"
#include "platform/Events.h"

namespace forms {

namespace {

// The dialog runs inside the object's handling: the window's own event
// handling must not act on the events the dialog's loop takes.
struct EventNesting {
  // A count rather than a flag, so that one dialog opened during another still leaves the context
  // nested when the inner one ends. The destructor undoes it on every way out of the block.
  explicit EventNesting(saisierec* c) : context(c) { ++context->eventNesting; }
  ~EventNesting() { --context->eventNesting; }
  EventNesting(const EventNesting&) = delete;
  EventNesting& operator=(const EventNesting&) = delete;
  saisierec* context;
};

}  // namespace

// The result tells that an item was chosen, not that the entry passed its check: a refused item
// still answers true, and only the object's modified mark shows the refusal.
bool PickChoiceListItem(SInt16 listId, saisierec* context) {
  if (listId == -1 || context == nullptr) return false;
  context->UpdateOwnerWindowNow();
  Str255 text = {0};
  bool chosen = false;
  {
    // This inner block ends the nesting as soon as the dialog returns, so the check below runs
    // with the count back at its former value.
    EventNesting nesting(context);
    chosen = ChooseFromChoiceListDialog(listId, text);
  }
  // The focus is read after the dialog has ended, so the item goes to the object that holds it
  // then.
  VFormObject* focused =
      context->focusObject != nullptr ? VFormObject::OfRecord(context->focusObject) : nullptr;
  auto* control = dynamic_cast<VFormObject_Control*>(focused);
  const bool takesText = control != nullptr && FocusedObjectEditKind(context) == 2;
  if (chosen && takesText) {
    VStr<255> item;
    // The item is a Pascal string: its length is in text[0] and its characters begin at text + 1.
    item.FromBlock(text + 1, 0, text[0], kCharSetMacRoman, nullptr);
    control->SetText(item);
    Handle filter = control->GetCompiledEntryFilter();
    // Without a filter the caret goes behind the item: 5 bytes give the selection 5, 5. With a
    // filter the selection stays as SetText left it.
    if (filter == nullptr || GetEntryFilterForm(filter) == EntryFilterForm::kNone)
      control->SetSelection(text[0], text[0]);
    // Marked before the check, because ValidateEntry accepts an unmodified object without storing
    // its text.
    control->SetModified(true);
  }
  // The check also runs when the dialog was cancelled, on whatever the focused object holds.
  const bool accepted = ValidateCurrentObject(context);
  if (takesText) control->SetModified(!accepted);
  return chosen;
}

void VFormObject_Control::OpenChoiceListOnEntry() {
  if ((GetCurrentKeyModifiers() & optionKey) != 0 || textFrame == nullptr) return;
  Handle extra = ExtraRecord();
  SInt16 listId = -1;
  if (FormObjectRecord::kind::Get(objectRecord) == kVariableObject) {
    if (VariableObjectRecord::displayKind::Get(objectRecord) != 0) return;
    if (extra != nullptr) listId = ObjectExtraRecord::reference1::Get(extra);
  } else {
    TableStructure* table = nullptr;
    SInt16 field = 0;
    RecordBuffer* record = nullptr;
    if (!GetFieldRef(&table, &field, &record) || table == nullptr || field < 1 ||
        field > table->FieldCount())
      return;
    // The object's own list goes before the field's. SetEntryCode keeps the two values in step:
    // code 12 sets option2 to 1, and code -1 sets it to 0, which brings the field's list back.
    if (extra != nullptr && ObjectExtraRecord::option2::Get(extra) != 0) {
      listId = ObjectExtraRecord::reference1::Get(extra);
    } else {
      const FieldDescriptor descriptor = table->Field(field);
      if ((descriptor.Flags() & kFieldChoiceList) != 0) listId = descriptor.ChoiceListId();
    }
  }
  // A record written without a list keeps 0 where the list goes.
  if (listId == -1 || listId == 0) return;
  (void)PickChoiceListItem(listId,
                           context != nullptr ? context->GetEnclosingInputContext() : nullptr);
}

}  // namespace forms
