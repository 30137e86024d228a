// The structure's picture library: named pictures that methods, forms and
// the web server use by name or number. Its index is the structure resource
// 'PIC#' 128 (a 16-bit entry count, then per picture a 32-byte field holding
// a length-prefixed name of at most 31 characters and the 16-bit picture
// number); each picture is the structure's 'PICT' of its number.
//
// The index is read once into one program-wide slot that every user shares,
// and kept until the structure closes (at quit). While the structure has no
// index every use tries again. The slot holds a copy, so a structure closed
// and opened again never leaves it pointing into freed resources.
#pragma once

#include "platform/MacTypes.h"

constexpr ResType kPictureLibraryIndexType = 'PIC#';
constexpr SInt16 kPictureLibraryIndexId = 128;
constexpr ResType kPictureResourceType = 'PICT';
constexpr SInt32 kPictureLibraryEntrySize = 34;
constexpr UInt8 kPictureLibraryNameLength = 31;

// The index, fetched into the slot on first use; nil when the structure has
// none (or it could not be copied).
Handle PictureLibraryIndex();
// The entries the index holds whole: its count, cut to the entries its bytes
// hold (0 for a negative count or no index).
SInt32 PictureLibraryEntryCount(Handle index);
// Entry i (from 0) of an index: its name (at most 31 characters) and number.
void PictureLibraryEntryAt(Handle index, SInt32 i, Str255 name, SInt16* number);
// The number of the first entry whose name equals `name` (the language's
// name comparison), or -1 when there is no index or no such entry.
SInt32 FindPictureLibraryEntry(ConstStr255Param name);
// The structure's picture `id`, owned by the structure's file (never
// dispose it); nil when there is none. Reads through the shared slot as the
// picture library commands do.
Handle GetPictureResource(SInt16 id);
// Empties the slot (the structure closes, the program quits).
void ClearPictureLibraryIndex();
