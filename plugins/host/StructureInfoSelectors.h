// What the structure holds, as plug-ins, the framework and the chart module
// ask for it: the number of tables and fields, their names and attributes,
// the table and field a field reference text names, a field's relation and
// choice list, and whether the current user may load or save a table's
// records.
//
// Three of them (9 to 11, and 12 and 50 in their own way) can answer
// through the registered display names (list 0) or through the visible
// tables and fields only, chosen by the view code in longs[3]:
//   911  the registered view when a registration exists; else the real
//        structure (9 to 12) or the visible one (50)
//   912  the registered view when a registration exists, else the visible
//        tables and fields (9 to 11); the real structure (12, 50)
//   any other value: the real structure.
// A table of number 0 means the field array (a TableStructure*) at
// handleOrPtr: how a subtable is named.
#pragma once

#include <functional>

#include "framework/system/HostCallback.h"

class TableStructure;

namespace plugins {

inline constexpr SInt32 kRegisteredView = 911;
inline constexpr SInt32 kVisibleView = 912;

// Hands each structure information selector to `add` (selector, service).
void RegisterStructureInfoSelectors(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add);

// Whether a table is shown to users: not marked invisible, and at least one
// of its fields other than subtable fields is visible.
bool IsVisibleTable(SInt16 table);
// The number of the n-th visible table (from 1), 0 when there is none.
SInt16 NthVisibleTable(SInt32 n);

}  // namespace plugins
