// VFormObject_Plugin: the variable object of display kind 10 or 11, a
// plug-in (external) area. Its drawing and behaviour belong to an area
// routine; the object turns what happens to it (loading, drawing, clicks,
// keys, the wheel, focus changes, edit commands, page and record changes,
// printing, closing) into numbered area events, sent through
// CallExternalArea (the area current for the call) or, for updates, the
// gate SendExternalAreaEvent directly, and reads the area's answers back
// from ExternalAreaEvent.
//
// An area not initialised gets no events from drawing, mouse moves, moves,
// the record checks or closing, and refuses the focus. The area answers
// only through the event's message and modifiers: 103 refuses a focus
// change, 301 asks the form to raise the pending object event.
//
// Record stamp: the serial number of the record buffer the form's table
// context holds as current (0 without one); a new stamp means another
// record became current, which the area hears of through event 69, else
// through `when` 2 on its next update.
#pragma once

#include "forms/runtime/ui/ExternalAreaGate.h"
#include "forms/runtime/ui/VFormObject.h"
#include "platform/MacTypes.h"

namespace forms {

// Area event codes the object sends.
enum : UInt16 {
  kAreaIdle = 0,
  kAreaUpdate = 6,
  kAreaInit = 16,
  kAreaDeinit = 17,
  kAreaMouseMoved = 18,
  kAreaInitQuery = 20,
  kAreaActivate = 21,
  kAreaDeactivate = 22,
  kAreaMoveResize = 25,
  kAreaPrintHeight = 28,
  kAreaPrint = 29,
  kAreaUndo = 30,
  kAreaCut = 31,
  kAreaCopy = 32,
  kAreaPaste = 33,
  kAreaClear = 34,
  kAreaSelectAll = 35,
  kAreaRedo = 36,
  kAreaGotFocus = 40,
  kAreaLostFocus = 41,
  kAreaEditMenu = 43,
  kAreaRecordChanged = 69,
  kAreaClosing = 70,
  kAreaPage = 71,
  kAreaRedrawQuery = 72,
};
// Answers an area gives.
enum : UInt32 {
  kAreaAnswerRaise = 301,
  kAreaAnswerRefuseFocus = 103,
  kAreaAnswerUpdateAgain = 112,
  kAreaAnswerTakesFocus = 101,
  kAreaDeinitMessage = 130,
};

class VFormObject_Plugin : public VFormObject, public IExternalAreaObject {
 public:
  VFormObject_Plugin(VFormContext* context, Handle objectRecord, SInt32 page);
  ~VFormObject_Plugin() override;

  void GetEditMenuState(FormEditMenuState& out) override;
  void GetDataSource(PointerRecord& out) override;
  void Undo() override;
  void Redo() override;
  void Cut() override;
  void Copy() override;
  void Paste() override;
  void Clear() override;
  void SelectAll() override;
  void Draw(VPainter* painter, bool drawValueOnly) override;
  void SetFocusActive(bool active, bool force) override;
  bool ValidateEntry(bool leaving) override;
  void Idle() override;
  void Click(const VClic& click) override;
  void MouseWheel(const EventRecord& wheel) override;
  void MouseMoved(Point point) override;
  bool HandleKey(const VKeySwitch& key) override;
  void GotFocus(SInt32 how) override;
  void Attach(SInt32 page) override;
  void Detach(SInt32 page) override;
  void HiddenChanged(bool hidden, const language::commands::VFormObjectRef* via) override;
  void MoveResize(const Rect& oldRect, const Rect& newRect) override;
  bool CanHaveFocus() override;
  bool AcceptsFocus(SInt32 how) override;
  void AdjustCursor(Point point) override;
  bool RefreshContent(bool redraw) override;
  void UpdateOffPage() override;

  // IExternalAreaObject.
  void InitArea(SInt32 how) override;
  void DeinitArea(SInt32 how) override;
  void NotifyClosing(bool cancelled) override;

  bool IsInitialised() const { return initialised != 0; }
  bool IsRecordChangePending() const { return recordChangePending != 0; }
  SInt32 GetCallDepth() const { return callDepth; }

  // The serial number of the form's current record, 0 for none.
  UInt16 CurrentRecordStamp() const;

 private:
  // Sends ExternalAreaEvent with `what` through CallExternalArea.
  void Send(UInt16 what);
  // ExternalAreaEvent cleared, then `what` with its data.
  void SendEvent(UInt16 what, UInt32 message, UInt32 when, Point where, UInt16 modifiers);
  // Sends the event record with the stamp tracking of clicks and keys.
  void SendTracked(const EventRecord& event);
  // Answer 301: the pending object event raised for the object (key: through
  // the form's own event as well); the pending byte back to 19.
  SInt32 RaisePendingEvent(bool key);
  // The record change check and the redraw query; true when either asks
  // for a redraw.
  bool CheckRecordAndRedraw();
  // The update event(s) of Draw.
  void SendUpdate();
  // Whether the form is on a page that shows this object.
  bool OnCurrentPage() const;

  UInt8 initialised = 0;
  UInt8 recordChangePending = 0;
  SInt32 callDepth = 0;
};

// Set by the print-one-form command while it prints a form: areas are
// asked their height (28) and print into it (29) instead of updating.
bool& PrintingOneForm();

// The factory's maker for display kinds 10 and 11 (installed from app/).
VFormObject* MakePluginAreaObject(VFormContext* context, Handle record, SInt32 page);

}  // namespace forms
