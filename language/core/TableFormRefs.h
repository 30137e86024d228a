// References to a table's forms: which table, which form (id and name), and a
// change counter that lets holders notice that the reference was pointed
// elsewhere. Each table state of a process keeps two of them, the table's two
// current forms, made from the two default positions of the form list.
#pragma once

#include "platform/MacTypes.h"

struct TableState;

namespace language {

// A table's form list as the forms run time keeps it: SInt16 form count, two
// SInt16 default positions, then one entry per form at a fixed stride, each
// beginning with the form's name (32 bytes, length-prefixed) and its SInt16 id,
// the words big-endian as the list is stored ('TFQ7').
constexpr SInt32 kFormListHeaderSize = 6;
constexpr SInt32 kFormListEntrySize = 270;

// The part of a table's descriptor that references read: its table and its
// form list (a handle in the layout above; nil: the list of the open
// database's table, read each time so that it is never a stale copy).
struct TableFormDescriptor {
  SInt16 table = 0;
  Handle formList = nullptr;
};
// The descriptor of an open table's own form list (1 to 255; nil outside),
// kept for the program's life.
TableFormDescriptor* TableFormDescriptorOf(SInt16 table);

struct TableFormRef {
  SInt32 counter = 0;
  TableFormDescriptor* descriptor = nullptr;  // nil: not bound to a table
  SInt16 formId = 0;                          // 0: no form chosen
  Str31 name = {0};
};

void InitTableFormRef(TableFormRef* ref, TableFormDescriptor* descriptor);
TableFormRef* ClearTableFormRef(TableFormRef* ref);
TableFormRef* PassTableFormRef(TableFormRef* ref);
void SetTableFormStructure(TableFormRef* ref, TableFormDescriptor* descriptor);
// The target gets a fresh random counter, never its source's.
void CopyTableFormRef(TableFormRef* target, const TableFormRef* source);
// Position 0 clears the form; a position beyond the list or negative picks
// the last form. The name (nil: empty) is kept, cut to 31 characters. The
// counter goes up in every case.
void SelectTableFormByIndex(TableFormRef* ref, SInt16 position, ConstStr255Param name);
// The 1-based position of the reference's form in its table's list; 0 when
// it is not there.
SInt16 GetTableFormIndex(const TableFormRef* ref);

// A table state's two references (its inputForm and outputForm), made on
// first use; released with the state by the hook InstallTableFormRefs adds.
TableFormRef* TableInputForm(TableState& state);
TableFormRef* TableOutputForm(TableState& state);
void InstallTableFormRefs();

}  // namespace language
