#include "forms/entry/HListSorting.h"

#include <new>
#include <vector>

#include "forms/entry/HListRows.h"
#include "forms/entry/HListSelection.h"
#include "framework/system/SortOrder.h"

namespace forms {

namespace {

const UInt8* TextOf(HListItemHandle item) { return (**item).text; }

// An item with its text's address, taken once before a sort: nothing
// allocates while the sort runs, so the items stay where they are.
struct SortEntry {
  const UInt8* text;
  HListItemHandle item;
};
const UInt8* TextOf(const SortEntry& entry) { return entry.text; }

// The partition sort of QuickSortHListItems over items or entries. The
// smaller side is sorted by a call and the larger one by the loop, so the
// calls nest at most log2(n) deep whatever the texts.
template <typename Element>
void PartitionSort(Element* items, SInt32 low, SInt32 high, UInt8 order) {
  while (low < high) {
    // The pivot is one item's text, taken before the partition: it is
    // compared wherever the swaps move the item.
    const UInt8* pivot = TextOf(items[low + (high - low) / 2]);
    SInt32 i = low;
    SInt32 j = high;
    do {
      while (i <= high && CompareVariableNames(pivot, TextOf(items[i])) == order) ++i;
      while (j >= low && CompareVariableNames(TextOf(items[j]), pivot) == order) --j;
      if (j >= i) {
        Element swap = items[i];
        items[i] = items[j];
        items[j] = swap;
        ++i;
        --j;
      }
    } while (j >= i);
    if (j - low < high - i) {
      if (low < j) PartitionSort(items, low, j, order);
      low = i;
    } else {
      if (i < high) PartitionSort(items, i, high, order);
      high = j;
    }
  }
}

// One chain sorted and relinked; its new first item. Without memory for the
// array the chain keeps its order and *error is memFullErr.
HListItemHandle SortOneChain(HListItemHandle chain, UInt8 order, OSErr* error) {
  std::vector<SortEntry> items;
  try {
    for (HListItemHandle item = chain; item != nullptr; item = (**item).next)
      items.push_back(SortEntry{TextOf(item), item});
  } catch (const std::bad_alloc&) {
    if (error != nullptr) *error = memFullErr;
    return chain;
  }
  if (items.size() > 1) PartitionSort(items.data(), 0, SInt32(items.size()) - 1, order);
  for (size_t k = 0; k + 1 < items.size(); ++k) (**items[k].item).next = items[k + 1].item;
  if (!items.empty()) (**items.back().item).next = nullptr;
  return items.empty() ? nullptr : items.front().item;
}

// Pushes the items of a chain that have children.
bool PushParents(HListItemHandle chain, std::vector<HListItemHandle>* parents) {
  try {
    for (HListItemHandle item = chain; item != nullptr; item = (**item).next)
      if (GetHListItemChildren(item) != nullptr) parents->push_back(item);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

void QuickSortHListItems(HListItemHandle* items, SInt32 low, SInt32 high, UInt8 order) {
  PartitionSort(items, low, high, order);
}

HListItemHandle SortHListChain(HListItemHandle chain, UInt8 order, OSErr* error) {
  // Level by level from a list of the items whose children are still to
  // sort, so that a deep tree does not deepen the stack.
  HListItemHandle first = SortOneChain(chain, order, error);
  std::vector<HListItemHandle> parents;
  if (!PushParents(first, &parents) && error != nullptr) *error = memFullErr;
  while (!parents.empty()) {
    HListItemHandle item = parents.back();
    parents.pop_back();
    HListItemHandle sorted = SortOneChain(GetHListItemChildren(item), order, error);
    (**item).firstChild = sorted;
    if (HListRecord* sublist = LiveHListSublist(item)) {
      sublist->firstItem = sorted;
      sublist->lastItem = GetLastHListItem(sublist);
      MarkHListDirty(sublist);
    }
    if (!PushParents(sorted, &parents) && error != nullptr) *error = memFullErr;
  }
  return first;
}

OSErr SortHList(HListRecord* list, bool ascending) {
  if (!IsHListValid(list)) return paramErr;
  if (HListView().endEdit != nullptr) HListView().endEdit(list);
  HListItemHandle selected = list->rowTable != nullptr ? GetHListSelectedItem(list) : nullptr;
  MarkHListDirty(list);
  OSErr error = noErr;
  HListItemHandle formerFirst = list->firstItem;
  HListItemHandle parent = formerFirst != nullptr ? (**formerFirst).parent : nullptr;
  list->firstItem =
      SortHListChain(list->firstItem, ascending ? kHListAscending : kHListDescending, &error);
  // The list is the sublist of another list's item: that item's children
  // start at the new first item too.
  if (parent != nullptr && (**parent).sublist == list) (**parent).firstChild = list->firstItem;
  list->lastItem = GetLastHListItem(list);
  if (list->rowTable != nullptr) {
    if (UpdateHListRows(list) != noErr && error == noErr) error = memFullErr;
    if (selected != nullptr) (void)SelectHListItem(list, selected, false, -1);
  }
  return error;
}

}  // namespace forms
