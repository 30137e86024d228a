// The host entry point's form dialog selectors: what plug-ins, the
// framework's dialog class and the program's own helpers call to run a form
// as a dialog (make its record, open it by name, step it, pass it events,
// close it), to read and write the plain variables of a variable table
// (numbers, reals, texts, dates), to build and read its arrays, and to
// search those arrays. Each routine reads its block, calls the form dialog
// toolkit (FormDialogToolkit.h, FormDialogRegistry.h) or the language's
// array routines (language/core/DialogVariables.h, LangArrays.h), and
// writes its answer back into the block. app/FormDialogServices.cpp
// registers them in the entry point's table.
//
// A dialog reference handed in from outside (value1, value4) is used only
// when it names a record these selectors made and have not disposed of, or
// one in the open form-dialog list; anything else answers -1 and touches
// nothing. A routine handed in with a kind other than 'MACH' is refused with
// a log line: the host calls native routines only. Names and texts from the
// block are read only up to their field's size.
#pragma once

#include <functional>

#include "forms/entry/ui/FormDialogRecord.h"
#include "framework/system/HostCallback.h"
#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

namespace forms {

// The kind code that marks a routine address as a native function.
inline constexpr SInt32 kNativeRoutineKind = 'MACH';
// Selector 201's marker at +304 that, with byte 9 set, leaves the window
// hidden.
inline constexpr SInt32 kOpenHiddenMarker = '6565';
// The ending object's name selector 425 leaves.
inline constexpr const char* kFormDialogEndedName = "+";

// Fills `add` with every selector served here.
using HostSelectorAdder = std::function<void(SInt32, std::function<void(HostParamBlock*)>)>;
void RegisterFormDialogSelectors(const HostSelectorAdder& add);

// The record a reference from outside names, when it is live; else null.
FormDialogRecord* LiveFormDialogFromBlock(void* reference);
// What selector 425 left for the dialog: 1 accepted, 2 not, 0 not ended
// through it.
SInt16 FormDialogResultKind(const FormDialogRecord* record);

// Disposes of every dialog the selectors made and forgets them (tests, and
// the end of the application).
void DisposeSelectorFormDialogs();

// ---- language values crossing selectors 205 and 206
// An outside caller hands the address of a value image (the language value
// itself, its real in the outside 10-byte form); the program's own callers
// the address of a variable record, whose handle they own afterwards.
// app/FormDialogServices installs the plug-in host's conversions; without
// them an image's real crosses as the double it holds, and a variable
// record is refused with -1.
struct FormDialogValueCarriers {
  void (*imageRealToDouble)(LangValue* value) = nullptr;
  void (*imageRealToExtended)(LangValue* value) = nullptr;
  void (*valueToHostVariable)(const LangValue& value, HostVariable* variable) = nullptr;
  void (*hostVariableToValue)(const HostVariable& variable, LangValue* value) = nullptr;
};
FormDialogValueCarriers& FormDialogValueCarrierHooks();

}  // namespace forms
