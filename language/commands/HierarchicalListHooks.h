// How the hierarchical-list commands reach the lists: the lists, their items
// and rows, the choice lists and the lists kept in BLOBs belong to the forms'
// data entry, which sits above the language. The commands hold a list only
// by its reference (a registry id, never an address) and an item only as an
// opaque pointer the hooks handed them during the same command.
#pragma once

#include "framework/system/HandleBuffer.h"
#include "platform/MacTypes.h"

namespace language::commands {

// A live list as the hooks hand it over; only the hooks look inside.
using HListHandle = void*;
// An item of a live list, valid until the list changes.
using HListItemHandle = void*;

// What an item says about itself.
struct HListItemFields {
  SInt32 reference = 0;
  Str255 text = {0};
  bool hasChildren = false;
  bool expanded = false;  // as the list shows it (its per-item table first)
  bool marked = false;    // one of the rows of a multiple selection
  UInt8 enterable = 0;
  UInt8 style = 0;
  SInt32 iconRef = 0;
  SInt32 color = -1;  // as the list shows it; -1 the list's colour
};

// The settings of the list-properties commands (387, 632).
struct HListOptions {
  bool triangleStyle = true;  // appearance 1
  bool styleSetByProgram = false;
  SInt32 expandIconRef = 0;
  SInt16 minRowHeight = 0;         // the line value
  bool doubleClickToggles = true;  // option 5, which the commands give inverted
  bool multiSelectAllowed = false;
  bool editable = false;  // option 7
};

// The list model. app/HierarchicalListServices.cpp installs it. Empty: every
// reference is refused as invalid (runtime error 68) and nothing is made.
struct HierarchicalListHooks {
  // -- Lists --
  // A new live list as the language makes its lists (items cut to
  // maxTextLength, attached sublists left alive when the list goes, not in a
  // dialog), registered; null when memory is short.
  HListHandle (*newList)(SInt16 maxTextLength) = nullptr;
  // The live list of a reference; null for anything else (never read as an
  // address).
  HListHandle (*listOfReference)(SInt32 reference) = nullptr;
  SInt32 (*referenceOfList)(HListHandle list) = nullptr;
  // Disposes the list and its record; the reference is no longer live. With
  // disposeSublists its attached sublists go with it.
  void (*disposeList)(HListHandle list, bool disposeSublists) = nullptr;
  SInt16 (*maxTextLength)(HListHandle list) = nullptr;
  // Frees the items (not their attached sublists); the list stays live.
  void (*clearItems)(HListHandle list) = nullptr;
  // The target's items become a deep copy of the source's.
  void (*copyItems)(HListHandle source, HListHandle target) = nullptr;
  void (*markDirty)(HListHandle list) = nullptr;
  // Rebuilds the rows when the list changed.
  void (*updateRows)(HListHandle list) = nullptr;
  // Items at every level, those of attached sublists included.
  SInt32 (*countAllItems)(HListHandle list) = nullptr;
  void (*getOptions)(HListHandle list, HListOptions* options) = nullptr;
  // Also gives the multiple-selection setting to the form object showing
  // the list.
  void (*setOptions)(HListHandle list, const HListOptions& options) = nullptr;
  // Sorts every level by the items' texts.
  void (*sort)(HListHandle list, bool descending) = nullptr;

  // -- Rows (after updateRows) --
  SInt32 (*rowCount)(HListHandle list) = nullptr;
  // Null outside 1 to rowCount.
  HListItemHandle (*rowItem)(HListHandle list, SInt32 row) = nullptr;
  // The selected row as stored (0 none).
  SInt32 (*selectedRow)(HListHandle list) = nullptr;
  // The selected row, but 0 in a multiple selection with no row marked.
  SInt32 (*selectedRowIfMarked)(HListHandle list) = nullptr;
  // Moves the selection from the old row's item to the new row's.
  void (*selectRow)(HListHandle list, SInt32 oldRow, SInt32 newRow) = nullptr;
  // Selects the row of the item, expanding its parents and rebuilding the
  // rows as needed.
  void (*selectItem)(HListHandle list, HListItemHandle item) = nullptr;
  // Expands the collapsed parents of the item, so that a row shows it.
  void (*showItem)(HListHandle list, HListItemHandle item) = nullptr;
  bool (*multiSelectOn)(HListHandle list) = nullptr;
  // Entering or leaving the several-rows state unmarks every row but the
  // selected one.
  void (*setMultiSelectOn)(HListHandle list, bool on) = nullptr;
  void (*setItemMarked)(HListHandle list, HListItemHandle item, bool marked) = nullptr;

  // -- Items --
  // A new top-level item after the last one, enterable, with the reference
  // (its low 16 bits as its key); null when memory is short.
  HListItemHandle (*appendItem)(HListHandle list, ConstStr255Param text,
                                SInt32 reference) = nullptr;
  // A new enterable item linked just before `before`, in its chain.
  HListItemHandle (*insertItemBefore)(HListHandle list, HListItemHandle before,
                                      ConstStr255Param text, SInt32 reference) = nullptr;
  // The first item in pre-order with the reference; reference 0: the last
  // top-level item.
  HListItemHandle (*findItem)(HListHandle list, SInt32 reference) = nullptr;
  HListItemHandle (*selectedItem)(HListHandle list) = nullptr;
  HListItemHandle (*parentItem)(HListHandle list, HListItemHandle item) = nullptr;
  void (*readItem)(HListHandle list, HListItemHandle item, HListItemFields* fields) = nullptr;
  // Replaces the text (cut to the list's longest) and the reference.
  void (*setItemText)(HListHandle list, HListItemHandle item, ConstStr255Param text,
                      SInt32 reference) = nullptr;
  void (*setItemLook)(HListHandle list, HListItemHandle item, UInt8 enterable, UInt8 style,
                      SInt32 iconRef) = nullptr;
  void (*setItemColor)(HListHandle list, HListItemHandle item, SInt32 color) = nullptr;
  // Unlinks and frees the item with its children (and its attached
  // sublist with disposeSublists).
  void (*deleteItem)(HListHandle list, HListItemHandle item, bool disposeSublists) = nullptr;
  // The item's sublist; when it has children and none, one is made over
  // them (owned by the item). Null without children or memory.
  HListHandle (*itemSublist)(HListHandle list, HListItemHandle item) = nullptr;
  // Attaches the live sublist as the item's children; false when refused
  // (the sublist is the list or one of its ancestors).
  bool (*attachSublist)(HListHandle list, HListItemHandle item, HListHandle sublist,
                        bool expanded) = nullptr;
  // The item loses its sublist and is no longer expanded.
  void (*detachSublist)(HListHandle list, HListItemHandle item) = nullptr;

  // -- Choice lists of the structure --
  // Fills the list from the choice list of that id (FindChoiceListByName);
  // a list that stops short keeps the items read and answers the error.
  OSErr (*loadChoiceList)(SInt16 id, HListHandle list) = nullptr;
  // Stores the items under the name, making the choice list when none has
  // it; the other client groups hear of it.
  OSErr (*saveChoiceList)(HListHandle list, ConstStr255Param name) = nullptr;

  // -- A list in a BLOB: the choice list's header and items, as a choice
  // list resource lays them out --
  OSErr (*writeListBytes)(HListHandle list, HandleBuffer* buffer) = nullptr;
  // Reads the header and the items into the new list; stops at the first
  // short read or damaged count, keeping what was read.
  OSErr (*readListBytes)(HandleBuffer* buffer, HListHandle list) = nullptr;
};
HierarchicalListHooks& GetHierarchicalListHooks();

// The commands' STR# 91 items and codes.
inline constexpr SInt16 kErrInvalidHList = 68;
inline constexpr SInt16 kChoiceListLoadItem = 62;
inline constexpr SInt16 kChoiceListSaveItem = 77;
// The tag of a list in a BLOB, and the same tag as a BLOB written in the
// other byte order shows it.
inline constexpr OSType kBlobListTag = MakeOSType("BLLS");
inline constexpr OSType kBlobListTagSwapped = MakeOSType("SLLB");

}  // namespace language::commands
