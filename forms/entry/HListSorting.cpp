/*
 * Sorts a list by item text at every level of its tree and relinks the items in place. SortHList
 * notes the selected item, has the chains sorted, then rebuilds the rows and selects that item
 * again, since its row number may have changed. SortHListChain orders one chain of siblings and
 * SortChildren calls it back for the children of each item, so the two recurse down the tree.
 * Sublists share their chain with a parent item, so both ends are updated together.
 */
#include "forms/entry/HListSorting.h"

#include <new>
#include <vector>

#include "forms/entry/HListRows.h"
#include "forms/entry/HListSelection.h"
#include "framework/system/SortOrder.h"

namespace forms {

namespace {

// The result is tested for equality with `order`, which must be the code returned when the first
// text belongs after the second; one comparison thus serves both directions.
UInt8 CompareItemTexts(HListItemHandle a, HListItemHandle b) {
  return CompareVariableNames((**a).text, (**b).text);
}

// firstChild of every item below, and a live sublist's firstItem with it.
void SortChildren(HListItemHandle chain, UInt8 order, OSErr* error) {
  for (HListItemHandle item = chain; item != nullptr; item = (**item).next) {
    HListItemHandle children = GetHListItemChildren(item);
    if (children == nullptr) continue;
    HListItemHandle sorted = SortHListChain(children, order, error);
    (**item).firstChild = sorted;
    HListRecord* sublist = (**item).sublist;
    if (sublist != nullptr && IsHListValid(sublist)) {
      sublist->firstItem = sorted;
      sublist->lastItem = GetLastHListItem(sublist);
      MarkHListDirty(sublist);
    }
  }
}

}  // namespace

// Needs a range of at least one item, as the pivot is read before any check. Items with equal
// texts may change places. Ascending, c a b with pivot a becomes a c b, then the right part c b
// becomes b c.
void QuickSortHListItems(HListItemHandle* items, SInt32 low, SInt32 high, UInt8 order) {
  // The pivot is one item, taken before the partition: its text is compared
  // wherever the swaps move it.
  HListItemHandle pivot = items[(low + high) / 2];
  SInt32 i = low;
  SInt32 j = high;
  do {
    while (i <= high && CompareItemTexts(pivot, items[i]) == order) ++i;
    while (j >= low && CompareItemTexts(items[j], pivot) == order) --j;
    // When i and j meet, the swap changes nothing, but both still step past each other, which ends
    // the loop.
    if (j >= i) {
      HListItemHandle swap = items[i];
      items[i] = items[j];
      items[j] = swap;
      ++i;
      --j;
    }
  } while (j >= i);
  if (low < j) QuickSortHListItems(items, low, j, order);
  if (i < high) QuickSortHListItems(items, i, high, order);
}

HListItemHandle SortHListChain(HListItemHandle chain, UInt8 order, OSErr* error) {
  std::vector<HListItemHandle> items;
  try {
    for (HListItemHandle item = chain; item != nullptr; item = (**item).next) items.push_back(item);
  } catch (const std::bad_alloc&) {
    // This level keeps its order, since no link has been changed yet; the levels below are still
    // sorted.
    if (error != nullptr) *error = memFullErr;
    SortChildren(chain, order, error);
    return chain;
  }
  if (items.size() > 1) QuickSortHListItems(items.data(), 0, SInt32(items.size()) - 1, order);
  for (size_t k = 0; k + 1 < items.size(); ++k) (**items[k]).next = items[k + 1];
  // The item now last may have had a successor that moved ahead of it; keeping that link would
  // close the chain into a loop.
  if (!items.empty()) (**items.back()).next = nullptr;
  HListItemHandle first = items.empty() ? nullptr : items.front();
  SortChildren(first, order, error);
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
