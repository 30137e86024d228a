#include "framework/system/FormDialogHelpers.h"

#include <algorithm>

FormVariableAccess& CurrentFormVariableAccess() {
  static FormVariableAccess access;
  return access;
}

void SetFontSizeChoiceList(void* dialog, const std::string& name, SInt16 currentSize) {
  const auto& set = CurrentFormVariableAccess().setTextArray;
  if (!set) return;
  std::vector<std::string> elements{std::to_string(currentSize)};
  for (SInt16 size : kFontSizeChoices) elements.push_back(std::to_string(size));
  set(dialog, name, elements, 0);
}

SInt16 GetFormVariableNumber(void* dialog, const std::string& name) {
  const auto& get = CurrentFormVariableAccess().getText;
  if (!get) return 0;
  SInt32 value = 0;
  for (char c : get(dialog, name))
    if (c >= '0' && c <= '9') value = std::min<SInt32>(value * 10 + (c - '0'), 0x7FFF);
  return SInt16(value);
}
