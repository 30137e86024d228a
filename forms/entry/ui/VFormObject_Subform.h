// VFormObject_Subform: the run-time object of a subform record (kind 11).
// It owns the subform's list context (a sousrec, made on its first Attach)
// and adds what the list lacks by itself: its own scroll bars, the frame of
// its look, its place in the window's focus order, the edit commands and
// the passing of clicks, keys and idle time to the list. Without a list
// context (no source, no form, a subform in the repeated band of a list
// form) it draws nothing, hit-tests outside, refuses the focus and ignores
// keys, clicks and edit commands.
#pragma once

#include "forms/runtime/ui/VFormObject.h"
#include "platform/MacTypes.h"

namespace forms {

class VFormListContext;
class VFormContext;

class VFormObject_Subform : public VFormObject {
 public:
  // subformFlags bits.
  enum : UInt8 {
    kDeleteRows = 0x01,
    kVerticalBar = 0x02,
    kHorizontalBar = 0x04,
    kTakesFocus = 0x08,
    kEnterInPlace = 0x10,
  };

  VFormObject_Subform(VFormContext* context, Handle objectRecord, SInt32 page);
  ~VFormObject_Subform() override;

  SInt16 GetMinWidth() override;
  SInt16 GetMinHeight() override;
  SInt16 GetVScrollBarWidth() override;
  SInt16 GetHScrollBarHeight() override;
  Rect GetOuterBounds(bool withFocusFrame) override;
  void SetEnterable(bool enterable) override;
  void SetScrollBars(bool horizontal, bool vertical) override;
  void GoToRow(SInt32 row) override;
  void RequestScroll(SInt32 line, bool flag) override;
  void GetEditMenuState(FormEditMenuState& out) override;
  void MouseDown(const VClic& click) override;
  void GetDataSource(PointerRecord& out) override;
  void Clear() override;
  void SelectAll() override;
  void Draw(VPainter* painter, bool drawValueOnly) override;
  void SetFocusActive(bool active, bool flag) override;
  bool ValidateEntry(bool flag) override;
  void Idle() override;
  void Click(const VClic& click) override;
  void MouseWheel(const EventRecord& wheel) override;
  bool HandleKey(const VKeySwitch& key) override;
  void GotFocus(SInt32 reason) override;
  bool LostFocus(bool raise) override;
  void ResetForRecord(bool loadDefaults) override;
  void Attach(SInt32 previousPage) override;
  void Detach(SInt32 nextPage) override;
  void HiddenChanged(bool hidden, const language::commands::VFormObjectRef* via) override;
  void MoveResize(const Rect& oldRect, const Rect& newRect) override;
  bool HitTest(Point point, SInt32 row) override;
  bool CanHaveFocus() override;
  bool AcceptsFocus(SInt32 reason) override;
  bool RefreshContent(bool taken) override;

  // The subform's list; null until the first Attach made one.
  VFormListContext* GetListContext() const { return listContext; }
  UInt8 SubformFlags() const;

  // -- fields, in declaration order --
  VFormListContext* listContext = nullptr;
  Rect savedArea = {0, 0, 0, 0};

 private:
  bool HasFlag(UInt8 flag) const;
  void SetFlag(UInt8 flag, bool on);
  // A new scroller for the list, its bars brought up to date.
  void MakeScroller(bool vertical, bool horizontal, bool visible);

  bool losingFocus = false;
  bool enteringRow = false;
};

// The maker app/ registers in the object factory for subform records.
VFormObject* MakeSubformObject(VFormContext* context, Handle record, SInt32 page);

}  // namespace forms
