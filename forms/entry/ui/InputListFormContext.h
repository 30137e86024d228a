// saisierec_list: the input context of a window that shows a list form, a
// selection row by row. It is both the window's saisierec and its
// VFormListContext over one shared VFormContext part; its rows' records
// are made current through LoadRowRecord and LoadNewRecord, which raise
// form event 25 on it. The records of its rows open in its own window
// (OpenRecordWindow, with the list-row records over it).
#pragma once

#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/VFormListContext.h"

namespace forms {

class saisierec_list : public saisierec, public VFormListContext {
 public:
  // A list of the table (null: the open structure's first table), then
  // InitInputFormContext; the creator sets the fields as for a saisierec.
  explicit saisierec_list(TableStructure* table);
  ~saisierec_list() override;

  // saisierec's answer, and when that is false the list's.
  bool AskParent() override;
  void Scrolled(SInt32 dx, SInt32 dy, bool redrawNow) override;
  // The record at that position of the table's selection made current
  // (read-only unless entryAllowed), form event 25 raised, and the row's
  // record made current again when the method left another one current.
  bool LoadRowRecord(SInt32 row, bool lock) override;
  // The same with a new record (record -3, marked new in its buffer).
  bool LoadNewRecord() override;

 private:
  // The record (a number, or -3 for a new one) made current, event 25
  // raised, and the record made current again when the event's method left
  // another one.
  bool LoadRecordForRow(SInt32 record);
};

}  // namespace forms
