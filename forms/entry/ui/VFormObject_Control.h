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
// The looks draw the controls (ControlLookDrawing.cpp) and track them
// (FormLookServices); without an appearance manager a control tracks the
// mouse itself and nothing draws it, while a default button under the theme
// look is a native push button of the window, drawn by the theme.
#pragma once

#include <set>
#include <vector>

#include "forms/entry/ui/TabControlLayout.h"
#include "forms/runtime/ui/VFormObject.h"
#include "platform/MacTypes.h"
#include "platform/ui/Controls.h"

class VFilteredTextEdit;

namespace forms {

class VFormWindow;
class VIObj;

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
  // In a list row other than the one open for entry: a field whose object
  // and descriptor let it be modified, a variable that is not display-only.
  bool CanHaveFocusInRow(SInt32 row) override;
  // The rules of AcceptsFocus without its tests of the window's state (the
  // row is not open, so entry, query mode and the value are not asked).
  bool AcceptsFocusInRow(SInt32 reason, SInt32 row) override;

  // What the object shows, as the language points at it: a field object its
  // record's field, a variable object its variable (scope 2 interprocess, 1
  // process, element -1).
  void GetDataSource(PointerRecord& out) override;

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
  // The record's display format; none for a text field.
  void GetFormat(Str255 out, bool forDisplay) override;
  // Stored when the record can grow to hold it; marks the object.
  void SetFormat(ConstStr255Param format) override;
  // 9 right, 11 centre, 8 left, else automatic; kept in the record of a
  // field and of a variable of display kind 0, 1, 6, 25 or 26.
  void SetAlignment(SInt16 code) override;
  SInt16 GetAlignment() override;
  void SetFont(SInt16 fontNumber) override;
  void SetFontSize(SInt16 fontSize) override;
  // Bits 0 bold, 1 italic, 2 underline (3 outline is only kept).
  void SetFontStyle(UInt8 fontStyle) override;
  // Both colours kept in the record when either changed (the looks draw
  // with them).
  void SetColors(SInt32 fore, SInt32 ignored, SInt32 back) override;
  // The choice list the object offers (-1 none).
  void SetEntryCode(SInt16 code) override;
  // Tab, Return and Enter, less Return and Enter where the object edits
  // several lines.
  void GetFormKeys(std::set<SInt16>& out) override;
  bool HasTextEditor() override;
  // Undo as the input context's undo state says; cut and copy with a
  // selection (a picture value: always); paste when the scrap holds what
  // the object takes ('TEXT' for text, 'PICT' for a picture); clear and
  // select all always.
  void GetEditMenuState(FormEditMenuState& out) override;
  VObject* GetTextEditor() override;
  void GotFocus(SInt32 how) override;
  // Event 14, then ValidateEntry; false keeps the edit and the focus.
  bool LostFocus(bool raise) override;
  // The window's activation reaches the object's TextEdit record, and its
  // text frame while it holds the focus.
  void SetFocusActive(bool active, bool force) override;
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
  // A field's or text variable's value that changed is shown again: the
  // edit text while the object has the focus, else the display text.
  bool RefreshContent(bool redraw) override;

  // Whether the object shows and edits its value as text now.
  bool IsTextObject();
  bool IsMultiLineText();
  bool IsModified();
  void SetModified(bool on);
  // The option word this object's text frame is made with.
  UInt32 ComputeTextFrameOptions();
  VFilteredTextEdit* GetTextFrame() const { return textFrame; }
  // The TextEdit record a form without a window edits in (null otherwise).
  Handle GetTextEditRecord() const { return textEdit; }
  // The extra record's default value, expanded, into the value.
  void ApplyDefaultValue();

  // ---- Text scroll bar (ControlTextScrollBar.cpp): a text field, or a
  // variable of display kind 0 or 1, whose extra record asks for a
  // vertical scroll bar has a native one just right of it while its page
  // shows (outside a list's detail band); the text follows the bar, the
  // wheel and the edits (TextScrolling.h).
  // A text with its frame or TextEdit record (DrawsTextFromFrame) draws
  // itself, from its scroll position, then its bar if it has one; else the
  // value drawer's drawing.
  void Draw(VPainter* painter, bool drawValueOnly) override;
  // ---- Look drawing (ControlLookDrawing.cpp): a control the looks draw
  // whole (buttons, boxes, boolean fields, indicators, tabs, bevels, grids,
  // splitters, pop-up menus, combo boxes; not a native default button) draws through the
  // appearance manager's handler, in the object's own look. False, drawing
  // nothing, for any other object or while there is no manager.
  bool DrawThroughLook();
  // A combo box's frame text drawn within the look's text box of the
  // description (the look leaves a run-time combo box's text to it).
  void DrawComboText(const VIObj& description);
  // ---- Frame drawing (ControlFrameDrawing.cpp): the frame of a field's or
  // variable's value by its border style, and the focus ring while it holds
  // the focus, drawn by its look over the object's rectangle; nothing
  // without a border style and the focus, for combo boxes, kind 28 buttons
  // and splitters, or while there is no manager.
  void DrawFrameThroughLook();
  // With a text scroll bar the wheel is the text's: the vertical wheel
  // scrolls it (a horizontal one does nothing). False without a bar.
  bool WheelScrollsText(const EventRecord& wheel);
  // A press in the bar is the bar's alone: tracked, and true. False for a
  // press elsewhere.
  bool ClickTextScrollBar(const VClic& click);
  // A new record's text shows from its top.
  void ResetTextScrollBar();
  bool AsksForTextScrollBar();
  // The object's scroll bar; none while its page does not show.
  ControlRef GetTextScrollBar() const;
  // Just right of the object, the theme's scroll bar width wide.
  Rect GetTextScrollBarRect() const;
  // The text frame, while there is one, shows the text from the record's
  // scroll position.
  void ShowTextFromScrollPosition();
  // The pixels the frame's text starts above its view; false without a
  // frame.
  bool GetFrameScrollPosition(SInt32* out);
  // The text the object shows (its frame's, else its value's) as 8-bit
  // text, for measuring; false when the value is no text.
  bool GetScrolledText(std::vector<UInt8>* out);
  // The lines of the frame's layout (0 for an empty text); -1 without a
  // frame.
  SInt32 GetFrameLineCount();
  // Draws the text into the current port from its scroll position.
  void DrawScrolledText();
  // The bar takes the range and the value of the text as it shows now;
  // the record's position follows the bar's value.
  void SyncTextScrollBarNow();

  // ---- The text frame on the window (ControlTextFrame.cpp), with or
  // without a text scroll bar.
  // Outside a list's detail band the frame (or the TextEdit record) shows
  // the text, and a window update draws it.
  bool DrawsTextFromFrame();
  // Enterable, not disabled, and taking the focus by a click now.
  bool IsEnterableNow();
  // The point (local to the window) lies in the frame's rectangle.
  bool FrameHitAreaContains(Point local);
  // A click in a text object goes to its TextEdit record or its frame: an
  // object not enterable now (and any kind-1 variable) only where the
  // frame lies; the bar follows where the text then shows. False when the
  // click was not the text's.
  bool ClickTextFrame(const VClic& click);

  // ---- Pop-up menus and drop-down lists over arrays (ControlChoices.cpp).
  // Display kind 26 is a pop-up menu (5) under looks 1, 4 and 5 and a
  // drop-down list (21) under the others.
  bool BehavesAsDropDown();
  // Kinds 5, 21 and 26: the list window for a drop-down list whose format
  // is not exactly "!", else the native menu; true when an item was chosen.
  bool ClickChoice();
  // Kinds 21 and 26 as a drop-down list: the arrows step the selection,
  // other characters select by type-ahead; a change raises event 4.
  bool HandleChoiceKey(const VKeySwitch& key);
  // A text with its scroll bar scrolls (WheelScrollsText). Kind 26 steps
  // its selection, a negative delta forwards, any other backwards, skipping
  // separators; a change runs the standard action rule with event 4.
  void MouseWheel(const EventRecord& wheel) override;
  // Display kind 16: the tabs' layout (TabControlLayout.h), made when the
  // page is shown and again when the value or the size changes.
  const TabControlLayout& GetTabLayout() const { return tabLayout; }

  // ---- Choice list on entry (ChoiceListOnEntry.cpp): an entered field
  // offers its own list (the object's, else its descriptor's), a variable
  // of display kind 0 the object's; nothing while the Option key is down.
  void OpenChoiceListOnEntry();

 protected:
  // -- fields, after those of VFormObject --
  Handle textEdit = nullptr;
  VFilteredTextEdit* textFrame = nullptr;
  VFilteredTextEdit* rowTextFrame = nullptr;
  UInt8 loadPending = 0;

  // The text the frame shows (the display text) or edits (the value's
  // text).
  virtual bool GetFrameText(VString& out, bool editing);

 private:
  // The combo box edits through the same frame and its life cycle.
  friend class VFormObject_ComboBox;
  TabControlLayout tabLayout;
  void LayOutTabs();
  // A tab control or button grid going to pages shows the form's current
  // page: an array variable selects that element (at most its count).
  void TakeCurrentPageAsValue();
  void MakeNativeDefaultButton();
  void DisposeNativeControl();
  // -- text scroll bar --
  void MakeTextScrollBar();
  // After a move or a resize: the frame and its bar follow the object.
  void FollowObjectWithTextFrame();
  // A frame without scroll bars whose height changed switches between one
  // line and several.
  void SwitchFrameLines(SInt32 height);
  // Clears the frame engine's room for a bar it would draw itself: the
  // object's native bar stands beside the text.
  void WidenFrameTextToView();
  // The focus rules of the object's kind for a reason (Tab or another).
  bool TakesFocusBy(SInt32 reason);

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
  // The window the frame was made in: a frame outlives only that window.
  VFormWindow* textFrameOwner = nullptr;
};

// The factory's maker of the control class (installed from app/).
VFormObject* MakeControlObject(VFormContext* context, Handle record, SInt32 page);

}  // namespace forms
