// The cell editors of a list box: views the grid view lays over the cell
// being edited. VGridInputControl is what the grid view sees of any
// editor (give it the element's value, read the edited value back, ask
// whether the user changed it, the edit commands); VGridInputTextBox hosts
// a VGridTextEditor in which the user types, and draws the cell's
// background and grid lines around it; VGridInputTextBoxWithDropDown adds
// the column's choices, stepped through with the arrow keys or chosen from
// its list.
//
// The editor keeps the value the edit started from, so that a commit can
// write only a changed value. VGridColumn::NewCellEditor makes them.
#pragma once

#include <memory>

#include "forms/listbox/ui/VGridFormat.h"
#include "framework/core/VUniString.h"
#include "framework/ui/views/VView.h"

class VArrayString;
class VCommand;
class VGridDropDown;
class VGridTextEditor;
class VGridView;
class VValue;

class VGridInputControl : public VView {
 public:
  // A child view of the grid view (which places it into the edited cell).
  explicit VGridInputControl(VGridView* gridView);
  ~VGridInputControl() override;
  VGridInputControl(const VGridInputControl&) = delete;
  VGridInputControl& operator=(const VGridInputControl&) = delete;

  // -- the editor's slots --
  // Shows the value for editing (format: the column's, for dates and
  // times; null: the default cell format) and keeps a copy of it as the
  // original value.
  virtual void SetValue(const VValue* value, const VGridFormat* format) = 0;
  // A new value of the edited text (the caller owns it), or null when the
  // text is not acceptable.
  virtual VValue* GetValue() = 0;
  virtual bool IsModified() = 0;
  virtual void SetModified(bool modified) = 0;
  virtual void SelectAll() = 0;
  virtual void CutText() = 0;
  virtual void CopyText() = 0;
  virtual void PasteText() = 0;
  virtual void ClearText() = 0;
  // Drawing held off while the grid view fills the editor; nothing here.
  virtual void SuspendDrawing();
  virtual void ResumeDrawing();
  // The part of the view the text lays in: the view's bounds.
  virtual void GetContentRect(VRect& out) const;
  // The text area of a text editor; none here.
  virtual VGridTextEditor* GetTextEditor() const { return nullptr; }

  const VValue* GetOriginalValue() const { return fOriginalValue.get(); }
  VGridView* GetGridView() const { return fGridView; }
  void SetDrawLines(bool horizontal, bool vertical) {
    fDrawHorizontalLine = horizontal;
    fDrawVerticalLine = vertical;
  }
  bool GetDrawHorizontalLine() const { return fDrawHorizontalLine; }
  bool GetDrawVerticalLine() const { return fDrawVerticalLine; }

 protected:
  void KeepOriginalValue(const VValue* value);

 private:
  bool fDrawHorizontalLine = false;
  bool fDrawVerticalLine = false;
  std::unique_ptr<VValue> fOriginalValue;
  VGridView* fGridView = nullptr;
};

class VGridInputTextBox : public VGridInputControl {
 public:
  // With the grid view in a window, the text area is made in that window
  // at the view's window position, editing values of language type
  // valueKind, with the option word kGridEditorScriptOptions when the
  // owner's dialect has both script flags (right to left), else
  // kGridEditorOptions; without a window there is no text area and the
  // editor answers no value.
  VGridInputTextBox(VGridView* gridView, SInt32 valueKind);
  ~VGridInputTextBox() override;

  // -- VFrame's slots --
  void MoveTo(SInt32 h, SInt32 v, bool redraw) override;
  void ResizeTo(SInt32 width, SInt32 height, bool redraw) override;
  void UpdateWindowPosition(bool parentScrolls) override;
  void Draw(VPainter* painter) override;
  void SetVisible(bool visible) override;
  void MouseWheel(VClic* wheel) override;
  SInt32 HandleKey(const VKeySwitch& key) override;
  void ResignTarget(VFrame* newTarget) override;
  void BecomeTarget() override;
  void Idle(bool eventPending) override;
  bool DispatchClick(VClic* clic) override;
  // The text area (a child of the window, not of this view) goes with the
  // editor.
  void BeginDestroy() override;

  // -- the editor's slots --
  void SetValue(const VValue* value, const VGridFormat* format) override;
  VValue* GetValue() override;
  // The text area's change flag (set by every user edit) is consumed into
  // the editor's own modified flag, which stays set until SetModified
  // clears it: an edit is not forgotten when another reader clears the
  // area's flag after this one saw it.
  bool IsModified() override;
  // The modified flag, the area's change flag cleared with it.
  void SetModified(bool modified) override;
  void SelectAll() override;
  void CutText() override;
  void CopyText() override;
  void PasteText() override;
  void ClearText() override;
  void SuspendDrawing() override;
  void ResumeDrawing() override;
  VGridTextEditor* GetTextEditor() const override { return fTextEditor; }

  // The column's entry filter: the text area's filter and the display
  // format a number is shown with for editing.
  void SetEntryFilterText(const VString& filter);
  void GetEntryFilterText(VString& out) const { out.FromString(fEntryFilterText); }
  // 0 top, 1 centre, 2 bottom (the default).
  void SetVerticalAlignment(SInt32 alignment) { fVerticalAlignment = alignment; }
  SInt32 GetVerticalAlignment() const { return fVerticalAlignment; }
  void SetBackColor(SInt32 color) { fBackColor = color; }
  SInt32 GetBackColor() const { return fBackColor; }
  bool IsDrawingSuspended() const { return fDrawingSuspended; }

  // Lays the text area out in the cell: the bounds inset by 2 and cut to
  // the content rectangle, then as tall as its text (or a line of letters
  // and digits when it is empty) and placed by the vertical alignment.
  void LayoutTextArea(bool redraw);

 protected:
  // Puts the text in the area and selects it whole (unless the filter
  // reported a mask).
  void ShowEditingText(const VString& text);

 private:
  void DeleteTextArea();

  VGridTextEditor* fTextEditor = nullptr;
  // Drawing suspended, and the area's no-draw option before (what a
  // VNoDrawFrameTextEdit keeps, held here so that an area its window
  // deleted first is never touched).
  bool fDrawingSuspended = false;
  bool fSavedNoDraw = false;
  bool fModified = false;
  SInt32 fVerticalAlignment = 2;
  SInt32 fBackColor = 0xFFFFFF;
  VStr<255> fEntryFilterText;
};

class VGridInputTextBoxWithDropDown : public VGridInputTextBox {
 public:
  // The choices are copied (null: none); the format is the column's.
  VGridInputTextBoxWithDropDown(VGridView* gridView, const VArrayString* choices,
                                const VGridFormat& format, SInt32 valueKind);
  ~VGridInputTextBoxWithDropDown() override;

  // The text box's drawing, then the arrow at the right.
  void Draw(VPainter* painter) override;
  // Up arrow (30) and Down arrow (31) step through the choices; other keys
  // go to the text area.
  SInt32 HandleKey(const VKeySwitch& key) override;
  // 20000, a choice made in the arrow's list: the command's value (its
  // text) goes into the text area, marked as an edit.
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override;
  // The arrow's command for 20000, none for any other number.
  VCommand* FindCommand(SInt32 number) override;
  // A click in the arrow's box (the click's point in this view's
  // coordinates) gives the edited text's value to the command, selects the
  // text and opens the list (the text area keeps the target); a click
  // elsewhere goes to the text area.
  bool DispatchClick(VClic* clic) override;

  // The list's current item becomes the value's position among the
  // choices (0 when it is not one), then the text box's showing.
  void SetValue(const VValue* value, const VGridFormat* format) override;
  // The bounds less the arrow's width on the right.
  void GetContentRect(VRect& out) const override;

  // The choice made current (1 .. count; 0 none) and its text shown as if
  // the user chose it.
  void ChooseItem(SInt32 item);
  SInt32 GetCurrentItem() const { return fCurrentItem; }
  SInt32 CountChoices() const;
  // The arrow's box in the view's coordinates (7 x 7, right, bottom).
  void GetArrowRect(VRect& out) const;
  // The arrow, bound to the editor's command 20000, which holds the
  // choices as its target.
  VGridDropDown* GetArrow() const { return fArrow; }
  VCommand* GetCommand() const { return fCommand.get(); }

 private:
  VArrayString* Choices() const;

  VGridFormat fFormat;
  std::unique_ptr<VCommand> fCommand;
  VGridDropDown* fArrow = nullptr;
  SInt32 fCurrentItem = 0;
};
