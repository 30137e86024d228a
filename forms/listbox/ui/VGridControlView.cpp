/*
 * Gives a list box column a view that pairs one command with one control, so that a single pair
 * can draw many cells and operate any one of them. The command's value is the state they share:
 * DrawInCell fills it silently from a cell, while Click and Press let the control change it and
 * report upwards. The control looks its command up once, while it is constructed, so a command
 * adopted later would not reach it.
 */
#include "forms/listbox/ui/VGridControlView.h"

#include "forms/listbox/ui/VGridColumn.h"
#include "forms/listbox/ui/VGridControls.h"
#include "framework/core/VBoolean.h"
#include "framework/core/VLong.h"
#include "framework/core/VObjectArrays.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VPainter.h"

// ---- VGridControlView

VGridControlView::VGridControlView(VView* parent) : VView(parent) {}

// The column is known only through the control, so it is read before the control goes. After the
// drop-down view's destructor the control is already gone, and the column is not told twice.
VGridControlView::~VGridControlView() {
  VGridColumn* column = fControl ? fControl->GetColumn() : nullptr;
  DeleteControl();
  delete fCommand;
  fCommand = nullptr;
  if (column) column->ForgetControl(this);
}

void VGridControlView::AdoptCommand(VCommand* command) {
  if (command == fCommand) return;
  delete fCommand;
  fCommand = command;
}

void VGridControlView::AdoptControl(VGridControl* control) {
  if (control == fControl) return;
  DeleteControl();
  fControl = control;
}

void VGridControlView::DeleteControl() {
  // The field is cleared before the delete, so a call reaching the view during the teardown finds
  // no control.
  VGridControl* control = fControl;
  fControl = nullptr;
  delete control;
}

void VGridControlView::SetColumn(VGridColumn* column) {
  if (fControl) fControl->SetColumn(column);
}

bool VGridControlView::ContainsPoint(const VPoint& point) const {
  if (!fControl) return false;
  VRect box;
  fControl->GetBoxRect(box);
  return box.ContainsPoint(point);
}

void VGridControlView::Draw(VPainter* painter) {
  if (!painter || !fControl) return;
  // The control draws in its parent's coordinates (its box lies in the
  // view's bounds there).
  painter->PushOrigin(-GetLeft(), -GetTop());
  fControl->Draw(painter);
  painter->PopOrigin();
}

void VGridControlView::SetTitle(const VString& title) {
  if (fControl) fControl->SetTitle(title);
}

VCommand* VGridControlView::FindCommand(SInt32 number) {
  return fCommand && fCommand->GetNumber() == number ? fCommand : nullptr;
}

bool VGridControlView::Click(VClic* clic) {
  if (!clic || !fControl || !fCommand || !fCommand->IsEnabled()) return false;
  VClic inParent(*clic);
  // A view at (60, 18) clicked at its own (5, 6) hands on (65, 24), the coordinates GetBoxRect
  // answers in. The caller's click is left as it was.
  inParent.Offset(GetLeft(), GetTop());
  return fControl->HandleClick(inParent);
}

bool VGridControlView::Press(VClic* clic) {
  if (!fControl || !fCommand || !fCommand->IsEnabled()) return false;
  VClic now;
  return fControl->Activate(clic ? *clic : now);
}

void VGridControlView::SetValue(const VValue* value, bool notify) {
  if (!fCommand) return;
  fCommand->SetValue(nullptr, value ? value->Clone() : nullptr, true, notify ? 1 : 0);
}

const VValue* VGridControlView::GetValue() const {
  return fCommand ? fCommand->GetValue() : nullptr;
}

bool VGridControlView::IsCheckBox() const { return false; }
bool VGridControlView::IsDropDown() const { return false; }

void VGridControlView::DrawInCell(VPainter* painter, const VRect& cell, const VValue* value) {
  if (!painter || !fControl) return;
  // The control works out its box from the view's rectangle, so the rectangle has to be the cell's
  // while it draws.
  const VRect before = GetRect();
  // Laid over the cell for this drawing only: a view a pane holds in a
  // cell while it is operated goes back there.
  VFrame::MoveTo(cell.GetLeft(), cell.GetTop(), false);
  VFrame::ResizeTo(cell.GetWidth(), cell.GetHeight(), false);
  // Unlike the rectangle, the value is not put back: the command keeps the last drawn cell's
  // value, and a null value leaves the earlier one in place.
  if (fCommand && value) fCommand->SetValue(nullptr, value->Clone(), true, 0);
  fControl->Draw(painter);
  VFrame::MoveTo(before.GetLeft(), before.GetTop(), false);
  VFrame::ResizeTo(before.GetWidth(), before.GetHeight(), false);
}

// ---- VGridCheckBoxView

VGridCheckBoxView::VGridCheckBoxView(VView* parent, bool threeState) : VGridControlView(parent) {
  auto* command = new VCommand(kGridCheckBoxCommand);
  // The value's type follows how the control reads it, GetLong or GetBoolean. It must exist from
  // the start, since Activate refuses a command without a value.
  if (threeState)
    command->SetValue(nullptr, new VLong(0), true, 0);
  else
    command->SetValue(nullptr, new VBoolean(false), true, 0);
  AdoptCommand(command);
  AdoptControl(new VGridCheckBox(this, threeState));
}

bool VGridCheckBoxView::IsCheckBox() const { return true; }

VGridCheckBox* VGridCheckBoxView::GetCheckBox() const {
  return static_cast<VGridCheckBox*>(GetControl());
}

// ---- VGridDropDownView

VGridDropDownView::VGridDropDownView(VView* parent, const VArrayValue* choices)
    : VGridControlView(parent) {
  auto* command = new VCommand(kGridDropDownCommand);
  command->SetTarget(NewGridChoiceTexts(choices), false);
  AdoptCommand(command);
  AdoptControl(new VGridDropDown(this));
}

// The pop-up list reads the choices through the command's target, so the control goes first.
VGridDropDownView::~VGridDropDownView() {
  VGridColumn* column = GetControl() ? GetControl()->GetColumn() : nullptr;
  DeleteControl();
  if (VCommand* command = GetCommand()) command->SetTarget(nullptr, false);
  if (column) column->ForgetControl(this);
}

bool VGridDropDownView::IsDropDown() const { return true; }

VGridDropDown* VGridDropDownView::GetDropDown() const {
  return static_cast<VGridDropDown*>(GetControl());
}
