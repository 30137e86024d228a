/*
 * Each helper fetches the shared access table at the time of its call and forwards to one function
 * pointer in it, so installing or replacing a hook takes effect at the next call. A null hook
 * turns a setter into a no-op and a reader into 0, empty text, false or null. The text array
 * helpers share one layout: element 0 is the shown value and the entries start at 1, so an entry's
 * index is also the number that selects it.
 */
#include "framework/system/FormDialogHelpers.h"

#include <algorithm>

FormVariableAccess& CurrentFormVariableAccess() {
  // Made at the first call, so start-up code in another file can install hooks whatever the
  // initialisation order.
  static FormVariableAccess access;
  return access;
}

void SetFontSizeChoiceList(void* dialog, const std::string& name, SInt16 currentSize) {
  const auto& set = CurrentFormVariableAccess().setTextArray;
  if (!set) return;
  // The current size goes in even when it is not one of the choices: 11 gives "11", "6", "8" and
  // so on up to "36".
  std::vector<std::string> elements{std::to_string(currentSize)};
  for (SInt16 size : kFontSizeChoices) elements.push_back(std::to_string(size));
  set(dialog, name, elements, 0);
}

SInt16 GetFormVariableNumber(void* dialog, const std::string& name) {
  const auto& get = CurrentFormVariableAccess().getText;
  if (!get) return 0;
  SInt32 value = 0;
  // The limit is applied after each digit, so the product never exceeds 327,679 and fits SInt32,
  // and the result fits SInt16. "99999" grows to 9999, then is held at 32,767.
  for (char c : get(dialog, name))
    if (c >= '0' && c <= '9') value = std::min<SInt32>(value * 10 + (c - '0'), 0x7FFF);
  return SInt16(value);
}

SInt32 GetFormDialogLong(void* dialog, const std::string& name) {
  const auto& get = CurrentFormVariableAccess().getLong;
  return get ? get(dialog, name) : 0;
}

void SetFormDialogLong(void* dialog, const std::string& name, SInt32 value) {
  if (const auto& set = CurrentFormVariableAccess().setLong) set(dialog, name, value);
}

std::string GetFormDialogText(void* dialog, const std::string& name) {
  const auto& get = CurrentFormVariableAccess().getText;
  return get ? get(dialog, name) : std::string();
}

void SetFormDialogText(void* dialog, const std::string& name, const std::string& text) {
  if (const auto& set = CurrentFormVariableAccess().setText) set(dialog, name, text);
}

void SetFormDialogVariableFlag(void* dialog, const std::string& name, SInt32 flag, bool on) {
  if (const auto& set = CurrentFormVariableAccess().setFlag) set(dialog, name, flag, on);
}

void ShowFormDialogVariable(void* dialog, const std::string& name, bool shown) {
  if (const auto& show = CurrentFormVariableAccess().showVariable) show(dialog, name, shown);
}

void ShowFormDialogObject(void* dialog, const std::string& name, bool shown) {
  if (const auto& show = CurrentFormVariableAccess().showObject) show(dialog, name, shown);
}

void EnterFormDialog(void* dialog) {
  if (const auto& enter = CurrentFormVariableAccess().enter) enter(dialog);
}

void LeaveFormDialog(void* dialog) {
  if (const auto& leave = CurrentFormVariableAccess().leave) leave(dialog);
}

void* GetFormDialogWindow(void* dialog) {
  const auto& window = CurrentFormVariableAccess().window;
  // The null dialog is tested here, so the hook is never called with one.
  return dialog && window ? window(dialog) : nullptr;
}

void FillTextArrayFromStringList(void* dialog, const std::string& name,
                                 const std::vector<std::string>& items) {
  const auto& set = CurrentFormVariableAccess().setTextArray;
  if (!set) return;
  // The empty element 0 shifts the items up by one: "a", "b" become "", "a", "b", and item 1 is
  // element 1.
  std::vector<std::string> elements{std::string()};
  elements.insert(elements.end(), items.begin(), items.end());
  set(dialog, name, elements, 0);
}

std::string GetFormDialogArrayText(void* dialog, const std::string& name, SInt32 element) {
  const auto& get = CurrentFormVariableAccess().getTextArray;
  // A negative element is answered before the array is fetched.
  if (!get || element < 0) return {};
  const std::vector<std::string> elements = get(dialog, name);
  return size_t(element) < elements.size() ? elements[size_t(element)] : std::string();
}

bool SelectFormDialogPopUpByText(void* dialog, const std::string& name, const std::string& text) {
  const auto& get = CurrentFormVariableAccess().getTextArray;
  if (!get) return false;
  const std::vector<std::string> elements = get(dialog, name);
  // Starting at 1 keeps the shown value from matching; with duplicate texts the lowest element
  // wins.
  for (size_t i = 1; i < elements.size(); ++i) {
    if (elements[i] != text) continue;
    SetFormDialogLong(dialog, name, SInt32(i));
    return true;
  }
  return false;
}
