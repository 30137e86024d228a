// The values of a form dialog's variables, by name: what a caller outside
// the form (the program's own dialogs, plug-ins through the host's dialog
// selectors, the framework's dialog class) reads and writes before a dialog
// runs and after each of its steps.
//
// The operations on names go through the language's variable access by
// name in whatever variable context is current, so a name resolves exactly
// as the form's own code would resolve it: the toolkit's record operations
// (forms/entry/ui/FormDialogVariables.h) push the dialog's context around
// them. A name starting with "<>" is an interprocess variable; any other
// is the process's (the dialog's own table while its context is current).
//
// A missing variable reads as undefined (0, 0.0, the zero date, empty text,
// no handle); a set replaces whatever type the variable had, arrays too,
// except where an operation targets an array's selected element.
//
// The table operations act on one variable table directly, without any
// context switch.
#pragma once

#include <cstddef>

#include "language/core/LangValue.h"
#include "language/core/VQ7Variables.h"
#include "platform/MacTypes.h"

namespace forms {

// ---- names handed in from outside

// The longest name or text the operations take from a C string.
inline constexpr size_t kDialogNameLimit = 255;

// Copies a C string into a length-prefixed buffer: at most kDialogNameLimit
// characters and never more than `sourceSize` bytes of the source are read,
// so a name without its terminator inside its field is cut at the field's
// end. Answers the position after the terminator (after the last byte read
// when there was none).
const char* CToPStringCopy(const char* source, size_t sourceSize, StringPtr target);
// Copies a length-prefixed string into a C buffer of `targetSize` bytes,
// terminated (cut to targetSize - 1 characters).
void PToCStringCopy(ConstStr255Param source, char* target, size_t targetSize);
// True when the two name the same variable (compared as the language
// compares variable names).
bool PStringEqualsCString(ConstStr255Param name, const char* text);
bool NameEqualsCString(ConstStr255Param name, const char* text);

// ---- values by name, in the current variable context

SInt32 GetDialogVariableLong(ConstStr255Param name);
// An array's selected element number (16 bits); any other type is replaced
// by a longint.
void SetDialogVariableLong(ConstStr255Param name, SInt32 value);
double GetDialogVariableReal(ConstStr255Param name);
// An array's selected element number becomes the value truncated toward
// zero; any other type is replaced by a real.
void SetDialogVariableReal(ConstStr255Param name, double value);
// Three zeros for anything but a date.
void GetDialogVariableDate(ConstStr255Param name, SInt16* day, SInt16* month, SInt16* year);
void SetDialogVariableDate(ConstStr255Param name, SInt16 day, SInt16 month, SInt16 year);
SInt32 GetDialogVariableTime(ConstStr255Param name);
void SetDialogVariableTime(ConstStr255Param name, SInt32 seconds);
// A text cut to 255 characters, a text array's selected element (at most
// 255), a string array's selected element (cut to the element size), a
// fixed-length string's characters; empty for every other type.
void GetDialogVariableText(ConstStr255Param name, Str255 out);
void SetDialogVariableText(ConstStr255Param name, ConstStr255Param text);
// A new handle with the characters of what GetDialogVariableText reads (no
// length prefix, no cut for a text); none for any other type and for an
// empty text, element or string.
Handle GetDialogVariableTextHandle(ConstStr255Param name);
// A text owning the handle, its length the handle's size (none: empty).
void SetDialogVariableTextHandle(ConstStr255Param name, Handle text);
// A picture (type 10) owning the handle, its size the handle's (none: 0).
void SetDialogVariablePicture(ConstStr255Param name, Handle picture);

// The element count of an array value (types 13 to 22, 26, 29 and 31);
// -1 for anything else.
SInt32 GetArraySize(const LangValue* value);

// ---- the dialog's own table

// The value as stored (handles shared with the table: not to be disposed);
// undefined when absent.
void GetDialogTableValue(VQ7Variables* table, ConstStr255Param name, LangValue* value);
// Stores the value (the table takes over its handles), disposing the
// stored one first when asked.
bool SetDialogTableValue(VQ7Variables* table, ConstStr255Param name, LangValue* value,
                         bool disposeOld);
// Sets the variable's off bit to "not on": true, the entry marked changed
// and its change counter incremented, only when the bit changed.
bool SetDialogTableVariableFlag(VQ7Variables* table, ConstStr255Param name, bool on);
// True when the entry exists and its off bit is clear.
bool GetDialogTableVariableFlag(VQ7Variables* table, ConstStr255Param name);

}  // namespace forms
