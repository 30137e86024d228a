/*
 * Implements the editors that open over a grid cell, and the column's decision whether a cell gets
 * one. NewCellEditor checks the cell and configures an editor, SetValue formats the element into
 * it, and GetValue converts the edited text back. The typing itself happens in a separate text
 * area that is a child of the window, not of the editor view, so position, visibility, keys and
 * target are passed on by hand. The drop-down variant adds an arrow and a command holding the
 * choices; arrow keys and list picks both end in ShowEditingText followed by SetModified(true).
 */
#include <algorithm>
#include <memory>

#include "forms/listbox/VGridData.h"
#include "forms/listbox/ui/VGridColumn.h"
#include "forms/listbox/ui/VGridControls.h"
#include "forms/listbox/ui/VGridFont.h"
#include "forms/listbox/ui/VGridInputControl.h"
#include "forms/listbox/ui/VGridTextEditor.h"
#include "forms/listbox/ui/VGridView.h"
#include "framework/core/VObjectArrays.h"
#include "framework/core/VValue.h"
#include "framework/system/DrawingUtilities.h"
#include "framework/ui/controls/text/VFrameTextEdit.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VScrolledView.h"
#include "framework/ui/views/VWindow.h"
#include "language/core/LangValue.h"

namespace {

// What an empty editor is measured with: a line of letters and digits.
constexpr const char* kMeasureLine =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// The constructor, FindCommand and HandleMessage all use this number. The arrow finds its command
// by it, and a pick from the list comes back as a message with the same number.
constexpr SInt32 kDropDownCommand = 20000;
constexpr UInt8 kUpArrow = 30;
constexpr UInt8 kDownArrow = 31;

}  // namespace

// ---- VGridInputControl

VGridInputControl::VGridInputControl(VGridView* gridView) : VView(gridView), fGridView(gridView) {}

VGridInputControl::~VGridInputControl() = default;

void VGridInputControl::SuspendDrawing() {}
void VGridInputControl::ResumeDrawing() {}

// The part of the editor open to text. LayoutTextArea cuts the text area to it, and the drop-down
// variant overrides it to leave out the arrow.
void VGridInputControl::GetContentRect(VRect& out) const {
  out = VRect(0, 0, GetWidth(), GetHeight());
}

// Keeps a clone, so the caller may delete its value afterwards. Null leaves no original.
void VGridInputControl::KeepOriginalValue(const VValue* value) {
  fOriginalValue.reset(value ? value->Clone() : nullptr);
}

// ---- VGridInputTextBox

VGridInputTextBox::VGridInputTextBox(VGridView* gridView, SInt32 valueKind)
    : VGridInputControl(gridView) {
  // Without a window no text area is made, which is why the methods below test fTextEditor before
  // using it.
  VWindow* window = gridView ? gridView->GetWindow() : nullptr;
  if (!window) return;
  SInt32 h = 0, v = 0;
  GetOrigin(&h, &v);
  // The area lives in the window, so it starts at this view's origin, and at least 1 by 1 while
  // the view has no size.
  const VRect rect(h, v, std::max<SInt32>(GetWidth(), 1), std::max<SInt32>(GetHeight(), 1));
  const UInt32 options =
      gridView->IsOwnerRightToLeft() ? kGridEditorScriptOptions : kGridEditorOptions;
  fTextEditor = new VGridTextEditor(window, options, &rect);
  fTextEditor->SetValueKind(valueKind);
  // Gives the area the address of our pointer, so that its destructor clears it whoever deletes
  // the area.
  fTextEditor->SetOwnerSlot(&fTextEditor);
}

VGridInputTextBox::~VGridInputTextBox() { DeleteTextArea(); }

// May run twice, from BeginDestroy and again from the destructor; the second run deletes null.
// Clearing fDrawingSuspended makes a later ResumeDrawing do nothing.
void VGridInputTextBox::DeleteTextArea() {
  fDrawingSuspended = false;
  // The area's destructor clears fTextEditor.
  delete fTextEditor;
  fTextEditor = nullptr;
}

void VGridInputTextBox::BeginDestroy() {
  DeleteTextArea();
  VGridInputControl::BeginDestroy();
}

// The filter is needed in two places: SetValue formats with the copy kept here, and the area
// applies its own to what is entered.
void VGridInputTextBox::SetEntryFilterText(const VString& filter) {
  fEntryFilterText.FromString(filter);
  if (fTextEditor) fTextEditor->SetEntryFilter(filter);
}

void VGridInputTextBox::LayoutTextArea(bool redraw) {
  if (!fTextEditor) return;
  VRect box(0, 0, GetWidth(), GetHeight());
  box.Inset(2, 2);
  VRect content;
  GetContentRect(content);
  box.Intersect(content);
  SInt32 h = 0, v = 0;
  GetOrigin(&h, &v);
  box = VRect(box.GetLeft() + h, box.GetTop() + v, box.GetWidth(), box.GetHeight());
  // In a scrolled pane (the cell's, once placed) only the part the pane
  // shows: the area is the window's child, so nothing else clips it.
  if (auto* pane = dynamic_cast<VScrolledView*>(GetParent())) {
    SInt32 paneH = 0, paneV = 0;
    pane->GetOrigin(&paneH, &paneV);
    box.Intersect(VRect(paneH, paneV, pane->GetWidth(), pane->GetHeight()));
  }
  // The area first takes the whole box without drawing, before its text is measured. Only the
  // final placement below passes the redraw flag on.
  fTextEditor->MoveTo(box.GetLeft(), box.GetTop(), false);
  fTextEditor->ResizeTo(box.GetWidth(), box.GetHeight(), false);
  VText text;
  fTextEditor->GetTextRange(text, 0, 0x7FFFFFFF);
  if (text.GetLength() == 0) text.FromCString(kMeasureLine, kCharSetMacRoman);
  SInt32 width = 0, height = 0;
  fTextEditor->MeasureText(&width, &height, &text);
  VRect placed;
  AlignTextRect(box, height, fVerticalAlignment, &placed);
  fTextEditor->MoveTo(placed.GetLeft(), placed.GetTop(), redraw);
  fTextEditor->ResizeTo(placed.GetWidth(), placed.GetHeight(), redraw);
}

void VGridInputTextBox::MoveTo(SInt32 h, SInt32 v, bool redraw) {
  // Compared before the base call, which changes the position. An unchanged position skips
  // measuring the text again.
  const bool moved = h != GetLeft() || v != GetTop();
  VView::MoveTo(h, v, redraw);
  if (moved) LayoutTextArea(redraw);
}

void VGridInputTextBox::ResizeTo(SInt32 width, SInt32 height, bool redraw) {
  const bool resized = width != GetWidth() || height != GetHeight();
  VView::ResizeTo(width, height, redraw);
  if (resized) LayoutTextArea(redraw);
}

// Lays out without comparing, because the view can shift in the window while its own left and top
// stay the same, as when a parent scrolls.
void VGridInputTextBox::UpdateWindowPosition(bool parentScrolls) {
  VView::UpdateWindowPosition(parentScrolls);
  LayoutTextArea(true);
}

// Paints the cell's background and grid lines only; the text is drawn by the area itself.
void VGridInputTextBox::Draw(VPainter* painter) {
  if (!painter) return;
  const VRect rect(0, 0, GetWidth(), GetHeight());
  painter->SaveClip(false);
  painter->ClipToRect(rect, true);
  painter->SetFillColorRGB(fBackColor);
  painter->FillRectCoords(0, 0, GetWidth(), GetHeight());
  if (VGridView* grid = GetGridView())
    grid->DrawCellLines(painter, 0, 0, GetWidth(), GetHeight(), GetDrawHorizontalLine(),
                        GetDrawVerticalLine());
  painter->RestoreClip();
}

void VGridInputTextBox::SetVisible(bool visible) {
  VView::SetVisible(visible);
  if (fTextEditor) fTextEditor->SetOption(kFrameTextVisible, visible);
}

void VGridInputTextBox::MouseWheel(VClic* wheel) {
  if (fTextEditor) fTextEditor->MouseWheel(wheel);
}

SInt32 VGridInputTextBox::HandleKey(const VKeySwitch& key) {
  return fTextEditor ? fTextEditor->HandleKey(key) : 1;
}

void VGridInputTextBox::ResignTarget(VFrame* newTarget) {
  if (fTextEditor) fTextEditor->ResignTarget(newTarget);
}

// The dialect is read from the grid each time, so a change made since NewCellEditor still reaches
// the area.
void VGridInputTextBox::BecomeTarget() {
  if (!fTextEditor) return;
  fTextEditor->BecomeTarget();
  if (VGridView* grid = GetGridView()) fTextEditor->SetTextEncoding(grid->GetOwnerDialect());
}

void VGridInputTextBox::Idle(bool eventPending) {
  if (fTextEditor) fTextEditor->Idle(eventPending);
}

bool VGridInputTextBox::DispatchClick(VClic* clic) {
  if (fTextEditor) fTextEditor->ClickText(clic);
  return true;
}

// Puts a text in without counting it as an edit. SetText reports through the pointer whether a
// mask applied, and the pointer is taken back at once because it refers to a local. An unmasked
// text is selected whole, so the first key typed replaces it: "12.5" gets the selection 0 to 4.
void VGridInputTextBox::ShowEditingText(const VString& text) {
  if (!fTextEditor) return;
  UInt8 masked = 0;
  fTextEditor->SetMaskResultPointer(&masked);
  fTextEditor->SetText(text, false);
  fTextEditor->SetMaskResultPointer(nullptr);
  if (text.GetLength() > 0 && masked == 0) fTextEditor->SelectAll();
  // Showing a value is not an edit.
  SetModified(false);
}

// Null shows an empty text. The original value is kept even when there is no text area.
void VGridInputTextBox::SetValue(const VValue* value, const VGridFormat* format) {
  KeepOriginalValue(value);
  if (!fTextEditor) return;
  VText text;
  if (value) {
    const SInt32 kind = GridEditKindOfValue(*value);
    // Texts keep the kind the column gave (alpha, fixed string, text).
    if (kind != kUndefinedType && kind != kTextType) fTextEditor->SetValueKind(kind);
    FormatValueForEditing(*value, fEntryFilterText, format ? *format : VGridFormat(), text);
  }
  ShowEditingText(text);
  // Comes after the text is in, because the area's height is measured from it.
  LayoutTextArea(false);
}

// The caller owns the result. Null means there is no area or the text does not convert, such as
// 99999 for an integer element.
VValue* VGridInputTextBox::GetValue() {
  if (!fTextEditor) return nullptr;
  VText text;
  fTextEditor->GetTextForConversion(text);
  return MakeValueFromText(text, fTextEditor->GetValueKind(), fTextEditor->GetChoiceListId(),
                           fTextEditor->GetRequiredListId(), fTextEditor->GetExcludedListId());
}

// More than a getter: it moves the area's change flag into fModified and clears it, so an edit
// once seen still counts if other code resets the area's flag.
bool VGridInputTextBox::IsModified() {
  if (!fTextEditor) return false;
  if (fTextEditor->IsChanged()) {
    fTextEditor->SetChanged(false);
    fModified = true;
  }
  return fModified;
}

void VGridInputTextBox::SetModified(bool modified) {
  fModified = modified;
  // Cleared for false as well as true; a flag left set would make the next IsModified report an
  // edit again.
  if (fTextEditor) fTextEditor->SetChanged(false);
}

void VGridInputTextBox::SelectAll() {
  if (fTextEditor) fTextEditor->SelectAll();
}
void VGridInputTextBox::CutText() {
  if (fTextEditor) fTextEditor->Cut();
}
void VGridInputTextBox::CopyText() {
  if (fTextEditor) fTextEditor->Copy();
}
void VGridInputTextBox::PasteText() {
  if (fTextEditor) fTextEditor->Paste();
}
void VGridInputTextBox::ClearText() {
  if (fTextEditor) fTextEditor->Clear(false);
}

// Calls do not nest. A second suspend returns early, since it would save the no-draw option set by
// the first and ResumeDrawing would then leave drawing off. One resume ends the suspension.
void VGridInputTextBox::SuspendDrawing() {
  if (!fTextEditor || fDrawingSuspended) return;
  fSavedNoDraw = fTextEditor->TestOption(kFrameTextNoDraw) != 0;
  fTextEditor->SetOption(kFrameTextNoDraw, true);
  fDrawingSuspended = true;
}

void VGridInputTextBox::ResumeDrawing() {
  if (!fDrawingSuspended) return;
  fDrawingSuspended = false;
  if (fTextEditor) fTextEditor->SetOption(kFrameTextNoDraw, fSavedNoDraw);
}

// ---- VGridInputTextBoxWithDropDown

VGridInputTextBoxWithDropDown::VGridInputTextBoxWithDropDown(VGridView* gridView,
                                                             const VArrayString* choices,
                                                             const VGridFormat& format,
                                                             SInt32 valueKind)
    : VGridInputTextBox(gridView, valueKind),
      fCommand(std::make_unique<VCommand>(kDropDownCommand)) {
  fFormat.CopyFrom(format, kGridFormatAll);
  // The command gets its own copy of the choices, or an empty array for null, so Choices() has an
  // array to return and the caller's may go away.
  fCommand->SetTarget(choices ? new VArrayString(*choices) : new VArrayString, false);
  // The arrow finds the command through FindCommand; its pop-up list is a
  // child of this view.
  fArrow = new VGridDropDown(this);
}

VGridInputTextBoxWithDropDown::~VGridInputTextBoxWithDropDown() {
  // The arrow (with its list) before the command it is bound to.
  delete fArrow;
  fArrow = nullptr;
}

VArrayString* VGridInputTextBoxWithDropDown::Choices() const {
  return static_cast<VArrayString*>(fCommand->GetTarget());
}

SInt32 VGridInputTextBoxWithDropDown::CountChoices() const { return fArrow->CountChoices(); }

void VGridInputTextBoxWithDropDown::GetArrowRect(VRect& out) const {
  fArrow->GetBoxRectIn(VRect(0, 0, GetWidth(), GetHeight()), out);
}

void VGridInputTextBoxWithDropDown::GetContentRect(VRect& out) const {
  out = VRect(0, 0, std::max<SInt32>(GetWidth() - fArrow->GetBoxWidth(), 0), GetHeight());
}

void VGridInputTextBoxWithDropDown::Draw(VPainter* painter) {
  VGridInputTextBox::Draw(painter);
  if (!painter) return;
  // The arrow's box lies in this view's bounds in the parent.
  painter->PushOrigin(-GetLeft(), -GetTop());
  fArrow->Draw(painter);
  painter->PopOrigin();
}

// Items count from 1; others are ignored. The edit is marked last because ShowEditingText clears
// the mark.
void VGridInputTextBoxWithDropDown::ChooseItem(SInt32 item) {
  const SInt32 count = CountChoices();
  if (item < 1 || item > count) return;
  fCurrentItem = item;
  VText text;
  Choices()->GetString(text, item);
  ShowEditingText(text);
  SetModified(true);
}

// Up and Down stop at the ends of the list. With three choices and none current, Up takes item 3
// and Down item 1; Down on item 3 stays there. Both keys are used up even when the list is empty.
SInt32 VGridInputTextBoxWithDropDown::HandleKey(const VKeySwitch& key) {
  const UInt8 ch = key.GetMacChar();
  const SInt32 count = CountChoices();
  if (ch == kUpArrow) {
    if (count > 0) ChooseItem(fCurrentItem < 1 ? count : std::max<SInt32>(fCurrentItem - 1, 1));
    return 0;
  }
  if (ch == kDownArrow) {
    if (count > 0) ChooseItem(fCurrentItem < 1 ? 1 : std::min(fCurrentItem + 1, count));
    return 0;
  }
  return VGridInputTextBox::HandleKey(key);
}

SInt32 VGridInputTextBoxWithDropDown::HandleMessage(VFrame* sender, SInt32 message,
                                                    intptr_t param) {
  if (message == kDropDownCommand) {
    if (!GetTextEditor()) return 1;
    VText chosen;
    fCommand->GetValueText(chosen);
    // The command hands over a text, not an index, so the item is looked up again. The first of
    // equal choices wins; without a match the item is 0 and the text is still shown.
    fCurrentItem = 0;
    for (SInt32 i = 1; i <= CountChoices(); ++i) {
      VText choice;
      Choices()->GetString(choice, i);
      if (choice.CompareTo(chosen, true) == 0) {
        fCurrentItem = i;
        break;
      }
    }
    ShowEditingText(chosen);
    SetModified(true);
    return 1;
  }
  if (message == -1000) return 0;
  return VGridInputTextBox::HandleMessage(sender, message, param);
}

VCommand* VGridInputTextBoxWithDropDown::FindCommand(SInt32 number) {
  return number == kDropDownCommand ? fCommand.get() : nullptr;
}

bool VGridInputTextBoxWithDropDown::DispatchClick(VClic* clic) {
  if (!clic) return true;
  VRect box;
  GetArrowRect(box);
  if (!box.ContainsPoint(*clic)) return VGridInputTextBox::DispatchClick(clic);
  // Hands the current text to the command before the list opens. A text that gives no value leaves
  // the command as it was.
  if (std::unique_ptr<VValue> value{GetValue()}) {
    VText text;
    value->GetString(text);
    fCommand->SetStringValue(nullptr, text, 0);
  }
  SelectAll();
  // The list opens over the whole editor.
  if (fArrow->Activate(*clic)) BecomeTarget();
  return true;
}

// Finds the choice equal to the value as this editor's own format writes it. A value outside the
// list leaves item 0, from which the arrow keys start at either end.
void VGridInputTextBoxWithDropDown::SetValue(const VValue* value, const VGridFormat* format) {
  fCurrentItem = 0;
  if (value) {
    VText text;
    FormatValueForEditing(*value, VText(), fFormat, text);
    for (SInt32 i = 1; i <= CountChoices(); ++i) {
      VText choice;
      Choices()->GetString(choice, i);
      if (choice.CompareTo(text, true) == 0) {
        fCurrentItem = i;
        break;
      }
    }
    fCommand->SetStringValue(nullptr, text, 1);
  }
  VGridInputTextBox::SetValue(value, format ? format : &fFormat);
}

// ---- VGridColumn's editor

VGridInputControl* VGridColumn::NewCellEditor(VGridView* view, SInt32 row) {
  // Answers null for a cell that cannot be edited as text. Otherwise the caller owns the editor,
  // which has no value yet: it still has to be sized, filled with SetValue and made the target.
  if (!view || !fData || !fData->IsVariableData()) return nullptr;
  // The array as it is now: a method may have resized it since the last
  // drawing.
  fData->Refresh();
  if (row < 1 || row > fData->GetRowCount()) return nullptr;
  const SInt16 kind = fData->GetValueKind();
  if (kind == kValueKindBoolean || kind == kValueKindPicture || kind == kValueKindEmpty)
    return nullptr;
  if (HasRequiredList() || fNumberDisplay == 2) return nullptr;

  VGridFont font;
  // A working copy, because the effective font may be the default shared by other columns.
  font.CopyFrom(GetEffectiveFont(), kGridFontAll);
  const SInt32 rowColor = view->GetRowArrayValue(VGridView::kRowFontColorArray, row);
  const SInt32 rowStyle = view->GetRowArrayValue(VGridView::kRowStyleArray, row);
  // Row colour and style apply only when both arrays have a value for the row. The style then
  // replaces the column's: 5 means bold and underline, with italic switched off.
  if (rowColor != VGridView::kNoRowValue && rowStyle != VGridView::kNoRowValue) {
    SInt32 color = SInt32(PackPaletteColor(rowColor));
    if (color < 0) color = view->GetCellTextColor(nullptr, false, color);
    font.SetTextColor(color);
    font.SetBold((rowStyle & 1) != 0);
    font.SetItalic((rowStyle & 2) != 0);
    font.SetUnderline((rowStyle & 4) != 0);
  }
  if (font.GetAlignment() == kGridAlignDefault)
    font.SetAlignment(VGridView::DefaultAlignment(kind, view->GetOwnerDialect()));
  // The editor edits with the text frame's own alignment: only a left
  // alignment is kept.
  if (font.GetAlignment() == kGridAlignRight || font.GetAlignment() == kGridAlignCentre)
    font.SetAlignment(kGridAlignDefault);

  // The element's language type tells alpha, fixed string and text apart; SetValue keeps it for
  // texts.
  const SInt32 valueKind = fData->GetLanguageType();
  VGridInputTextBox* editor = nullptr;
  if (HasChoiceList()) {
    VArrayString choices;
    FillFromChoiceList(fChoiceListId, choices);
    editor = new VGridInputTextBoxWithDropDown(view, &choices, GetEffectiveFormat(), valueKind);
  } else {
    editor = new VGridInputTextBox(view, valueKind);
  }
  if (VGridTextEditor* text = editor->GetTextEditor()) {
    ApplyGridFont(text, font, kGridFontAll);
    text->SetBackgroundColor(PackedRGB(0xFFFFFF));
    text->SetLists(fChoiceListId, fRequiredListId, fExcludedListId);
    text->SetTextEncoding(view->GetOwnerDialect());
  }
  editor->SetEntryFilterText(fEntryFilter);
  // White like the text area, which covers only a strip of the cell; this fills the rest.
  editor->SetBackColor(0xFFFFFF);
  return editor;
}
