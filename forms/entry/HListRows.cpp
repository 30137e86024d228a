#include "forms/entry/HListRows.h"

namespace forms {

OSErr UpdateHListRows(HListRecord*) { return noErr; }
SInt32 AppendHListRows(HListItemHandle, HListItemHandle, SInt16, HListRowBuild*) { return 0; }
void CollapseHListSubtree(HListItemHandle, HListItemHandle, HListRecord*) {}
void PrepareHListForPopup(HListRecord*) {}
void FillHListViewAfterLayout(HListRecord*, Handle) {}
HListRowMetrics PadHListRowMetrics(SInt16, SInt16, SInt16, SInt16) { return {}; }
SInt16 HListEffectiveRowHeight(HListRecord*) { return 0; }
void ScrollHListUpOneRow(HListRecord*) {}
void ScrollHListDownOneRow(HListRecord*) {}
void ScrollHListRows(HListRecord*, SInt32) {}
void ScrollHListToSelection(HListRecord*, bool) {}
HListRecord* CurrentHList() { return nullptr; }
void SetCurrentHList(HListRecord*) {}
SInt16 PreviousHListThumbValue() { return 0; }
void SetPreviousHListThumbValue(SInt16) {}
HListViewHooks& HListView() {
  static HListViewHooks hooks;
  return hooks;
}

}  // namespace forms
