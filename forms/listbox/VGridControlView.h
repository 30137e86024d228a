// VGridControlView and its two subclasses: the views a list box column draws
// and edits its cells with. A column asks its view what kind it is before it
// offers a cell a check box's toggle or a drop-down's menu; the plain view is
// neither, each subclass answers for its own kind only.
//
// The drop-down view owns the menu it pops up and the list of values that
// menu is built from, and deletes both before the view itself goes. Every
// view owns the control it was given.
#pragma once

#include "framework/core/VObject.h"

class VGridControlView : public VObject {
 public:
  VGridControlView() = default;
  ~VGridControlView() override;
  VGridControlView(const VGridControlView&) = delete;
  VGridControlView& operator=(const VGridControlView&) = delete;

  // The cell toggles between checked and unchecked; false for the plain view.
  virtual bool IsCheckBoxView() const;
  // The cell chooses its value from a pop-up menu; false for the plain view.
  virtual bool IsDropDownView() const;

  // The control that draws and operates the cells (a VGridControl of
  // forms/listbox/ui, made by the column): the view takes it over,
  // deleting the one it had; null leaves it without one.
  void AdoptControl(VObject* control);
  VObject* GetControlObject() const { return fControlObject; }

 private:
  VObject* fControlObject = nullptr;
};

class VGridCheckBoxView : public VGridControlView {
 public:
  bool IsCheckBoxView() const override;
};

class VGridDropDownView : public VGridControlView {
 public:
  VGridDropDownView() = default;
  // Deletes the menu, then the list, then destroys the view.
  ~VGridDropDownView() override;

  bool IsDropDownView() const override;

  // The view takes over the object given (deleting the one it had); null
  // leaves it without one.
  void AdoptMenu(VObject* menu);
  void AdoptList(VObject* list);
  VObject* GetMenu() const { return fMenu; }
  VObject* GetList() const { return fList; }

 private:
  VObject* fMenu = nullptr;
  VObject* fList = nullptr;
};
