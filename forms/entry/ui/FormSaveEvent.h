// The form's save event: before SaveCurrentRecord writes the current record
// of a form's table, form event 3 goes through the form (its objects, the
// table's form-event method step and the form method), which may still
// change the record. The engine reaches it through RecordLayerHooks()
// .formSave (engine/data/records/RecordHooks.h), installed by
// app/FormsRuntimeServices.cpp.
#pragma once

#include "platform/MacTypes.h"

namespace forms {

class VFormContext;

// The form event of a record's save.
inline constexpr SInt32 kFormEventSaveRecord = 3;

// Runs the save event through the context's form (nothing without a loaded
// form). For a data-entry window the event counts as one of the context's
// form events while it runs, so its deferred work waits for the next
// window event, and nothing of the context is touched once a method closed
// it. Answers the error the trigger or the form method left pending (the
// save is then refused with it: a record that its own save event failed on
// is not written), else noErr; an object method's error, reported where it
// happened, ends only the walk of the objects, as in every dispatch.
OSErr RunFormSaveEvent(VFormContext* context);

}  // namespace forms
