// Helpers of the program's small dialogs over the variables of a form
// dialog: the list of font sizes a dialog offers, and a variable's digits
// read as a number. The form dialogs themselves belong to the form layer,
// which gives access to their variables through FormVariableAccess; without
// it the helpers do nothing and read 0.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

// Installed by app/FormVariableServices.cpp over the form dialog toolkit (the
// dialog is its FormDialogRecord). Empty: the helpers do nothing and read 0 or
// empty text.
struct FormVariableAccess {
  // Replaces the variable with a text array: elements[0] is element 0 (the
  // shown value), elements[1..] the entries; `current` becomes its current
  // element number.
  void (*setTextArray)(void* dialog, const std::string& name,
                       const std::vector<std::string>& elements, SInt32 current) = nullptr;
  // The variable's value as text (Mac Roman).
  std::string (*getText)(void* dialog, const std::string& name) = nullptr;
  // A number variable (a check box, a radio, a pop-up's or a list's
  // selected element).
  SInt32 (*getLong)(void* dialog, const std::string& name) = nullptr;
  void (*setLong)(void* dialog, const std::string& name, SInt32 value) = nullptr;
  void (*setText)(void* dialog, const std::string& name, const std::string& text) = nullptr;
  // A text array's elements as setTextArray takes them (element 0 first).
  std::vector<std::string> (*getTextArray)(void* dialog, const std::string& name) = nullptr;
  // One flag of the variable's object (kFormVariableEnabled).
  void (*setFlag)(void* dialog, const std::string& name, SInt32 flag, bool on) = nullptr;
  void (*showVariable)(void* dialog, const std::string& name, bool shown) = nullptr;
  void (*showObject)(void* dialog, const std::string& name, bool shown) = nullptr;
  // Bracket a batch of changes (the form redraws once, at the leave).
  void (*enter)(void* dialog) = nullptr;
  void (*leave)(void* dialog) = nullptr;
  // The dialog's window; null when it has none.
  void* (*window)(void* dialog) = nullptr;
};
FormVariableAccess& CurrentFormVariableAccess();

// The flag of SetFormDialogVariableFlag that enables the object.
inline constexpr SInt32 kFormVariableEnabled = 1;

// The form dialog calls over the access above; without it they do nothing
// and read 0 or empty.
SInt32 GetFormDialogLong(void* dialog, const std::string& name);
void SetFormDialogLong(void* dialog, const std::string& name, SInt32 value);
std::string GetFormDialogText(void* dialog, const std::string& name);
void SetFormDialogText(void* dialog, const std::string& name, const std::string& text);
void SetFormDialogVariableFlag(void* dialog, const std::string& name, SInt32 flag, bool on);
void ShowFormDialogVariable(void* dialog, const std::string& name, bool shown);
void ShowFormDialogObject(void* dialog, const std::string& name, bool shown);
void EnterFormDialog(void* dialog);
void LeaveFormDialog(void* dialog);
void* GetFormDialogWindow(void* dialog);
// The variable becomes a text array of the items (a string list's, from
// item 1), element 0 empty and nothing selected.
void FillTextArrayFromStringList(void* dialog, const std::string& name,
                                 const std::vector<std::string>& items);
// The text of element `element` of a text array; empty outside it.
std::string GetFormDialogArrayText(void* dialog, const std::string& name, SInt32 element);
// Selects the first element whose text equals text; false (the selection
// unchanged) when none does.
bool SelectFormDialogPopUpByText(void* dialog, const std::string& name, const std::string& text);

// The sizes a dialog offers for fonts, in order.
inline constexpr SInt16 kFontSizeChoices[] = {6, 8, 9, 10, 12, 14, 16, 18, 20, 22, 24, 36};

// The variable becomes a text array of the sizes, with the current size as
// its element 0 and 0 as its current element number.
void SetFontSizeChoiceList(void* dialog, const std::string& name, SInt16 currentSize);
// The decimal digits of the variable's text, every other character ignored,
// as a number; it stops growing at 32,767 rather than wrap.
SInt16 GetFormVariableNumber(void* dialog, const std::string& name);
