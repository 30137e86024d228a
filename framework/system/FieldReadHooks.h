// The entry point's own field read for the framework's callers, without a
// parameter block: a report reads millions of values, and clearing a whole
// block for each was most of a value's cost.
#pragma once

#include "framework/system/HostCallback.h"

// app/HostServices.cpp (InstallHostFieldReads) installs both members, the
// read and the entry point it belongs to. The read is used only while the
// framework's host callback is that entry point: a callback put in its place
// (a test's scripted host) gets every read as a block call. Null: every
// field read is a block call.
struct FieldReadHooks {
  SInt16 (*readFieldForProgram)(SInt16 table, SInt16 field, HostVariable* variable) = nullptr;
  HostCallbackProc readFieldHost = nullptr;
};
FieldReadHooks& CurrentFieldReadHooks();
