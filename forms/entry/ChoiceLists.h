// Choice lists: named hierarchical lists kept in the structure. The table of
// names is 'LEQ7' 0 (its lookups are language/core/StructureLookups.h:
// FindChoiceListByName, FindChoiceListIndexById, GetChoiceListNameAt); each
// list's items are a 'List' resource of the structure, read and written
// through a HandleBuffer without swapping (the bytes are big-endian as
// stored). docs/formats/choice-lists.md gives the bytes.
//
// A 'List' is a 44-byte header, then one level of items: each item the word
// 1, a 50-byte block (picture, reference, style, enterable, a text of fewer
// than 32 characters in the block, byte 46 set when children follow, byte
// 47 set when the text follows the block as a length-prefixed string), the
// long text, then its children's level; the level ends with the word 0.
//
// The bytes come from files and BLOBs, so the reader trusts nothing: every
// length is checked against the bytes left, levels nest at most
// kChoiceListMaxDepth deep, and a short read ends the reading with the
// items read so far kept.
#pragma once

#include "forms/entry/HListModel.h"
#include "framework/system/HandleBuffer.h"
#include "platform/MacTypes.h"

namespace forms {

inline constexpr ResType kChoiceListResType = 'List';
inline constexpr ResType kOldChoiceListResType = 'ENQ7';
inline constexpr SInt32 kChoiceListHeaderBytes = 44;
inline constexpr SInt32 kChoiceListItemBlockBytes = 50;
// A text of this many characters or more is stored after its block.
inline constexpr UInt8 kChoiceListLongText = 32;
// The deepest level a stored list may hold (top level 1); deeper, the read
// stops with kChoiceListTooDeep.
inline constexpr SInt32 kChoiceListMaxDepth = 32;
// The error of a read that met a level deeper than kChoiceListMaxDepth (a
// damaged list): the short read's. Saving a list that deep answers paramErr
// and stores nothing, so a saved list always reads back.
inline constexpr OSErr kChoiceListTooDeep = kHandleBufferReadPastEnd;
// Older lists ('ENQ7'): texts of at most this many characters.
inline constexpr SInt16 kOldChoiceListTextLength = 31;

// The structure's 'List' of a choice list: with a non-empty *name, the id of
// the table's entry of that name goes to *id and its resource is answered
// (none and *id 0 when no entry has the name); with an empty *name, the
// 'List' *id, and *name := the entry's name or empty. *error is 0.
Handle GetChoiceListResource(Str255 name, SInt16* id, OSErr* error);

// Adds an entry to the table and `data` as the structure's 'List' *id (the
// structure takes the handle). An *id of 0 or -1, or one a 'List' already
// uses, becomes a free id. *index := the new entry's position. The memory
// or resource error; nothing added on a memory error.
OSErr AddChoiceList(Handle data, ConstStr255Param name, SInt16* id, SInt16* index);
// The same with resource type 'ENQ7' (the lists of an older structure).
OSErr AddOldChoiceList(Handle data, ConstStr255Param name, SInt16* id, SInt16* index);

// Clears the live list and fills it from 'List' id: the header's expand icon
// and minimum row height (and editable when `takeEditable`), triangle style,
// the items all collapsed, row 1 selected when there are rows. The resource
// error when the structure has no such list (the list stays empty), the
// read's error (-1, the items read so far kept) for damaged bytes; else 0.
OSErr LoadChoiceList(SInt16 id, HListRecord* list, bool takeEditable);
// Writes the live list as 'List' id (attached sublists stored as plain
// children), replacing the former one, saves the structure and tells every
// other client group (ChoiceListHooks::listSaved). On an error nothing
// stored changes and the error is answered.
OSErr SaveChoiceList(SInt16 id, HListRecord* list);

// The bytes of the live list as a 'List' resource (header and items, as
// SaveChoiceList stores them) in a new handle the caller owns; nullptr with
// *error paramErr (no live list, or a level deeper than
// kChoiceListMaxDepth) or the memory error.
Handle NewChoiceListData(HListRecord* list, OSErr* error);

// Reads one level (and the levels below it) from the buffer's position into
// a new chain of unlinked items; answers its first item, *lastItem its last.
// *error: 0, or the buffer's error after a short read (the items read so far
// stay in the chain), or kChoiceListTooDeep. Items are made with a text
// length of at most 255.
HListItemHandle ReadChoiceListItems(HandleBuffer* buffer, HListItemHandle* lastItem, OSErr* error);
// Writes one level of the chain (children from each item's firstChild,
// which a live sublist keeps current); the buffer's sticky error.
OSErr WriteChoiceListItems(HandleBuffer* buffer, HListItemHandle chain);
// The 44-byte header of a list into the buffer: the list's expand icon,
// editable and minimum row height.
OSErr WriteChoiceListHeader(HandleBuffer* buffer, const HListRecord* list);
// Reads the 44-byte header into the list (expand icon, minimum row height,
// editable when `takeEditable`); the buffer's error.
OSErr ReadChoiceListHeader(HandleBuffer* buffer, HListRecord* list, bool takeEditable);

// Turns the older list 'ENQ7' id of the structure into 'List' id (texts cut
// to 31 characters, references 1 to n, enterable leaves) and removes the
// 'ENQ7'. The read or save error (the 'ENQ7' then stays).
OSErr ConvertOldChoiceList(SInt16 id);
// Installs ConvertOldChoiceList into the structure's upgrade
// (ConvertOldChoiceLists of engine/structure/StructureUpgrade.h). app/ calls
// it at start.
void InstallChoiceListLayer();

// What saving a list tells beyond this library. Installed by
// app/FormsRuntimeServices.cpp (a change notice of resource type 'List' and
// the id to every client group but the server's own); empty, nobody is told.
struct ChoiceListHooks {
  void (*listSaved)(SInt16 id) = nullptr;
};
ChoiceListHooks& ChoiceListNotices();

}  // namespace forms
