// Small lookups the debugger, the runtime explorer and the editors share:
// a variable's entry by name, a field's name, which table a structure
// belongs to, a form by its id, and the first word of a line in a list.
#pragma once

#include "platform/MacTypes.h"

class TableStructure;

namespace language {

// The entry handle (VQ7Variables.h: header then value) of the running
// process's variable of that name, or of the program-wide one when
// interprocess is set; nil when the table or the variable does not exist.
// The entry stays the table's.
Handle GetVariableEntry(ConstStr255Param name, bool interprocess);

// The name of field `field` of the table, cut to size - 1 characters (size
// counts the length byte; at most 255 are kept). With throughContext the
// name the table shows to users (a registered display name, DisplayNames.h),
// else the descriptor's own. Empty for a field outside the table, a nil table
// or a size below 2; nothing is written for a nil buffer or a size below 1.
void FieldNameText(const TableStructure* table, SInt16 field, StringPtr buffer, SInt16 size,
                   bool throughContext);

// True when `structure` is the loaded structure of a subtable field of the
// table, at any depth below it. A chain deeper than kMaxSubtableDepth is
// taken for a damaged structure and not followed. The table itself is not
// its own subtable.
bool IsSubtableOf(const TableStructure* table, const TableStructure* structure);

// The open database's table structure that is `structure` or holds it as a
// subtable at any depth; nil when no database is open or none does.
TableStructure* IsOpenTableStructure(const TableStructure* structure);

// The 1-based position of the form with that id in the table's form list
// ('TFQ7', TableStructure.h), -1 when the list has none (or is not loaded).
// *outEntry (when given) points at the form's 270-byte entry inside the
// list, valid until the list changes, nil on -1. Only entries the list's
// size holds are read.
SInt16 FindFormById(const TableStructure* table, SInt16 formId, const UInt8** outEntry);

// The 1-based position of the form of that name (compared as the program
// compares object names, the name cut to 31 characters) in the table's form
// list, -1 when none. Only entries the list's size holds are read.
SInt16 FindFormByName(const TableStructure* table, ConstStr255Param name);

// The 1-based position of the first form of the list (a 'TFQ7' list's
// bytes, big-endian) whose name equals the name under the variable-name
// comparison (CompareVariableNames: the database's sort order, the at sign
// a wildcard), the name cut to 31 characters; `notFound` when none or the
// name is empty. Only entries the size holds are read.
SInt16 FindFormInFormList(ConstStr255Param name, SInt16 notFound, const UInt8* list, SInt32 size);
// The 270-byte entry at the 1-based position of the list; nil outside it.
const UInt8* FormListEntryAt(const UInt8* list, SInt32 size, SInt16 position);
// The form's resource id and access group (0: everyone) of an entry.
SInt16 FormEntryId(const UInt8* entry);
SInt16 FormEntryAccessGroup(const UInt8* entry);

// The structure's choice lists ('LEQ7' 0): int16 count, int32 change
// counter, then 34-byte entries (the name in 32 bytes, length-prefixed, and
// the int16 id of the list). The count is trusted only as far as the bytes
// hold whole entries.
inline constexpr SInt32 kChoiceListTableHead = 6;
inline constexpr SInt32 kChoiceListEntrySize = 34;
// The 1-based position of the choice list with that id, 0 when none.
SInt16 FindChoiceListIndexById(SInt16 id);
// The name (at most 80 characters) of the choice list at that position;
// empty for a position outside the table.
void GetChoiceListNameAt(StringPtr name, SInt16 position);
// The id of the choice list of that name (cut to 31 characters, compared as
// object names are), -1 when none.
SInt16 FindChoiceListByName(ConstStr255Param name);

// Stores value big-endian in the first two bytes of the handle at the
// 1-based position of a handle of handles (for a method's lines: the line's
// break word). Nothing happens for a position outside the list, a nil
// list, or a nil, purged or shorter than two bytes inner handle.
void SetHandleListWord(Handle handles, SInt16 value, SInt32 position);

}  // namespace language
