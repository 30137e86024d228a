/*
 * Fills the dialog's one custom area on request: a plug-in component takes a scroller as its main
 * view, and a check list inside that scroller works on the caller's two arrays. GetCheckList
 * answers null until NewAreaFrame has run for that area.
 */
#include "framework/ui/controls/bars/VToolbarsUserDialog.h"

#include "framework/core/VObjectArrays.h"
#include "framework/core/VScalarArrays.h"
#include "framework/core/VUniString.h"
#include "framework/ui/controls/commands/DialogAreaEvents.h"
#include "framework/ui/controls/commands/VPlugIn.h"
#include "framework/ui/views/VViewScroller.h"
#include "framework/ui/views/splitters/VCheckList.h"

VToolbarsUserDialog::VToolbarsUserDialog(VArrayString* namesArray, VArrayBoolean* flagsArray)
    : VDialQ7(nullptr, kToolbarsUserForm, true), names(namesArray), flags(flagsArray) {}

VToolbarsUserDialog::~VToolbarsUserDialog() = default;

VObject* VToolbarsUserDialog::NewAreaFrame(const VString& areaName, DialogAreaParams* params) {
  VStr<40> wanted;
  wanted.FromCString(kToolbarsUserArea, kCharSetMacRoman);
  // params is dereferenced for the setup below, so a null one is turned away here, before anything
  // is allocated.
  if (!params || areaName.CompareTo(wanted, false) != 0) return nullptr;
  EventRecord event{};
  AreaSetupRecord setup = DialogAreaSetup(*params, event);
  auto* component = new VPlugIn(this, areaName, &setup);
  auto* scroller = new VViewScroller(component, true, false, false);
  component->SetMainView(scroller);
  checkList = new VCheckList(scroller, 0, 0);
  // SetArrays takes the flags first, the reverse of the constructor's order.
  checkList->SetArrays(flags, names);
  return component;
}

bool VToolbarsUserDialog::OnInit() {
  SetObjectHandler(kToolbarsUserArea, nullptr, 0);
  return true;
}
