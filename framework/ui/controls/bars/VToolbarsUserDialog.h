// VToolbarsUserDialog: the tool bars dialog a dock view runs for command 33
// on the dialog form "ToolbarsUser". Its area "vCheckList" holds a component
// view whose main view is a scroller with a check list: one check box per
// listed bar beside its name. The check boxes edit the flags array in place;
// the dock view reads it back when the dialog is accepted.
#pragma once

#include "framework/ui/views/dialogs/VDialQ7.h"

class VArrayBoolean;
class VArrayString;
class VCheckList;

// The dialog's form and its area.
inline constexpr char kToolbarsUserForm[] = "ToolbarsUser";
inline constexpr char kToolbarsUserArea[] = "vCheckList";

class VToolbarsUserDialog : public VDialQ7 {
 public:
  // The arrays stay the caller's and must outlive the dialog.
  VToolbarsUserDialog(VArrayString* names, VArrayBoolean* flags);
  ~VToolbarsUserDialog() override;

  // For "vCheckList": the component view with the scroller and the check
  // list; null for any other area.
  VObject* NewAreaFrame(const VString& areaName, DialogAreaParams* params) override;
  // Registers "vCheckList" with no handler.
  bool OnInit() override;

  VCheckList* GetCheckList() const { return checkList; }
  VArrayBoolean* GetFlags() const { return flags; }
  VArrayString* GetNames() const { return names; }

 private:
  VArrayString* names;
  VArrayBoolean* flags;
  VCheckList* checkList = nullptr;  // the component's, once made
};
