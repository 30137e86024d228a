/*
 * Connects the debugger to the open database's tables and methods and to the program's opening and
 * quit steps. Installing fills a shared hook record with functions that turn table, field and
 * database method numbers into names, counts, code ids and structure pointers, looking them up in
 * the current table list or method table at call time. It also registers steps that load the break
 * and catch lists and make the design tips at opening, and drop them at quit. The break manager is
 * started by a separate call, but removal takes it down together with the hooks and steps.
 */
#include "app/DebuggerServices.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/DatabaseMethodServices.h"
#include "app/DebugWindowServices.h"
#include "app/OpeningSteps.h"
#include "app/ViewKitServices.h"
#include "app/WatchActivityServices.h"
#include "debugger/DebuggerHooks.h"
#include "debugger/TipsManager.h"
#include "debugger/breaks/BreakManager.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "shell/ApplicationSteps.h"

namespace app {
namespace {

// Tables count from 1, so with three tables both 0 and 4 give null. The range test comes first and
// keeps a bad number from reaching Structure.
const void* TableReference(SInt16 table) {
  TableStructureList& tables = OpenTableStructures();
  return table >= 1 && table <= tables.Count() ? tables.Structure(table) : nullptr;
}

// Takes the untyped pointer that TableReference hands out and casts it back. It must not be null,
// nor point to anything but a TableStructure.
SInt16 TableMethodCodeId(const void* tableRef) {
  return static_cast<const TableStructure*>(tableRef)->TriggerMethodId();
}

// The database method table's entries are 0-based; the descriptors count
// from 1.
SInt16 DatabaseMethodCodeId(SInt16 index) {
  // Descriptor 5 reads entry 4. An entry of -1 comes back as 0, so callers see one value for no
  // method.
  const SInt16 id = DatabaseMethodId(SInt16(index - 1));
  return id > 0 ? id : SInt16(0);
}

// Writes a length byte followed by the characters, without a terminator. A name of 300 bytes is
// cut to 255, so the buffer needs room for up to 256 bytes.
void PutName(const std::string& name, StringPtr out) {
  out[0] = UInt8(std::min<size_t>(name.size(), 255));
  std::memcpy(out + 1, name.data(), out[0]);
}

SInt16 TableCount() { return SInt16(OpenTableStructures().Count()); }

SInt16 FieldCount(SInt16 table) {
  TableStructureList& tables = OpenTableStructures();
  return table >= 1 && table <= tables.Count() ? tables.Structure(table)->FieldCount() : 0;
}

void TableName(SInt16 table, StringPtr name) {
  TableStructureList& tables = OpenTableStructures();
  // A bad table number still writes the buffer, as an empty name.
  PutName(table >= 1 && table <= tables.Count() ? tables.Name(table) : std::string(), name);
}

void FieldName(SInt16 table, SInt16 field, StringPtr name) {
  name[0] = 0;
  // FieldCount is 0 for a bad table number, so this test rejects the table as well as the field
  // before Structure is called.
  if (field < 1 || field > FieldCount(table)) return;
  PutName(OpenTableStructures().Structure(table)->Field(field).Name(), name);
}

}  // namespace

void StartBreakManager() {
  debugger::CreateBreakManager();
  debugger::InstallBreakManager();
}

void InstallDebuggerServices() {
  debugger::DebuggerHooks& hooks = debugger::CurrentDebuggerHooks();
  hooks.tableReference = TableReference;
  hooks.tableMethodCodeId = TableMethodCodeId;
  hooks.databaseMethodCodeId = DatabaseMethodCodeId;
  hooks.tableCount = TableCount;
  hooks.fieldCount = FieldCount;
  hooks.tableName = TableName;
  hooks.fieldName = FieldName;
  InstallWatchActivityServices();
  InstallDebugWindowServices();
  SetOpeningStep(OpeningStep::kLoadBreakAndCatchLists, [] {
    // The step reports noErr whatever the lists held, so they cannot stop a database from opening.
    debugger::LoadBreakAndCatchLists();
    return OSErr(noErr);
  });
  shell::SetQuitStep(shell::QuitStep::kCloseDebugger, [](bool) {
    debugger::ClearBreakAndCatchLists();
    CloseDebuggerViews();
  });
  SetOpeningStep(OpeningStep::kCreateDesignTips, [] {
    debugger::CreateDesignTips();
    return OSErr(noErr);
  });
  shell::SetQuitStep(shell::QuitStep::kDeleteDatabaseTips, [](bool finalQuit) {
    debugger::DeleteDesignTips();
    // The application's own tips live as long as the program.
    if (finalQuit) debugger::DeleteModuleTips();
  });
}

// Mirrors InstallDebuggerServices: a hook or step added there needs its null here, or it stays
// registered after removal.
void RemoveDebuggerServices() {
  debugger::DebuggerHooks& hooks = debugger::CurrentDebuggerHooks();
  hooks.tableReference = nullptr;
  hooks.tableMethodCodeId = nullptr;
  hooks.databaseMethodCodeId = nullptr;
  hooks.tableCount = nullptr;
  hooks.fieldCount = nullptr;
  hooks.tableName = nullptr;
  hooks.fieldName = nullptr;
  RemoveWatchActivityServices();
  RemoveDebugWindowServices();
  SetOpeningStep(OpeningStep::kLoadBreakAndCatchLists, nullptr);
  shell::SetQuitStep(shell::QuitStep::kCloseDebugger, nullptr);
  SetOpeningStep(OpeningStep::kCreateDesignTips, nullptr);
  shell::SetQuitStep(shell::QuitStep::kDeleteDatabaseTips, nullptr);
  // The quit step is unregistered by now, so both kinds of tips are deleted here, without the
  // finalQuit condition.
  debugger::DeleteDesignTips();
  debugger::DeleteModuleTips();
  debugger::RemoveBreakManager();
  CloseDebuggerViews();
}

}  // namespace app
