// What the process code needs from the subsystems built on top of it: the
// engine (database open, data-file I/O in progress, cache flush requests),
// the structure (base resource file, the database's process hook and shared
// variables), the language (queued per-process calls), the shell's request
// queue, and the process-context table. Each owner installs its calls when it
// starts; an empty call does nothing and answers 0 or false, which is how
// the program behaves with no database open.
#pragma once

#include "platform/MacTypes.h"

namespace shell {

class taskuser;

// Installed by app/OpeningSteps.cpp, app/ShellEngineSeams.cpp,
// app/ServerStartup.cpp, app/StructureStartup.cpp,
// app/DatabaseParameterServices.cpp, app/ServerSession.cpp,
// app/WebServerServices.cpp, app/LanguageServices.cpp,
// app/XmlStreamServices.cpp and plugins/loading/PluginCalling.cpp. An empty
// call does nothing and answers 0 or false.
struct ShellServices {
  // Whether a database is open (selects the base resource file).
  bool (*isDatabaseOpen)() = nullptr;
  // Makes the base resource file current: the structure's when a database is
  // open, else the application's own; only when it differs from the current.
  void (*makeBaseResourceFileCurrent)() = nullptr;
  // Lets the shell serve its queued requests (a process's read found no event).
  void (*serveQueuedShellRequests)() = nullptr;
  // The file word of the shared data-file I/O record: not 0 while an I/O on
  // that file is in progress.
  SInt16 (*dataFileInUse)() = nullptr;
  // Asks the cache flush process to write the cache.
  void (*requestCacheFlush)(UInt8 flag) = nullptr;
  // Runs once at the end of every main-loop pass: the engine makes the
  // changes committed during the pass durable there, with one fsync.
  void (*endOfMainLoopPass)() = nullptr;
  // Writes at the file's current position with one retry; notes the bytes
  // written for the cache's totals.
  OSErr (*writeFileRetry)(const void* data, SInt32 count, SInt16 file) = nullptr;
  void (*noteDataWritten)(SInt32 count) = nullptr;
  // The database's hook routine and shared process-variable table.
  void (*databaseHookAndVariables)(void** hook, void** variables) = nullptr;
  // The open structure's resource-like storage: get a block (null when
  // missing; the result goes to the resource error word), add or replace one
  // (the structure takes the handle), and save the preferences object.
  Handle (*getPseudoResource)(ResType type, SInt16 id) = nullptr;
  void (*addPseudoResource)(Handle block, ResType type, SInt16 id) = nullptr;
  OSErr (*saveStructurePreferences)() = nullptr;
  // Copies the first `length` bytes of one of the structure's own settings
  // (a preference of negative id): 0, or the code of the failure (no
  // structure, no such setting, a setting shorter than asked).
  OSErr (*readStructurePreference)(ResType type, SInt16 id, void* buffer, SInt32 length) = nullptr;
  // What a new process context receives from the other subsystems, and what
  // they take back when its creation fails: the current client connection's
  // values, the web settings, the table contexts (a database is open), the
  // process variable table, the debugger's call chain, the XML state.
  void (*copyClientValues)(taskuser* context) = nullptr;
  void (*copyWebSettings)(taskuser* context) = nullptr;
  void* (*makeTableContexts)(taskuser* context, SInt16 firstTable) = nullptr;
  void (*freeTableContexts)(void* tableContexts) = nullptr;
  void* (*newVariableTable)() = nullptr;
  void (*releaseVariableTable)(void* variables) = nullptr;
  void (*startProcessDebugger)(taskuser* context) = nullptr;
  void (*releaseProcessDebugger)(taskuser* context) = nullptr;
  void (*newProcessXMLState)(taskuser* context) = nullptr;
  void (*disposeProcessXMLState)(taskuser* context) = nullptr;
  // The interpreter's 15 program-wide values, saved around a creation (an
  // opaque record the restore call consumes), and the new root method frame
  // made current.
  void* (*saveInterpreterState)() = nullptr;
  void (*restoreInterpreterState)(void* saved) = nullptr;
  void (*setCurrentMethodFrame)(Handle frame) = nullptr;
  // A host message to every loaded plug-in (-3 new process, -4 its end).
  void (*sendPluginMessage)(SInt32 message) = nullptr;
  // Compares two process names as variable names are compared; 0 = equal.
  // Without it names compare as Mac Roman text without case.
  SInt16 (*compareNames)(ConstStr255Param a, ConstStr255Param b) = nullptr;
};

ShellServices& CurrentShellServices();

}  // namespace shell
