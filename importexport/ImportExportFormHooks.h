// The seam to the table's forms. A form's objects come from the layout
// editor (installed by app/LayoutObjectServices.cpp). The form context
// (loading a form, dispatching its events, saving a record through it)
// belongs to the forms' run time, which nothing installs here yet (the
// import/export tests put stand-in forms here), so a run that uses a form
// context goes without.
#pragma once

#include <functional>
#include <vector>

#include "platform/MacTypes.h"

struct ImportExportFormObject {
  // A field object (table and field set) or a variable object (name set).
  bool isField = false;
  SInt16 table = 0;
  SInt16 field = 0;
  Str255 variableName = {0};
  // The variable object's attribute (2: left out of the columns) and value
  // kind (5: taken as alpha).
  UInt8 attribute = 0;
  UInt8 kind = 0;
  // A date or time object's format number, and the object's display format.
  SInt16 formatNumber = 0;
  Str255 displayFormat = {0};
};

// The forms a form-based import or export runs with. formObjects is installed by
// app/LayoutObjectServices.cpp; the context members by nothing yet (the import/export tests give
// stand-in forms). Empty: a form gives no columns, the run goes without a form, no event is sent,
// and the record layer saves the record.
struct ImportExportFormHooks {
  // The objects of form formIndex of the table, in form order.
  std::function<std::vector<ImportExportFormObject>(SInt16 table, SInt16 formIndex)> formObjects;
  // A form context loaded with the form; null when there is none.
  std::function<void*(SInt16 table, SInt16 formIndex)> openContext;
  // Form event `event` (1: a record is about to be shown) to the context.
  std::function<void(void* context, SInt16 event)> dispatchEvent;
  // Saves the table's current record through the context; answers the
  // save's error. Optional: without it the record layer saves with the
  // context, and its form-save hook runs the form's save event.
  std::function<SInt16(void* context, SInt16 table)> saveRecord;
  std::function<void(void* context)> closeContext;
};

// The program's one set of hooks; empty members answer no objects, no context.
ImportExportFormHooks& ImportExportForms();
