// The host's field value services: reading and writing a field of a table's
// current record (17, 18), counting and reading subrecords (36, 559), and a
// whole current record as a record image (26 makes one, 27 applies one).
//
// A field value travels in the block slot its type selects: alpha in
// `text2` as a length-prefixed string (at most 80 characters), real in
// `real`, text, picture and BLOB as `textLength` (the size, -1 above 32,767,
// 0 without data) and `textPointer` (the record's own handle), date in
// `short1` to `short3`, boolean and integer in `shortArgument`, longint and
// time in `pointer`, the 8-byte integer in `int64.value`. The program's own
// callers get and give the value in `variable` as well.
//
// Table 0 names a subtable by its field array (the subtable's structure) in
// `handleOrPtr`; such a table has no current record of its own.
#pragma once

#include <functional>

#include "framework/system/HostCallback.h"

class TableStructure;

namespace plugins {

// The table or subtable structure a caller names by its field array, as
// 12 hands them out; null for an address that is none of the open
// structure's, which is then never read.
const TableStructure* KnownFieldArray(const void* fields);

// Selector 17's service for the program's own callers, without a block:
// the value of the field of the table's current record into the variable
// (whose handles are then the record's own), or the selector's error word.
// Table 0 answers as a block without a field array does: 4001.
SInt16 ReadFieldIntoVariable(SInt16 table, SInt16 field, HostVariable* variable);

// Hands each field value service to `add` (selector, service).
void RegisterFieldValueSelectors(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add);

}  // namespace plugins
