/*
 * Grid cell views that own the objects they adopt: a replaced object is deleted at once, the last
 * one with its view.
 */
#include "forms/listbox/VGridControlView.h"

VGridControlView::~VGridControlView() {
  delete fControlObject;
  fControlObject = nullptr;
}

void VGridControlView::AdoptControl(VObject* control) {
  // Without this test, adopting the held object again would delete it and keep a dangling pointer.
  if (control == fControlObject) return;
  delete fControlObject;
  fControlObject = control;
}
bool VGridControlView::IsCheckBoxView() const { return false; }
bool VGridControlView::IsDropDownView() const { return false; }

bool VGridCheckBoxView::IsCheckBoxView() const { return true; }

VGridDropDownView::~VGridDropDownView() {
  delete fMenu;
  fMenu = nullptr;
  delete fList;
  fList = nullptr;
}

bool VGridDropDownView::IsDropDownView() const { return true; }

void VGridDropDownView::AdoptMenu(VObject* menu) {
  if (menu == fMenu) return;
  delete fMenu;
  fMenu = menu;
}

void VGridDropDownView::AdoptList(VObject* list) {
  // Null is accepted: the held list is deleted.
  if (list == fList) return;
  delete fList;
  fList = list;
}
