// VGridControlView and its two subclasses: the views a list box column
// operates its in-cell controls with. A column owns one control view that
// draws every cell of the column (DrawInCell); the run-time grid view lays
// it into a single cell of a pane for the moment a click or a key operates
// it, and takes it out afterwards.
//
// The view owns its command (20001 in a check box view, 20000 in a
// drop-down view) and its control (VGridControls.h), which is bound to
// that command: the command's value is the value of the cell being
// operated. A change goes up as a message from the view through its
// parents to the grid view, which writes the cell.
//
// A column asks its view what kind it is before it offers a cell a check
// box's toggle or a drop-down's list; the plain view is neither, each
// subclass answers for its own kind only. The drop-down view's command
// holds a copy of the choices as its target; the view deletes its control
// (with the pop-up list) and then that copy before it goes.
#pragma once

#include "framework/ui/views/VView.h"

class VArrayValue;
class VClic;
class VCommand;
class VGridCheckBox;
class VGridColumn;
class VGridControl;
class VGridDropDown;
class VPainter;
class VValue;

class VGridControlView : public VView {
 public:
  // A view in the parent (none: outside any tree until a grid view lays it
  // into a cell) with neither command nor control.
  explicit VGridControlView(VView* parent = nullptr);
  // The control, then the command; the column that owned the view
  // forgets it (a pane that held the view in a cell may delete it first).
  ~VGridControlView() override;
  VGridControlView(const VGridControlView&) = delete;
  VGridControlView& operator=(const VGridControlView&) = delete;

  // -- VFrame slots replaced --
  // The point (in the parent's coordinates) lies in the control's box.
  bool ContainsPoint(const VPoint& point) const override;
  // The control's drawing, in the view's coordinates.
  void Draw(VPainter* painter) override;
  // The control's title (beside a check box).
  void SetTitle(const VString& title) override;
  // The view's own command for its number; none for any other number and
  // in the plain view.
  VCommand* FindCommand(SInt32 number) override;
  // The click's point in the view's coordinates, as a click dispatched
  // down the tree: while the command is enabled, the control's hit test
  // and activation; else false.
  bool Click(VClic* clic) override;

  // -- the view's own --
  // While the command is enabled, the control's activation without a hit
  // test (a key: the space toggles, the down arrow opens); else false.
  bool Press(VClic* clic);
  // The command takes a copy of the value (null: none); with notify its
  // clients are told.
  void SetValue(const VValue* value, bool notify);
  const VValue* GetValue() const;
  virtual bool IsCheckBox() const;
  virtual bool IsDropDown() const;
  // The same answers by the names the form objects ask with.
  bool IsCheckBoxView() const { return IsCheckBox(); }
  bool IsDropDownView() const { return IsDropDown(); }

  // Draws the cell's control: the view laid over the cell (in the
  // painter's coordinates) with the cell's value, without notifying or
  // redrawing, then put back where it was.
  void DrawInCell(VPainter* painter, const VRect& cell, const VValue* value);

  VGridControl* GetControl() const { return fControl; }
  VCommand* GetCommand() const { return fCommand; }
  // The column the view's control measures its title with (null: none).
  void SetColumn(VGridColumn* column);

 protected:
  // The view takes the command over (the subclass constructors, before
  // their control, which finds it through FindCommand).
  void AdoptCommand(VCommand* command);
  // The view takes the control over, deleting the one it had.
  void AdoptControl(VGridControl* control);
  // Deletes the control (its pop-up list with it).
  void DeleteControl();

 private:
  VCommand* fCommand = nullptr;
  VGridControl* fControl = nullptr;
};

class VGridCheckBoxView : public VGridControlView {
 public:
  // Command 20001 holding false, or the long 0 when three-state, set
  // without notifying; a VGridCheckBox with its defaults.
  VGridCheckBoxView(VView* parent, bool threeState);

  bool IsCheckBox() const override;
  VGridCheckBox* GetCheckBox() const;
};

class VGridDropDownView : public VGridControlView {
 public:
  // Command 20000 without a value, its target a copy of the choices' texts
  // (null: none); a VGridDropDown whose pop-up list, closed, is a child of
  // the view.
  VGridDropDownView(VView* parent, const VArrayValue* choices);
  // Deletes the control with its pop-up list, then the choices, before
  // the view's own destruction.
  ~VGridDropDownView() override;

  bool IsDropDown() const override;
  VGridDropDown* GetDropDown() const;
};
