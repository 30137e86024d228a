// Making watch items by type, their stream form, and the items behind row
// ids.
//
// One item on a stream (a VStreamVIT, big-endian as it writes): the int32
// type; a category (type 1) then its int32 kind; then the item's payload
// (its LoadFromStreamVIT / SaveToStreamVIT). A saved watch list, the
// debugger's saved watch list and the clipboard's private flavour are a
// stream with its header, then per row a byte 1, the item and the row's
// int32 flags (0x02: expanded), and a byte 0 at the end.
#pragma once

#include "language/core/WatchItems.h"
#include "platform/MacTypes.h"

class VStreamVIT;

namespace debugger {

// An empty item of a type (and, for type 1, a category kind); null for a
// type or kind no class has.
language::AWatch* NewWatchOfType(SInt32 type, SInt32 kind);

// The next item of the stream; null when its type or kind is unknown or its
// payload cannot be read (what was read of it is deleted). The stream's
// position is then undefined: the caller stops reading.
language::AWatch* ReadWatch(VStreamVIT* stream);
// Writes the item's type, kind and payload; the stream's error.
[[nodiscard]] SInt32 WriteWatch(language::AWatch* item, VStreamVIT* stream);

// The item of a row id into the holder (released first): a new item for
// the compact forms (a parameter, a table, a field, a variable by name),
// the live item itself for an object id. An id that names nothing live
// leaves the holder empty; false then.
bool DecodeWatchItemID(UInt32 id, language::AWatchRef* holder);

// One row of a saved list: byte 1, the item, the row flags.
[[nodiscard]] SInt32 WriteWatchListEntry(VStreamVIT* stream, language::AWatch* item, UInt32 flags);
// The byte 0 that ends a saved list.
[[nodiscard]] SInt32 WriteWatchListEnd(VStreamVIT* stream);
// The next row of a saved list into *item (the caller owns it) and *flags;
// false at the end of the list, and for a row that cannot be read whole
// (the list stops there, keeping what came before it).
bool ReadWatchListEntry(VStreamVIT* stream, language::AWatch** item, UInt32* flags);

}  // namespace debugger
