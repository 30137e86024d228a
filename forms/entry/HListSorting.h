// Sorting a hierarchical list by its items' texts, every level of the tree,
// in the database's sort order (CompareVariableNames). The selected item
// stays selected: its collapsed ancestors are expanded so that it keeps a
// row. Equal texts keep no particular order (the partition is not stable).
#pragma once

#include "forms/entry/HListModel.h"
#include "platform/MacTypes.h"

namespace forms {

// The orders of SortHListChain, as CompareVariableNames answers "after" (1)
// and "before" (2).
enum : UInt8 { kHListAscending = 1, kHListDescending = 2 };

// Ends in-place editing, sorts every chain, and selects the formerly
// selected item again (expanding its ancestors). A list that sits as the
// sublist of another list's item keeps that item's firstChild on its new
// first item. memFullErr when the sort's array could not be made: that
// chain keeps its order.
OSErr SortHList(HListRecord* list, bool ascending);
// Sorts the chain and every firstChild chain below it; live sublists get
// their new first items. The chain's new first item.
HListItemHandle SortHListChain(HListItemHandle chain, UInt8 order, OSErr* error);
// Sorts items[low..high] by text in `order`.
void QuickSortHListItems(HListItemHandle* items, SInt32 low, SInt32 high, UInt8 order);

}  // namespace forms
