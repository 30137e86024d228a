// Log-in and connection requests: 1 (close), 44 and 196 (log-in, and the
// connection handshake that gives the connection its mask), and the client
// registry, 173 to 177 (client machines register under a name and post
// messages to each other through the server).
#pragma once

#include <cstddef>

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

// Password guessing: every failed password check (44 and 196 log-ins, and
// any other request that checks a password) is counted for the connection
// and for the client's address. Once either count reaches
// kFreePasswordChecks, each further check of the running process waits
// first, 1 s doubling up to 30 s; the answers do not change. An address
// forgets its failures after kFailedCheckMemoryTicks without one.
inline constexpr UInt16 kFreePasswordChecks = 5;
inline constexpr SInt32 kFirstPasswordWaitTicks = 60;
inline constexpr SInt32 kLongestPasswordWaitTicks = 1800;
inline constexpr UInt32 kFailedCheckMemoryTicks = 15 * 60 * 60;
inline constexpr size_t kFailedCheckAddresses = 256;  // the oldest is forgotten past it
// The wait the running process's next check would take, in ticks.
SInt32 PasswordCheckWaitTicks();
// Waits (DelayProcess on the running process) before a password check.
void WaitBeforePasswordCheck();
void NoteFailedPasswordCheck();
// A check that passed clears the connection's count (not the address's).
void NotePasswordCheckPassed();

// The settings of the registry (ClientRegistry.h) and the start-up values.
void LoadClientLoginSettings();
// Back to the state of a fresh program: the registry, the failure table,
// the start-up values.
void ResetClientLoginState();

}  // namespace server
