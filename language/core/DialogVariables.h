// Dialog variables and arrays by name: the routines through which dialogs,
// plug-ins and the structure dialogs fill and change the array variables of
// a variable table. Each reads the variable (VQ7Variables::GetValue, which
// shares the stored element storage), changes it, and writes it back
// (VQ7Variables::SetValue); a routine that builds a new array first disposes
// the value read, so that the variable's old contents are freed.
//
// Element positions are 16-bit and compared with the variable's count as a
// signed 16-bit number: a position below 0 or above the count appends. A
// variable of another kind is left as it is. None of these report an error.
#pragma once

#include <string>
#include <vector>

#include "language/core/VQ7Variables.h"
#include "platform/MacTypes.h"

// Making a variable an empty array of a kind (created, or its contents freed).
void ResetDialogStringArray(VQ7Variables* table, ConstStr255Param name, SInt16 elementSize);
void CreateTextArrayVariable(VQ7Variables* table, ConstStr255Param name);
void ResetDialogLongintArray(VQ7Variables* table, ConstStr255Param name);
void ResetDialogRealArray(VQ7Variables* table, ConstStr255Param name);
void ResetDialogPictureArray(VQ7Variables* table, ConstStr255Param name);
void ResetDialogDateArray(VQ7Variables* table, ConstStr255Param name);
void ResetDialogBooleanArray(VQ7Variables* table, ConstStr255Param name);

// Setting one element; text and string arrays.
void SetTextArrayVariableElement(VQ7Variables* table, ConstStr255Param name, SInt16 position,
                                 ConstStr255Param text);
// The handle stays the caller's.
void SetTextArrayVariableElementFromHandle(VQ7Variables* table, ConstStr255Param name,
                                           SInt16 position, Handle text);
// Real, integer (low 16 bits) and longint arrays.
void SetDialogNumberElement(VQ7Variables* table, ConstStr255Param name, SInt16 position,
                            SInt32 number);
// Real, integer and longint arrays: an element in range takes the number
// truncated toward zero, an appended one rounded to the nearest (reals as
// they are).
void SetDialogRealElement(VQ7Variables* table, ConstStr255Param name, SInt16 position,
                          double number);
// Picture arrays: the element's old picture is released and a copy of the
// given one stored (nil stays nil); the handle stays the caller's.
void SetDialogPictureElement(VQ7Variables* table, ConstStr255Param name, SInt16 position,
                             Handle picture);
void SetDialogDateElement(VQ7Variables* table, ConstStr255Param name, SInt16 position, SInt16 day,
                          SInt16 month, SInt16 year);
void SetDialogBooleanElement(VQ7Variables* table, ConstStr255Param name, SInt16 position,
                             bool flag);

// How a text is cut into the elements of a text array: 0 lines, 1 the first
// cell of every line, 2 columns, 3 the cells of the first line; any other
// mode gives no element. No element holds more than 255 characters.
void FillTextArrayFromText(VQ7Variables* table, ConstStr255Param name, Handle text, SInt16 mode);

// Text arrays filled from resources, searched from the current resource file.
// The strings of 'STR#' id from item 1 up to the first empty one; a missing
// list gives an empty array.
void FillTextArrayFromStringList(VQ7Variables* table, ConstStr255Param name, SInt16 id);
// The texts of 'TXT#' id (a 16-bit count, then texts each ended by a zero
// byte; one cut off by the end of the resource ends the list); a missing
// resource leaves the variable as it is.
void FillTextArrayFromTextList(VQ7Variables* table, ConstStr255Param name, SInt16 id);
// The item texts of menu id: the installed menu of that id
// (DialogVariableServices().installedMenuItems), else the 'MENU' resource;
// with neither the variable is left as it is.
void FillTextArrayFromMenu(VQ7Variables* table, ConstStr255Param name, SInt16 id);

// Array variables (types 13 to 22) changed in place; any other is left as
// it is.
void DeleteDialogArrayElements(VQ7Variables* table, ConstStr255Param name, SInt16 first, SInt32 n);
void SortDialogArray(VQ7Variables* table, ConstStr255Param name, bool ascending);
// Appends to a picture array a copy of each 'PICT' resource of the ids, nil
// for one that is missing or cannot be copied; each resource is released.
void AppendDialogPictureResources(VQ7Variables* table, ConstStr255Param name, SInt16 n,
                                  const SInt16* ids);

// The substitute table list that command 601 installs: the tables a process
// shows to users under names of its own, each with its own field list.
struct SubstituteField {
  Str31 name;
  SInt16 field;  // the real field number
};
struct SubstituteTable {
  Str31 name;
  SInt16 table;       // the real table number
  SInt16 fieldCount;  // negative: no list, the table's own fields serve
  const SubstituteField* fields;
};
struct SubstituteTableList {
  SInt16 count;
  const SubstituteTable* tables;
};
// What the dialog variables read of the running process and the screen's menus.
// app/DialogVariableServices.cpp installs installedMenuItems; the substitute tables and the design
// process wait for the forms. Empty: no substitute list, not the design process, and the menus are
// read from their 'MENU' resources.
struct DialogVariableHooks {
  // The running process's substitute list, or nil when none is installed.
  const SubstituteTableList* (*substituteTables)() = nullptr;
  // True while the running process is the design process, which sees
  // every substitute entry.
  bool (*isDesignProcess)() = nullptr;
  // The item texts of the installed menu of that id, in order; false when
  // no menu of that id is installed. The menus are models of the screen
  // layer, which only app/ may name.
  bool (*installedMenuItems)(SInt16 id, std::vector<std::string>* items) = nullptr;
};
DialogVariableHooks& DialogVariableServices();

// The names of the open structure's tables not marked invisible, cut to 31
// characters; with substitute and a list installed, the list's names.
void FillTableNamesArray(VQ7Variables* table, ConstStr255Param name, bool substitute);
// The names of a table's visible fields whose type code is not among the
// excluded ones (a zero-terminated string of codes, or nil); an empty array
// for a table number outside 1 to the table count.
void FillFieldNamesArray(VQ7Variables* table, ConstStr255Param name, UInt8 tableNumber,
                         bool substitute, const char* excludedTypes);

// ---- The shown structure's tables and fields with their numbers (the
// names the two routines above put in arrays, and the structure lists of the
// dialogs): the name, the structure's own number, and the position that
// names it for a caller of the substitute list (the structure's number
// without one).
struct ShownStructureName {
  std::string name;
  SInt16 number = 0;
  SInt16 position = 0;
};
std::vector<ShownStructureName> ShownTableNames(bool substitute);
// The table is a position of the substitute list when one serves, else the
// structure's number; the same fields as FillFieldNamesArray.
std::vector<ShownStructureName> ShownFieldNames(UInt8 tableNumber, bool substitute,
                                                const char* excludedTypes);
