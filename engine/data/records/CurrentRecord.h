// The current record of each table in the running process: making a record
// current (GotoRecord), releasing it, the record stack, and saving the
// current record. The buffers live in the process's TableState.
#pragma once

#include "engine/data/records/TableState.h"
#include "platform/MacTypes.h"

// Frees what a table state owns: the current record with its stored version
// and the record stack (locks are left to the caller).
void ReleaseTableStateRecords(TableState& state);
