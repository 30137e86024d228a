// The program-wide state of the controls library: which control owns the
// help tip, and the last button cloned into a group (a chain of group buttons
// is cloned one by one, each copy linking to the one before). One struct, one
// accessor, one reset for tests.
#pragma once

class VControl;
class VMenu;
class VPushButton;

struct ControlsState {
  // The control that last showed the tip; null when none, or when it went.
  VControl* tipOwner = nullptr;
  // Set while a chain of group buttons is being cloned; null otherwise.
  VPushButton* lastClonedGroupButton = nullptr;
  // The width menu a line-width chooser has popped up; null otherwise. A
  // menu's message reaches its owner frame without a sender: this tells
  // the chooser that it comes from its menu.
  VMenu* poppedUpWidthMenu = nullptr;
};
ControlsState& Controls();

namespace framework_ui_controls {
// Puts back the library's program-wide state as at program start (tests).
void ResetForTests();
}  // namespace framework_ui_controls
