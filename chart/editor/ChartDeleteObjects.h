// Deleting the selection of an area: Clear, and the deletion Cut shares.
// The deleted objects stay owned by the undo record (kinds 2 and 3, marked
// deleted) until it is discarded, so Undo gives back the very objects.
#pragma once

#include "platform/MacTypes.h"

struct ChartArea;

// Deletes the selection (a copy of its list) with undo kind 2; event code 6.
void ClearObjects(ChartArea* area);
// Deletes the objects of `list` (a list handle the call takes and frees)
// and makes the undo record of undoKind (2 or 3). Without memory for the
// record the objects are deleted at once, without undo.
void DeleteObjects(ChartArea* area, UInt8 undoKind, Handle list);
