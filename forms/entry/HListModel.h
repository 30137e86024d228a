// The hierarchical list model: the list record, its items, the program-wide
// chain of live lists through which every list reference is checked, and the
// operations that create, fill, search, copy, count and dispose lists.
//
// A list is a tree of text items. Each item is a relocatable handle: a fixed
// part (HListItem up to `text`) and a length-prefixed text with room for at
// least 35 characters, so short texts can change without a resize. The fixed
// part holds native pointers, so its size is the host's (kHListItemFixedBytes);
// the allocation rule on top of it is the list's own: fixed part + 36 bytes
// for texts below 36 characters, fixed part + length + 1 above.
//
// An item's sublist, when set, is a separate live list whose firstItem is the
// item's first child: the same items are reachable from both lists. The row
// rebuild (HListRows.h) takes firstChild again from a live sublist and forgets
// one that is no longer live, so a sublist disposed behind the parent's back
// is never read or freed again.
//
// Methods never see a list's address. Every list gets an id of the
// language's object registry when it is made (InitHList) and gives it back
// when disposed; HListForReference turns a method's number into a list only
// when it names a live list, so an invented or stale number is refused
// without being read as memory.
//
// Every list lives on the one program thread; the chain is shared by all
// cooperative processes, so a list made by one process is valid in all.
#pragma once

#include <cstddef>

#include "platform/MacTypes.h"

struct OpaqueControlRef;
class VFrameTextEdit;
class VWindow;

namespace forms {

class VFormObject;
struct HListRecord;
struct HListItem;
using HListItemHandle = HListItem**;

// 32-bit picture references of list items and expand icons:
//   high word 1: 'PICT' low word of the open resource files' chain;
//   high word 2: 'PICT' low word of the structure's resources;
//   1 to 65535: the application's icon family of that id;
//   0, negative or a high word of 3 or more: no picture.
using PictureRef = SInt32;
enum class PictureRefKind { kNone, kResourcePicture, kStructurePicture, kIcon };
PictureRefKind GetPictureRefKind(PictureRef ref);

// What an item's own drawing routine receives (HListItem::drawProc).
struct HListDrawBlock {
  HListRecord* list = nullptr;
  HListItemHandle item = nullptr;
  bool selected = false;
};
using HListDrawProc = void (*)(const HListDrawBlock* block);

inline constexpr UInt32 kHListTag = 0x44AA41BB;
// FindHListItemByKey's key that matches any key.
inline constexpr SInt16 kHListAnyKey = static_cast<SInt16>(0x8018);
// The default expand icons (collapsed; the expanded one is the next id).
inline constexpr PictureRef kHListTriangleIcon = 140;
inline constexpr PictureRef kHListTreeLineIcon = 138;

// The item record. The list's fields in their order; links are handles.
struct HListItem {
  SInt16 mark = 0;       // > 0 the number; -1 the check text; < -1 the character -mark; 0 none
  SInt32 reference = 0;  // the language's item reference; NewHListItem leaves it
  SInt16 key = 0;        // internal key; the language keeps the reference's low 16 bits
  PictureRef iconRef = 0;
  SInt32 data = 0;  // internal 32-bit key
  HListDrawProc drawProc = nullptr;
  HListItemHandle next = nullptr;
  HListItemHandle firstChild = nullptr;
  HListItemHandle parent = nullptr;  // set by every row rebuild
  HListRecord* sublist = nullptr;    // attached list whose items are the children
  // The sublist's reference when attached: a block freed and reused for
  // another list is not taken for the sublist.
  SInt32 sublistReference = 0;
  UInt8 style = 0;  // face bits: 1 bold, 2 italic, 4 underline, ...
  UInt8 openEnabled = 0;
  UInt8 enterable = 0;
  UInt8 otherEnabled = 0;
  SInt16 depth = 0;  // set by the row rebuild
  UInt8 siblingsHaveChildren = 0;
  UInt8 expanded = 0;
  UInt8 marked = 0;
  SInt32 color = -1;    // 0x00RRGGBB, a negative look colour; -1 the list's foreColor
  UInt8 text[1] = {0};  // length byte and characters; the handle holds the rest
};

inline constexpr Size kHListItemFixedBytes = static_cast<Size>(offsetof(HListItem, text));
// The handle size of an item whose text has `textLength` characters.
constexpr Size HListItemAllocationSize(UInt8 textLength) {
  return kHListItemFixedBytes + (textLength < 36 ? 36 : textLength + 1);
}

// The list record. The caller owns the block (it never moves while live) and
// passes it to InitHList; the fields keep the list's order.
struct HListRecord {
  UInt32 tag = 0;
  UInt8 treeMode = 1;  // 1: rows follow expanded flags; 0: every item is a row (pop-ups)
  UInt8 hasParentRows = 0;
  HListRecord* nextList = nullptr;  // liveListChain
  HListRecord* prevList = nullptr;
  HListItemHandle firstItem = nullptr;
  HListItemHandle lastItem = nullptr;
  PictureRef expandIconRef = 0;  // 0: kHListTriangleIcon or kHListTreeLineIcon by style
  SInt16 indentWidth = 0;
  SInt16 iconHeight = 0;
  SInt16 minRowHeight = 0;
  SInt16 maxTextLength = 255;
  UInt8 triangleStyle = 1;
  UInt8 styleSetByProgram = 0;
  UInt8 keepSublists = 0;
  UInt8 installed = 0;
  UInt8 dialogMode = 1;
  SInt16 openButtonItem = 1;
  SInt16 otherButtonItem = 3;
  SInt16 expandButtonItem = 2;
  VFormObject* owner = nullptr;
  // The vertical scroll bar, or none; popupPrepared stands for the bar of
  // -1 that PrepareHListForPopup sets (no bar, never one to make).
  OpaqueControlRef* scrollBar = nullptr;
  UInt8 popupPrepared = 0;
  // Rows are counted in 32 bits (a list may hold more rows than a 16-bit
  // count); the scroll bar takes them pinned to its 16-bit range.
  SInt32 rowCount = 0;
  SInt32 firstVisible = 0;
  SInt32 visibleRows = 0;
  SInt32 selectedRow = 0;  // 1-based; 0 none
  SInt32 selectionTag = 0;
  UInt8 editPending = 0;
  UInt32 editClickTime = 0;
  UInt8 multiSelectAllowed = 0;
  UInt8 multiSelectOn = 0;
  Rect frameRect = {0, 0, 0, 0};
  Rect areaRect = {0, 0, 0, 0};
  Rect listRect = {0, 0, 0, 0};
  UInt32 lastClickTime = 0;
  // HListItemHandle per row, display order; none before the first rebuild.
  Handle rowTable = nullptr;
  // The item disposals counted when the row table was built: a later
  // disposal anywhere may have freed one of its items (a shared sublist's),
  // so the table is not read until rebuilt.
  UInt32 rowTableDisposals = 0;
  UInt8 dirty = 1;
  UInt8 enabled = 1;
  VFrameTextEdit* editor = nullptr;
  SInt32 editedRow = 0;
  UInt8 editable = 0;
  UInt8 filterOn = 0;
  UInt8 filterSet[32] = {0};  // bit (code & 7) of byte code >> 3
  UInt8 doubleClickToggles = 1;
  UInt8 doubleClickEdits = 0;
  SInt16 listFont = 0;
  SInt16 listSize = 0;
  SInt32 foreColor = 0;
  SInt32 backColor = -4;
  SInt16 rowHeight = 0;  // 0: the line height of the database's default font
  SInt16 fontAscent = 0;
  SInt16 fontDescent = 0;
  SInt16 fontWidMax = 0;
  SInt16 fontLeading = 0;
  UInt8 acted = 0;
  UInt8 collapsedEvent = 0;
  UInt8 expandedEvent = 0;
  UInt8 selectionEvent = 0;
  UInt8 focusRing = 0;
  UInt8 relayoutNeeded = 0;
  VWindow* editorWindow = nullptr;
  // The language's registry id (the list's reference for methods); 0 once
  // disposed.
  SInt32 reference = 0;
  // Made by NewHList: disposing it as an attached sublist frees the block.
  UInt8 ownedBlock = 0;
};

// ---- Lists and references.

// A list in a block of its own (InitHList done), or null when memory is
// short; FreeHList disposes it and frees the block. Sublists attached to
// items should be such lists: a deep disposal frees their blocks.
HListRecord* NewHList(SInt16 maxTextLength);
void FreeHList(HListRecord* list);
// Fills the defaults, registers the list's reference and links it at the
// head of the live-list chain. maxTextLength is clamped to 0..255.
void InitHList(HListRecord* list, SInt16 maxTextLength);
// When live: unlinks, releases the reference, disposes the row table and the
// items (shallow when keepSublists), ends editing; the caller frees the block.
void DisposeHList(HListRecord* list);
// Disposes the items as DisposeHList does; the list stays live and dirty.
void ClearHListItems(HListRecord* list);
// Item handles freed so far, program-wide: a row table built before the
// last disposal is rebuilt before it is read.
UInt32& HListItemDisposals();
// True when `pointer` is a live list; only its address is looked up, so any
// value may be asked.
bool IsHListValid(const void* pointer);
// The live list a method's reference names, or null (the commands answer
// error 68 then).
HListRecord* HListForReference(SInt32 reference);
// The list's reference for methods; 0 when not live. It is the list's only
// one: whoever hands a list to a method answers this number and never
// registers the list again (HListForReference refuses any other id).
SInt32 HListReference(const HListRecord* list);
// The newest live list (the head of the chain), or null.
HListRecord* FirstLiveHList();

// ---- Items.

// A new unlinked item, or null when memory is short; the list is marked dirty
// either way. The text is cut to the list's maxTextLength.
HListItemHandle NewHListItem(HListRecord* list, ConstStr255Param text, SInt16 key, SInt16 mark,
                             SInt32 data, HListDrawProc drawProc, bool openEnabled,
                             bool otherEnabled, UInt8 style);
// Creates an item and links it after *lastSlot (or into *firstSlot when that
// is none); *lastSlot then holds it. Pass &list->firstItem and &list->lastItem
// for the top level, or an item's firstChild and a local last slot. Null
// when memory is short (nothing linked).
HListItemHandle AppendHListItem(HListRecord* list, ConstStr255Param text, SInt16 key, SInt16 mark,
                                SInt32 data, HListDrawProc drawProc, bool openEnabled,
                                bool otherEnabled, UInt8 style, HListItemHandle* firstSlot,
                                HListItemHandle* lastSlot);
// Links `item` just before `existing` in whatever chain holds it; false
// (nothing linked) when `existing` is not an item of the list.
bool InsertHListItemBefore(HListRecord* list, HListItemHandle existing, HListItemHandle item);
// Unlinks the item and disposes it with its children (attached sublists too
// when disposeSublists).
void DeleteHListItem(HListRecord* list, HListItemHandle item, bool disposeSublists);
// Replaces the text (cut to maxTextLength); when the resize fails the item
// keeps its text and memFullErr is answered.
OSErr SetHListItemText(HListRecord* list, HListItemHandle item, ConstStr255Param text);
void GetHListItemText(HListItemHandle item, Str255 text);
// Cuts `text` to the list's rule: at most 255 and maxTextLength characters,
// one fewer when the cut would split a double-byte character.
void CutHListItemText(const HListRecord* list, ConstStr255Param text, Str255 cut);

// Sublists are attached and detached only through these two.
// Attaches `sublist` as the item's children (firstChild := its firstItem) and
// sets expanded. Refused (false, nothing changed) when the sublist is not
// live, is `list` or holds `list` among its items' sublists at any depth, so
// no walk can loop.
bool AttachHListSublist(HListRecord* list, HListItemHandle item, HListRecord* sublist,
                        bool expanded);
// Clears the item's sublist, firstChild and expanded.
void DetachHListSublist(HListRecord* list, HListItemHandle item);

// ---- Searching and reading.

// The first item in pre-order whose reference matches; reference 0 without
// search gives lastItem.
HListItemHandle FindHListItem(HListRecord* list, SInt32 reference, bool search);
// The first item in pre-order whose data and key match (kHListAnyKey: any).
HListItemHandle FindHListItemByKey(HListRecord* list, SInt32 data, SInt16 key);
// The item before `item` in its sibling chain (none when first) and the item
// whose children hold it (none at the top level); found tells whether the
// item was met at all.
HListItemHandle FindHListPreviousSibling(HListItemHandle chain, HListItemHandle item,
                                         HListItemHandle* parent, bool* found);
// The first item of the item's live sublist, else its firstChild; none when
// the item's sublist is no longer live (its items went with it).
HListItemHandle GetHListItemChildren(HListItemHandle item);
// The item's attached sublist while it is live, else null.
HListRecord* LiveHListSublist(HListItemHandle item);
HListItemHandle GetLastHListItem(HListRecord* list);
// The item of a row (1-based), none outside 1..rowCount or without rows.
HListItemHandle GetHListRowItem(HListRecord* list, SInt32 row);
// The row of an item in the row table, 0 when it has none.
SInt32 GetHListItemRow(HListRecord* list, HListItemHandle item);
HListItemHandle GetHListSelectedItem(HListRecord* list);
bool GetHListItemExpanded(HListItemHandle item, HListRecord* list);
void SetHListItemExpanded(HListItemHandle item, HListRecord* list, bool expanded);
SInt16 GetHListItemDepth(HListItemHandle item, HListRecord* list);
SInt32 GetHListItemColor(HListItemHandle item, HListRecord* list);
void SetHListItemColor(HListItemHandle item, HListRecord* list, SInt32 color);
// Items at every level, those of live attached sublists included.
SInt32 CountHListItems(HListRecord* list);

// ---- Copying and disposing.

// Replaces the target's items by a deep copy of the source's; attached
// sublists become plain children. memFullErr when an item could not be
// copied (it and its children are left out, the rest copied).
OSErr CopyHListItems(HListRecord* source, HListRecord* target);
// Free a chain: deep disposes live attached sublists with their items;
// shallow leaves items with a sublist their children (the sublist's).
void DisposeHListItems(HListRecord* list, HListItemHandle chain);
void DisposeHListItemsShallow(HListRecord* list, HListItemHandle chain);

// ---- Owners.

// The runtime object of the form object record becomes the owner unless
// another object owns the list; true when it did.
bool AttachHListToObject(HListRecord* list, Handle objectRecord);
// Clears the owner when it is that record's object; kHListAnyOwner for any.
inline const Handle kHListAnyOwner = reinterpret_cast<Handle>(-1);
void DetachHListFromObject(HListRecord* list, Handle objectRecord);

// ---- Rebuilding.

void MarkHListDirty(HListRecord* list);
// Rebuilds the rows (UpdateHListRows) when dirty, or when there are items
// and no row table; true when it rebuilt.
bool UpdateHListIfDirty(HListRecord* list);

}  // namespace forms
