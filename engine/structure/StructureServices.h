// What the structure storage asks of neighbouring subsystems that are built
// elsewhere: the running process's number (edit locks), the resource
// listeners, the collation of resource names and the confirmation asked when
// a structure cannot be written. Each is a hook with a headless default, so
// the storage works and is tested before its neighbours are wired in; the
// owners install the real services at start-up.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace structure {

// The running process's number (1-based; 0 the main fiber). Default: 1.
// Record locks and edit locks name the same process: this is the engine's
// YieldHooks().processNumber (engine/data/base/EngineYield.h).
SInt16 CurrentProcessNumber();

// Events told to resource listeners.
enum ResourceEvent : SInt16 { kResourceChanged = 1, kResourceAdded = 2, kResourceRemoved = 3 };
using ResourceListenerProc = void (*)(ResType type, SInt16 id, ResourceEvent event);
void NotifyResourceListeners(ResType type, SInt16 id, ResourceEvent event);

// Compares two resource names (length-prefixed) for equality the way the
// program compares names. Default: the platform's comparison, ignoring case.
using NameEqualProc = bool (*)(ConstStringPtr a, ConstStringPtr b);
bool ResourceNamesEqual(ConstStringPtr a, ConstStringPtr b);

// Asks the user to confirm; true to go on. With no responder installed the
// server cannot ask anyone and answers no (the message is logged).
using ConfirmProc = bool (*)(const std::string& message);
bool ConfirmWithUser(const std::string& message);

// The services above the structure as their owners install them: app/StructureStartup.cpp installs
// namesEqual and confirm; resourceListener is a test seam. Empty: the framework's listener registry
// hears every change, names compare as the system's EqualString does, and a confirmation is
// answered no (logged).
struct StructureServiceHooks {
  // Replaces the framework's listener registry (ResListeners.h), which
  // hears every change by default.
  ResourceListenerProc resourceListener = nullptr;
  NameEqualProc namesEqual = nullptr;
  ConfirmProc confirm = nullptr;
};
StructureServiceHooks& ServiceHooks();

}  // namespace structure
