// Helpers of the program's small dialogs over the variables of a form
// dialog: the list of font sizes a dialog offers, and a variable's digits
// read as a number. The form dialogs themselves belong to the form layer,
// which gives access to their variables through FormVariableAccess; without
// it the helpers do nothing and read 0.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

struct FormVariableAccess {
  // Replaces the variable with a text array: elements[0] is element 0 (the
  // shown value), elements[1..] the entries; `current` becomes its current
  // element number.
  void (*setTextArray)(void* dialog, const std::string& name,
                       const std::vector<std::string>& elements, SInt32 current) = nullptr;
  // The variable's value as text (Mac Roman).
  std::string (*getText)(void* dialog, const std::string& name) = nullptr;
};
FormVariableAccess& CurrentFormVariableAccess();

// The sizes a dialog offers for fonts, in order.
inline constexpr SInt16 kFontSizeChoices[] = {6, 8, 9, 10, 12, 14, 16, 18, 20, 22, 24, 36};

// The variable becomes a text array of the sizes, with the current size as
// its element 0 and 0 as its current element number.
void SetFontSizeChoiceList(void* dialog, const std::string& name, SInt16 currentSize);
// The decimal digits of the variable's text, every other character ignored,
// as a number; it stops growing at 32,767 rather than wrap.
SInt16 GetFormVariableNumber(void* dialog, const std::string& name);
