/*
 * Holds three lazily made objects behind raw pointers in one function-local state. The accessors
 * create whatever is null, so starting up is just calling each of them. Ending or resetting
 * deletes the objects, so references taken earlier must not be used afterwards.
 */
#include "forms/listbox/ui/GridDefaults.h"

#include "forms/listbox/ui/VGridFont.h"
#include "forms/listbox/ui/VGridFormat.h"
#include "framework/system/FrameworkGlobals.h"

GridDefaultsState& GridDefaults() {
  static GridDefaultsState state;
  return state;
}

VGridFont& DefaultCellFont() {
  GridDefaultsState& d = GridDefaults();
  if (d.cellFont == nullptr) d.cellFont = new VGridFont;
  return *d.cellFont;
}

VGridFont& DefaultHeaderFont() {
  GridDefaultsState& d = GridDefaults();
  if (d.headerFont == nullptr) d.headerFont = new VGridFont;
  return *d.headerFont;
}

VGridFormat& DefaultCellFormat() {
  GridDefaultsState& d = GridDefaults();
  if (d.cellFormat == nullptr) d.cellFormat = new VGridFormat;
  return *d.cellFormat;
}

void InitGridDefaults() {
  DefaultCellFont();
  DefaultHeaderFont();
  DefaultCellFormat();
}

void EndGridDefaults() {
  GridDefaultsState& d = GridDefaults();
  delete d.cellFont;
  delete d.headerFont;
  delete d.cellFormat;
  // Nulls the pointers; otherwise the accessors would return deleted objects and a second end
  // would delete them again.
  d = GridDefaultsState{};
}

void ResetGridDefaults() {
  EndGridDefaults();
  InitGridDefaults();
}

void InstallListBoxHooks() {
  HostHooks().startListBoxes = &InitGridDefaults;
  HostHooks().endListBoxes = &EndGridDefaults;
}
