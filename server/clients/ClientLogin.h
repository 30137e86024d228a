// Log-in and connection requests: 1 (close), 44 and 196 (log-in, and the
// connection handshake that gives the connection its mask), and the client
// registry, 173 to 177 (client machines register under a name and post
// messages to each other through the server).
#pragma once

#include <cstddef>
#include <string>

#include "platform/MacTypes.h"

namespace server {

// The user name that asks for the handshake instead of a log-in, and the
// constant ORed into every mask (docs/formats/wire-protocol.md; the client
// library keeps its own copy, and a test checks that they agree).
inline constexpr unsigned char kHandshakeUserName[] = "\003Q7H";
inline constexpr UInt32 kMaskConstant = 0x05A3C1E5;

// Log-in results.
enum : SInt16 {
  kApiConnectionsRefused = -9947,
  kWrongUserOrPassword = -9978,
  kNotInApiGroup = -9944,
};

void ServeCloseRequest();      // 1
void ServeLoginRequest();      // 44
void ServeLoginRequestLong();  // 196
// The log-in of the current request; answers the result and the user name.
SInt16 CheckClientLogin(unsigned char* userName /* 32 bytes */);

void RegisterClient();    // 173
void UnregisterClient();  // 174
// The quiet unregister of a group that disappears (no reply).
void UnregisterClientQuiet(SInt32 node);
void ListRegisteredClients();  // 175
void PostClientProcedure();    // 176
void FetchClientProcedure();   // 177
// Deletes every registration and message (the end of the server window
// process).
void ClearClientRegistry();

void InstallLoginRequests();

// ---- Additions of the log-in work ----

// Layouts: the log-in body (API flag at 128) and the two handshake answers.
inline constexpr SInt32 kLoginBodyBytes = 129;
inline constexpr SInt32 kLoginApiFlagOffset = 128;
inline constexpr SInt32 kHandshakeAnswerBytes = 16;
inline constexpr SInt32 kLongHandshakeAnswerBytes = 60;

// The start-up values request 196 answers: 'Q7Q7' 10 to 12 and 'STR ' 100
// of the application's resources, read once (0 and an empty text when
// absent).
void ReadLoginStartupValues();

// Password guessing: failed password checks are counted per client address
// and user name, so one user's guesses never slow another user down, nor
// the same user behind another address. A failed log-in (44, 196) counts
// for the name it gave; a failed check of request 73 counts apart, for the
// user number it named, and slows only further checks of that kind. Once a
// count reaches kFreePasswordChecks, each further check under it waits
// first, 1 s doubling up to 30 s; the answers do not change. A check that
// passes clears its count (the right password ends that user's wait); a
// count is forgotten after kFailedCheckMemoryTicks without a failure.
inline constexpr UInt16 kFreePasswordChecks = 5;
inline constexpr SInt32 kFirstPasswordWaitTicks = 60;
inline constexpr SInt32 kLongestPasswordWaitTicks = 1800;
inline constexpr UInt32 kFailedCheckMemoryTicks = 15 * 60 * 60;
inline constexpr size_t kFailedCheckAddresses = 4096;  // the oldest is forgotten past it
// What a count is kept under, beside the address: a log-in's user name
// (letter case ignored) or request 73's user number.
std::string LoginCheckKey(const unsigned char* userName);
std::string PasswordCheckKey(SInt16 userNumber);
// The wait the running process's next check under `key` would take, in
// ticks.
SInt32 PasswordCheckWaitTicks(const std::string& key);
// Waits (DelayProcess on the running process) before a password check.
void WaitBeforePasswordCheck(const std::string& key);
void NoteFailedPasswordCheck(const std::string& key);
void NotePasswordCheckPassed(const std::string& key);
// The same for a check made for another address than the running process's
// client (a web request's browser, whose process serves many): the process's
// own failure count is left alone. Address 0 is never throttled.
SInt32 PasswordCheckWaitTicks(SInt32 address, const std::string& key);
void WaitBeforePasswordCheck(SInt32 address, const std::string& key);
void NoteFailedPasswordCheck(SInt32 address, const std::string& key);
void NotePasswordCheckPassed(SInt32 address, const std::string& key);

// Registers and reads the settings of this work: the registry's caps
// (ClientRegistry.h).
void LoadClientLoginSettings();
// Back to the state of a fresh program: the registry, the failure table,
// the start-up values.
void ResetClientLoginState();

}  // namespace server
