// What the debugger needs from the layers above it: the language core's
// current values of the running process, its code-runner hook, and the
// structure's code objects and project method table. The language core
// uses the debugger, so the debugger never includes it; app/ installs these.
// An empty hook answers null, 0 or false.
#pragma once

#include "platform/MacTypes.h"

namespace shell {
class taskuser;
}

namespace debugger {

// What the debugger reads of the language and the structure above it. app/LanguageServices.cpp
// installs the call chain, method and form members; app/DebuggerServices.cpp the table and field
// members; debugger/ui/ADebugWindow.cpp releaseDebugWindow; the self record, the loaded code and
// the application dialog's file wait for the forms and the debugger window. Empty: none, 0 or false
// (no code, no table, no name), and nothing is released.
struct DebuggerHooks {
  // Whether native code runs the methods: while it does, the call chain is
  // left untouched and no trace is requested.
  bool (*codeRunnerInstalled)() = nullptr;
  // The running process's current local variable table and self record.
  void* (*currentLocalTable)() = nullptr;
  void* (*currentSelfRecord)() = nullptr;
  // The loaded tokenized code object of a code id; null when there is none.
  Handle (*loadCode)(SInt16 codeId) = nullptr;
  // Entry `index` (1-based) of the project method table: its code id and
  // name (at most 31 characters); false when there is no such entry.
  bool (*projectMethod)(SInt16 index, SInt16* codeId, StringPtr name) = nullptr;
  // The number of the open table a descriptor's table reference (the
  // table's structure) names; 0 for none.
  SInt16 (*tableOfReference)(const void* tableRef) = nullptr;
  // Table `table`'s name in the language's brackets, as method code shows
  // it; empty for a table the structure does not have.
  void (*bracketedTableName)(SInt16 table, StringPtr name) = nullptr;
  // The name of the form with that id in table `table`'s form list (at most
  // 31 characters); false when the list has no such form.
  bool (*formNameById)(SInt16 table, SInt16 formId, StringPtr name) = nullptr;
  // The table reference (the table's structure) of open table `table`;
  // null for a number outside the open tables.
  const void* (*tableReference)(SInt16 table) = nullptr;
  // The code id of the table's method kept in its structure; 0 for none.
  SInt16 (*tableMethodCodeId)(const void* tableRef) = nullptr;
  // The code id of database method `index` (1 to 10); 0 for none.
  SInt16 (*databaseMethodCodeId)(SInt16 index) = nullptr;
  // The open structure's tables and their fields, for the lists ordered by
  // name: the counts, and the names (empty for a number out of range).
  SInt16 (*tableCount)() = nullptr;
  SInt16 (*fieldCount)(SInt16 table) = nullptr;
  void (*tableName)(SInt16 table, StringPtr name) = nullptr;
  void (*fieldName)(SInt16 table, SInt16 field, StringPtr name) = nullptr;
  // The resource file of the form dialog the running process shows inside
  // an application dialog (its tips are read there); 0 for none.
  SInt16 (*applicationDialogResFile)() = nullptr;
  // The debugger window's share of a process's end (or of its context
  // being reused), before its call chain goes: the window hidden, or, when
  // the process kept one, the break and catch lists saved, its placement
  // kept in the process and the window disposed.
  void (*releaseDebugWindow)(shell::taskuser* context) = nullptr;
};
DebuggerHooks& CurrentDebuggerHooks();

}  // namespace debugger
