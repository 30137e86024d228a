// How the engine has a person told about a failure it has already handled
// and recorded (returned, left in LastFileError or raised as the engine
// error): a message of one kind (an item of the application's list of
// error lines) with the code. The engine shows nothing itself; app/
// installs the shell's error dialog at start-up, and without it nothing is
// shown.
#pragma once

#include "platform/MacTypes.h"

// Where the engine shows an error message to the operator. app/StructureStartup.cpp installs it.
// Empty: nothing is shown.
struct EngineErrorHooks {
  void (*showErrorMessage)(SInt16 kind, SInt16 code) = nullptr;
};

EngineErrorHooks& ErrorMessageHooks();

// Passes the message to the hook; nothing when none is installed.
void ShowEngineErrorMessage(SInt16 kind, OSErr code);
