// Lookups the language shares with the form layer: the record buffer a
// field reference reads (the current record of a table, or the current
// subrecord of a subtable, in the running process), and two tests of the
// order of the running process's windows.
//
// The windows are the screen models', which the language does not see: the
// walk front to back and the window list's owners come through
// RuntimeLookupHooks, which the application installs, as do the forms
// their current and default form windows. Unset, there are no windows and
// no form windows.
#pragma once

#include "platform/MacTypes.h"

class RecordBuffer;
class TableStructure;
struct OpaqueWindowPtr;  // the platform's WindowRef

namespace language {

// The running process's current record buffer of a table, or of a subtable
// (its owner's current subrecord there). Nil without a structure, when no
// database is open, when the table has no current record, or when the
// subtable's owner has no current subrecord.
RecordBuffer* GetCurrentRecordBufferOf(const TableStructure* structure);
// The structure with a subtable field whose subtable is `sub`, and that
// field's number in *field. Searches `start` and the subtables below it,
// fields from the last to the first, or every open table in table order
// when `start` is nil. Never goes deeper than kMaxSubtableDepth levels. Nil
// (and *field 0) when none holds it.
TableStructure* FindSubtableOwner(const TableStructure* sub, SInt16* field,
                                  const TableStructure* start);
// The current subrecord of subtable field `field` of a record of
// `structure`: the one the table state remembers for a table's current
// record (the first of the chain when none yet), the first of the chain
// below that level, where nothing is remembered. Nil when the record has no
// subrecords there or the field is not a subtable.
RecordBuffer* CurrentSubrecordOf(RecordBuffer* record, const TableStructure& structure,
                                 SInt16 field);

// Whether, walking the windows from the front, `window` comes before any
// other window registered for the running process.
bool IsFrontProcessWindow(OpaqueWindowPtr* window);
// False while the running process works in a form dialog (its record's
// inFormDialog, which the form dialogs set). Otherwise walks
// the windows from the front: the process's current form window first
// answers false; its default form window, another of its windows, or none
// at all answers true.
bool IsCurrentFormWindowBehind();

// The windows and forms as the runtime lookups read them. app/RuntimeLookupServices.cpp installs
// the window list members; the form window members wait for the data-entry windows. Empty: no
// window list and no form window.
struct RuntimeLookupHooks {
  // The windows front to back, visible or not: the first, and the one
  // behind a window; null at the end.
  OpaqueWindowPtr* (*firstWindow)() = nullptr;
  OpaqueWindowPtr* (*nextWindow)(OpaqueWindowPtr* window) = nullptr;
  // The process a window is registered for in the window list; 0 when it is
  // not registered.
  SInt16 (*windowOwner)(OpaqueWindowPtr* window) = nullptr;
  // The running process's current and default form windows (null for
  // none).
  OpaqueWindowPtr* (*currentFormWindow)() = nullptr;
  OpaqueWindowPtr* (*defaultFormWindow)() = nullptr;
};
RuntimeLookupHooks& GetRuntimeLookupHooks();

}  // namespace language
