// A form dialog driven from outside by the names of its variables and
// objects: a caller puts values into the variables the form's objects show
// before it runs the dialog, reads them back after each step, and shows,
// hides, enables, retitles or restyles objects by name. The program's own
// dialogs, the host's dialog selectors (plug-ins, the framework's dialog
// class) and the alert forms use these.
//
// The value operations run inside the dialog's variable context (pushed
// and popped around each call), so a name resolves as the form's own code
// resolves it (forms/entry/FormDialogValues.h); the table operations use
// the dialog's table directly.
//
// The object operations walk every page of the dialog's form from the last
// down to page 0, and every record of each page in order, acting on every
// match (names need not be unique): by variable name among variable
// objects, or by object name among objects of every kind.
//
// Names are C strings of at most 255 characters; a null record or name
// does nothing (reads answer the "absent" value).
#pragma once

#include "forms/entry/ui/FormDialogRecord.h"
#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

namespace forms {

struct HListRecord;

// ---- values through the language, inside the dialog's context

SInt32 GetFormDialogLong(FormDialogRecord* record, const char* name);
void SetFormDialogLong(FormDialogRecord* record, const char* name, SInt32 value);
bool GetFormDialogReal(FormDialogRecord* record, const char* name, double* value);
void SetFormDialogReal(FormDialogRecord* record, const char* name, double value);
void GetFormDialogDate(FormDialogRecord* record, const char* name, SInt16* day, SInt16* month,
                       SInt16* year);
void SetFormDialogDate(FormDialogRecord* record, const char* name, SInt16 day, SInt16 month,
                       SInt16 year);
SInt32 GetFormDialogTime(FormDialogRecord* record, const char* name);
void SetFormDialogTime(FormDialogRecord* record, const char* name, SInt32 seconds);
void GetFormDialogText(FormDialogRecord* record, const char* name, Str255 out);
void SetFormDialogText(FormDialogRecord* record, const char* name, ConstStr255Param text);
Handle GetFormDialogTextHandle(FormDialogRecord* record, const char* name);
void SetFormDialogTextHandle(FormDialogRecord* record, const char* name, Handle text);
void SetFormDialogPicture(FormDialogRecord* record, const char* name, Handle picture);

// ---- values in the dialog's table

void GetFormDialogValue(FormDialogRecord* record, const char* name, LangValue* value);
bool SetFormDialogValue(FormDialogRecord* record, const char* name, LangValue* value,
                        UInt8 disposeOld);
bool SetFormDialogVariableFlag(FormDialogRecord* record, const char* name, UInt8 on);
bool GetFormDialogVariableFlag(FormDialogRecord* record, const char* name);
// The variable's hierarchical list (its value is the list's reference) and
// its selected row: the row's item's data word, key and text cut to
// kFormDialogListTextLength. No live list: false, outputs untouched; no
// selected row: false, outputs cleared.
inline constexpr UInt8 kFormDialogListTextLength = 80;
bool GetFormDialogListSelection(FormDialogRecord* record, const char* name, SInt32* data,
                                SInt16* key, Str255 text);

// ---- objects by variable name or object name

void ShowFormDialogVariable(FormDialogRecord* record, const char* name, UInt8 show);
void ShowFormDialogObject(FormDialogRecord* record, const char* name, UInt8 show);
void EnableFormDialogVariable(FormDialogRecord* record, const char* name, UInt8 enable);
// Kept for a host selector; does nothing.
void IgnoreFormDialogRequest(FormDialogRecord* record, const char* objectName);
// The first match from page 0 upward; ZeroRect when none. The variable
// lookup answers its record (null when none).
void GetFormDialogObjectRect(FormDialogRecord* record, const char* name, Rect* rect);
Handle GetFormDialogVariableRect(FormDialogRecord* record, const char* name, Rect* rect);
// The last match's font style, number, size and justification; outputs
// untouched when nothing matches.
void GetFormDialogVariableStyle(FormDialogRecord* record, const char* name, UInt8* style,
                                SInt16* font, SInt16* size, UInt8* justification);
// By variable name when byVariable, else by object name; nothing on a
// closed dialog. Static texts and group boxes take the text, variable
// objects (buttons) their title; each changed object is redrawn.
void SetFormDialogObjectTitle(FormDialogRecord* record, const char* name, UInt8 byVariable,
                              ConstStr255Param title);
// Every matching variable's format (no redraw).
void SetFormDialogFormat(FormDialogRecord* record, const char* name, ConstStr255Param format);
// Display kind 0 only: the extra record (made when missing) takes the
// filter text.
void SetFormDialogEntryFilter(FormDialogRecord* record, const char* name, ConstStr255Param filter);
// Display kind 0 only: the type byte and payload of the 12-byte value
// become the maximum (maximum set) or the minimum.
void SetFormDialogVariableLimit(FormDialogRecord* record, const char* name, const UInt8* value,
                                UInt8 maximum);
void SetFormDialogCheckBoxOption(FormDialogRecord* record, const char* name, UInt8 option);

// ---- the form context

// The object name of the record that had the focus when the current event
// began; empty when none.
void GetFormDialogFocusObjectName(FormDialogRecord* record, Str31 out);

// ---- moving objects, the focus's selection, the last drop, list editing

// Inside the dialog's context: a variable object of that name lends its
// object name, then every object of that object name (every page) takes
// the rectangle. Nothing matches: nothing moves.
void SetFormDialogObjectRect(FormDialogRecord* record, const char* name, const Rect& rect);
// The focused enterable object's selection, through its TextEdit record or
// its text frame; nothing when no enterable object has the focus.
void SetFormDialogTextSelection(FormDialogRecord* record, SInt32 start, SInt32 end);
// What the form context recorded of the last drag and drop: the variable
// names of the source and destination objects (empty when none), the
// point, the two element numbers and the reference. Every output may be
// null; without a dialog they are cleared.
struct FormDialogDragInfo {
  Str31 sourceName = {0};
  Point where = {0, 0};
  SInt32 sourceElement = 0;
  SInt32 reference = 0;
  Str31 destinationName = {0};
  SInt32 destinationElement = 0;
};
void GetFormDialogDragInfo(FormDialogRecord* record, FormDialogDragInfo* info);
// Ends the in-place editing of a hierarchical list shown by the dialog,
// storing the text, inside the dialog's context with its window's port
// current; an address that is no live list is never read.
void EndFormDialogListEdit(FormDialogRecord* record, HListRecord* list);

}  // namespace forms
