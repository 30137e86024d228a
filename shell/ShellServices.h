// What the process code needs from the subsystems built on top of it: the
// engine (database open, data-file I/O in progress, cache flush requests),
// the structure (base resource file, the database's process hook and shared
// variables), the language (queued per-process calls), the shell's request
// queue, and the process-context table. Each owner installs its calls when it
// starts; an empty call does nothing and answers 0 or false, which is how
// the program behaves with no database open.
#pragma once

#include <functional>

#include "platform/MacTypes.h"

namespace shell {

class taskuser;

struct ShellServices {
  // Whether a database is open (selects the base resource file).
  std::function<bool()> isDatabaseOpen;
  // Makes the base resource file current: the structure's when a database is
  // open, else the application's own; only when it differs from the current.
  std::function<void()> makeBaseResourceFileCurrent;
  // Runs the calls queued in the running process's context.
  std::function<void()> runQueuedProcessCalls;
  // Lets the shell serve its queued requests (a process's read found no event).
  std::function<void()> serveQueuedShellRequests;
  // The file word of the shared data-file I/O record: not 0 while an I/O on
  // that file is in progress.
  std::function<SInt16()> dataFileInUse;
  // Asks the cache flush process to write the cache.
  std::function<void(UInt8 flag)> requestCacheFlush;
  // Runs once at the end of every main-loop pass: the engine makes the
  // changes committed during the pass durable there, with one fsync.
  std::function<void()> endOfMainLoopPass;
  // Writes at the file's current position with one retry; notes the bytes
  // written for the cache's totals.
  std::function<OSErr(const void* data, SInt32 count, SInt16 file)> writeFileRetry;
  std::function<void(SInt32 count)> noteDataWritten;
  // The database's hook routine and shared process-variable table.
  std::function<void(void** hook, void** variables)> databaseHookAndVariables;
  // The open structure's resource-like storage: get a block (null when
  // missing; the result goes to the resource error word), add or replace one
  // (the structure takes the handle), and save the preferences object.
  std::function<Handle(ResType type, SInt16 id)> getPseudoResource;
  std::function<void(Handle block, ResType type, SInt16 id)> addPseudoResource;
  std::function<OSErr()> saveStructurePreferences;
  // Copies the first `length` bytes of one of the structure's own settings
  // (a preference of negative id): 0, or the code of the failure (no
  // structure, no such setting, a setting shorter than asked).
  std::function<OSErr(ResType type, SInt16 id, void* buffer, SInt32 length)>
      readStructurePreference;
  // What a new process context receives from the other subsystems, and what
  // they take back when its creation fails: the current client connection's
  // values, the web settings, the table contexts (a database is open), the
  // process variable table, the debugger's call chain, the XML state.
  std::function<void(taskuser* context)> copyClientValues;
  std::function<void(taskuser* context)> copyWebSettings;
  std::function<void*(taskuser* context, SInt16 firstTable)> makeTableContexts;
  std::function<void(void* tableContexts)> freeTableContexts;
  std::function<void*()> newVariableTable;
  std::function<void(void* variables)> releaseVariableTable;
  std::function<void(taskuser* context)> startProcessDebugger;
  std::function<void(taskuser* context)> releaseProcessDebugger;
  std::function<void(taskuser* context)> newProcessXMLState;
  std::function<void(taskuser* context)> disposeProcessXMLState;
  // The interpreter's 15 program-wide values, saved around a creation (an
  // opaque record the restore call consumes), and the new root method frame
  // made current.
  std::function<void*()> saveInterpreterState;
  std::function<void(void* saved)> restoreInterpreterState;
  std::function<void(Handle frame)> setCurrentMethodFrame;
  // A host message to every loaded plug-in (-3 new process, -4 its end).
  std::function<void(SInt32 message)> sendPluginMessage;
  // Compares two process names as variable names are compared; 0 = equal.
  // Without it names compare as Mac Roman text without case.
  std::function<SInt16(ConstStr255Param a, ConstStr255Param b)> compareNames;
};

ShellServices& CurrentShellServices();

}  // namespace shell
