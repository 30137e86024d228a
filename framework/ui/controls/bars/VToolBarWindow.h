// VToolBarWindow: the small floating window that shows the copy of a
// floating tool bar (the master bar stays a hidden child of its dock view).
// It is attached to the dock view's floater task, whose process runs it, and
// hands every message of the copy to the master bar: directly in the master
// bar's process, otherwise relayed through the master bar's pending slot,
// which the master bar answers from its next idle pass.
#pragma once

#include "framework/ui/views/VWindow.h"

class VToolBar;

class VToolBarWindow : public VWindow {
 public:
  // A floating window with a close box and a size box, owned by the bar.
  explicit VToolBarWindow(VToolBar* bar);
  ~VToolBarWindow() override;

  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override;
  // Tells the master bar's parents first (-993), then dispatches the click.
  bool DispatchClick(VClic* clic) override;

  VToolBar* GetMasterBar() const { return masterBar; }

 private:
  VToolBar* masterBar;
};
