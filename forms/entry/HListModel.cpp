#include "forms/entry/HListModel.h"

namespace forms {

HListRecord* NewHList(SInt16) { return nullptr; }
void FreeHList(HListRecord*) {}
HListRecord* LiveHListSublist(HListItemHandle) { return nullptr; }
PictureRefKind GetPictureRefKind(PictureRef) { return PictureRefKind::kNone; }
void InitHList(HListRecord*, SInt16) {}
void DisposeHList(HListRecord*) {}
void ClearHListItems(HListRecord*) {}
bool IsHListValid(const void*) { return false; }
HListRecord* HListForReference(SInt32) { return nullptr; }
SInt32 HListReference(const HListRecord*) { return 0; }
HListRecord* FirstLiveHList() { return nullptr; }
HListItemHandle NewHListItem(HListRecord*, ConstStr255Param, SInt16, SInt16, SInt32, HListDrawProc,
                             bool, bool, UInt8) {
  return nullptr;
}
HListItemHandle AppendHListItem(HListRecord*, ConstStr255Param, SInt16, SInt16, SInt32,
                                HListDrawProc, bool, bool, UInt8, HListItemHandle*,
                                HListItemHandle*) {
  return nullptr;
}
bool InsertHListItemBefore(HListRecord*, HListItemHandle, HListItemHandle) { return false; }
void DeleteHListItem(HListRecord*, HListItemHandle, bool) {}
OSErr SetHListItemText(HListRecord*, HListItemHandle, ConstStr255Param) { return noErr; }
void GetHListItemText(HListItemHandle, Str255 text) { text[0] = 0; }
void CutHListItemText(const HListRecord*, ConstStr255Param, Str255 cut) { cut[0] = 0; }
bool AttachHListSublist(HListRecord*, HListItemHandle, HListRecord*, bool) { return false; }
void DetachHListSublist(HListRecord*, HListItemHandle) {}
HListItemHandle FindHListItem(HListRecord*, SInt32, bool) { return nullptr; }
HListItemHandle FindHListItemByKey(HListRecord*, SInt32, SInt16) { return nullptr; }
HListItemHandle FindHListPreviousSibling(HListItemHandle, HListItemHandle, HListItemHandle*,
                                         bool*) {
  return nullptr;
}
HListItemHandle GetHListItemChildren(HListItemHandle) { return nullptr; }
HListItemHandle GetLastHListItem(HListRecord*) { return nullptr; }
HListItemHandle GetHListRowItem(HListRecord*, SInt32) { return nullptr; }
SInt32 GetHListItemRow(HListRecord*, HListItemHandle) { return 0; }
HListItemHandle GetHListSelectedItem(HListRecord*) { return nullptr; }
bool GetHListItemExpanded(HListItemHandle, HListRecord*) { return false; }
void SetHListItemExpanded(HListItemHandle, HListRecord*, bool) {}
SInt16 GetHListItemDepth(HListItemHandle, HListRecord*) { return 0; }
SInt32 GetHListItemColor(HListItemHandle, HListRecord*) { return -1; }
void SetHListItemColor(HListItemHandle, HListRecord*, SInt32) {}
SInt32 CountHListItems(HListRecord*) { return 0; }
OSErr CopyHListItems(HListRecord*, HListRecord*) { return noErr; }
void DisposeHListItems(HListRecord*, HListItemHandle) {}
void DisposeHListItemsShallow(HListRecord*, HListItemHandle) {}
bool AttachHListToObject(HListRecord*, Handle) { return false; }
void DetachHListFromObject(HListRecord*, Handle) {}
void MarkHListDirty(HListRecord*) {}
bool UpdateHListIfDirty(HListRecord*) { return false; }

}  // namespace forms
