// VFormObject_List: the variable object of display kind 23, which shows the
// hierarchical list its longint variable names. The list belongs to the
// language; the object lays it out in its rectangle, lends it its window,
// the mouse, the keys and the focus, and turns what the list reports
// (expanded, collapsed, selection changed, acted) into form events.
//
// A variable that names no live list makes every operation a no-op and the
// object draws only its frame; a list another object owns stays with it.
#pragma once

#include <set>

#include "forms/entry/HListModel.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "platform/MacTypes.h"

namespace forms {

class VFormObject_List : public VFormObject_Control {
 public:
  VFormObject_List(VFormContext* context, Handle objectRecord, SInt32 page);
  ~VFormObject_List() override;

  void GoToRow(SInt32 row) override;
  void GetFormKeys(std::set<SInt16>& out) override;
  void ShowHelpTip(Point point, SInt32 row) override;
  void SelectAll() override;
  void Draw(VPainter* painter, bool drawValueOnly) override;
  void SetFocusActive(bool active, bool flag) override;
  void Idle() override;
  void Click(const VClic& click) override;
  void MouseWheel(const EventRecord& wheel) override;
  bool HandleKey(const VKeySwitch& key) override;
  void GotFocus(SInt32 how) override;
  bool LostFocus(bool raise) override;
  void ResetForRecord(bool loadDefaults) override;
  void Attach(SInt32 previousPage) override;
  void Detach(SInt32 nextPage) override;
  void MoveResize(const Rect& oldRect, const Rect& newRect) override;
  bool RefreshContent(bool redraw) override;
  virtual void DrawFrame();

  // The live list the variable names, or null.
  HListRecord* GetList();

 private:
  // Area, fonts, colours, entry flags, style and filter from the object;
  // then laid out with `bar` (or a new one) in the object's window.
  void InstallList(HListRecord* list, ControlRef bar, bool withFilter);
  // The list's reports as events on the object, in their order.
  void RaiseListReports(HListRecord* list);
  WindowRef OwnerWindow() const;
  bool OwnerActive() const;
};

// The factory's maker for display kind 23 (installed from app/).
VFormObject* MakeListObject(VFormContext* context, Handle record, SInt32 page);

// The live list a list object's variable names, or null (also for any
// other object).
HListRecord* GetFormObjectHList(VFormObject* object);

}  // namespace forms
