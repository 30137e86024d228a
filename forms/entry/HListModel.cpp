/*
 * Keeps hierarchical lists as chains of relocatable item handles and records which lists are live,
 * in a linked chain and in a set of addresses that InitHList and DisposeHList change together.
 * Walks take an item's children through ChildrenOf, which checks an attached sublist against that
 * set before reading it. Changes to a list's items mark it dirty, and UpdateHListIfDirty then has
 * its row table rebuilt. Freeing an item raises a program-wide count, and row reads refuse a table
 * built under another count, so a row lookup after a disposal finds nothing until the rebuild.
 */
#include "forms/entry/HListModel.h"

#include <cstring>
#include <new>
#include <unordered_set>
#include <vector>

#include "engine/structure/ShortcutKeysAndFonts.h"
#include "forms/entry/HListRows.h"
#include "forms/runtime/FormRecords.h"
#include "framework/system/PStrings.h"
#include "language/core/InlineCommands.h"
#include "platform/Memory.h"

namespace forms {

namespace {

// The newest live list; each record links to its neighbours.
HListRecord* gLiveListChain = nullptr;
// The same lists by address: asking whether a list is live is asked for
// every sublist at every walk, so it must not cost a walk of the chain.
std::unordered_set<const void*>& LiveLists() {
  // Made at the first call, so the set exists however early in the program's start a list is
  // initialised.
  static std::unordered_set<const void*> lists;
  return lists;
}

// The reference points into a relocatable block and holds only until memory may move, so callers
// take it anew for each access and do not keep it.
HListItem& Item(HListItemHandle item) { return **item; }
HListItemHandle ChainNext(HListItemHandle item) { return (**item).next; }

// The children a walk may follow: those of a live sublist, none for a
// sublist that died (its items went with it), else firstChild.
HListItemHandle ChildrenOf(HListItemHandle item) {
  // The raw pointer decides, not the live sublist: with a dead sublist, firstChild may still hold
  // a freed handle and must not be followed. For a live one firstItem is read, since firstChild
  // was copied at the attachment and does not follow a sublist that gained its first item later.
  if (Item(item).sublist) {
    HListRecord* sublist = LiveHListSublist(item);
    return sublist ? sublist->firstItem : nullptr;
  }
  return Item(item).firstChild;
}

// A null chain gives null, which is what lastItem must hold once a list is empty. The cost is one
// step for each sibling.
HListItemHandle LastOfChain(HListItemHandle chain) {
  HListItemHandle last = chain;
  while (last && Item(last).next) last = Item(last).next;
  return last;
}

// Visits every item in pre-order (an item, its children, its next sibling)
// until `visit` answers true; that item is the answer. The walk keeps its
// own stack, so a deep tree does not deepen the process's stack.
template <typename Visit>
HListItemHandle WalkPreOrder(HListItemHandle chain, Visit visit) {
  // Holds the siblings to resume at once a subtree is done. With A holding child B and followed by
  // C, the walk visits A, stores C, visits B, runs out and takes C back: A, B, C.
  std::vector<HListItemHandle> pending;
  HListItemHandle item = chain;
  while (item || !pending.empty()) {
    if (!item) {
      item = pending.back();
      pending.pop_back();
      continue;
    }
    // The item's links are read after the visit, so `visit` may look at the item but must not free
    // it.
    if (visit(item)) return item;
    HListItemHandle children = ChildrenOf(item);
    if (children) {
      if (Item(item).next) pending.push_back(Item(item).next);
      item = children;
    } else {
      item = Item(item).next;
    }
  }
  return nullptr;
}

// Whether `target` is `from` or is reachable from its items' sublists.
bool ListReachable(HListRecord* from, const HListRecord* target) {
  if (from == target) return true;
  std::vector<HListRecord*> lists{from};
  std::unordered_set<const HListRecord*> seen;
  while (!lists.empty()) {
    HListRecord* list = lists.back();
    lists.pop_back();
    // A sublist can hang on several items; it is scanned once as a starting point.
    if (!seen.insert(list).second) continue;
    const HListItemHandle found = WalkPreOrder(list->firstItem, [&](HListItemHandle item) {
      HListRecord* sublist = LiveHListSublist(item);
      // Compares the list records and not their items, so a target that is still empty is found
      // too.
      if (sublist == target) return true;
      if (sublist) lists.push_back(sublist);
      return false;
    });
    if (found) return true;
  }
  return false;
}

// Item handles are freed through here so that none escapes the count; one freed elsewhere would
// leave row tables that still name it readable.
void FreeItem(HListItemHandle item) {
  DisposeHandle(reinterpret_cast<Handle>(item));
  ++HListItemDisposals();
}

void EndEditing(HListRecord* list) {
  if (HListView().endEdit && list->editor) HListView().endEdit(list);
}

// The null is needed: ReadableRows then refuses the list, and UpdateHListIfDirty sees items
// without a table as a reason to rebuild.
void DisposeRowTable(HListRecord* list) {
  if (list->rowTable) DisposeHandle(list->rowTable);
  list->rowTable = nullptr;
}

void DisposeItemsOf(HListRecord* list) {
  // The chain is taken off the list before anything is freed, so the record names no item that is
  // going away while the disposal runs.
  HListItemHandle chain = list->firstItem;
  list->firstItem = nullptr;
  list->lastItem = nullptr;
  if (list->keepSublists) {
    DisposeHListItemsShallow(list, chain);
  } else {
    DisposeHListItems(list, chain);
  }
}

}  // namespace

UInt32& HListItemDisposals() {
  static UInt32 disposals = 0;
  return disposals;
}

PictureRefKind GetPictureRefKind(PictureRef ref) {
  if (ref <= 0) return PictureRefKind::kNone;
  // The high word selects the kind: 140 gives 0, an icon; 65664 (65536 + 128) gives 1, a resource
  // picture; 131077 (2 * 65536 + 5) gives 2, a structure picture. Zero would also give 0 here,
  // which is why it is sorted out first.
  switch (static_cast<UInt32>(ref) >> 16) {
    case 0: return PictureRefKind::kIcon;
    case 1: return PictureRefKind::kResourcePicture;
    case 2: return PictureRefKind::kStructurePicture;
    default: return PictureRefKind::kNone;
  }
}

// ---- Lists and references.

HListRecord* NewHList(SInt16 maxTextLength) {
  void* block = NewPtrClear(static_cast<Size>(sizeof(HListRecord)));
  if (!block) return nullptr;
  auto* list = new (block) HListRecord();
  InitHList(list, maxTextLength);
  // Set after InitHList, whose assignment of a fresh record would clear it. DisposeHListItems
  // reads it to choose between freeing the block and only disposing the list.
  list->ownedBlock = 1;
  return list;
}

// The block is freed even when the list was disposed before, since DisposeHList just returns then.
// So this may be called once for each list, and only for one that NewHList made.
void FreeHList(HListRecord* list) {
  if (!list) return;
  DisposeHList(list);
  list->~HListRecord();
  DisposePtr(reinterpret_cast<Ptr>(list));
}

void InitHList(HListRecord* list, SInt16 maxTextLength) {
  // A live list made again is disposed first, so the chain never holds a
  // record twice.
  if (IsHListValid(list)) DisposeHList(list);
  *list = HListRecord();
  list->tag = kHListTag;
  // The bounds are those of a Pascal string's length byte: -5 becomes 0 and 300 becomes 255.
  list->maxTextLength = maxTextLength < 0 ? 0 : (maxTextLength > 255 ? 255 : maxTextLength);
  const FontSettingsState& fonts = FontSettings();
  list->listFont = fonts.defaultFont;
  list->listSize = fonts.regularSize;
  list->nextList = gLiveListChain;
  if (gLiveListChain) gLiveListChain->prevList = list;
  gLiveListChain = list;
  LiveLists().insert(list);
  list->reference = language::RegisterObjectId(list);
}

void DisposeHList(HListRecord* list) {
  if (!IsHListValid(list)) return;
  if (list->prevList) {
    list->prevList->nextList = list->nextList;
  } else {
    gLiveListChain = list->nextList;
  }
  if (list->nextList) list->nextList->prevList = list->prevList;
  // From here on the list counts as dead: an item that still names it as its sublist gets null
  // from LiveHListSublist and no children from ChildrenOf, so walks of the parent do not reach the
  // items freed below. A second DisposeHList returns at its first test.
  LiveLists().erase(list);
  list->nextList = nullptr;
  list->prevList = nullptr;
  language::ReleaseObjectId(list->reference);
  list->reference = 0;
  list->tag = 0;
  // The program-wide current list (the last clicked or keyed) never names
  // a list that is gone.
  if (CurrentHList() == list) SetCurrentHList(nullptr);
  // The editor goes before the items it shows.
  if (HListView().endEdit && list->editor) HListView().endEdit(list);
  DisposeRowTable(list);
  DisposeItemsOf(list);
  list->installed = 0;
  list->dirty = 0;
}

void ClearHListItems(HListRecord* list) {
  if (!IsHListValid(list)) return;
  EndEditing(list);
  DisposeRowTable(list);
  DisposeItemsOf(list);
  list->rowCount = 0;
  list->selectionTag = 0;
  list->dirty = 1;
}

bool IsHListValid(const void* pointer) { return pointer && LiveLists().count(pointer) != 0; }

HListRecord* HListForReference(SInt32 reference) {
  // 0 is what a disposed list holds as its reference, so it can name no list.
  if (reference == 0) return nullptr;
  void* object = language::ObjectForId(reference);
  // The registry holds other kinds of objects too: only a live list counts,
  // and only when it is the one this reference was made for.
  if (!IsHListValid(object)) return nullptr;
  auto* list = static_cast<HListRecord*>(object);
  return list->reference == reference ? list : nullptr;
}

SInt32 HListReference(const HListRecord* list) { return IsHListValid(list) ? list->reference : 0; }

HListRecord* FirstLiveHList() { return gLiveListChain; }

// ---- Items.

void CutHListItemText(const HListRecord* list, ConstStr255Param text, Str255 cut) {
  // Null text counts as an empty string.
  const UInt8 length = text ? text[0] : 0;
  cut[0] = length;
  if (length) std::memcpy(cut + 1, text + 1, length);
  // Shortens the copy, so the caller's text is unchanged. Without a list only the 255 of the
  // length byte limits it.
  if (list && cut[0] > list->maxTextLength) TruncatePString(cut, list->maxTextLength);
}

HListItemHandle NewHListItem(HListRecord* list, ConstStr255Param text, SInt16 key, SInt16 mark,
                             SInt32 data, HListDrawProc drawProc, bool openEnabled,
                             bool otherEnabled, UInt8 style) {
  list->dirty = 1;
  // The text is copied to the stack before NewHandle, which may move memory: `text` may then point
  // into another item's block without going stale.
  Str255 cut;
  CutHListItemText(list, text, cut);
  // 35 characters need 36 bytes after the fixed part, just the minimum room; 36 characters need
  // 37.
  Handle block = NewHandle(HListItemAllocationSize(cut[0]));
  if (!block) return nullptr;
  // NewHandle does not clear the block, so the constructor supplies the fields that have no
  // parameter here, such as null links and colour -1.
  auto* item = new (*block) HListItem();
  item->mark = mark;
  item->key = key;
  item->data = data;
  item->drawProc = drawProc;
  item->openEnabled = openEnabled ? 1 : 0;
  item->otherEnabled = otherEnabled ? 1 : 0;
  item->style = style;
  // Copies the length byte too. It runs past the declared one-byte array into the room that
  // HListItemAllocationSize added for it.
  std::memcpy(item->text, cut, static_cast<size_t>(cut[0]) + 1);
  return reinterpret_cast<HListItemHandle>(block);
}

HListItemHandle AppendHListItem(HListRecord* list, ConstStr255Param text, SInt16 key, SInt16 mark,
                                SInt32 data, HListDrawProc drawProc, bool openEnabled,
                                bool otherEnabled, UInt8 style, HListItemHandle* firstSlot,
                                HListItemHandle* lastSlot) {
  list->dirty = 1;
  HListItemHandle item =
      NewHListItem(list, text, key, mark, data, drawProc, openEnabled, otherEnabled, style);
  if (!item) return nullptr;
  // The slots must agree: *lastSlot has to be the end of the chain that *firstSlot starts, because
  // its `next` is overwritten. When either is null the new item becomes the start of the chain.
  if (*firstSlot && *lastSlot) {
    Item(*lastSlot).next = item;
  } else {
    *firstSlot = item;
  }
  *lastSlot = item;
  return item;
}

bool InsertHListItemBefore(HListRecord* list, HListItemHandle existing, HListItemHandle item) {
  if (!IsHListValid(list) || !existing || !item) return false;
  HListItemHandle parent = nullptr;
  bool found = false;
  // A null result has two meanings, first in its chain or not met at all; `found` tells them
  // apart.
  HListItemHandle previous = FindHListPreviousSibling(list->firstItem, existing, &parent, &found);
  if (!found) return false;
  Item(item).next = existing;
  if (previous) {
    Item(previous).next = item;
  } else if (parent) {
    Item(parent).firstChild = item;
    // The first child of an item with a sublist is recorded twice, in the item and in the sublist,
    // and both must name the new item.
    if (HListRecord* sublist = LiveHListSublist(parent)) {
      sublist->firstItem = item;
      sublist->dirty = 1;
    }
  } else {
    list->firstItem = item;
  }
  // lastItem needs no change, since the new item stands before an existing one and cannot become
  // the last.
  list->dirty = 1;
  return true;
}

void DeleteHListItem(HListRecord* list, HListItemHandle item, bool disposeSublists) {
  if (!IsHListValid(list) || !item) return;
  // Editing ends before the search, so it ends even when the item turns out not to be in the list.
  EndEditing(list);
  HListItemHandle parent = nullptr;
  bool found = false;
  HListItemHandle previous = FindHListPreviousSibling(list->firstItem, item, &parent, &found);
  if (!found) return;
  // With a live sublist on the parent, the item belongs to the sublist's chain as well, and that
  // list's own ends must be corrected below.
  HListRecord* sublist = parent ? LiveHListSublist(parent) : nullptr;
  if (previous) {
    Item(previous).next = Item(item).next;
  } else if (parent) {
    Item(parent).firstChild = Item(item).next;
    if (sublist) sublist->firstItem = Item(item).next;
  } else {
    list->firstItem = Item(item).next;
  }
  if (sublist) {
    // The sublist is appended to through its own lastItem: it must never
    // name the item going away.
    sublist->lastItem = LastOfChain(sublist->firstItem);
    sublist->dirty = 1;
  }
  // The disposal follows `next`, so without this cut it would free the later siblings too.
  // Deleting B from A, B, C links A to C first, then frees B alone with its children.
  Item(item).next = nullptr;
  if (disposeSublists) {
    DisposeHListItems(list, item);
  } else {
    DisposeHListItemsShallow(list, item);
  }
  list->lastItem = LastOfChain(list->firstItem);
  list->dirty = 1;
}

OSErr SetHListItemText(HListRecord* list, HListItemHandle item, ConstStr255Param text) {
  if (!item) return paramErr;
  Str255 cut;
  // Cut into a local copy before the resize, because `text` may lie in the very block that
  // SetHandleSize moves or shrinks.
  CutHListItemText(list, text, cut);
  SetHandleSize(reinterpret_cast<Handle>(item), HListItemAllocationSize(cut[0]));
  // Tested before anything is written, so a failed resize leaves the old text whole. After a
  // successful one the block may have moved, but the handle is the same and links to the item
  // still hold.
  if (MemError() != noErr) return memFullErr;
  std::memcpy(Item(item).text, cut, static_cast<size_t>(cut[0]) + 1);
  if (list) list->dirty = 1;
  return noErr;
}

void GetHListItemText(HListItemHandle item, Str255 text) {
  if (!item) {
    text[0] = 0;
    return;
  }
  std::memcpy(text, Item(item).text, static_cast<size_t>(Item(item).text[0]) + 1);
}

bool AttachHListSublist(HListRecord* list, HListItemHandle item, HListRecord* sublist,
                        bool expanded) {
  if (!IsHListValid(list) || !item || !IsHListValid(sublist)) return false;
  // The sublist may not hold the list at any depth: every walk of the tree
  // through sublists then ends.
  if (ListReachable(sublist, list)) return false;
  Item(item).sublist = sublist;
  // Kept beside the pointer because LiveHListSublist accepts the sublist only while both still
  // match.
  Item(item).sublistReference = sublist->reference;
  Item(item).firstChild = sublist->firstItem;
  SetHListItemExpanded(item, list, expanded);
  list->dirty = 1;
  return true;
}

// The sublist stays live and keeps its items; whoever made it still has to dispose it.
void DetachHListSublist(HListRecord* list, HListItemHandle item) {
  if (!item) return;
  Item(item).sublist = nullptr;
  Item(item).sublistReference = 0;
  // Must go together with `sublist`: left behind, it would pass for plain children, and disposing
  // this item would free items that the sublist still holds.
  Item(item).firstChild = nullptr;
  Item(item).expanded = 0;
  if (list) list->dirty = 1;
}

// ---- Searching and reading.

HListItemHandle FindHListItem(HListRecord* list, SInt32 reference, bool search) {
  if (!IsHListValid(list)) return nullptr;
  // With `search` set, 0 is looked up like any other number and finds the first item whose
  // reference was not set, as NewHListItem leaves it.
  if (reference == 0 && !search) return list->lastItem;
  return WalkPreOrder(list->firstItem,
                      [&](HListItemHandle item) { return Item(item).reference == reference; });
}

HListItemHandle FindHListItemByKey(HListRecord* list, SInt32 data, SInt16 key) {
  if (!IsHListValid(list)) return nullptr;
  return WalkPreOrder(list->firstItem, [&](HListItemHandle item) {
    return Item(item).data == data && (key == kHListAnyKey || Item(item).key == key);
  });
}

HListItemHandle FindHListPreviousSibling(HListItemHandle chain, HListItemHandle item,
                                         HListItemHandle* parent, bool* found) {
  struct Frame {
    HListItemHandle current;
    HListItemHandle previous;
    HListItemHandle parent;
  };
  // Each frame is a position in one sibling chain, with the item before it and the item above it.
  // For C, the child of A in the chain A, B: the first frame moves on to B, a frame for C with
  // parent A goes on top, and C is found there with no previous sibling.
  std::vector<Frame> frames{{chain, nullptr, nullptr}};
  if (parent) *parent = nullptr;
  if (found) *found = false;
  while (!frames.empty()) {
    // A copy and not a reference, since the push below may move the vector's storage.
    const Frame frame = frames.back();
    if (!frame.current) {
      frames.pop_back();
      continue;
    }
    if (frame.current == item) {
      if (parent) *parent = frame.parent;
      if (found) *found = true;
      return frame.previous;
    }
    // The frame moves on before the children are pushed; afterwards back() would name the
    // children's frame, and this chain would be entered at the same item again.
    frames.back().previous = frame.current;
    frames.back().current = Item(frame.current).next;
    if (HListItemHandle children = ChildrenOf(frame.current))
      frames.push_back({children, nullptr, frame.current});
  }
  return nullptr;
}

HListRecord* LiveHListSublist(HListItemHandle item) {
  if (!item) return nullptr;
  HListRecord* sublist = Item(item).sublist;
  // Liveness is asked first: only then may the record be read for its reference. An item without a
  // sublist fails the same test, as null is not live.
  if (!IsHListValid(sublist) || sublist->reference != Item(item).sublistReference) return nullptr;
  return sublist;
}

HListItemHandle GetHListItemChildren(HListItemHandle item) {
  return item ? ChildrenOf(item) : nullptr;
}

HListItemHandle GetLastHListItem(HListRecord* list) {
  return IsHListValid(list) ? LastOfChain(list->firstItem) : nullptr;
}

namespace {
// The row table while it may be read: built, and no item disposed since.
HListItemHandle* ReadableRows(HListRecord* list) {
  if (!list || !list->rowTable || !*list->rowTable) return nullptr;
  // Any difference closes the table, even when the freed item belonged to an unrelated list: a
  // table built at count 12 is refused at 13.
  if (list->rowTableDisposals != HListItemDisposals()) return nullptr;
  return reinterpret_cast<HListItemHandle*>(*list->rowTable);
}
}  // namespace

HListItemHandle GetHListRowItem(HListRecord* list, SInt32 row) {
  HListItemHandle* rows = ReadableRows(list);
  if (!rows || row < 1 || row > list->rowCount) return nullptr;
  // The table may hold fewer rows than rowCount when memory was short at the rebuild. With
  // rowCount 10 and room for 8 handles, row 9 passes the test above and is refused by the one
  // below.
  const Size held = GetHandleSize(list->rowTable) / static_cast<Size>(sizeof(HListItemHandle));
  if (row > held) return nullptr;
  return rows[row - 1];
}

SInt32 GetHListItemRow(HListRecord* list, HListItemHandle item) {
  HListItemHandle* rows = ReadableRows(list);
  if (!rows || !item) return 0;
  const Size held = GetHandleSize(list->rowTable) / static_cast<Size>(sizeof(HListItemHandle));
  // The smaller of the two counts, so that neither entries past rowCount nor memory past the
  // table's end is compared.
  const SInt32 count = list->rowCount < held ? list->rowCount : static_cast<SInt32>(held);
  for (SInt32 row = 0; row < count; ++row)
    if (rows[row] == item) return row + 1;
  return 0;
}

HListItemHandle GetHListSelectedItem(HListRecord* list) {
  if (!list) return nullptr;
  // No selection is row 0, which GetHListRowItem refuses, so it gives null without a test of its
  // own.
  return GetHListRowItem(list, list->selectedRow);
}

bool GetHListItemExpanded(HListItemHandle item, HListRecord*) {
  return item && Item(item).expanded != 0;
}

void SetHListItemExpanded(HListItemHandle item, HListRecord* list, bool expanded) {
  if (!item) return;
  // In tree mode the flag decides which rows are shown, so the list is marked dirty to have them
  // rebuilt.
  Item(item).expanded = expanded ? 1 : 0;
  if (list) list->dirty = 1;
}

SInt16 GetHListItemDepth(HListItemHandle item, HListRecord*) { return item ? Item(item).depth : 0; }

SInt32 GetHListItemColor(HListItemHandle item, HListRecord*) {
  return item ? Item(item).color : -1;
}

void SetHListItemColor(HListItemHandle item, HListRecord* list, SInt32 color) {
  if (!item) return;
  Item(item).color = color;
  if (list) list->dirty = 1;
}

SInt32 CountHListItems(HListRecord* list) {
  if (!IsHListValid(list)) return 0;
  SInt32 count = 0;
  WalkPreOrder(list->firstItem, [&](HListItemHandle) {
    ++count;
    // Answering false keeps the walk going to its end.
    return false;
  });
  return count;
}

// ---- Copying and disposing.

OSErr CopyHListItems(HListRecord* source, HListRecord* target) {
  if (!IsHListValid(source) || !IsHListValid(target)) return paramErr;
  // The copy is made before the target is cleared: the target may be the
  // source or hold some of its items.
  struct Work {
    HListItemHandle sourceChain;
    HListItemHandle copyParent;  // none: the top level
  };
  OSErr result = noErr;
  HListItemHandle top = nullptr;
  // Each entry is one sibling chain to copy and the copied item that receives it. For A with child
  // C, followed by B, the first pass copies A and B and queues C's chain for the copy of A. The
  // order of the queue does not matter, since each chain knows its parent.
  std::vector<Work> work{{source->firstItem, nullptr}};
  while (!work.empty()) {
    const Work next = work.back();
    work.pop_back();
    HListItemHandle last = nullptr;
    for (HListItemHandle item = next.sourceChain; item; item = ChainNext(item)) {
      Handle copy = reinterpret_cast<Handle>(item);
      // HandToHand puts a new handle in `copy` and leaves the source item alone. The whole block
      // is duplicated, so text, key, data, reference and the expanded flag come along.
      if (HandToHand(&copy) != noErr) {
        result = memFullErr;
        // `last` stays as it was, so the next sibling that can be copied is linked to the one
        // before the gap.
        continue;
      }
      auto copied = reinterpret_cast<HListItemHandle>(copy);
      // The duplicated links still name the source's items. They are cleared so that the copy owns
      // its whole tree, and are set again as copied siblings and children arrive.
      Item(copied).next = nullptr;
      Item(copied).firstChild = nullptr;
      Item(copied).parent = nullptr;
      Item(copied).sublist = nullptr;
      Item(copied).sublistReference = 0;
      if (last) {
        Item(last).next = copied;
      } else if (next.copyParent) {
        Item(next.copyParent).firstChild = copied;
      } else {
        top = copied;
      }
      last = copied;
      if (HListItemHandle children = ChildrenOf(item)) work.push_back({children, copied});
    }
  }
  // Runs even after a failed copy: the target then holds whatever could be copied, and the error
  // tells the caller it is not complete.
  ClearHListItems(target);
  target->firstItem = top;
  target->lastItem = LastOfChain(top);
  target->dirty = 1;
  return result;
}

void DisposeHListItems(HListRecord* list, HListItemHandle chain) {
  std::vector<HListItemHandle> pending{chain};
  while (!pending.empty()) {
    HListItemHandle item = pending.back();
    pending.pop_back();
    while (item) {
      // Read before the item is freed, since the link goes with its block.
      HListItemHandle next = Item(item).next;
      // An item whose sublist is dead matches neither branch, so its outdated firstChild is not
      // freed a second time. The same holds for the second of two items sharing a sublist, because
      // the first one's disposal ended that list.
      if (!Item(item).sublist) {
        if (Item(item).firstChild) pending.push_back(Item(item).firstChild);
      } else if (HListRecord* sublist = LiveHListSublist(item)) {
        // Its items go by this rule; the emptied list goes after them.
        if (sublist->firstItem) pending.push_back(sublist->firstItem);
        // The chain is already queued, so the list must let go of it before it is disposed;
        // otherwise DisposeHList would free the same items itself.
        sublist->firstItem = nullptr;
        sublist->lastItem = nullptr;
        // A block that NewHList did not make belongs to someone else, so its list is disposed and
        // the memory left alone.
        if (sublist->ownedBlock) {
          FreeHList(sublist);
        } else {
          DisposeHList(sublist);
        }
      }
      FreeItem(item);
      item = next;
    }
  }
  if (list) list->dirty = 1;
}

// Attached sublists stay live with their items, so they need another owner to dispose them later.
// `list` may be null; it only receives the dirty mark.
void DisposeHListItemsShallow(HListRecord* list, HListItemHandle chain) {
  std::vector<HListItemHandle> pending{chain};
  while (!pending.empty()) {
    HListItemHandle item = pending.back();
    pending.pop_back();
    while (item) {
      HListItemHandle next = Item(item).next;
      // The children of an item with a sublist are the sublist's.
      if (!Item(item).sublist && Item(item).firstChild) pending.push_back(Item(item).firstChild);
      FreeItem(item);
      item = next;
    }
  }
  if (list) list->dirty = 1;
}

// ---- Owners.

bool AttachHListToObject(HListRecord* list, Handle objectRecord) {
  if (!IsHListValid(list) || !objectRecord) return false;
  auto* object = static_cast<VFormObject*>(FormObjectRecord::runtimeObject::Get(objectRecord));
  // Attaching to the same object again succeeds; moving to another object needs a detach first.
  if (list->owner && list->owner != object) return false;
  list->owner = object;
  return true;
}

void DetachHListFromObject(HListRecord* list, Handle objectRecord) {
  if (!IsHListValid(list)) return;
  // Tested before the record is read, because this value is a marker and not a handle that could
  // be followed.
  if (objectRecord == kHListAnyOwner) {
    list->owner = nullptr;
    return;
  }
  if (!objectRecord) return;
  auto* object = static_cast<VFormObject*>(FormObjectRecord::runtimeObject::Get(objectRecord));
  // A list owned by another object keeps its owner.
  if (list->owner == object) list->owner = nullptr;
}

// ---- Rebuilding.

void MarkHListDirty(HListRecord* list) {
  if (list) list->dirty = 1;
}

bool UpdateHListIfDirty(HListRecord* list) {
  if (!IsHListValid(list)) return false;
  // Catches what `dirty` cannot: an item freed through another list raises the count without
  // marking this list.
  const bool stale = list->rowTable && list->rowTableDisposals != HListItemDisposals();
  // An empty list with no table is left alone unless it is dirty, so it does not ask for a rebuild
  // at each call.
  if (!list->dirty && !stale && !(list->firstItem && !list->rowTable)) return false;
  IgnoreStatus(UpdateHListRows(list), "a short row table keeps the rows it could hold");
  return true;
}

}  // namespace forms
