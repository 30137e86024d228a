// sousrec: the list context of a subform object. Its rows are either the
// subrecords of a subtable field of the parent form's current record
// (source > 0, the field's number) or the records of another table's
// current selection (source < 0, minus the table's number). It changes the
// list form it loads (no footer, no nested subforms, in-place entry only
// for users of the table's entry groups), loads a row's record for
// modification keeping a copy of an edited subrecord so that a cancelled
// edit can be undone, and draws its rows through its own iterator.
#pragma once

#include "forms/entry/ui/VFormListContext.h"
#include "platform/MacTypes.h"

class RecordBuffer;
class TableStructure;

namespace forms {

class VFormObject_Subform;
class saisierec;

class sousrec : public VFormListContext {
 public:
  // Prefer NewSubformListContext, which refuses what cannot be listed.
  sousrec(VFormContext* parent, Handle subformRecord, TableStructure* table);
  ~sousrec() override;
  sousrec(const sousrec&) = delete;
  sousrec& operator=(const sousrec&) = delete;

  // -- VFormListContext's virtual operations overridden, in table order --
  VDrawListFormIterator* NewDrawIterator(SInt32 firstRow, SInt32 rowCount,
                                         bool raiseRowEvents) override;
  void ClampBounds(SInt16 givenMarkers[kFormMarkerCount]) override;
  bool LoadRowRecord(SInt32 row, bool lock) override;
  bool LoadNewRecord() override;
  VFormObject* GetParentSubformObject() override;

  // Frees the copy of the edited subrecord (the row's record window
  // accepted) and makes every subtable state of the form's table forget
  // its current subrecord.
  void DiscardSubrecordCopy();
  // Puts the copy back in place of the edited subrecord in the parent
  // record that `input`'s subtable context lists (the row's record window
  // cancelled an existing subrecord's edit).
  void RestoreSubrecordCopy(saisierec* input);

  // The subform record's source: > 0 a subtable field, < 0 minus a table.
  SInt16 Source() const;
  bool IsSubtableList() const { return Source() > 0; }
  Handle SubformRecord() const { return subformRecord; }

  // -- fields, in declaration order --
  VFormObject_Subform* subformObject = nullptr;
  RecordBuffer* savedSubrecord = nullptr;
  RecordBuffer* editedSubrecord = nullptr;

 private:
  // The subform record names a second form of the table: it becomes the
  // table's current input form, for a record window opened over a row.
  void UseSecondFormForEntry();

  Handle subformRecord;
};

// Made when a subform object loads; null when the record is not a subform,
// has no source, names a field that is not a subtable, a table the process
// is entering or the user may not read, or no list form is found (the
// named one, else the table's current output form) or it does not load.
sousrec* NewSubformListContext(VFormContext* parent, Handle subformRecord);

// Loads each row of a subform's list while it draws; the row event runs
// the table trigger and the subform's form method with event 8 on the
// parent's data-entry context, not the objects' methods.
class VDrawListFormIterator_Subform : public VDrawListFormIterator {
 public:
  VDrawListFormIterator_Subform(sousrec* list, SInt32 first, SInt32 count, bool raiseRowEvents);
  void RaiseRowEvent() override;
  void LoadRow(SInt32 row) override;
  void UnloadRow(SInt32 row) override;

  sousrec* list;
};

}  // namespace forms
