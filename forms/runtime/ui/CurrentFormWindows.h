// The current process's form window, as the form helpers of the run time,
// data entry and the looks ask for it.
#pragma once

struct OpaqueWindowPtr;
using WindowRef = OpaqueWindowPtr*;

namespace forms {

// The process's current form window (its main window), else its default
// window; null on the main fiber or when neither is a live window.
WindowRef GetCurrentFormWindow();
// The same window when it is a visible document window (layer 1), else
// null.
WindowRef GetVisibleCurrentFormWindow();

}  // namespace forms
