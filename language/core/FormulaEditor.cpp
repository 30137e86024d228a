#include "language/core/FormulaEditor.h"

#include "platform/Memory.h"

namespace language {

bool EditFormulaTokens(Handle tokens, SInt16 /*table*/, SInt16 /*mode*/, SInt32 /*flags*/) {
  // The editor edits its own copy: whatever it did, the caller's handle is
  // not touched, and the copy goes with the refusal.
  Handle copy = tokens;
  if (copy != nullptr && HandToHand(&copy) == noErr && copy != tokens) DisposeHandle(copy);
  return false;
}

}  // namespace language
