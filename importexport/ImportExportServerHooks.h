// What the commands with saved settings need from layers that import/export
// may not include: the running process's menu bar (a screen model) and the
// server's one path that adds a table to the structure. app/ fills both at
// start-up; empty members do nothing, and a new table cannot then be made.
#pragma once

#include <functional>

#include "platform/MacTypes.h"

// What the import and export commands need of the server above them: the menus and a new table.
// app/ImportExportServices.cpp installs both. Empty: the menus stay as they are, and a new table is
// refused (kIENoCreateRight).
struct ImportExportServerHooks {
  // Enables every menu of the running process's menu bar and asks for its
  // redraw when it is the one shown.
  std::function<void()> enableAllMenus;
  // Adds an empty table named `name` for an import that asks for a new
  // table; noErr with *table its number, or the refusal (-9991 for a user
  // who may not change the structure).
  std::function<OSErr(ConstStr255Param name, SInt16* table)> addTable;
};

// The program's one set of hooks.
ImportExportServerHooks& ImportExportServer();
