/*
 * Gives code that knows a dialog only as a void* access by name to the variables and objects of a
 * toolkit form dialog. Each call casts the pointer back to the dialog's record, then either works
 * on the record's variable table or hands the request to the toolkit. Arrays go through the table
 * because their elements and selected number live in one value that is read, changed and stored
 * back; texts and plain numbers go through the toolkit. InstallFormVariableServices publishes the
 * functions in a shared access table, and RemoveFormVariableServices empties it.
 */
#include "app/FormVariableServices.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "forms/entry/ui/FormDialogRecord.h"
#include "forms/entry/ui/FormDialogToolkit.h"
#include "forms/entry/ui/FormDialogVariables.h"
#include "forms/entry/ui/InputFormContext.h"
#include "framework/system/FormDialogHelpers.h"
#include "language/core/DialogVariables.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "language/core/VQ7Variables.h"

namespace app {

namespace {

forms::FormDialogRecord* Dialog(void* dialog) {
  return static_cast<forms::FormDialogRecord*>(dialog);
}

// Texts longer than a string are cut: the dialogs' variables hold names,
// sizes and choices, never long texts.
void ToPascal(const std::string& text, Str255 out) {
  // The length has to fit the single leading byte: a text of 300 characters keeps its first 255,
  // and out[0] becomes 255.
  const size_t n = std::min<size_t>(text.size(), 255);
  out[0] = UInt8(n);
  std::memcpy(out + 1, text.data(), n);
}

std::string FromPascal(ConstStr255Param text) {
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Null for a null dialog as well as for a record without variables, so callers need just one check
// before using the table.
VQ7Variables* TableOf(void* dialog) {
  forms::FormDialogRecord* record = Dialog(dialog);
  return record != nullptr ? record->variables : nullptr;
}

void SetTextArray(void* dialog, const std::string& name, const std::vector<std::string>& elements,
                  SInt32 current) {
  VQ7Variables* table = TableOf(dialog);
  if (table == nullptr || name.empty()) return;
  Str255 pname;
  ToPascal(name, pname);
  CreateTextArrayVariable(table, pname);
  Str255 text;
  // Starts at 1 because elements[0] is not a choice: it goes into the array's element zero further
  // down. With {"", "Disk", "Tape"} two elements are appended here.
  for (size_t i = 1; i < elements.size(); ++i) {
    ToPascal(elements[i], text);
    SetTextArrayVariableElement(table, pname, -1, text);  // appended
  }
  // Read after the appends, so that array.count used for the selection below includes them.
  LangValue value;
  if (!table->GetValue(pname, &value, nullptr, nullptr, nullptr) || value.type != kTextArrayType)
    return;
  if (!elements.empty()) {
    ToPascal(elements[0], text);
    SetTextArrayElement(&value, 0, text);
  }
  // A selection past the end is pulled back to the last element, unlike in SetLong, where it
  // becomes 0. With two elements, 5 selects 2 and -1 selects 0. The 0x7FFF cap keeps the number
  // within SInt16.
  value.array.current =
      SInt16(std::clamp<SInt32>(current, 0, std::min<SInt32>(value.array.count, 0x7FFF)));
  // The selection was changed in the local value, so it must be stored back to reach the variable.
  table->SetValue(pname, &value, nullptr, nullptr);
}

std::vector<std::string> GetTextArray(void* dialog, const std::string& name) {
  std::vector<std::string> elements;
  VQ7Variables* table = TableOf(dialog);
  if (table == nullptr || name.empty()) return elements;
  Str255 pname;
  ToPascal(name, pname);
  LangValue value;
  if (!table->GetValue(pname, &value, nullptr, nullptr, nullptr)) return elements;
  if (value.type != kTextArrayType && value.type != kStringArrayType) return elements;
  Str255 text;
  // Runs from element zero through count inclusive, giving count + 1 strings in the same layout
  // SetTextArray takes. An array without elements still yields one string; an empty result means
  // the array could not be read.
  for (SInt32 i = 0; i <= value.array.count; ++i) {
    if (value.type == kStringArrayType)
      GetStringArrayElement(&value, i, text, 255);
    else
      GetTextArrayElement(&value, i, text, 255);
    elements.push_back(FromPascal(text));
  }
  return elements;
}

std::string GetText(void* dialog, const std::string& name) {
  // Starts as an empty string, so the result is defined even if the toolkit call writes nothing.
  Str255 text = {0};
  forms::GetFormDialogText(Dialog(dialog), name.c_str(), text);
  return FromPascal(text);
}

void SetText(void* dialog, const std::string& name, const std::string& text) {
  Str255 p;
  ToPascal(text, p);
  forms::SetFormDialogText(Dialog(dialog), name.c_str(), p);
}

// A pop-up's or a list's variable is an array: its number is the selected
// element, which the caller reads and sets as the form's objects do.
bool ReadArray(void* dialog, const std::string& name, Str255 pname, LangValue* value) {
  VQ7Variables* table = TableOf(dialog);
  if (table == nullptr || name.empty()) return false;
  ToPascal(name, pname);
  // On success pname and value are both filled, and SetLong reuses them to write the array back. A
  // variable that is not an array gives false, which sends the callers to the plain number path.
  return table->GetValue(pname, value, nullptr, nullptr, nullptr) && IsArrayType(value->type);
}

SInt32 GetLong(void* dialog, const std::string& name) {
  Str255 pname;
  LangValue value;
  // This is the element's number, not its text: if "14" is the sixth size in a pop-up and is
  // selected, the result is 6.
  if (ReadArray(dialog, name, pname, &value)) return value.array.current;
  return forms::GetFormDialogLong(Dialog(dialog), name.c_str());
}

void SetLong(void* dialog, const std::string& name, SInt32 value) {
  Str255 pname;
  LangValue array;
  if (ReadArray(dialog, name, pname, &array)) {
    // Outside the elements nothing is selected.
    array.array.current =
        value >= 1 && value <= array.array.count && value <= 0x7FFF ? SInt16(value) : SInt16(0);
    // The table cannot be null here, since ReadArray has just read the array from it.
    TableOf(dialog)->SetValue(pname, &array, nullptr, nullptr);
    return;
  }
  forms::SetFormDialogLong(Dialog(dialog), name.c_str(), value);
}

// Only the enabling flag is asked for; any other flag changes nothing.
void SetFlag(void* dialog, const std::string& name, SInt32 flag, bool on) {
  if (flag == kFormVariableEnabled)
    forms::EnableFormDialogVariable(Dialog(dialog), name.c_str(), on ? 1 : 0);
}

void ShowVariable(void* dialog, const std::string& name, bool shown) {
  forms::ShowFormDialogVariable(Dialog(dialog), name.c_str(), shown ? 1 : 0);
}

void ShowObject(void* dialog, const std::string& name, bool shown) {
  forms::ShowFormDialogObject(Dialog(dialog), name.c_str(), shown ? 1 : 0);
}

// Enter and Leave belong in pairs: Enter raises the record's nesting level, for example from 0 to
// 1, and Leave brings it back down.
void Enter(void* dialog) { forms::EnterFormDialog(Dialog(dialog)); }
void Leave(void* dialog) { forms::LeaveFormDialog(Dialog(dialog)); }

void* Window(void* dialog) {
  forms::FormDialogRecord* record = Dialog(dialog);
  // A dialog whose form is not loaded has no form context, so callers must expect a null window
  // even for a valid dialog.
  if (record == nullptr || record->formContext == nullptr) return nullptr;
  return record->formContext->windowRef;
}

}  // namespace

void InstallFormVariableServices() {
  FormVariableAccess& access = CurrentFormVariableAccess();
  access.setTextArray = SetTextArray;
  access.getText = GetText;
  access.getLong = GetLong;
  access.setLong = SetLong;
  access.setText = SetText;
  access.getTextArray = GetTextArray;
  access.setFlag = SetFlag;
  access.showVariable = ShowVariable;
  access.showObject = ShowObject;
  access.enter = Enter;
  access.leave = Leave;
  access.window = Window;
}

// Replaces the whole access table with a default one, dropping all the entries together.
void RemoveFormVariableServices() { CurrentFormVariableAccess() = FormVariableAccess{}; }

}  // namespace app
