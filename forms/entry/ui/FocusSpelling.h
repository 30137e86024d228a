// The spell check of the object that has the focus in the data-entry
// window whose event the running process handles (the language's SPELL
// CHECK, installed from app/).
#pragma once

namespace forms {

// Runs the spell checker, its dialog included, on the text frame of the
// focused field or variable. False, and nothing changed, when the process
// handles no form window's event, no object has the focus, or the focused
// object has no text frame (one edited through a TextEdit record).
bool CheckFocusSpelling();

}  // namespace forms
