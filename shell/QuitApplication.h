// Quitting: the four phases that close a session. Phase 1 ends the
// processes (asked first, by force after 780 ticks), phase 2 closes the
// session's application state, phase 3 closes the database and phase 4
// releases the application itself when the quit is final. The same sequence
// closes one database before the next is opened (restart) or ends the
// program (final).
//
// A process ignoring the end request gets its abort flag once 600 ticks have
// passed and is ended by force at 780: its fiber is unwound first, so the
// destructors on its stack run (files closed, buffers freed), and only then
// is its context released.
#pragma once

#include "platform/MacTypes.h"

namespace shell {

// Ticks after the start of phase 1 at which a live process gets its abort
// flag, and at which the processes left are ended by force.
inline constexpr UInt32 kAbortRequestTicks = 600;
inline constexpr UInt32 kForcedEndTicks = 780;

// The request-state word of a context: -3 normally, -5 once asked to end.
inline constexpr SInt32 kRequestStateNormal = -3;
inline constexpr SInt32 kRequestStateEnd = -5;

// runPhases 1 runs the whole sequence; 0 only stops the session loop
// (restart off, final on). Called again while a quit runs: from a process it
// ends that process (never returns); on the main fiber it returns at once.
void QuitApplication(UInt8 runPhases);

// The phases; `cont` is in-out: a phase clears it to stop the sequence.
void QuitPhase1(bool finalQuit, UInt8* cont);
void QuitPhase2(bool finalQuit, UInt8* cont);
void QuitPhase3(bool finalQuit, UInt8* cont);
void QuitPhase4(bool finalQuit, UInt8* cont);

// Runs the database's shutdown method (when it has one) in a process of its
// own named "$xx" and waits for it to finish. Used by the server window
// process while it shuts the server down.
void RunShutdownDatabaseMethod();
// Stops the shut-down method the quit waits for (its abort flag, as the end
// of the processes sets it), so that a method that never returns (a loop,
// or one stopping in the debugger on every round) does not hold the quit up
// for ever; false when none runs or it was stopped already.
bool StopShutdownDatabaseMethod();

// Sends the plug-ins their unload message and releases them.
void UnloadPlugins();

}  // namespace shell
