// What the shell's own sequences need of the database engine that is not a
// step of ApplicationSteps.h: start-up and the quit phases clear the data
// file's busy marks, the end of a process gives back the sequence numbers it
// drew and never used, and window titles name tables. app/ installs the
// engine's calls at start-up; an empty hook does nothing (or names no
// table), which is how the shell behaves with no engine under it.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace shell {

// What the shell needs of the engine above it: clearing the data file's busy marks, giving back a
// drawn sequence number, a table's name. app/ServerStartup.cpp installs the first two,
// app/StructureStartup.cpp tableName. Empty: nothing is cleared or given back, and a window title
// shows no table name.
struct EngineHooks {
  // Clears the marks of data-file I/O in progress: none can still be
  // running at start-up or once the quit sequence has ended the processes.
  void (*clearDataFileBusyMarks)() = nullptr;
  // Gives a drawn sequence number of a table back (the engine's rule: only
  // when no later number was drawn); true when it was given back.
  bool (*giveBackSequenceNumber)(SInt16 table, SInt32 number) = nullptr;
  // The name of table `table` (from 1) of the open structure; empty when
  // there is no such table.
  std::string (*tableName)(SInt16 table) = nullptr;
};

EngineHooks& EngineCalls();

}  // namespace shell
