/*
 * One function-local state, built on first use, reset by assigning defaults.
 */
#include "framework/ui/controls/ControlsState.h"

ControlsState& Controls() {
  static ControlsState state;
  return state;
}

namespace framework_ui_controls {
void ResetForTests() { Controls() = ControlsState{}; }
}  // namespace framework_ui_controls
