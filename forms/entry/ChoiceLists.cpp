/*
 * Moves hierarchical lists between their live form and the big-endian bytes kept as structure
 * resources, and maintains the table that names them. ReadItemLevel and WriteItemLevel mirror each
 * other and recurse once per level; loading and saving wrap them with the header and the handling
 * of the resource. A save first builds the complete bytes through NewChoiceListData and touches
 * the stored list only when that worked. Conversion of an older list builds a live list from its
 * slots, runs it through the same save and then removes the old resource.
 */
#include "forms/entry/ChoiceLists.h"

#include <algorithm>
#include <cstring>

#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureObjects.h"
#include "engine/structure/StructureUpgrade.h"
#include "framework/system/PStrings.h"
#include "language/core/StructureLookups.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace forms {

namespace {

constexpr ResType kChoiceListTableType = 'LEQ7';
constexpr SInt32 kTableHead = language::kChoiceListTableHead;
constexpr SInt32 kTableEntry = language::kChoiceListEntrySize;
// The table grows to this many bytes past its entries.
constexpr SInt32 kTableSlack = 10;
constexpr SInt16 kEntryNameLength = 31;

// The 50-byte item block.
constexpr SInt32 kBlockPicture = 0;
constexpr SInt32 kBlockReference = 4;
constexpr SInt32 kBlockStyle = 8;
constexpr SInt32 kBlockEnterable = 9;
constexpr SInt32 kBlockShortText = 10;
// The short text's field holds a length byte and 35 characters.
constexpr UInt8 kBlockShortTextRoom = 35;
constexpr SInt32 kBlockHasChildren = 46;
constexpr SInt32 kBlockLongText = 47;

// The 44-byte header.
constexpr SInt32 kHeaderExpandIcon = 32;
constexpr SInt32 kHeaderUnused = 36;
constexpr SInt32 kHeaderEditable = 37;
constexpr SInt32 kHeaderMinRowHeight = 38;

// The older lists: a count, a word, then 34-byte slots of a text of at most
// 33 characters.
constexpr SInt32 kOldHead = 4;
constexpr SInt32 kOldSlot = 34;
constexpr UInt8 kOldSlotText = 33;

// Reads items until the word 0 or an error; a nonzero word introduces an item. *error must be
// noErr on entry, since it is tested after each nested level and is written only on failure. On an
// error the chain built so far is still returned.
HListItemHandle ReadItemLevel(HandleBuffer* buffer, HListRecord* scratch, SInt32 depth,
                              HListItemHandle* lastItem, OSErr* error) {
  HListItemHandle first = nullptr;
  HListItemHandle last = nullptr;
  for (;;) {
    OSErr err = noErr;
    const SInt16 marker = GetBufferShort(buffer, &err);
    if (err != noErr) {
      *error = err;
      break;
    }
    if (marker == 0) break;
    UInt8 block[kChoiceListItemBlockBytes];
    if ((err = GetBufferBytes(buffer, block, kChoiceListItemBlockBytes)) != noErr) {
      *error = err;
      break;
    }
    Str255 text;
    // The long text lies between the block and the children's level, so it has to be consumed here
    // before any recursion.
    if (block[kBlockLongText] == 1) {
      if ((err = GetBufferPString(buffer, text)) != noErr) {
        *error = err;
        break;
      }
    } else {
      // The length byte is cut to the field: a stored 200 gives 35 characters, bytes 11 to 45,
      // which stops short of the flag at byte 46.
      text[0] = std::min(block[kBlockShortText], kBlockShortTextRoom);
      std::memcpy(text + 1, block + kBlockShortText + 1, text[0]);
    }
    const SInt32 reference = SInt32(platform::ReadBE32(block + kBlockReference));
    // This argument takes only the low 16 bits of the reference; the full 32 bits are set on the
    // item below.
    HListItemHandle item = AppendHListItem(scratch, text, SInt16(reference & 0xFFFF), 0, 0, nullptr,
                                           false, false, block[kBlockStyle], &first, &last);
    if (item == nullptr) {
      *error = memFullErr;
      break;
    }
    (**item).reference = reference;
    (**item).iconRef = PictureRef(platform::ReadBE32(block + kBlockPicture));
    (**item).enterable = block[kBlockEnterable];
    if (block[kBlockHasChildren] == 1) {
      // Levels nest only so deep: stored bytes cannot recurse the stack away.
      if (depth >= kChoiceListMaxDepth) {
        *error = kChoiceListTooDeep;
        break;
      }
      HListItemHandle lastChild = nullptr;
      (**item).firstChild = ReadItemLevel(buffer, scratch, depth + 1, &lastChild, error);
      // After a failed child level the buffer stands somewhere inside it, so the next sibling's
      // start is unknown and this level stops too.
      if (*error != noErr) break;
    }
  }
  if (lastItem != nullptr) *lastItem = last;
  return first;
}

// Writes each item, then its children, then the closing word 0. The top level is depth 1 and level
// 32 is still written; level 33 gives paramErr, the same limit ReadItemLevel keeps. One item with
// a short text and no children takes 2 + 50 bytes, plus 2 for the closing word.
OSErr WriteItemLevel(HandleBuffer* buffer, HListItemHandle chain, SInt32 depth) {
  if (depth > kChoiceListMaxDepth) return paramErr;
  for (HListItemHandle item = chain; item != nullptr; item = (**item).next) {
    HListItemHandle children = GetHListItemChildren(item);
    UInt8 block[kChoiceListItemBlockBytes] = {};
    platform::WriteBE32(block + kBlockPicture, UInt32((**item).iconRef));
    platform::WriteBE32(block + kBlockReference, UInt32((**item).reference));
    block[kBlockStyle] = (**item).style;
    block[kBlockEnterable] = (**item).enterable;
    Str255 text;
    GetHListItemText(item, text);
    // A text of 31 characters still goes into the block, in bytes 10 to 41 with its length; one of
    // 32 goes after it and leaves the block's text field zero.
    const bool longText = text[0] >= kChoiceListLongText;
    if (!longText) std::memcpy(block + kBlockShortText, text, size_t(text[0]) + 1);
    block[kBlockHasChildren] = children != nullptr ? 1 : 0;
    block[kBlockLongText] = longText ? 1 : 0;
    (void)PutBufferShort(buffer, 1);
    (void)PutBufferBytes(buffer, block, kChoiceListItemBlockBytes);
    if (longText) (void)PutBufferPString(buffer, text);
    if (buffer->error != noErr) return buffer->error;
    if (children != nullptr) {
      if (OSErr err = WriteItemLevel(buffer, children, depth + 1)) return err;
    }
  }
  return PutBufferShort(buffer, 0);
}

// The table with room for one more entry; its entry count through *count
// (cut to the whole entries its bytes hold). The memory error, the table
// unchanged, when it cannot grow.
OSErr GrowTable(Handle* table, SInt32* count) {
  *table = Get1PseudoResource(kChoiceListTableType, 0);
  if (*table == nullptr || **table == nullptr) {
    const OSErr err = PseudoResError();
    return err != noErr ? err : OSErr(resNotFound);
  }
  const Size size = GetHandleSize(*table);
  // The stated count is signed and not relied on: with bytes for 3 whole entries, a stated 7
  // becomes 3 and a negative count 0.
  const SInt32 stated = size >= kTableHead ? SInt16(platform::ReadBE16(**table)) : 0;
  *count = std::clamp<SInt32>(
      stated, 0, SInt32((std::max<Size>(size, kTableHead) - kTableHead) / kTableEntry));
  const Size grown = Size(*count + 1) * kTableEntry + kTableSlack;
  if (grown > size) SetHandleSize(*table, grown);
  return MemError();
}

// Expects GrowTable to have made room for entry `count`, counted from 0. The entry is cleared
// first so that no leftover bytes stay behind the name, which is cut to 31 characters to end
// before the id at byte 32.
void FillTableEntry(Handle table, SInt32 count, ConstStr255Param name, SInt16 id) {
  UInt8* bytes = reinterpret_cast<UInt8*>(*table);
  platform::WriteBE16(bytes, UInt16(count + 1));
  platform::WriteBE32(bytes + 2, platform::ReadBE32(bytes + 2) + 1);
  UInt8* entry = bytes + kTableHead + kTableEntry * count;
  std::memset(entry, 0, kTableEntry);
  Str255 cut;
  std::memcpy(cut, name, size_t(name[0]) + 1);
  if (cut[0] > kEntryNameLength) TruncatePString(cut, kEntryNameLength);
  std::memcpy(entry, cut, size_t(cut[0]) + 1);
  platform::WriteBE16(entry + 32, UInt16(id));
}

// The table grows first and the resource goes in after: a list that cannot
// be added leaves neither the entry nor the resource behind.
OSErr AddList(ResType type, Handle data, ConstStr255Param name, SInt16* id, SInt16* index) {
  Handle table = nullptr;
  SInt32 count = 0;
  if (const OSErr err = GrowTable(&table, &count)) return err;
  if (*id == 0 || *id == -1) {
    *id = UniquePseudoResID(type);
  } else if (Handle used = Get1PseudoResource(type, *id)) {
    // The lookup was only to see whether the id is taken; the resource found there keeps its id
    // and may be purged again.
    MakePseudoResourcePurgeable(used);
    *id = UniquePseudoResID(type);
  }
  // The entry is filled in only after the resource is in, so a failed add leaves the table's count
  // as it was.
  AddPseudoResource(data, type, *id);
  if (const OSErr err = PseudoResError()) return err;
  FillTableEntry(table, count, name, *id);
  if (index != nullptr) *index = SInt16(count + 1);
  if (const OSErr err = SaveStructureObject(table, false)) return err;
  UpdatePseudoResFile(CurPseudoResFile());
  return PseudoResError();
}

}  // namespace

ChoiceListHooks& ChoiceListNotices() {
  static ChoiceListHooks hooks;
  return hooks;
}

Handle GetChoiceListResource(Str255 name, SInt16* id, OSErr* error) {
  if (error != nullptr) *error = noErr;
  if (name[0] != 0) {
    const SInt16 found = language::FindChoiceListByName(name);
    if (found == -1) {
      *id = 0;
      return nullptr;
    }
    *id = found;
  } else {
    language::GetChoiceListNameAt(name, language::FindChoiceListIndexById(*id));
  }
  // A missing resource shows only as a null handle here, since *error stays 0; callers have to
  // test the handle.
  return Get1PseudoResource(kChoiceListResType, *id);
}

OSErr AddChoiceList(Handle data, ConstStr255Param name, SInt16* id, SInt16* index) {
  return AddList(kChoiceListResType, data, name, id, index);
}

OSErr AddOldChoiceList(Handle data, ConstStr255Param name, SInt16* id, SInt16* index) {
  return AddList(kOldChoiceListResType, data, name, id, index);
}

OSErr ReadChoiceListHeader(HandleBuffer* buffer, HListRecord* list, bool takeEditable) {
  UInt8 header[kChoiceListHeaderBytes];
  // A short header leaves the list's fields untouched, because they are set only after the 44
  // bytes are in.
  if (const OSErr err = GetBufferBytes(buffer, header, kChoiceListHeaderBytes)) return err;
  list->expandIconRef = PictureRef(platform::ReadBE32(header + kHeaderExpandIcon));
  list->minRowHeight = SInt16(platform::ReadBE16(header + kHeaderMinRowHeight));
  if (takeEditable) list->editable = header[kHeaderEditable];
  return noErr;
}

OSErr WriteChoiceListHeader(HandleBuffer* buffer, const HListRecord* list) {
  UInt8 header[kChoiceListHeaderBytes] = {};
  platform::WriteBE32(header + kHeaderExpandIcon, UInt32(list->expandIconRef));
  header[kHeaderUnused] = 255;
  header[kHeaderEditable] = list->editable;
  platform::WriteBE16(header + kHeaderMinRowHeight, UInt16(list->minRowHeight));
  return PutBufferBytes(buffer, header, kChoiceListHeaderBytes);
}

// Items are made through a list, so a scratch one is set up with a text limit of 255, the most a
// length byte can state. Both `lastItem` and `error` may be null.
HListItemHandle ReadChoiceListItems(HandleBuffer* buffer, HListItemHandle* lastItem, OSErr* error) {
  OSErr err = noErr;
  HListRecord scratch;
  InitHList(&scratch, 255);
  HListItemHandle first = ReadItemLevel(buffer, &scratch, 1, lastItem, &err);
  // The items are the caller's: the scratch list only made them.
  scratch.firstItem = nullptr;
  scratch.lastItem = nullptr;
  DisposeHList(&scratch);
  if (error != nullptr) *error = err;
  return first;
}

OSErr WriteChoiceListItems(HandleBuffer* buffer, HListItemHandle chain) {
  return WriteItemLevel(buffer, chain, 1);
}

OSErr LoadChoiceList(SInt16 id, HListRecord* list, bool takeEditable) {
  if (!IsHListValid(list)) return paramErr;
  ClearHListItems(list);
  Handle stored = Get1PseudoResource(kChoiceListResType, id);
  if (stored == nullptr || *stored == nullptr) {
    const OSErr err = PseudoResError();
    return err != noErr ? err : OSErr(resNotFound);
  }
  // Making items allocates memory, which could purge the resource while the buffer reads it; it
  // becomes purgeable again below, after a failed read too.
  MakePseudoResourceNonPurgeable(stored);
  // The buffer reads the resource in place and never owns it.
  HandleBuffer buffer;
  (void)AttachHandleBuffer(&buffer, 0, stored);
  OSErr err = ReadChoiceListHeader(&buffer, list, takeEditable);
  if (err == noErr) {
    list->triangleStyle = 1;
    HListItemHandle last = nullptr;
    list->firstItem = ReadChoiceListItems(&buffer, &last, &err);
    list->lastItem = GetLastHListItem(list);
    // The rows are brought up to date before rowCount and row 1 are asked for, since both depend
    // on the items just linked in.
    MarkHListDirty(list);
    (void)UpdateHListIfDirty(list);
    list->selectedRow = list->rowCount > 0 ? 1 : 0;
    if (HListItemHandle first = GetHListRowItem(list, 1)) (**first).marked = 1;
  }
  MakePseudoResourcePurgeable(stored);
  return err;
}

Handle NewChoiceListData(HListRecord* list, OSErr* error) {
  *error = IsHListValid(list) ? OSErr(noErr) : OSErr(paramErr);
  if (*error != noErr) return nullptr;
  HandleBuffer buffer;
  *error = InitHandleBuffer(&buffer, 0, 1);
  if (*error == noErr) *error = WriteChoiceListHeader(&buffer, list);
  if (*error == noErr) *error = WriteChoiceListItems(&buffer, list->firstItem);
  if (*error != noErr) {
    DisposeHandleBuffer(&buffer);
    return nullptr;
  }
  Handle data = TrimBufferHandle(&buffer);
  if (data == nullptr) *error = memFullErr;
  // The handle is the caller's now: the buffer gives it up.
  buffer.data = nullptr;
  return data;
}

OSErr SaveChoiceList(SInt16 id, HListRecord* list) {
  OSErr err = noErr;
  Handle data = NewChoiceListData(list, &err);
  if (data == nullptr) return err;
  Handle stored = Get1PseudoResource(kChoiceListResType, id);
  if (stored != nullptr && *stored != nullptr) {
    // The stored list takes the new bytes in place and gets its old ones
    // back when they cannot be stored, so a failed save changes nothing.
    Handle former = stored;
    // HandToHand replaces `former` with a copy, so `stored` can be resized and overwritten while
    // the old bytes are kept.
    if ((err = HandToHand(&former)) != noErr) {
      DisposeHandle(data);
      return err;
    }
    const Size length = GetHandleSize(data);
    SetHandleSize(stored, length);
    err = MemError();
    if (err == noErr) {
      std::memcpy(*stored, *data, size_t(length));
      err = SaveStructureObject(stored, true);
      if (err != noErr) {
        // The file keeps a copy of what a change hands it: the old bytes
        // go back there too, so a later write of the file stores them and
        // not the list that failed.
        SetHandleSize(stored, GetHandleSize(former));
        if (MemError() == noErr) {
          std::memcpy(*stored, *former, size_t(GetHandleSize(former)));
          ChangedPseudoResource(stored);
        }
      }
    }
    // The new bytes were copied into the stored handle, not handed over, so both handles are ours
    // to free after success and failure alike.
    DisposeHandle(former);
    DisposeHandle(data);
  } else {
    AddPseudoResource(data, kChoiceListResType, id);
    err = PseudoResError();
    if (err != noErr) {
      DisposeHandle(data);
      return err;
    }
    // The structure's now.
    stored = data;
    err = SaveStructureObject(stored, true);
    if (err != noErr) {
      // Taken out again, the handle is ours to free.
      RemovePseudoResource(stored);
      DisposeHandle(stored);
    }
  }
  if (err != noErr) return err;
  MakePseudoResourcePurgeable(stored);
  // Told only after the store succeeded, so a listener that loads the list gets the new items.
  if (ChoiceListNotices().listSaved != nullptr) ChoiceListNotices().listSaved(id);
  return noErr;
}

OSErr ConvertOldChoiceList(SInt16 id) {
  Handle old = Get1PseudoResource(kOldChoiceListResType, id);
  if (old == nullptr || *old == nullptr) {
    const OSErr err = PseudoResError();
    return err != noErr ? err : OSErr(resNotFound);
  }
  const Size size = GetHandleSize(old);
  if (size < kOldHead) return kHandleBufferReadPastEnd;
  // Only the slots the bytes hold are read, whatever the count says.
  const SInt32 stated = SInt16(platform::ReadBE16(*old));
  // A handle of 106 bytes holds (106 - 4) / 34 = 3 slots, so a stated count of 5 reads 3.
  const SInt32 count = std::clamp<SInt32>(stated, 0, SInt32((size - kOldHead) / kOldSlot));
  HListRecord list;
  InitHList(&list, kOldChoiceListTextLength);
  list.keepSublists = 1;
  list.dialogMode = 0;
  OSErr err = noErr;
  for (SInt32 i = 0; i < count && err == noErr; ++i) {
    // The handle is dereferenced anew on each pass because appending allocates, and an allocation
    // may move the block.
    const UInt8* slot = reinterpret_cast<const UInt8*>(*old) + kOldHead + kOldSlot * i;
    Str255 text;
    text[0] = std::min(slot[0], kOldSlotText);
    std::memcpy(text + 1, slot + 1, text[0]);
    HListItemHandle item = AppendHListItem(&list, text, SInt16(i + 1), 0, 0, nullptr, false, false,
                                           0, &list.firstItem, &list.lastItem);
    if (item == nullptr) {
      err = memFullErr;
      break;
    }
    (**item).reference = i + 1;
    (**item).enterable = 1;
  }
  // The new list is stored before the old one is removed, so a failure up to here leaves the old
  // list in place.
  if (err == noErr) err = SaveChoiceList(id, &list);
  DisposeHList(&list);
  if (err != noErr) return err;
  old = Get1PseudoResource(kOldChoiceListResType, id);
  if (old != nullptr) {
    RemovePseudoResource(old);
    // A handle that could not be taken out still belongs to the structure and must not be freed.
    if ((err = PseudoResError()) != noErr) return err;
    DisposeHandle(old);
  }
  UpdatePseudoResFile(CurPseudoResFile());
  return PseudoResError();
}

void InstallChoiceListLayer() {
  // From here on the structure's upgrade can reach ConvertOldChoiceList through this pointer.
  CurrentChoiceListUpgradeHooks().convertOldList = ConvertOldChoiceList;
}

}  // namespace forms
