// The application's one answer to memory exhaustion. Installed as the
// Memory Manager's grow zone, it is entered from inside whatever allocation
// failed, in whichever process made it. It frees memory in stages from the
// caches of several subsystems and, as a last resort, gives up the 64,000-
// byte emergency reserve and tells the user (dialog 900), holding every other
// process while the dialog is up.
//
// It never allocates and cannot recurse (a busy byte). It does nothing until
// start-up arms it. The main loop renews the reserve (RenewEmergencyReserve).
//
// The stages belong to other subsystems (picture cache, record layer's image
// cache, structure resource cache, the language's code runner, the web page
// cache and pooled web processes, plug-ins, debugger); each installs its
// call in LowMemoryStages when it starts. An empty stage frees nothing.
#pragma once

#include "platform/MacTypes.h"

// app/ShellEngineSeams.cpp, app/WebServerServices.cpp,
// engine/structure/PseudoResources.cpp, plugins/loading/PluginCalling.cpp,
// debugger/breaks/BreakManager.cpp and shell/Scheduler.cpp install the
// stages. An empty stage frees nothing.
struct LowMemoryStages {
  // a. cached pictures; b. unused entries of the record layer's image cache;
  // c. and d. the structure's resource cache. Each returns the bytes freed.
  SInt32 (*purgeCachedPictures)(SInt32 bytes) = nullptr;
  SInt32 (*purgeSecondIconCache)() = nullptr;
  SInt32 (*purgePseudoResCache)(SInt32 bytes) = nullptr;
  // d. the language's code runner, asked to give memory back (request 6);
  // true when the hook is enabled and installed and was called.
  bool (*callCodeRunner)() = nullptr;
  // e. the web server's page cache (bytes freed) and its idle processes.
  SInt32 (*dropWebPageCache)() = nullptr;
  void (*endIdleWebProcesses)() = nullptr;
  // f. host message -10 to the plug-ins; positive when they freed memory.
  SInt32 (*sendPluginsLowMemory)() = nullptr;
  // g. the debugger, given what is freed so far and what is needed.
  SInt32 (*debuggerReleaseMemory)(SInt32 freed, SInt32 needed) = nullptr;
  // The last resort's alert: holds the other processes, shows dialog 900
  // until item 1 is hit, restores. Installed by the shell.
  void (*showLowMemoryAlert)() = nullptr;
};

// The stages in use; replace members at start-up.
LowMemoryStages& CurrentLowMemoryStages();

struct LowMemoryHandlerState {
  UInt32 armedMarker = 0;  // the handler acts only while it holds the armed value
  UInt8 busy = 0;          // the handler is not reentered
  UInt32 lastLowMemoryTick = 0;
  Handle reserve = nullptr;  // the emergency reserve, released as the last resort
  bool reserveReleased = false;
};
LowMemoryHandlerState& LowMemory();

// The grow-zone procedure: frees memory for a request of `needed` bytes and
// returns the bytes freed (a count, never an error). 0 when not armed or
// already running.
SInt32 LowMemoryHandler(Size needed);

// Arms the handler (start-up, once far enough initialised) and installs it
// as the Memory Manager's grow zone.
void ArmLowMemoryHandler();
// Forgets everything: disarmed, no reserve, default stages (tests and quit).
void ResetLowMemoryHandler();
bool IsLowMemoryHandlerRunning();

// The emergency reserve. Renewal (main loop, before each event wait): when it
// is missing, the handler is not running and more than 600 ticks have passed
// since the last low-memory event, a 128,000-byte trial allocation must
// succeed before the 64,000-byte reserve is allocated again.
void RenewEmergencyReserve();
bool HasEmergencyReserve();
// 1 after the handler released the reserve, until it is renewed.
bool EmergencyReserveReleased();
UInt32 LastLowMemoryTick();

inline constexpr Size kEmergencyReserveBytes = 64000;
inline constexpr Size kReserveTrialBytes = 128000;
inline constexpr Size kLowMemoryMinimumRequest = 65536;
inline constexpr UInt32 kReserveRenewalTicks = 600;
