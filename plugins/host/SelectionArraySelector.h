// Host selector 166: copies the fields of a range of the selection into
// language arrays, one array per field, in one pass over the records.
//
//   value1, value2  the first and last selection positions, from 1; the
//                   range is clipped to the selection, and a last before
//                   the first copies no record (every array gets 0
//                   elements).
//   value3          the number of 42-byte entries in the handle at
//                   handleOrPtr, each: +0 the array's name (length-prefixed,
//                   at most 31 characters), +32 int32 the element index (a
//                   row of a two-dimensional array; -1 the whole variable),
//                   +36 the scope byte (0 local, 1 process, 2 interprocess),
//                   +38 int16 the field, +40 int16 the table. Every entry
//                   names the same table.
//   error           the language error left, else the engine's refusal;
//                   -2 when the handle holds fewer entries than value3.
//
// An undefined variable becomes an array of its field's kind; a variable
// that holds anything else than a one-dimensional array (or a row) is
// refused with 52 and no array changes. Nothing runs while the process
// blocks record calls (the entry point's gate).
#pragma once

#include <functional>

#include "framework/system/HostCallback.h"
#include "platform/MacTypes.h"

namespace plugins {

inline constexpr SInt32 kSelectionArrayEntryBytes = 42;

// Hands 166 to `add` (selector, service).
void RegisterSelectionArraySelector(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add);

}  // namespace plugins
