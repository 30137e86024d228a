// VFormObject_Control: the run-time object of every field object and of the
// variable objects whose display kind no more specific class claims. It
// shows a field of the current record or a language variable and presents
// it as entered text or as one of the controls of the display kinds:
// buttons, default buttons, radio buttons, check boxes, invisible and
// highlight buttons, indicators, tab controls, button grids, splitters.
//
// Clicks and keyboard presses follow one rule: the control's tracking
// (FormControlTracking.h) answers whether the control was activated, and
// only then does RunStandardAction order the object's standard action and
// its click event. The standard actions and the click's checks are the
// data-entry context's (VFormContext::RunButtonAction and RunButtonClick).
//
// Drawing and tracking go through the looks (FormLookServices); until the
// looks' library is there a control tracks the mouse itself and the looks
// draw nothing, while a default button under the theme look is a native
// push button of the window, drawn by the theme.
#pragma once

#include <set>

#include "forms/runtime/ui/VFormObject.h"
#include "platform/MacTypes.h"
#include "platform/ui/Controls.h"

class VFilteredTextEdit;

namespace forms {

class VFormWindow;

// The look number of the theme (native controls).
inline constexpr SInt32 kThemeLookNumber = 5;

class VFormObject_Control : public VFormObject {
 public:
  VFormObject_Control(VFormContext* context, Handle objectRecord, SInt32 page);
  ~VFormObject_Control() override;

  SInt16 GetMinWidth() override;
  SInt16 GetMinHeight() override;
  bool IsButtonLike() override;
  bool IsInSameGroup(VFormObject* other) override;
  void PressByKeyboard(const VKeySwitch& key) override;
  void Click(const VClic& click) override;
  bool HandleKey(const VKeySwitch& key) override;
  void ResetForRecord(bool loadDefaults) override;
  void Attach(SInt32 previousPage) override;
  void Detach(SInt32 nextPage) override;
  void HiddenChanged(bool hidden, const language::commands::VFormObjectRef* via) override;
  void MoveResize(const Rect& oldRect, const Rect& newRect) override;
  bool HitTest(Point point, SInt32 row) override;
  bool CanHaveFocus() override;
  bool AcceptsFocus(SInt32 reason) override;

  // The standard action rule after a click or a press: with action A of
  // the object and event E (4 click, 13 double click): A 0 raises E; A in
  // 8-14, 28-30 or 33 raises E, then runs A; any other A runs A first and
  // raises E only when A was done.
  void RunStandardAction(SInt32 event);
  // A number-valued kind's variable: with reset, 0 (assigned by name);
  // without, a value that is no number (nor a boolean on a kind that keeps
  // one) becomes 0.
  void NormalizeControlValue(bool reset);

  // Whether the object shows its value as text: not a picture, a boolean,
  // nor a value of types 3 or 7.
  bool NeedsTextFrame();

  // The object's standard action, 0 for a kind that has none or a code
  // above 34.
  SInt32 GetStandardAction() const;
  // The look the object is drawn in: its record's, else the form's.
  SInt32 GetLookNumber() const;
  // The native control of a default button under the theme look; none
  // otherwise.
  ControlRef GetNativeControl() const;
  bool IsLoadPending() const { return loadPending != 0; }

  // ---- Text entry (ControlTextEntry.cpp): the text frame a field or a
  // variable of display kind 0 or 1 shows its value in and is edited in.
  void GetText(VString& out) override;
  void SetText(const VString& text) override;
  bool IsEnterable() override;
  // Also turns a variable of display kind 1 into 0 when made enterable,
  // and 0 into 1 when not.
  void SetEnterable(bool enterable) override;
  void SetEntryFilter(ConstStr255Param filter) override;
  // Tab, Return and Enter, less Return and Enter where the object edits
  // several lines.
  void GetFormKeys(std::set<SInt16>& out) override;
  bool HasTextEditor() override;
  VObject* GetTextEditor() override;
  void GotFocus(SInt32 how) override;
  // Event 14, then ValidateEntry; false keeps the edit and the focus.
  bool LostFocus(bool raise) override;
  // The entered text converted and checked into the value, event 20; a
  // refusal puts the text back (but through a mask) and keeps it modified.
  bool ValidateEntry(bool accepting) override;
  void Undo() override;
  void Cut() override;
  void Copy() override;
  void Paste() override;
  void Clear() override;
  void SelectAll() override;
  void SetSelection(SInt32 start, SInt32 end) override;

  // Whether the object shows and edits its value as text now.
  bool IsTextObject();
  bool IsMultiLineText();
  bool IsModified();
  void SetModified(bool on);
  // The option word this object's text frame is made with.
  UInt32 ComputeTextFrameOptions();
  VFilteredTextEdit* GetTextFrame() const { return textFrame; }
  // The extra record's default value, expanded, into the value.
  void ApplyDefaultValue();

 protected:
  // -- fields, after those of VFormObject --
  Handle textEdit = nullptr;
  VFilteredTextEdit* textFrame = nullptr;
  VFilteredTextEdit* rowTextFrame = nullptr;
  UInt8 loadPending = 0;

 private:
  // A tab control or button grid going to pages shows the form's current
  // page: an array variable selects that element (at most its count).
  void TakeCurrentPageAsValue();
  void MakeNativeDefaultButton();
  void DisposeNativeControl();

  // -- text entry --
  Handle ExtraRecord() const;
  SInt16 LineHeight() const;
  void MakeTextFrame();
  // The TextEdit record of an edit in an object without a frame (needs a
  // port).
  void MakeTextEditRecord();
  void DeleteTextFrame();
  void ShowDisplayText();
  void SetEditText(bool selectAll);
  bool HandleTextKey(const VKeySwitch& key);
  bool HandlePictureKey(const VKeySwitch& key);
  void RaiseAfterEdit();
  Handle TextEditTextCopy() const;
  // The window the frame was made in: a frame outlives only that window.
  VFormWindow* textFrameOwner = nullptr;
};

// The factory's maker of the control class (installed from app/).
VFormObject* MakeControlObject(VFormContext* context, Handle record, SInt32 page);

}  // namespace forms
