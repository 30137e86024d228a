// The host's records and selection services: moving through a table's
// current selection (first, next, previous, a position, a record number),
// new, save and delete, the tests of where the selection stands, named sets,
// sorting and querying by criteria lines. Each works on the running
// process's state of the block's table, never another process's.
//
// The record calls, the field values and the record images share how they
// start: while the guarded-section counter is raised in process 1 the call
// returns at once and writes nothing (that process is itself inside a
// record operation that yielded); then the table must exist (4001).
#pragma once

#include <functional>

#include "framework/system/HostCallback.h"

namespace plugins {

// The place before the first record of a selection.
inline constexpr SInt32 kBeforeSelection = 17000000;

// Hands each record and selection service to `add` (selector, service).
void RegisterRecordSelectors(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add);

// The common start of the record calls: false when the call is to return at
// once (guarded section in process 1, nothing written) or the table is out
// of range (`error` 4001 written).
bool RecordCallMayRun(HostParamBlock* block);
// True while process 1 is inside a guarded section.
bool RecordCallsGuarded();
// 1 to the number of tables.
bool IsHostTableNumber(SInt16 table);

}  // namespace plugins
