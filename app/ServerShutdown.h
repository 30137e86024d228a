// Shutting the server down with clients connected. A quit request carries a
// quit mode: -1 waits (without a limit) until every client has left, n >= 0
// gives the clients n minutes, with a notice of the seconds left about every
// 20 seconds, and then cuts them; -2 asks the operator through the Responder
// (the dialog "ServerQuit"): its default, which the daemon's policy takes,
// disconnects the clients after 10 minutes.
//
// The server window process owns one ServerShutdownState. It calls
// QuitServer when a request arrives and ServerShutdownPass on each of its
// passes while the shut-down is confirmed; when the pass answers true the
// clients are gone (or their time is up) and the process runs the final
// steps (RunShutdownFinalSteps): pause the listener, stop the background
// indexing, run the database's shutdown method, pause every process from 4
// on, flush the cache (or let a running backup end), stop the session.
//
// While it waits, the countdown window "Shutting Down Server" has no screen:
// its figures go to the log, and a click on its button is asked of the
// Responder (the daemon's policy clicks nothing).
//
// The client layer is reached through ServerShutdownHooks: until it exists
// the server's own group is the only connection group, so every quit
// finishes on the next pass.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace app {

// -2 ask the operator, -1 wait for the clients, n >= 0 cut them after n
// minutes. Back to -2 after every request.
inline SInt16 ServerQuitMode = -2;

// The answers to the question of mode -2: the item chosen, and for a
// disconnection the minutes typed in the answer's text (the dialog's
// "10" when the text is empty; "0", or no digits, cuts the clients at once).
inline constexpr SInt32 kServerQuitDisconnect = 1;
inline constexpr SInt32 kServerQuitCancel = 2;
inline constexpr SInt32 kServerQuitWait = 3;
inline constexpr const char* kServerQuitMinutes = "10";
// The setting that replaces those minutes (the text the dialog opens with,
// which the daemon's policy takes).
inline constexpr const char* kServerQuitMinutesSetting = "quit-notice-minutes";
// Set by whoever asks the server to quit; the server window process clears
// it and runs QuitServer.
inline UInt8 ServerQuitRequested = 0;
// Set while a confirmed shut-down waits for its end.
inline UInt8 ServerShuttingDown = 0;
// Set with ServerQuitRequested by a request that nobody can repeat (a quit
// signal): refused because of an exclusive transaction, it stays requested,
// with its mode, and is tried again on every pass until the transaction
// ends.
inline UInt8 ServerQuitRetried = 0;
// Texts of the shut-down; item 4 says why a quit is refused.
inline constexpr SInt16 kServerShutdownTexts = 209;
inline constexpr SInt16 kQuitRefusedExclusiveItem = 4;

inline constexpr UInt32 kShutdownTicksPerMinute = 3600;
// The countdown is refreshed about every 5 seconds, the clients told about
// every 20.
inline constexpr UInt32 kShutdownDisplayTicks = 300;
inline constexpr UInt32 kShutdownNoticeTicks = 1200;
// The seconds of a notice that tells the clients the shut-down was cancelled.
inline constexpr SInt32 kShutdownCancelledNotice = -1;

struct ServerShutdownState {
  UInt8 confirmed = 0;        // decided; waiting for its end
  UInt8 timedDisconnect = 0;  // 1: clients are cut after `limit`
  SInt16 minutes = 0;
  UInt32 limit = 0;  // ticks
  UInt32 start = 0;
  UInt32 lastNotice = 0;
  UInt32 lastDisplay = 0;
  // Whether a notice or a display happened yet (a tick count of 0 is a
  // real time on a fresh clock, so it cannot mean "never").
  bool noticed = false;
  bool displayed = false;
  // The countdown window "Shutting Down Server" would be open (clients
  // were connected when the shut-down was decided): each refresh asks the
  // Responder whether its button was clicked.
  UInt8 window = 0;
  // What the countdown window would show.
  SInt32 secondsLeft = 0;
  SInt32 usersShown = 0;
  SInt32 processesShown = 0;
};

// The countdown window's button: cancels the shut-down.
inline constexpr const char* kShutdownCancelButton = "bCancel";
// The question a refresh puts to the Responder, and the item of its button.
inline constexpr const char* kShutdownWindowName = "Shutting Down Server";
inline constexpr SInt32 kShutdownCancelItem = 1;

// What the shut-down needs of the client groups, the components and the database.
// app/ClientReplyServices.cpp installs countClientGroups, app/ShutdownServices.cpp the rest; the
// shut-down tests answer for what they cannot connect. The defaults here: no client connected, no
// component told, no exclusive transaction, a database open.
struct ServerShutdownHooks {
  // Connection groups that count as clients, the server's own group
  // included: groups whose first process has ended or is a background
  // process do not count. 1 means no client is connected.
  SInt32 (*countClientGroups)() = [] { return SInt32(1); };
  // Tells every network component that the server goes down (true) or that
  // the shut-down was cancelled (false).
  void (*notifyComponents)(bool goingDown) = [](bool) {};
  // Whether a process holds the server through an exclusive transaction
  // (the quit is then refused).
  bool (*exclusiveTransaction)() = [] { return false; };
  // Whether a database is open (without one the mode is 0: nothing to wait for).
  bool (*databaseOpen)() = [] { return true; };
};
ServerShutdownHooks& CurrentServerShutdownHooks();

// Decides on a quit request with the mode in ServerQuitMode; the mode is -2
// again afterwards. A refused or unanswered request leaves the state
// unconfirmed.
void QuitServer(ServerShutdownState* state);

// One pass of a confirmed shut-down: refreshes the countdown, sends the
// notices that are due to every live process from number 4 on, and answers
// true once the final steps are to run (time up, or only the server's own
// group left).
bool ServerShutdownPass(ServerShutdownState* state);

// Cancels a confirmed shut-down: every client is told -1 and the network
// components that the server stays.
void CancelServerShutdown(ServerShutdownState* state);

// What the countdown window does with a click on one of its objects: its
// button cancels the shut-down and closes the window; anything else is
// ignored.
void ShutdownDialogCallback(ServerShutdownState* state, const std::string& objectHit);

// The end of a confirmed shut-down, run by the server window process (it
// yields while the indexer stops and while a backup ends): pause the
// listener; drop the queued index jobs, or stop the background indexing
// process and wait for it; run the database's shutdown method; pause every
// process from 4 on but the cache flush process; wait for a running backup,
// or else flush the cache from this process with the flush process paused;
// set SessionStopRequested.
void RunShutdownFinalSteps();

// Asks for the shut-down that ends a run which cannot go on (the opening
// gave up): the clients' wait has no limit, but without a database the
// quit does not wait at all. Wakes the server window process.
void RequestImmediateShutdown();

}  // namespace app
