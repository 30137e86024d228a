// The host-order side record of the chart engine's stored blocks.
//
// A chart record, a value table, a series table or a legend entry table is
// held as its stored bytes (big-endian, fixed offsets), and a handle it
// refers to has a four-byte place in those bytes that always holds 0: a
// pointer never enters a stored image. The handle itself is kept here, keyed
// by the block and the place's offset. Handles are master pointers that do
// not move when their block does, so the key stays valid while the block
// lives.
//
// Whoever frees a block frees the handles of its places first and then
// calls ChartForgetSlots (the engine's Dispose... routines do both); a block
// made anew starts without places even if a freed one had the same address.
#pragma once

#include "platform/MacTypes.h"

Handle ChartGetSlot(Handle block, Size offset);
// A nil handle removes the place's entry.
void ChartSetSlot(Handle block, Size offset, Handle h);
// Drops every entry of the block (the handles are not freed).
void ChartForgetSlots(Handle block);
// Drops the entries at offsets >= from.
void ChartForgetSlotsFrom(Handle block, Size from);
// Moves the entries at offsets >= from by delta bytes (an entry removed or
// inserted in front of them); entries that would fall before from are
// dropped.
void ChartShiftSlots(Handle block, Size from, Size delta);
// How many blocks have entries (tests: nothing left behind).
Size ChartSlotBlockCount();
